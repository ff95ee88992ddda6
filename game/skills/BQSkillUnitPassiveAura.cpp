/*
 * Gives modifiers to the units round the owner, and to the owner itself, each time the skill comes
 * up. canExecute asks for at least one valid unit, then start searches the same army and applies
 * "modifier" up to the limit. The owner's own modifier takes one of two paths: a plain aura
 * applies it in canExecute, an inverted one in start.
 */
#include "game/skills/BQSkillUnitPassiveAura.h"

#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;

bool BQSkillUnitPassiveAura::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _maxUnits = BQUtils::getInt(_settings, "max_units", INT_MAX);
    _isInverted = BQUtils::getValue(_settings, "inverted").asBool();
    return true;
}

// Worked out at each call from the owner's army and the skill's target army, so canExecute and
// start search by the same rule.
int BQSkillUnitPassiveAura::searchedArmy() const
{
    return BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
}

bool BQSkillUnitPassiveAura::canExecute()
{
    if (_owner == nullptr || !BQSkill::canExecute()) return false;
    // Applied before the search for units, so the owner gets it even when nobody is in range and
    // the skill does not fire.
    if (!_isInverted && BQUtils::hasValue(_levelSettings, "modifier_on_self")) {
        BQModifierFactory::getInstance()->applyModifiers(_owner, BQUtils::getValue(_levelSettings, "modifier_on_self"),
                                                         _level, false, BQArmy::kNoSource);
    }
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    return scene != nullptr && scene->hasUnits(searchedArmy(), 1, _isValidTargetFunction);
}

bool BQSkillUnitPassiveAura::isValidTarget(BQUnit* unit)
{
    if (_owner == nullptr || !BQSkill::isValidTarget(unit)) return false;
    return BQUtils::isInRangeBand(unit->getPosition(), _owner->getPosition(), 0.0f, static_cast<float>(getRange()));
}

void BQSkillUnitPassiveAura::start()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (_owner == nullptr || scene == nullptr) return;
    resetCooldown();
    BQModifierFactory* modifiers = BQModifierFactory::getInstance();
    if (_isInverted && BQUtils::hasValue(_levelSettings, "modifier_on_self")) {
        int level = _level;
        if (BQUtils::hasValue(_settings, "level_with_max")) {
            const int found = static_cast<int>(scene->findUnits(searchedArmy(), INT_MAX, kSearchNormal,
                                                                _isValidTargetFunction).size());
            // The count replaces the level and is not held to _maxUnits: at skill level 2 with
            // five valid units the modifier is applied at level 5, and with none it stays at 2.
            if (found > 0) level = found;
        }
        modifiers->applyModifiers(_owner, BQUtils::getValue(_levelSettings, "modifier_on_self"), level, false,
                                  BQArmy::kNoSource);
    }
    // The cooldown has restarted by now, so a level without "modifier" still counts as a firing.
    if (!BQUtils::hasValue(_levelSettings, "modifier")) return;
    const Value modifier = BQUtils::getValue(_levelSettings, "modifier");
    scene->findUnitsAndRunMethod(searchedArmy(), _maxUnits, [this, modifier, modifiers](BQUnit* unit) {
        if (!isValidTarget(unit)) return false;
        BQSkillTrace::recordOn(this, "modifier", unit);
        modifiers->applyModifiers(unit, modifier, _level, false, BQArmy::kNoSource);
        return true;
    }, nullptr);
}
