/*
 * Applies a modifier to enemies inside a tower's range without playing an animation. isValidTarget
 * filters candidates while targets are being chosen, execAction then asks actionTargets which of
 * them the action reaches, and applyTo does the work. Choosing and applying are kept apart so that
 * a subclass can collect the targets first and apply the modifier later.
 */
#include "game/skills/BQSkillTowerRangeModifier.h"

#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

BQSkillTowerRangeModifier::~BQSkillTowerRangeModifier() = default;

bool BQSkillTowerRangeModifier::isValidTarget(BQUnit* unit)
{
    if (!BQSkillTowerInstantPassive::isValidTarget(unit)) return false;
    const Value& modifier = BQUtils::getValue(_settings, "modifier");
    // Only a map can be put to the unit; a missing modifier or one of another type turns nobody
    // away here.
    if (modifier.getType() == Value::Type::MAP && !unit->acceptsModifiers(modifier)) return false;
    const Vec2 centre = _ownerTower != nullptr ? _ownerTower->getBasePosition() : _owner->getPosition();
    return BQUtils::isInRangeBand(unit->getFloorPosition(), centre, 0.0f, static_cast<float>(getRange()));
}

engine::Vector<BQTarget*> BQSkillTowerRangeModifier::actionTargets() const
{
    // The list wins over the fixed target, and with neither the result is empty, so applyTo does
    // nothing.
    if (!_targets.empty()) return _targets;
    engine::Vector<BQTarget*> fixed;
    if (_fixedTarget != nullptr) fixed.pushBack(_fixedTarget);
    return fixed;
}

void BQSkillTowerRangeModifier::execAction()
{
    applyTo(actionTargets());
}

void BQSkillTowerRangeModifier::applyTo(const engine::Vector<BQTarget*>& targets)
{
    const Value& modifier = BQUtils::getValue(_levelSettings, "modifier");
    for (BQTarget* target : targets) {
        BQUnit* unit = target->getUnit();
        // A target can outlive its unit, above all when applyTo runs after a delay, so each unit
        // is tested again here.
        if (unit == nullptr || unit->isRemoved()) continue;
        BQModifierFactory::getInstance()->applyModifiers(unit, modifier, _level, false, BQArmy::kNoSource);
        BQSkillTrace::recordOn(this, "modifier", unit);
    }
}

ValueMap BQSkillTowerRangeModifier::getInfo()
{
    // One number serves as both ends: a "damage" of 30 is reported as min 30 and max 30.
    const int damage = BQUtils::getValue(_settings, "damage").asInt();
    return ValueMap{{"damage", Value(ValueMap{{"min", Value(damage)}, {"max", Value(damage)}})},
                    {"cooldown", Value(getEffectiveCooldown())},
                    {"range", Value(getRange())}};
}
