/*
 * Chooses which demons answer a melee reinforcement from the active upgrades and puts them into
 * the squad of the base class. The init picks one way of calling and uses it twice, may add a pit
 * lord, then places everyone together. Flaming tridents are the special case: their settings are
 * built here from the hellion tridents' entry instead of being looked up under their own key.
 */
#include "game/modifiers/powers/BQPowerControllerReinforcementMelee.h"

#include "game/app/BQGameSettings.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

bool active(int upgrade)
{
    return BQGameUpgrades::getInstance()->isUpgradeActive(upgrade);
}

} // namespace

bool BQPowerControllerReinforcementMelee::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    // The base init must come first, since it makes the squad the members join. It also takes the
    // settings by move, so later reads go through getSettings().
    if (!BQPowerControllerReinforcement::init(std::move(settings), position, target, owner)) return false;
    // The highest tier bought wins.
    void (BQPowerControllerReinforcementMelee::*call)() = &BQPowerControllerReinforcementMelee::callGoonie;
    if (active(kHellionTridents)) {
        playTaunt("taunt_demon_tridents");
        call = &BQPowerControllerReinforcementMelee::callTrident;
    } else if (active(kDemonGuards)) {
        playTaunt("taunt_demon_guards");
        call = &BQPowerControllerReinforcementMelee::callGuard;
    } else {
        playTaunt("taunt_demon_goonies");
        // A null call stands for the trained goonies, which need no follow-up and are spawned
        // directly in the loop.
        if (active(kTrainedGoonies)) call = nullptr;
    }
    for (int i = 0; i < 2; ++i) {
        if (call != nullptr) {
            (this->*call)();
        } else {
            spawnMember("demons_goonies_trained");
        }
    }
    if (active(kPitLord)) {
        // With a chance of 0.25 a draw of 0.24 brings the pit lord and 0.25 does not; a chance of
        // 0 never does, as no draw is below 0.
        const float chance = BQUtils::getValue(getSettings(), "pit_lord_chance").asFloat();
        if (drawsPitLord(BQUtils::random01(), chance)) spawnMember("demons_pit_lord");
    }
    // Comes after the pit lord's draw so that he is placed and started along with the two demons.
    placeMembers();
    return true;
}

void BQPowerControllerReinforcementMelee::callGoonie()
{
    BQUnit* unit = spawnMember("demons_goonies");
    if (unit == nullptr || !active(kInfernalCombustion)) return;
    unit->levelUpSkill("infernal_combustion");
    unit->setDeathAnimationPrefix("infernalCombustion");
}

void BQPowerControllerReinforcementMelee::callGuard()
{
    BQUnit* unit = spawnMember("demon_guards");
    if (unit == nullptr) return;
    // The nova takes the place of the combustion, which guards otherwise get without a check of
    // its upgrade; only the nova changes the death animation here.
    if (active(kInfernalNova)) {
        unit->levelUpSkill("infernal_nova");
        unit->setDeathAnimationPrefix("infernalNova");
    } else {
        unit->levelUpSkill("infernal_combustion");
    }
}

void BQPowerControllerReinforcementMelee::callTrident()
{
    const ValueMap& units = BQGameSettings::getInstance()->unitsSettings;
    const Value& entry = BQUtils::getValue(units, "demons_hellion_tridents");
    // This is a copy, so the flaming changes never reach the shared unit settings; an entry that
    // is not a map gives empty settings.
    ValueMap settings = entry.getType() == Value::Type::MAP ? entry.asValueMap() : ValueMap();
    if (active(kFlamingTridents)) {
        createMember("demons_flaming_trident", flamingTridentSettings(std::move(settings)));
    } else {
        createMember("demons_hellion_tridents", settings);
    }
}

ValueMap BQPowerControllerReinforcementMelee::flamingTridentSettings(ValueMap settings)
{
    settings["animations"] = BQUtils::getValue(settings, "animations_flaming");
    settings["info"] = BQUtils::getValue(settings, "info_flaming");
    const Value burn = BQUtils::getValue(settings, "modifier_burn");
    bool ranged = false;
    bool melee = false;
    const auto skills = settings.find("skills");
    if (skills != settings.end() && skills->second.getType() == Value::Type::VECTOR) {
        // The skills are edited in place through references into the copied settings. The burn
        // goes inside the projectile for the ranged skill but directly on the melee skill.
        for (Value& skill : skills->second.asValueVector()) {
            // Once one skill of both kinds has been changed the rest stay as they are: in
            // range_unit, melee, range_unit the third is left alone.
            if (ranged && melee) break;
            if (skill.getType() != Value::Type::MAP) continue;
            ValueMap& description = skill.asValueMap();
            const std::string key = BQUtils::getValue(description, "key").asString();
            if (key == "range_unit") {
                description["proyectile"] = BQUtils::getValue(description, "proyectile_flaming");
                // The burn can only be attached when the flaming projectile is itself a map; any
                // other value is left without it.
                if (description["proyectile"].getType() == Value::Type::MAP) {
                    description["proyectile"].asValueMap()["modifier"] = burn;
                }
                ranged = true;
            } else if (key == "melee") {
                description["modifier"] = burn;
                melee = true;
            }
        }
    }
    const auto shadowEntry = settings.find("shadow");
    if (shadowEntry != settings.end() && shadowEntry->second.getType() == Value::Type::MAP) {
        ValueMap& shadow = shadowEntry->second.asValueMap();
        shadow["sprite"] = BQUtils::getValue(shadow, "sprite_flaming");
    }
    return settings;
}
