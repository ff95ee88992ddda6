// BQSkillTowerSpawnOnLocation ("tower_spawn_on_location"): a caller unit stands on the tower and, asked for a
// pack, puts a placement object on the map where the player's next tap delivers it.
#pragma once

#include "game/skills/BQSkill.h"

#include <string>

class BQSkillTowerSpawnOnLocation : public BQSkill {
public:
    // The base init, then the caller unit "unit" at "unit_position" as a child of the tower.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;

    // The "object_confirm" object with the pack of that name and the cost waits for the next tap; the wave
    // flags hide and the caller plays "call_anim".
    void requestSpawnPack(const std::string& pack, int cost);

    BQUnit* getCallerUnit() const { return _callerUnit; }

private:
    // A child of the tower, which keeps it.
    BQUnit* _callerUnit = nullptr;
};
