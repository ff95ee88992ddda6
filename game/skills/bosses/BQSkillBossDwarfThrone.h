// BQSkillBossDwarfThrone ("boss_dwarf_throne"): the dwarf boss waits on its throne, a level object on the
// decals, beside the unit that owns this skill. When the skill starts the fighting boss comes onto its road,
// and the throne and its owner leave the level.
#pragma once

#include "game/skills/BQSkill.h"

class BQCommonObject;

class BQSkillBossDwarfThrone : public BQSkill {
public:
    ~BQSkillBossDwarfThrone() override;

    // The base init; the throne object of "object" at its "position", on the decals.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Its settings ("wave_start", "run_on_events") alone choose the moment.
    bool canExecute() override { return true; }
    // The boss of "spawn_unit" onto its path at its position, the throne gone, the skill finished and the
    // owner out of the game.
    void start() override;

    // Null once the boss has come.
    BQCommonObject* getThrone() const { return _throne; }

private:
    BQCommonObject* _throne = nullptr;
};
