/*
 * Joins two sets of data under one fixed hero index: configurations read from the settings, which
 * play does not change, and a small state per hero that play and the hero room change. Readers
 * look up one or both and get an empty map for an unknown hero, while writers go through ownState
 * so that a save still holding the record keeps its old contents. Skill points are not stored;
 * they are worked out from the hero's level and the cost of the learned levels. The settings must
 * be read before any state is built, since a new state takes its experience from them.
 */
#include "game/app/BQGameHeroes.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameSave.h"
#include "game/progress/BQSharedRecord.h"

#include <algorithm>
#include <climits>
#include <type_traits>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

BQGameHeroes* s_instance = nullptr;

// A hero's position here is its index throughout the class and in the calls to BQGameProgress,
// while the id itself is the key in the save. Reordering shifts the indices; renaming an id makes
// loadSaveData pass over states saved under the old one.
const char* const kHeroIds[] = {
    "BQ7_HERO_VERUK",   "BQ7_HERO_ASRA",  "BQ7_HERO_OLOCH",   "BQ7_HERO_TRAMIN",          "BQ7_HERO_MORTEMIS",
    "BQ7_HERO_BERESAD", "BQ7_HERO_MARGOSA", "BQ7_HERO_JIGOU", "BQ7_HERO_TANK",            "BQ7_HERO_NAGA",
    "BQ7_HERO_EISKALT", "BQ7_HERO_MURGLUN", "BQ7_HERO_JACK_O_LANTERN", "BQ7_HERO_DIANYUN", "BQ7_HERO_MAMMOTH",
};
constexpr int kHeroCount = static_cast<int>(sizeof(kHeroIds) / sizeof(kHeroIds[0]));
// The hero room's cap for a skill whose settings give no "max_level".
constexpr int kDefaultSkillMaxLevel = 3;

// Tells an absent key from one whose value is zero: a "max_level" of 0 counts as given and does
// not fall back to the default.
bool has(const ValueMap& map, const char* key)
{
    return BQUtils::getValue(map, key).getType() != Value::Type::NONE;
}

void requestSave()
{
    BQGameSave::getInstance()->setSaveRequested(true);
}

// The first skill map of the list whose "key" is that key; null when none.
template <typename List, typename Map = std::conditional_t<std::is_const_v<List>, const ValueMap, ValueMap>>
Map* findSkill(List& skills, const std::string& skillKey)
{
    // Works on settings entries, states and saved data alike; constness follows the list, so only
    // a caller with a writable list gets a writable map.
    for (auto& skill : skills) {
        if (skill.getType() != Value::Type::MAP) continue;
        Map& map = skill.asValueMap();
        if (BQUtils::getValue(map, "key").asString() == skillKey) return &map;
    }
    return nullptr;
}

// The cost of learning levels 1 to learned, level j costing the per-level cost value at j. Past the end of a
// cost list every level costs its last entry, so a saved level of any size is priced without a walk.
long long costOfLevels(const Value& cost, int learned)
{
    if (learned < 1) return 0;
    const ValueVector& perLevel = cost.asValueVector();
    // A cost that is not a list applies to every level alike: the cost of level 1 times the number
    // learned.
    if (cost.getType() != Value::Type::VECTOR || perLevel.empty()) {
        return static_cast<long long>(learned) * BQUtils::getIntForLevel(1, cost);
    }
    // With costs 1, 2, 3 and 5 levels learned, the loop adds 1 + 2 + 3 = 6 and the two levels past
    // the list add 2 * 3, giving 12. The products are taken in long long so that a huge saved
    // level does not overflow an int.
    const int listed = std::min(learned, static_cast<int>(perLevel.size()));
    long long total = 0;
    for (int level = 1; level <= listed; ++level) total += BQUtils::getIntForLevel(level, cost);
    return total + static_cast<long long>(learned - listed) * perLevel.back().asInt();
}

} // namespace

BQGameHeroes* BQGameHeroes::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQGameHeroes();
    return s_instance;
}

void BQGameHeroes::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

BQGameHeroes::BQGameHeroes()
{
    // The id table must be filled before readSettings, which looks up every character's index in
    // it.
    for (int index = 0; index < kHeroCount; ++index) _heroIndices[kHeroIds[index]] = index;
    readSettings();
}

void BQGameHeroes::readSettings()
{
    // Assigned first because newState, called in the loop below, reads "level_xp" from _settings
    // through getLevelXp.
    _settings = BQUtils::getMetagameSettings("heroes").asValueMap();
    _configs.clear();
    _states.clear();
    for (const Value& character : BQUtils::getValue(_settings, "characters").asValueVector()) {
        const ValueMap& config = character.asValueMap();
        const std::string type = BQUtils::getValue(config, "type").asString();
        const int index = getHeroIndex(type);
        if (index < 0) {
            engine::log("ERROR: BQGameHeroes: character \"%s\" is not a hero id; skipped", type.c_str());
            continue;
        }
        // Two characters of the same type share an index, so the later entry replaces both the
        // configuration and the state of the earlier one.
        _configs[index] = config;
        _states[index] = std::make_shared<ValueMap>(newState(config));
    }
    // The setter is virtual, but during construction this class's own version runs, not an
    // override.
    setSelectedHero(0);
}

// Builds a new game's state for one configuration. The experience is the least the starting level
// needs, so level and experience agree from the start: a "starting_level" of 3 takes entry 2 of
// "level_xp".
ValueMap BQGameHeroes::newState(const ValueMap& config) const
{
    const int level = has(config, "starting_level") ? BQUtils::getValue(config, "starting_level").asInt() : 1;
    ValueVector skills;
    for (const Value& skill : BQUtils::getValue(config, "upgradable_skills").asValueVector()) {
        skills.emplace_back(ValueMap{{"key", Value(BQUtils::getValue(skill.asValueMap(), "key").asString())}, {"level", Value(0)}});
    }
    // "selected" starts false for every hero, hero 0 included. Until selectHero or a loaded save
    // sets a flag, only _selectedHero tells which hero is chosen.
    return ValueMap{{"level", Value(level)},      {"xp", Value(getLevelXp(level))}, {"selected", Value(false)},
                    {"new", Value(false)},        {"skills", Value(skills)}};
}

// For reading only. The reference should not be kept across a change or a reset, as either may put
// another record in its place.
const ValueMap& BQGameHeroes::stateOf(int index) const
{
    const auto state = _states.find(index);
    return state == _states.end() ? engine::ValueMapNull : *state->second;
}

ValueMap* BQGameHeroes::mutableState(int index, const char* operation)
{
    if (ValueMap* state = ownState(index)) return state;
    engine::log("ERROR: BQGameHeroes::%s: no hero %d in the settings", operation, index);
    return nullptr;
}

// Every change to an existing state goes through here, as the record may still be shared with a
// pending save. Fetch the pointer anew for each operation: writing through one kept from before
// getSaveDataLater would alter the snapshot that call took.
ValueMap* BQGameHeroes::ownState(int index)
{
    const auto state = _states.find(index);
    return state == _states.end() ? nullptr : BQSharedRecord::own(state->second);
}

const ValueMap& BQGameHeroes::configOf(int index) const
{
    const auto config = _configs.find(index);
    return config == _configs.end() ? engine::ValueMapNull : config->second;
}

// Looks in the configuration, where "cost", "max_level" and "texts" are. The skill entries in the
// state hold just "key" and "level", and the shared key links the two.
const ValueMap* BQGameHeroes::upgradableSkill(int index, const std::string& skillKey) const
{
    return findSkill(BQUtils::getValue(configOf(index), "upgradable_skills").asValueVector(), skillKey);
}

int BQGameHeroes::getHeroIndex(const std::string& id) const
{
    const auto it = _heroIndices.find(id);
    return it == _heroIndices.end() ? -1 : it->second;
}

std::string BQGameHeroes::getHeroKey(int index) const
{
    return index >= 0 && index < kHeroCount ? kHeroIds[index] : "";
}

int BQGameHeroes::getHeroIndexByUnit(const std::string& unitKey) const
{
    for (const auto& config : _configs) {
        if (BQUtils::getValue(config.second, "unit").asString() == unitKey) return config.first;
    }
    return -1;
}

const ValueMap& BQGameHeroes::getHeroConfig(int index) const
{
    return configOf(index);
}

// The raw settings list, which still includes characters that readSettings skipped for an unknown
// id; its positions are not hero indices.
const ValueVector& BQGameHeroes::getCharacters() const
{
    return BQUtils::getValue(_settings, "characters").asValueVector();
}

const ValueMap& BQGameHeroes::getUiConfig() const
{
    return BQUtils::getValue(_settings, "ui").asValueMap();
}

// An unknown index is logged and leaves both the present selection and the save request untouched.
void BQGameHeroes::selectHero(int index)
{
    ValueMap* chosen = mutableState(index, "selectHero");
    if (chosen == nullptr) return;
    requestSave();
    // The old flag is cleared before the new one is set. When the hero is already the selected
    // one, both writes reach the same state, and the other order would leave it unselected.
    if (ValueMap* current = ownState(getSelectedHero())) (*current)["selected"] = Value(false);
    (*chosen)["selected"] = Value(true);
    setSelectedHero(index);
}

Value BQGameHeroes::getSelectedHeroUnit() const
{
    return BQUtils::getValue(configOf(getSelectedHero()), "unit");
}

std::string BQGameHeroes::getSelectedHeroUnitName() const
{
    return getSelectedHeroUnit().asString();
}

std::string BQGameHeroes::getSelectedHeroMapButton() const
{
    return BQUtils::getValue(configOf(getSelectedHero()), "map_button").asString();
}

bool BQGameHeroes::isHeroUnlocked(int index) const
{
    // A hero that no level reward names is the player's from the start.
    BQGameProgress* progress = BQGameProgress::getInstance();
    return progress->isHeroUnlocked(index) || progress->getHeroUnlockLevel(index) == -1;
}

int BQGameHeroes::getLevel(int index) const
{
    return BQUtils::getValue(stateOf(index), "level").asInt();
}

void BQGameHeroes::setLevel(int index, int level)
{
    if (ValueMap* state = mutableState(index, "setLevel")) (*state)["level"] = Value(level);
}

int BQGameHeroes::getXp(int index) const
{
    return BQUtils::getValue(stateOf(index), "xp").asInt();
}

void BQGameHeroes::setXp(int index, int xp)
{
    if (ValueMap* state = mutableState(index, "setXp")) (*state)["xp"] = Value(xp);
}

// Shared by the two experience readers, which differ only in the entry they ask for; reader is
// their name for the log.
int BQGameHeroes::levelXpEntry(int wanted, const char* reader) const
{
    const ValueVector& thresholds = BQUtils::getValue(_settings, "level_xp").asValueVector();
    if (thresholds.empty()) {
        engine::log("ERROR: BQGameHeroes::%s: \"level_xp\" is empty", reader);
        return 0;
    }
    const int last = static_cast<int>(thresholds.size()) - 1;
    // With 10 thresholds the valid entries are 0 to 9: asking for 10 reads entry 9 and asking for
    // -1 reads entry 0, each with a log line.
    const int used = wanted < 0 ? 0 : (wanted > last ? last : wanted);
    if (used != wanted) {
        engine::log("ERROR: BQGameHeroes::%s: no \"level_xp\" entry %d; entry %d read", reader, wanted, used);
    }
    return thresholds[static_cast<std::size_t>(used)].asInt();
}

// Levels count from 1 and entries from 0, so level 1 reads entry 0.
int BQGameHeroes::getLevelXp(int level) const
{
    return levelXpEntry(level - 1, "getLevelXp");
}

// For a hero at the last listed level there is no next entry: the clamp gives the same threshold
// as getLevelXp, so a caller must not expect a larger number there.
int BQGameHeroes::getNextLevelXp(int level) const
{
    return levelXpEntry(level, "getNextLevelXp");
}

// -1 sets a missing skill apart from one present but not yet learned, which is level 0.
int BQGameHeroes::getSkillLevel(int index, const std::string& skillKey) const
{
    const ValueMap* skill = findSkill(BQUtils::getValue(stateOf(index), "skills").asValueVector(), skillKey);
    return skill == nullptr ? -1 : BQUtils::getValue(*skill, "level").asInt();
}

// Stores the level as given: neither the free points nor "max_level" is checked here, so a caller
// that sells levels must test them first.
void BQGameHeroes::setSkillLevel(int index, const std::string& skillKey, int level)
{
    requestSave();
    ValueMap* state = ownState(index);
    if (state == nullptr) return;
    ValueMap* skill = findSkill((*state)["skills"].asValueVector(), skillKey);
    if (skill != nullptr) (*skill)["level"] = Value(level);
}

// No points need handing back: getAvailableSkillPoints derives them from the learned levels, so
// setting these to 0 frees them all.
void BQGameHeroes::resetSkills(int index)
{
    requestSave();
    ValueMap* state = ownState(index);
    if (state == nullptr) return;
    for (Value& skill : (*state)["skills"].asValueVector()) {
        if (skill.getType() == Value::Type::MAP) skill.asValueMap()["level"] = Value(0);
    }
}

Value BQGameHeroes::getSkillCost(int index, const std::string& skillKey) const
{
    const ValueMap* skill = upgradableSkill(index, skillKey);
    return skill == nullptr ? Value() : BQUtils::getValue(*skill, "cost");
}

int BQGameHeroes::getLevelRewardPoints(int levels) const
{
    int points = 0;
    const ValueVector& rewards = BQUtils::getValue(_settings, "level_reward").asValueVector();
    // Levels past the end of the list grant nothing more: with rewards 1, 1, 2 both level 3 and
    // level 8 give 4 points. Zero or negative levels give 0.
    for (int i = 0; i < levels && i < static_cast<int>(rewards.size()); ++i) {
        points += rewards[static_cast<std::size_t>(i)].asInt();
    }
    return points;
}

// Worked out afresh on each call, so a change to the hero's level, a skill level or the settings
// shows at once. A level 3 hero with rewards 1, 1, 2 has earned 4 points; two learned levels
// costing 1 and 2 leave 1.
int BQGameHeroes::getAvailableSkillPoints(int index) const
{
    const ValueMap& state = stateOf(index);
    long long points = getLevelRewardPoints(BQUtils::getValue(state, "level").asInt());
    for (const Value& skill : BQUtils::getValue(state, "skills").asValueVector()) {
        const std::string key = BQUtils::getValue(skill.asValueMap(), "key").asString();
        points -= costOfLevels(getSkillCost(index, key), BQUtils::getValue(skill.asValueMap(), "level").asInt());
    }
    // The result can be negative when the learned levels cost more than the hero's level grants,
    // for example after the settings changed under an old save. The clamp keeps extreme totals
    // from wrapping when narrowed to int.
    return static_cast<int>(std::clamp<long long>(points, INT_MIN, INT_MAX));
}

// The points are computed once and each skill is tested against all of them, so true means that at
// least one upgrade can be paid for, not that several can be bought together.
bool BQGameHeroes::canUpgradeAnySkill(int index) const
{
    const int points = getAvailableSkillPoints(index);
    for (const Value& skill : BQUtils::getValue(stateOf(index), "skills").asValueVector()) {
        const std::string key = BQUtils::getValue(skill.asValueMap(), "key").asString();
        const int learned = BQUtils::getValue(skill.asValueMap(), "level").asInt();
        const ValueMap* upgradable = upgradableSkill(index, key);
        const int maxLevel = upgradable != nullptr && has(*upgradable, "max_level")
                                 ? BQUtils::getValue(*upgradable, "max_level").asInt()
                                 : kDefaultSkillMaxLevel;
        // A skill at its cap is passed over before its cost is read, since a cost list may have no
        // entry for a level beyond the cap.
        if (learned >= maxLevel) continue;
        // Only the next level's own cost counts, as the levels already learned were taken off the
        // points: a skill at level 1 with costs 1, 2, 3 needs 2 free points.
        if (points >= BQUtils::getIntForLevel(learned + 1, getSkillCost(index, key))) return true;
    }
    return false;
}

// The level number is itself the entry, without the minus one of getLevelXp, so level 0 reads
// entry 0.
int BQGameHeroes::getHeroStageLevel(int levelNumber) const
{
    const ValueVector& levels = BQUtils::getValue(_settings, "hero_stage_level").asValueVector();
    if (levels.empty()) {
        engine::log("ERROR: BQGameHeroes::getHeroStageLevel: \"hero_stage_level\" is empty");
        return 0;
    }
    if (levelNumber < 0) {
        engine::log("ERROR: BQGameHeroes::getHeroStageLevel: level %d; entry 0 read", levelNumber);
        return levels.front().asInt();
    }
    // Reading past the end is expected and not logged: with 5 entries, level 12 uses entry 4.
    if (levelNumber >= static_cast<int>(levels.size())) return levels.back().asInt();
    return levels[static_cast<std::size_t>(levelNumber)].asInt();
}

// Distance is the count of levels between hero and reference, without a sign; the caller picks the
// bottom or top list by the side the hero is on. Zero or a negative distance gives the neutral
// factor 1.
float BQGameHeroes::multiplier(const char* list, int distance) const
{
    const ValueVector& factors = BQUtils::getValue(_settings, list).asValueVector();
    if (factors.empty() || distance < 1) return 1.0f;
    // With factors 0.9 and 0.8, distance 1 reads 0.9, distance 2 reads 0.8, and distance 3 asks
    // for entry 2 and falls back to the last, 0.8.
    const std::size_t wanted = static_cast<std::size_t>(distance - 1);
    return (wanted < factors.size() ? factors[wanted] : factors.back()).asFloat();
}

float BQGameHeroes::getMultiplierBottom(int distance) const
{
    return multiplier("hero_multipliers_bottom", distance);
}

float BQGameHeroes::getMultiplierTop(int distance) const
{
    return multiplier("hero_multipliers_top", distance);
}

ValueVector BQGameHeroes::getPassiveSkills(int index) const
{
    return BQUtils::getValue(configOf(index), "passive_skills").asValueVector();
}

ValueVector BQGameHeroes::getUpgradableOnLevelUp(int index) const
{
    return BQUtils::getValue(configOf(index), "upgradable_on_level_up").asValueVector();
}

ValueMap BQGameHeroes::getStats(int index) const
{
    return BQUtils::getValue(configOf(index), "stats").asValueMap();
}

std::string BQGameHeroes::getDamageIcon(int index) const
{
    return BQUtils::getValue(configOf(index), "damage_icon").asString();
}

std::string BQGameHeroes::getClassText(int index) const
{
    return BQUtils::getValue(configOf(index), "class_text").asString();
}

std::string BQGameHeroes::getNameText(int index) const
{
    return BQUtils::getValue(configOf(index), "name_text").asString();
}

std::string BQGameHeroes::getDescriptionText(int index) const
{
    return BQUtils::getValue(configOf(index), "description_text").asString();
}

ValueMap BQGameHeroes::getSkillTexts(int index, const std::string& skillKey, int level) const
{
    const ValueMap* skill = upgradableSkill(index, skillKey);
    if (skill == nullptr) return BQUtils::getValue(getUiConfig(), "empty_texts").asValueMap();
    return BQUtils::getMapForLevel(level, BQUtils::getValue(*skill, "texts"));
}

bool BQGameHeroes::isHeroNew(int index) const
{
    return BQUtils::getValue(stateOf(index), "new").asBool();
}

void BQGameHeroes::setHeroNew(int index)
{
    if (ValueMap* state = mutableState(index, "setHeroNew")) (*state)["new"] = Value(true);
}

void BQGameHeroes::clearHeroNew(int index)
{
    if (ValueMap* state = mutableState(index, "clearHeroNew")) (*state)["new"] = Value(false);
}

bool BQGameHeroes::hasNewHero() const
{
    for (const auto& state : _states) {
        if (BQUtils::getValue(*state.second, "new").asBool()) return true;
    }
    return false;
}

// Builds the same snapshot as the deferred save and runs it at once, so both ways of saving give
// the same layout.
ValueMap BQGameHeroes::getSaveData() const
{
    return getSaveDataLater()();
}

std::function<ValueMap()> BQGameHeroes::getSaveDataLater() const
{
    BQSharedRecord::Snapshot states;
    states.reserve(_states.size());
    // Copies the pointers and not the maps, which keeps this step cheap. It must run on the thread
    // that changes the heroes, as _states is read here; only the returned function is meant for
    // elsewhere.
    for (const auto& state : _states) states.emplace_back(getHeroKey(state.first), state.second);
    return BQSharedRecord::later(std::move(states));
}

// Lays the save over the present states instead of replacing them, so a hero the save lacks keeps
// what it has. Call resetSaveData first when nothing of an earlier game may remain.
void BQGameHeroes::loadSaveData(const ValueMap& data)
{
    // In index order, so that a save with two heroes marked selected always ends on the same one.
    for (int index = 0; index < kHeroCount; ++index) {
        const auto saved = data.find(kHeroIds[index]);
        if (saved == data.end()) continue;
        ValueMap* state = ownState(index);
        if (state == nullptr) {
            engine::log("BQGameHeroes: saved hero \"%s\" is not in the settings; ignored", kHeroIds[index]);
            continue;
        }
        const ValueMap& from = saved->second.asValueMap();
        ValueMap& to = *state;
        to["level"] = Value(BQUtils::getValue(from, "level").asInt());
        to["xp"] = Value(BQUtils::getValue(from, "xp").asInt());
        to["selected"] = Value(BQUtils::getValue(from, "selected").asBool());
        to["new"] = Value(BQUtils::getValue(from, "new").asBool());
        // The loop walks the state's skills, not the saved ones, so the settings decide which
        // skills exist. If the save has A at 2 and B at 1 and the settings now list A and C, then
        // A becomes 2, C keeps its level and B is dropped.
        if (has(from, "skills") && has(to, "skills")) {
            const ValueVector& savedSkills = BQUtils::getValue(from, "skills").asValueVector();
            for (Value& skill : to["skills"].asValueVector()) {
                ValueMap& current = skill.asValueMap();
                const ValueMap* match = findSkill(savedSkills, BQUtils::getValue(current, "key").asString());
                if (match != nullptr) current["level"] = Value(BQUtils::getValue(*match, "level").asInt());
            }
        }
        // A save that marks no hero leaves the selection as it was before the load.
        if (BQUtils::getValue(to, "selected").asBool()) setSelectedHero(index);
    }
}

void BQGameHeroes::resetSaveData()
{
    // The configurations read at construction stand; only the states go back to a new game's.
    _states.clear();
    // Fresh records are made instead of clearing the old ones in place, so a save still holding
    // the former states writes them unchanged.
    for (const auto& [index, config] : _configs) _states[index] = std::make_shared<ValueMap>(newState(config));
    setSelectedHero(0);
}
