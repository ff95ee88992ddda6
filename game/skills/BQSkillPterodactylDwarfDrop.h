// BQSkillPterodactylDwarfDrop: a flyer's spawner that drops its rider once it nears the exit or its health
// runs low (once only with "cast_once"), immune while it casts, and flies on without the rider.
#pragma once

#include "game/skills/BQSkillUnitObjectsSpawner.h"

class BQSkillPterodactylDwarfDrop : public BQSkillUnitObjectsSpawner {
public:
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The spawner's conditions, then the cast-once rule and the node or health trigger.
    bool canExecute() override;
    // Immune and immortal, then the animated start.
    void start() override;
    // The animated finish; then mortal again, on the riderless animations.
    void finish() override;
    // The cast; with "dwarf_can_be_targetted_inmediately" the rider may be targeted at once.
    void execAction() override;

    bool isNotCastYet() const { return _notCastYet; }

private:
    bool _notCastYet = false;
};
