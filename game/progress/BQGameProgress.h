// BQGameProgress: the meta-game state outside the rooms' stores: gems, game mode and what the level
// rewards unlocked. First cut: the default towers and the first hero are unlocked, the fifth tower slot
// is locked, and only the gems and the game mode change.
#pragma once

#include <set>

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
    bool isHeroUnlocked(int heroIndex) const { return _unlockedHeroes.count(heroIndex) != 0; }
    // The fifth build-menu slot.
    bool isQuickMenuBottomUnlocked() const { return _quickMenuBottomUnlocked; }

private:
    BQGameProgress();

    int _gems = 0;
    std::set<int> _unlockedTowers;
    std::set<int> _unlockedHeroes;
    bool _quickMenuBottomUnlocked = false;
    int _gameMode = 0;
};
