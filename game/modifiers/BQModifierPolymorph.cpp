#include "game/modifiers/BQModifierPolymorph.h"

#include "engine/foundation/Log.h"
#include "game/app/BQArmy.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQHealthBar.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/modifiers/BQModifierSwapArmy.h"
#include "game/skills/BQSkill.h"

#include <algorithm>
#include <cmath>

using engine::Value;
using engine::ValueMap;

namespace {


// A boss, or a unit that plays a scene of its level: a unit made anew of its type would start that scene over
// and lose where the fight stands.
bool isEncounter(BQUnit* unit)
{
    if (unit->isBoss()) return true;
    for (BQSkill* skill : unit->getSkills()) {
        if (skill->isScene()) return true;
    }
    return false;
}

// The army the unit has when no army swap holds it: a swap on the old figure dies with it and would never undo
// itself on the new one.
int ownArmy(BQUnit* unit)
{
    int army = unit->getArmyType();
    for (BQModifier* modifier : unit->getModifiers()) {
        auto* swap = dynamic_cast<BQModifierSwapArmy*>(modifier);
        if (swap != nullptr && swap->isSwapped() && !swap->isRemoved()) army = army != 0 ? 0 : 1;
    }
    return army;
}

bool isUnitType(const std::string& key)
{
    const ValueMap& units = BQGameSettings::getInstance()->unitsSettings;
    const auto entry = units.find(key);
    return entry != units.end() && entry->second.getType() == Value::Type::MAP;
}

} // namespace

bool BQModifierPolymorph::init(BQGameObject* target, ValueMap settings)
{
    if (!acceptsUnitTarget(target, settings, "BQModifierPolymorph")) return false;
    if (auto* unit = dynamic_cast<BQUnit*>(target); unit != nullptr && isEncounter(unit)) {
        engine::log("BQModifierPolymorph: %s is a boss of its level, not changed", unit->getName().c_str());
        return false;
    }
    const Value& newUnit = BQUtils::getValue(settings, "new_unit");
    // A timed one may still be told its type (the nested turn back); one that changes at once needs it now.
    const bool timed = BQUtils::hasValue(settings, "duration");
    if ((newUnit.getType() != Value::Type::NONE || !timed) && !isUnitType(newUnit.asString())) {
        engine::log("ERROR: BQModifierPolymorph: \"new_unit\" \"%s\" names no unit type, not applied",
                    newUnit.asString().c_str());
        return false;
    }
    if (!BQModifier::init(target, std::move(settings))) return false;
    _newUnit = BQUtils::getValue(_settings, "new_unit").asString();
    if (_remainingTime == 0.0f) {
        transform();
        // Never attached: its effect nodes go with it.
        removeEffects();
    }
    return true;
}

void BQModifierPolymorph::customRemove()
{
    if (isRemoved()) return;
    // The old unit's death takes this modifier off; it lives to the end of the frame.
    retain();
    transform();
    BQModifier::customRemove();
    release();
}

void BQModifierPolymorph::setReturnHealth(int health, int maxHealth, int formHealth)
{
    _returnHealth = health;
    _returnMaxHealth = maxHealth;
    _formHealth = formHealth;
}

void BQModifierPolymorph::transform()
{
    BQUnit* old = _unit;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (old == nullptr || scene == nullptr || old->isDead()) return;
    if (!isUnitType(_newUnit)) {
        engine::log("ERROR: BQModifierPolymorph %s: \"%s\" names no unit type, no change", getId().c_str(), _newUnit.c_str());
        return;
    }
    const bool isAllie = BQUtils::getValue(_settings, "is_allie").asBool();
    const bool copyHealth = BQUtils::getValue(_settings, "copy_health").asBool();
    const float percentage = BQUtils::getValue(_settings, "percentage_health").asFloat();
    const bool copyGold = BQUtils::getBool(_settings, "copy_gold", true);
    const int own = ownArmy(old);
    const int army = isAllie ? own : BQGameplayScene::getOppositeArmy(own);
    BQUnit* unit = BQUnitFactory::getInstance()->createUnit(_newUnit, old->getPosition(), nullptr, army, 0, 0, 1);
    if (unit == nullptr) return;
    const int walkType = unit->getWalkType();
    if (walkType == BQUnit::kRallyWalker || walkType == BQUnit::kFreeWalker) {
        unit->setMoveTarget(old->getPosition());
    } else if (walkType == BQUnit::kPathWalker) {
        unit->setReturnToPathPending(true);
    }
    if (copyHealth) {
        unit->setHealth(old->getHealth());
        unit->setMaxHealth(old->getMaxHealth());
        if (BQHealthBar* bar = unit->getLifeBar()) bar->setMaxValue(old->getMaxHealth(), old->getHealth());
    }
    if (percentage > 0.0f) {
        const int health = std::max(1, static_cast<int>(percentage * static_cast<float>(old->getHealth())));
        const int maxHealth = static_cast<int>(percentage * static_cast<float>(old->getMaxHealth()));
        unit->setHealth(health);
        unit->setMaxHealth(maxHealth);
        // The bar shows the new unit's own values.
        if (BQHealthBar* bar = unit->getLifeBar()) bar->setMaxValue(maxHealth, health);
    }
    if (_returnMaxHealth > 0) {
        const float share = _formHealth > 0 ? static_cast<float>(old->getHealth()) / static_cast<float>(_formHealth)
                                            : 1.0f;
        const int health =
            std::clamp(static_cast<int>(std::lround(share * static_cast<float>(_returnHealth))), 1, _returnMaxHealth);
        unit->setMaxHealth(_returnMaxHealth);
        unit->setHealth(health);
        if (BQHealthBar* bar = unit->getLifeBar()) bar->setMaxValue(_returnMaxHealth, health);
    }
    if (copyGold) unit->setGold(old->getGold());
    unit->setGems(old->getGems());
    old->setGems(0);
    old->setGold(0);
    const Value& nested = BQUtils::getValue(_settings, "polymorph_modifier");
    if (nested.getType() != Value::Type::NONE) {
        const bool immune = unit->isModifierImmune();
        unit->setModifierImmune(false);
        const Value description = nested;
        BQModifierFactory::getInstance()->applyModifiers(unit, description, _level, false, BQArmy::kNoSource);
        if (auto* back = dynamic_cast<BQModifierPolymorph*>(unit->getModifier("polymorph"))) {
            back->setNewUnit(old->getName());
            back->setReturnHealth(old->getHealth(), old->getMaxHealth(), unit->getHealth());
        }
        unit->setModifierImmune(immune);
    }
    const Value& fx = BQUtils::getValue(_settings, "fx");
    if (fx.getType() == Value::Type::MAP) {
        scene->addCommonObject(fx.asValueMap(), old->getEffectivePosition() - engine::Vec2(0.0f, 1.0f));
    }
    scene->addEntity(unit);
    // Placed on the path once it is in the level, whose paths it searches.
    if (walkType == BQUnit::kPathWalker) unit->returnToPath(50, 0, false, 1000, false, false);
    old->kill(false, false, nullptr);
    _instant = true;
}
