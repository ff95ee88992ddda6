// The level runner as a level designer runs it: the game executable as a separate process on the committed
// sample content, its options, scripts, exit statuses and reports.
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/AssetRootWith.h"
#include "tests/shell/Pictures.h"
#include "tests/shell/RunGame.h"
#include "tests/shell/TraceLines.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

const std::string kFixtures = BQ_SOURCE_DIR "/tests/fixtures/levels/";
// Level 1's first 20 s, drawn tiny when drawn: software shading of bigger frames would be most of the time, and
// the game's state does not follow the size, which its design resolution keeps.
const std::vector<std::string> kFirst1200Frames = {"--frames", "1200", "--size", "64x48"};

// A run of level 1 with seed 7 that several cases only read: its exit status, log, report, trace and timing trace.
struct SharedRun {
    int status = -1;
    std::string output;
    std::string reportPath;
    std::string tracePath;
    std::string timingPath;
};

class LevelRunnerTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1); }

    std::string script(const std::string& text, const std::string& name = "script.txt") const
    {
        return _dir.write(name, text);
    }
    std::string reportPath(const std::string& name = "report.plist") const { return _dir.file(name); }

    // The runner on level 1 with seed 7, the script and the report given; the exit status.
    int run(const std::string& scriptPath, std::vector<std::string> extra = {},
            const std::string& report = "report.plist")
    {
        std::vector<std::string> args = {"--headless", "--level", "1", "--seed", "7", "--script", scriptPath,
                                         "--report", reportPath(report)};
        args.insert(args.end(), extra.begin(), extra.end());
        return bqtest::runGame(args, outputPath());
    }

    ValueMap report(const std::string& name = "report.plist") const
    {
        return engine::FileUtils::getInstance()->getValueMapFromFile(reportPath(name));
    }
    static int number(const ValueMap& map, const char* key)
    {
        const auto found = map.find(key);
        return found == map.end() ? -1 : found->second.asInt();
    }
    static std::string text(const ValueMap& map, const char* key)
    {
        const auto found = map.find(key);
        return found == map.end() ? std::string() : found->second.asString();
    }
    static ValueMap map(const ValueMap& map, const char* key)
    {
        const auto found = map.find(key);
        return found == map.end() || found->second.getType() != Value::Type::MAP ? ValueMap() : found->second.asValueMap();
    }
    // The report's end menu; empty when there is none.
    static ValueMap endMenu(const ValueMap& report) { return map(map(report, "interface"), "end_menu"); }
    static ValueMap runningScene(const ValueMap& report) { return map(map(report, "interface"), "running_scene"); }
    static size_t hashCount(const ValueMap& map)
    {
        const auto found = map.find("state_hashes");
        return found == map.end() ? 0 : found->second.asValueVector().size();
    }

    // The fixture played on level 1 with seed 7 and the options, traced and timed, once per process for every case
    // that asks (a whole level is played, and the game started, for each run). copy 1 is a second run of the same,
    // for the cases that compare two.
    static const SharedRun& shared(const std::string& fixture, const std::vector<std::string>& extra = {},
                                   int copy = 0)
    {
        static const bqtest::TempDir folder;
        static std::map<std::string, SharedRun> runs;
        std::string key = fixture;
        for (const std::string& option : extra) key += " " + option;
        key += " #" + std::to_string(copy);
        const auto found = runs.find(key);
        if (found != runs.end()) return found->second;
        const std::string name = "shared" + std::to_string(runs.size());
        SharedRun run;
        run.reportPath = folder.file(name + ".plist");
        run.tracePath = folder.file(name + "_trace.txt");
        run.timingPath = folder.file(name + "_timing.txt");
        std::vector<std::string> args = {"--headless", "--level", "1", "--seed", "7", "--script", kFixtures + fixture,
                                         "--report", run.reportPath, "--trace", run.tracePath};
        args.insert(args.end(), extra.begin(), extra.end());
        setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1);
        setenv("BQ_TIMING_TRACE", run.timingPath.c_str(), 1);
        run.status = bqtest::runGame(args, folder.file(name + ".txt"));
        unsetenv("BQ_TIMING_TRACE");
        run.output = bqtest::TempDir::read(folder.file(name + ".txt"));
        return runs.emplace(key, std::move(run)).first->second;
    }
    // The name and detail of each line of the run's timing trace that has a detail.
    static std::vector<std::pair<std::string, std::string>> timingLines(const SharedRun& run)
    {
        std::vector<std::pair<std::string, std::string>> found;
        std::istringstream lines(bqtest::TempDir::read(run.timingPath));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string name;
            double clocks[4];
            std::string detail;
            if (words >> name >> clocks[0] >> clocks[1] >> clocks[2] >> clocks[3] >> detail) {
                found.emplace_back(name, detail);
            }
        }
        return found;
    }
    static ValueMap reportOf(const SharedRun& run)
    {
        return engine::FileUtils::getInstance()->getValueMapFromFile(run.reportPath);
    }

    std::string outputPath() const { return _dir.file("output.txt"); }
    std::string output() const { return bqtest::TempDir::read(outputPath()); }
    bool reportExists() const { return !bqtest::TempDir::read(reportPath()).empty(); }

    // The speed the runner measured over the level's frames, from its log: the figure on the main thread's
    // processor time, which other work on the machine does not slow.
    static double timesRealTime(const std::string& log)
    {
        std::smatch match;
        if (!std::regex_search(log, match, std::regex("times real time \\(([0-9]+) on the main thread's processor time\\)")))
            return 0.0;
        return std::stod(match[1]);
    }

    bqtest::TempDir _dir;
};

TEST_F(LevelRunnerTest, BadOptionsAndScriptLinesAreRefusedWithStatusTwo)
{
    const std::string good = script("60 pause\n");
    const std::string bad = script("# waits, then\n60 pause\n61 jump 3\n", "bad.txt");
    const std::string backwards = script("60 pause\n30 resume\n", "backwards.txt");
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const std::string report = reportPath();
    const std::vector<Case> cases = {
        {{"--headless", "--level", "1", "--script", good, "--report", report}, "needs --seed"},
        {{"--headless", "--level", "1", "--seed", "7", "--report", report}, "needs --script"},
        {{"--headless", "--level", "1", "--seed", "7", "--script", good}, "needs --report"},
        {{"--level", "1", "--seed", "7", "--script", good, "--report", report}, "needs --headless"},
        {{"--headless", "--seed", "7", "--script", good, "--report", report, "--screenshot", "a.png"},
         "not --screenshot"},
        {{"--headless", "--level", "nowhere", "--seed", "7", "--script", good, "--report", report},
         "no level \"nowhere\" in the level list"},
        {{"--headless", "--seed", "7", "--script", good, "--report", report, "--frames", "0"},
         "bq7: bad option \"--frames 0\": --frames takes N, 1 to 1,000,000\nusage: bq7 "},
        {{"--headless", "--seed", "7", "--script", good, "--report", report, "--equip", "A", "--equip", "B", "--equip",
          "C", "--equip", "D"},
         "bq7: bad option \"--equip D\": --equip takes ID, at most three\nusage: bq7 "},
        {{"--headless", "--seed", "7", "--script", good, "--report", report, "--size", "64x0"},
         "bq7: bad option \"--size 64x0\": --size takes WxH, each side 1 to 16,384 pixels\n"},
        {{"--headless", "--seed", "7", "--script", good, "--report", report, "--frames"},
         "bq7: bad option \"--frames\": --frames takes N, 1 to 1,000,000\n"},
        {{"--headless", "--seed", "7", "--script", good, "--report", report, "--colour", "red"},
         "bq7: bad option \"--colour\": no such option\n"},
        {{"--headless", "--seed", "7", "--script", bad, "--report", report}, "line 3: unknown command \"jump\""},
        {{"--headless", "--seed", "7", "--script", backwards, "--report", report},
         "line 2: frame 30 comes before the previous line's frame 60"},
        {{"--headless", "--seed", "7", "--script", _dir.file("none.txt"), "--report", report}, "cannot read"},
        {{"--headless", "--seed", "7", "--script", good, "--report", "/nonexistent/r.plist"}, "cannot write the report"},
        // A folder would play an empty script to the frame limit, a device never end.
        {{"--headless", "--seed", "7", "--script", _dir.path(), "--report", report}, "is not a regular file"},
        {{"--headless", "--seed", "7", "--script", "/dev/zero", "--report", report},
         "/dev/zero is not a regular file"},
        {{"--headless", "--seed", "7", "--script", good, "--report", report, "--save-dir", good},
         "bad option \"--save-dir " + good + "\": the folder"},
        {{"--headless", "--seed", "7", "--script", good, "--report", report, "--save-dir", "/proc/nope"},
         "bad option \"--save-dir /proc/nope\": the folder cannot be made"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& arg : c.args) line += arg + " ";
        EXPECT_EQ(bqtest::runGame(c.args, outputPath()), 2) << line;
        EXPECT_NE(output().find(c.says), std::string::npos) << line << "\n" << output();
        EXPECT_FALSE(reportExists()) << line;
    }

    // A level that does not exist is a bad option too, said in one line (once five errors and status 1); so is a
    // hero-room skill the hero taken into battle lacks (once a note and status 0), the hero named by its key.
    EXPECT_EQ(bqtest::runGame({"--headless", "--level", "9999", "--seed", "7", "--script", good, "--report", report},
                              outputPath()),
              2);
    EXPECT_EQ(output(), "bq7: bad option \"--level 9999\": no level 9999 (no file BQ7/Level/level9999_data.plist)\n");
    EXPECT_FALSE(reportExists());
    EXPECT_EQ(bqtest::runGame({"--headless", "--level", "1", "--seed", "7", "--script", good, "--report", report,
                               "--hero", "hero_tank", "--skill", "no_such_skill=2"},
                              outputPath()),
              2);
    EXPECT_EQ(output().rfind("bq7: bad option \"--skill no_such_skill=2\": the hero hero_tank has no such skill\n", 0),
              0u)
        << output();
    EXPECT_FALSE(reportExists());
}

// A level whose data file is there but holds no level does not load: status 1, with the report. (A level without
// a data file is a bad option, status 2.)
TEST_F(LevelRunnerTest, AMissingLevelReportsNotLoadedWithStatusOne)
{
    const std::string path = script("60 end\n");
    setenv("BQ_ASSET_ROOT", bqtest::assetRootWith(_dir, {{"Level/level7_data.plist", ValueMap{}}}).c_str(), 1);
    ASSERT_EQ(bqtest::runGame({"--headless", "--level", "7", "--seed", "7", "--script", path, "--report",
                               reportPath()},
                              outputPath()),
              1)
        << output();
    const ValueMap result = report();
    EXPECT_EQ(text(result, "outcome"), "not_loaded");
    EXPECT_EQ(number(result, "end_frame"), 0);
    EXPECT_EQ(hashCount(result), 0u);
    EXPECT_NE(output().find("LevelRunner: level 7 did not load"), std::string::npos) << output();
}

TEST_F(LevelRunnerTest, ARunEndsAtItsFrameLimitOrAtEnd)
{
    struct Case {
        const char* script;
        std::vector<std::string> extra;
        int endFrame;
        const char* logs;
    };
    const std::vector<Case> cases = {
        {"# nothing but waiting\n", {"--frames", "130", "--verbose"}, 130, "130 frames"},
        {"90 end\n200 pause\n", {}, 90, "1 script lines after the end frame 90 were not applied"},
        {"0 end\n", {"--frames", "50"}, 0, "running at frame 0"},
        {"60 pause\n", {"--frames", "60"}, 60, "1 script lines after the end frame 60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_EQ(run(script(c.script), c.extra), 0) << output();
        const ValueMap result = report();
        EXPECT_EQ(text(result, "outcome"), "running");
        EXPECT_EQ(number(result, "end_frame"), c.endFrame);
        // One hash for each multiple of 60 up to the end frame, frame 0 included.
        EXPECT_EQ(hashCount(result), static_cast<size_t>(c.endFrame / 60 + 1));
        EXPECT_EQ(number(result, "lives"), 20);
        EXPECT_EQ(number(result, "errors"), 0) << output();
        EXPECT_NE(output().find(c.logs), std::string::npos) << output();
        if (std::find(c.extra.begin(), c.extra.end(), "--verbose") != c.extra.end()) continue;
        // Quiet: the runner's own lines, warnings and errors only (the sound engine's start line once came too).
        std::istringstream lines(output());
        for (std::string line; std::getline(lines, line);) {
            const bool printed = line.rfind("LevelRunner: ", 0) == 0 || line.rfind("bq7: ", 0) == 0 ||
                                 line.rfind("W/", 0) == 0 || line.rfind("E/", 0) == 0 ||
                                 line.find("WARNING") != std::string::npos || line.find("ERROR") != std::string::npos;
            EXPECT_TRUE(printed) << line;
        }
    }
}

// Every line of a trace follows the grammar the runner's page gives for its kind, and a defended level 1 shows
// each kind.
TEST_F(LevelRunnerTest, EveryTraceLineFollowsTheGrammarOfItsKind)
{
    const SharedRun& played = shared("level1_defended.txt", {"--verbose"});
    ASSERT_EQ(played.status, 0) << played.output;
    const std::string place = "-?[0-9]+\\.[0-9]{2},-?[0-9]+\\.[0-9]{2}";
    const std::vector<std::pair<std::string, std::regex>> kinds = {
        {"object", std::regex("[0-9]+ object [^ ]+ [^ ]+ [^ ]+ " + place + " [^ ]+ [^ ].*")},
        {"bullet", std::regex("[0-9]+ bullet [^ ]+ (hit|miss|bounce) [^ ]+")},
        {"unit", std::regex("[0-9]+ unit [^ ]+ (path [0-9]+\\.[0-9]+ gems [0-9]+ " + place + " spawned|" + place +
                            " killed|escaped|removed)")},
        {"wave", std::regex("[0-9]+ wave [0-9]+ launched")},
        {"skill", std::regex("[0-9]+ [^ #]*#-?[0-9]+ [^ ]+ [^ ].*")},
    };
    std::map<std::string, int> counts;
    std::istringstream lines(bqtest::TempDir::read(played.tracePath));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t second = line.find(' ') + 1;
        const std::string word = line.substr(second, line.find(' ', second) - second);
        const bool named = word == "object" || word == "bullet" || word == "unit" || word == "wave";
        const auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const auto& entry) {
            return named ? entry.first == word : entry.first == "skill";
        });
        EXPECT_TRUE(std::regex_match(line, kind->second)) << kind->first << ": " << line;
        ++counts[kind->first];
    }
    for (const auto& [kind, grammar] : kinds) EXPECT_GT(counts[kind], 0) << kind;
}

TEST_F(LevelRunnerTest, OneSeedGivesByteIdenticalReportsButTheLoadTimeAndALevelNameTheSameLevel)
{
    // At the tiny size of the run that draws every frame of the same, which compares its hashes with this one.
    const SharedRun& played = shared("level1_defended.txt", kFirst1200Frames);
    ASSERT_EQ(played.status, 0) << played.output;
    std::vector<std::string> byName = {"--headless", "--level", "main road", "--seed", "7", "--script",
                                       kFixtures + "level1_defended.txt", "--report", reportPath("second.plist"),
                                       "--trace", _dir.file("second.txt")};
    byName.insert(byName.end(), kFirst1200Frames.begin(), kFirst1200Frames.end());
    ASSERT_EQ(bqtest::runGame(byName, outputPath()), 0) << output();
    const std::string first = bqtest::readReport(played.reportPath);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, bqtest::readReport(reportPath("second.plist")));
    EXPECT_EQ(first.find("load_ms"), std::string::npos);
    EXPECT_EQ(hashCount(reportOf(played)), 21u);
    // The level's load, the one entry that follows the wall clock: there, and a time (how long is bench/'s).
    for (const std::string& path : {played.reportPath, reportPath("second.plist")}) {
        const ValueMap result = engine::FileUtils::getInstance()->getValueMapFromFile(path);
        const std::string name = std::filesystem::path(path).filename().string();
        ASSERT_EQ(result.count("load_ms"), 1u) << name;
        EXPECT_GT(number(result, "load_ms"), 0) << name;
    }
}

TEST_F(LevelRunnerTest, OnlyFramesWithInputOrAScreenshotAreDrawnUnlessAllAreAsked)
{
    const std::string shot = _dir.file("shot.png");
    const std::string path = script("100 tap 500 300\n100 area_damage 500 300 80 10\n150 pause\n200 screenshot " +
                                    shot + "\n300 back\n310 back\n");
    // Drawn tiny, the same size in both runs: no pixel is checked, and shading 400 bigger frames in software
    // was most of the test's time.
    ASSERT_EQ(run(path, {"--frames", "400", "--size", "64x48", "--verbose"}, "stepped.plist"), 0) << output();
    EXPECT_NE(output().find("400 frames (4 drawn)"), std::string::npos) << output();
    EXPECT_NE(output().find("LevelRunner: frame 200: screenshot " + shot), std::string::npos) << output();
    EXPECT_FALSE(bqtest::TempDir::read(shot).empty());

    ASSERT_EQ(run(path, {"--frames", "400", "--size", "64x48", "--draw-all", "--verbose"}, "drawn.plist"), 0)
        << output();
    EXPECT_NE(output().find("400 frames (400 drawn)"), std::string::npos) << output();
    EXPECT_EQ(report("stepped.plist").at("state_hashes").asValueVector(),
              report("drawn.plist").at("state_hashes").asValueVector());
}

TEST_F(LevelRunnerTest, TheTraceFileIsWrittenWhenAsked)
{
    const std::string trace = _dir.file("trace.txt");
    ASSERT_EQ(run(script("30 end\n"), {"--trace", trace}), 0) << output();
    EXPECT_TRUE(std::filesystem::exists(trace));
    EXPECT_EQ(bqtest::runGame({"--headless", "--seed", "7", "--script", script("30 end\n"), "--report", reportPath(),
                               "--trace", "/nonexistent/trace.txt"},
                              outputPath()),
              2);
    EXPECT_NE(output().find("cannot write the trace"), std::string::npos) << output();
}

// Two grunts of a stream can stand at one place with the same health at two notes; their spawn indices tell them
// apart. Every enemy carries its own, in the order the enemies came; the player's units carry none.
TEST_F(LevelRunnerTest, EachEnemyInTheUnitReportsCarriesItsSpawnIndex)
{
    ASSERT_EQ(run(script("60 call_wave\n300 report\n500 report\n700 end\n")), 0) << output();
    const ValueMap result = report();
    const ValueVector& notes = result.at("unit_reports").asValueVector();
    ASSERT_EQ(notes.size(), 2u);
    std::map<int, std::string> kinds;
    std::map<int, std::pair<float, float>> firstPlaces;
    int walked = 0;
    for (const Value& note : notes) {
        std::set<int> seen;
        for (const Value& unit : note.asValueMap().at("units").asValueVector()) {
            const ValueMap& fields = unit.asValueMap();
            const auto index = fields.find("spawn_index");
            if (fields.at("army").asInt() != 0) {
                EXPECT_EQ(index, fields.end()) << fields.at("type").asString();
                continue;
            }
            ASSERT_NE(index, fields.end()) << fields.at("type").asString();
            const int spawnIndex = index->second.asInt();
            EXPECT_GE(spawnIndex, 1);
            EXPECT_LE(spawnIndex, number(result, "enemies_spawned"));
            EXPECT_TRUE(seen.insert(spawnIndex).second) << "index " << spawnIndex << " twice at one note";
            const auto kind = kinds.emplace(spawnIndex, fields.at("type").asString()).first;
            EXPECT_EQ(kind->second, fields.at("type").asString()) << "index " << spawnIndex;
            const std::pair<float, float> place{fields.at("x").asFloat(), fields.at("y").asFloat()};
            const auto first = firstPlaces.emplace(spawnIndex, place);
            if (!first.second && first.first->second != place) ++walked;
        }
        EXPECT_FALSE(seen.empty()) << "the first wave's grunts are on the road";
    }
    EXPECT_GT(walked, 0) << "a grunt noted twice, in two places, under one index";
}

// The units a "report" line saw, as "type health armour [ids]" each.
std::vector<std::string> reportedUnits(const ValueMap& result, int frame)
{
    std::vector<std::string> units;
    const auto reports = result.find("unit_reports");
    if (reports == result.end()) return units;
    for (const Value& entry : reports->second.asValueVector()) {
        if (entry.asValueMap().at("frame").asInt() != frame) continue;
        for (const Value& unit : entry.asValueMap().at("units").asValueVector()) {
            const ValueMap& fields = unit.asValueMap();
            std::string line = fields.at("type").asString() + " " + std::to_string(fields.at("health").asInt()) + " " +
                               std::to_string(fields.at("armor").asInt()) + " [";
            for (const Value& id : fields.at("modifiers").asValueVector()) line += " " + id.asString();
            units.push_back(line + " ]");
        }
    }
    return units;
}

TEST_F(LevelRunnerTest, ModifiersFromTheCommonsShowInTheUnitReportsUntilTheyEnd)
{
    // The hero (400 health and 20 armour at level 1, its main data's 10 and 5 on top) takes the poison (2 every
    // 0.5 s for 2 s at level 1), then a heal that tops it up.
    const std::string path = script("60 report\n"
                                    "60 modifier hero modifier_poison\n"
                                    "61 report\n"
                                    "150 report\n"
                                    "300 report\n"
                                    "400 modifier hero modifier_sample_heal\n"
                                    "401 report\n"
                                    "420 modifier enemy:1 modifier_poison\n"
                                    "420 modifier hero no_such_entry\n"
                                    "420 modifier tower:1 modifier_sample_damage_over_time\n"
                                    "500 end\n");
    const std::vector<std::string> args = {"--headless", "--level", "modifier ground", "--seed", "7", "--script", path,
                                           "--report"};
    std::vector<std::string> first = args;
    first.push_back(reportPath("first.plist"));
    ASSERT_EQ(bqtest::runGame(first, outputPath()), 0) << output();
    EXPECT_NE(output().find("LevelRunner: frame 420: modifier: no enemy:1"), std::string::npos) << output();
    EXPECT_NE(output().find("LevelRunner: frame 420: modifier: no commons entry \"no_such_entry\""), std::string::npos);
    const ValueMap result = report("first.plist");
    using Lines = std::vector<std::string>;
    EXPECT_EQ(reportedUnits(result, 60), Lines{"hero_knight 410 25 [ ]"});
    EXPECT_EQ(reportedUnits(result, 61), Lines{"hero_knight 408 25 [ modifier_poison ]"}) << "a tick on its first step";
    EXPECT_EQ(reportedUnits(result, 150), Lines{"hero_knight 404 25 [ modifier_poison ]"});
    EXPECT_EQ(reportedUnits(result, 300), Lines{"hero_knight 402 25 [ ]"}) << "four ticks in 2 s, then gone";
    EXPECT_EQ(reportedUnits(result, 401), Lines{"hero_knight 410 25 [ heal ]"});
    // A unit's kind refused by a holder is the run's one error line.
    EXPECT_NE(output().find("ERROR: BQModifierOverTime: damage_over_time works on units only"), std::string::npos);
    EXPECT_EQ(number(result, "errors"), 1);

    // The same seed gives the same report; the ground's number is the same level as its name.
    std::vector<std::string> second = args;
    second[2] = "102";
    second.push_back(reportPath("second.plist"));
    ASSERT_EQ(bqtest::runGame(second, outputPath()), 0) << output();
    EXPECT_EQ(bqtest::readReport(reportPath("first.plist")), bqtest::readReport(reportPath("second.plist")));
}

// --- Level 1 played from its wave flags: call_wave calls each wave its flag shows ---

TEST_F(LevelRunnerTest, UndefendedLevelOneEndsInDefeat)
{
    const SharedRun& played = shared("level1_undefended.txt", {"--verbose"});
    ASSERT_EQ(played.status, 0) << played.output;
    const ValueMap result = reportOf(played);
    EXPECT_EQ(text(result, "outcome"), "defeat");
    EXPECT_EQ(number(result, "lives"), 0);
    EXPECT_GE(number(result, "enemies_escaped"), 20);
    // Its one tower was sold: only the hero, waiting on the road, strikes a few down.
    EXPECT_GT(number(result, "enemies_killed"), 0) << "the hero never fought";
    EXPECT_LT(number(result, "enemies_killed"), number(result, "enemies_escaped"));
    EXPECT_EQ(number(result, "errors"), 0);
    const ValueMap menu = endMenu(result);
    EXPECT_EQ(text(menu, "kind"), "defeat");
    EXPECT_EQ(number(menu, "stars"), 0);
    EXPECT_TRUE(menu.at("buttons").asBool());
}

// Level 0 plays on level 1's ground: the two pictures are alike but for the stage label in the middle of the
// bottom edge, which names the level being played.
TEST_F(LevelRunnerTest, TheStageLabelAtTheBottomFollowsTheLevelBeingPlayed)
{
    std::vector<bqtest::Picture> pictures(2);
    for (int level : {0, 1}) {
        const std::string shot = _dir.file("stage" + std::to_string(level) + ".png");
        const std::vector<std::string> args = {"--headless", "--level", std::to_string(level), "--seed", "7",
                                               "--script", script("2 screenshot " + shot + "\n3 end\n"),
                                               "--report", reportPath()};
        ASSERT_EQ(bqtest::runGame(args, outputPath()), 0) << output();
        ASSERT_TRUE(bqtest::readPng(shot, pictures[static_cast<size_t>(level)])) << output();
        ASSERT_EQ(pictures[static_cast<size_t>(level)].width, 1024);
    }
    // Pixels that differ between the two pictures in a box (picture rows, top down).
    const auto differing = [&](int left, int top, int right, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                count += bqtest::pixelAt(pictures[0], x, y) != bqtest::pixelAt(pictures[1], x, y) ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_GT(differing(462, 740, 562, 766), 10) << "level 0's label is not level 1's";
    EXPECT_GT(differing(0, 300, 1024, 735), 1000) << "level 0 has a road of its own";
}

TEST_F(LevelRunnerTest, DefendedLevelOneEndsInVictoryWithThreeStars)
{
    const SharedRun& played = shared("level1_defended.txt");
    ASSERT_EQ(played.status, 0) << played.output;
    const ValueMap result = reportOf(played);
    EXPECT_EQ(text(result, "outcome"), "victory");
    EXPECT_EQ(number(result, "waves_launched"), 3);
    EXPECT_EQ(number(result, "waves_total"), 3);
    EXPECT_EQ(number(result, "lives"), 20);
    EXPECT_EQ(number(result, "stars"), 3);
    EXPECT_EQ(number(result, "enemies_escaped"), 0);
    EXPECT_EQ(number(result, "enemies_killed"), number(result, "enemies_spawned"));
    EXPECT_EQ(number(result, "enemies_spawned"), 41);
    // The start's 300, less three arrow towers of 70 and two second levels of 110, and the gold of every
    // enemy: 30 grunts and the cave's 4 of 6, 4 bats of 8, 2 brutes of 25 and their chief's 60.
    EXPECT_EQ(number(result, "gold"), 300 - 3 * 70 - 2 * 110 + 34 * 6 + 4 * 8 + 2 * 25 + 60);
    EXPECT_EQ(number(result, "errors"), 0);
    EXPECT_EQ(played.output.find("refused"), std::string::npos) << "every build and upgrade was paid for";
    // What a run prints by default: its warnings, its errors and its summary.
    const std::string printed = played.output;
    EXPECT_LT(std::count(printed.begin(), printed.end(), '\n'), 50) << printed;
    EXPECT_NE(printed.find("LevelRunner: victory at frame "), std::string::npos) << printed;
    EXPECT_EQ(printed.find("crash value"), std::string::npos) << printed;
    const ValueMap menu = endMenu(result);
    EXPECT_EQ(text(menu, "kind"), "campaign");
    EXPECT_EQ(number(menu, "stars"), 3);
    EXPECT_TRUE(menu.at("flag").asBool());
    EXPECT_TRUE(menu.at("buttons").asBool());
    EXPECT_EQ(text(menu, "gems"), std::to_string(number(result, "level_gems")));

    // The whole log of the same run twice is the same line for line, but for the speed the runner measured:
    // the sounds play and are refused by the game's clock, not by how fast the machine ran. The audio
    // device opens on a thread of its own, so its lines (the opening, and a machine without a sound card's
    // warning) come wherever that thread got to: the opening is counted, not placed.
    const std::string deviceLine = "I/AudioEngine-inl (373): OpenAL was initialized successfully!";
    const std::string noCardLine = "W/AudioEngine-inl (275): no audio device could be opened";
    std::vector<std::string> logs;
    for (int copy : {0, 1}) {
        const SharedRun& verbose = shared("level1_defended.txt", {"--verbose"}, copy);
        ASSERT_EQ(verbose.status, 0) << verbose.output;
        // The lines that name the run's own files.
        const std::string name = std::filesystem::path(verbose.reportPath).stem().string();
        std::istringstream lines(verbose.output);
        std::string kept;
        int deviceLines = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line == deviceLine) {
                ++deviceLines;
            } else if (line.rfind(noCardLine, 0) == 0) {
                continue;
            } else if (line.find("times real time") == std::string::npos && line.find(name) == std::string::npos) {
                kept += line + "\n";
            }
        }
        EXPECT_EQ(deviceLines, 1) << verbose.output;
        logs.push_back(kept);
    }
    EXPECT_GT(logs[0].size(), printed.size()) << "the whole log says more";
    EXPECT_EQ(logs[0], logs[1]);
}

// A wave naming a path the level lacks: its subwave is left out at load with an error naming the wave, and the
// level can still be won.
TEST_F(LevelRunnerTest, AWaveOnAPathTheLevelLacksIsReportedAndTheLevelCanStillBeWon)
{
    const std::string relative = "LevelModes/Campaign/level1_campaign.plist";
    ValueMap mode = engine::FileUtils::getInstance()->getValueMapFromFile(BQ_SOURCE_ASSETS "BQ7/" + relative);
    ValueVector& waves = mode.at("waves").asValueVector();
    ASSERT_EQ(waves.size(), 3u);
    ValueVector& firstSubwaves = waves[0].asValueMap().at("subwaves").asValueVector();
    ASSERT_EQ(firstSubwaves.size(), 1u);
    firstSubwaves[0].asValueMap()["path_index"] = Value(5);
    waves[1].asValueMap().at("subwaves").asValueVector()[1].asValueMap()["path_index"] = Value(-1);
    setenv("BQ_ASSET_ROOT", bqtest::assetRootWith(_dir, {{relative, mode}}).c_str(), 1);

    ASSERT_EQ(run(kFixtures + "level1_defended.txt"), 0) << output();
    const ValueMap result = report();
    EXPECT_EQ(text(result, "outcome"), "victory") << output();
    EXPECT_EQ(number(result, "waves_launched"), 3);
    // The first wave, left without units, starts at once instead of at its call: the towers stand as before.
    EXPECT_GE(number(result, "lives"), 15);
    for (const char* line : {"ERROR: BQWaveManager: wave 1 has a subwave on path 5, which the level lacks",
                             "ERROR: BQWaveManager: wave 2 has a subwave on path -1, which the level lacks"}) {
        EXPECT_NE(output().find(line), std::string::npos) << line << "\n" << output();
    }
    // The two subwaves, and wave 1 left without units.
    EXPECT_EQ(number(result, "errors"), 3) << output();
}

// Each resource name is looked for in every search folder until one holds it; the folders that do not are not
// asked name by name. The engine writes the count of the paths it looked for in vain to the timing trace. The
// loading reads the level's asset list, and the parent under it, once for its whole queue.
TEST_F(LevelRunnerTest, ALevelOneRunLooksForFewFilesWhereTheyAreNotAndReadsItsAssetListsOnce)
{
    const SharedRun& played = shared("level1_defended.txt");
    ASSERT_EQ(played.status, 0) << played.output;
    long missed = -1;
    std::map<std::string, int> listsRead;
    for (const auto& [name, detail] : timingLines(played)) {
        if (name == "file_probes_missed") missed = std::stol(detail);
        const auto slash = detail.find_last_of('/');
        if (name == "plist") ++listsRead[detail.substr(slash == std::string::npos ? 0 : slash + 1)];
    }
    ASSERT_GE(missed, 0) << "no file_probes_missed line in the timing trace";
    // About 37,000 before the search folders' listings were remembered; a few dozen since.
    EXPECT_LT(missed, 1000);
    // 28 times each when every entry of the queue read them for itself, twice over.
    EXPECT_EQ(listsRead["gameScene.common.assets.plist"], 1);
    EXPECT_EQ(listsRead["gameScene.base.assets.plist"], 1);
}

// No one hears a run: its sounds are decoded when first played, not ahead from the lists the start-up preloads (the
// map's among them, which no level plays); four threads decoding some 130 files took a third of its start-up.
TEST_F(LevelRunnerTest, ALevelOneRunDecodesTheSoundsItPlaysOnceEachAndNoneOfTheMapsSounds)
{
    const SharedRun& played = shared("level1_defended.txt");
    ASSERT_EQ(played.status, 0) << played.output;
    std::map<std::string, int> decoded;
    for (const auto& [name, detail] : timingLines(played)) {
        if (name == "sound_decode") ++decoded[detail];
    }
    EXPECT_GE(decoded.size(), 5u) << "the level's music and effects are decoded as they play";
    for (const auto& [file, times] : decoded) {
        EXPECT_EQ(file.find("/Sounds/Fx/Map/"), std::string::npos) << file;
        EXPECT_EQ(times, 1) << file;
    }
}

// A machine without a sound card plays the level as one with sound does: the device is tried once, a line or
// two say so (none from ALSA), and the game's outcome and state hashes are the same.
TEST_F(LevelRunnerTest, DefendedLevelOneWithoutASoundCardPlaysAsWithSound)
{
    const SharedRun& withCard = shared("level1_defended.txt", {"--verbose"});
    ASSERT_EQ(withCard.status, 0) << withCard.output;
    const std::string& withSound = withCard.output;
    EXPECT_NE(withSound.find("OpenAL was initialized successfully!"), std::string::npos) << withSound;
    {
        // OpenAL's ALSA back end only, and ALSA without a card.
        setenv("ALSOFT_DRIVERS", "alsa", 1);
        setenv("ALSA_CONFIG_PATH", BQ_SOURCE_DIR "/tests/fixtures/audio/no_sound_card.alsa.conf", 1);
        const int status = run(kFixtures + "level1_defended.txt", {"--verbose"}, "silent.plist");
        setenv("ALSOFT_DRIVERS", "null", 1);
        unsetenv("ALSA_CONFIG_PATH");
        ASSERT_EQ(status, 0) << output();
    }
    const std::string silent = output();
    std::istringstream lines(silent);
    // Lines about the sound system and its device (the facade's refusals by instance limits come with sound too).
    std::vector<std::string> audioLines;
    const std::regex aboutTheDevice("ALSA|AL lib|audio device|OpenAL");
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, aboutTheDevice)) audioLines.push_back(line);
    }
    EXPECT_LE(audioLines.size(), 3u) << silent;
    EXPECT_EQ(silent.find("ALSA lib"), std::string::npos) << silent;
    EXPECT_NE(silent.find("no audio device could be opened: sounds play silently"), std::string::npos) << silent;

    const ValueMap sound = reportOf(withCard);
    const ValueMap quiet = report("silent.plist");
    EXPECT_EQ(text(quiet, "outcome"), "victory");
    for (const char* key : {"outcome", "end_frame", "lives", "gold", "enemies_killed", "errors"}) {
        SCOPED_TRACE(key);
        ASSERT_EQ(quiet.count(key), 1u);
        EXPECT_EQ(quiet.at(key).getDescription(), sound.at(key).getDescription());
    }
    ASSERT_GT(hashCount(quiet), 100u);
    EXPECT_EQ(quiet.at("state_hashes").asValueVector(), sound.at("state_hashes").asValueVector());
}

TEST_F(LevelRunnerTest, HeroicLevelOneEndsInDefeatAtTheFirstEscape)
{
    ASSERT_EQ(run(kFixtures + "level1_undefended.txt", {"--mode", "heroic"}), 0) << output();
    const ValueMap result = report();
    EXPECT_EQ(text(result, "outcome"), "defeat");
    EXPECT_EQ(number(result, "lives"), 0);
    EXPECT_EQ(number(result, "enemies_escaped"), 1);
}

TEST_F(LevelRunnerTest, HeroicAndIronVictoriesShowTheirOwnMenusWithoutStars)
{
    for (const char* mode : {"heroic", "iron"}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(run(kFixtures + "level1_defended.txt", {"--mode", mode}), 0) << output();
        const ValueMap result = report();
        EXPECT_EQ(text(result, "outcome"), "victory");
        const ValueMap menu = endMenu(result);
        EXPECT_EQ(text(menu, "kind"), mode);
        EXPECT_EQ(number(menu, "stars"), 0);
        EXPECT_FALSE(menu.at("flag").asBool());
        EXPECT_TRUE(menu.at("buttons").asBool());
        EXPECT_EQ(number(result, "errors"), 0);
    }
}

// Straight into the iron challenge, its rules hold as they do when the briefing starts it: an empty holder's menu
// offers the towers the iron file imposes, not the player's choice, which the save keeps for later. In the
// campaign the same choice is what the menu offers.
TEST_F(LevelRunnerTest, AnIronLevelStartedStraightAwayImposesItsTowersAndKeepsThePlayersChoice)
{
    const std::string tap = script("60 tap 300 300\n90 end\n");
    const auto firstItems = [this](const char* name) {
        std::vector<std::string> keys;
        const ValueMap played = report(name);
        const ValueMap& interface = played.at("interface").asValueMap();
        const auto menu = interface.find("quick_menu");
        if (menu == interface.end() || menu->second.getType() != Value::Type::MAP) return keys;
        for (const Value& item : menu->second.asValueMap().at("items").asValueVector()) {
            keys.push_back(item.asValueMap().at("action_key").asString());
            if (keys.size() == 2) break;
        }
        return keys;
    };
    const std::string save = _dir.file("save");
    ASSERT_EQ(run(tap, {"--mode", "iron", "--tower", "BQ7_TOWER_SPIDER_NEST=0", "--save-dir", save, "--tutorial-viewed"}, "iron.plist"), 0)
        << output();
    EXPECT_EQ(firstItems("iron.plist"), (std::vector<std::string>{"arrow_tower_1", "barracks_1"})) << output();
    EXPECT_EQ(number(report("iron.plist"), "errors"), 0) << output();
    const ValueMap saved = engine::FileUtils::getInstance()->getValueMapFromFile(save + "/save_data.plist");
    const ValueMap& nest = saved.at("towers").asValueMap().at("BQ7_TOWER_SPIDER_NEST").asValueMap();
    EXPECT_TRUE(nest.at("selected").asBool());
    EXPECT_EQ(nest.at("position").asInt(), 0);

    ASSERT_EQ(run(tap, {"--tower", "BQ7_TOWER_SPIDER_NEST=0", "--tutorial-viewed"}, "campaign.plist"), 0) << output();
    EXPECT_EQ(firstItems("campaign.plist"), (std::vector<std::string>{"spider_nest_1", "barracks_1"})) << output();
}

// A level's end taken to the end menu's buttons: the first run finds the frame the level ends on and where the
// buttons stand, the later ones tap restart (a fresh level 1) or exit (the doors, then the map).
TEST_F(LevelRunnerTest, TheEndMenusRestartAndExitButtonsLeaveForAFreshLevelOrTheMap)
{
    for (const char* fixture : {"level1_defended.txt", "level1_undefended.txt"}) {
        SCOPED_TRACE(fixture);
        const std::string base = bqtest::TempDir::read(kFixtures + fixture);
        const SharedRun& played = shared(fixture, {"--verbose"});
        ASSERT_EQ(played.status, 0) << played.output;
        const ValueMap first = reportOf(played);
        const ValueMap menu = endMenu(first);
        ASSERT_TRUE(menu.at("buttons").asBool());
        // The level ends one frame plus the five seconds the runner waits before the end frame.
        const int over = number(first, "end_frame") - 301;
        const int tapAt = over + 250;
        struct Case {
            const char* button;
            int frames;
            const char* scene;
        };
        for (const Case& c : {Case{"restart", 60, "new_level"}, Case{"exit", 240, "map"}}) {
            SCOPED_TRACE(c.button);
            const ValueMap button = map(menu, c.button);
            std::ostringstream taps;
            taps << base << tapAt << " tap " << number(button, "x") << ' ' << number(button, "y") << '\n'
                 << tapAt + c.frames << " end\n";
            ASSERT_EQ(run(script(taps.str(), std::string(c.button) + ".txt")), 0) << output();
            const ValueMap after = report();
            EXPECT_EQ(number(after, "end_frame"), tapAt + c.frames) << "the taps after the end are applied";
            const ValueMap running = runningScene(after);
            EXPECT_EQ(text(running, "kind"), c.scene);
            if (std::string(c.scene) == "new_level") {
                EXPECT_EQ(number(running, "level"), 1);
                EXPECT_EQ(number(running, "lives"), 20);
                EXPECT_FALSE(running.at("game_over").asBool());
                EXPECT_EQ(number(after, "errors"), 0) << output();
            }
        }
    }
}

TEST_F(LevelRunnerTest, TheCampaignVictoryScreenShowsItsCoverBannerAndThreeStarsOnTheFlag)
{
    const std::string defended = bqtest::TempDir::read(kFixtures + "level1_defended.txt");
    const SharedRun& played = shared("level1_defended.txt", {"--verbose"});
    ASSERT_EQ(played.status, 0) << played.output;
    const int over = number(reportOf(played), "end_frame") - 301;
    // 4.8 s into the menu: the third star has landed.
    const std::string picture = _dir.file("victory.png");
    std::ostringstream shot;
    shot << defended << over + 1 + 288 << " screenshot " << picture << '\n';
    ASSERT_EQ(run(script(shot.str())), 0) << output();
    const ValueMap menu = endMenu(report());
    ASSERT_EQ(number(menu, "stars"), 3);
    bqtest::Picture screen;
    ASSERT_TRUE(bqtest::readPng(picture, screen));
    const auto rgb = [&](float x, float y) {
        const uint32_t pixel = bqtest::pixelAt(screen, static_cast<int>(x), screen.height - 1 - static_cast<int>(y));
        return std::vector<int>{int(pixel >> 24), int(pixel >> 16 & 255), int(pixel >> 8 & 255)};
    };
    // Each star's middle is star gold; between stars 1 and 2, lower down, the flag's blue shows.
    for (const Value& star : menu.at("star_points").asValueVector()) {
        const std::vector<int> c = rgb(star.asValueMap().at("x").asFloat(), star.asValueMap().at("y").asFloat());
        SCOPED_TRACE(std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]));
        EXPECT_GT(c[0], 200);
        EXPECT_GT(c[1], 170);
        EXPECT_LT(c[2], 150);
    }
    const ValueMap& first = menu.at("star_points").asValueVector()[0].asValueMap();
    const std::vector<int> flag = rgb(first.at("x").asFloat() + 32, first.at("y").asFloat() - 40);
    EXPECT_GT(flag[2], flag[0] + 30) << "the flag behind the stars";
    // The cover darkens the level round the menu; the banner's brown lies in the middle.
    const std::vector<int> corner = rgb(20, 20);
    EXPECT_LT(corner[0] + corner[1] + corner[2], 3 * 60);
    const ValueMap restart = map(menu, "restart");
    const std::vector<int> banner = rgb(restart.at("x").asFloat() - 40, 384 + 40 + 50);
    EXPECT_GT(banner[0], banner[2] + 20) << "the banner";
}

// How fast is level_bench --speed's to say: the machine and its load set it.
TEST_F(LevelRunnerTest, UndefendedLevelOnePrintsItsSpeedWithTheWholeLog)
{
    // The speed is progress, printed with the whole log.
    const SharedRun& played = shared("level1_undefended.txt", {"--verbose"});
    ASSERT_EQ(played.status, 0) << played.output;
    ASSERT_EQ(text(reportOf(played), "outcome"), "defeat");
    EXPECT_GT(timesRealTime(played.output), 0.0) << played.output;
}

TEST_F(LevelRunnerTest, DrawingEveryFrameGivesLevelOnesHashesOverItsFirst1200Frames)
{
    const SharedRun& played = shared("level1_defended.txt", kFirst1200Frames);
    ASSERT_EQ(played.status, 0) << played.output;
    std::vector<std::string> drawAll = kFirst1200Frames;
    drawAll.push_back("--draw-all");
    ASSERT_EQ(run(kFixtures + "level1_defended.txt", drawAll, "drawn.plist"), 0) << output();
    const ValueMap stepped = reportOf(played);
    ASSERT_GT(number(stepped, "enemies_spawned"), 0) << "the first wave came";
    EXPECT_EQ(stepped.at("state_hashes").asValueVector(), report("drawn.plist").at("state_hashes").asValueVector());
}

// The device a run stands for: its model, screen density and safe-area insets, unset when it goes.
class ScopedDevice {
public:
    ScopedDevice(const char* model, int dpi, const char* insets)
    {
        setenv("BQ_DEVICE_NAME", model, 1);
        setenv("BQ_DPI", std::to_string(dpi).c_str(), 1);
        if (*insets != '\0') setenv("BQ_SAFE_AREA", insets, 1);
    }
    ~ScopedDevice()
    {
        unsetenv("BQ_DEVICE_NAME");
        unsetenv("BQ_DPI");
        unsetenv("BQ_SAFE_AREA");
    }
};

// The sample sheet's colour in the middle of an interface frame.
uint32_t interfaceColour(const char* frame)
{
    const std::string sheet = std::string(BQ_SOURCE_ASSETS) + "BQ7/Sprites/SD/Gameplay/Gui/gui_ingame";
    return bqtest::sheetFrameMiddle(sheet + ".plist", sheet + ".png", frame);
}

// The HUD hangs from the safe area's top-left corner, 10 points in and 14 down (25 points further left on
// a notched phone), at 0.9 above 7 inches; the pause button's middle is 33 and 36 points in from the top
// right (25 further right on a notched phone). Both in the screenshot of a headless run.
TEST_F(LevelRunnerTest, TheHudAndPauseButtonSitInTheSafeAreaOfATabletAndANotchedPhone)
{
    const struct {
        const char* model;
        int dpi;
        int width;
        int height;
        // Left, bottom, right, top in pixels (points of a scale-1 surface).
        float insets[4];
        float hudScale;
    } cases[] = {
        // 9.7 inches, dense enough for the HD sprites.
        {"iPad6,4", 264, 2048, 1536, {0, 0, 0, 0}, 0.9f},
        // 5.8 inches, with the notch at the left and the home bar at the bottom: the phone's screen in its
        // points (a third of its 2436 x 1125 pixels, and of its density), so the SD sprites, whose decoding
        // costs a quarter of the HD ones'; the frame is still scaled, by 812 / 1024.
        {"iPhone10,3", 153, 812, 375, {44, 21, 44, 0}, 1.0f},
    };
    const uint32_t hudColour = interfaceColour("hud_background.png");
    const uint32_t pauseColour = interfaceColour("hud_buttons_0001.png");
    ASSERT_NE(hudColour, 0u);
    ASSERT_NE(pauseColour, 0u);
    ASSERT_NE(hudColour, pauseColour);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        char insets[64] = "";
        if (c.insets[0] + c.insets[1] + c.insets[2] + c.insets[3] > 0.0f) {
            std::snprintf(insets, sizeof insets, "%g,%g,%g,%g", c.insets[0], c.insets[1], c.insets[2], c.insets[3]);
        }
        ScopedDevice device(c.model, c.dpi, insets);
        const std::string shot = _dir.file(std::string(c.model) + ".png");
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        ASSERT_EQ(run(script("100 screenshot " + shot + "\n"), {"--frames", "101", "--size", size}), 0) << output();
        bqtest::Picture picture;
        ASSERT_TRUE(bqtest::readPng(shot, picture));
        ASSERT_EQ(picture.width, c.width);

        // Both landscape frames keep the design width: one scale for both axes.
        const float scale = c.width / 1024.0f;
        const float designHeight = std::ceil(c.height / scale);
        const float left = c.insets[0] / scale;
        const float right = (c.width - c.insets[2]) / scale;
        const float bottom = c.insets[1] / scale;
        const float top = designHeight - c.insets[3] / scale;
        const bool notched = bottom > 5.0f;
        const float hudX = std::round(left + 10.0f) - (notched ? 25.0f : 0.0f);
        const float hudY = std::round(top - 14.0f);
        const float pauseX = std::round(right - 33.0f) + (notched ? 25.0f : 0.0f);
        const float pauseY = std::round(top - 36.0f);
        // Screen pixels from the top-left corner of design points.
        const auto at = [&](float x, float y) {
            return bqtest::pixelAt(picture, static_cast<int>(x * scale), static_cast<int>((designHeight - y) * scale));
        };
        // The HUD frame is 200 x 62; its middle is bare panel.
        EXPECT_EQ(at(hudX + 100.0f * c.hudScale, hudY - 31.0f * c.hudScale), hudColour);
        EXPECT_EQ(at(pauseX, pauseY), pauseColour);
        // Just outside the HUD's corner lies the level.
        EXPECT_NE(at(hudX - 3.0f, hudY + 3.0f), hudColour);

        const ValueMap result = report();
        ASSERT_EQ(result.count("interface"), 1u);
        const ValueMap& hud = result.at("interface").asValueMap().at("hud").asValueMap();
        EXPECT_EQ(text(hud, "lives"), "20");
        EXPECT_EQ(text(hud, "gold"), "300") << "level 1's starting gold";
        EXPECT_EQ(number(result, "gold"), 300);
        EXPECT_EQ(text(hud, "wave"), "0/" + std::to_string(number(result, "waves_total")));
    }
}

} // namespace

namespace {

// The trace's wave and spawn lines: "wave N" at its frame, and each spawned enemy as "key path.sub-path".
struct Releases {
    std::map<int, int> waveFrames;
    std::vector<std::pair<int, std::string>> units;
};

Releases releasesOf(const std::string& trace)
{
    Releases releases;
    std::istringstream lines(trace);
    std::string line;
    const std::regex wave("^([0-9]+) wave ([0-9]+) launched$");
    const std::regex unit("^([0-9]+) unit ([a-z_]+) path ([0-9]+\\.[0-9]+) gems [0-9]+ \\S+ spawned$");
    std::smatch match;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, match, wave)) releases.waveFrames[std::stoi(match[2])] = std::stoi(match[1]);
        if (std::regex_match(line, match, unit)) {
            releases.units.emplace_back(std::stoi(match[1]), match[2].str() + " " + match[3].str());
        }
    }
    return releases;
}

} // namespace

TEST_F(LevelRunnerTest, LevelOnesWavesAndItsWaveThreeEventReleaseTheSameUnitsOnTheSameFramesRunAfterRun)
{
    const auto traced = [](int copy) {
        const SharedRun& played = shared("level1_defended.txt", {"--verbose"}, copy);
        EXPECT_EQ(played.status, 0) << played.output;
        return bqtest::TempDir::read(played.tracePath);
    };
    const std::string first = traced(0);
    ASSERT_EQ(text(reportOf(shared("level1_defended.txt", {"--verbose"})), "outcome"), "victory");
    EXPECT_EQ(traced(1), first) << "one seed, one trace";
    const std::string other = _dir.file("other.txt");
    EXPECT_EQ(bqtest::runGame({"--headless", "--level", "1", "--seed", "8", "--script", kFixtures + "level1_defended.txt",
                               "--report", reportPath("other.plist"), "--trace", other},
                              outputPath()),
              0)
        << output();
    EXPECT_NE(bqtest::TempDir::read(other), first) << "sub-paths and gem carriers follow the seed";

    const Releases releases = releasesOf(first);
    ASSERT_EQ(releases.waveFrames.size(), 3u) << first;
    std::map<std::string, int> counts;
    std::vector<int> caveFrames;
    for (const auto& [frame, unit] : releases.units) {
        ++counts[unit.substr(0, unit.find(' ')) + (unit.find(" 1.") != std::string::npos ? " cave" : "")];
        if (unit.find(" 1.") != std::string::npos) caveFrames.push_back(frame);
        EXPECT_GE(frame, releases.waveFrames.begin()->second) << unit << ": nothing before the first wave";
    }
    // 8 + 10 + 12 grunts, 4 bats, 2 brutes and the boss down the road; the cave's 4 raiders on path 1.
    EXPECT_EQ(counts, (std::map<std::string, int>{
                          {"bat", 4}, {"boss_brute", 1}, {"brute", 2}, {"cave_grunt cave", 4}, {"grunt", 30}}));
    EXPECT_EQ(releases.units.front().first, releases.waveFrames.at(1)) << "the first grunt comes with its wave";
    ASSERT_EQ(caveFrames.size(), 4u);
    // The cave's event: 2 s after wave 3 starts, its 1.5 s opening, then a grunt every 1.5 s.
    EXPECT_NEAR(caveFrames[0] - releases.waveFrames.at(3), 210, 2);
    EXPECT_NEAR(caveFrames[3] - caveFrames[0], 270, 2);
    // Each raider enters through its climb out of the ground (8 pictures), out of play meanwhile.
    const std::vector<bqtest::TraceLine> lines = bqtest::traceLines(first);
    EXPECT_EQ(bqtest::framesOf(lines, {"cave_grunt#-1", "spawn", "start"}), caveFrames);
    const std::vector<int> climbed = bqtest::framesOf(lines, {"cave_grunt#-1", "spawn", "finish"});
    ASSERT_EQ(climbed.size(), 4u);
    for (size_t i = 0; i < climbed.size(); ++i) EXPECT_NEAR(climbed[i] - caveFrames[i], 17, 1) << i;
}
