// The game as a player and a level designer meet it with outside data that is bad: answers of the maker's
// services nested deep or grown huge, level and kinds' data with counts, waits and numbers no data means, script
// lines with a NUL byte, options naming what the game lacks, and a save folder that cannot take the save. Each
// run ends as it should, says why, and keeps its memory and time bounded.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/engine/platform/network/TestHttpServer.h"
#include "tests/shell/AssetRootWith.h"
#include "tests/shell/RunGame.h"
#include "tests/shell/TitleAnswers.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using bqtest::RecordedRequest;
using bqtest::TestHttpServer;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

const std::string kFixtures = BQ_SOURCE_DIR "/tests/fixtures/levels/";

class OutsideDataRunTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1); }
    void TearDown() override
    {
        unsetenv("BQ7_CONSENT_URL");
        unsetenv("BQ7_CONSENT_KEY");
        unsetenv("BQ7_NEWS_URL");
    }

    int run(std::vector<std::string> args)
    {
        args.insert(args.end(), {"--report", _dir.file("report.plist")});
        return bqtest::runGame(args, _dir.file("output.txt"));
    }
    std::string output() const { return bqtest::TempDir::read(_dir.file("output.txt")); }
    ValueMap report() const { return engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file("report.plist")); }

    bqtest::TempDir _dir;
};

// The consent request goes out at every start: an answer nested 200,000 deep once crashed the game there, each
// time. Both services answer so here; the game starts, refuses both answers (each far past its size bound,
// the consent service's read to a bounded depth besides) and plays on.
TEST_F(OutsideDataRunTest, DeeplyNestedAnswersOfTheConsentAndNewsServicesAreRefusedAndTheGameGoesOn)
{
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    TestHttpServer server([&deep](const RecordedRequest&) {
        return TestHttpServer::response(200, "OK", deep, "Content-Type: application/json\r\n");
    });
    setenv("BQ7_CONSENT_URL", server.url("").c_str(), 1);
    setenv("BQ7_CONSENT_KEY", "a2V5LW9mLXRoZS10ZXN0LXNlcnZpY2Utd2l0aC1maWZ0eS1zaXgtY2hhcnM=", 1);
    setenv("BQ7_NEWS_URL", server.url("/promonews/news/").c_str(), 1);
    const std::string script = _dir.write("script.txt", std::to_string(bqtest::kSplashFrames + 60) + " end\n");
    ASSERT_EQ(run({"--headless", "--start", "title", "--seed", "7", "--script", script, "--verbose"}), 0) << output();
    std::vector<std::string> paths;
    for (const RecordedRequest& request : server.requests()) paths.push_back(request.path);
    ASSERT_EQ(paths.size(), 2u) << output();
    const ValueMap result = report();
    EXPECT_EQ(result.at("consent_age").asInt(), -1);
    EXPECT_EQ(result.at("errors").asInt(), 0) << output();
    EXPECT_NE(output().find("error buffer: the answer is larger than 16384 bytes"), std::string::npos) << output();
    EXPECT_NE(output().find("error buffer: the answer is larger than 65536 bytes"), std::string::npos) << output();
    EXPECT_EQ(output().find("[[[["), std::string::npos) << "no answer reaches the log";
}

// The number readers stop at a NUL byte: "1", NUL, "0" once ran at frame 1 and the run ended 0.
TEST_F(OutsideDataRunTest, AScriptLineHoldingANulByteIsABadLine)
{
    const std::string script = _dir.write("script.txt", "10 pause\n1" + std::string(1, '\0') + "0 end\n");
    EXPECT_EQ(run({"--headless", "--level", "1", "--seed", "7", "--script", script}), 2) << output();
    EXPECT_NE(output().find("bq7: bad script: " + script + " line 2: a NUL byte in a command"), std::string::npos)
        << output();
    EXPECT_TRUE(report().empty());
}

// A bad amount was a bad option while an unknown power-up played on with exit 0; both are bad options now, and
// so are an unknown upgrade, an unknown item to equip and a tower kind the build menu cannot hold.
TEST_F(OutsideDataRunTest, PowerUpsAndUpgradesTheGameLacksAreBadOptions)
{
    const std::string script = _dir.write("script.txt", "60 end\n");
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--item", "NOPE=1"}, "bq7: bad option \"--item NOPE=1\": no such power-up"},
        {{"--item", "BQ7_POWER_UP_BOMB=-1"},
         "bq7: bad option \"--item BQ7_POWER_UP_BOMB=-1\": --item takes ID=AMOUNT, AMOUNT 0 to 1,000,000"},
        {{"--equip", "NOPE"}, "bq7: bad option \"--equip NOPE\": no such power-up"},
        {{"--upgrade", "999"}, "bq7: bad option \"--upgrade 999\": no such upgrade"},
        {{"--tower", "NOPE=0"}, "bq7: bad option \"--tower NOPE=0\": no such tower kind"},
        // Levels place the ice block; it has no build-menu entry to put in a slot.
        {{"--tower", "BQ7_TOWER_ICE_BLOCK=1"}, "bq7: bad option \"--tower BQ7_TOWER_ICE_BLOCK=1\": no such tower kind"},
        {{"--tower", "BQ7_TOWER_SPIDER_NEST=5"},
         "bq7: bad option \"--tower BQ7_TOWER_SPIDER_NEST=5\": --tower takes TYPE=SLOT, SLOT 0 to 4"},
    };
    for (const auto& [options, says] : cases) {
        SCOPED_TRACE(options[1]);
        std::filesystem::remove(_dir.file("report.plist"));
        std::vector<std::string> args{"--headless", "--level", "1", "--seed", "7", "--script", script};
        args.insert(args.end(), options.begin(), options.end());
        EXPECT_EQ(run(args), 2) << output();
        EXPECT_NE(output().find(says), std::string::npos) << output();
        EXPECT_TRUE(report().empty()) << "no report of a run that did not play";
    }
    // What the game has still plays.
    std::vector<std::string> good{"--headless", "--level", "1", "--seed", "7", "--script", script, "--item",
                                  "BQ7_POWER_UP_BOMB=2", "--equip", "BQ7_POWER_UP_BOMB", "--upgrade", "9"};
    EXPECT_EQ(run(good), 0) << output();
}

// The game run as runGame does, the name of its save's temporary file in the folder taken by a folder first:
// the name is the process's own, so the child that becomes the game takes it before it does.
int runBlockingTheSavesTemporaryFile(const std::vector<std::string>& args, const std::string& folder,
                                     const std::string& outputPath)
{
    std::vector<char*> argv;
    const std::string program = BQ7_EXECUTABLE;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // Only async-signal-safe calls in the child: the digits of its id go into a buffer made before the fork.
    std::string blocker = folder + "/save_data.plist.tmp-" + std::string(12, '\0');
    const std::size_t digitsAt = blocker.size() - 12;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        char digits[12];
        int count = 0;
        for (long id = ::getpid(); id > 0; id /= 10) digits[count++] = static_cast<char>('0' + id % 10);
        for (int i = 0; i < count; ++i) blocker[digitsAt + i] = digits[count - 1 - i];
        if (::mkdir(blocker.c_str(), 0755) != 0) ::_exit(120);
        const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) ::_exit(121);
        ::execv(argv[0], argv.data());
        ::_exit(122);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A save folder the runner can write into but whose save cannot be written (its temporary file's name taken
// by a folder): the errors were only counted in the report, with exit 0. The run has its own status now.
TEST_F(OutsideDataRunTest, ARunWhoseSaveCannotBeWrittenEndsWithItsOwnStatus)
{
    const std::string folder = _dir.file("save");
    std::filesystem::create_directories(folder);
    const std::string script = _dir.write("script.txt", "60 background\n70 foreground\n120 end\n");
    EXPECT_EQ(runBlockingTheSavesTemporaryFile({"--headless", "--level", "1", "--seed", "7", "--script", script,
                                                "--save-dir", folder, "--report", _dir.file("report.plist")},
                                               folder, _dir.file("output.txt")),
              3)
        << output();
    EXPECT_GE(report().at("errors").asInt(), 1) << "the report is written all the same";
    EXPECT_NE(output().find("writes to the save folder failed during the run"), std::string::npos) << output();
}

// Counts, waits and numbers in the kinds' and the levels' data that once kept a level from starting (11.6 GB
// in 25 s for a spawner's count of 1,000,000), crashed it (a nest's count of 100,000 and a thief's passes of
// 1,000,000 nested one sequence as deep), froze it in its first frame (moles shown after a negative wait) or
// took minutes and gigabytes (rains, clusters, sarcophagi, snow storms). Each is clamped or left out with a
// line saying so, and the level plays to its script's end in seconds.
TEST_F(OutsideDataRunTest, KindsCountsWaitsAndNumbersOutOfBoundsAreMendedAndTheLevelPlays)
{
    using Edit = std::function<void(ValueMap&)>;
    struct Case {
        const char* level;
        const char* script;
        std::map<std::string, Edit> edits;
        std::vector<std::string> logged;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto wave2Rains = [](ValueMap& mode) {
        for (Value& batch : mode["custom_spawners"].asValueMap()["events"].asValueMap()["wave2"].asValueVector()) {
            for (Value& spawn : batch.asValueMap()["config"].asValueMap()["spawns"].asValueVector()) {
                spawn.asValueMap()["cant"] = Value(1000000);
            }
        }
    };
    const std::vector<Case> cases = {
        {"170",
         "area_ground.txt",
         {{"LevelModes/Campaign/level170_campaign.plist", wave2Rains}},
         {"level170_campaign.plist: \"custom_spawners\" \"events\" \"wave2\" 0 \"config\" \"spawns\" 0 \"cant\" 1e+06 is "
          "not a count from 0 to 100; it is taken as 100"}},
        {"173",
         "spawner_ground.txt",
         {{"LevelModes/Campaign/level173_campaign.plist",
           [](ValueMap& mode) {
               mode["custom_spawners"].asValueMap()["events"].asValueMap()["wave1"].asValueVector()[0].asValueMap()
                   ["object_config"].asValueMap()["cant"] = Value(100000);
           }},
          {"Settings/commons_settings.plist",
           [](ValueMap& commons) { commons["spawner_sarcophagus"].asValueMap()["spawns"] = Value(1000000); }}},
         {"level173_campaign.plist: \"custom_spawners\" \"events\" \"wave1\" 0 \"object_config\" \"cant\" 100000 is not "
          "a count from 0 to 100; it is taken as 100",
          "commons_settings.plist: \"spawner_sarcophagus\" \"spawns\" 1e+06 is not a count from 0 to 100; it is taken "
          "as 100"}},
        {"142",
         "skill_ground_18.txt",
         {{"Settings/units_settings.plist",
           [nan](ValueMap& units) {
               ValueMap& ground = units["skill_ground_18"].asValueMap();
               ground["sample_goblin_thief"].asValueMap()["skills"].asValueVector()[0].asValueMap()["loop_times"] =
                   Value(1000000);
               ground["sample_mine"].asValueMap()["skills"].asValueVector()[0].asValueMap()["range"] = Value(nan);
           }}},
         {"units_settings.plist: \"skill_ground_18\" \"sample_goblin_thief\" \"skills\" 0 \"loop_times\" 1e+06 is not a "
          "count from 0 to 100; it is taken as 100",
          "units_settings.plist: \"skill_ground_18\" \"sample_mine\" \"skills\" 0 \"range\" nan is not a finite number; "
          "it is left out"}},
        {"196",
         "touch_ground.txt",
         {{"Level/level196_data.plist",
           [](ValueMap& data) {
               ValueMap& moles = data["objects"].asValueVector()[5].asValueMap();
               moles["min_cooldown"] = Value(-1);
               moles["max_cooldown"] = Value(-1);
           }}},
         {"level196_data.plist: \"objects\" entry 5 \"min_cooldown\" -1 is negative; it is taken as 0",
          "level196_data.plist: \"objects\" entry 5 \"max_cooldown\" -1 is negative; it is taken as 0"}},
        {"170",
         "area_ground.txt",
         {{"Settings/commons_settings.plist",
           [](ValueMap& commons) {
               commons["area_cluster"].asValueMap()["cluster"].asValueMap()["quantity"] = Value(1000000);
               commons["area_crowd_rain"].asValueMap()["max_effects"] = Value(1000000);
               commons["area_target_rain"].asValueMap()["max_effects"] =
                   Value(ValueVector{Value(1000000), Value(std::numeric_limits<double>::infinity())});
           }}},
         {"commons_settings.plist: \"area_cluster\" \"cluster\" \"quantity\" 1e+06 is not a count from 0 to 100; it is "
          "taken as 100",
          "commons_settings.plist: \"area_crowd_rain\" \"max_effects\" 1e+06 is not a count from 0 to 100; it is taken "
          "as 100",
          "commons_settings.plist: \"area_target_rain\" \"max_effects\" 1 inf is not a finite number; it is left out"}},
        {"143",
         "strike_ground.txt",
         {{"Level/level143_data.plist",
           [](ValueMap& data) {
               for (Value& object : data["objects"].asValueVector()) {
                   if (object.asValueMap().count("units_amount") != 0) object.asValueMap()["units_amount"] = Value(1e6);
               }
           }}},
         {"level143_data.plist: \"objects\" entry 1 \"units_amount\" 1e+06 is not a count from 0 to 100; it is taken as "
          "100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " " + c.logged.front());
        std::map<std::string, ValueMap> files;
        for (const auto& [relative, edit] : c.edits) {
            files[relative] = bqtest::sampleFile(relative);
            ASSERT_FALSE(files[relative].empty()) << relative;
            edit(files[relative]);
        }
        std::filesystem::remove_all(_dir.file("assets"));
        setenv("BQ_ASSET_ROOT", bqtest::assetRootWith(_dir, files).c_str(), 1);
        ASSERT_EQ(run({"--headless", "--level", c.level, "--seed", "7", "--script", kFixtures + c.script}), 0)
            << output();
        const ValueMap result = report();
        EXPECT_GE(result.at("errors").asInt(), static_cast<int>(c.logged.size())) << output();
        for (const std::string& line : c.logged) EXPECT_NE(output().find(line), std::string::npos) << line;
        // The level played to the script's end, or won.
        const std::string outcome = result.at("outcome").asString();
        EXPECT_TRUE(outcome == "running" || outcome == "victory") << outcome;
    }
}

} // namespace
