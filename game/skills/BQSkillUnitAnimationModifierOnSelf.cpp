/*
 * Applies a modifier to the skill's own owner and changes the owner's height and head point for as
 * long as the skill runs. canExecute decides from the owner's fight, health and surroundings;
 * execAction saves the old height and head offset before changing them. Both finish and onCanceled
 * remove the listed modifiers and put the saved values back, with _adjusted recording whether
 * there is anything to restore.
 */
#include "game/skills/BQSkillUnitAnimationModifierOnSelf.h"

#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifier.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"

#include <cmath>

using engine::Value;
using engine::ValueMap;

bool BQSkillUnitAnimationModifierOnSelf::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUnitAnimation::init(owner, std::move(settings))) return false;
    _selfModifier = BQUtils::getValue(_settings, "modifier");
    _modifiersToFinish = BQUtils::getValue(_settings, "modifier_to_finish").asValueVector();
    // Without "min_units" one valid unit is still required, so the skill does not start with
    // nobody around.
    _minUnits = BQUtils::hasValue(_settings, "min_units") ? BQUtils::getValue(_settings, "min_units").asInt() : 1;
    _savedHeight = 0.0f;
    _savedHeadPosition = engine::Vec2();
    return true;
}

void BQSkillUnitAnimationModifierOnSelf::loadLevelData()
{
    BQSkillUnitAnimation::loadLevelData();
    if (BQUtils::hasValue(_settings, "health_percentage")) {
        _healthPercentage = BQUtils::getFloatForLevel(_level, BQUtils::getValue(_levelSettings, "health_percentage"));
    }
}

bool BQSkillUnitAnimationModifierOnSelf::canExecute()
{
    if (!BQSkillUnitAnimation::canExecute() || _owner == nullptr) return false;
    // An owner that is not a unit cannot be fighting, so "on_fighting" refuses it, while the boss
    // and health tests below let it through.
    if (BQUtils::getValue(_settings, "on_fighting").asBool() && (_ownerUnit == nullptr || !_ownerUnit->isFighting(true))) {
        return false;
    }
    // Without a melee opponent there is no boss to keep away from.
    if (BQUtils::getValue(_settings, "on_fighting_exclude_boss").asBool() && _ownerUnit != nullptr &&
        _ownerUnit->getOpponent() != nullptr && _ownerUnit->getOpponent()->isBoss()) {
        return false;
    }
    // The limit is rounded to a whole health value and must be undercut. With 0.25 of 150 health,
    // 37.5 rounds to 38: the skill runs at 37 and is refused at 38.
    if (BQUtils::hasValue(_settings, "health_percentage") && _ownerUnit != nullptr &&
        static_cast<float>(_ownerUnit->getHealth()) >=
            std::round(_healthPercentage * static_cast<float>(_ownerUnit->getMaxHealth()))) {
        return false;
    }
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return false;
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    return scene->hasUnits(army, _minUnits, _isValidTargetFunction);
}

bool BQSkillUnitAnimationModifierOnSelf::isValidTarget(BQUnit* unit)
{
    if (!BQSkillUnitAnimation::isValidTarget(unit) || _owner == nullptr) return false;
    // Without "area" distance plays no part here, and whatever passes the base filter counts
    // towards "min_units".
    if (!BQUtils::hasValue(_settings, "area")) return true;
    return BQUtils::isInRangeBand(unit->getFloorPosition(), _owner->getEffectivePosition(), 0.0f,
                                  BQUtils::getValue(_settings, "area").asFloat());
}

void BQSkillUnitAnimationModifierOnSelf::execAction()
{
    if (_owner == nullptr) return;
    grantExperience();
    BQSkillTrace::recordOn(this, "modifier", _owner);
    BQModifierFactory::getInstance()->applyModifiers(_owner, _selfModifier, _level, false, BQArmy::kNoSource);
    // A second action before the finish must first undo the earlier one, or the raised height
    // would be saved as the normal one. With height 10 and an adjustment of 5, the repeat gives 15
    // again, not 20.
    restoreOwnerAdjustments();
    _adjusted = true;
    if (BQUtils::hasValue(_settings, "y_adjust_on_action")) {
        _savedHeight = _owner->getHeight();
        _owner->setHeight(_savedHeight + BQUtils::getValue(_settings, "y_adjust_on_action").asFloat());
    }
    if (BQUtils::hasValue(_settings, "head_position_on_action") && _ownerUnit != nullptr) {
        _savedHeadPosition = _ownerUnit->getHeadOffset();
        _ownerUnit->setHeadOffset(BQUtils::getVec2(BQUtils::getValue(_settings, "head_position_on_action").asValueMap()));
    }
    const Value& sound = BQUtils::getValue(_settings, "sound_action");
    if (sound.getType() == Value::Type::MAP) playSounds(sound.asValueMap());
}

void BQSkillUnitAnimationModifierOnSelf::removeFinishModifiers()
{
    if (_owner == nullptr) return;
    for (const Value& id : _modifiersToFinish) {
        // A listed modifier may have ended by itself already, so an id that is not found is passed
        // over.
        if (BQModifier* modifier = _owner->getModifier(id.asString())) modifier->customRemove();
    }
}

void BQSkillUnitAnimationModifierOnSelf::restoreOwnerAdjustments()
{
    // Only what an action changed comes back: a cancel before the first action keeps the owner as it is.
    if (_owner == nullptr || !_adjusted) return;
    // Cleared before restoring, so a finish followed by a cancel does not write the old values
    // over later changes.
    _adjusted = false;
    if (BQUtils::hasValue(_settings, "y_adjust_on_action")) _owner->setHeight(_savedHeight);
    if (BQUtils::hasValue(_settings, "head_position_on_action") && _ownerUnit != nullptr) {
        _ownerUnit->setHeadOffset(_savedHeadPosition);
    }
}

void BQSkillUnitAnimationModifierOnSelf::finish()
{
    // The owner is put back in order before the base class ends the skill; onCanceled keeps the
    // same order.
    removeFinishModifiers();
    restoreOwnerAdjustments();
    BQSkillUnitAnimation::finish();
}

void BQSkillUnitAnimationModifierOnSelf::onCanceled()
{
    removeFinishModifiers();
    restoreOwnerAdjustments();
    BQSkillUnitAnimation::onCanceled();
}
