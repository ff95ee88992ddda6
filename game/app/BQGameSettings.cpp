/*
 * Reads eight property lists into value maps when the singleton is first requested, then serves
 * lookups against them. The files of kinds have their numbers checked first, and the towers and
 * units are also flattened so that a kind is found by name at the top level. Tower settings are
 * held twice: a pristine map, and a working map that resetTowerSettings rebuilds before the
 * selection and upgrades change it. Animation maps sit in a static store outside the object, so
 * they can be used without triggering the reads.
 */
#include "game/app/BQGameSettings.h"

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "game/app/BQArmy.h"
#include "game/app/BQDataCheck.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/app/BQUtils.h"

#include <utility>

using engine::Value;
using engine::ValueMap;

namespace {

BQGameSettings* s_instance = nullptr;

// Entries that flattenSettingsGroups moves over whole instead of treating them as groups to be
// opened.
const char* const kKeptKeys[] = {"holder", "default_config", "xp", "settings", "holder_types"};

ValueMap readSettings(const char* fileName)
{
    return engine::FileUtils::getInstance()->getValueMapFromFile(fileName);
}

// A file of kinds (units, towers, level objects, powers): its numbers mended before any kind reads them.
ValueMap readKinds(const char* fileName)
{
    // Moved in, not copied: the files of kinds are the largest the game reads.
    Value kinds;
    kinds = readSettings(fileName);
    BQDataCheck(fileName, "BQGameSettings").kindNumbers(kinds, "");
    return std::move(kinds.asValueMap());
}

bool isKept(const std::string& key)
{
    for (const char* kept : kKeptKeys) {
        if (key == kept) return true;
    }
    return false;
}

// The value at the end of a path of map keys, or null; reads without adding entries.
const Value& valueAt(const ValueMap& root, std::initializer_list<const char*> path)
{
    const ValueMap* map = &root;
    const Value* value = &Value::Null;
    for (const char* key : path) {
        // A step that is not a map leaves this pointer null, and the test waits for the next key,
        // so the last value on the path may be of any type while a path that goes on past it ends
        // in Null.
        if (map == nullptr) return Value::Null;
        value = &BQUtils::getValue(*map, key);
        map = value->getType() == Value::Type::MAP ? &value->asValueMap() : nullptr;
    }
    return *value;
}

// The units and towers files group their entries: groups are lifted to the top level, a few keys are kept
// as they are and "examples" is dropped. The entries are moved out of the file.
ValueMap flattenSettingsGroups(ValueMap file)
{
    ValueMap flat;
    for (auto& entry : file) {
        if (entry.first == "examples") continue;
        if (isKept(entry.first)) {
            flat[entry.first] = std::move(entry.second);
            continue;
        }
        // A faulty group is logged and skipped; the other groups still load.
        if (entry.second.getType() != Value::Type::MAP) {
            engine::log("ERROR: BQGameSettings: group \"%s\" is not a dictionary", entry.first.c_str());
            continue;
        }
        // A group "a" holding "b" and "c" puts "b" and "c" at the top level and "a" disappears.
        // Names must differ across groups: of two equal ones, the one visited last stays.
        for (auto& member : entry.second.asValueMap()) flat[member.first] = std::move(member.second);
    }
    return flat;
}

} // namespace

BQGameSettings* BQGameSettings::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQGameSettings();
    return s_instance;
}

void BQGameSettings::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
    // The store is static, so deleting the settings does not empty it.
    animationFileMaps().clear();
}

ValueMap& BQGameSettings::animationFileMaps()
{
    static ValueMap files;
    return files;
}

BQGameSettings::BQGameSettings()
{
    towersSettingsPristine = flattenSettingsGroups(readKinds("towers_settings.plist"));
    towersSettings = towersSettingsPristine;
    commonsSettings = readKinds("commons_settings.plist");
    unitsSettings = flattenSettingsGroups(readKinds("units_settings.plist"));
    powerSettings = readKinds("power_settings.plist");
    debugSettings = readSettings("debug_settings.plist");
    tooltipSettings = readSettings("tooltip_settings.plist");
    gameModesSettings = readSettings("game_modes_settings.plist");
    guiIngameSettings = readSettings("gui_ingame_settings.plist");
}

ValueMap BQGameSettings::resolveCommonSettings(ValueMap& config, int level)
{
    // Written before any return, so each of the three results carries the level, even when the
    // type is absent or unknown.
    config["level"] = Value(level);
    const auto type = config.find("type");
    if (type == config.end() || type->second.getType() == Value::Type::NONE) return config;
    const auto common = commonsSettings.find(type->second.asString());
    if (common == commonsSettings.end()) {
        engine::log("ERROR: BQGameSettings: no common settings for type \"%s\"", type->second.asString().c_str());
        return config;
    }
    return BQUtils::mergeValueMap(config, common->second.asValueMap());
}

ValueMap BQGameSettings::getCommonSettings(const std::string& key, int level)
{
    const auto common = commonsSettings.find(key);
    if (common == commonsSettings.end()) {
        engine::log("ERROR: BQGameSettings: no common settings for \"%s\"", key.c_str());
    }
    // An unknown key still gives a usable map, holding nothing but "level".
    ValueMap settings = common == commonsSettings.end() ? ValueMap() : common->second.asValueMap();
    settings["level"] = Value(level);
    return settings;
}

const Value& BQGameSettings::armySetting(int army, const char* key) const
{
    return valueAt(gameModesSettings, {"tower_defense", "army_settings", BQArmy::getSettingsName(army), key});
}

int BQGameSettings::getArmyWalkType(int army) const
{
    return armySetting(army, "walk_type").asInt();
}

int BQGameSettings::getArmyBlockType(int army) const
{
    return armySetting(army, "block_type").asInt();
}

int BQGameSettings::getImpossibleUnblockLevel() const
{
    return valueAt(gameModesSettings, {"tower_defense", "impossible_unblock_level"}).asInt();
}

void BQGameSettings::resetTowerSettings()
{
    // The whole working map is replaced first, so selection and upgrades from an earlier reset do
    // not pile up. References into the old entries must not be kept across this call.
    towersSettings = towersSettingsPristine;
    BQTowerMetagameData::getInstance()->applySelectionToHolder(towersSettings);
    BQGameUpgrades::getInstance()->applyToTowers();
}
