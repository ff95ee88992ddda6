/*
 * Turns dead units near the owner into fresh units or level objects in two stages. canExecute()
 * runs the search, and isValidTarget() marks each corpse it accepts with the level's modifier, so
 * a later search skips a corpse while it carries that mark. The accepted corpses wait in _targets
 * until execAction() raises them and empties the list. Because testing a corpse also claims it,
 * the order of the checks matters throughout.
 */
#include "game/skills/BQSkillUnitAnimationNecromancer.h"

#include "game/app/BQArmy.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

bool BQSkillUnitAnimationNecromancer::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUnitAnimation::init(owner, std::move(settings))) return false;
    const Value& decal = BQUtils::getValue(_settings, "decal");
    if (decal.getType() == Value::Type::MAP) {
        const Value& offset = BQUtils::getValue(decal.asValueMap(), "center_offset");
        if (offset.getType() == Value::Type::MAP) _decalOffset = BQUtils::getVec2(offset.asValueMap());
    }
    return true;
}

bool BQSkillUnitAnimationNecromancer::canExecute()
{
    // The base test comes first because findCorpses() leaves marks on corpses: a cast refused by
    // the base conditions must not claim any.
    return BQSkillUnitAnimation::canExecute() && findCorpses();
}

bool BQSkillUnitAnimationNecromancer::findCorpses()
{
    // The level's unit searches pass over disabled units, corpses among them: the corpses are walked here, each
    // claimed by the target test; "max_targets" 0 takes them all.
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Each search starts from an empty list, even when it then leaves early for want of a scene or
    // an owner.
    _targets.clear();
    setFixedTarget(nullptr);
    if (scene == nullptr || _owner == nullptr) return false;
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    for (BQUnit* unit : scene->getUnits(army)) {
        // The limit is tested before isValidTarget(), since that call marks the corpse. With a
        // limit of 2, a third corpse is never tested and stays free for another cast.
        if (_maxTargets > 0 && static_cast<int>(_targets.size()) >= _maxTargets) break;
        if (!unit->isDead() || unit->isRemoved() || !isValidTarget(unit)) continue;
        _targets.pushBack(BQTarget::create(unit));
    }
    // At least one corpse is needed even when _minTargets is 0.
    return static_cast<int>(_targets.size()) >= std::max(1, _minTargets);
}

Vec2 BQSkillUnitAnimationNecromancer::getCenter() const
{
    if (_owner == nullptr) return Vec2();
    // Only x is mirrored: an offset of (30, -5) becomes (-30, -5) on a flipped owner.
    const Vec2 offset(_owner->isFlippedX() ? -_decalOffset.x : _decalOffset.x, _decalOffset.y);
    return _owner->getPosition() + offset;
}

bool BQSkillUnitAnimationNecromancer::isValidTarget(BQUnit* unit)
{
    if (_owner == nullptr || !BQSkillUnitAnimation::isValidTarget(unit) || !unit->canBeRaised()) return false;
    const float range = static_cast<float>(BQUtils::getValue(_settings, "range").asInt());
    // The range is measured from the shifted centre, not from the owner's own position, so the
    // decal and the search share one point.
    if (!BQUtils::isInRangeBand(unit->getPosition(), getCenter(), 0.0f, range)) return false;
    const Value& mark = BQUtils::getValue(_levelSettings, "modifier");
    const std::string id = mark.getType() == Value::Type::MAP ? BQUtils::getValue(mark.asValueMap(), "id").asString() : "";
    // A corpse claimed by an earlier search belongs to that cast.
    if (unit->hasModifier(id)) return false;
    // The mark goes on last, after every test that can refuse, so a refused corpse stays unmarked.
    BQModifierFactory::getInstance()->applyModifiers(unit, mark, _level, true, BQArmy::kNoSource);
    return true;
}

void BQSkillUnitAnimationNecromancer::execAction()
{
    // The loop walks a copy, so nothing done while raising can disturb it through _targets.
    engine::Vector<BQTarget*> targets = _targets;
    if (targets.empty() && _fixedTarget != nullptr) targets.pushBack(_fixedTarget);
    for (BQTarget* target : targets) raiseTarget(target);
    // Emptied before the decal is looked at, because the early return below would otherwise leave
    // the list filled when there is no decal.
    _targets.clear();
    setFixedTarget(nullptr);
    const Value& decal = BQUtils::getValue(_levelSettings, "decal");
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (decal.getType() != Value::Type::MAP || scene == nullptr) return;
    ValueMap config = decal.asValueMap();
    const ValueMap description = BQGameSettings::getInstance()->resolveCommonSettings(config, _level);
    if (BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(description, getCenter(), nullptr, nullptr)) {
        scene->addToDecals(object);
    }
}

void BQSkillUnitAnimationNecromancer::raiseTarget(BQTarget* target)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQUnit* corpse = target != nullptr ? target->getUnit() : nullptr;
    // Time passes between the claim and the action moment, so a corpse that has been removed since
    // then is skipped here.
    if (scene == nullptr || _owner == nullptr || corpse == nullptr || corpse->isRemoved()) return;
    // A corpse is disabled; one taken out of play meanwhile is not raised.
    if (corpse->isInactive() || !corpse->canBeRaised()) return;
    // The path place is read while the corpse still exists; both branches below put their result
    // on it.
    const bqDataPath path = corpse->getDataPath(false, 0);
    const ValueMap& spawn = BQUtils::getValue(_levelSettings, "spawn").asValueMap();
    if (!BQUtils::getValue(spawn, "is_unit").asBool()) {
        ValueMap config = spawn;
        const ValueMap description = BQGameSettings::getInstance()->resolveCommonSettings(config, _level);
        BQCommonObject* object =
            scene->addCommonObject(description, scene->getPathNodePosition(path.pathIndex, path.subPathIndex, path.nodeIndex));
        if (object != nullptr) BQSkillTrace::recordOn(this, "raised", object);
    } else {
        // The new unit joins the owner's army, not the corpse's. It takes the corpse's path node
        // for walking but stands where the corpse fell, and it gives no gold unless "without_gold"
        // is set to false.
        BQUnit* raised = scene->spawnUnitOnPath(BQPathSpawn(BQUtils::getValue(spawn, "type").asString(), path.pathIndex,
                path.subPathIndex, path.nodeIndex).inArmy(_owner->getArmyType())
                .walking(BQUtils::getValue(spawn, "walk_direction").asInt()).standingAt(corpse->getDeathPosition())
                .withoutGold(BQUtils::getBool(spawn, "without_gold", true)));
        if (raised != nullptr) BQSkillTrace::recordOn(this, "raised", raised);
    }
    // The corpse goes in both branches, also when nothing could be created in its place.
    corpse->removeUnit(false);
}
