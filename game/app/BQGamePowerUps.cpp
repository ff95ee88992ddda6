/*
 * Keeps the player's power-ups as two maps under one fixed index: what the settings say of each,
 * filled once in the constructor, and the amount and equipment state, which changes during play.
 * Ids from the settings, the save and the remote prices are turned into that index through
 * kPowerUpIds, and 0 stands for both an unknown id and an empty slot. Setters change a state and
 * then request a save; getSaveData and loadSaveData carry the states out and in. Loading ends with
 * a check that each slot is filled and falls back to the default equipment otherwise.
 */
#include "game/app/BQGamePowerUps.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/progress/BQGameRemoteConfig.h"
#include "game/progress/BQGameSave.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

BQGamePowerUps* s_instance = nullptr;

// Index 0 is no power-up.
const char* const kPowerUpIds[] = {
    nullptr,
    "BQ7_POWER_UP_BOMB",
    "BQ7_POWER_UP_DRILL_MINE",
    "BQ7_POWER_UP_VALYRIAN_FIRE",
    "BQ7_POWER_UP_JUGGERNAUT_REMOTE_CONTROL",
    "BQ7_POWER_UP_RING_OF_CONTROL",
    "BQ7_POWER_UP_SOUL_SIPHON",
    "BQ7_POWER_UP_DIZEZU_WRATH",
    "BQ7_POWER_UP_THIEF_GOBLIN",
    "BQ7_POWER_UP_SOULS_IN_A_CAN",
    "BQ7_POWER_UP_FREEZE_MINION",
    "BQ7_POWER_UP_PARTY_SARCOPHAGUS",
    "BQ7_POWER_UP_HEALING_POTION",
};
// Counts the null entry too, so the valid indices run from 1 to kIdCount - 1, here 1 to 12.
constexpr int kIdCount = static_cast<int>(sizeof(kPowerUpIds) / sizeof(kPowerUpIds[0]));

// These three repeat positions in kPowerUpIds and have to move with it if the table is ever
// reordered.
constexpr int kBomb = 1;
constexpr int kValyrianFire = 3;
constexpr int kFreezeMinion = 10;
// The new game's equipment, applied in this order; RING_OF_CONTROL (5) and SOUL_SIPHON (6) are left as
// they are.
struct DefaultEquipment {
    int index;
    bool selected;
    // Item slot 0 to 2. It has no effect while selected is false, so the unequipped rows just
    // carry 0.
    int position;
};
const DefaultEquipment kDefaultEquipment[] = {
    {2, false, 0},  {kValyrianFire, true, 1}, {4, false, 0},  {8, false, 0},  {7, false, 0},
    {9, false, 0},  {kFreezeMinion, true, 2}, {11, false, 0}, {12, false, 0}, {kBomb, true, 0},
};

void requestSave()
{
    BQGameSave::getInstance()->setSaveRequested(true);
}

bool isEquippedAt(const ValueMap& state, int slot)
{
    // The position alone proves nothing: every power-up starts unselected at position 0, and
    // without the first test they would all claim slot 0.
    return BQUtils::getValue(state, "selected").asBool() && BQUtils::getValue(state, "position").asInt() == slot;
}

// A remote price is a whole, non-negative number of gems, as a number or as its text.
bool readPrice(const Value& value, int& price)
{
    switch (value.getType()) {
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
    case Value::Type::UNSIGNED:
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE: {
        const double number = value.asDouble();
        // Written as a negated range so that NaN, which fails every comparison, is refused too. It
        // comes before asInt so that the number is known to fit an int.
        if (!(number >= 0.0 && number <= INT_MAX)) return false;
        price = value.asInt();
        return true;
    }
    case Value::Type::STRING: {
        const std::string text = value.asString();
        char* end = nullptr;
        // strtol reports an overflow through errno but does not clear it on success, so an old
        // error would otherwise refuse a good price.
        errno = 0;
        const long number = std::strtol(text.c_str(), &end, 10);
        // The whole text must be used up: "120" gives 120, while "120 gems" stops at the space and
        // is refused. Empty text needs its own test, since there the end pointer already rests on
        // the terminator.
        if (text.empty() || *end != '\0' || errno != 0 || number < 0 || number > INT_MAX) return false;
        price = static_cast<int>(number);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

BQGamePowerUps* BQGamePowerUps::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQGamePowerUps();
    return s_instance;
}

void BQGamePowerUps::destroyInstance()
{
    // All amounts and equipment go with the object; the next getInstance starts again from the
    // settings, with nothing owned until loadSaveData is called.
    delete s_instance;
    s_instance = nullptr;
}

BQGamePowerUps::BQGamePowerUps()
{
    // Starts at 1 because entry 0 is a null pointer, from which no string key can be built.
    for (int index = 1; index < kIdCount; ++index) _powerUpIndices[kPowerUpIds[index]] = index;
    _settings = BQUtils::getMetagameSettings("power_ups").asValueMap();

    ValueVector order;
    for (const Value& power : BQUtils::getValue(_settings, "powers").asValueVector()) {
        const ValueMap& config = power.asValueMap();
        const std::string type = BQUtils::getValue(config, "type").asString();
        const int index = getPowerUpIndex(type);
        // Index 0 is the empty slot: an unknown id must not take it.
        if (index == 0) {
            engine::log("ERROR: BQGamePowerUps: power-up \"%s\" is not a power-up id; skipped", type.c_str());
            continue;
        }
        _configs[index] = config;
        // Only accepted ids get here, so a skipped entry leaves no gap in the room's layout.
        order.emplace_back(type);
        _states[index] = ValueMap{{"amount", Value(0)}, {"selected", Value(false)}, {"position", Value(0)}};
    }
    // The room lays the items out in "powers" order, whatever the file says.
    ValueMap ui = BQUtils::getValue(_settings, "ui").asValueMap();
    // The layout is edited in a copy, which then replaces the "ui" entry of this object's own
    // settings.
    ui["positions"] = Value(order);
    _settings["ui"] = Value(ui);
}

int BQGamePowerUps::getPowerUpIndex(const std::string& id) const
{
    const auto it = _powerUpIndices.find(id);
    return it == _powerUpIndices.end() ? 0 : it->second;
}

std::string BQGamePowerUps::getPowerUpKey(int index) const
{
    // The map is keyed by id, so the way back is a search. Index 0 is never stored in it, which is
    // how an empty slot comes out as "".
    for (const auto& id : _powerUpIndices) {
        if (id.second == index) return id.first;
    }
    return "";
}

const ValueMap& BQGamePowerUps::getPowerUpConfig(int index) const
{
    return configOf(index);
}

const ValueMap& BQGamePowerUps::getUiConfig() const
{
    return BQUtils::getValue(_settings, "ui").asValueMap();
}

const ValueMap& BQGamePowerUps::configOf(int index) const
{
    const auto config = _configs.find(index);
    // The shared empty map gives the reference something lasting to point to. References to real
    // entries hold until destroyInstance, as only the constructor fills _configs.
    return config == _configs.end() ? engine::ValueMapNull : config->second;
}

const ValueMap& BQGamePowerUps::stateOf(int index) const
{
    const auto state = _states.find(index);
    return state == _states.end() ? engine::ValueMapNull : state->second;
}

int BQGamePowerUps::getPowerUpAmount(int index) const
{
    return BQUtils::getValue(stateOf(index), "amount").asInt();
}

bool BQGamePowerUps::addPowerUpAmount(int index, int delta)
{
    // Looked up with find, since operator[] would create a state for an unknown index and
    // getSaveData would then write it out.
    const auto state = _states.find(index);
    if (state == _states.end()) {
        engine::log("ERROR: BQGamePowerUps::addPowerUpAmount: no power-up %d", index);
        return false;
    }
    const int amount = BQUtils::getValue(state->second, "amount").asInt();
    // Widened, so that no delta overflows past the check.
    const long long result = static_cast<long long>(amount) + delta;
    // With 3 owned, a delta of -5 gives -2 and is refused with the amount still 3; a delta of -3
    // gives 0 and is accepted.
    if (result < 0 || result > INT_MAX) {
        engine::log("ERROR: BQGamePowerUps::addPowerUpAmount: %d%+d for power-up %d refused", amount, delta, index);
        return false;
    }
    state->second["amount"] = Value(static_cast<int>(result));
    requestSave();
    return true;
}

void BQGamePowerUps::setPowerUpSelected(int index, bool selected, int position)
{
    const auto state = _states.find(index);
    if (state == _states.end()) {
        engine::log("ERROR: BQGamePowerUps::setPowerUpSelected: no power-up %d", index);
        return;
    }
    // Other power-ups are not touched, so the caller has to unequip the slot's previous holder. If
    // 1 and 3 both hold slot 0, getPowerUpAtPosition(0) answers 1.
    state->second["selected"] = Value(selected);
    state->second["position"] = Value(position);
    requestSave();
}

int BQGamePowerUps::getPowerUpAtPosition(int slot) const
{
    for (const auto& state : _states) {
        if (isEquippedAt(state.second, slot)) return state.first;
    }
    return 0;
}

std::string BQGamePowerUps::getPowerName(int index) const
{
    return BQUtils::getValue(configOf(index), "power").asString();
}

std::string BQGamePowerUps::getPowerAtPosition(int slot) const
{
    const int index = getPowerUpAtPosition(slot);
    return index == 0 ? "" : getPowerName(index);
}

int BQGamePowerUps::getPowerUpCost(int index) const
{
    const int settingsPrice = BQUtils::getValue(configOf(index), "cost").asInt();
    // Held as a local map so that the iterator below stays valid until the price or the error has
    // been dealt with.
    const ValueMap remote = BQGameRemoteConfig::getInstance()->getPowerUpsCost();
    const auto it = remote.find(getPowerUpKey(index));
    // An id without a remote price is an ordinary case and is not logged, unlike a price that
    // cannot be read.
    if (it == remote.end()) return settingsPrice;
    int price = 0;
    if (readPrice(it->second, price)) return price;
    engine::log("ERROR: BQGamePowerUps::getPowerUpCost: remote price \"%s\" of %s is not a price; %d kept",
                it->second.asString().c_str(), it->first.c_str(), settingsPrice);
    return settingsPrice;
}

std::string BQGamePowerUps::getPowerUpTexture(int index) const
{
    return BQUtils::getValue(configOf(index), "texture").asString();
}

std::vector<std::string> BQGamePowerUps::getSelectedTextures() const
{
    std::vector<std::string> textures;
    for (const auto& state : _states) {
        if (BQUtils::getValue(state.second, "selected").asBool()) textures.push_back(getPowerUpTexture(state.first));
    }
    return textures;
}

void BQGamePowerUps::setCrashReportValues() const
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // Slots count from 0 in the code but from 1 in the report, so slot 0 becomes
        // "power_selected_1".
        BQUtils::setCrashReportValue("power_selected_" + std::to_string(slot + 1),
                                     getPowerUpKey(getPowerUpAtPosition(slot)));
    }
}

ValueMap BQGamePowerUps::getSaveData() const
{
    ValueMap data;
    for (const auto& state : _states) data[getPowerUpKey(state.first)] = Value(state.second);
    return data;
}

void BQGamePowerUps::loadSaveData(const ValueMap& data)
{
    for (const auto& saved : data) {
        const int index = getPowerUpIndex(saved.first);
        // The saved map replaces the whole state, while a power-up the save does not mention keeps
        // the state it had. Ids outside the table are dropped.
        if (index != 0) _states[index] = saved.second.asValueMap();
    }
    // Checked only after all entries are in, because any of them may fill any slot. One empty slot
    // resets the whole choice: a save with slots 0 and 1 filled and 2 empty loses both of its
    // picks.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (getPowerUpAtPosition(slot) == 0) {
            engine::log("BQGamePowerUps: item slot %d of the save is empty; default equipment restored", slot);
            resetSaveData();
            return;
        }
    }
}

void BQGamePowerUps::resetSaveData()
{
    for (const DefaultEquipment& equipment : kDefaultEquipment) {
        // Going through the setter leaves "amount" alone and requests the save. A power-up without
        // a state is logged there and passed over.
        setPowerUpSelected(equipment.index, equipment.selected, equipment.position);
    }
}
