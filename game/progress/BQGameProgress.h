// BQGameProgress: the meta-game state outside the rooms' stores: gems, game mode and what the level
// rewards unlocked. So far a new game has the default towers and the first hero unlocked and the
// fifth tower slot locked; rewards are applied one at a time.
#pragma once

#include "engine/foundation/Value.h"

#include <set>
#include <string>

class BQGameProgress {
public:
    static BQGameProgress* getInstance();
    static void destroyInstance();

    // 0 campaign, 1 heroic, 2 iron.
    int getGameMode() const { return _gameMode; }
    void setGameMode(int mode) { _gameMode = mode; }

    int getGems() const { return _gems; }
    // Negative to spend, unbounded; posts "on_gems_change" then "refresh_shop_alert" and requests a save.
    void addGems(int amount);

    bool isTowerUnlocked(int towerIndex) const { return _unlockedTowers.count(towerIndex) != 0; }
    // A tower level key among the first levels (as many as the rewards allow) of an unlocked tower kind.
    bool isTowerLevelUnlocked(const std::string& towerLevelKey) const;
    bool isHeroUnlocked(int heroIndex) const { return _unlockedHeroes.count(heroIndex) != 0; }
    // The fifth build-menu slot.
    bool isQuickMenuBottomUnlocked() const { return _quickMenuBottomUnlocked; }
    int getUpgradePoints() const { return _upgradePoints; }

    // Applies one level reward: "upgrade_points" (added), "max_tower_unlock" (replaced), "tower_unlocks"
    // (tower keys) and "unlock_quickmenu_bottom" (replaced).
    void applyLevelReward(const engine::ValueMap& reward);

private:
    BQGameProgress();

    // How many levels of each unlocked tower may be built; every level until a reward says otherwise.
    int _maxTowerUnlock = -1;
    int _upgradePoints = 0;
    int _gems = 0;
    std::set<int> _unlockedTowers;
    std::set<int> _unlockedHeroes;
    bool _quickMenuBottomUnlocked = false;
    int _gameMode = 0;
};
