
/*
 * Turns modifier descriptions into effects on game objects. A description, one map or a list,
 * enters through applyModifiers, which passes its entries one at a time to applyModifier. There
 * the entry is merged with its common settings, given a definite level and id, and put through the
 * target, army, fill, unit and chance tests before it either updates a modifier already attached
 * under that id or goes to create. create looks the entry's key up in the map filled from the
 * table below. A false result ends a list, while true lets it go on, even when the entry was
 * skipped.
 */
#include "engine/foundation/Log.h"
#include "game/app/BQArmy.h"
#include "game/app/BQGameAssets.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQHeroMammothAttackSpeedMultiplier.h"
#include "game/modifiers/BQModifier.h"
#include "game/modifiers/BQModifierCannonDarurBrea.h"
#include "game/modifiers/BQModifierDamageMultiplier.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/modifiers/BQModifierFreeze.h"
#include "game/modifiers/BQModifierHealthMultiplier.h"
#include "game/modifiers/BQModifierHeroEiskaltFrozenThroat.h"
#include "game/modifiers/BQModifierInstantDamage.h"
#include "game/modifiers/BQModifierIntimidation.h"
#include "game/modifiers/BQModifierJackoAccumulateDamage.h"
#include "game/modifiers/BQModifierLayer.h"
#include "game/modifiers/BQModifierLevitate.h"
#include "game/modifiers/BQModifierMissChance.h"
#include "game/modifiers/BQModifierOverTImeArmorDamage.h"
#include "game/modifiers/BQModifierOverTimeAddModifier.h"
#include "game/modifiers/BQModifierOverTimeDamage.h"
#include "game/modifiers/BQModifierOverTimeDamageMultiplier.h"
#include "game/modifiers/BQModifierOverTimeDamageReceivedMultiplier.h"
#include "game/modifiers/BQModifierOverTimeHeal.h"
#include "game/modifiers/BQModifierOverTimeHealthMultiplier.h"
#include "game/modifiers/BQModifierPolymorph.h"
#include "game/modifiers/BQModifierRangeMultiplier.h"
#include "game/modifiers/BQModifierReceiveDamage.h"
#include "game/modifiers/BQModifierRedSpinNet.h"
#include "game/modifiers/BQModifierShield.h"
#include "game/modifiers/BQModifierShowAffected.h"
#include "game/modifiers/BQModifierSilence.h"
#include "game/modifiers/BQModifierStun.h"
#include "game/modifiers/BQModifierStunDemonDizezu.h"
#include "game/modifiers/BQModifierSwapArmy.h"
#include "game/modifiers/BQModifierTowerBlock.h"
#include "game/modifiers/BQModifierTowerHalloweenRoots.h"
#include "game/modifiers/BQModifierTowerImproveAim.h"
#include "game/modifiers/BQModifierUnitChangeNode.h"
#include "game/modifiers/BQModifierUnitHideShadow.h"
#include "game/modifiers/BQModifierUnitInactive.h"
#include "game/modifiers/BQModifierUnitInvisible.h"
#include "game/modifiers/BQModifierUnitMainData.h"
#include "game/modifiers/BQModifierUnitSkillData.h"
#include "game/modifiers/BQModifierWinterLordDamageOvertime.h"

#include <set>

using engine::Value;
using engine::ValueMap;

namespace {

// Null until getInstance is first called and again after destroyInstance. The next instance is
// filled from the table alone, so creators added through registerCreator have to be registered
// again.
BQModifierFactory* s_instance = nullptr;


// One row of the table: the key is compared exactly with an entry's "key", not with its "id".
// Several keys may share a creator, as "add_modifier_overtime" and "add_modifier_overtime_heal"
// do.
struct ModifierEntry {
    const char* key;
    BQModifierFactory::Creator creator;
};

// Every key of the registry, in filling order, with the class that serves it; a key without a creator yet
// is left out of the registry (its entries create nothing) until its class exists.
const ModifierEntry kModifierTable[] = {
    {"damage_over_time", &createBasicInstance<BQModifierOverTimeDamage>},
    {"heal", &createBasicInstance<BQModifierOverTimeHeal>},
    {"stun", &createBasicInstance<BQModifierStun>},
    {"overtime_damage_mult", &createBasicInstance<BQModifierOverTimeDamageMultiplier>},
    {"overtime_health_mult", &createBasicInstance<BQModifierOverTimeHealthMultiplier>},
    {"overtime_damage_received_mult", &createBasicInstance<BQModifierOverTimeDamageReceivedMultiplier>},
    {"unit_extra_data", &createBasicInstance<BQModifierUnitMainData>},
    {"receive_damage_multiplier", &createBasicInstance<BQModifierReceiveDamage>},
    {"swap_army", &createBasicInstance<BQModifierSwapArmy>},
    {"add_modifier_overtime", &createBasicInstance<BQModifierOverTimeAddModifier>},
    // The heal aura is the same kind: what it hands out lies in its description.
    {"add_modifier_overtime_heal", &createBasicInstance<BQModifierOverTimeAddModifier>},
    {"polymorph", &createBasicInstance<BQModifierPolymorph>},
    {"damage_armor_over_time", &createBasicInstance<BQModifierOverTImeArmorDamage>},
    {"intimidation", &createBasicInstance<BQModifierIntimidation>},
    {"levitate", &createBasicInstance<BQModifierLevitate>},
    {"silence", &createBasicInstance<BQModifierSilence>},
    {"freeze", &createBasicInstance<BQModifierFreeze>},
    {"shield", &createBasicInstance<BQModifierShield>},
    {"instant_damage", &createBasicInstance<BQModifierInstantDamage>},
    {"unit_skill_data", &createBasicInstance<BQModifierUnitSkillData>},
    {"modifier_layer", &createBasicInstance<BQModifierLayer>},
    {"inactive", &createBasicInstance<BQModifierUnitInactive>},
    {"invisible", &createBasicInstance<BQModifierUnitInvisible>},
    {"change_node", &createBasicInstance<BQModifierUnitChangeNode>},
    {"hide_shadow", &createBasicInstance<BQModifierUnitHideShadow>},
    {"stun_demon_dizezu", &createBasicInstance<BQModifierStunDemonDizezu>},
    {"stun_red_spin", &createBasicInstance<BQModifierRedSpinNet>},
    {"winter_lord_damage_over_time", &createBasicInstance<BQModifierWinterLordDamageOvertime>},
    {"eiskalt_frozen_throat_slow", &createBasicInstance<BQModifierHeroEiskaltFrozenThroat>},
    {"accumulate_damage_modifier", &createBasicInstance<BQModifierJackoAccumulateDamage>},
    {"health_multiplier", &createBasicInstance<BQModifierHealthMultiplier>},
    {"tower_block", &createBasicInstance<BQModifierTowerBlock>},
    {"tower_improve_aim", &createBasicInstance<BQModifierTowerImproveAim>},
    {"tower_block_brea", &createBasicInstance<BQModifierCannonDarurBrea>},
    {"tower_block_halloween_roots", &createBasicInstance<BQModifierTowerHalloweenRoots>},
    {"range_multiplier", &createBasicInstance<BQModifierRangeMultiplier>},
    {"damage_multiplier", &createBasicInstance<BQModifierDamageMultiplier>},
    {"miss_chance", &createBasicInstance<BQModifierMissChance>},
    {"hero_mammoth_attack_speed_multiplier", &createBasicInstance<BQHeroMammothAttackSpeedMultiplier>},
    {"modifier_show_affected", &createBasicInstance<BQModifierShowAffected>},
};

// The armour the entry's "unit_conditions" bound: "equal" alone, else "greater" (exclusive) and "less".
bool armorMeetsConditions(int armor, const ValueMap& bounds)
{
    // An "equal" bound decides alone, so "greater" and "less" beside it are not read.
    if (BQUtils::hasValue(bounds, "equal")) return armor == BQUtils::getValue(bounds, "equal").asInt();
    if (BQUtils::hasValue(bounds, "greater") && armor <= BQUtils::getValue(bounds, "greater").asInt()) return false;
    // The upper bound itself passes: with "greater" 10 and "less" 20, armour 11 to 20 is accepted,
    // while 10 and 21 are refused. A missing bound leaves its side open.
    if (BQUtils::hasValue(bounds, "less") && armor > BQUtils::getValue(bounds, "less").asInt()) return false;
    return true;
}

} // namespace

BQModifierFactory* BQModifierFactory::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQModifierFactory();
    return s_instance;
}

void BQModifierFactory::destroyInstance()
{
    delete s_instance;
    // Cleared so that the next getInstance builds a new registry instead of returning the deleted
    // one.
    s_instance = nullptr;
}

BQModifierFactory::BQModifierFactory()
{
    for (const ModifierEntry& entry : kModifierTable) {
        // create calls whatever creator it finds without testing it for null, so a null one from
        // the table must not enter the map.
        if (entry.creator != nullptr) _creators[entry.key] = entry.creator;
    }
}

void BQModifierFactory::applyModifiers(BQGameObject* target, const Value& description, int level, bool skipChecks,
                                       int sourceArmy)
{
    if (target == nullptr) return;
    // The empty map limits this check to immunity and death. The inactive and boss rules depend on
    // flags of the single entry, so applyModifier calls checkTarget again with that entry.
    if (!skipChecks && !checkTarget(target, ValueMap())) return;
    if (description.getType() == Value::Type::VECTOR) {
        // A copy: applying may change the description's owner.
        const engine::ValueVector entries = description.asValueVector();
        for (const Value& entry : entries) {
            // A refusal ends the list but undoes nothing: if the second of three entries is
            // refused, the first stays applied and the third is not tried.
            if (!applyModifier(target, entry.asValueMap(), level, skipChecks, sourceArmy)) return;
        }
        return;
    }
    // A single map has no list to stop, so its result is dropped. A description of another type
    // does nothing.
    if (description.getType() == Value::Type::MAP) applyModifier(target, description.asValueMap(), level, skipChecks, sourceArmy);
}

void BQModifierFactory::prepareAssets(const Value& description, int level)
{
    const auto prepare = [level](const Value& entryValue) {
        if (entryValue.getType() != Value::Type::MAP) return;
        ValueMap entry = entryValue.asValueMap();
        // Resolved as applying it resolves it: the group may come with the common settings of its type.
        if (BQUtils::hasValue(entry, "type")) entry = BQGameSettings::getInstance()->resolveCommonSettings(entry, level);
        const std::string assets = BQUtils::getValue(entry, "assets_group").asString();
        if (!assets.empty()) loadLevelAssetGroupInPlay(assets);
    };
    if (description.getType() == Value::Type::VECTOR) {
        for (const Value& entry : description.asValueVector()) prepare(entry);
    } else {
        prepare(description);
    }
}

bool BQModifierFactory::checkTarget(BQGameObject* target, const ValueMap& entry) const
{
    // Objects that are not units pass. A null target also gives a null cast and would pass, so
    // callers test for null themselves.
    auto* unit = dynamic_cast<BQUnit*>(target);
    if (unit == nullptr) return true;
    if (unit->isModifierImmune()) return false;
    // "force_on_inactive" lifts this rule alone; a dead unit is still refused by the next test.
    if (!entry.empty() && !unit->isActive() && !BQUtils::getValue(entry, "force_on_inactive").asBool()) return false;
    if (unit->isDead()) return false;
    if (!entry.empty() && BQUtils::getValue(entry, "exclude_boss").asBool() && unit->isBoss()) return false;
    return true;
}

bool BQModifierFactory::applyModifier(BQGameObject* target, ValueMap entry, int level, bool skipChecks,
                                      int sourceArmy)
{
    // Done before the checks, because flags they read may come from the common settings. The entry
    // is this call's own copy, so the changes made to it here do not reach the caller's
    // description.
    if (BQUtils::hasValue(entry, "type")) entry = BQGameSettings::getInstance()->resolveCommonSettings(entry, level);
    if (target == nullptr) return false;
    if (!skipChecks && !checkTarget(target, entry)) return false;
    // The entry's own "level" wins over the caller's: called at level 2 with an entry naming 5,
    // the modifier is created or compared at 5. The common settings and the chance still use the
    // caller's level.
    const int entryLevel = BQUtils::getInt(entry, "level", level);
    entry["level"] = Value(entryLevel);
    // The id is what marks two modifiers as the same one. Without an "id" the key takes its place,
    // so two such entries of one key share a single attached modifier, while different ids let
    // them stand side by side.
    const std::string id = BQUtils::hasValue(entry, "id") ? BQUtils::getValue(entry, "id").asString()
                                                           : BQUtils::getValue(entry, "key").asString();
    entry["id"] = Value(id);
    // Tested only when both the source's army and the entry's "target_army" are known. A target of
    // the wrong army counts as a refusal and stops the list.
    if (sourceArmy != BQArmy::kNoSource && BQUtils::hasValue(entry, "target_army")) {
        const int army = BQGameplayScene::getTargetArmy(sourceArmy, BQUtils::getValue(entry, "target_army").asInt());
        // Both armies: any target passes.
        if (army != BQArmy::kBoth && target->getArmyType() != army) return false;
    }
    // From here on an unmet condition returns true: this entry is skipped, but the rest of a list
    // still gets its turn.
    if (!target->acceptsModifier(id)) return true;
    const Value& fills = BQUtils::getValue(entry, "custom_fills");
    if (fills.getType() == Value::Type::MAP) {
        for (const auto& fill : fills.asValueMap()) {
            // All fills must match; the first mismatch skips the entry.
            if (!target->matchesCustomFill(fill.first, fill.second.asBool())) return true;
        }
    }
    if (!checkUnitConditions(target, entry)) return true;
    const Value& chance = BQUtils::getValue(entry, "chance");
    // A roll below the chance applies, as with every other chance: 0 never, 1 always.
    if (chance.getType() != Value::Type::NONE && !(BQUtils::random01() < BQUtils::getFloatForLevel(level, chance))) {
        return true;
    }
    // "allow_duplicates" bypasses the search, so a further modifier is created even when one with
    // this id is attached.
    BQModifier* attached = BQUtils::getValue(entry, "allow_duplicates").asBool() ? nullptr : target->getModifier(id);
    if (attached != nullptr) {
        // Compared with the entry's own level, so an entry that names its level refreshes at that level.
        if (attached->getLevel() < entryLevel) {
            attached->setLevel(entryLevel);
        } else if (attached->getLevel() == entryLevel) {
            attached->resetDuration();
        }
        return true;
    }
    create(target, entry);
    return true;
}

void BQModifierFactory::create(BQGameObject* target, const ValueMap& entry)
{
    const std::string key = BQUtils::getValue(entry, "key").asString();
    const auto creator = _creators.find(key);
    if (creator == _creators.end()) {
        // Level data names kinds not built yet: noted once per key, the entry counts as applied.
        static std::set<std::string> noted;
        // The set is static, so a key already noted stays quiet even after the factory is
        // destroyed and built again.
        if (noted.insert(key).second) engine::log("BQModifierFactory: no modifier kind \"%s\", nothing made", key.c_str());
        return;
    }
    BQModifier* modifier = creator->second(target, entry);
    // A null result means there is nothing to attach, and an instant modifier is not handed to the
    // target.
    if (modifier != nullptr && !modifier->isInstant()) target->addModifier(modifier);
}

bool BQModifierFactory::checkUnitConditions(BQGameObject* target, const ValueMap& entry) const
{
    auto* unit = dynamic_cast<BQUnit*>(target);
    if (unit == nullptr) return true;
    const std::string key = BQUtils::getValue(entry, "key").asString();
    // Matched on the key, not the id, so a renamed "stun" is still held back from bosses, while
    // kinds with their own key, such as "stun_demon_dizezu", are not covered.
    if (unit->isBoss() && (key == "stun" || key == "freeze") && !BQUtils::getValue(entry, "stun_boss").asBool()) {
        return false;
    }
    const Value& conditions = BQUtils::getValue(entry, "unit_conditions");
    if (conditions.getType() != Value::Type::MAP) return true;
    const Value& bounds = BQUtils::getValue(conditions.asValueMap(), "armor");
    // Conditions without an "armor" map are logged and then let the entry through, so a content
    // mistake does not disable the modifier.
    if (bounds.getType() != Value::Type::MAP) {
        engine::log("ERROR: BQModifierFactory: \"unit_conditions\" of %s without an \"armor\" map", key.c_str());
        return true;
    }
    // "armor_type" is read from the entry itself, not from inside "unit_conditions". For a unit
    // with armour 5 and magic armour 30, "greater" 20 passes with type 1 and fails with type 0.
    const int armor = BQUtils::getValue(entry, "armor_type").asInt() != 0 ? unit->getMagicArmor() : unit->getArmor();
    return armorMeetsConditions(armor, bounds.asValueMap());
}
