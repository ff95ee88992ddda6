// BQGameUpgrades: the thirty permanent upgrades with their cost and whether each is bought, the effect
// values the game reads when one is active, and the exchange of the choices with the save.
#pragma once

#include "engine/foundation/Value.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class BQGameUpgrades {
public:
    // Created on first use from "upgrades_settings.plist" and "metagame_settings.plist" "upgrades".
    static BQGameUpgrades* getInstance();
    static void destroyInstance();

    // The fixed index of an upgrade id; 0 for an unknown id.
    int getUpgradeIndex(const std::string& id) const;
    // False for an index without an upgrade.
    bool isUpgradeActive(int index) const;
    bool hasActiveUpgrades() const;
    // The summed cost of the active upgrades.
    unsigned int getSpentPoints() const;
    // Requests a save and posts "on_upgrade_points_change"; an index without an upgrade is ignored.
    void setUpgradeActive(int index, bool active);
    // Every upgrade inactive, one save request and one "on_upgrade_points_change".
    void refundAll();

    // Effect values, whether or not their upgrade is active; 0 (or empty) when the settings lack them.
    float getWarRationsIncreaseHealth() const;
    float getGoblinTargetingSystemIncreaseRange() const;
    float getBiggerBombsIncreaseRange() const;
    float getBlitzTacticsGoldRewardMultiplier() const;
    float getMerchantSalePercent() const;
    float getSupremeArchitectsIncrement() const;
    float getRunesOfPowersChance() const;
    engine::ValueMap getDeathRayCoils() const;
    float getBackToBattleMultiplier() const;
    float getIronWillMultiplier() const;
    float getSpecialTrainingMultiplier() const;
    float getOneManArmyMultiplier() const;
    float getSecondWindChance() const;
    float getShieldProtection() const;
    float getUltimatePowerMultiplier() const;

    // The settings store's hook after it restored the tower settings; the upgrades change nothing there.
    void applyToTowers();

    // Upgrade id to its state {"type", "active", "cost"}.
    engine::ValueMap getSaveData() const;
    // getSaveData() built later, on any thread: the states as they are now, shared until one of them changes.
    std::function<engine::ValueMap()> getSaveDataLater() const;
    // Takes only "active" of known ids; cost and type stay those of the settings.
    void loadSaveData(const engine::ValueMap& data);
    // Reads the settings again: every upgrade inactive.
    void resetSaveData();

private:
    BQGameUpgrades();
    void readSettings();
    void parseUpgrades(const engine::ValueVector& upgrades);
    float effect(const char* key) const;
    void changed();

    engine::ValueMap _effects;
    // Shared with the saves on their way; a state still shared is copied before it changes.
    std::map<int, std::shared_ptr<engine::ValueMap>> _states;
    std::map<std::string, int> _ids;
};
