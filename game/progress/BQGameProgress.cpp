/*
 * Turns the campaign's progress into what the player may use, by replaying the level reward list
 * from entry 0 up to a given level. A replay clears the old unlocks, lets applyLevelReward gather
 * towers, heroes, upgrade points and the tower level limit, then has firstTowerKeys turn the
 * unlocked towers and that limit into buildable keys. A challenge mode can swap that key set for
 * another and put it back later. Only the gems are saved, so the unlocks depend on the campaign's
 * records being in place before a replay.
 */
#include "game/progress/BQGameProgress.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/Log.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/app/BQUtils.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameSave.h"

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

BQGameProgress* s_instance = nullptr;

// Shares its signature with heroIndexOf, so unlockKeys and unlockLevelOf can treat towers and
// heroes alike through a function pointer.
int towerIndexOf(const std::string& key)
{
    return BQTowerMetagameData::getInstance()->getTowerIndex(key);
}

int heroIndexOf(const std::string& key)
{
    return BQGameHeroes::getInstance()->getHeroIndex(key);
}

// Uses find because operator[] would insert an entry for an absent index and does not work on a
// const map.
bool isSet(const std::map<int, bool>& flags, int index)
{
    const auto it = flags.find(index);
    return it != flags.end() && it->second;
}

// Marks each known key's index; a key the store does not know would land at -1, where it means nothing.
void unlockKeys(const Value& keys, std::map<int, bool>& unlocked, int (*indexOf)(const std::string&),
                const char* what)
{
    for (const Value& key : keys.asValueVector()) {
        const int index = indexOf(key.asString());
        if (index < 0) {
            engine::log("ERROR: BQGameProgress: the reward unlocks the unknown %s \"%s\"; skipped", what,
                        key.asString().c_str());
            continue;
        }
        unlocked[index] = true;
    }
}

} // namespace

BQGameProgress* BQGameProgress::getInstance()
{
    // s_instance is set only once the constructor has returned, so nothing the constructor calls
    // may come back here.
    if (s_instance == nullptr) s_instance = new BQGameProgress();
    return s_instance;
}

void BQGameProgress::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

BQGameProgress::BQGameProgress()
{
    readLevelRewards();
    // With no completed level the -1 becomes 0, so a new player still gets the reward of entry 0.
    const int last = BQGameCampaign::getInstance()->getLastCompletedCampaignLevel();
    refreshLevelRewards(last < 0 ? 0 : last);
}

void BQGameProgress::readLevelRewards()
{
    _levelRewards = BQUtils::getMetagameSettings("level_rewards").asValueMap();
}

// The reference points into _levelRewards and must not be kept across readLevelRewards, which
// replaces that map.
const ValueVector& BQGameProgress::rewards() const
{
    return BQUtils::getValue(_levelRewards, "rewards").asValueVector();
}

void BQGameProgress::addGems(int amount)
{
    // The balance changes before the events go out, so listeners that call getGems read the new
    // amount.
    _gems += amount;
    engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
    events->dispatchCustomEvent("on_gems_change");
    events->dispatchCustomEvent("refresh_shop_alert");
    BQGameSave::getInstance()->setSaveRequested(true);
}

void BQGameProgress::refreshLevelRewards(int level)
{
    _maxTowerUnlock = 0;
    _upgradePoints = 0;
    _quickMenuBottomUnlocked = false;
    _unlockedTowers.clear();
    _availableTowerKeys.clear();
    _unlockedHeroes.clear();
    const ValueVector& list = rewards();
    // The level itself is included: level 2 applies entries 0, 1 and 2. A level past the end
    // applies the whole list.
    for (int entry = 0; entry <= level && entry < static_cast<int>(list.size()); ++entry) {
        applyLevelReward(list[static_cast<std::size_t>(entry)].asValueMap());
    }
    // Has to follow the loop, because a later entry can raise the limit for towers unlocked
    // earlier.
    _availableTowerKeys = firstTowerKeys(_maxTowerUnlock);
}

// A count of 2 takes the first two keys of a four-key list; a shorter list gives all it has, and 0
// gives none.
std::map<std::string, bool> BQGameProgress::firstTowerKeys(int count) const
{
    std::map<std::string, bool> keys;
    for (const auto& tower : _unlockedTowers) {
        if (!tower.second) continue;
        const ValueMap& config = BQTowerMetagameData::getInstance()->getTowerConfig(tower.first);
        const ValueVector& levels = BQUtils::getValue(config, "towers").asValueVector();
        for (int level = 0; level < count && level < static_cast<int>(levels.size()); ++level) {
            keys[levels[static_cast<std::size_t>(level)].asString()] = true;
        }
    }
    return keys;
}

// Points add up, so applying an entry twice counts them twice. The buildable keys are not rebuilt
// here; refreshLevelRewards does that.
void BQGameProgress::applyLevelReward(const ValueMap& reward)
{
    _upgradePoints += BQUtils::getValue(reward, "upgrade_points").asInt();
    const Value& maxTowerUnlock = BQUtils::getValue(reward, "max_tower_unlock");
    // An entry without the setting keeps the earlier limit: 1, absent, 3 gives 1, 1, 3.
    if (maxTowerUnlock.getType() != Value::Type::NONE) _maxTowerUnlock = maxTowerUnlock.asInt();
    unlockKeys(BQUtils::getValue(reward, "tower_unlocks"), _unlockedTowers, towerIndexOf, "tower");
    unlockKeys(BQUtils::getValue(reward, "heroes_unlocks"), _unlockedHeroes, heroIndexOf, "hero");
    const Value& bottom = BQUtils::getValue(reward, "unlock_quickmenu_bottom");
    if (bottom.getType() != Value::Type::NONE) _quickMenuBottomUnlocked = bottom.asBool();
}

// Worked out on each call, so it follows upgrade changes at once; 5 earned and 7 spent gives -2.
int BQGameProgress::getFreeUpgradePoints() const
{
    return _upgradePoints - static_cast<int>(BQGameUpgrades::getInstance()->getSpentPoints());
}

bool BQGameProgress::isTowerUnlocked(int towerIndex) const
{
    return isSet(_unlockedTowers, towerIndex);
}

bool BQGameProgress::isTowerKeyUnlocked(const std::string& towerKey) const
{
    const auto it = _availableTowerKeys.find(towerKey);
    return it != _availableTowerKeys.end() && it->second;
}

bool BQGameProgress::isHeroUnlocked(int heroIndex) const
{
    return isSet(_unlockedHeroes, heroIndex);
}

// The earliest entry naming the key wins; a match in entry 0 returns 1.
int BQGameProgress::unlockLevelOf(const char* listKey, int index, int (*indexOf)(const std::string&)) const
{
    const ValueVector& list = rewards();
    for (std::size_t entry = 0; entry < list.size(); ++entry) {
        for (const Value& key : BQUtils::getValue(list[entry].asValueMap(), listKey).asValueVector()) {
            if (indexOf(key.asString()) == index) return static_cast<int>(entry) + 1;
        }
    }
    return -1;
}

int BQGameProgress::getTowerUnlockLevel(int towerIndex) const
{
    return unlockLevelOf("tower_unlocks", towerIndex, towerIndexOf);
}

int BQGameProgress::getHeroUnlockLevel(int heroIndex) const
{
    return unlockLevelOf("heroes_unlocks", heroIndex, heroIndexOf);
}

bool BQGameProgress::hasLevelReward(int level) const
{
    const ValueVector& list = rewards();
    if (level < 0 || level >= static_cast<int>(list.size())) return false;
    const Value& entry = list[static_cast<std::size_t>(level)];
    return entry.getType() == Value::Type::MAP && !entry.asValueMap().empty();
}

ValueMap BQGameProgress::getLevelReward(int level) const
{
    const ValueVector& list = rewards();
    if (level < 0 || level >= static_cast<int>(list.size())) return ValueMap();
    return list[static_cast<std::size_t>(level)].asValueMap();
}

void BQGameProgress::applyModeRules(const ValueMap& rules)
{
    const Value& maxTowerLevel = BQUtils::getValue(rules, "max_tower_level");
    if (maxTowerLevel.getType() == Value::Type::NONE) return;
    // Imposing again before a restore must not keep the restricted keys aside in place of the full ones.
    if (_savedTowerKeys.empty()) _savedTowerKeys = _availableTowerKeys;
    // Built from the unlocked towers, not from the current keys, so the mode's limit replaces
    // _maxTowerUnlock instead of adding to it.
    _availableTowerKeys = firstTowerKeys(maxTowerLevel.asInt());
}

void BQGameProgress::restoreTowerLevels()
{
    // Copying an empty set back would leave no tower level buildable.
    if (_savedTowerKeys.empty()) return;
    _availableTowerKeys = _savedTowerKeys;
    _savedTowerKeys.clear();
}

ValueMap BQGameProgress::getSaveData() const
{
    return ValueMap{{"gems", Value(_gems)}};
}

// Sets the balance directly, without events or a save request, and leaves the unlocks as they are.
void BQGameProgress::loadSaveData(const ValueMap& data)
{
    _gems = BQUtils::getValue(data, "gems").asInt();
}

// Reads the campaign's records, so the campaign must be reset first.
void BQGameProgress::resetSaveData()
{
    _upgradePoints = 0;
    readLevelRewards();
    const int last = BQGameCampaign::getInstance()->getLastFinishedLevel();
    refreshLevelRewards(last < 0 ? 0 : last);
}
