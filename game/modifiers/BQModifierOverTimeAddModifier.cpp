/*
 * Each tick works out an army relative to the carrier's and walks its units with a callback, which
 * tests each one and applies the nested description to those that pass.
 */
#include "game/modifiers/BQModifierOverTimeAddModifier.h"

#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifierFactory.h"

using engine::Value;

bool BQModifierOverTimeAddModifier::init(BQGameObject* target, engine::ValueMap settings)
{
    if (!BQModifierOverTime::init(target, std::move(settings))) return false;
    _targetArmyType = BQUtils::getValue(_settings, "target_army").asInt();
    return true;
}

void BQModifierOverTimeAddModifier::onTick()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    const Value& modifier = BQUtils::getValue(_settings, "modifier");
    // Without a nested description there is nothing to hand out, and the tick ends quietly.
    if (modifier.getType() != Value::Type::MAP) return;
    const std::string id = BQUtils::getValue(modifier.asValueMap(), "id").asString();
    const int army = BQGameplayScene::getTargetArmy(_unit->getArmyType(), _targetArmyType);
    const float range = static_cast<float>(BQUtils::getValue(_settings, "range").asInt());
    // Taken before the walk, so that all units are measured from the same point even if the
    // carrier moves meanwhile.
    const engine::Vec2 centre = _unit->getPosition();
    // A copy: what the units receive may change this modifier's settings (or remove it).
    const Value description = modifier;
    scene->findUnitsAndRunMethod(
        army, BQUtils::getValue(_settings, "max_targets").asInt(),
        [this, &id, &description, range, centre](BQUnit* unit) {
            if (unit->acceptsModifier(id) && acceptsUnit(unit) &&
                BQUtils::isInRangeBand(unit->getPosition(), centre, 0.0f, range)) {
                BQModifierFactory::getInstance()->applyModifiers(unit, description, 1, false, BQArmy::kNoSource);
            }
            // Returned for refused units too, so they use up "max_targets": with a limit of 3 and
            // the first three out of range, this tick hands out nothing.
            return true;
        },
        nullptr);
}
