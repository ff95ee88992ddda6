/*
 * Places an object at each chosen target, with optional effects, when the skill's action comes.
 * canExecute finds the targets; execAction spawns the effects, tops up the list through
 * acquireTarget if retargeting is on, and then calls spawnObject per target, at once or spaced by
 * a delay. With a _maxTargets of 1 the target is read from _fixedTarget, otherwise from _targets,
 * which is why several methods branch on that number.
 */
#include "game/skills/BQSkillUnitAnimationSpawnObjectOnTarget.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"

#include <algorithm>
#include <climits>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// The value passes through an int, so a distance read this way has no fraction.
float levelFloat(int level, const ValueMap& settings, const char* key)
{
    return static_cast<float>(BQUtils::getIntForLevel(level, BQUtils::getValue(settings, key)));
}

} // namespace

bool BQSkillUnitAnimationSpawnObjectOnTarget::canExecute()
{
    // The search comes last, so it isn't made while the base conditions fail.
    return BQSkillUnitAnimation::canExecute() && findTargets();
}

bool BQSkillUnitAnimationSpawnObjectOnTarget::isValidTarget(BQUnit* unit)
{
    if (!BQSkillUnitAnimation::isValidTarget(unit) || _owner == nullptr) return false;
    // Without a "range" key, distance doesn't matter and the base filter alone decides.
    if (!BQUtils::hasValue(_settings, "range")) return true;
    return BQTarget::isAimInRangeBand(unit, _owner->getEffectivePosition(),
                                      levelFloat(_level, _levelSettings, "range_min"), static_cast<float>(getRange()));
}

BQTarget* BQSkillUnitAnimationSpawnObjectOnTarget::getFirstTarget() const
{
    // "max_targets" 0 keeps a target list like any count above 1.
    if (_maxTargets == 1) return _fixedTarget;
    return _targets.empty() ? nullptr : _targets.front();
}

bool BQSkillUnitAnimationSpawnObjectOnTarget::isValidRetarget(BQUnit* unit)
{
    // A unit already listed is refused, so a top-up can't give it a second object.
    if (std::any_of(_targets.begin(), _targets.end(), [unit](BQTarget* target) { return target->getUnit() == unit; })) {
        return false;
    }
    // The base filter would ask this again while retargeting.
    const bool retargeting = _isRetargeting;
    _isRetargeting = false;
    const bool valid = BQSkill::isValidTarget(unit);
    // Restored before any of the returns below, so the flag leaves this method as it came in.
    _isRetargeting = retargeting;
    if (!valid) return false;
    if (!BQUtils::hasValue(_settings, "range")) return true;
    BQTarget* reference = getFirstTarget();
    if (reference == nullptr) return false;
    // The band is measured from the first target, not from the owner, so extra targets may lie
    // outside the skill's own range. With the first target 200 away, a "range_retarget" of 100 and
    // no minimum, a unit 290 away in the same direction still qualifies.
    return BQTarget::isAimInRangeBand(unit, reference->getFloorPosition(),
                                      levelFloat(_level, _levelSettings, "range_min_retarget"),
                                      levelFloat(_level, _levelSettings, "range_retarget"));
}

void BQSkillUnitAnimationSpawnObjectOnTarget::acquireTarget()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return;
    // "max_targets" 0 sets no limit on the top-up.
    const int room = _maxTargets > 0 ? _maxTargets - static_cast<int>(_targets.size()) : INT_MAX;
    // A limit of 4 with 1 target listed leaves room for 3; a full list ends the method here.
    if (room <= 0) return;
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    const engine::Vector<BQTarget*> found =
        scene->findUnits(army, room, _searchType, [this](BQUnit* unit) { return isValidRetarget(unit); });
    for (BQTarget* target : found) _targets.pushBack(target);
}

void BQSkillUnitAnimationSpawnObjectOnTarget::execAction()
{
    if (_owner == nullptr) return;
    const Value& fx = BQUtils::getValue(_settings, "fx");
    if (fx.getType() == Value::Type::MAP) {
        spawnFx(fx.asValueMap());
    } else if (fx.getType() == Value::Type::VECTOR) {
        for (const Value& entry : fx.asValueVector()) spawnFx(entry.asValueMap());
    }
    grantExperience();
    // Comes after the effects, so spawnFx sees the targets as they were before the top-up.
    if (_hasRetarget && (_maxTargets <= 0 || static_cast<int>(_targets.size()) < _maxTargets)) acquireTarget();
    // A skill may consist of effects alone; without "object" nothing more is placed.
    if (!BQUtils::hasValue(_settings, "object")) return;
    if (_maxTargets == 1) {
        spawnObject(_fixedTarget);
        return;
    }
    // A copy, so that a change to _targets during the spawning doesn't disturb the loop.
    const engine::Vector<BQTarget*> targets = _targets;
    const bool delayed = BQUtils::hasValue(_settings, "delay");
    const float delay = BQUtils::getValue(_settings, "delay").asFloat();
    for (int i = 0; i < static_cast<int>(targets.size()); ++i) {
        if (_maxTargets > 0 && i >= _maxTargets) break;
        BQTarget* target = targets.at(i);
        // The first object comes at once and the others follow in steps: a delay of 0.5 and three
        // targets give 0, 0.5 and 1 second.
        if (delayed && i > 0) {
            // On the schedule node: the owner's idle animation at the finish stops the owner's own actions,
            // which would drop the later objects. The action keeps the target until its call.
            target->retain();
            auto call = bindCallback([this, target] { spawnObject(target); });
            engine::Node* node = _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : _owner;
            node->runAction(BQUtils::delayedCallback(
                [call, target] {
                    call();
                    target->release();
                },
                delay * static_cast<float>(i)));
        } else {
            spawnObject(target);
        }
    }
}

void BQSkillUnitAnimationSpawnObjectOnTarget::placeObject(BQCommonObject* object, const ValueMap& description)
{
    const std::string layer = BQUtils::getValue(description, "layer").asString();
    BQCommonObject::placeOrDiscard(object, BQUtils::getGameplayLayer(layer), 0,
                                   "BQSkillUnitAnimationSpawnObjectOnTarget " + getId());
}

void BQSkillUnitAnimationSpawnObjectOnTarget::spawnFx(const ValueMap& entry)
{
    Vec2 position;
    const Value& onUnit = BQUtils::getValue(entry, "fx_on_unit");
    // A missing "fx_on_unit" counts as true, so an effect appears at the owner unless its entry
    // says otherwise.
    if (onUnit.getType() == Value::Type::NONE || onUnit.asBool()) {
        position = _owner->getPosition();
    } else {
        // With several targets the first listed one stands in for the fixed target; none, no effect.
        BQTarget* target = _fixedTarget != nullptr ? _fixedTarget : (_targets.empty() ? nullptr : _targets.front());
        if (target == nullptr) return;
        if (_updateTargetOnExec) target->refresh();
        position = target->getPositionByKey(_targetPositionType);
    }
    const Value& offsetValue = BQUtils::getValue(entry, "offset");
    Vec2 offset = offsetValue.getType() == Value::Type::MAP ? BQUtils::getVec2(offsetValue.asValueMap()) : Vec2();
    // Only the horizontal part is mirrored: with "flip" set, (20, 5) becomes (-20, 5) on a flipped
    // owner.
    if (BQUtils::getValue(entry, "flip").asBool() && _owner->isFlippedX()) offset.x = -offset.x;
    // The entry is const and part of the skill's settings, so a local copy is handed over for
    // resolving.
    ValueMap copy = entry;
    const ValueMap description = BQGameSettings::getInstance()->resolveCommonSettings(copy, _level);
    // Effects are created with neither target nor unit, unlike the objects from spawnObject.
    placeObject(BQCommonObjectFactory::getInstance()->create(description, position + offset, nullptr, nullptr), description);
}

void BQSkillUnitAnimationSpawnObjectOnTarget::spawnObject(BQTarget* target)
{
    // Asked here as well, because a delayed call arrives after execAction has returned.
    if (target == nullptr || _owner == nullptr) return;
    if (_updateTargetOnExec) target->refresh();
    ValueMap object = BQUtils::getValue(_settings, "object").asValueMap();
    ValueMap description = BQGameSettings::getInstance()->resolveCommonSettings(object, _level);
    if (BQUtils::getValue(description, "add_road_node").asBool()) {
        if (_ownerUnit != nullptr) {
            const bqDataPath caster = _ownerUnit->getDataPath(true, 0);
            // The key is written only for a valid node, so for a caster without a place on a path
            // this step adds none, rather than storing -1.
            if (BQUtils::isValidPathNode(caster)) description["caster_road_node"] = Value(caster.nodeIndex);
        }
        if (BQUtils::isValidPathNode(target->getPathData())) description["target_road_node"] = Value(target->getPathData().nodeIndex);
    }
    // Set after resolving, so the owner's army replaces any value the settings bring along.
    description["army_type"] = Value(_owner->getArmyType());
    BQSkillTrace::recordOn(this, "place", target->getUnit());
    // "use_unit_position" changes only where the object appears; the target is still passed to the
    // factory.
    const Vec2 position = BQUtils::getValue(description, "use_unit_position").asBool()
                              ? _owner->getPosition()
                              : target->getPositionByKey(_targetPositionType);
    placeObject(BQCommonObjectFactory::getInstance()->create(description, position, target, _ownerUnit), description);
}
