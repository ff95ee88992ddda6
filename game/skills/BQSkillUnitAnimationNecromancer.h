// BQSkillUnitAnimationNecromancer ("area_spawn"): an animated cast that claims the raisable corpses round its
// owner by marking them, and at its action moment turns each into a unit or a level object.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkillUnitAnimation.h"

class BQSkillUnitAnimationNecromancer : public BQSkillUnitAnimation {
public:
    // The base init and the "decal" config's "center_offset".
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base test and a claimed corpse.
    bool canExecute() override;
    // Raises every claimed corpse, then lays the decal.
    void execAction() override;
    // Raisable, within "range" of the centre and not claimed yet: the search claims it.
    bool isValidTarget(BQUnit* unit) override;

    // Every corpse in range not claimed yet is claimed and listed (at most "max_targets" when above 0).
    bool findCorpses();
    // The owner's position and the decal offset, mirrored with the owner.
    engine::Vec2 getCenter() const;

private:
    // A unit or an object in the corpse's place; the corpse goes.
    void raiseTarget(BQTarget* target);

    engine::Vec2 _decalOffset;
};
