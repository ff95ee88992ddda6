// BQGameRemoteConfig: the tuning values that can change without a new release. Here the service's values come
// from "BQ7/Bridge/remote_config.plist" in the assets, overridden by "remote_config.plist" in the writable
// folder; the fetch started at creation completes on a later main-thread turn, and the values reach the game
// only through applyFetchedValues, once.
#pragma once

#include "engine/foundation/Value.h"

#include <string>

class BQGameRemoteConfig {
public:
    // The campaign's levels: the rating prompt follows one of them.
    static constexpr int kFirstCampaignLevel = 0;
    static constexpr int kLastCampaignLevel = 99;

    // Creating it starts the fetch.
    static BQGameRemoteConfig* getInstance();
    static void destroyInstance();

    // The fetch has completed (its values are active, not yet necessarily applied).
    bool isFetched() const { return _fetched; }
    // applyFetchedValues has copied the values in.
    bool isApplied() const { return _applied; }
    // Keeps the fetch pending while true (tests); releasing it completes the fetch on a later turn.
    void setFetchHeld(bool held);

    // Once the fetch has completed, copies every value in, in the service's key order; does nothing before
    // that (a later call tries again) and after the first application.
    void applyFetchedValues();

    // The campaign level after which the rating prompt is offered; 4 by default, a remote value within the
    // campaign's levels replaces it.
    int getAskForRatingAfterLevel() const { return _askForRatingAfterLevel; }
    // The rating reminder's interval in seconds; 3 hours by default.
    int getRatingIntervalSeconds() const { return _ratingIntervalSeconds; }
    // Power-up key to a gem price; empty by default.
    engine::ValueMap getPowerUpsCost() const { return _powerUpsCost; }
    // Rewarded videos switched off; only the text "true" sets it.
    bool isAdsTurnedOff() const { return _adsTurnOff; }
    // Factor on the gems a level pays; 1 by default.
    float getLevelGemsMultiplier() const { return _levelGemsMultiplier; }
    // Factor on every achievement's gem award; 1 by default.
    float getAchievementsGemsMultiplier() const { return _achievementsGemsMultiplier; }
    // Difficulty name ("EASY", "NORMAL", "HARD", "IMPOSSIBLE") to a factor on enemy health; empty by default.
    engine::ValueMap getDifficultyMultipliers() const { return _difficultyMultipliers; }
    // Whether the map's flags show the game-modes notice; only the text "false" turns it off.
    bool isShowGameModesAlert() const { return _showGameModesAlert; }
    // The more-games links of the main menu and of the map's options; by default those of
    // "bridge_metadata.plist" ("main_menu_more_games", "map_options_more_games").
    std::string getMainMenuMoreGamesUrl() const { return _mainMenuMoreGamesUrl; }
    std::string getMapOptionsMoreGamesUrl() const { return _mapOptionsMoreGamesUrl; }

private:
    BQGameRemoteConfig();
    void startFetch();
    void completeFetch();
    void apply(const engine::ValueMap& values);

    unsigned _generation = 0;
    bool _held = false;
    bool _completionDue = false;
    bool _fetched = false;
    bool _applied = false;
    // The values active once the fetch completed.
    engine::ValueMap _activeValues;

    int _askForRatingAfterLevel = 4;
    int _ratingIntervalSeconds = 10800;
    engine::ValueMap _powerUpsCost;
    bool _adsTurnOff = false;
    float _levelGemsMultiplier = 1.0f;
    float _achievementsGemsMultiplier = 1.0f;
    engine::ValueMap _difficultyMultipliers;
    bool _showGameModesAlert = true;
    std::string _mainMenuMoreGamesUrl;
    std::string _mapOptionsMoreGamesUrl;
};
