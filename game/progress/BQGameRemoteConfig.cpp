#include "game/progress/BQGameRemoteConfig.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"
#include "game/app/BQUtils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

using engine::Value;
using engine::ValueMap;

namespace {

BQGameRemoteConfig* s_instance = nullptr;
// Tells a fetch still queued which instance started it, so it never completes on a later one.
unsigned s_generation = 0;

constexpr const char* kBundledValues = "BQ7/Bridge/remote_config.plist";
constexpr const char* kLocalValues = "remote_config";
constexpr const char* kDefaultMoreGamesUrl = "https://store.example/developer/bq7-makers";

// The remote service hands every value over as text.
std::string textOf(const ValueMap& values, const char* key)
{
    return BQUtils::getValue(values, key).asString();
}

// A property-list document held as text; one that does not parse gives an empty map.
ValueMap documentOf(const std::string& text)
{
    return engine::FileUtils::getInstance()->getValueMapFromData(text.data(), static_cast<int>(text.size()));
}

// A text that does not start with a number keeps the current value; so does a factor that is not finite
// (the gems would be undefined) or negative (a level or an award would take gems away).
void readFactor(const ValueMap& values, const char* key, float& factor)
{
    const std::string text = textOf(values, key);
    if (text.empty()) return;
    char* end = nullptr;
    const float number = std::strtof(text.c_str(), &end);
    if (end == text.c_str()) return;
    if (std::isfinite(number) && number >= 0.0f) {
        factor = number;
    } else {
        engine::log("ERROR: BQGameRemoteConfig: %s \"%s\" ignored", key, text.c_str());
    }
}

// False, leaving the number, for a text that does not start with one.
bool parseLong(const std::string& text, long long* number)
{
    if (text.empty()) return false;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str()) return false;
    *number = parsed;
    return true;
}

} // namespace

BQGameRemoteConfig* BQGameRemoteConfig::getInstance()
{
    if (s_instance == nullptr) {
        s_instance = new BQGameRemoteConfig();
        s_instance->startFetch();
    }
    return s_instance;
}

void BQGameRemoteConfig::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

BQGameRemoteConfig::BQGameRemoteConfig()
    : _generation(++s_generation), _mainMenuMoreGamesUrl(kDefaultMoreGamesUrl)
{
}

void BQGameRemoteConfig::startFetch()
{
    const unsigned generation = _generation;
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread([generation] {
        if (s_instance == nullptr || s_instance->_generation != generation) return;
        const ValueMap bundled = engine::FileUtils::getInstance()->getValueMapFromFile(kBundledValues);
        s_instance->apply(BQUtils::mergeValueMap(BQUtils::readValueMapFromWritablePath(kLocalValues), bundled));
    });
}

void BQGameRemoteConfig::apply(const ValueMap& values)
{
    long long ratingHours = 0;
    if (parseLong(textOf(values, "schedule_rating_time_hours"), &ratingHours)) {
        // A negative interval would make the reminder due at once; hours beyond what the timer holds in
        // seconds are clamped rather than wrapped.
        if (ratingHours < 0) {
            engine::log("ERROR: BQGameRemoteConfig: schedule_rating_time_hours %lld ignored", ratingHours);
        } else {
            _ratingIntervalSeconds = static_cast<int>(std::min(ratingHours, INT_MAX / 3600LL) * 3600);
        }
    }
    long long ratingLevel = 0;
    if (parseLong(textOf(values, "ask_for_rating_after_level"), &ratingLevel)) {
        _askForRatingAfterLevel = static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(ratingLevel, INT_MAX)));
    }
    if (textOf(values, "show_game_modes_alert") == "false") _showGameModesAlert = false;
    readFactor(values, "level_gems_multiplier", _levelGemsMultiplier);
    readFactor(values, "achievements_gems_multiplier", _achievementsGemsMultiplier);
    const std::string difficulty = textOf(values, "difficulty_multiplier");
    if (!difficulty.empty()) _difficultyMultipliers = documentOf(difficulty);
    const std::string prices = textOf(values, "power_ups_cost");
    if (!prices.empty()) _powerUpsCost = documentOf(prices);
    const std::string moreGames = textOf(values, "main_menu_more_games");
    if (!moreGames.empty()) _mainMenuMoreGamesUrl = moreGames;
    _fetched = true;
    engine::log("Remote configuration: %zu values fetched", values.size());
}
