// BQSkillTowerMeltingFurnaceBurningFuel: a timed power of an area-damage tower: while it burns, flames show on
// the tower, it loops its burning animation and strikes the area round it at a fixed interval with its own
// area damage, in place of the tower's ordinary "range_damage" attack, which takes over again when the burn
// time is over and the flames have faded.
#pragma once

#include "game/skills/BQSkillTowerSimpleAnimationRangeDamage.h"

class BQSkillTowerMeltingFurnaceBurningFuel : public BQSkillTowerSimpleAnimationRangeDamage {
public:
    ~BQSkillTowerMeltingFurnaceBurningFuel() override;

    // The area skill's init; the skill retargets for good (no short wait after a failed search); the hidden
    // flames object of "flames" at (0, 9) on the tower.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Every step of a burn after its intro: the burn time, then a strike each "cooldown_shoot" while a target
    // is in reach; the end once the time is over and no strike plays.
    void updateCustom() override;
    // The base start; the skill becomes main in place of "range_damage"; the intro, the flames, the loop.
    void start() override;
    // Stops burning, then the base finish.
    void finish() override;
    // The base level data (not the projectile's), "cooldown_shoot" and "duration" of the level.
    void loadLevelData() override;
    void onCanceled() override;

    bool isBurning() const { return !_isBurnOver; }
    bool isStriking() const { return _isStriking; }
    float getBurnElapsed() const { return _burnElapsed; }
    float getBurnDuration() const { return _burnDuration; }
    float getStrikeInterval() const { return _strikeInterval; }
    BQGameObject* getFlames() const { return _flames; }

private:
    void showFlames();
    // The main mark goes back to "range_damage", the flames fade out and hide.
    void stopBurning();
    void strike();
    void endStrike();
    void loopBurning();
    // The main mark on this skill or on the tower's "range_damage"; nothing without one.
    void setBurningMain(bool burning);

    float _burnDuration = 0.0f;
    float _burnElapsed = 0.0f;
    float _strikeInterval = 0.0f;
    float _strikeTimer = 0.0f;
    bool _isStriking = false;
    bool _isBurnOver = true;
    // A child of the tower; retained.
    BQGameObject* _flames = nullptr;
};
