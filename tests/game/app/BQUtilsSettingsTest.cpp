/*
 * Covers the data side of BQUtils: reading per-level values, merging and flattening maps, typed
 * readers with fallbacks, cached metagame settings, and saving maps to the writable folder. The
 * map tests build small values in memory and compare whole results, often checking as well that
 * the input was left alone. The file tests work in folders supplied by the fixture and change
 * process-wide state such as environment variables, the working folder or the file-size limit,
 * which they put back before they end.
 */
#include "game/app/BQUtils.h"
#include "game/progress/BQGameSave.h"

#include "engine/foundation/FileUtils.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

class BQUtilsSettingsTest : public bqtest::GameTest {};

Value list(std::initializer_list<int> numbers)
{
    ValueVector values;
    for (int n : numbers) values.emplace_back(n);
    return Value(values);
}

Value map(const ValueMap& entries)
{
    return Value(entries);
}

TEST_F(BQUtilsSettingsTest, PerLevelValuesFromPlainValuesAndLists)
{
    // Levels count from 1. A level past the end takes the last entry, and so do 0 and negative
    // levels: 7, 0 and -3 all give 9 here.
    const Value levels = list({5, 7, 9});
    struct Case {
        int level;
        int expected;
    };
    for (const Case& c : {Case{1, 5}, Case{2, 7}, Case{3, 9}, Case{7, 9}, Case{0, 9}, Case{-3, 9}}) {
        EXPECT_EQ(BQUtils::getIntForLevel(c.level, levels), c.expected) << "level " << c.level;
        EXPECT_FLOAT_EQ(BQUtils::getFloatForLevel(c.level, levels), static_cast<float>(c.expected));
        EXPECT_EQ(BQUtils::getStringForLevel(c.level, levels), std::to_string(c.expected));
    }
    // A value that is not a list holds for each level, and it is converted to the asked type, so
    // the text "12" reads as 12.
    EXPECT_FLOAT_EQ(BQUtils::getFloatForLevel(4, Value(2.5f)), 2.5f);
    EXPECT_EQ(BQUtils::getIntForLevel(4, Value("12")), 12);
    EXPECT_EQ(BQUtils::getStringForLevel(2, Value("plain")), "plain");
    // The number reader does not look levels up in a map: level 1 of {"1": 4} gives 0, not 4.
    EXPECT_EQ(BQUtils::getIntForLevel(1, map({{"1", Value(4)}})), 0);
}

TEST_F(BQUtilsSettingsTest, BadPerLevelDataAnswersEmptyAndIsLogged)
{
    // The calls are wrapped in lambdas so that each runs inside its own capture below. Called
    // while the table is built, they would log before any capture was open.
    const struct {
        const char* what;
        std::function<bool()> emptyResult;
    } cases[] = {
        {"empty list as int", [] { return BQUtils::getIntForLevel(2, Value(ValueVector())) == 0; }},
        {"empty list as map", [] { return BQUtils::getMapForLevel(2, Value(ValueVector())).empty(); }},
        {"plain value as list", [] { return BQUtils::getVectorForLevel(2, Value(3)).empty(); }},
        {"plain value as map", [] { return BQUtils::getMapForLevel(2, Value("x")).empty(); }},
        {"map form without the level",
         [] { return BQUtils::getVectorForLevel(3, map({{"1", list({1})}})).empty(); }},
        {"map form with a plain value for the level",
         [] { return BQUtils::getVectorForLevel(1, map({{"1", Value(1)}})).empty(); }},
    };
    for (const auto& c : cases) {
        bqtest::CaptureStdout out;
        EXPECT_TRUE(c.emptyResult()) << c.what;
        // Asking only for the common prefix ties the message to BQUtils without fixing its
        // wording.
        EXPECT_NE(out.finish().find("ERROR: BQUtils::"), std::string::npos) << c.what;
    }
}

TEST_F(BQUtilsSettingsTest, ListsAndMapsForLevel)
{
    // Lists for a level can be kept in a map whose keys are the levels written as text.
    const Value byLevel = map({{"1", list({1})}, {"2", list({2, 3})}});
    const ValueVector second = BQUtils::getVectorForLevel(2, byLevel);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].asInt(), 2);
    EXPECT_EQ(second[1].asInt(), 3);
    // A plain list is itself the answer for each level and is not indexed by it, so level 5 gets
    // both numbers.
    EXPECT_EQ(BQUtils::getVectorForLevel(5, list({4, 5})).size(), 2u);

    const ValueMap m1{{"damage", Value(10)}};
    // For maps the list form is indexed by level, and a plain map serves each level, as level 9
    // shows on the next line.
    EXPECT_TRUE(bqtest::sameMap(BQUtils::getMapForLevel(2, Value(ValueVector{Value(m1)})), m1));
    EXPECT_TRUE(bqtest::sameMap(BQUtils::getMapForLevel(9, Value(m1)), m1));
}

TEST_F(BQUtilsSettingsTest, ShallowAndDeepMerges)
{
    // The first argument wins. Under "s" the shallow merge takes the override's map whole and
    // loses "y", while the deep one joins both maps and keeps "x" and "y".
    const ValueMap overrides{{"a", Value(1)}, {"s", map({{"x", Value(1)}})}};
    const ValueMap base{{"a", Value(0)}, {"b", Value(2)}, {"s", map({{"y", Value(2)}})}};
    EXPECT_TRUE(bqtest::sameMap(BQUtils::mergeValueMap(overrides, base),
                                {{"a", Value(1)}, {"b", Value(2)}, {"s", map({{"x", Value(1)}})}}));
    EXPECT_TRUE(bqtest::sameMap(BQUtils::mergeValueMapDeep(overrides, base),
                                {{"a", Value(1)}, {"b", Value(2)}, {"s", map({{"x", Value(1)}, {"y", Value(2)}})}}));

    // One level only: below it the override's map replaces the base's whole.
    const ValueMap deepOverride{{"s", map({{"t", map({{"x", Value(1)}})}})}};
    // Both sides hold a map at "s" and again at "t". The join stops at "s", so the "y" inside the
    // base's "t" is gone and the result equals the override.
    const ValueMap deepBase{{"s", map({{"t", map({{"y", Value(2)}})}})}};
    EXPECT_TRUE(bqtest::sameMap(BQUtils::mergeValueMapDeep(deepOverride, deepBase), deepOverride));

    // A map over a plain value, and a plain value over a map, replace it.
    EXPECT_TRUE(bqtest::sameMap(BQUtils::mergeValueMapDeep({{"a", map({{"x", Value(1)}})}}, base),
                                {{"a", map({{"x", Value(1)}})}, {"b", Value(2)}, {"s", map({{"y", Value(2)}})}}));
}

TEST_F(BQUtilsSettingsTest, NullOverrideEntriesKeepTheBaseValue)
{
    const ValueMap base{{"damage", Value(10)}, {"s", map({{"range", Value(200)}})}};
    // A null counts as "not given", but only at the depth a merge walks. The shallow merge keeps
    // damage 10 yet copies "s" with its null range; the deep one also looks inside "s" and keeps
    // 200.
    const ValueMap overrides{{"damage", Value()}, {"s", map({{"range", Value()}, {"speed", Value(3)}})}};
    EXPECT_TRUE(bqtest::sameMap(BQUtils::mergeValueMap(overrides, base),
                                {{"damage", Value(10)}, {"s", map({{"range", Value()}, {"speed", Value(3)}})}}));
    EXPECT_TRUE(bqtest::sameMap(BQUtils::mergeValueMapDeep(overrides, base),
                                {{"damage", Value(10)}, {"s", map({{"range", Value(200)}, {"speed", Value(3)}})}}));
}

TEST_F(BQUtilsSettingsTest, ReadersNeverAddEntriesToTheMapTheyRead)
{
    const ValueMap original{{"x", Value(3.5f)}, {"level_list", map({{"1", list({1})}})}};
    // A second, non-const copy is read, so that a reader using the map's subscript operator, which
    // inserts missing keys, would show up against the original.
    ValueMap read = original;
    {
        bqtest::CaptureStdout out;
        EXPECT_EQ(BQUtils::getVec2(read), engine::Vec2(3.5f, 0.0f));
        EXPECT_NE(out.finish().find("ERROR: BQUtils::getVec2: required key \"y\""), std::string::npos);
    }
    // The results are dropped on purpose: these calls ask for keys that are absent, and only the
    // unchanged map afterwards matters.
    BQUtils::getColor3B(read);
    BQUtils::getPathNode(read);
    BQUtils::getVectorForLevel(4, read.at("level_list"));
    // A missing key answers a value of type NONE and adds no entry to hold it.
    EXPECT_EQ(BQUtils::getValue(read, "missing").getType(), Value::Type::NONE);
    EXPECT_FLOAT_EQ(BQUtils::getValue(read, "x").asFloat(), 3.5f);
    EXPECT_EQ(read.size(), original.size());
    EXPECT_TRUE(bqtest::sameMap(read, original));
    EXPECT_EQ(read.at("level_list").asValueMap().size(), 1u);
}

TEST_F(BQUtilsSettingsTest, ReadersWithAFallbackTakeItOnlyForAbsentOrNullKeys)
{
    // The stored false and 0 are real values and must not be taken for missing ones. Only an
    // absent key or a null entry lets the fallback through.
    ValueMap read{{"off", Value(false)}, {"zero", Value(0)}, {"null", Value()}, {"text", Value("2.5")}};
    const ValueMap original = read;
    EXPECT_FALSE(BQUtils::getBool(read, "off", true));
    EXPECT_TRUE(BQUtils::getBool(read, "missing", true));
    EXPECT_TRUE(BQUtils::getBool(read, "null", true));
    EXPECT_EQ(BQUtils::getInt(read, "zero", 7), 0);
    EXPECT_EQ(BQUtils::getInt(read, "missing", 7), 7);
    EXPECT_FLOAT_EQ(BQUtils::getFloat(read, "text", 1.0f), 2.5f);
    EXPECT_FLOAT_EQ(BQUtils::getFloat(read, "missing", 5.0f), 5.0f);
    EXPECT_TRUE(bqtest::sameMap(read, original));
    EXPECT_EQ(read.size(), original.size());
}

TEST_F(BQUtilsSettingsTest, AValueOrElseTheFallbackKeysForAbsentOrNullKeys)
{
    ValueMap read{{"damage", Value(9)}, {"damage_min", Value(0)}, {"damage_max", Value()}, {"other", Value("x")}};
    const ValueMap original = read;
    struct Case {
        const char* key;
        const char* fallbackKey;
        Value::Type type;
        int expected;
    };
    // A stored 0 beats the fallback's 9, while a null or absent key gives way to it. If the
    // fallback key has nothing either, the answer is a null value, even when both keys are the
    // same.
    for (const Case& c : {Case{"damage_min", "damage", Value::Type::INTEGER, 0},
                          Case{"damage_max", "damage", Value::Type::INTEGER, 9},
                          Case{"damage_mid", "damage", Value::Type::INTEGER, 9},
                          Case{"damage_mid", "missing", Value::Type::NONE, 0},
                          Case{"damage_max", "damage_max", Value::Type::NONE, 0}}) {
        const Value& found = BQUtils::getValueOrElse(read, c.key, c.fallbackKey);
        // The type is checked as well as the number because asInt gives 0 both for a stored 0 and
        // for a null value.
        EXPECT_EQ(found.getType(), c.type) << c.key << " else " << c.fallbackKey;
        EXPECT_EQ(found.asInt(), c.expected) << c.key << " else " << c.fallbackKey;
    }
    // The answer is the map's own entry, not a copy.
    EXPECT_EQ(&BQUtils::getValueOrElse(read, "other", "damage"), &read.at("other"));
    EXPECT_TRUE(bqtest::sameMap(read, original));
    EXPECT_EQ(read.size(), original.size());
}

TEST_F(BQUtilsSettingsTest, AMapOrAPointUnderAKeyReadsEmptyWhenTheKeyHoldsNoMap)
{
    const ValueMap original{{"tip", map({{"x", Value(2.5f)}, {"y", Value(-4)}})},
                            {"half", map({{"x", Value(7)}})},
                            {"number", Value(3)},
                            {"none", Value()}};
    ValueMap read = original;
    // The answer is the map's own entry, not a copy.
    EXPECT_EQ(&BQUtils::getMap(read, "tip"), &read.at("tip").asValueMap());
    // A key with no map under it counts as "not configured": the answer is an empty map or a zero
    // point, and nothing may be logged.
    for (const char* key : {"number", "none", "missing"}) {
        bqtest::CaptureStdout out;
        EXPECT_TRUE(BQUtils::getMap(read, key).empty()) << key;
        EXPECT_EQ(BQUtils::getVec2(read, key), engine::Vec2()) << key;
        EXPECT_EQ(out.finish(), "") << key;
    }
    EXPECT_EQ(BQUtils::getVec2(read, "tip"), engine::Vec2(2.5f, -4.0f));
    {
        // A map without one of its coordinates is bad data, read as the one-key reader does.
        bqtest::CaptureStdout out;
        EXPECT_EQ(BQUtils::getVec2(read, "half"), engine::Vec2(7.0f, 0.0f));
        EXPECT_NE(out.finish().find("ERROR: BQUtils::getVec2: required key \"y\""), std::string::npos);
    }
    EXPECT_TRUE(bqtest::sameMap(read, original));
    EXPECT_EQ(read.size(), original.size());
}

TEST_F(BQUtilsSettingsTest, ColoursAndPathPositions)
{
    // Channels wrap to a byte instead of being clamped: 300 - 256 = 44. The absent green and blue
    // read as 0.
    const engine::RGBByteColor wrapped = BQUtils::getColor3B({{"r", Value(300)}});
    EXPECT_EQ(wrapped, engine::RGBByteColor(44, 0, 0));
    // Float channels are the byte values over 255, so 51 gives 0.2. A missing alpha means opaque,
    // while a given alpha of 0 is kept, as the check after this one shows.
    const engine::RGBAFloatColor opaque = BQUtils::getColor4F({{"r", Value(255)}, {"g", Value(51)}, {"b", Value(0)}});
    EXPECT_FLOAT_EQ(opaque.r, 1.0f);
    EXPECT_FLOAT_EQ(opaque.g, 0.2f);
    EXPECT_FLOAT_EQ(opaque.a, 1.0f);
    EXPECT_FLOAT_EQ(BQUtils::getColor4F({{"r", Value(0)}, {"g", Value(0)}, {"b", Value(0)}, {"a", Value(0)}}).a, 0.0f);

    // The settings name no sub-path, so its index is 0. A path index or node index below 0 makes a
    // position invalid, and 0 is the first valid one.
    const bqDataPath path = BQUtils::getPathNode({{"path", Value(2)}, {"node", Value(14)}});
    EXPECT_EQ(path.pathIndex, 2);
    EXPECT_EQ(path.subPathIndex, 0);
    EXPECT_EQ(path.nodeIndex, 14);
    EXPECT_TRUE(BQUtils::isValidPathNode(bqDataPath{0, 0, 0}));
    EXPECT_FALSE(BQUtils::isValidPathNode(bqDataPath{-1, 0, 0}));
    EXPECT_FALSE(BQUtils::isValidPathNode(bqDataPath{0, 0, -1}));
}

TEST_F(BQUtilsSettingsTest, FlatteningLiftsLeavesOfAnyDepth)
{
    // A map that holds only maps is dissolved and its own name is dropped, so "menu" and "deeper"
    // vanish while "click" and "open" move to the top.
    const ValueMap sounds{
        {"menu", map({{"click", map({{"file", Value("a")}})},
                      {"deeper", map({{"open", map({{"file", Value("c")}})}})}})},
        {"hit", map({{"file", Value("b")}})},
        {"mixed", map({{"loose", Value(1)}, {"inner", map({{"file", Value("d")}})}})},
    };
    EXPECT_TRUE(bqtest::sameMap(BQUtils::flattenValueMap(sounds),
                                {{"click", map({{"file", Value("a")}})},
                                 {"open", map({{"file", Value("c")}})},
                                 {"hit", map({{"file", Value("b")}})},
                                 // A child that is not a map makes its parent a leaf.
                                 {"mixed", map({{"loose", Value(1)}, {"inner", map({{"file", Value("d")}})}})}}));
    // The argument can be a leaf itself; it then comes back as it is, with no name to lift it
    // under.
    const ValueMap leaf{{"file", Value("x")}};
    EXPECT_TRUE(bqtest::sameMap(BQUtils::flattenValueMap(leaf), leaf));
}

// The sections come from one parse of the file, until the file changes.
TEST_F(BQUtilsSettingsTest, MetagameSettingsAreParsedOnceUntilTheFileChanges)
{
    // Asking before the file exists must not be remembered as the answer, because the next lines
    // write the file and expect its content.
    EXPECT_EQ(BQUtils::getMetagameSettings("towers").getType(), Value::Type::NONE) << "no file yet";
    writeAssetPlist("metagame_settings.plist", {{"towers", map({{"count", Value(4)}})}, {"map", list({1, 2})}});
    EXPECT_TRUE(bqtest::sameMap(BQUtils::getMetagameSettings("towers").asValueMap(), {{"count", Value(4)}}));
    EXPECT_EQ(BQUtils::getMetagameSettings("map").asValueVector().size(), 2u);
    EXPECT_EQ(BQUtils::getMetagameSettings("heroes").getType(), Value::Type::NONE);

    // Same size and modification time: taken as unchanged, even though the bytes are no longer a plist.
    const std::string path = assetRoot() + "metagame_settings.plist";
    // Size and times are noted before the overwrite, since they are what the file has to show
    // again afterwards.
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    {
        // The stream lives in its own block, so it is flushed and closed before the times are set
        // back. A later flush would move the modification time again.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << std::string(static_cast<size_t>(before.st_size), 'x');
    }
    // The first entry is the access time and the second the modification time, in the order
    // utimensat expects.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(BQUtils::getMetagameSettings("towers").asValueMap().size(), 1u) << "not parsed again";

    // The new content differs in length from the old, so the change is seen even if both writes
    // fall within one tick of the file system's clock.
    writeAssetPlist("metagame_settings.plist", {{"towers", map({{"count", Value(12)}, {"more", Value(true)}})}});
    EXPECT_TRUE(bqtest::sameMap(BQUtils::getMetagameSettings("towers").asValueMap(),
                                {{"count", Value(12)}, {"more", Value(true)}}))
        << "a changed file is parsed again";
    // The new parse replaces all sections at once: "map" is not in the new file, so its old list
    // must not linger.
    EXPECT_EQ(BQUtils::getMetagameSettings("map").getType(), Value::Type::NONE);
}

TEST_F(BQUtilsSettingsTest, FlagsNamesAndNumbers)
{
    EXPECT_EQ(BQUtils::combineFlags(list({4}).asValueVector()), 4);
    // The flags are joined bit by bit: 1, 2 and 8 give 11, and an empty list gives 0.
    EXPECT_EQ(BQUtils::combineFlags(list({1, 2, 8}).asValueVector()), 11);
    EXPECT_EQ(BQUtils::combineFlags(ValueVector()), 0);

    const Value none;
    const Value onlyY(ValueVector{Value("y")});
    const Value onlyX(ValueVector{Value("x")});
    // The first argument lists excluded names and the second the only ones allowed. A null list
    // sets no limit, and a name found in both lists is excluded.
    EXPECT_FALSE(BQUtils::isExcludedByName(none, none, "x"));
    EXPECT_TRUE(BQUtils::isExcludedByName(none, onlyY, "x"));
    EXPECT_FALSE(BQUtils::isExcludedByName(none, onlyX, "x"));
    EXPECT_TRUE(BQUtils::isExcludedByName(onlyX, onlyX, "x"));
    EXPECT_FALSE(BQUtils::isExcludedByName(onlyY, none, "x"));

    EXPECT_EQ(BQUtils::toString(-42), "-42");
    EXPECT_EQ(BQUtils::toString(1.5f), "1.5");
    EXPECT_EQ(BQUtils::toString(2.0f), "2");
    // Floats are written with six significant digits and no trailing zeros, so 1234567 loses its
    // last digit and the text cannot restore the exact number.
    EXPECT_EQ(BQUtils::toString(1234567.0f), "1.23457e+06");
}

TEST_F(BQUtilsSettingsTest, WritableFolderRoundTrip)
{
    EXPECT_EQ(BQUtils::getWritablePath(), writablePath());
    const ValueMap save{{"gems", Value(120)}, {"language", Value(3)}, {"towers", map({{"a", Value(true)}})}};
    ASSERT_TRUE(BQUtils::writeValueMapToWritablePath("save_data", save));
    // Waiting for the writes before looking at the disk keeps the existence check from depending
    // on a write that is still pending.
    BQGameSave::getInstance()->finishWrites();
    EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist(writablePath() + "save_data.plist"));
    EXPECT_TRUE(bqtest::sameMap(BQUtils::readValueMapFromWritablePath("save_data"), save));
    EXPECT_TRUE(BQUtils::readValueMapFromWritablePath("missing").empty());
    // The temporary stream is closed at the end of this statement, so the half-written plist is on
    // disk before it is read. A broken file gives the same empty map as a missing one, and a
    // caller cannot tell them apart by the result.
    std::ofstream(writablePath() + "broken.plist") << "<plist><dict><key>a</key>";
    EXPECT_TRUE(BQUtils::readValueMapFromWritablePath("broken").empty());
}

// A relative folder (as `--save-dir saves` gives) is taken from the working folder, so that a save written
// there is read back from there, not looked up through the asset search paths.
TEST_F(BQUtilsSettingsTest, ARelativeWritableFolderIsTheWorkingFoldersAndReadsBackWhatItWrote)
{
    const std::filesystem::path before = std::filesystem::current_path();
    // The working folder can only be moved into a folder that exists, so it is created first.
    std::filesystem::create_directories(writablePath());
    std::filesystem::current_path(writablePath());
    setenv("BQ7_WRITABLE_DIR", "saves", 1);
    // All results go into locals first and are checked after the working folder and the variable
    // are restored. An ASSERT that fails leaves the test at once and would otherwise skip the
    // restoring.
    const std::string path = BQUtils::getWritablePath();
    const ValueMap save{{"gems", Value(7)}};
    const bool written = BQUtils::writeValueMapToWritablePath("save_data", save);
    const ValueMap read = BQUtils::readValueMapFromWritablePath("save_data");
    std::filesystem::current_path(before);
    setenv("BQ7_WRITABLE_DIR", writablePath().c_str(), 1);

    // The relative name comes back as a full path under the working folder of that moment, with a
    // closing slash, so it stays right after the folder is changed back.
    EXPECT_EQ(path, writablePath() + "saves/");
    ASSERT_TRUE(written);
    EXPECT_TRUE(bqtest::sameMap(read, save));
}

// Each call follows the variable as it is then, and makes the folder again when it was taken away.
TEST_F(BQUtilsSettingsTest, AnAbsoluteWritableFolderFollowsTheVariableAndIsMadeAgainWhenRemoved)
{
    const std::string base = writablePath();
    // The rows show the path being tidied: "one/../two" becomes "two", and a double slash at the
    // end becomes one. The third row returns to an earlier value and the fourth repeats it
    // unchanged, so a remembered path must still lead to the folder being made again.
    const struct {
        std::string value;
        std::string expected;
    } cases[] = {
        {base + "one/../two", base + "two/"},
        {base + "three//", base + "three/"},
        {base + "one/../two", base + "two/"},
        {base + "one/../two", base + "two/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        setenv("BQ7_WRITABLE_DIR", c.value.c_str(), 1);
        EXPECT_EQ(BQUtils::getWritablePath(), c.expected);
        EXPECT_TRUE(std::filesystem::is_directory(c.expected));
        // Removing the folder after each row is what makes the next call with the same value prove
        // that it is created anew.
        std::filesystem::remove_all(c.expected);
    }
    setenv("BQ7_WRITABLE_DIR", base.c_str(), 1);
}

// A write cut short (here by a file-size limit, as by a full disk) must leave the previous file whole.
TEST_F(BQUtilsSettingsTest, AFailedWriteKeepsThePreviousFile)
{
    const ValueMap old{{"gems", Value(5)}};
    ASSERT_TRUE(BQUtils::writeValueMapToWritablePath("save_data", old));

    // 200 entries of 40 characters are at least 8000 bytes, well over the limit of 1024 set below,
    // so the write has to break off part of the way.
    ValueMap big;
    for (int i = 0; i < 200; ++i) big["key_" + std::to_string(i)] = Value(std::string(40, 'x'));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with an error instead, as it would on a full disk.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard one stays, so the process is allowed to raise the
    // soft limit again afterwards.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Starts as true so that the check for false can only pass on the function's own answer.
    bool written = true;
    {
        bqtest::CaptureStdout out;
        written = BQUtils::writeValueMapToWritablePath("save_data", big);
        EXPECT_NE(out.finish().find("ERROR: BQUtils: could not write"), std::string::npos);
    }
    // The limit is lifted before the signal handler is put back, so there is no moment in which a
    // large write could end the process.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    // Reading gives the five gems of the first save, so the failed write neither shortened nor
    // replaced that file.
    EXPECT_TRUE(bqtest::sameMap(BQUtils::readValueMapFromWritablePath("save_data"), old));
}

} // namespace
