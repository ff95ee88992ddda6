// BQUnitWarWagon: a vehicle drawn from many angles. Its "angles" table maps the heading to a facing, a walk
// prefix, an idle animation and dust clouds; a rumble plays louder while it drives, and its wreck lies in the
// decals layer.
#pragma once

#include "engine/foundation/Value.h"
#include "game/entities/BQUnit.h"

#include <string>
#include <vector>

class BQUnitWarWagon : public BQUnit {
public:
    using BQUnit::init;
    // Starts the rumble silent.
    bool init(engine::ValueMap settings, engine::Vec2 position, int level) override;
    void createAnimations() override;
    // Parked: the table entry forgotten, dust hidden, rumble silent.
    void stopMovement() override;
    // Takes the first entry whose [min, max) holds the heading in whole degrees.
    void faceTowards(const engine::Vec2& point, bool replayWalk) override;
    // The walk of the entry's prefix, the rumble at 0.2 and the entry's dusts.
    void playWalkAnimation() override;
    void playIdleAnimation() override;
    // Into the decals layer, then the death; dust hidden and the rumble stopped for good.
    void playDeathAnimation() override;
    // Always at once, without the hide-first sequence.
    void removeUnit(bool deferred) override;

    // The entry in use: -1 when parked, the table's length when the last heading matched none.
    int getAngleEntryIndex() const { return _angleEntryIndex; }
    const std::string& getAngleIdleAnimation() const { return _angleIdleAnimation; }
    const std::vector<BQGameObject*>& getDustObjects() const { return _dustObjects; }
    int getMoveLoopSoundId() const { return _moveLoopSoundId; }

    static constexpr const char* kDustAnimations = "war_wagon_dust_animations.plist";
    static constexpr const char* kRumble = "zidadez_war_wagon_move_loop";
    static constexpr float kDrivingVolume = 0.2f;

private:
    void showDusts();
    void hideDusts();

    int _angleEntryIndex = -1;
    engine::ValueVector _angles;
    int _lastSideFacing = 0;
    std::string _angleIdleAnimation = "idle";
    // Children of the wagon; the list only grows.
    std::vector<BQGameObject*> _dustObjects;
    engine::ValueVector _dusts;
    int _moveLoopSoundId = -1;
};
