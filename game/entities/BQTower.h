// BQTower: what stands on a holder spot of a level: the empty spot itself, every buildable tower and the base
// of the towers with code of their own; its behaviour comes from its settings and skills.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "game/entities/BQTowerUnit.h"
#include "game/gameplay/BQGameObject.h"

#include <string>

class BQHolderCache;

// The terrain of a holder spot, 0 to 9.
using bqTerrainType = int;

class BQTower : public BQGameObject {
public:
    using CreatedKind = BQTower;

    // Joins the level's fixed-step list when it enters the level.
    BQTower();

    // The game-object init, then base position, rally point, terrain, quick-menu offset, decal and, for a
    // tower without a "build" skill, its content at once; false only when the base refuses.
    virtual bool init(engine::ValueMap settings, bqTerrainType terrain, engine::Vec2 position,
                      engine::Vec2 rallyPoint);
    // What a finished tower shows and owns: the idle animation, decorations, owned units, the build taunt.
    // The tower is operational from then on.
    virtual void createContent();
    virtual engine::Vec2 getBasePosition() const { return _basePosition; }
    virtual void setBasePosition(const engine::Vec2& position) { _basePosition = position; }
    virtual int getDistributeWidth() const { return _distributeWidth; }
    virtual void setDistributeWidth(int width) { _distributeWidth = width; }
    virtual bool modifiersAffectSoldiers() const { return _modifierAffectSoldiers; }
    virtual void setModifiersAffectSoldiers(bool affect) { _modifierAffectSoldiers = affect; }

    // "single_frame" shows that one frame (kind 2); otherwise the visual of "animations".
    void createAnimations() override;
    // "isHolder" off, "canBeAffectedByDamage" and "canBeAffectedByRange" on, then "custom_fills" over them.
    void readCustomFills() override;
    // Skills and modifiers step only while the host (if any) can act.
    void fixedUpdate(float dt) override;
    // Objects the tower hosts wait until it is built.
    bool canAct() override { return _contentCreated; }
    // Skills aim from the spot's ground point, not from the offset node.
    engine::Vec2 getEffectivePosition() override { return getBasePosition(); }
    // The node clean-up, then off the level's target listeners.
    void cleanup() override;
    // The idle animation, the next shooter's turn (wrapping to the first), and the idle-shooters skill
    // (key "idle_shooters") waits its whole cooldown again.
    void onSkillFinished() override;

    // --- Shooters: the figures on the tower, used in turn ---

    // Adds the figure as a child and appends it to the turn order.
    void addShooter(BQTowerUnit* shooter);
    bool hasShooters() const { return !_shooters.empty(); }
    // The figure whose turn it is; null without shooters.
    BQTowerUnit* getCurrentShooter() const;
    int getCurrentShooterIndex() const { return _currentShooterIndex; }
    // A retained copy.
    engine::Vector<BQTowerUnit*> getShooters() const { return _shooters; }

    // Built and not being rebuilt: the level's tower queries pass over towers that are not.
    bool isOperational() const { return _contentCreated; }
    void setOperational(bool operational) { _contentCreated = operational; }
    bool canBeSelected() const { return _canBeSelected; }
    bqTerrainType getTerrainType() const { return _terrainType; }
    const engine::Vec2& getRallyPoint() const { return _rallyPoint; }
    void setRallyPoint(const engine::Vec2& point) { _rallyPoint = point; }
    int getGoldSpent() const { return _goldSpent; }
    void setGoldSpent(int gold) { _goldSpent = gold; }
    BQHolderCache* getHolderCache() const { return _holderCache; }
    BQGameObject* getDecal() const { return _decal; }
    bool hasRallyAction() const { return _rallyAction; }

    // "position_offset", or (0, 0).
    engine::Vec2 getPositionOffset() const;
    // Stops the actions and loops the "idle" animation; a single-frame tower keeps its frame.
    void playIdleAnimation();
    // The decal of "decal" under the spot in the decals layer, unless "disable_decal".
    void createDecal();
    // The terrain's prefix, then "decal"."frame".
    std::string getTerrainDecalFrame() const;
    // The level's holder cache standing exactly at the base position, or none.
    void findHolderCache();
    // A quick-menu item of "action_type" "move_rally" makes the tower one with a rally point.
    void detectRallyAction();
    void playBuildTaunt();
    // Out of the level: skills cancelled, decal and modifiers gone, the level told, off the tower list.
    void removeFromGame();

protected:
    bool _canBeSelected = true;
    bool _contentCreated = false;
    bqTerrainType _terrainType = 0;
    // The decals layer owns it.
    BQGameObject* _decal = nullptr;
    bool _disableDecal = false;
    engine::Vec2 _rallyPoint;
    int _goldSpent = 0;
    // The entity layer owns it.
    BQHolderCache* _holderCache = nullptr;
    int _distributeWidth = 50;
    engine::Vec2 _basePosition;
    bool _rallyAction = false;
    bool _modifierAffectSoldiers = false;
    engine::Vector<BQTowerUnit*> _shooters;
    int _currentShooterIndex = 0;
};
