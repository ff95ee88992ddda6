/*
 * Gives each test a game that starts afresh: its own asset and writable folders, new singletons, a
 * fixed random seed, clocks read from the fixture and the fixture's own platform bridge. SetUp
 * redirects the writable folder through the environment and then calls restartGame, which does the
 * rest; TearDown drops the singletons and puts the surroundings back. Assets reach the game as
 * files, with property lists turned into XML by the local helpers. EventLog and the free functions
 * at the end let a test observe events, run queued work and compare maps.
 */
#include "tests/game/support/GameTest.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Scheduler.h"
#include "engine/foundation/UserDefault.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "game/app/BQClock.h"
#include "game/app/BQGameDifficulty.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQGamePowerUps.h"
#include "game/app/BQGameResources.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQRandom.h"
#include "game/entities/BQMovementFactory.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQTowerFactory.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQExoSkeletonCache.h"
#include "game/gameplay/BQTouchTarget.h"
#include "game/gui/BQGameTutorial.h"
#include "game/gui/BQNotificationController.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/progress/BQBridgeAds.h"
#include "game/progress/BQBridgeCloud.h"
#include "game/progress/BQBridgeGameServices.h"
#include "game/progress/BQGameAchievements.h"
#include "game/progress/BQGameAnalytics.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameRemoteConfig.h"
#include "game/progress/BQGameSave.h"
#include "game/progress/BQPlatformBridge.h"
#include "game/progress/BQNewsChecker.h"
#include "game/progress/UserAgeConsent.h"
#include "game/skills/BQSkillFactory.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace bqtest {

namespace {

// Works character by character, so the ampersand of an entity just written is not escaped a second
// time. Quotes can stay as they are, because the text goes between tags and not into an attribute.
std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// The XML property-list form of a value; written directly, since the engine's writer syncs every file
// to disk, which would make up most of these tests' time.
void appendXml(const engine::Value& value, std::string& out)
{
    char number[64];
    switch (value.getType()) {
    case engine::Value::Type::BYTE:
    case engine::Value::Type::INTEGER:
        out += "<integer>" + std::to_string(value.asInt()) + "</integer>";
        break;
    // Kept apart from the signed case because values above 2147483647 do not fit an int.
    case engine::Value::Type::UNSIGNED:
        out += "<integer>" + std::to_string(value.asUnsignedInt()) + "</integer>";
        break;
    case engine::Value::Type::FLOAT:
    case engine::Value::Type::DOUBLE:
        // Seventeen significant digits are enough to read the same double back. A float shows its
        // widened value: 0.1f is written as 0.10000000149011612.
        std::snprintf(number, sizeof(number), "%.17g", value.asDouble());
        out += std::string("<real>") + number + "</real>";
        break;
    case engine::Value::Type::BOOLEAN:
        out += value.asBool() ? "<true/>" : "<false/>";
        break;
    case engine::Value::Type::STRING:
        out += "<string>" + escaped(value.asString()) + "</string>";
        break;
    case engine::Value::Type::VECTOR:
        out += "<array>";
        for (const engine::Value& element : value.asValueVector()) appendXml(element, out);
        out += "</array>";
        break;
    case engine::Value::Type::MAP:
        out += "<dict>";
        for (const auto& entry : value.asValueMap()) {
            // The key is dropped along with its missing value; a key standing alone would break
            // the key and value pairs of the dictionary.
            if (entry.second.getType() == engine::Value::Type::NONE) continue;
            out += "<key>" + escaped(entry.first) + "</key>";
            appendXml(entry.second, out);
        }
        out += "</dict>";
        break;
    // An empty value writes nothing, so in an array the elements after it move up: 1, empty, 3 is
    // read back as two elements.
    default:
        break;
    }
}

} // namespace

// Runs before and after each test, so no state passes from one to the next. The engine's user
// defaults and file utilities go last, so both are still there while the game's own objects are
// destroyed.
void GameTest::resetGameSingletons()
{
    BQLocalization::clearStrings();
    BQGameSettings::destroyInstance();
    BQTowerMetagameData::destroyInstance();
    BQGameUpgrades::destroyInstance();
    BQGameDifficulty::destroyInstance();
    BQGameHeroes::destroyInstance();
    BQGamePowerUps::destroyInstance();
    BQGameRemoteConfig::destroyInstance();
    BQGameAnalytics::destroyInstance();
    BQBridgeAds::destroyInstance();
    UserAgeConsent::destroyInstance();
    BQNewsChecker::destroyInstance();
    BQGameAchievements::destroyInstance();
    BQBridgeGameServices::destroyInstance();
    BQBridgeCloud::destroyInstance();
    BQGameCampaign::destroyInstance();
    BQGameProgress::destroyInstance();
    BQGameSave::destroyInstance();
    BQGameSoundEngine::destroyInstance();
    BQGameResources::destroyInstance();
    BQExoSkeletonCache::destroyInstance();
    BQSkillFactory::destroyInstance();
    BQModifierFactory::destroyInstance();
    BQMovementFactory::destroyInstance();
    BQUnitFactory::destroyInstance();
    BQBulletFactory::destroyInstance();
    BQCommonObjectFactory::destroyInstance();
    BQTowerFactory::destroyInstance();
    BQTouchTarget::destroyInstance();
    BQGameTutorial::destroyInstance();
    BQNotificationController::destroyInstance();
    BQClock::destroyInstance();
    BQRandom::destroyInstance();
    // Its file lies in the test's own folder.
    engine::UserDefault::destroyInstance();
    engine::FileUtils::destroyInstance();
}

void GameTest::SetUp()
{
    // The old value is copied before setenv, which may invalidate the pointer getenv returned. The
    // flag tells a variable that was unset from one set to an empty string, so that TearDown can
    // restore either.
    const char* old = std::getenv("BQ7_WRITABLE_DIR");
    _hadWritableDir = old != nullptr;
    if (old != nullptr) _oldWritableDir = old;
    std::filesystem::create_directories(assetRoot());
    // Set ahead of restartGame, so whatever reads it while the game starts gets the test's folder;
    // the final 1 overwrites a value already there.
    setenv("BQ7_WRITABLE_DIR", writablePath().c_str(), 1);
    restartGame();
}

// Leaves the files in the test's folders and the fixture's clock values untouched, so a call in
// the middle of a test acts like quitting and launching again with the same data on disk.
void GameTest::restartGame()
{
    resetGameSingletons();
    engine::FileUtilsLinux::setResourceRoot(assetRoot());
    // The director enables its dispatcher when a GL view is attached; these tests have none.
    engine::Director::getInstance()->getEventDispatcher()->setEnabled(true);
    // Has to follow the reset, which destroyed the previous generator. The seed is the same each
    // time, so the random sequence begins again after a restart too.
    BQRandom::getInstance()->setSeed(kSeed);
    // The sources read the fixture's fields at each call, so a test moves time by changing them.
    // They hold this, so the clock must not outlive the fixture; the reset in TearDown destroys
    // it.
    BQClock::getInstance()->setSources([this] { return _wallMillis; }, [this] { return _monotonicMillis; });
    BQPlatformBridge::setInstance(&_platform);
}

void GameTest::TearDown()
{
    // The singletons go first, while the bridge, asset root and writable folder they may use are
    // still in place. The bridge is then cleared because it points to a member of this fixture.
    resetGameSingletons();
    BQPlatformBridge::setInstance(nullptr);
    engine::FileUtilsLinux::setResourceRoot("");
    if (_hadWritableDir) {
        setenv("BQ7_WRITABLE_DIR", _oldWritableDir.c_str(), 1);
    } else {
        unsetenv("BQ7_WRITABLE_DIR");
    }
}

std::string GameTest::writeAsset(const std::string& relative, const std::string& bytes) const
{
    // The prefix has to name the same folder as assetRoot(), where the game looks for its files.
    return _home.dir().write("assets/" + relative, bytes);
}

void GameTest::writeAssetPlist(const std::string& relative, const engine::ValueMap& map) const
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    appendXml(engine::Value(map), xml);
    writeAsset(relative, xml + "</plist>\n");
}

EventLog::EventLog(const std::vector<std::string>& names)
{
    engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
    for (const std::string& name : names) {
        // Names are logged in the order the events arrive. A name listed twice gets two listeners,
        // so each such event would be logged twice.
        _listeners.push_back(events->addCustomEventListener(
            name, [this](engine::EventCustom* event) { _posted.push_back(event->getEventName()); }));
    }
}

EventLog::~EventLog()
{
    engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
    // The callbacks hold this, so an event posted after the log is gone would write to a dead
    // object if they stayed registered.
    for (engine::EventListenerCustom* listener : _listeners) events->removeEventListener(listener);
}

void runMainThreadQueue()
{
    // Functions queued for the main thread run inside the scheduler's update; a step of 0 seconds
    // runs them without moving timers forward.
    engine::Director::getInstance()->getScheduler()->update(0.0f);
}

::testing::AssertionResult sameMap(const engine::ValueMap& actual, const engine::ValueMap& expected)
{
    const engine::Value a(actual);
    const engine::Value b(expected);
    // Compared both ways, so a key found on one side only is noticed whichever side the comparison
    // walks: one map with a, another with a and b.
    if (a == b && b == a) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "maps differ:\nactual:" << a.getDescription()
                                         << "\nexpected:" << b.getDescription();
}

} // namespace bqtest
