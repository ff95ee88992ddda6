/*
 * Keeps a small state map for each tower kind, by fixed index, and derives the build menu, the
 * texture list and the save map from those states. The constructor fills the kinds from the
 * metagame settings; afterwards loading a save, a player's choice or a level's rules changes the
 * states. A level with imposed towers first sets the states aside, and restoreSelection must run
 * later to bring them back. Selection changes made through the setters ask the save store for a
 * save, which in turn can be served by getSaveData.
 */
#include "game/app/BQTowerMetagameData.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameSave.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

BQTowerMetagameData* s_instance = nullptr;

// A key's place here is its index, which the default choice below and the progress queries rely
// on, so reordering would change which tower they mean. Save maps are keyed by the text instead.
const char* const kTowerKeys[] = {
    "BQ7_TOWER_SHADOW_ARCHERS", "BQ7_TOWER_ORC_DENTS", "BQ7_TOWER_ROCKET_RIDERS", "BQ7_TOWER_INFERNAL_ACOLYTE",
    "BQ7_TOWER_GOBLIRANGS", "BQ7_TOWER_DARK_KNIGHTS", "BQ7_TOWER_MELTING_FURNACE", "BQ7_TOWER_SPIRIT_MAUSOLEUM",
    "BQ7_TOWER_BONE_FLINGERS", "BQ7_TOWER_GRIM_CEMETERY", "BQ7_TOWER_ORC_SHAMAN", "BQ7_TOWER_BLAZING_WATCHER",
    "BQ7_TOWER_WAR_ZEPELLING", "BQ7_TOWER_ROTTEN_FOREST", "BQ7_TOWER_WICKED_SISTERS", "BQ7_TOWER_ELITE_HARASSERS",
    "BQ7_TOWER_DEEP_DEVILS_REEF", "BQ7_TOWER_SWAMP_MONSTER", "BQ7_TOWER_SHAOLIN_TEMPLE", "BQ7_TOWER_IGNIS_ALTAR",
    "BQ7_TOWER_MERCENARY_TROLL_HUT", "BQ7_TOWER_SPIDER_NEST", "BQ7_TOWER_ICE_BLOCK", "BQ7_TOWER_HALLOWEEN_ROOT",
};
constexpr int kTowerCount = static_cast<int>(sizeof(kTowerKeys) / sizeof(kTowerKeys[0]));
constexpr int kSlotCount = 5;
// Completing this campaign level decides whether a repaired choice has five towers or four.
constexpr int kCampaignLevelOfTheFifthTower = 5;

// The default choice by slot: shadow archers, orc dens, infernal acolytes, rocket riders, dark knights.
const int kDefaultTowerBySlot[kSlotCount] = {0, 1, 3, 2, 5};

// The map under key, or null when there is none.
ValueMap* childMap(ValueMap& map, const char* key)
{
    // A value of another type counts as missing, so callers need a single null check.
    const auto it = map.find(key);
    return it != map.end() && it->second.getType() == Value::Type::MAP ? &it->second.asValueMap() : nullptr;
}

void requestSave()
{
    BQGameSave::getInstance()->setSaveRequested(true);
}

bool isSelected(const ValueMap& state)
{
    return BQUtils::getValue(state, "selected").asBool();
}

int positionOf(const ValueMap& state)
{
    return BQUtils::getValue(state, "position").asInt();
}

ValueMap newState(const std::string& key)
{
    // Position -1 stands for no slot; checkIntegrityOnSave tests for exactly this value.
    return ValueMap{{"key", Value(key)}, {"selected", Value(false)}, {"position", Value(-1)}, {"new", Value(false)}};
}

} // namespace

BQTowerMetagameData* BQTowerMetagameData::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQTowerMetagameData();
    return s_instance;
}

// The states and the choice set aside go with the object, so the next getInstance starts again
// from the settings.
void BQTowerMetagameData::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

BQTowerMetagameData::BQTowerMetagameData()
{
    for (int index = 0; index < kTowerCount; ++index) _towerIndices[kTowerKeys[index]] = index;
    _settings = BQUtils::getMetagameSettings("towers").asValueMap();

    ValueVector order;
    for (const Value& group : BQUtils::getValue(_settings, "tower_groups").asValueVector()) {
        const std::string type = BQUtils::getValue(group.asValueMap(), "type").asString();
        const int index = getTowerIndex(type);
        if (index < 0) {
            engine::log("ERROR: BQTowerMetagameData: tower group \"%s\" is not a tower key; skipped", type.c_str());
            continue;
        }
        _groups[index] = group.asValueMap();
        order.emplace_back(type);
        // A kind gets its state here, so a table key without a tower group has none and
        // setTowerSelected refuses it, unless a loaded save brings one.
        _states[index] = newState(type);
    }
    // The tower room lays the kinds out in "tower_groups" order, whatever the file says.
    ValueMap ui = BQUtils::getValue(_settings, "ui").asValueMap();
    ui["positions"] = Value(order);
    // ui is a copy, so it has to be put back for getUiConfig to see the new positions.
    _settings["ui"] = Value(ui);

    for (const Value& special : BQUtils::getValue(_settings, "tower_specials").asValueVector()) {
        const std::string type = BQUtils::getValue(special.asValueMap(), "type").asString();
        const int index = getTowerIndex(type);
        // Special towers get a texture source but no state, so they are not offered for choice
        // from here.
        if (index >= 0) _specials[index] = special.asValueMap();
    }
}

int BQTowerMetagameData::getTowerIndex(const std::string& key) const
{
    const auto it = _towerIndices.find(key);
    return it == _towerIndices.end() ? -1 : it->second;
}

std::string BQTowerMetagameData::getTowerKey(int index) const
{
    return index >= 0 && index < kTowerCount ? kTowerKeys[index] : "";
}

const ValueMap& BQTowerMetagameData::getTowerConfig(int index) const
{
    const auto group = _groups.find(index);
    return group == _groups.end() ? engine::ValueMapNull : group->second;
}

const ValueMap& BQTowerMetagameData::getUiConfig() const
{
    return BQUtils::getValue(_settings, "ui").asValueMap();
}

bool BQTowerMetagameData::isTowerUnlocked(int index) const
{
    return BQGameProgress::getInstance()->isTowerUnlocked(index);
}

bool BQTowerMetagameData::isTowerLevelUnlocked(const std::string& towerLevelKey) const
{
    return BQGameProgress::getInstance()->isTowerKeyUnlocked(towerLevelKey);
}

bool BQTowerMetagameData::isTowerSelected(int index) const
{
    const auto state = _states.find(index);
    return state != _states.end() && isSelected(state->second);
}

void BQTowerMetagameData::setTowerSelected(int index, bool selected, int position)
{
    const auto state = _states.find(index);
    // Returning early matters: writing through the map's operator[] would create a state without a
    // "key", which getSaveData could not name.
    if (state == _states.end()) {
        engine::log("ERROR: BQTowerMetagameData::setTowerSelected: tower %d is not a tower group", index);
        return;
    }
    state->second["selected"] = Value(selected);
    state->second["position"] = Value(position);
    requestSave();
}

int BQTowerMetagameData::getTowerAtPosition(int slot) const
{
    // States are walked in index order, so if two chosen towers share a slot the lower index is
    // returned.
    for (const auto& state : _states) {
        if (isSelected(state.second) && positionOf(state.second) == slot) return state.first;
    }
    return -1;
}

bool BQTowerMetagameData::isSlotLocked(int slot) const
{
    return slot == kSlotCount - 1 && !BQGameProgress::getInstance()->isQuickMenuBottomUnlocked();
}

void BQTowerMetagameData::clearSelection()
{
    // Each state keeps its "key" and "new" entries; only the choice is wiped.
    for (auto& state : _states) {
        state.second["available"] = Value(false);
        state.second["selected"] = Value(false);
        state.second["position"] = Value(-1);
    }
    requestSave();
}

bool BQTowerMetagameData::isTowerNew(int index) const
{
    const auto state = _states.find(index);
    return state != _states.end() && BQUtils::getValue(state->second, "new").asBool();
}

void BQTowerMetagameData::setTowerNew(int index)
{
    const auto state = _states.find(index);
    // Unlike setTowerSelected, this asks for no save, although the flag is part of the saved
    // state.
    if (state != _states.end()) state->second["new"] = Value(true);
}

void BQTowerMetagameData::clearTowerNew(int index)
{
    const auto state = _states.find(index);
    if (state != _states.end()) state->second["new"] = Value(false);
}

bool BQTowerMetagameData::hasNewTower() const
{
    for (const auto& state : _states) {
        if (BQUtils::getValue(state.second, "new").asBool()) return true;
    }
    return false;
}

std::string BQTowerMetagameData::getTowerTexture(int index) const
{
    const auto group = _groups.find(index);
    // A tower group decides the answer even when its texture is empty; specials are consulted only
    // for an index without a group.
    if (group != _groups.end()) return BQUtils::getValue(group->second, "texture").asString();
    const auto special = _specials.find(index);
    return special != _specials.end() ? BQUtils::getValue(special->second, "texture").asString() : "";
}

std::string BQTowerMetagameData::getLevelSelectImage(int index) const
{
    const auto group = _groups.find(index);
    return group != _groups.end() ? BQUtils::getValue(group->second, "level_select_image").asString() : "";
}

std::string BQTowerMetagameData::getTextureOfTowerType(const std::string& type) const
{
    // Groups are searched before specials, so a type listed in both resolves to the group's
    // texture.
    for (const std::map<int, ValueMap>* kinds : {&_groups, &_specials}) {
        for (const auto& kind : *kinds) {
            for (const Value& levelKey : BQUtils::getValue(kind.second, "towers").asValueVector()) {
                if (levelKey.getType() == Value::Type::STRING && levelKey.asString() == type) {
                    return getTowerTexture(kind.first);
                }
            }
        }
    }
    return "";
}

void BQTowerMetagameData::applySelectionToHolder(ValueMap& towersSettings)
{
    ValueMap* holder = childMap(towersSettings, "holder");
    ValueMap* quickMenu = holder != nullptr ? childMap(*holder, "quickmenu") : nullptr;
    // The end iterator of towersSettings is just a filler for a missing quick menu; the null test
    // in the next condition comes first, so it is never compared with another map's end.
    const auto items = quickMenu != nullptr ? quickMenu->find("items") : towersSettings.end();
    if (quickMenu == nullptr || items == quickMenu->end() || items->second.getType() != Value::Type::VECTOR) {
        engine::log("ERROR: BQTowerMetagameData: the tower settings have no \"holder\".\"quickmenu\".\"items\"");
        return;
    }
    ValueVector& menuItems = items->second.asValueVector();
    for (const auto& state : _states) {
        // Menu items at slots without a chosen tower are left as the settings have them.
        if (!isSelected(state.second)) continue;
        const auto group = _groups.find(state.first);
        const Value& menuEntry =
            group == _groups.end() ? Value::Null : BQUtils::getValue(group->second, "quickmenu");
        const int position = positionOf(state.second);
        if (menuEntry.getType() != Value::Type::MAP) {
            engine::log("ERROR: BQTowerMetagameData: tower %s has no \"quickmenu\"; not in the build menu",
                        stateKey(state.first).c_str());
            continue;
        }
        // The position may come from a save or a level's list, so it is checked against the actual
        // item count before indexing. With five items, 0 to 4 pass.
        if (position < 0 || position >= static_cast<int>(menuItems.size())) {
            engine::log("ERROR: BQTowerMetagameData: tower %s has position %d outside the build menu's %zu items",
                        stateKey(state.first).c_str(), position, menuItems.size());
            continue;
        }
        const ValueMap& source = menuEntry.asValueMap();
        Value& item = menuItems[static_cast<std::size_t>(position)];
        // An item that is not a map is replaced by an empty one; in an existing map just the four
        // fields below are overwritten and the rest stay.
        if (item.getType() != Value::Type::MAP) item = ValueMap();
        ValueMap& fields = item.asValueMap();
        fields["action_key"] = Value(BQUtils::getValue(source, "main_level").asString());
        fields["image"] = Value(BQUtils::getValue(source, "main_icon").asString());
        fields["ghost_image"] = Value(BQUtils::getValue(source, "ghost_image").asString());
        fields["is_blocked"] = Value(false);
    }
    requestSave();
}

void BQTowerMetagameData::applyLevelTowers(const ValueMap& rules)
{
    const Value& towers = BQUtils::getValue(rules, "towers");
    // Rules without a "towers" list leave the player's choice in force, and nothing is set aside.
    if (towers.getType() != Value::Type::VECTOR) return;
    // Imposing again before a restore must not put the imposed set aside in place of the player's own.
    if (_keptStates.empty()) _keptStates = _states;
    // This must follow the copy above, or the player's choice would be wiped before it is kept.
    clearSelection();
    const ValueVector& keys = towers.asValueVector();
    for (std::size_t slot = 0; slot < keys.size(); ++slot) {
        const int index = getTowerIndex(keys[slot].asString());
        if (index < 0) {
            engine::log("ERROR: BQTowerMetagameData::applyLevelTowers: \"%s\" is not a tower key",
                        keys[slot].asString().c_str());
            continue;
        }
        // The slot is the place in the list, so a bad key leaves a gap: with a valid key, an
        // unknown one and another valid one, the last gets slot 2, not 1.
        setTowerSelected(index, true, static_cast<int>(slot));
    }
}

void BQTowerMetagameData::restoreSelection()
{
    // An empty map means that nothing was set aside; without this test, a restore with no imposed
    // towers would erase the live states.
    if (_keptStates.empty()) return;
    _states = _keptStates;
    // Emptying it ends the imposed state and lets the next applyLevelTowers keep a fresh copy.
    _keptStates.clear();
}

void BQTowerMetagameData::collectLevelTowerTextures(const ValueVector& levelTowers)
{
    for (const Value& tower : levelTowers) {
        const ValueMap& fields = tower.asValueMap();
        if (BQUtils::getValue(fields, "ignore_texture").asBool()) continue;
        const std::string texture = getTextureOfTowerType(BQUtils::getValue(fields, "type").asString());
        // A type that no kind lists gives an empty texture name and is left out.
        if (!texture.empty()) _extraTextures.push_back(texture);
    }
}

std::vector<std::string> BQTowerMetagameData::getTexturesToLoad()
{
    std::vector<std::string> textures;
    // Swapping hands over the gathered names and leaves the member empty, so the next level does
    // not load this one's extras.
    textures.swap(_extraTextures);
    for (const auto& state : _states) {
        if (isSelected(state.second)) textures.push_back(getTowerTexture(state.first));
    }
    textures.erase(std::remove(textures.begin(), textures.end(), std::string()), textures.end());
    // unique drops only equal neighbours, so the names must be sorted first.
    std::sort(textures.begin(), textures.end());
    textures.erase(std::unique(textures.begin(), textures.end()), textures.end());
    return textures;
}

void BQTowerMetagameData::setCrashReportValues()
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const int index = getTowerAtPosition(slot);
        // Slots count from 0 but the report names from 1: slot 4 becomes "tower_selected_5". Empty
        // slots are written too, which overwrites a tower reported earlier.
        BQUtils::setCrashReportValue("tower_selected_" + std::to_string(slot + 1),
                                     index < 0 ? "" : stateKey(index));
    }
}

std::string BQTowerMetagameData::stateKey(int index) const
{
    const auto state = _states.find(index);
    // An index without a state falls back to the key table, so log lines can still name the tower.
    return state == _states.end() ? getTowerKey(index) : BQUtils::getValue(state->second, "key").asString();
}

void BQTowerMetagameData::selectDefaultTowers(bool withFifth)
{
    // Clearing first guarantees that no earlier choice remains beside the defaults. Without the
    // fifth, slots 0 to 3 then get indices 0, 1, 3 and 2.
    clearSelection();
    for (int slot = 0; slot < (withFifth ? kSlotCount : kSlotCount - 1); ++slot) {
        setTowerSelected(kDefaultTowerBySlot[slot], true, slot);
    }
}

ValueMap BQTowerMetagameData::getSaveData()
{
    // In the iron mode the imposed towers are chosen; the player's own choice is the one kept aside,
    // when there is one (an iron level without a "towers" rule keeps none).
    const bool kept = BQGameProgress::getInstance()->getGameMode() == 2 && !_keptStates.empty();
    ValueMap data;
    for (const auto& state : kept ? _keptStates : _states) data[BQUtils::getValue(state.second, "key").asString()] = Value(state.second);
    // The check repairs data, which is a copy, so the live choice is reset separately. Both sides
    // use the same campaign test and the same default table, and so arrive at the same four or
    // five towers.
    if (!checkIntegrityOnSave(data)) {
        selectDefaultTowers(BQGameCampaign::getInstance()->isLevelCompleted(kCampaignLevelOfTheFifthTower));
    }
    return data;
}

bool BQTowerMetagameData::checkIntegrityOnSave(ValueMap& data)
{
    int count = 0;
    for (auto& tower : data) {
        // Entries with an unknown key or a value that is not a map do not count towards the
        // choice.
        if (getTowerIndex(tower.first) < 0 || tower.second.getType() != Value::Type::MAP) continue;
        ValueMap& state = tower.second.asValueMap();
        if (!isSelected(state)) continue;
        // A chosen tower without a slot is dropped rather than counted: five chosen with one at -1
        // leaves four, which still passes.
        if (positionOf(state) != -1) {
            ++count;
        } else {
            state["selected"] = Value(false);
            requestSave();
        }
    }
    if (count == 4 || count == 5) return true;

    BQUtils::recordError("ERROR: checkIntegrityOnSave detected " + std::to_string(count) + " towers selected.", 1);
    // All chosen flags are cleared before the defaults are set, so the result holds exactly the
    // default towers and no leftovers.
    for (auto& tower : data) {
        if (tower.second.getType() != Value::Type::MAP || !isSelected(tower.second.asValueMap())) continue;
        tower.second.asValueMap()["selected"] = Value(false);
        tower.second.asValueMap()["position"] = Value(-1);
    }
    const bool withFifth = BQGameCampaign::getInstance()->isLevelCompleted(kCampaignLevelOfTheFifthTower);
    for (int slot = 0; slot < (withFifth ? kSlotCount : kSlotCount - 1); ++slot) {
        const std::string key = getTowerKey(kDefaultTowerBySlot[slot]);
        // Indexing adds an empty entry when the key is absent, which the type test below then
        // turns into a full state.
        Value& tower = data[key];
        // A save without an entry for a default tower gets one, so the repaired choice is whole.
        if (tower.getType() != Value::Type::MAP) tower = newState(key);
        tower.asValueMap()["selected"] = Value(true);
        tower.asValueMap()["position"] = Value(slot);
    }
    // False tells the caller that the choice in the map was replaced, even though the map is now
    // usable.
    return false;
}

void BQTowerMetagameData::loadSaveData(const ValueMap& data)
{
    // The check works in place and data is const, so a copy is repaired. Its result can be ignored
    // here, because the repaired copy is what gets loaded either way.
    ValueMap repaired = data;
    checkIntegrityOnSave(repaired);
    for (auto& tower : repaired) {
        const int index = getTowerIndex(tower.first);
        if (index < 0 || tower.second.getType() != Value::Type::MAP) continue;
        ValueMap& state = tower.second.asValueMap();
        // The state's "key" names it in the next save map: it must be the key it was saved under.
        state["key"] = Value(tower.first);
        // The saved state replaces the live one whole, "new" flag included. Kinds that the save
        // does not mention keep the state they have.
        _states[index] = state;
    }
}

void BQTowerMetagameData::resetSaveData()
{
    for (auto& state : _states) state.second["new"] = Value(false);
    // A new game has not completed the campaign level behind the fifth tower, so four are chosen;
    // this call also requests the save that covers the cleared "new" flags.
    selectDefaultTowers(false);
}
