// BQGameRemoteConfig: the tuning values that can change without a new release. Here they come from
// "BQ7/Bridge/remote_config.plist" in the assets, overridden by "remote_config.plist" in the writable
// folder; the fetch started at creation completes on the next main-thread turn.
#pragma once

#include "engine/foundation/Value.h"

#include <string>

class BQGameRemoteConfig {
public:
    // Creating it starts the fetch.
    static BQGameRemoteConfig* getInstance();
    static void destroyInstance();

    bool isFetched() const { return _fetched; }

    // Factor on the gems a level pays; 1 until fetched.
    float getLevelGemsMultiplier() const { return _levelGemsMultiplier; }
    // Factor on every achievement's gem award; 1 until fetched.
    float getAchievementsGemsMultiplier() const { return _achievementsGemsMultiplier; }
    // The rating reminder's interval: "schedule_rating_time_hours" x 3600; 3 hours until fetched.
    int getRatingIntervalSeconds() const { return _ratingIntervalSeconds; }
    // Difficulty name ("EASY", "NORMAL", "HARD", "IMPOSSIBLE") to a factor on enemy health; empty until fetched.
    engine::ValueMap getDifficultyMultipliers() const { return _difficultyMultipliers; }
    // Power-up id to a gem price; empty while the value is absent or empty.
    engine::ValueMap getPowerUpsCost() const { return _powerUpsCost; }
    // The campaign level after which the rating prompt is offered; 4 until fetched.
    int getAskForRatingAfterLevel() const { return _askForRatingAfterLevel; }
    // Whether the map's flags show the game-modes notice; only the text "false" turns it off.
    bool isShowGameModesAlert() const { return _showGameModesAlert; }
    // The main menu's more-games link.
    std::string getMainMenuMoreGamesUrl() const { return _mainMenuMoreGamesUrl; }

private:
    BQGameRemoteConfig();
    void startFetch();
    void apply(const engine::ValueMap& values);

    unsigned _generation = 0;
    bool _fetched = false;
    float _levelGemsMultiplier = 1.0f;
    float _achievementsGemsMultiplier = 1.0f;
    int _ratingIntervalSeconds = 10800;
    int _askForRatingAfterLevel = 4;
    bool _showGameModesAlert = true;
    engine::ValueMap _difficultyMultipliers;
    engine::ValueMap _powerUpsCost;
    std::string _mainMenuMoreGamesUrl;
};
