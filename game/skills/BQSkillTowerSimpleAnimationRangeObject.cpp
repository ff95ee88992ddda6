/*
 * Turns the action moment of a ranged tower attack into placing an object. The target is searched
 * again if the skill retargets, the object's settings are resolved for the skill's level, and the
 * factory builds it at a position read from the refreshed target.
 */
#include "game/skills/BQSkillTowerSimpleAnimationRangeObject.h"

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

BQSkillTowerSimpleAnimationRangeObject::~BQSkillTowerSimpleAnimationRangeObject() = default;

bool BQSkillTowerSimpleAnimationRangeObject::isValidTarget(BQUnit* unit)
{
    if (!BQSkillTowerSimpleAnimation::isValidTarget(unit)) return false;
    const Vec2 centre = _ownerTower != nullptr ? _ownerTower->getBasePosition() : _owner->getPosition();
    return BQTarget::isAimInRangeBand(unit, centre, 0.0f, static_cast<float>(getRange()));
}

void BQSkillTowerSimpleAnimationRangeObject::execAction()
{
    if (_owner == nullptr) return;
    if (_hasRetarget) acquireTarget();
    BQTarget* target = getFoundTarget();
    const Value& object = BQUtils::getValue(_settings, "object");
    if (target == nullptr) return;
    // Checked after the target, so an attack that found nobody ends without an error line.
    if (object.getType() != Value::Type::MAP) {
        engine::log("ERROR: skill %s of \"%s\" has no \"object\" to place", getId().c_str(), _owner->getName().c_str());
        return;
    }
    // Resolving works on a copy, so one shot's level values cannot leak into the settings the next
    // shot reads.
    ValueMap copy = object.asValueMap();
    ValueMap config = BQGameSettings::getInstance()->resolveCommonSettings(copy, _level);
    config["level"] = Value(_level);
    // Refreshed before the position is read, so the object follows the target's state now and not
    // at the search.
    target->refresh();
    const Vec2 position = target->getPositionByKey(BQUtils::getValue(_settings, "target_position_type").asString());
    BQCommonObject* placed = BQCommonObjectFactory::getInstance()->create(config, position, target, nullptr);
    // On failure the step ends here, so the trace records placed objects only.
    if (!BQCommonObject::placeOrDiscard(placed, BQUtils::getGameplayLayer(BQUtils::getValue(config, "layer").asString()),
                                        0, "BQSkillTowerSimpleAnimationRangeObject")) {
        return;
    }
    BQSkillTrace::recordOn(this, "placed", placed);
}
