// BQGameAchievements: the 75 achievements: their definitions ("metagame_settings.plist" "achievements"),
// one progress record each, earning with its report and in-level banner, and the gem awards.
#pragma once

#include "engine/foundation/Value.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class BQLevelFonts;

class BQGameAchievements {
public:
    static constexpr int kCount = 75;
    // Vertical distance between banners shown at the same time.
    static constexpr float kBannerSpacing = 90.0f;

    static BQGameAchievements* getInstance();
    static void destroyInstance();

    // -1 for an identifier outside the table.
    int getAchievementIndex(const std::string& id) const;
    bool hasAchievement(const std::string& id) const;

    // Adds to the quantity (clamped to the needed one) and earns the achievement, with its banner, once
    // the quantity is reached. Identifiers outside the table and untracked achievements are ignored.
    void addProgress(int index, int amount);
    void addProgress(const std::string& id, int amount);
    // One identifier, or each identifier of a list.
    void addProgress(const engine::Value& ids, int amount);
    // Marks it earned, saves, reports it and, when asked and a level is running, shows its banner.
    void earn(int index, bool showBanner);
    void earn(const std::string& id, bool showBanner);

    bool isEarned(int index) const;
    bool isEarned(const std::string& id) const;
    bool isAwardCollected(int index) const;
    // Pays the award once.
    void collectAward(int index);
    // "reward" times the remote multiplier, truncated, rounded down to a multiple of 5; never negative.
    int getAwardGems(int index) const;
    int getQuantityCurrent(int index) const;
    // "quantity_needed"; 1 when the definition has none.
    int getQuantityNeeded(int index) const;
    int getIcon(int index) const;
    std::string getId(int index) const;
    // Seconds between the earning and the banner's entrance.
    float getDelay(int index) const;
    // Values already counted (a touchable object keeps its level there, so each level counts once).
    engine::ValueVector getConditions(int index) const;
    // Appends a counted value and requests a save.
    void addCondition(int index, const engine::Value& value);
    // Clears the quantity and the conditions; earned and collected stay.
    void resetProgress(int index);
    void resetProgress(const std::string& id);
    void resetProgress(const engine::Value& ids);

    // The "data" list, in the achievements room's order.
    engine::ValueVector getDefinitions() const;
    engine::ValueMap getUiSettings() const;

    // Builds the banner on the running scene, below the banners already showing.
    void showEarnedBanner(int index);
    // The banners' fonts with the letters of every achievement not yet earned, so that a banner shown in play
    // makes no font and draws no letter there.
    void prepareBannerFonts(BQLevelFonts& fonts) const;
    // A banner left the scene: its slot is free.
    void onBannerFinished();
    // Banners on screen now.
    int getBannerCount() const { return _bannerCount; }

    // Identifier to a copy of its record {"id", "earned", "award_collected", "quantity_current", "conditions"}.
    engine::ValueMap getSaveData() const;
    // getSaveData() built later, on any thread: the records as they are now, shared until one of them changes.
    std::function<engine::ValueMap()> getSaveDataLater() const;
    // Known identifiers' records from the map; the rest keep theirs.
    void loadSaveData(const engine::ValueMap& data);
    // Definitions read again and every record fresh.
    void resetSaveData();

private:
    BQGameAchievements();
    void readDefinitions();
    engine::ValueMap* record(int index);
    const engine::ValueMap* record(int index) const;
    const engine::ValueMap& definition(int index) const;

    engine::ValueMap _settings;
    int _bannerCount = 0;
    std::map<int, engine::ValueMap> _definitions;
    // Shared with the saves on their way; a record still shared is copied before it changes.
    std::map<int, std::shared_ptr<engine::ValueMap>> _progress;
    std::map<std::string, int> _indexById;
};
