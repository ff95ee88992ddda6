/*
 * Keeps one record per upgrade, bought or not, built from the settings and then overlaid with the
 * player's saved choices. Records are keyed by a fixed index, while settings and saves name
 * upgrades by text id, so both are resolved through the id map filled in the constructor. A save
 * can only set flags on records the settings produced, so the settings must be read before it is
 * applied. Each change to a flag first goes through BQSharedRecord::own, because a save still
 * being prepared may hold the same record. Buying and refunding end in a common notification step;
 * loading and resetting do not.
 */
#include "game/app/BQGameUpgrades.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/progress/BQGameSave.h"
#include "game/progress/BQSharedRecord.h"

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// Null until the first getInstance and again after destroyInstance, so the next call builds a
// fresh object with every upgrade inactive.
BQGameUpgrades* s_instance = nullptr;

struct UpgradeId {
    int index;
    const char* id;
};

// Indices 15 to 21 are not used.
const UpgradeId kUpgradeIds[] = {
    {0, "BQ7_UPGRADE_TACTICIAN_BLITZ_TACTICS"},
    {1, "BQ7_UPGRADE_TACTICIAN_GOBLIN_TARGETING"},
    {2, "BQ7_UPGRADE_TACTICIAN_WAR_RATIONS"},
    {3, "BQ7_UPGRADE_TACTICIAN_BIGGER_BOOMS"},
    {4, "BQ7_UPGRADE_TACTICIAN_BRUTAL_MAGIC"},
    {5, "BQ7_UPGRADE_TACTICIAN_SUPREME_ARCHITECTS"},
    {6, "BQ7_UPGRADE_TACTICIAN_DEATHRAY_COILS"},
    {7, "BQ7_UPGRADE_TACTICIAN_MERCHANT"},
    {8, "BQ7_UPGRADE_REINFORCEMENT_ATTK_INFERNAL_COMBUSTION"},
    {9, "BQ7_UPGRADE_REINFORCEMENT_ATTK_TRAINED_GOONIES"},
    {10, "BQ7_UPGRADE_REINFORCEMENT_ATTK_DEMON_GUARDS"},
    {11, "BQ7_UPGRADE_REINFORCEMENT_ATTK_HELLION_TRIDENTS"},
    {12, "BQ7_UPGRADE_REINFORCEMENT_ATTK_INFERNAL_NOVA"},
    {13, "BQ7_UPGRADE_REINFORCEMENT_ATTK_FLAMING_TRIDENTS"},
    {14, "BQ7_UPGRADE_REINFORCEMENT_ATTK_PIT_LORD"},
    {22, "BQ7_UPGRADE_POWER_EXTRA_IMPACTS"},
    {23, "BQ7_UPGRADE_POWER_CALL_OF_THE_DAMNED"},
    {24, "BQ7_UPGRADE_POWER_SOUL_SHOCKWAVE"},
    {25, "BQ7_UPGRADE_POWER_EXTRA_SPECTRES"},
    {26, "BQ7_UPGRADE_POWER_FEAST_OF_DAMNED"},
    {27, "BQ7_UPGRADE_POWER_FEAR_OF_THE_DAMNED"},
    {28, "BQ7_UPGRADE_POWER_SOUL_ECHOES"},
    {29, "BQ7_UPGRADE_POWER_SOUL_STORM"},
    {30, "BQ7_UPGRADE_HEROES_BACK_TO_BATTLE"},
    {31, "BQ7_UPGRADE_HEROES_IRON_WILL"},
    {32, "BQ7_UPGRADE_HEROES_SPECIAL_TRAINING"},
    {33, "BQ7_UPGRADE_HEROES_ULTIMATE_POWER"},
    {34, "BQ7_UPGRADE_HEROES_ONE_MAN_ARMY"},
    {35, "BQ7_UPGRADE_HEROES_SHIELD_PROTECTION"},
    {36, "BQ7_UPGRADE_HEROES_SECOND_WIND"},
};

} // namespace

BQGameUpgrades* BQGameUpgrades::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQGameUpgrades();
    return s_instance;
}

void BQGameUpgrades::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

BQGameUpgrades::BQGameUpgrades()
{
    // Has to run before readSettings: parseUpgrades looks each upgrade_type up in _ids, and with
    // an empty map it would log and skip every entry.
    for (const UpgradeId& upgrade : kUpgradeIds) _ids[upgrade.id] = upgrade.index;
    readSettings();
}

// Discards every current choice along with the old records. _ids is left alone, since it comes
// from the fixed table and not from the settings.
void BQGameUpgrades::readSettings()
{
    _effects = engine::FileUtils::getInstance()->getValueMapFromFile("upgrades_settings.plist");
    _states.clear();
    const Value upgrades = BQUtils::getMetagameSettings("upgrades");
    parseUpgrades(BQUtils::getValue(upgrades.asValueMap(), "upgrades").asValueVector());
}

// Depth first: an entry's branch comes before the next entry.
void BQGameUpgrades::parseUpgrades(const ValueVector& upgrades)
{
    for (const Value& upgrade : upgrades) {
        const ValueMap& fields = upgrade.asValueMap();
        const std::string type = BQUtils::getValue(fields, "upgrade_type").asString();
        const auto id = _ids.find(type);
        if (id == _ids.end()) {
            // Taking it for index 0 would overwrite the first upgrade.
            engine::log("ERROR: BQGameUpgrades: unknown upgrade_type \"%s\" skipped", type.c_str());
        } else {
            // A type listed twice ends with the cost of the entry visited last, because the
            // assignment replaces the earlier record.
            _states[id->second] = std::make_shared<ValueMap>(ValueMap{
                {"type", Value(type)}, {"active", Value(false)}, {"cost", Value(BQUtils::getValue(fields, "cost").asInt())}});
        }
        // The branch is followed even when its own entry was unknown, so the upgrades below it
        // still get records. Anything but a list ends the descent.
        const Value& branch = BQUtils::getValue(fields, "upgrades");
        if (branch.getType() == Value::Type::VECTOR) parseUpgrades(branch.asValueVector());
    }
}

int BQGameUpgrades::getUpgradeIndex(const std::string& id) const
{
    const auto it = _ids.find(id);
    return it == _ids.end() ? 0 : it->second;
}

bool BQGameUpgrades::isUpgradeActive(int index) const
{
    const auto state = _states.find(index);
    // The end test comes first, so an index such as 15, which no table row uses, answers false
    // without a record being read.
    return state != _states.end() && BQUtils::getValue(*state->second, "active").asBool();
}

bool BQGameUpgrades::hasActiveUpgrades() const
{
    for (const auto& state : _states) {
        if (BQUtils::getValue(*state.second, "active").asBool()) return true;
    }
    return false;
}

// Added up anew on each call, so there is no running total to keep in step with purchases and
// refunds. With active upgrades costing 3 and 5 and an inactive one costing 4, the result is 8.
unsigned int BQGameUpgrades::getSpentPoints() const
{
    unsigned int spent = 0;
    for (const auto& state : _states) {
        if (BQUtils::getValue(*state.second, "active").asBool()) spent += static_cast<unsigned int>(BQUtils::getValue(*state.second, "cost").asInt());
    }
    return spent;
}

// Call this after the records are altered, so that a listener reading the upgrades in response to
// the event finds the new flags.
void BQGameUpgrades::changed()
{
    BQGameSave::getInstance()->setSaveRequested(true);
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("on_upgrade_points_change");
}

// Compares the cost with no balance, so whether the upgrade can be afforded is for the caller to
// decide. Setting a flag to the value it already has still requests a save and posts the event.
void BQGameUpgrades::setUpgradeActive(int index, bool active)
{
    const auto state = _states.find(index);
    if (state == _states.end()) {
        engine::log("ERROR: BQGameUpgrades::setUpgradeActive: no upgrade %d", index);
        return;
    }
    (*BQSharedRecord::own(state->second))["active"] = Value(active);
    changed();
}

void BQGameUpgrades::refundAll()
{
    // The loop variable refers to the pointer stored in the map, so a record copied for this
    // change takes the shared one's place in _states. Notifying after the loop keeps listeners
    // from seeing a half-finished refund.
    for (auto& state : _states) (*BQSharedRecord::own(state.second))["active"] = Value(false);
    changed();
}

float BQGameUpgrades::effect(const char* key) const
{
    return BQUtils::getValue(_effects, key).asFloat();
}

float BQGameUpgrades::getWarRationsIncreaseHealth() const { return effect("war_rations_increase_health"); }
float BQGameUpgrades::getGoblinTargetingSystemIncreaseRange() const
{
    return effect("goblin_targeting_system_increase_range");
}
float BQGameUpgrades::getBiggerBombsIncreaseRange() const { return effect("bigger_bombs_increase_range"); }
float BQGameUpgrades::getBlitzTacticsGoldRewardMultiplier() const
{
    return effect("blitz_tactics_gold_reward_multiplier");
}
float BQGameUpgrades::getMerchantSalePercent() const { return effect("merchant_sale_percent"); }
float BQGameUpgrades::getSupremeArchitectsIncrement() const { return effect("supreme_architects_increment"); }
float BQGameUpgrades::getRunesOfPowersChance() const { return effect("runes_of_powers_chance"); }
// The one effect that is a group of values. It is returned as a copy, which stays usable after
// readSettings replaces _effects.
ValueMap BQGameUpgrades::getDeathRayCoils() const { return BQUtils::getValue(_effects, "death_ray_coils").asValueMap(); }
float BQGameUpgrades::getBackToBattleMultiplier() const { return effect("back_to_battle_multiplier"); }
float BQGameUpgrades::getIronWillMultiplier() const { return effect("iron_will_multiplier"); }
float BQGameUpgrades::getSpecialTrainingMultiplier() const { return effect("special_training_multiplier"); }
float BQGameUpgrades::getOneManArmyMultiplier() const { return effect("one_man_army_multiplier"); }
float BQGameUpgrades::getSecondWindChance() const { return effect("second_wind_chance"); }
float BQGameUpgrades::getShieldProtection() const { return effect("shield_protection"); }
float BQGameUpgrades::getUltimatePowerMultiplier() const { return effect("ultimate_power_multiplier"); }

void BQGameUpgrades::applyToTowers()
{
}

// Runs the deferred form at once, so immediate and later saves have the same layout.
ValueMap BQGameUpgrades::getSaveData() const
{
    return getSaveDataLater()();
}

std::function<ValueMap()> BQGameUpgrades::getSaveDataLater() const
{
    BQSharedRecord::Snapshot states;
    states.reserve(_states.size());
    // Only pointers are gathered here, which keeps the call cheap. Each record is filed under its
    // "type", the same text loadSaveData looks up in _ids.
    for (const auto& state : _states) states.emplace_back(BQUtils::getValue(*state.second, "type").asString(), state.second);
    return BQSharedRecord::later(std::move(states));
}

// Upgrades that data does not mention keep their present flag, so loading over earlier choices
// merges the two unless resetSaveData runs first.
void BQGameUpgrades::loadSaveData(const ValueMap& data)
{
    for (const auto& saved : data) {
        const auto id = _ids.find(saved.first);
        // An id can be in the fixed table and still have no record when the settings omit it; both
        // misses end at _states.end() and share one message.
        const auto state = id == _ids.end() ? _states.end() : _states.find(id->second);
        if (state == _states.end()) {
            engine::log("ERROR: BQGameUpgrades: saved upgrade \"%s\" is not in the settings; skipped", saved.first.c_str());
            continue;
        }
        (*BQSharedRecord::own(state->second))["active"] = Value(BQUtils::getValue(saved.second.asValueMap(), "active").asBool());
    }
}

void BQGameUpgrades::resetSaveData()
{
    readSettings();
}
