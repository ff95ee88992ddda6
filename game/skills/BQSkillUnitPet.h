// BQSkillUnitPet ("pet"): makes its owner's pets once (at init, by a cast or with the first level-up), keeps
// their skills at its own level and lets them follow the owner.
#pragma once

#include "engine/foundation/Vector.h"
#include "game/entities/BQUnit.h"
#include "game/skills/BQSkill.h"

class BQSkillUnitPet : public BQSkill {
public:
    // The pets forget their leader: they must not follow a skill that is gone.
    ~BQSkillUnitPet() override;
    // The base init; with "create_on_init" the pets come now.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base test, no pets yet and an "animation_start" to cast them with.
    bool canExecute() override;
    // The base start, then "animation_start" once (then finish), the pets after "action_time".
    void start() override;
    // The base level-up; then the pets come, or the living ones take the new level.
    void levelUp() override;
    void onObjectRemoved(BQGameObject* object) override;
    // The owner leaves: its pets stop following it.
    void onOwnerRemoved() override;

    // Each "pets" entry spawned beside the owner, owned by it, at this skill's level, following it.
    void createPets();
    // The followers ask whether to catch up: the owner unit walks.
    bool isOwnerMoving() const;
    const engine::Vector<BQUnit*>& getPets() const { return _pets; }
    bool arePetsCreated() const { return _petsCreated; }

private:
    void releasePets();

    engine::Vector<BQUnit*> _pets;
    bool _petsCreated = false;
};
