// BQSkillShaolinTempleAbundance ("shaolin_abundance"): a passive of the temple; every death of the target
// army in its range pays the unit's gold times "gold_factor", drops the "object" at the unit and sets the
// tower's lion running.
#pragma once

#include "game/skills/BQSkill.h"

namespace engine {
class EventCustom;
}

class BQSkillShaolinTempleAbundance : public BQSkill {
public:
    // The base init, manual only, and a "bq_event_unit_death" listener bound to the owner's node.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base test and the unit's node position in the range band round the owner's node position.
    bool isValidTarget(BQUnit* unit) override;
    // The base level data, then the working "gold_factor" for the level.
    void loadLevelData() override;
    // The base level-up; the first one puts the lion on the tower.
    void levelUp() override;

    virtual bool isLionRunning() const { return _lionRunning; }
    virtual void setLionRunning(bool running) { _lionRunning = running; }

    // A counted kill: the unit's gold scaled (cut towards zero), the object dropped at its hit position and
    // the lion's run, unless it runs already or there is no lion yet.
    void onEnemyKilled(BQUnit* unit);
    // Once bought (level above 0), the death of a unit of the target army (3 takes both) that passes the test
    // counts.
    void onUnitDeath(BQUnit* dead);
    BQGameObject* getLion() const { return _lion; }

private:
    void onUnitDeathEvent(engine::EventCustom* event);
    void dropObject(BQUnit* unit);

    // A child of the owner: the node tree owns it.
    BQGameObject* _lion = nullptr;
    bool _lionRunning = false;
};
