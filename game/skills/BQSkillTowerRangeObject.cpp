/*
 * Places a configured object at an enemy that a tower's passive has picked. init reads the range
 * that belongs to the level, isValidTarget filters the candidates by it, and execAction resolves
 * the object's settings before handing them to the virtual spawnObject, which a subclass can
 * replace without repeating the resolving.
 */
#include "game/skills/BQSkillTowerRangeObject.h"

#include "engine/foundation/Log.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

BQSkillTowerRangeObject::~BQSkillTowerRangeObject() = default;

bool BQSkillTowerRangeObject::init(BQGameObject* owner, ValueMap settings)
{
    // The base takes the settings over by move, so the range is read from _levelSettings
    // afterwards and not from the parameter.
    if (!BQSkillTowerInstantPassive::init(owner, std::move(settings))) return false;
    _range = BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "range"));
    return true;
}

bool BQSkillTowerRangeObject::isValidTarget(BQUnit* unit)
{
    if (!BQSkillTowerInstantPassive::isValidTarget(unit)) return false;
    // Without a tower the band is centred on the owner's own position. It starts at 0, so there is
    // no inner dead zone.
    const Vec2 centre = _ownerTower != nullptr ? _ownerTower->getBasePosition() : _owner->getPosition();
    return BQTarget::isAimInRangeBand(unit, centre, 0.0f, static_cast<float>(getRange()));
}

void BQSkillTowerRangeObject::execAction()
{
    if (_owner == nullptr) return;
    ValueMap object = BQUtils::getValue(_settings, "object").asValueMap();
    // An empty description is logged and ends the action before anything is resolved or created.
    if (object.empty()) {
        engine::log("ERROR: skill %s of \"%s\" has no \"object\" to place", getId().c_str(), _owner->getName().c_str());
        return;
    }
    ValueMap config = BQGameSettings::getInstance()->resolveCommonSettings(object, _level);
    // Written after the resolving, so the skill's level replaces any "level" the resolved settings
    // carry.
    config["level"] = Value(_level);
    spawnObject(config);
}

BQCommonObject* BQSkillTowerRangeObject::spawnObject(const ValueMap& config)
{
    // With several targets there is no fixed one: the first listed stands in for it.
    BQTarget* target = _fixedTarget != nullptr ? _fixedTarget : (_targets.empty() ? nullptr : _targets.front());
    if (target == nullptr) return nullptr;
    BQCommonObject* placed = BQCommonObjectFactory::getInstance()->create(
        config, target->getPositionByKey("node_floor_center"), target, nullptr);
    // When placing fails the caller gets null, and the trace below records only objects that
    // really entered the layer.
    if (!BQCommonObject::placeOrDiscard(placed, BQUtils::getGameplayLayer(BQUtils::getValue(config, "layer").asString()), 0,
                                        "BQSkillTowerRangeObject")) {
        return nullptr;
    }
    BQSkillTrace::recordOn(this, "placed", placed);
    return placed;
}
