// The cloud copy checked again after the background, in the level runner in the test's own process on the sample
// content: a map that went to the background and came back compares the copy again, so another device's progress
// that arrived meanwhile is adopted and announced; a room open over the map keeps the merged state.
#include "shell/LevelRunner.h"

#include "engine/foundation/FileUtils.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "game/app/BQJson.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using Start = AppDelegate::Options::Start;

// The map's heroes button, in the bottom row once the tutorial was seen.
const char* const kHeroesButton = "330 68";

class CloudBackgroundRunGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine::FileUtilsLinux::setResourceRoot(BQ_SOURCE_ASSETS);
        const char* old = std::getenv("BQ7_CLOUD_DIR");
        _hadCloud = old != nullptr;
        if (old != nullptr) _oldCloud = old;
        setenv("BQ7_CLOUD_DIR", _dir.file("cloud").c_str(), 1);
    }
    void TearDown() override
    {
        if (_hadCloud) {
            setenv("BQ7_CLOUD_DIR", _oldCloud.c_str(), 1);
        } else {
            unsetenv("BQ7_CLOUD_DIR");
        }
    }

    // A run from the map on a fresh save and an empty cloud; once the map has merged that (nothing), the game goes
    // to the background, another device uploads a campaign further on (level 0 won) meanwhile, and the game comes
    // back. No save of this device's sees the new copy first.
    int run(const std::string& before)
    {
        LevelRunner::Options options;
        options.start = Start::Map;
        options.seed = 3;
        options.tutorialViewed = true;
        options.scriptPath = _dir.write("script.txt", before + "150 background\n160 foreground\n260 end\n");
        options.reportPath = _dir.file("report.plist");
        LevelRunner runner(options);
        const std::string store = _dir.file("cloud/cloud_kv.plist");
        runner.setFrameHook([store](int frame, auto*) {
            if (frame != 155) return;
            const ValueMap level{{"level_index", Value(0)}, {"status", Value(3)}, {"stars", Value(3)}};
            const ValueMap save{{"campaign", Value(ValueMap{{"levels", Value(ValueVector{Value(level)})}})}};
            ValueMap cloud{{"slot_1", Value(BQJson::toJsonString(save))}};
            ASSERT_TRUE(engine::FileUtils::getInstance()->writeValueMapToFile(cloud, store));
        });
        bqtest::CaptureStdout out;
        const int status = runner.run();
        _log = out.finish();
        _report = engine::FileUtils::getInstance()->getValueMapFromFile(options.reportPath);
        return status;
    }
    // The kinds of the popups up at the end.
    std::vector<std::string> alerts() const
    {
        std::vector<std::string> kinds;
        for (const Value& alert : _report.at("interface").asValueMap().at("alerts").asValueVector()) {
            kinds.push_back(alert.asValueMap().at("kind").asString());
        }
        return kinds;
    }

    bqtest::TempDir _dir;
    ValueMap _report;
    std::string _log;
    bool _hadCloud = false;
    std::string _oldCloud;
};

TEST_F(CloudBackgroundRunGLTest, BackOnTheMapFromTheBackgroundTheCloudCopyIsComparedAgainAndAdopted)
{
    ASSERT_EQ(run(""), 0) << _log;
    EXPECT_EQ(alerts(), (std::vector<std::string>{"cloud_load"})) << _log;
}

TEST_F(CloudBackgroundRunGLTest, ARoomOpenOverTheMapKeepsTheMergedStateThroughTheBackground)
{
    ASSERT_EQ(run(std::string("100 tap ") + kHeroesButton + "\n"), 0) << _log;
    EXPECT_EQ(_report.at("interface").asValueMap().at("room").asValueMap().at("name").asString(), "hero_room");
    EXPECT_TRUE(alerts().empty()) << _log;
}

} // namespace
