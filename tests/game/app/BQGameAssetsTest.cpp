/*
 * Checks how asset lists are read from plist files, merged with their parents, kept in memory, and
 * then loaded or unloaded. A case writes small lists through the fixture and reads them back with
 * readGameAssetsFile, or runs the load and unload calls on them. Merging is judged by the returned
 * maps, loading by the crash values the platform recorded, and failures by the captured standard
 * output. A list names its parent by file name, so a whole chain is written before its first read.
 */
#include "game/app/BQGameAssets.h"

#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using engine::Texture2D;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

Value dict(ValueMap map)
{
    return Value(std::move(map));
}

// Builds the set form the lists use for file names: a name becomes a key with the value true, so
// laying one set over another gives their union.
Value keys(std::initializer_list<const char*> names)
{
    ValueMap map;
    for (const char* name : names) map[name] = Value(true);
    return Value(map);
}

Value withParent(const char* parent)
{
    return dict({{"parent", Value(parent)}});
}

class BQGameAssetsTest : public bqtest::GameTest {
protected:
    // The crash values set so far, in order, as "key = value".
    std::vector<std::string> crumbs(const std::string& key)
    {
        std::vector<std::string> values;
        // The " = " is part of the prefix so that a key matches in full: asking for
        // game_unload_assets does not pick up game_unload_assets_single_sound.
        const std::string prefix = "crash value " + key + " = ";
        for (const std::string& call : platform().getCalls()) {
            // rfind with position 0 can match only at the start of the call, so this is a
            // starts-with test; what follows the prefix is returned.
            if (call.rfind(prefix, 0) == 0) values.push_back(call.substr(prefix.size()));
        }
        return values;
    }
};

// The merge goes down to the sets of file names, so common ends up with two textures of the parent
// plus one of the child, the parent's sounds and the child's animations.
TEST_F(BQGameAssetsTest, AChildListIsLaidOverItsParentAndKeepsWhatOnlyTheParentHas)
{
    writeAssetPlist("loadingScene.assets.plist",
                    {{"common", dict({{"textures", keys({"gui.plist", "fonts.plist"})}, {"sounds", keys({"ui.plist"})}})},
                     {"map", dict({{"textures", keys({"map.plist"})}})},
                     {"levels", dict({{"level1", dict({{"sounds", keys({"l1.plist"})}})}})}});
    writeAssetPlist("gameScene.common.assets.plist",
                    {{"metadata", withParent("loadingScene.assets.plist")},
                     {"common", dict({{"textures", keys({"hud.plist"})}, {"animations", keys({"hero_animations.plist"})}})},
                     {"map", dict({})},
                     {"levels", dict({{"level2", dict({{"sounds", keys({"l2.plist"})}})}})},
                     {"gameplay", dict({{"animations", keys({"towers_animations.plist"})}})}});

    const ValueMap merged = readGameAssetsFile("gameScene.common.assets.plist", "");
    EXPECT_TRUE(bqtest::sameMap(
        merged.at("common").asValueMap(),
        {{"textures", keys({"gui.plist", "fonts.plist", "hud.plist"})},
         {"sounds", keys({"ui.plist"})},
         {"animations", keys({"hero_animations.plist"})}}));
    EXPECT_TRUE(merged.at("map").asValueMap().empty()) << "an empty child entry replaces the parent's";
    EXPECT_EQ(merged.at("levels").asValueMap().size(), 2u) << "groups of a two-level list merge too";
    EXPECT_EQ(merged.count("gameplay"), 1u);
    // The merged list carries the child's metadata, so the parent's name can still be read from
    // it.
    EXPECT_EQ(merged.at("metadata").asValueMap().at("parent").asString(), "loadingScene.assets.plist");

    const ValueMap common = readGameAssetsFile("gameScene.common.assets.plist", "common");
    EXPECT_EQ(common.at("textures").asValueMap().size(), 3u);
    EXPECT_TRUE(bqtest::sameMap(readGameAssetsFile("loadingScene.assets.plist", "map"),
                                {{"textures", keys({"map.plist"})}}))
        << "a list without metadata is used as it is";
}

// Following parents must end even when the chain closes on itself: a names b, b names c and c
// names a. The link back to a list already visited is cut, and what was gathered until then still
// counts, so the groups a, b and c are present.
TEST_F(BQGameAssetsTest, AParentChainThatLoopsIsCut)
{
    writeAssetPlist("a.assets.plist", {{"metadata", withParent("b.assets.plist")}, {"a", dict({{"sounds", keys({"a.plist"})}})}});
    writeAssetPlist("b.assets.plist", {{"metadata", withParent("c.assets.plist")}, {"b", dict({{"sounds", keys({"b.plist"})}})}});
    writeAssetPlist("c.assets.plist", {{"metadata", withParent("a.assets.plist")}, {"c", dict({{"sounds", keys({"c.plist"})}})}});
    bqtest::CaptureStdout capture;
    const ValueMap merged = readGameAssetsFile("a.assets.plist", "");
    const std::string log = capture.finish();
    for (const char* group : {"a", "b", "c"}) EXPECT_EQ(merged.count(group), 1u) << group;
    EXPECT_NE(log.find("ERROR: asset list c.assets.plist names a.assets.plist as its parent again, parent cut"),
              std::string::npos)
        << log;

    // The shortest loop is a list that names itself; its own group survives the cut.
    writeAssetPlist("self.assets.plist", {{"metadata", withParent("self.assets.plist")}, {"s", dict({})}});
    bqtest::CaptureStdout again;
    EXPECT_EQ(readGameAssetsFile("self.assets.plist", "").count("s"), 1u);
    EXPECT_NE(again.finish().find("parent cut"), std::string::npos);
}

// A missing file, a group the list lacks and an entry that is no map (flag holds the number 1)
// each read as an empty map.
TEST_F(BQGameAssetsTest, MissingListsAndGroupsReadAsEmpty)
{
    EXPECT_TRUE(readGameAssetsFile("nowhere.assets.plist", "").empty());
    writeAssetPlist("some.assets.plist", {{"common", dict({{"sounds", keys({"a.plist"})}})}, {"flag", Value(1)}});
    bqtest::CaptureStdout capture;
    EXPECT_TRUE(readGameAssetsFile("some.assets.plist", "other").empty());
    EXPECT_TRUE(readGameAssetsFile("some.assets.plist", "flag").empty());
    EXPECT_NE(capture.finish().find("ERROR: asset list some.assets.plist has no group other"), std::string::npos);
}

// A loading reads the same lists for each entry of its queue: while a keeper lives a list comes from memory, its
// parent laid under it, and once the last keeper is gone from its file again. A list that read as empty is looked
// for again at once.
TEST_F(BQGameAssetsTest, ListsReadWhileAKeeperLivesAreKeptUntilTheLastKeeperGoes)
{
    // The sound sits in the parent and the texture in the child, so a stale copy of either file
    // shows up in expectLists.
    const auto writeLists = [this](const char* sound, const char* texture) {
        writeAssetPlist("base.assets.plist", {{"common", dict({{"sounds", keys({sound})}})}});
        writeAssetPlist("child.assets.plist", {{"metadata", withParent("base.assets.plist")},
                                               {"level", dict({{"textures", keys({texture})}})}});
    };
    const auto expectLists = [](const char* sound, const char* texture) {
        const ValueMap list = readGameAssetsFile("child.assets.plist", "");
        ASSERT_EQ(list.count("common"), 1u);
        EXPECT_TRUE(bqtest::sameMap(list.at("common").asValueMap(), {{"sounds", keys({sound})}}));
        EXPECT_TRUE(bqtest::sameMap(readGameAssetsFile("child.assets.plist", "level"), {{"textures", keys({texture})}}));
    };
    writeLists("first.plist", "first_sheet.plist");
    auto outer = std::make_unique<BQGameAssetListsKept>();
    expectLists("first.plist", "first_sheet.plist");
    // This empty result must not be kept: the file is written further down and has to be found
    // while both keepers are alive.
    EXPECT_TRUE(readGameAssetsFile("late.assets.plist", "").empty());
    {
        const BQGameAssetListsKept inner;
        // The files now say second, yet the reads below must still give first because a keeper is
        // alive.
        writeLists("second.plist", "second_sheet.plist");
        writeAssetPlist("late.assets.plist", {{"common", dict({{"sounds", keys({"late.plist"})}})}});
        SCOPED_TRACE("kept by two");
        expectLists("first.plist", "first_sheet.plist");
        EXPECT_TRUE(bqtest::sameMap(readGameAssetsFile("late.assets.plist", "common"), {{"sounds", keys({"late.plist"})}}));
    }
    {
        SCOPED_TRACE("kept by one");
        // The end of the inner keeper must not drop what the outer one still holds.
        expectLists("first.plist", "first_sheet.plist");
    }
    outer.reset();
    SCOPED_TRACE("kept by none");
    expectLists("second.plist", "second_sheet.plist");
    // Without a keeper a read leaves nothing behind, so this change is seen at once.
    writeLists("third.plist", "third_sheet.plist");
    expectLists("third.plist", "third_sheet.plist");
}

TEST_F(BQGameAssetsTest, PixelFormatNames)
{
    using Format = Texture2D::PixelFormat;
    // The first six names are matched exactly; the rest, among them the empty string, lower case
    // and the PVRTC names, fall back to RGBA8888.
    const std::vector<std::pair<const char*, Format>> cases = {
        {"RGBA8888", Format::RGBA8888}, {"BGRA8888", Format::BGRA8888}, {"RGB888", Format::RGB888},
        {"RGB565", Format::RGB565},     {"RGBA4444", Format::RGBA4444}, {"RGB5A1", Format::RGB5A1},
        {"", Format::RGBA8888},         {"rgba4444", Format::RGBA8888}, {"A8", Format::RGBA8888},
        {"PVRTC4", Format::RGBA8888},   {"PVRTC4A", Format::RGBA8888},  {"PVRTC2", Format::RGBA8888},
        {"PVRTC2A", Format::RGBA8888},
    };
    for (const auto& [name, format] : cases) EXPECT_EQ(pixelFormatFromName(name), format) << name;
}

// Follows one sound from group to breadcrumb: menu names ui_sounds.plist, that names click, and
// sounds.plist gives click the file reported as click.caf. The group has no textures or
// animations, yet animations is still set both ways, and texture when unloading.
TEST_F(BQGameAssetsTest, ASoundsOnlyGroupSetsEveryBreadcrumb)
{
    writeAssetPlist("sounds.plist", {{"sounds", dict({{"click", dict({{"file", Value("click")}})}})},
                                     {"groups", dict({})},
                                     {"profiles", dict({{"fx", dict({{"max_instances", Value(4)}})}})}});
    writeAssetPlist("ui_sounds.plist", {{"click", Value(true)}});
    writeAssetPlist("menu.assets.plist", {{"menu", dict({{"sounds", keys({"ui_sounds.plist"})}})}});

    loadGameAssetsFromFile("menu.assets.plist", "menu");
    EXPECT_EQ(crumbs("game_load_assets"), (std::vector<std::string>{"animations", "sound: click.caf", "finish"}));
    unloadGameAssetsFromFile("menu.assets.plist", "menu");
    EXPECT_EQ(crumbs("game_unload_assets"), (std::vector<std::string>{"texture", "animations", "sounds", "finish"}));
    EXPECT_EQ(crumbs("game_unload_assets_single_sound"), std::vector<std::string>{"click.caf"});
}

// The order of the requested keys decides: two is loaded before one although the list writes one
// first. A key without a group is logged and skipped, and the rest still load.
TEST_F(BQGameAssetsTest, KeysOfATwoLevelListLoadInListOrder)
{
    writeAssetPlist("map.assets.plist",
                    {{"levels", dict({{"one", dict({{"animations", keys({"one_animations.plist"})}})},
                                      {"two", dict({{"animations", keys({"two_animations.plist"})}})}})}});
    bqtest::CaptureStdout capture;
    loadGameAssetsKeysFromFile("map.assets.plist", ValueVector{Value("two"), Value("missing"), Value("one")}, "levels");
    // Loading one again runs through the same stages, which adds the third run of three values to
    // the expected breadcrumbs.
    loadGameAssetsGroupFromFile("map.assets.plist", "one", "levels");
    const std::string log = capture.finish();
    EXPECT_EQ(crumbs("game_load_assets"),
              (std::vector<std::string>{"animations", "animation: two_animations.plist", "finish", "animations",
                                        "animation: one_animations.plist", "finish", "animations",
                                        "animation: one_animations.plist", "finish"}));
    EXPECT_NE(log.find("ERROR: asset list map.assets.plist has no group missing"), std::string::npos) << log;

    unloadGameAssetsKeysFromFile("map.assets.plist", ValueVector{Value("one")}, "levels");
    unloadGameAssetsGroupFromFile("map.assets.plist", "two", "levels");
    const std::vector<std::string> unloaded = crumbs("game_unload_assets");
    EXPECT_EQ(std::count(unloaded.begin(), unloaded.end(), "finish"), 2);
}

} // namespace
