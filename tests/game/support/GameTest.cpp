#include "tests/game/support/GameTest.h"

#include "engine/foundation/FileUtils.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "game/app/BQClock.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQRandom.h"

#include <cstdlib>
#include <filesystem>

namespace bqtest {

void GameTest::resetGameSingletons()
{
    BQLocalization::clearStrings();
    BQClock::destroyInstance();
    BQRandom::destroyInstance();
    engine::FileUtils::destroyInstance();
}

void GameTest::SetUp()
{
    const char* old = std::getenv("BQ7_WRITABLE_DIR");
    _hadWritableDir = old != nullptr;
    if (old != nullptr) _oldWritableDir = old;
    std::filesystem::create_directories(assetRoot());
    setenv("BQ7_WRITABLE_DIR", writablePath().c_str(), 1);
    resetGameSingletons();
    engine::FileUtilsLinux::setResourceRoot(assetRoot());
    BQRandom::getInstance()->setSeed(kSeed);
    BQClock::getInstance()->setSources([this] { return _wallMillis; }, [this] { return _monotonicMillis; });
}

void GameTest::TearDown()
{
    resetGameSingletons();
    engine::FileUtilsLinux::setResourceRoot("");
    if (_hadWritableDir) {
        setenv("BQ7_WRITABLE_DIR", _oldWritableDir.c_str(), 1);
    } else {
        unsetenv("BQ7_WRITABLE_DIR");
    }
}

std::string GameTest::writeAsset(const std::string& relative, const std::string& bytes) const
{
    return _home.dir().write("assets/" + relative, bytes);
}

void GameTest::writeAssetPlist(const std::string& relative, const engine::ValueMap& map) const
{
    const std::string path = _home.dir().file("assets/" + relative);
    ASSERT_TRUE(engine::FileUtils::getInstance()->writeToFile(map, path)) << path;
}

::testing::AssertionResult sameMap(const engine::ValueMap& actual, const engine::ValueMap& expected)
{
    const engine::Value a(actual);
    const engine::Value b(expected);
    if (a == b && b == a) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "maps differ:\nactual:" << a.getDescription()
                                         << "\nexpected:" << b.getDescription();
}

} // namespace bqtest
