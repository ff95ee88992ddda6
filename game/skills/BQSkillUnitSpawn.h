// BQSkillUnitSpawn ("spawn"): a unit's entrance into the level (an animation, a short walk-in or a plain
// delay), out of play meanwhile, ending with "bq_event_on_spawn_end".
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillUnitSpawn : public BQSkill {
public:
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Whether it may run is left to its type and level.
    bool canExecute() override { return true; }
    // Binds a path walker without nodes to the nearest path position, takes the unit out of play (unless
    // "inactive_on_spawn"), then plays the first entrance that applies.
    void start() override;
    // The unit back in play, then the base finish and "bq_event_on_spawn_end" with the unit.
    void finish() override;

    void setRallyPoint(const engine::Vec2& point) { _rallyPoint = point; }
    bool isInactiveOnSpawn() const { return _inactiveOnSpawn; }

private:
    void spawnFx();

    bool _inactiveOnSpawn = false;
    bool _distribute = false;
    engine::Vec2 _rallyPoint;
    engine::ValueMap _spawnSound;
    int _spawnNodesOffset = 10;
    bool _randomSubpath = true;
};
