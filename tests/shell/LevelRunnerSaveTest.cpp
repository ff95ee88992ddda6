// Level 1 played by the game executable's level runner in a save folder of its own: the save a defended run
// leaves, a second run in the folder starting from it, and the banner of the achievement five grunts earn.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/Pictures.h"
#include "tests/shell/RunGame.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using engine::Value;
using engine::ValueMap;

const std::string kFirstTry = BQ_SOURCE_DIR "/tests/fixtures/levels/level0_first_try.txt";
// Each grunt's death counts towards it; five earn it.
const char* const kGruntAchievement = "BQ7_ACHIEVEMENT_T800";
constexpr int kGruntsNeeded = 5;
// The banner rests 0.2 s after its entrance and stays 2 s: a second after the earning it is at rest.
constexpr int kBannerFrames = 60;

class LevelRunnerSaveTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1); }

    // Level 1 (or the level given) with seed 7, the script and the extra options; the exit status.
    int run(const std::string& script, const std::string& report, std::vector<std::string> extra,
            const std::string& level = "1")
    {
        std::vector<std::string> args = {"--headless", "--level", level, "--seed", "7", "--script", script,
                                         "--report", _dir.file(report)};
        args.insert(args.end(), extra.begin(), extra.end());
        return bqtest::runGame(args, _dir.file("output.txt"));
    }
    std::string output() const { return bqtest::TempDir::read(_dir.file("output.txt")); }
    ValueMap plist(const std::string& path) const
    {
        return engine::FileUtils::getInstance()->getValueMapFromFile(path);
    }
    std::string outcome(const std::string& report) const
    {
        const ValueMap result = plist(_dir.file(report));
        const auto found = result.find("outcome");
        return found == result.end() ? std::string() : found->second.asString();
    }

    bqtest::TempDir _dir;
};

const Value& at(const ValueMap& map, const char* key)
{
    static const Value none;
    const auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

// Level 1's record in a save's campaign map, or an empty map.
ValueMap levelRecord(const ValueMap& save, int level)
{
    const Value& campaign = at(save, "campaign");
    if (campaign.getType() != Value::Type::MAP) return {};
    const Value& levels = at(campaign.asValueMap(), "levels");
    if (levels.getType() != Value::Type::VECTOR) return {};
    for (const Value& entry : levels.asValueVector()) {
        if (entry.getType() == Value::Type::MAP && at(entry.asValueMap(), "level_index").asInt() == level) {
            return entry.asValueMap();
        }
    }
    return {};
}

// The names of the notification buttons the report's interface lists.
std::vector<std::string> notificationButtons(const ValueMap& report)
{
    std::vector<std::string> names;
    const Value& interface = at(report, "interface");
    if (interface.getType() != Value::Type::MAP) return names;
    const Value& buttons = at(interface.asValueMap(), "notification_buttons");
    if (buttons.getType() != Value::Type::VECTOR) return names;
    for (const Value& button : buttons.asValueVector()) {
        if (button.getType() == Value::Type::MAP) names.push_back(at(button.asValueMap(), "name").asString());
    }
    return names;
}

ValueMap achievementRecord(const ValueMap& save, const char* id)
{
    const Value& achievements = at(save, "achievements");
    if (achievements.getType() != Value::Type::MAP) return {};
    const Value& record = at(achievements.asValueMap(), id);
    return record.getType() == Value::Type::MAP ? record.asValueMap() : ValueMap();
}

// The frame of the trace's nth grunt death (from 1), or -1.
int nthGruntDeath(const std::string& trace, int nth)
{
    std::istringstream lines(trace);
    std::string line;
    const std::regex killed("^([0-9]+) unit grunt \\S+ killed$");
    std::smatch match;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, match, killed) && --nth == 0) return std::stoi(match[1]);
    }
    return -1;
}

// The script's lines with one more put in frame order.
std::string withLine(const std::string& script, int frame, const std::string& command)
{
    std::istringstream lines(script);
    std::string line;
    std::string merged;
    bool placed = false;
    while (std::getline(lines, line)) {
        if (!placed && !line.empty() && line[0] != '#' && std::stoi(line) > frame) {
            merged += std::to_string(frame) + " " + command + "\n";
            placed = true;
        }
        merged += line + "\n";
    }
    if (!placed) merged += std::to_string(frame) + " " + command + "\n";
    return merged;
}

// The banner's colour (its background frame's, over the level) at a point of the screenshot, within the
// blending of its slightly see-through background.
bool bannerColourAt(const bqtest::Picture& picture, int x, int y, uint32_t banner)
{
    const uint32_t pixel = bqtest::pixelAt(picture, x, y);
    for (int shift : {24, 16, 8}) {
        const int a = static_cast<int>((pixel >> shift) & 0xff);
        const int b = static_cast<int>((banner >> shift) & 0xff);
        if (std::abs(a - b) > 16) return false;
    }
    return true;
}

TEST_F(LevelRunnerSaveTest, ADefendedRunSavesLevelOneWonWithThreeStarsAndTheNextRunInTheFolderStartsFromIt)
{
    const std::string folder = _dir.file("save");
    const std::string trace = _dir.file("trace.txt");
    ASSERT_EQ(run(bqtest::kLevelOneDefended, "first.plist", {"--save-dir", folder, "--trace", trace}), 0) << output();
    ASSERT_EQ(outcome("first.plist"), "victory");
    const ValueMap save = plist(folder + "/save_data.plist");
    ASSERT_FALSE(save.empty()) << "no save in the run's folder";
    const ValueMap level = levelRecord(save, 1);
    EXPECT_EQ(at(level, "status").asInt(), 4);
    EXPECT_EQ(at(level, "stars").asInt(), 3);
    EXPECT_EQ(at(plist(folder + "/globalConfiguration.plist"), "victory_count").asInt(), 1);
    const ValueMap grunts = achievementRecord(save, kGruntAchievement);
    EXPECT_TRUE(at(grunts, "earned").asBool());
    EXPECT_EQ(at(grunts, "quantity_current").asInt(), kGruntsNeeded);
    // Level 1's bat and the tips of waves 2 and 3 were given: their buttons (never tapped) and their records in
    // the save.
    const std::vector<std::string> given{"tooltip_notification_tip_1", "bat", "tooltip_notification_tip_2"};
    EXPECT_EQ(notificationButtons(plist(_dir.file("first.plist"))), given);
    const Value& notifications = at(save, "notifications");
    ASSERT_EQ(notifications.getType(), Value::Type::MAP);
    EXPECT_TRUE(at(at(notifications.asValueMap(), "enemies").asValueMap(), "bat").asBool());
    EXPECT_TRUE(at(at(notifications.asValueMap(), "tips").asValueMap(), "tooltip_notification_tip_1").asBool());
    EXPECT_TRUE(at(at(notifications.asValueMap(), "tips").asValueMap(), "tooltip_notification_tip_2").asBool());

    const int earned = nthGruntDeath(bqtest::TempDir::read(trace), kGruntsNeeded);
    ASSERT_GT(earned, 0) << "five grunts died";
    const std::string defended = bqtest::TempDir::read(bqtest::kLevelOneDefended);

    // The same run again in the folder: the level and the achievement come from the save, so no banner shows;
    // in a fresh folder the banner shows at the top centre.
    const std::string again = _dir.file("again.png");
    const std::string fresh = _dir.file("fresh.png");
    ASSERT_EQ(run(_dir.write("again.txt", withLine(defended, earned + kBannerFrames, "screenshot " + again)),
                  "again.plist", {"--save-dir", folder}),
              0)
        << output();
    ASSERT_EQ(outcome("again.plist"), "victory");
    ASSERT_EQ(run(_dir.write("fresh.txt", withLine(defended, earned + kBannerFrames, "screenshot " + fresh)),
                  "fresh.plist", {}),
              0)
        << output();

    EXPECT_TRUE(notificationButtons(plist(_dir.file("again.plist"))).empty()) << "given in the first run";
    EXPECT_EQ(notificationButtons(plist(_dir.file("fresh.plist"))), given);

    const ValueMap kept = plist(folder + "/save_data.plist");
    EXPECT_EQ(at(levelRecord(kept, 1), "stars").asInt(), 3);
    EXPECT_TRUE(at(achievementRecord(kept, kGruntAchievement), "earned").asBool());

    // The save with its towers section deleted: that store starts from its defaults (one warning), the
    // rest loads as saved, and the level is won as with the whole save.
    const std::string edited = _dir.file("edited");
    std::filesystem::copy(folder, edited, std::filesystem::copy_options::recursive);
    ValueMap damaged = plist(edited + "/save_data.plist");
    ASSERT_EQ(damaged.erase("towers"), 1u);
    ASSERT_TRUE(engine::FileUtils::getInstance()->writeToFile(damaged, edited + "/save_data.plist"));
    ASSERT_EQ(run(bqtest::kLevelOneDefended, "edited.plist", {"--save-dir", edited}), 0) << output();
    const ValueMap won = plist(_dir.file("edited.plist"));
    EXPECT_EQ(outcome("edited.plist"), "victory");
    EXPECT_EQ(at(won, "lives").asInt(), 20);
    EXPECT_EQ(at(won, "errors").asInt(), 0) << output();
    EXPECT_NE(output().find("WARNING: BQGameSave::load: \"towers\" is missing; that store starts from its defaults"),
              std::string::npos)
        << output();
    EXPECT_EQ(output().find("refused"), std::string::npos) << "every build goes through\n" << output();
    EXPECT_EQ(at(levelRecord(plist(edited + "/save_data.plist"), 1), "stars").asInt(), 3);
    EXPECT_EQ(at(plist(edited + "/save_data.plist"), "towers").getType(), Value::Type::MAP) << "written back whole";

    // The banner (300 x 90 points) rests centred 50 points below the top of the 1024 x 768 screen. Points of
    // its bare background: a row 15 points above its bottom edge, between its icon and its right border.
    const std::string sheet = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/Common/common_ui";
    const uint32_t banner =
        bqtest::sheetFramePoint(sheet + ".plist", sheet + ".png", "achievement_ingame_bg.png", 0.9f, 75.0f / 90.0f);
    ASSERT_NE(banner, 0u);
    bqtest::Picture shown;
    bqtest::Picture none;
    ASSERT_TRUE(bqtest::readPng(fresh, shown));
    ASSERT_TRUE(bqtest::readPng(again, none));
    const auto matches = [banner](const bqtest::Picture& picture) {
        int count = 0;
        for (int x = 90; x <= 285; x += 15) count += bannerColourAt(picture, 512 - 150 + x, 50 + 45 - 15, banner);
        return count;
    };
    // Fourteen points; a snowflake may cover one or two.
    EXPECT_GE(matches(shown), 12) << "no banner at the top centre of the fresh run";
    EXPECT_LE(matches(none), 2) << "a banner at the top centre of the run from the save";
}

// Every "ERROR: " line of a run counts, those the launch logs (the first load of the save) too.
TEST_F(LevelRunnerSaveTest, TheReportCountsTheErrorsLoggedWhileTheGameLaunches)
{
    const std::string folder = _dir.file("save");
    std::filesystem::create_directories(folder);
    _dir.write("save/save_data.plist", "not a save");
    ASSERT_EQ(run(_dir.write("end.txt", "60 end\n"), "report.plist", {"--save-dir", folder}), 0) << output();
    const std::string log = output();
    std::istringstream lines(log);
    std::string line;
    int logged = 0;
    while (std::getline(lines, line)) logged += line.find("ERROR: ") != std::string::npos ? 1 : 0;
    EXPECT_NE(log.find("ERROR: BQGameSave: save_data.plist is unreadable; kept as save_data.corrupt-1.plist"),
              std::string::npos)
        << log;
    EXPECT_GE(logged, 1);
    EXPECT_EQ(at(plist(_dir.file("report.plist")), "errors").asInt(), logged) << log;
    EXPECT_EQ(bqtest::TempDir::read(folder + "/save_data.corrupt-1.plist"), "not a save");
}

// The campaign's first level: a plain first try wins it, and winning it again straight away (the map never
// came between) is a sound save, not a corrupt one.
TEST_F(LevelRunnerSaveTest, APlainFirstTryWinsLevelZeroAndASecondWinLogsNoError)
{
    const std::string folder = _dir.file("save");
    for (const char* report : {"first.plist", "second.plist"}) {
        SCOPED_TRACE(report);
        ASSERT_EQ(run(kFirstTry, report, {"--save-dir", folder}, "0"), 0) << output();
        const ValueMap result = plist(_dir.file(report));
        EXPECT_EQ(outcome(report), "victory") << output();
        EXPECT_EQ(at(result, "errors").asInt(), 0) << output();
        EXPECT_EQ(output().find("corrupted"), std::string::npos) << output();
        EXPECT_EQ(output().find("refused"), std::string::npos) << output();
        EXPECT_GE(at(result, "lives").asInt(), 1);
    }
    const ValueMap level = levelRecord(plist(folder + "/save_data.plist"), 0);
    EXPECT_EQ(at(level, "status").asInt(), 4) << "won, the map not yet moved on";
    EXPECT_GE(at(level, "stars").asInt(), 1);
}

} // namespace

namespace {

using bqtest::startGame;

// Level 2's status in the save of the folder (-1 without one).
int levelStatus(const std::string& folder, int level)
{
    const ValueMap save = engine::FileUtils::getInstance()->getValueMapFromFile(folder + "/save_data.plist");
    const ValueMap record = levelRecord(save, level);
    return record.empty() ? -1 : at(record, "status").asInt();
}

} // namespace

// Two games on one save folder once overwrote each other's progress. One game holds the folder now: while a run
// plays level 2 in it (held at its start until the test lets it go on, so the others surely meet it running), a
// second run on the folder is refused as a bad option naming the holder, and the game started on the map there
// plays without saving and says so; the first run's win is saved and nothing else was written.
TEST_F(LevelRunnerSaveTest, TwoGamesOnOneSaveFolderLoseNothing)
{
    const std::string folder = _dir.file("save");
    ASSERT_EQ(run(bqtest::kLevelOneDefended, "first.plist", {"--save-dir", folder}), 0) << output();
    ASSERT_EQ(levelStatus(folder, 1), 4);
    ASSERT_LT(levelStatus(folder, 2), 3);

    // The first run opens its trace after taking the folder: a pipe holds it there until the test reads it.
    const std::string trace = _dir.file("trace.pipe");
    ASSERT_EQ(::mkfifo(trace.c_str(), 0600), 0);
    const pid_t first = startGame({"--headless", "--level", "2", "--seed", "7", "--script",
                                   BQ_SOURCE_DIR "/tests/fixtures/levels/level2_defended.txt", "--report",
                                   _dir.file("level2.plist"), "--save-dir", folder, "--tutorial-viewed", "--trace",
                                   trace},
                                  _dir.file("first.txt"));
    ASSERT_GT(first, 0);
    // Should the test stop early, the first run is not left waiting at its pipe.
    struct Stopper {
        pid_t pid;
        ~Stopper()
        {
            if (pid <= 0) return;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } stopper{first};
    const std::string holder = std::to_string(first) + "\n";
    int status = 0;
    for (int polls = 0; bqtest::TempDir::read(folder + "/bq7.lock") != holder; ++polls) {
        ASSERT_EQ(::waitpid(first, &status, WNOHANG), 0) << bqtest::TempDir::read(_dir.file("first.txt"));
        ASSERT_LT(polls, 6000) << "the first run never took the folder's lock";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string before = bqtest::TempDir::read(folder + "/save_data.plist");

    const std::string map = _dir.write("map.txt", "60 end\n");
    EXPECT_EQ(bqtest::runGame({"--headless", "--start", "map", "--seed", "7", "--script", map, "--report",
                               _dir.file("map.plist"), "--save-dir", folder},
                              _dir.file("output.txt")),
              2)
        << output();
    EXPECT_NE(output().find("bq7: bad option \"--save-dir " + folder + "\": the folder is in use by process " +
                            std::to_string(first)),
              std::string::npos)
        << output();
    EXPECT_FALSE(std::filesystem::exists(_dir.file("map.plist")));

    setenv("BQ7_WRITABLE_DIR", folder.c_str(), 1);
    const int game = bqtest::runGame({"--headless", "--start", "map", "--frames", "30", "--screenshot",
                                      _dir.file("map.png")},
                                     _dir.file("output.txt"));
    unsetenv("BQ7_WRITABLE_DIR");
    EXPECT_EQ(game, 0) << output();
    EXPECT_NE(output().find("is in use by process " + std::to_string(first) + "; this game plays without saving"),
              std::string::npos)
        << output();
    EXPECT_EQ(bqtest::TempDir::read(folder + "/save_data.plist"), before) << "nothing written by the others";

    // The first run goes on, and wins.
    const int pipe = ::open(trace.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(pipe, 0);
    char buffer[65536];
    while (::read(pipe, buffer, sizeof(buffer)) > 0) {
    }
    ::close(pipe);
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    stopper.pid = 0;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << bqtest::TempDir::read(_dir.file("first.txt"));
    EXPECT_EQ(outcome("level2.plist"), "victory");
    EXPECT_EQ(levelStatus(folder, 1), 4);
    EXPECT_GE(levelStatus(folder, 2), 3) << "the first run's win is saved";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// A campaign level played from a fresh save folder holds the levels before it won with three stars, as the page
// says: once only in the run's memory, so a run that ended before its level did left a save where they were not.
TEST_F(LevelRunnerSaveTest, AFreshSaveForACampaignLevelHoldsTheLevelsBeforeItWon)
{
    const std::string folder = _dir.file("fresh");
    ASSERT_EQ(run(_dir.write("end.txt", "60 end\n"), "report.plist", {"--save-dir", folder}, "2"), 0) << output();
    const ValueMap save = plist(folder + "/save_data.plist");
    for (int level : {0, 1}) {
        SCOPED_TRACE(level);
        EXPECT_GE(at(levelRecord(save, level), "status").asInt(), 3);
        EXPECT_EQ(at(levelRecord(save, level), "stars").asInt(), 3);
    }
    EXPECT_EQ(at(levelRecord(save, 2), "status").asInt(), 2) << "the level itself waits, as a fresh save has it";
}
