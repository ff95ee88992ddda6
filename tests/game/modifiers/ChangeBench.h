// The change bench: the modifier bench with a fixture unit (three skills, half its health, a health bar), a
// path walker with a second walk, a fixture tower
// (a main skill, an owned unit and two soldiers, each with a main skill of its own), and one line per number
// that the multiplier, shield and unit-data kinds change, so a test can compare before, during and after.
#pragma once

#include "engine/foundation/Value.h"
#include "tests/game/modifiers/ModifierBench.h"

#include <string>

class BQTower;

namespace bqtest {

class ChangeBench : public ModifierBench {
protected:
    void SetUp() override;
    void writeLevelFiles() override;

    // A player's unit standing still at 50 of 100 health, with the main skill "blade" (range 100, cooldown
    // 2), "whirlwind" (cooldown 4) and "spell"; the extra settings over it.
    BQUnit* placeFixtureUnit(const engine::ValueMap& extra = {});
    // A tower on the holder with the main skill "tower_aim" (range 200), one owned "aide" and two "aide"
    // soldiers (each with the main skill "aide_aim", range 80); its modifiers reach the soldiers when asked.
    BQTower* placeFixtureTower(int holder, bool affectSoldiers);
    // An enemy of 100 health walking the bench path at 60 points a second from its seventh node, with the
    // animations "walk" and "mudWalk" and the skill "spell".
    BQUnit* spawnWader();

    // Every number of the object that these kinds change, with its skills'; for a tower, its owned units'
    // and soldiers' too.
    static std::string state(BQGameObject* object);
};

} // namespace bqtest
