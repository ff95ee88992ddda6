// BQGameProgress: the meta-game state outside the rooms' stores: the gem wallet, the game mode, and what
// the level rewards ("metagame_settings.plist" "level_rewards") unlocked up to the last completed level.
#pragma once

#include "engine/foundation/Value.h"

#include <map>
#include <string>

class BQGameProgress {
public:
    static BQGameProgress* getInstance();
    static void destroyInstance();

    int getGems() const { return _gems; }
    // Negative to spend, unbounded; posts "on_gems_change" then "refresh_shop_alert" and requests a save.
    void addGems(int amount);

    // 0 campaign, 1 heroic, 2 iron.
    int getGameMode() const { return _gameMode; }
    void setGameMode(int mode) { _gameMode = mode; }

    // Rebuilds the unlocks from reward entries 0 to level; the gems, the mode and a mode's kept keys stay.
    void refreshLevelRewards(int level);
    // One entry: "upgrade_points" added, "max_tower_unlock" replaced, "tower_unlocks" and "heroes_unlocks"
    // (keys) unlocked, "unlock_quickmenu_bottom" replaced. Unknown keys are skipped.
    void applyLevelReward(const engine::ValueMap& reward);
    // Upgrade points earned minus those the active upgrades cost; negative when points were taken away.
    int getFreeUpgradePoints() const;

    bool isTowerUnlocked(int towerIndex) const;
    // A tower kind (level) that may be built now.
    bool isTowerKeyUnlocked(const std::string& towerKey) const;
    bool isHeroUnlocked(int heroIndex) const;
    // The fifth build-menu slot.
    bool isQuickMenuBottomUnlocked() const { return _quickMenuBottomUnlocked; }
    // The stage number (entry position + 1) whose reward unlocks the tower or hero; -1 when none does.
    int getTowerUnlockLevel(int towerIndex) const;
    int getHeroUnlockLevel(int heroIndex) const;
    // Whether the reward list has a non-empty map at that position.
    bool hasLevelReward(int level) const;
    // A copy of the entry; empty past the end.
    engine::ValueMap getLevelReward(int level) const;

    // A challenge mode's "max_tower_level": only the first levels of each unlocked tower may be built;
    // the keys available before are kept aside.
    void applyModeRules(const engine::ValueMap& rules);
    // Brings back the keys kept aside by applyModeRules.
    void restoreTowerLevels();
    // A challenge's tower levels are in force and the keys available before are kept aside.
    bool isKeepingTowerLevels() const { return !_savedTowerKeys.empty(); }

    // {"gems"}.
    engine::ValueMap getSaveData() const;
    void loadSaveData(const engine::ValueMap& data);
    // The unlocks rebuilt for the (reset) campaign; the gems stay.
    void resetSaveData();

private:
    BQGameProgress();
    void readLevelRewards();
    const engine::ValueVector& rewards() const;
    int unlockLevelOf(const char* listKey, int index, int (*indexOf)(const std::string&)) const;
    // The first count keys of every unlocked tower's levels list.
    std::map<std::string, bool> firstTowerKeys(int count) const;

    engine::ValueMap _levelRewards;
    int _maxTowerUnlock = 0;
    int _upgradePoints = 0;
    int _gems = 0;
    std::map<int, bool> _unlockedTowers;
    std::map<std::string, bool> _availableTowerKeys;
    std::map<std::string, bool> _savedTowerKeys;
    std::map<int, bool> _unlockedHeroes;
    bool _quickMenuBottomUnlocked = false;
    int _gameMode = 0;
};
