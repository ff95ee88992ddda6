/*
 * Turns a level-up into an offer of a spawn pack. The skill that handles the offer is looked up on
 * the owner at init and, if not found then, again when the owner is ready; levelUp picks the pack
 * and price and passes them on, without calling the base level-up.
 */
#include "game/skills/BQSkillTowerCaravanSpawnPack.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/skills/BQSkillTowerSpawnOnLocation.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

bool BQSkillTowerCaravanSpawnPack::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    findSpawnOnLocationSkill();
    return true;
}

void BQSkillTowerCaravanSpawnPack::onOwnerReady()
{
    if (_spawnOnLocationSkill == nullptr) findSpawnOnLocationSkill();
}

void BQSkillTowerCaravanSpawnPack::findSpawnOnLocationSkill()
{
    if (_owner == nullptr) return;
    // Null when the owner has no such skill or it is of another class; levelUp then logs and
    // offers nothing.
    _spawnOnLocationSkill = dynamic_cast<BQSkillTowerSpawnOnLocation*>(_owner->getSkill("tower_spawn_on_location"));
}

void BQSkillTowerCaravanSpawnPack::levelUp()
{
    if (_spawnOnLocationSkill == nullptr) {
        engine::log("ERROR: skill %s: no \"tower_spawn_on_location\" skill to offer the pack", getId().c_str());
        return;
    }
    const Value& ids = BQUtils::getValue(_settings, "spawn_pack_id");
    std::string pack;
    if (ids.getType() == Value::Type::VECTOR) {
        const ValueVector& list = ids.asValueVector();
        if (list.empty()) {
            engine::log("ERROR: skill %s: an empty \"spawn_pack_id\" list, no pack offered", getId().c_str());
            return;
        }
        // Both bounds are indexes of the list: with three packs the call asks for 0 to 2. The
        // empty list is ruled out above, as it would make the upper bound -1.
        pack = list[static_cast<size_t>(BQUtils::randomInt(0, static_cast<int>(list.size()) - 1))].asString();
    } else {
        pack = ids.asString();
    }
    const ValueVector& costs = BQUtils::getValue(_settings, "cost").asValueVector();
    if (costs.empty()) {
        engine::log("ERROR: skill %s: no \"cost\" for the pack \"%s\", nothing offered", getId().c_str(), pack.c_str());
        return;
    }
    // Later entries of "cost" play no part, since the level never moves on.
    const int price = costs.front().asInt();
    BQSkillTrace::record(this, ("pack " + pack + " " + std::to_string(price)).c_str());
    _spawnOnLocationSkill->requestSpawnPack(pack, price);
}
