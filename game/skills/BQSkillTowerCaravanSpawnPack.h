// BQSkillTowerCaravanSpawnPack ("spawn_pack"): the caravan tower's pack bought with gold: each purchase offers
// one pack of "spawn_pack_id" at the first "cost" through the tower's spawn-on-location skill, which lets the
// player place it; the skill's level never changes.
#pragma once

#include "game/skills/BQSkill.h"

#include <string>

class BQSkillTowerSpawnOnLocation;

class BQSkillTowerCaravanSpawnPack : public BQSkill {
public:
    // The base init, then the owner's "tower_spawn_on_location" skill.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Looks again for a spawn-on-location skill listed after this one.
    void onOwnerReady() override;
    // Offers one pack: a random entry of a "spawn_pack_id" list (or its one string) at the first "cost". An empty
    // list offers nothing, logged. The level stays.
    void levelUp() override;

    BQSkillTowerSpawnOnLocation* getSpawnOnLocationSkill() const { return _spawnOnLocationSkill; }

private:
    void findSpawnOnLocationSkill();

    // A skill of the owner, not retained.
    BQSkillTowerSpawnOnLocation* _spawnOnLocationSkill = nullptr;
};
