// BQUnitHeroTank: the hero that is a tank. It turns by a table of angle sectors, settles into its idle through
// a short hand-made turn, raises smoke and dust while it drives, brings its soldiers along when it is moved and
// is hit anywhere on its hull.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vector.h"
#include "game/entities/BQUnit.h"

#include <vector>

class BQUnitHeroTank : public BQUnit {
public:
    using BQUnit::init;
    // Needs "angles", "smoke_config" and a non-empty "hit_position_vector".
    bool init(engine::ValueMap settings, engine::Vec2 position, int level) override;
    // Parked: the sector forgotten, smoke stopped and the dust blown out.
    void stopMovement() override;
    // Takes the first sector whose [min, max) holds the heading in whole degrees.
    void faceTowards(const engine::Vec2& point, bool replayWalk) override;
    // The soldiers follow the tank to the new rally point.
    bool moveToRallyPoint(const engine::Vec2& point, bool engage, bool force) override;
    // The walk of the sector's prefix, its smoke and its dust.
    void playWalkAnimation() override;
    // The first frames of the last turn's "toIdle" animations, then the idle loop.
    void playIdleAnimation() override;
    // A random point of the hull.
    engine::Vec2 getHitPosition() override;
    void respawn() override;
    void onTargetRemoved(BQGameObject* object) override;

    // Each soldier heads for a node a few nodes behind the tank's nearest node, on the sub-paths in turn.
    void moveSoldiers(const engine::Vec2& point);
    // Appended by the soldier skill; retained.
    void addSoldier(BQUnit* soldier) { _soldiers.pushBack(soldier); }
    const engine::Vector<BQUnit*>& getSoldiers() const { return _soldiers; }

    // The sector in use: -1 when parked, the table's length when the last heading matched none.
    int getAngleIndex() const { return _angleIndex; }
    const engine::ValueVector& getToIdleFrames() const { return _toIdleFrames; }
    const std::vector<BQGameObject*>& getDustObjects() const { return _dustObjects; }
    engine::Node* getSmokesNode() const { return _smokesNode; }

    static constexpr const char* kDustAnimations = "hero_tank_dust_animations.plist";
    static constexpr float kToIdleFrameTime = 0.066f;
    static constexpr float kSmokeStagger = 0.3f;
    static constexpr float kSmokeInterval = 0.2f;

private:
    void startIdleLoop(const std::string& name);
    void startSmokes();
    void startSmokeEmitter(const engine::ValueMap& entry);
    void emitSmoke(const engine::ValueMap& entry);
    void showDusts();
    void hideDusts();
    // The soldier skill queued again, when the tank has one.
    void rerunExpendables();

    engine::Vector<BQUnit*> _soldiers;
    int _angleIndex = -1;
    engine::ValueVector _angles;
    engine::ValueVector _toIdleFrames;
    int _lastSideFacing = 0;
    engine::ValueMap _smokeConfig;
    engine::ValueVector _smokes;
    engine::Node* _smokesNode = nullptr;
    // Children of the tank, made on demand and kept.
    std::vector<BQGameObject*> _dustObjects;
    engine::ValueVector _dusts;
    engine::ValueVector _hitPositions;
};
