// BQSkillSwampMonsterCarnivore: the swamp monster heals a share of its health for each unit it kills.
#pragma once

#include "game/skills/BQSkill.h"

class BQSkillSwampMonsterCarnivore : public BQSkill {
public:
    // The base init; then manual only: its owner's kills call it, it never starts by itself.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base level data, then the level's "health_factor" (0 when absent).
    void loadLevelData() override;
    // A living owner unit heals int(factor x its maximum health); nothing with a factor of 0.
    void healOwner();
    // The monster's carnivore skill heals it, when the monster carries one.
    static void healOwnerOf(BQGameObject* monster);
    float getHealthFactor() const { return _healthFactor; }

private:
    float _healthFactor = 0.0f;
};
