/*
 * Keeps a caller unit on the tower and turns a pack request into a placement object waiting for a
 * tap. The object is built from the level settings plus the requested pack and cost, added to the
 * scene, and then handed to the touch target as the current spot.
 */
#include "game/skills/BQSkillTowerSpawnOnLocation.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTouchTarget.h"
#include "game/objects/BQCommonObject.h"

using engine::Value;
using engine::ValueMap;

bool BQSkillTowerSpawnOnLocation::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    if (_owner == nullptr) return true;
    const Value& position = BQUtils::getValue(_levelSettings, "unit_position");
    // Without a "unit_position" map the caller stands at (0, 0), which is the tower's own origin,
    // as it becomes the tower's child.
    _callerUnit = BQUnitFactory::getInstance()->createUnit(
        BQUtils::getValue(_levelSettings, "unit").asString(),
        position.getType() == Value::Type::MAP ? BQUtils::getVec2(position.asValueMap()) : engine::Vec2(),
        getOwnerTower(), _owner->getArmyType(), 0, 0, 1);
    if (_callerUnit != nullptr) _owner->addChild(_callerUnit);
    return true;
}

void BQSkillTowerSpawnOnLocation::requestSpawnPack(const std::string& pack, int cost)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    // A copy: the pack and cost written below belong to this request and leave the level settings
    // unchanged.
    ValueMap object = BQUtils::getValue(_levelSettings, "object_confirm").asValueMap();
    const Value& packs = BQUtils::getValue(_levelSettings, "spawn_packs");
    // Without a "spawn_packs" map the object carries an empty pack value.
    object["pack"] = packs.getType() == Value::Type::MAP ? BQUtils::getValue(packs.asValueMap(), pack) : Value();
    object["cost"] = Value(cost);
    BQCommonObject* placement = scene->addCommonObject(object, engine::Vec2(), nullptr, _callerUnit);
    if (placement != nullptr) {
        BQTouchTarget::getInstance()->set(BQTouchTarget::kSpot, placement, ValueMap());
    } else {
        engine::log("ERROR: BQSkillTowerSpawnOnLocation::requestSpawnPack: no placement object for \"%s\"",
                    pack.c_str());
    }
    scene->hideWaveFlags();
    if (_callerUnit != nullptr) {
        // Queued if the caller cannot start it at once.
        if (BQSkill* call = _callerUnit->getSkill("call_anim")) _callerUnit->startOrQueueSkill(call);
    }
}
