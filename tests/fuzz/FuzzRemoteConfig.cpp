// The remote configuration's values as the game applies them. An input that starts like a property list is the
// values file itself; any other input gives the keys' texts in the service's order, separated by zero bytes
// (the price and difficulty documents among them).
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Scheduler.h"
#include "engine/foundation/Value.h"
#include "game/app/BQGameDifficulty.h"
#include "game/app/BQUtils.h"
#include "game/progress/BQGameRemoteConfig.h"
#include "game/progress/UserAgeConsent.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bqfuzz {

namespace {

using engine::Value;
using engine::ValueMap;

// The position is the meaning: the first text of an input goes to the first key, the second to the
// second. Moving or inserting a key changes what stored inputs stand for.
const char* const kKeys[] = {"ask_for_rating_after_level", "schedule_rating_time_hours", "power_ups_cost",
                             "ads_turn_off", "level_gems_multiplier", "achievements_gems_multiplier",
                             "difficulty_multiplier", "show_game_modes_alert", "url_news", "main_menu_more_games",
                             "map_options_more_games", "default_user_age_consent"};

// The length is compared first, so memcmp does not read past an input shorter than the text.
bool startsWith(const uint8_t* data, size_t size, const char* text)
{
    const size_t length = std::strlen(text);
    return size >= length && std::memcmp(data, text, length) == 0;
}

// Does not return: the abort is what makes the run count the input as a failure.
void fail(const char* what, double value)
{
    std::fprintf(stderr, "fuzz: the remote configuration kept %s %g\n", what, value);
    std::abort();
}

} // namespace

// Puts the input in place as the stored values file, makes the configuration anew so that it
// starts from that file, applies it, and aborts if a getter gives a value outside its range.
int fuzzRemoteConfig(const uint8_t* data, size_t size)
{
    setUpGame();
    if (startsWith(data, size, "<?xml") || startsWith(data, size, "bplist")) {
        writeScratch("game/save/remote_config.plist", data, size);
    } else {
        ValueMap values;
        size_t key = 0;
        size_t start = 0;
        // Runs one step past the last byte, so the final text needs no zero after it. For the
        // bytes '5', 0, '2', '4' the turn at 1 stores "5" and the turn at 4 stores "24". Empty
        // input gives the first key an empty text; texts beyond the twelfth key are dropped.
        for (size_t at = 0; at <= size && key < sizeof kKeys / sizeof kKeys[0]; ++at) {
            if (at < size && data[at] != 0) continue;
            values[kKeys[key++]] = Value(std::string(reinterpret_cast<const char*>(data) + start, at - start));
            start = at + 1;
        }
        BQUtils::writeValueMapToWritablePath("remote_config", values);
    }
    // Both instances go after the file is written and before getInstance below, otherwise values
    // from the previous input would be the ones checked.
    BQGameRemoteConfig::destroyInstance();
    UserAgeConsent::destroyInstance();
    engine::FileUtils::getInstance()->purgeCachedEntries();
    BQGameRemoteConfig* remote = BQGameRemoteConfig::getInstance();
    // The fetch completes on a later main-thread turn.
    engine::Director::getInstance()->getScheduler()->update(0.0f);
    remote->applyFetchedValues();

    const int rating = remote->getAskForRatingAfterLevel();
    if (rating < BQGameRemoteConfig::kFirstCampaignLevel || rating > BQGameRemoteConfig::kLastCampaignLevel) {
        fail("the rating level", rating);
    }
    if (remote->getRatingIntervalSeconds() < 3600) fail("the rating interval", remote->getRatingIntervalSeconds());
    for (float factor : {remote->getLevelGemsMultiplier(), remote->getAchievementsGemsMultiplier()}) {
        // Both tests are needed: infinity is greater than zero, so only isfinite stops it, while
        // zero and negative factors are finite.
        if (!std::isfinite(factor) || !(factor > 0.0f)) fail("a gem factor", factor);
    }
    const int age = UserAgeConsent::getInstance()->getDefaultConsentAge();
    if (age < 1 || age > 99) fail("the default consent age", age);
    BQGameDifficulty* difficulty = BQGameDifficulty::getInstance();
    // One multiplier text can affect every difficulty, so each is selected in turn. Unlike the gem
    // factors, a health factor may be zero, and 10000 is still accepted.
    for (int level = BQGameDifficulty::kEasy; level <= BQGameDifficulty::kImpossible; ++level) {
        difficulty->setDifficulty(level);
        const float factor = difficulty->getHealthModifier();
        if (!std::isfinite(factor) || factor < 0.0f || factor > 1.0e4f) fail("a health factor", factor);
    }
    BQGameRemoteConfig::destroyInstance();
    UserAgeConsent::destroyInstance();
    drainPool();
    return 0;
}

} // namespace bqfuzz
