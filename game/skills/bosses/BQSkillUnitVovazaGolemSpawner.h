// BQSkillUnitVovazaGolemSpawner ("vovaza_golem_spawner"): the colour-phase boss's row of golem houses, built
// when the level starts; each waking summons one golem out of the next house, 3.5 s after the summoning starts.
#pragma once

#include "engine/foundation/Value.h"
#include "game/skills/BQSkillUnitAnimation.h"

#include <vector>

class BQCOGolemHouse;

class BQSkillUnitVovazaGolemSpawner : public BQSkillUnitAnimation {
public:
    static constexpr float kGolemDelay = 3.5f;

    ~BQSkillUnitVovazaGolemSpawner() override;
    // The animation base's init on a copy of the settings; the houses of "houses" built.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The boss's layers 20 to 23 hidden, its summoning animation, the effect at the next house's golem and the
    // golem on the boss's schedule node 3.5 s later.
    void start() override;
    // The animation base's finish; then asleep until the controller wakes it again.
    void finish() override;

    void createHouses();
    // The next house falls into its decal and lets its golem out.
    void spawnGolem();

    int getNextHouse() const { return _nextHouse; }
    // Null where the entry's object is not a golem house.
    const std::vector<BQCOGolemHouse*>& getHouses() const { return _houses; }

private:
    std::vector<BQCOGolemHouse*> _houses;
    int _nextHouse = 0;
    engine::ValueVector _hiddenLayers;
};
