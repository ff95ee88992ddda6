/*
 * Strikes a limited number of units in an area round the owner, or beside it, with damage,
 * modifiers or both. canExecute picks the side by trying the filter on each, and _side then
 * carries that choice to the range test, the effects and faceTarget. execAction scans the army
 * through tryApplyToUnit, which may hold back units that already have the modifier, and
 * fillWithHeldTargets uses these for the places left. With "look_forward" the path data also
 * limits targets to those ahead.
 */
#include "game/skills/BQSkillUnitAnimationMultipleTargetOnArea.h"

#include "game/app/BQArmy.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/objects/BQCommonObject.h"
#include "game/skills/BQSkillTrace.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Search distance round the owner for the path nodes that a "look_forward" owner compares targets
// with.
constexpr float kPathNodeSearchRange = 25.0f;
constexpr int kObjectSpread = 5;

} // namespace

bool BQSkillUnitAnimationMultipleTargetOnArea::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUnitAnimation::init(owner, std::move(settings))) return false;
    _minUnits = BQUtils::hasValue(_settings, "min_units") ? BQUtils::getValue(_settings, "min_units").asInt() : 1;
    _lookForward = BQUtils::getValue(_settings, "look_forward").asBool();
    _preferBetterTargets = BQUtils::getValue(_settings, "prefer_better_targets").asBool();
    const Value& area = BQUtils::getValue(_settings, "area_damage");
    if (area.getType() == Value::Type::MAP) {
        _damageType = BQUtils::getValue(area.asValueMap(), "damage_type").asInt();
        _ignoreArmorPoints = BQUtils::getValue(area.asValueMap(), "ignore_armor_points").asInt();
    }
    _side = 0;
    const Value& offset = BQUtils::getValue(_settings, "center_offset");
    // A zero offset means one area centred on the owner; any other value makes canExecute try two
    // sides.
    _centerOffset = offset.getType() == Value::Type::MAP ? BQUtils::getVec2(offset.asValueMap()) : Vec2();
    // Remembered here because isValidTarget runs for many units and would otherwise look the key
    // up for each.
    _hasRangeKey = BQUtils::hasValue(_settings, "range");
    return true;
}

void BQSkillUnitAnimationMultipleTargetOnArea::loadLevelData()
{
    BQSkillUnitAnimation::loadLevelData();
    const Value& value = BQUtils::getValue(_levelSettings, "area_damage");
    if (value.getType() != Value::Type::MAP) return;
    const ValueMap& area = value.asValueMap();
    // Three forms in order of priority: a fixed "damage", a share of the target's maximum health,
    // or a range to roll in. The fixed form sets both ends to the same number, so the roll has a
    // single outcome.
    if (BQUtils::hasValue(area, "damage")) {
        _damageMin = _damageMax = BQUtils::getIntForLevel(_level, BQUtils::getValue(area, "damage"));
    } else if (BQUtils::hasValue(area, "hp_damage_factor")) {
        _hpDamageFactor = BQUtils::getFloatForLevel(_level, BQUtils::getValue(area, "hp_damage_factor"));
    } else {
        _damageMin = BQUtils::getIntForLevel(_level, BQUtils::getValue(area, "damage_min"));
        _damageMax = BQUtils::getIntForLevel(_level, BQUtils::getValue(area, "damage_max"));
    }
}

int BQSkillUnitAnimationMultipleTargetOnArea::getRange()
{
    const int range = BQSkillUnitAnimation::getRange();
    // The extra range counts from execAction until the finish or cancel. With range 100 and
    // "extra_range" 20, a unit must be within 100 to start the skill but is still hit at up to
    // 120, which allows for movement during the cast.
    if (!_isExecuting) return range;
    return range + BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "extra_range"));
}

int BQSkillUnitAnimationMultipleTargetOnArea::getMaxUnits() const
{
    return BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "max_units"));
}

void BQSkillUnitAnimationMultipleTargetOnArea::refreshPathNodes()
{
    if (_owner == nullptr) return;
    const Vec2 position = _owner->getPosition();
    // A standing owner reuses the nodes of the last search. The flag is needed because before the
    // first search _lastOwnerPosition says nothing about whether nodes were ever looked up.
    if (_hasPathNodes && position == _lastOwnerPosition) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    _pathNodes = scene->findNearestPathNodes(position, kPathNodeSearchRange, false, 1, 0, true, false);
    _lastOwnerPosition = position;
    _hasPathNodes = true;
}

bool BQSkillUnitAnimationMultipleTargetOnArea::canExecute()
{
    if (!BQSkillUnitAnimation::canExecute() || _owner == nullptr) return false;
    // The nodes must be current before hasUnits runs, since the filter reads them through
    // isAheadOnPath.
    if (_lookForward) refreshPathNodes();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return false;
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    if (_centerOffset == Vec2()) {
        _side = 0;
        return scene->hasUnits(army, _minUnits, _isValidTargetFunction);
    }
    // _side is set before each search because the filter takes its centre from getSideOffset. With
    // an owner at x 100 and an offset of 40, side 1 is centred on 60 and side 2 on 140. Side 1
    // wins when both have enough units, and the value stays set for the action and the facing.
    _side = 1;
    if (scene->hasUnits(army, _minUnits, _isValidTargetFunction)) return true;
    _side = 2;
    return scene->hasUnits(army, _minUnits, _isValidTargetFunction);
}

Vec2 BQSkillUnitAnimationMultipleTargetOnArea::getSideOffset() const
{
    if (_side == 1) return Vec2() - _centerOffset;
    if (_side == 2) return _centerOffset;
    return Vec2();
}

bool BQSkillUnitAnimationMultipleTargetOnArea::isValidTarget(BQUnit* unit)
{
    if (!BQSkillUnitAnimation::isValidTarget(unit) || _owner == nullptr) return false;
    // Without a "range" key this test is left out and only the other filters limit the distance.
    if (_hasRangeKey) {
        const Vec2 centre = _owner->getFloorPosition() + getSideOffset();
        if (!BQUtils::isInRangeBand(unit->getFloorPosition(), centre, 0.0f, static_cast<float>(getRange()))) return false;
    }
    // A skill without damage is worth casting only on units that can take its modifier. In a list
    // one accepted entry is enough; with no modifier at all the unit is refused.
    if (_damageMax == 0 && _hpDamageFactor == 0.0f) {
        const Value& modifier = BQUtils::getValue(_settings, "modifier");
        bool accepts = false;
        if (modifier.getType() == Value::Type::VECTOR) {
            for (const Value& entry : modifier.asValueVector()) {
                accepts = accepts || unit->acceptsModifier(BQUtils::getValue(entry.asValueMap(), "id").asString());
            }
        } else if (modifier.getType() == Value::Type::MAP) {
            accepts = unit->acceptsModifier(BQUtils::getValue(modifier.asValueMap(), "id").asString());
        }
        if (!accepts) return false;
    }
    return !_lookForward || isAheadOnPath(unit);
}

bool BQSkillUnitAnimationMultipleTargetOnArea::isAheadOnPath(BQUnit* unit)
{
    const bqDataPath position =
        _usePredictedNode ? unit->getDataPathAfter(true, BQTarget::kLookAhead) : unit->getDataPath(true, 0);
    bool ahead = false;
    // A path walker compares node numbers with its own: at node 12 of path 1, a unit at node 15 of
    // path 1 is ahead and one at node 12 is not. Any other owner uses the cached nodes near it,
    // and there a unit counts when it has yet to reach one of them.
    if (_ownerUnit != nullptr && _ownerUnit->getWalkType() == BQUnit::kPathWalker) {
        ahead = position.pathIndex == _ownerUnit->getPathIndex() && position.nodeIndex > _ownerUnit->getNodeIndex();
    } else {
        ahead = std::any_of(_pathNodes.begin(), _pathNodes.end(), [&position](const bqDataPath& node) {
            return node.pathIndex == position.pathIndex && node.nodeIndex > position.nodeIndex;
        });
    }
    // Kept for faceTarget, which turns the owner towards the last unit that passed.
    if (ahead) _lastTargetPosition = unit->getFloorPosition();
    return ahead;
}

void BQSkillUnitAnimationMultipleTargetOnArea::execAction()
{
    if (_owner == nullptr) return;
    grantExperience();
    // Units held back by an earlier action must not fill places in this one.
    _heldTargets.clear();
    // Set before the scan, so that getRange already includes the extra range when the units are
    // tested.
    _isExecuting = true;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    // Units for which tryApplyToUnit returns false are not counted as applied, so held units leave
    // their places open for the second callback.
    scene->findUnitsAndRunMethod(army, getMaxUnits(), [this](BQUnit* unit) { return tryApplyToUnit(unit); },
                                 [this](int applied) { fillWithHeldTargets(applied); });

    // The effects use the same side offset as the target test, so they appear where the units were
    // struck.
    const Vec2 centre = _owner->getPosition() + getSideOffset();
    const Value& decal = BQUtils::getValue(_settings, "decal");
    if (decal.getType() == Value::Type::MAP) {
        ValueMap description = decal.asValueMap();
        scene->addCommonObject(BQGameSettings::getInstance()->resolveCommonSettings(description, _level), centre);
    }
    for (const Value& entry : BQUtils::getValue(_settings, "objects").asValueVector()) {
        ValueMap description = entry.asValueMap();
        const ValueMap resolved = BQGameSettings::getInstance()->resolveCommonSettings(description, _level);
        std::vector<Vec2> points;
        // The listed positions are offsets from the area's centre, not points in the scene.
        for (const Value& offset : BQUtils::getValue(resolved, "positions").asValueVector()) {
            points.push_back(centre + BQUtils::getVec2(offset.asValueMap()));
        }
        scene->addCommonObjectsScattered(resolved, points, kObjectSpread);
    }
    // The owner takes the modifier whether or not a unit was hit.
    if (BQUtils::getValue(_settings, "add_to_self").asBool() && BQUtils::hasValue(_settings, "modifier")) {
        BQModifierFactory::getInstance()->applyModifiers(_owner, BQUtils::getValue(_settings, "modifier"), _level, false,
                                                         BQArmy::kNoSource);
    }
}

bool BQSkillUnitAnimationMultipleTargetOnArea::tryApplyToUnit(BQUnit* unit)
{
    // At the moment of the blow the unit's present path position counts, not the one it is
    // expected to reach.
    _usePredictedNode = false;
    if (!isValidTarget(unit)) {
        _usePredictedNode = true;
        return false;
    }
    const Value& modifier = BQUtils::getValue(_settings, "modifier");
    // Only a single modifier given as a map can be compared by id; with a list the units are
    // struck in the order they are found.
    if (_preferBetterTargets && modifier.getType() == Value::Type::MAP &&
        unit->hasModifier(BQUtils::getValue(modifier.asValueMap(), "id").asString())) {
        _heldTargets.pushBack(unit);
        return false;
    }
    applyToTarget(unit);
    return true;
}

void BQSkillUnitAnimationMultipleTargetOnArea::fillWithHeldTargets(int applied)
{
    if (!_preferBetterTargets) return;
    const int maxUnits = getMaxUnits();
    // With a limit of 3, one unit struck and four held, the first two held units are struck and
    // the others are left. The front is read afresh each round because onObjectRemoved can shorten
    // the list while a hit is being applied.
    while (applied < maxUnits && !_heldTargets.empty()) {
        BQUnit* unit = _heldTargets.front();
        // Leaving the list could drop the last reference, and the hit itself may kill the unit, so
        // it is retained until applyToTarget is done.
        unit->retain();
        _heldTargets.erase(0);
        applyToTarget(unit);
        unit->release();
        ++applied;
    }
}

void BQSkillUnitAnimationMultipleTargetOnArea::applyToTarget(BQUnit* unit)
{
    BQSkillTrace::recordOn(this, "hit", unit);
    const Value& modifier = BQUtils::getValue(_settings, "modifier");
    // The modifier goes on before the damage, so it is already in place when the hit lands.
    if (modifier.getType() != Value::Type::NONE) {
        BQModifierFactory::getInstance()->applyModifiers(unit, modifier, _level, false, BQArmy::kNoSource);
    }
    if (BQUtils::hasValue(_settings, "area_damage")) {
        int damage = 0;
        // A share of health ignores the owner's damage multiplier: 0.25 of 350 is 87.5 and hits
        // for 87. A rolled hit uses it: 21 with a multiplier of 1.5 is 31.5 and hits for 31.
        if (_hpDamageFactor > 0.0f) {
            damage = static_cast<int>(_hpDamageFactor * static_cast<float>(unit->getMaxHealth()));
        } else {
            const int rolled = BQUtils::randomInt(_damageMin, _damageMax);
            damage = static_cast<int>(_owner->getDamageMultiplier() * static_cast<float>(rolled));
        }
        unit->receiveDamage(damage, _damageType, _ignoreArmorPoints, nullptr);
    }
    const Value& hitFx = BQUtils::getValue(_settings, "hit_fx");
    if (hitFx.getType() == Value::Type::MAP) BQUtils::spawnCommonObject(hitFx.asValueMap(), 0, unit->getHitPosition(), false);
}

void BQSkillUnitAnimationMultipleTargetOnArea::finish()
{
    setFixedTarget(nullptr);
    // Ends the extra range, so the next canExecute measures with the plain one again.
    _isExecuting = false;
    BQSkillUnitAnimation::finish();
}

void BQSkillUnitAnimationMultipleTargetOnArea::onCanceled()
{
    BQSkillUnitAnimation::onCanceled();
    _isExecuting = false;
}

ValueMap BQSkillUnitAnimationMultipleTargetOnArea::getInfo()
{
    // Without an owner the plain level damage is reported. The numbers stay fractional here, while
    // a real hit is cut to a whole number.
    const float multiplier = _owner != nullptr ? _owner->getDamageMultiplier() : 1.0f;
    return ValueMap{{"damage", Value(ValueMap{{"min", Value(multiplier * static_cast<float>(_damageMin))},
                                              {"max", Value(multiplier * static_cast<float>(_damageMax))}})}};
}

void BQSkillUnitAnimationMultipleTargetOnArea::onObjectRemoved(BQGameObject* object)
{
    BQSkillUnitAnimation::onObjectRemoved(object);
    // A unit leaving the scene is dropped from the held list, so fillWithHeldTargets does not
    // strike it afterwards.
    if (auto* unit = dynamic_cast<BQUnit*>(object)) _heldTargets.eraseObject(unit);
}

void BQSkillUnitAnimationMultipleTargetOnArea::faceTarget()
{
    if (!_flipTowardTarget || _owner == nullptr) return;
    // The chosen side decides first, and only a centred area falls back on the last unit found
    // ahead. There a target at the owner's own x counts as the flipped side.
    if (_side == 1) {
        _owner->flipX(true);
    } else if (_side == 2) {
        _owner->flipX(false);
    } else if (_lookForward) {
        _owner->flipX(_lastTargetPosition.x <= _owner->getEffectivePosition().x);
    }
}
