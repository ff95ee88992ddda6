// Two devices of one player: two save folders sharing one cloud folder. Device A wins level 1 and uploads its
// save; device B, starting on the map, adopts it, shows the cloud popup, and its OK reloads the map through
// the doors; a copy from a newer save version only shows the version alert and is never overwritten. The title
// never loads the copy: a newer one shows its alert only once the first level has started.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "game/app/BQJson.h"
#include "tests/shell/Pictures.h"
#include "tests/shell/RunGame.h"
#include "tests/shell/TitleAnswers.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;


const Value& at(const ValueMap& map, const char* key)
{
    static const Value none;
    const auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

ValueMap levelRecord(const ValueMap& save, int level)
{
    for (const Value& entry : at(at(save, "campaign").asValueMap(), "levels").asValueVector()) {
        if (at(entry.asValueMap(), "level_index").asInt() == level) return entry.asValueMap();
    }
    return {};
}

class CloudSaveRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1);
        const char* old = std::getenv("BQ7_CLOUD_DIR");
        _hadCloud = old != nullptr;
        if (old != nullptr) _oldCloud = old;
        setenv("BQ7_CLOUD_DIR", cloud().c_str(), 1);
    }
    void TearDown() override
    {
        if (_hadCloud) {
            setenv("BQ7_CLOUD_DIR", _oldCloud.c_str(), 1);
        } else {
            unsetenv("BQ7_CLOUD_DIR");
        }
    }

    std::string cloud() const { return _dir.path() + "cloud"; }
    // One device's run with its own save folder.
    int run(const std::string& device, std::vector<std::string> start, const std::string& script)
    {
        std::vector<std::string> args = {"--headless", "--seed", "7", "--script", script, "--report",
                                         _dir.file(device + ".plist"), "--save-dir", _dir.file(device)};
        args.insert(args.begin() + 1, start.begin(), start.end());
        return bqtest::runGame(args, _dir.file(device + ".txt"));
    }
    std::string output(const std::string& device) const { return bqtest::TempDir::read(_dir.file(device + ".txt")); }
    ValueMap plist(const std::string& path) const { return engine::FileUtils::getInstance()->getValueMapFromFile(path); }
    ValueMap report(const std::string& device) const { return plist(_dir.file(device + ".plist")); }
    ValueMap saveOf(const std::string& device) const { return plist(_dir.file(device) + "/save_data.plist"); }
    std::string cloudText() const { return at(plist(cloud() + "/cloud_kv.plist"), "slot_1").asString(); }
    void setCloudText(const std::string& text) const
    {
        ValueMap store = plist(cloud() + "/cloud_kv.plist");
        store["slot_1"] = Value(text);
        ASSERT_TRUE(engine::FileUtils::getInstance()->writeToFile(store, cloud() + "/cloud_kv.plist"));
    }
    static ValueVector alerts(const ValueMap& report) { return at(at(report, "interface").asValueMap(), "alerts").asValueVector(); }

    bqtest::TempDir _dir;
    bool _hadCloud = false;
    std::string _oldCloud;
};

TEST_F(CloudSaveRunTest, ADeviceFurtherOnIsAdoptedOnTheOtherDevicesMapAndANewerCopyIsNeverOverwritten)
{
    // Device A wins level 1: the save it writes once merged goes to the cloud.
    ASSERT_EQ(run("A", {"--level", "1"}, bqtest::kLevelOneDefended), 0) << output("A");
    ASSERT_EQ(at(report("A"), "outcome").asString(), "victory");
    const ValueMap uploaded = BQJson::parseValueMap(cloudText());
    ASSERT_FALSE(uploaded.empty()) << "A uploaded nothing";
    EXPECT_EQ(at(levelRecord(uploaded, 1), "stars").asInt(), 3);
    EXPECT_TRUE(Value(uploaded) == Value(saveOf("A")) && Value(saveOf("A")) == Value(uploaded)) << "the file, uploaded";

    // Device B starts on the map: the copy is further on, adopted without a question, and the popup shows; the
    // map waits for its answer, with no flags and no reward cards dealt under it.
    const std::string picture = _dir.file("B.png");
    ASSERT_EQ(run("B", {"--start", "map"}, _dir.write("B_script.txt", "100 screenshot " + picture + "\n140 end\n")), 0)
        << output("B");
    const ValueMap b = report("B");
    const ValueVector shown = alerts(b);
    ASSERT_EQ(shown.size(), 1u);
    const ValueMap& popup = shown[0].asValueMap();
    EXPECT_EQ(at(popup, "kind").asString(), "cloud_load");
    EXPECT_TRUE(at(popup, "visible").asBool());
    EXPECT_TRUE(at(at(b, "interface").asValueMap(), "map_flags").asValueVector().empty()) << "the map start waits";
    EXPECT_TRUE(at(at(b, "interface").asValueMap(), "reward_cards").asValueVector().empty()) << "no cards under it";
    EXPECT_EQ(at(levelRecord(saveOf("B"), 1), "stars").asInt(), 3) << "B's file holds the adopted copy";
    EXPECT_EQ(at(at(saveOf("B"), "dizezu").asValueMap(), "gems").asInt(), at(at(uploaded, "dizezu").asValueMap(), "gems").asInt());
    // The adopted copy is uploaded at once; it adds nothing to A's.
    const ValueMap reuploaded = BQJson::parseValueMap(cloudText());
    EXPECT_TRUE(Value(reuploaded) == Value(uploaded) && Value(uploaded) == Value(reuploaded));
    bqtest::Picture screenshot;
    ASSERT_TRUE(bqtest::readPng(picture, screenshot));
    const float okX = at(at(popup, "ok").asValueMap(), "x").asFloat();
    const float okY = at(at(popup, "ok").asValueMap(), "y").asFloat();
    // The popup's dark panel over the map, to the left of its button.
    EXPECT_LT(bqtest::brightness(bqtest::pixelAt(screenshot, static_cast<int>(okX) - 200, screenshot.height - static_cast<int>(okY))), 160);

    // A second device like B taps OK: the door closes and the game starts again from the title, which reads the
    // save holding the adopted progress.
    const std::string tap = "120 tap " + std::to_string(static_cast<int>(okX)) + " " + std::to_string(static_cast<int>(okY));
    // The title's dialog comes after its logo.
    const std::string end = std::to_string(400 + bqtest::kSplashFrames) + " end\n";
    ASSERT_EQ(run("B2", {"--start", "map"}, _dir.write("B2_script.txt", tap + "\n" + end)), 0) << output("B2");
    const ValueMap b2 = report("B2");
    std::vector<std::string> kinds;
    int reloadedAt = -1;
    for (const Value& change : at(b2, "scene_changes").asValueVector()) {
        kinds.push_back(at(change.asValueMap(), "kind").asString());
        if (kinds.size() == 3) reloadedAt = at(change.asValueMap(), "frame").asInt();
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"loading", "map", "loading", "title"}));
    EXPECT_GT(reloadedAt, 120) << "after the tap";
    // Only the birth-date dialog, which the title asks of a save that never gave one.
    const ValueVector b2Alerts = alerts(b2);
    ASSERT_EQ(b2Alerts.size(), 1u);
    EXPECT_EQ(at(b2Alerts[0].asValueMap(), "kind").asString(), "privacy");
    EXPECT_EQ(at(levelRecord(saveOf("B2"), 1), "stars").asInt(), 3);
    EXPECT_EQ(at(at(at(b2, "interface").asValueMap(), "running_scene").asValueMap(), "kind").asString(), "main_screen");

    // A copy from a newer save version: the version alert, no merge, and B's saves leave the copy alone.
    ValueMap newer = uploaded;
    newer["save_version"] = Value(5);
    ASSERT_NO_FATAL_FAILURE(setCloudText(BQJson::toJsonString(newer)));
    const std::string newerText = cloudText();
    ASSERT_EQ(run("C", {"--start", "map"}, _dir.write("C_script.txt", "60 background\n70 foreground\n200 end\n")), 0)
        << output("C");
    const ValueVector versionAlerts = alerts(report("C"));
    ASSERT_EQ(versionAlerts.size(), 1u);
    EXPECT_EQ(at(versionAlerts[0].asValueMap(), "kind").asString(), "version");
    EXPECT_TRUE(cloudText() == newerText) << "C overwrote the newer copy";
    EXPECT_FALSE(saveOf("C").empty()) << "C wrote its own save";
    EXPECT_EQ(at(levelRecord(saveOf("C"), 1), "stars").asInt(), 0) << "not merged";
}

TEST_F(CloudSaveRunTest, TheTitleLoadsNoCloudCopyEvenBackFromTheBackgroundAndANewerCopyShowsItsAlertInTheLevel)
{
    // A copy from a newer save version, further on than a fresh save.
    const ValueMap level{{"level_index", Value(0)}, {"status", Value(3)}, {"stars", Value(3)}};
    const ValueMap campaign{{"levels", Value(ValueVector{Value(level)})}};
    std::filesystem::create_directories(cloud());
    ASSERT_NO_FATAL_FAILURE(
        setCloudText(BQJson::toJsonString(ValueMap{{"save_version", Value(5)}, {"campaign", Value(campaign)}})));
    const std::string newerText = cloudText();
    // On the title: the birth date answered, the game sent to the background and back, then Start. Had the title
    // loaded the copy, its version alert would leave Start disabled and the run on the title.
    const std::string script = bqtest::answeredFirst("10 background\n20 foreground\n40 tap 522 165\n300 end\n");
    ASSERT_EQ(run("T", {"--start", "title"}, _dir.write("T_script.txt", script)), 0) << output("T");
    const ValueMap t = report("T");
    std::vector<std::string> kinds;
    for (const Value& change : at(t, "scene_changes").asValueVector()) {
        const ValueMap& entry = change.asValueMap();
        kinds.push_back(at(entry, "kind").asString());
        if (kinds.back() == "level") kinds.back() += " " + std::to_string(at(entry, "level").asInt());
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"title", "loading", "level 0"})) << output("T");
    // The first level asks for the copy when it starts: the version alert over the level, no merge, no upload.
    const ValueVector shown = alerts(t);
    ASSERT_EQ(shown.size(), 1u) << output("T");
    EXPECT_EQ(at(shown[0].asValueMap(), "kind").asString(), "version");
    EXPECT_TRUE(cloudText() == newerText) << "the newer copy was overwritten";
    EXPECT_NE(at(levelRecord(saveOf("T"), 0), "stars").asInt(), 3) << "not merged";
}

} // namespace
