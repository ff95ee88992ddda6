/*
 * Turns units of one kind into units of another. canExecute counts the army's units that pass
 * isValidTarget, and execAction searches the same army again with the same test and hands what it
 * finds to transform. transform makes the replacement from the old unit, adds it to the level,
 * carries the share of health over and removes the old unit last, so that order must stay.
 */
#include "game/skills/BQSkillUnitAnimationSwapUnit.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

#include <cmath>

using engine::ValueMap;

bool BQSkillUnitAnimationSwapUnit::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUnitAnimation::init(owner, std::move(settings))) return false;
    _minUnits = BQUtils::getInt(_settings, "min_units", 1);
    _maxUnits = BQUtils::getInt(_settings, "max_units", 1);
    return true;
}

bool BQSkillUnitAnimationSwapUnit::canExecute()
{
    if (!BQSkill::canExecute() || _owner == nullptr) return false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return false;
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    return scene->hasUnits(army, _minUnits, [this](BQUnit* unit) { return isValidTarget(unit); });
}

bool BQSkillUnitAnimationSwapUnit::isValidTarget(BQUnit* unit)
{
    if (!BQSkill::isValidTarget(unit) || _owner == nullptr) return false;
    if (unit->getName() != BQUtils::getValue(_settings, "unit_to_swap").asString()) return false;
    return BQUtils::isInRangeBand(unit->getPosition(), _owner->getPosition(), 0.0f,
                                  static_cast<float>(BQUtils::getValue(_settings, "range").asInt()));
}

void BQSkillUnitAnimationSwapUnit::execAction()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return;
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    scene->findUnitsAndRunMethod(
        army, _maxUnits,
        [this](BQUnit* unit) {
            // A unit that stopped being valid since the search is passed over.
            if (!isValidTarget(unit)) return false;
            // Tells the search whether the unit was really replaced; a swap that gave nothing
            // answers like an invalid unit.
            return transform(unit) != nullptr;
        },
        std::function<void(int)>());
}

BQUnit* BQSkillUnitAnimationSwapUnit::transform(BQUnit* unit)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return nullptr;
    const engine::Value& fx = BQUtils::getValue(_settings, "fx");
    if (fx.getType() != engine::Value::Type::NONE) {
        BQUtils::spawnCommonObjects(fx, _level, _owner->getEffectivePosition(), false);
    }
    const int health = unit->getHealth();
    const int maxHealth = unit->getMaxHealth();
    BQUnit* replacement = unit->swapUnit(BQUtils::getValue(_settings, "new_unit").asString(), nullptr, true,
                                         BQUtils::getValue(_settings, "keep_unit_gold").asBool());
    // Returning here comes before removeUnit, so a failed swap does not take the old unit out of
    // the level.
    if (replacement == nullptr) return nullptr;
    BQSkillTrace::recordOn(this, "transformed", unit);
    scene->addEntity(replacement);
    // A unit without a maximum has no share to hand on: the replacement keeps its own health.
    if (maxHealth > 0) {
        // The division is made in double, as two ints would drop the fraction, and the result is
        // rounded up: 30 of 120 is 0.25, and a replacement that starts with 90 gets ceil(22.5) =
        // 23. Rounding up keeps a unit with a sliver of health from arriving with 0.
        const double share = static_cast<double>(health) / static_cast<double>(maxHealth);
        replacement->setHealth(static_cast<int>(std::ceil(share * replacement->getHealth())));
        replacement->onHealthChanged();
    }
    unit->removeUnit(false);
    return replacement;
}
