/*
 * Puts a throne object on the decals at init and, at start, swaps it and the owner for a newly
 * spawned unit. The skill holds its own reference to the throne from init until start or the
 * destructor gives it up. start ends by removing the owner, so it keeps both the owner and itself
 * alive until its last lines.
 */
#include "game/skills/bosses/BQSkillBossDwarfThrone.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;

BQSkillBossDwarfThrone::~BQSkillBossDwarfThrone()
{
    if (_throne != nullptr) _throne->release();
}

// A missing object, level or throne still returns true: the skill stays in place and start can
// bring the boss on without a throne to remove.
bool BQSkillBossDwarfThrone::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    const ValueMap& object = BQUtils::getMap(_settings, "object");
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (object.empty() || scene == nullptr) {
        engine::log("ERROR: skill %s: no throne \"object\" or no level to put it in", getId().c_str());
        return true;
    }
    _throne = BQCommonObjectFactory::getInstance()->create(
        object, BQUtils::getVec2(BQUtils::getMap(object, "position")), nullptr, nullptr);
    if (_throne == nullptr) return true;
    // Kept until the start takes it away, even should the decals let go of it first.
    _throne->retain();
    scene->addToDecals(_throne);
    return true;
}

void BQSkillBossDwarfThrone::start()
{
    BQSkill::start();
    if (_owner == nullptr) return;
    // The owner leaves at the end of this start, and this skill with it.
    retain();
    // A local copy with its own reference, so the steps after finish do not depend on the member
    // or on the level still holding the owner.
    BQGameObject* owner = _owner;
    owner->retain();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const ValueMap& spawn = BQUtils::getMap(_settings, "spawn_unit");
    const ValueMap& path = BQUtils::getMap(spawn, "datapath");
    const std::string type = BQUtils::getValue(spawn, "type").asString();
    // Read while the owner is still in the level; the boss joins the same army. The last spawn
    // argument is 0 for army 0 and 1 for any other, so army 2 also gives 1.
    const int army = owner->getArmyType();
    BQUnit* boss = nullptr;
    if (scene != nullptr && !type.empty()) {
        boss = scene->spawnUnitAtPosition(type, BQUtils::getValue(path, "path").asInt(),
                                           BQUtils::getValue(path, "subpath").asInt(),
                                           BQUtils::getValue(path, "node").asInt(), army,
                                           BQUtils::getVec2(BQUtils::getMap(spawn, "position")), army == 0 ? 0 : 1);
    }
    // A failed spawn is logged and the rest goes on: the throne and the owner leave all the same.
    if (boss == nullptr) {
        engine::log("ERROR: skill %s: no boss \"%s\" came onto the road", getId().c_str(), type.c_str());
    } else {
        BQSkillTrace::recordOn(this, "spawned", boss);
    }
    if (_throne != nullptr) {
        _throne->removeFromParentAndCleanup(true);
        _throne->release();
        // Cleared so that the destructor does not release the throne a second time.
        _throne = nullptr;
    }
    finish();
    if (auto* unit = dynamic_cast<BQUnit*>(owner)) unit->removeUnit(false);
    owner->release();
    // Must stay last: this may drop the final reference, after which no member can be touched.
    release();
}
