// A runner test of one sample level and its fixture script: each run plays it headless with seed 7 and keeps
// its report, trace and output in the test's own folder under the run's name. A map room's runner test plays
// its own scripts from the map or a level on a save of the test's own.
#pragma once

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/RunGame.h"
#include "tests/shell/TraceLines.h"
#include "tests/shell/TwinRuns.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bqtest {

class GroundRunTest : public ::testing::Test {
protected:
    // The level by number or name; the script by its file name in tests/fixtures/levels.
    GroundRunTest(std::string level, std::string script) : _level(std::move(level)), _script(std::move(script)) {}

    void SetUp() override { setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1); }

    // More options (a hero to take into battle) may follow the common ones.
    int run(const std::string& name, const std::vector<std::string>& more = {})
    {
        return runScript(name, BQ_SOURCE_DIR "/tests/fixtures/levels/" + _script, more);
    }
    // A run of a script the test writes itself.
    int runText(const std::string& name, const std::string& script)
    {
        return runScript(name, _dir.write(name + "_script.txt", script), {});
    }
    int runScript(const std::string& name, const std::string& script, const std::vector<std::string>& more)
    {
        std::vector<std::string> args{"--headless", "--level", _level, "--seed", "7", "--script", script,
                                      "--report", _dir.file(name + ".plist"), "--trace", _dir.file(name + ".txt")};
        args.insert(args.end(), more.begin(), more.end());
        return runGame(args, _dir.file("output.txt"));
    }
    // Plays a run that must end cleanly: exit 0, no error in its report, no refused script command. Called through
    // ASSERT_NO_FATAL_FAILURE, a run that does not start or exit stops the test.
    void playClean(const std::string& name, engine::ValueMap& result)
    {
        ASSERT_EQ(run(name), 0) << output();
        result = report(name);
        EXPECT_EQ(result.at("errors").asInt(), 0) << output();
        EXPECT_EQ(output().find("refused"), std::string::npos) << output();
    }
    std::string read(const std::string& name) const { return TempDir::read(_dir.file(name)); }
    std::string output() const { return read("output.txt"); }
    // The run's report without its "load_ms", the one entry that follows the wall clock.
    engine::ValueMap report(const std::string& name) const
    {
        engine::ValueMap map = engine::FileUtils::getInstance()->getValueMapFromFile(_dir.file(name + ".plist"));
        map.erase("load_ms");
        return map;
    }

    TempDir _dir;

private:
    std::string _level;
    std::string _script;
};

// The level objects alive at a report's end, by their "id".
inline std::map<std::string, engine::ValueMap> objectsById(const engine::ValueMap& report)
{
    std::map<std::string, engine::ValueMap> found;
    const auto list = report.find("level_objects");
    if (list == report.end()) return found;
    for (const engine::Value& entry : list->second.asValueVector()) {
        const engine::ValueMap& object = entry.asValueMap();
        const auto id = object.find("id");
        found[id == object.end() ? std::string() : id->second.asString()] = object;
    }
    return found;
}

// An achievement's progress in a report's "achievements", 0 when the run did not move it.
inline int achievementProgress(const engine::ValueMap& report, const std::string& id)
{
    const auto achievements = report.find("achievements");
    if (achievements == report.end()) return 0;
    const engine::ValueMap& map = achievements->second.asValueMap();
    const auto found = map.find(id);
    return found == map.end() ? 0 : found->second.asInt();
}

// A report's entry under the key; an empty value where there is none.
inline const engine::Value& at(const engine::ValueMap& map, const char* key)
{
    static const engine::Value none;
    const auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

// Whether any of the report's unit notes holds a unit of the type.
inline bool notesUnitOfType(const engine::ValueMap& report, const std::string& type)
{
    for (const engine::Value& noted : at(report, "unit_reports").asValueVector()) {
        for (const engine::Value& unit : at(noted.asValueMap(), "units").asValueVector()) {
            if (at(unit.asValueMap(), "type").asString() == type) return true;
        }
    }
    return false;
}

// A report entry's screen point as a script's tap takes it, "x y".
inline std::string point(const engine::Value& entry)
{
    const engine::ValueMap& map = entry.asValueMap();
    return std::to_string(static_cast<int>(at(map, "x").asFloat())) + " " +
           std::to_string(static_cast<int>(at(map, "y").asFloat()));
}

class RoomRunTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1); }

    // Plays the script headless with seed 7 from the start options ("--start map", "--level 1"), the tutorial
    // taken, saving in the test's own save folder.
    int run(const std::string& name, std::vector<std::string> start, const std::string& script)
    {
        std::vector<std::string> args = {"--headless", "--seed",   "7",        "--script",          script,
                                         "--report",   _dir.file(name + ".plist"), "--save-dir", _dir.file("save"),
                                         "--tutorial-viewed"};
        args.insert(args.begin() + 1, start.begin(), start.end());
        return runGame(args, _dir.file(name + ".txt"));
    }
    // The map's visit after level 1's first win: its reward cards, dealt at once, closed by a tap once all are
    // shown, and the flag's completion played; the map then opens with touch and buttons at once.
    int closeLevelRewards()
    {
        return run("rewards", {"--start", "map"}, _dir.write("rewards_script.txt", "400 tap 512 100\n1000 end\n"));
    }
    std::string output(const std::string& name) const { return TempDir::read(_dir.file(name + ".txt")); }
    engine::ValueMap plist(const std::string& path) const
    {
        return engine::FileUtils::getInstance()->getValueMapFromFile(path);
    }
    engine::ValueMap report(const std::string& name) const { return plist(_dir.file(name + ".plist")); }
    // The room open on the map at the run's end, as its report shows it.
    engine::ValueMap room(const std::string& name) const
    {
        return at(at(report(name), "interface").asValueMap(), "room").asValueMap();
    }

    TempDir _dir;
};

// A runner test whose cases share one pair of runs of one seed (TwinRuns), played once for the suite with the
// options the suite gives through its static `options()`.
template <class Suite>
class TwinRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("BQ_ASSET_ROOT", BQ_SOURCE_ASSETS, 1);
        s_runs = playTwice(Suite::options());
    }
    static void TearDownTestSuite() { s_runs.reset(); }

    void SetUp() override
    {
        ASSERT_EQ(s_runs->status, 0) << s_runs->output;
        ASSERT_FALSE(s_runs->trace.empty());
    }

    // The first run ended in a victory with no error, no refused script command and no key without its class,
    // and the second gave the same trace and report.
    static void expectCleanVictoryTwice()
    {
        EXPECT_EQ(s_runs->report.at("errors").asInt(), 0) << s_runs->output;
        EXPECT_EQ(s_runs->output.find("refused"), std::string::npos) << s_runs->output;
        EXPECT_EQ(s_runs->output.find("no class for the key"), std::string::npos) << s_runs->output;
        EXPECT_EQ(s_runs->report.at("outcome").asString(), "victory");
        ASSERT_EQ(s_runs->againStatus, 0);
        EXPECT_EQ(s_runs->againText, text());
        EXPECT_EQ(engine::Value(s_runs->againReport), engine::Value(s_runs->report));
    }

    static const std::vector<TraceLine>& trace() { return s_runs->trace; }
    static const std::string& text() { return s_runs->text; }
    // The object lines of the key with the event, in order.
    static std::vector<TraceLine> objectLines(const std::string& key, const std::string& event)
    {
        return bqtest::objectLines(trace(), key, event);
    }
    // What the script's report at the frame noted under the key ("units" or "towers").
    static std::vector<engine::ValueMap> notedAt(int frame, const char* key)
    {
        std::vector<engine::ValueMap> noted;
        for (const engine::Value& entry : s_runs->report.at("unit_reports").asValueVector()) {
            if (entry.asValueMap().at("frame").asInt() != frame) continue;
            for (const engine::Value& item : entry.asValueMap().at(key).asValueVector()) {
                noted.push_back(item.asValueMap());
            }
        }
        return noted;
    }
    // Whether the noted unit or tower carries the modifier.
    static bool carries(const engine::ValueMap& noted, const std::string& id)
    {
        for (const engine::Value& modifier : noted.at("modifiers").asValueVector()) {
            if (modifier.asString() == id) return true;
        }
        return false;
    }

    static inline std::unique_ptr<TwinRuns> s_runs;
};

} // namespace bqtest
