#include "game/progress/BQGameRemoteConfig.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"
#include "engine/foundation/UserDefault.h"
#include "game/app/BQUtils.h"
#include "game/progress/UserAgeConsent.h"

#include <cctype>
#include <cerrno>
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
// Read by its full path: the remote configuration starts before the search paths are added.
constexpr const char* kMetadata = "BQ7/Bridge/bridge_metadata.plist";
constexpr int kMaxRatingHours = 8760;
constexpr int kMinConsentAge = 1;
constexpr int kMaxConsentAge = 99;

// The remote service hands every value over as text.
std::string textOf(const ValueMap& values, const char* key)
{
    return BQUtils::getValue(values, key).asString();
}

void refuse(const char* key, const std::string& text)
{
    engine::log("ERROR: BQGameRemoteConfig: %s \"%s\" ignored", key, text.c_str());
}

// A property-list document held as text; one that does not parse gives an empty map.
ValueMap documentOf(const std::string& text)
{
    return engine::FileUtils::getInstance()->getValueMapFromData(text.data(), static_cast<int>(text.size()));
}

// A base-10 integer filling the text (spaces around it allowed) within [low, high]; an empty text is no value,
// any other text that is not one keeps the field (logged).
bool readInteger(const ValueMap& values, const char* key, long long low, long long high, long long& number)
{
    const std::string text = textOf(values, key);
    if (text.empty()) return false;
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(start, &end, 10);
    const bool overflow = errno == ERANGE;
    while (end != start && std::isspace(static_cast<unsigned char>(*end))) ++end;
    if (end == start || *end != '\0' || overflow || parsed < low || parsed > high) {
        refuse(key, text);
        return false;
    }
    number = parsed;
    return true;
}

// A decimal number at the start of the text; one that is not finite or not above 0 keeps the factor (a level
// or an award would pay nothing, take gems away, or pay an undefined amount).
void readFactor(const ValueMap& values, const char* key, float& factor)
{
    const std::string text = textOf(values, key);
    if (text.empty()) return;
    char* end = nullptr;
    const float number = std::strtof(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(number) || !(number > 0.0f)) {
        refuse(key, text);
        return;
    }
    factor = number;
}

void readText(const ValueMap& values, const char* key, std::string& field)
{
    const std::string text = textOf(values, key);
    if (!text.empty()) field = text;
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

BQGameRemoteConfig::BQGameRemoteConfig() : _generation(++s_generation)
{
    const ValueMap metadata = engine::FileUtils::getInstance()->getValueMapFromFile(kMetadata);
    _mainMenuMoreGamesUrl = textOf(metadata, "main_menu_more_games");
    _mapOptionsMoreGamesUrl = textOf(metadata, "map_options_more_games");
}

void BQGameRemoteConfig::startFetch()
{
    const unsigned generation = _generation;
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread([generation] {
        if (s_instance == nullptr || s_instance->_generation != generation) return;
        s_instance->completeFetch();
    });
}

void BQGameRemoteConfig::completeFetch()
{
    if (_held) {
        _completionDue = true;
        return;
    }
    const ValueMap bundled = engine::FileUtils::getInstance()->getValueMapFromFile(kBundledValues);
    _activeValues = BQUtils::mergeValueMap(BQUtils::readValueMapFromWritablePath(kLocalValues), bundled);
    _fetched = true;
    engine::log("Remote configuration: %zu values fetched", _activeValues.size());
}

void BQGameRemoteConfig::setFetchHeld(bool held)
{
    _held = held;
    if (held || !_completionDue) return;
    _completionDue = false;
    startFetch();
}

void BQGameRemoteConfig::applyFetchedValues()
{
    if (_applied || !_fetched) return;
    _applied = true;
    apply(_activeValues);
    _activeValues.clear();
}

void BQGameRemoteConfig::apply(const ValueMap& values)
{
    long long number = 0;
    if (readInteger(values, "ask_for_rating_after_level", kFirstCampaignLevel, kLastCampaignLevel, number)) {
        _askForRatingAfterLevel = static_cast<int>(number);
    }
    // Beyond a year the interval in seconds no longer fits the timer.
    if (readInteger(values, "schedule_rating_time_hours", 1, kMaxRatingHours, number)) {
        _ratingIntervalSeconds = static_cast<int>(number * 3600);
    }
    const std::string prices = textOf(values, "power_ups_cost");
    if (!prices.empty()) _powerUpsCost = documentOf(prices);
    if (textOf(values, "ads_turn_off") == "true") _adsTurnOff = true;
    readFactor(values, "level_gems_multiplier", _levelGemsMultiplier);
    readFactor(values, "achievements_gems_multiplier", _achievementsGemsMultiplier);
    const std::string difficulty = textOf(values, "difficulty_multiplier");
    if (!difficulty.empty()) _difficultyMultipliers = documentOf(difficulty);
    if (textOf(values, "show_game_modes_alert") == "false") _showGameModesAlert = false;
    const std::string news = textOf(values, "url_news");
    if (!news.empty()) engine::UserDefault::getInstance()->setStringForKey("urlNews", news);
    readText(values, "main_menu_more_games", _mainMenuMoreGamesUrl);
    readText(values, "map_options_more_games", _mapOptionsMoreGamesUrl);
    // An age outside this would make everybody, or nobody, a minor.
    if (readInteger(values, "default_user_age_consent", kMinConsentAge, kMaxConsentAge, number)) {
        UserAgeConsent::getInstance()->setDefaultConsentAge(static_cast<int>(number));
    }
    engine::log("Remote configuration: applied");
}
