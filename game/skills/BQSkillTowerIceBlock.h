// BQSkillTowerIceBlock ("ice_block"): a block of ice standing in the level cracks when its cooldown runs out and
// releases a unit onto a path after a delay, then vanishes; a pulsing icon at the screen's edge points at it
// while it cracks out of view. Bought from its quick menu instead, a plane drops a bomb on it and nothing is
// released. Either way it runs once.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillTowerIceBlock : public BQSkill {
public:
    static constexpr const char* kAlertFrame = "wavealert_golem.png";
    static constexpr const char* kArrowFrame = "golemalert_arrow.png";
    static constexpr const char* kPlaneFrame = "snow_golem_plane.png";
    static constexpr const char* kBombFrame = "snow_golem_bomb.png";
    static constexpr const char* kExplosionFile = "snow_golem_bomb_explotion_animations.plist";
    // The bomb falls from this height at kBombSpeed points a second.
    static constexpr float kBombTop = 788.0f;
    static constexpr float kBombSpeed = 500.0f;
    // The icon keeps this far inside the safe area.
    static constexpr float kAlertMargin = 40.0f;

    ~BQSkillTowerIceBlock() override;

    // The base init, then the alert icon and its arrow.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base step; then, while cracking, the alert icon shows when the block is out of view.
    void update(float dt) override;
    // Cracking: the block's modifier, its looping "preSpawn" and sound, and the release after "delay_to_spawn".
    void start() override;
    // Only while cracking: done, unselectable, hidden, no icon, no modifiers, no sound.
    void finish() override;
    // The release of "unit" on its path from the block, unless the block is done.
    void execAction() override;
    // The bought removal: done at once and the plane on its way; the level does not change.
    void levelUp() override;
    // The icon leaves the interface with the block.
    void onOwnerRemoved() override;

    // The plane crossing at the block's height and the bomb it drops on the block.
    void createPlane();

    BQGameObject* getAlertIcon() const { return _alertIcon; }
    // Retains the new icon and releases the old one.
    void setAlertIcon(BQGameObject* icon);
    BQGameObject* getAlertArrow() const { return _alertArrow; }
    void setAlertArrow(BQGameObject* arrow) { _alertArrow = arrow; }
    int getPlaneMargin() const { return _planeMargin; }
    float getPlaneTime() const { return _planeTime; }
    bool isDone() const { return _isDummy; }
    // Seconds from the plane's start until it is over the block, for a design width.
    float dropTime(float designWidth) const;

private:
    void markDone();
    // Hidden, and no longer the player's selection nor the owner of the open menu.
    void leaveSight(BQGameObject* owner);
    void removeAlertIcon();
    void dropBomb();
    void bombHit();

    BQGameObject* _alertIcon = nullptr;
    // A child of the icon.
    BQGameObject* _alertArrow = nullptr;
    int _planeMargin = 100;
    float _planeTime = 3.0f;
};
