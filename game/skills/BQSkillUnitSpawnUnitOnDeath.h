// BQSkillUnitSpawnUnitOnDeath: brings units into play when its owner dies: one where it fell, a stand-in
// that fights for a tower's dead soldier until it respawns, or a few scattered on the path round the place.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/app/bqDataPath.h"
#include "game/skills/BQSkill.h"

#include <functional>
#include <string>

// What the work after a death needs of the owner, taken at the death: the body may be gone when it runs.
struct BQDeathPlace {
    int army = 0;
    engine::Vec2 position;
    engine::Vec2 floorPosition;
    // Sub-path 0, and the owner's own sub-path.
    bqDataPath pathNode;
    bqDataPath ownPathNode;
    bool flipped = false;

    static BQDeathPlace of(BQGameObject* owner);
    // The call after the seconds on the gameplay scene, holding the skill (and the owner, when given) until
    // it has run or the scene goes.
    static void runLater(BQSkill* skill, BQGameObject* owner, const std::function<void()>& call, float seconds);
    // The node on a random sub-path 0..2, moved a random min..max nodes either way.
    static bqDataPath scatter(bqDataPath node, int minOffset, int maxOffset);
    // "destroy_me": the owner leaves the level (a no-op when it already did).
    static void removeOwner(BQGameObject* owner);
};

class BQSkillUnitSpawnUnitOnDeath : public BQSkill {
public:
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base values, then "quantity" and "unit" at the level.
    void loadLevelData() override;
    // Schedules the action after "action_time"; the stand-in variant holds the death and hides the owner.
    bool onDeath(bool byAttack) override;
    // The action at the owner's place now.
    void execAction() override;
    // The stand-in leaving hands the tower's place back to the owner.
    void onObjectRemoved(BQGameObject* object) override;

    // The action at the place of the death; "destroy_me" removes the owner after the last spawn.
    void performAt(const BQDeathPlace& place, BQGameObject* owner);

    int getQuantity() const { return _quantity; }
    const std::string& getUnitKey() const { return _unitKey; }
    BQUnit* getReplacementUnit() const { return _replacementUnit; }

private:
    void spawnReplacement(const BQDeathPlace& place);
    void spawnScatteredUnit(const BQDeathPlace& place);

    bqDataPath _deathPathNode;
    int _quantity = 0;
    std::string _unitKey;
    bool _hasRespawn = false;
    BQUnit* _replacementUnit = nullptr;
    engine::ValueMap _spawnSound;
};
