/*
 * Raises the unit's received-damage factor by a fixed step per tick and keeps the sum of what was
 * added, so removal can subtract that sum even if the step has changed with the level meanwhile.
 * loadLevelData sets the step and the cap, onTick uses them, and remove settles the unit before
 * the base removal runs.
 */
#include "game/modifiers/BQModifierOverTimeDamageReceivedMultiplier.h"

#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"

using engine::Value;
using engine::ValueMap;

bool BQModifierOverTimeDamageReceivedMultiplier::init(BQGameObject* target, ValueMap settings)
{
    if (!BQModifierOverTime::init(target, std::move(settings))) return false;
    _ticksDone = 0;
    _added = 0.0f;
    return true;
}

void BQModifierOverTimeDamageReceivedMultiplier::loadLevelData(int level)
{
    BQModifierOverTime::loadLevelData(level);
    const Value& perTick = BQUtils::getValue(_pristineSettings, "multiplier_per_tick");
    // An absent key leaves the earlier step as it was.
    if (perTick.getType() != Value::Type::NONE) _multiplierPerTick = BQUtils::getFloatForLevel(level, perTick);
    const Value& total = BQUtils::getValue(_pristineSettings, "total_ticks");
    if (total.getType() != Value::Type::NONE) _totalTicks = BQUtils::getIntForLevel(level, total);
}

void BQModifierOverTimeDamageReceivedMultiplier::onTick()
{
    if (_ticksDone >= _totalTicks) return;
    // With a step of 0.1 and a cap of 3, three ticks add 0.3 in all and later ticks return above.
    _unit->addDamageReceivedSteps(_multiplierPerTick);
    _added += _multiplierPerTick;
    ++_ticksDone;
}

void BQModifierOverTimeDamageReceivedMultiplier::remove()
{
    if (isRemoved()) return;
    const bool gone = _unit == nullptr || !_unit->isActive() || _unit->getHealth() <= 0;
    if (gone && BQUtils::hasValue(_settings, "object_on_death")) spawnObjectOnDeath();
    if (_unit != nullptr) _unit->addDamageReceivedSteps(-_added);
    _added = 0.0f;
    BQModifierOverTime::remove();
}

void BQModifierOverTimeDamageReceivedMultiplier::spawnObjectOnDeath()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const Value& description = BQUtils::getValue(_settings, "object_on_death");
    if (scene == nullptr || _target == nullptr || description.getType() != Value::Type::MAP) return;
    // A copy, so the army and level written below don't reach the modifier's own settings.
    ValueMap config = description.asValueMap();
    config = BQGameSettings::getInstance()->resolveCommonSettings(config, _level);
    // Set after the common settings are resolved, so these two values win over the ones in the
    // description.
    config["army_type"] = Value(1);
    config["level"] = Value(_level);
    const engine::Vec2 place = _target->getPosition();
    scene->addCommonObject(config, place, BQTarget::create(place, false), nullptr);
}
