// BQSkillUnitAnimationSpawnObjectOnTarget: a unit's skill whose action places level objects on its targets
// (pools, traps, summons): its effects first, then one object per target, later ones on a delay; with
// "has_retarget" it first tops its targets up round the first one.
#pragma once

#include "engine/foundation/Value.h"
#include "game/skills/BQSkillUnitAnimation.h"

class BQCommonObject;

class BQSkillUnitAnimationSpawnObjectOnTarget : public BQSkillUnitAnimation {
public:
    // The base conditions and a target found.
    bool canExecute() override;
    // The effects, experience, the top-up, then the objects.
    void execAction() override;
    // Tops the target list up with units round the first target, up to "max_targets" (0: no limit).
    void acquireTarget() override;
    // The base filter, then with "range" the unit's position 0.7 s ahead in the band "range_min".."range".
    bool isValidTarget(BQUnit* unit) override;
    // Not already a target, the base filter, and with "range" inside the retarget band round the first target.
    bool isValidRetarget(BQUnit* unit) override;

    // One effect at the owner, or at the first target with "fx_on_unit" false.
    void spawnFx(const engine::ValueMap& entry);
    // The "object" on the target, with the road nodes and army written into its description.
    void spawnObject(BQTarget* target);

protected:
    // The reference of the retarget band: the fixed target for one target, else the first listed.
    BQTarget* getFirstTarget() const;
    // Into the gameplay layer its description names (the entities layer for none).
    void placeObject(BQCommonObject* object, const engine::ValueMap& description);
};
