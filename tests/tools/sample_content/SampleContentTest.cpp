// The committed sample content against what the game reads: every property list parses, every file the
// data names is found through the game's search paths, every frame is in a sheet at both scales, every
// sound is in the table and decodes, every group the level queue names exists, the levels hold the keys
// level loading needs, and every text key is in all eleven string tables.
#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/PropertyList.h"
#include "engine/platform/linux/AudioDecoder.h"
#include "game/app/BQGameAssets.h"
#include "game/app/BQGameDifficulty.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQGamePowerUps.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/app/BQUtils.h"
#include "game/gui/BQQuickMenuItem.h"
#include "game/progress/BQGameAchievements.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameProgress.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/CaptureStdout.h"
#include "tests/tools/sample_content/SampleContent.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <map>
#include <set>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

// Two tests load this list through readGameAssetsFile to look up groups in it, while the
// search-path test just asks that its name resolves to a file.
const char* const kGameAssetsList = "gameScene.common.assets.plist";
const char* const kModeSuffixes[] = {"_campaign.plist", "_heroic.plist", "_iron.plist"};
// Table indices run from 0 to 10. Both loops over the languages pass the index straight to
// getStringTableName, so a new language needs this count raised before its table is tested.
constexpr int kLanguages = 11;

// Shorthand for nested lookups. The result is a reference, so a map read from a file has to stay
// in a local for as long as the result is used, or the whole lookup has to end within one
// expression. An absent key is told by the type NONE, which several tests compare against.
const Value& at(const ValueMap& map, const char* key)
{
    return BQUtils::getValue(map, key);
}

// Doubles as the test for existence: an absent key has another type, so one call covers both a
// missing entry and an entry of the wrong shape.
bool isMap(const Value& value)
{
    return value.getType() == Value::Type::MAP;
}

// Like isMap, it is false for an absent key as well as for a value of another type, which lets the
// level test accept a list from either of two files.
bool isList(const Value& value)
{
    return value.getType() == Value::Type::VECTOR;
}

// Finds the marker anywhere in the captured output, not just at the start of a line, so one error
// among many ordinary messages is enough.
bool hasError(const std::string& log)
{
    return log.find("ERROR: ") != std::string::npos;
}

// Binary mode and a std::string keep zero bytes and line endings as they are in the file, which a
// binary property list needs. A file that can't be opened gives an empty string, and the caller
// sees that as a failed parse.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Fixture for the content tests. Each test starts on the SD sprites with the game's own fixture
// already set up, and a test that needs HD switches through useSpriteFolder itself.
class SampleContentTest : public bqtest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        useSpriteFolder(false);
    }
    void TearDown() override
    {
        // The Director is one shared instance, so a scale factor changed during a test would
        // outlast it. It goes back to 1 before the base fixture is torn down.
        engine::Director::getInstance()->setContentScaleFactor(1.0f);
        GameTest::TearDown();
    }

    // True selects the HD sprites and false the SD ones. The search-path test calls it once per
    // scale, before it looks up any name.
    static void useSpriteFolder(bool hd) { bqtest::useSourceContent(hd); }

    // Resolves a bare file name the way the game does. The tests take an empty result to mean that
    // no search path holds the file.
    static std::string found(const std::string& name) { return engine::FileUtils::getInstance()->fullPathForFilename(name); }

    // Goes through FileUtils by bare name rather than by folder, so the test reads the same file
    // the search paths would give the game. Level 1 with "_data.plist" reads level1_data.plist.
    static ValueMap levelFile(int level, const std::string& suffix)
    {
        return engine::FileUtils::getInstance()->getValueMapFromFile("level" + std::to_string(level) + suffix);
    }
};

// Every quick-menu item list in the towers settings, at any depth, with the path of the entry that holds it.
void collectQuickMenus(const ValueMap& map, const std::string& path, std::vector<std::pair<std::string, ValueVector>>& found)
{
    // Looks at the children of the map, not at the map itself: a "quickmenu" directly in the
    // outermost map has no holding entry to name and isn't collected.
    for (const auto& [key, value] : map) {
        if (value.getType() != engine::Value::Type::MAP) continue;
        const ValueMap& child = value.asValueMap();
        const auto menu = child.find("quickmenu");
        if (menu != child.end() && menu->second.getType() == engine::Value::Type::MAP) {
            const auto items = menu->second.asValueMap().find("items");
            if (items != menu->second.asValueMap().end() && items->second.getType() == engine::Value::Type::VECTOR) {
                // The list is copied into the result, so it stays valid after the settings map is
                // gone; the caller passes a temporary. For {"holder": {"quickmenu": {"items":
                // [...]}}} the path recorded is "holder".
                found.emplace_back(path + key, items->second.asValueVector());
            }
        }
        // Goes on into the child even when it had a menu of its own, since entries deeper down may
        // hold further menus. The slash makes their paths read like "holder/name".
        collectQuickMenus(child, path + key + "/", found);
    }
}

// Compares the items pair by pair within one menu. The data stores a position number, and
// getRingPosition turns it into the point that is measured, so a change to either the settings or
// the ring layout can fail here.
TEST_F(SampleContentTest, TheItemsOfEveryQuickMenuRingStandAnIconsWidthApart)
{
    // The items' icons are 44 points wide: two items closer than that cover each other, and a tap meant for
    // one (the rally point) reaches the other (the sale).
    constexpr float kIconWidth = 44.0f;
    std::vector<std::pair<std::string, ValueVector>> menus;
    collectQuickMenus(bqtest::readContentPlist("Settings/towers_settings.plist"), "", menus);
    // Without this floor a renamed key or an empty settings file would leave the loops nothing to
    // compare, and the test would pass without having checked anything.
    ASSERT_GT(menus.size(), 10u);
    int pairs = 0;
    for (const auto& [path, items] : menus) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Starting at i + 1 takes each pair once and never an item with itself, whose distance
            // would be 0. Five items make 4 + 3 + 2 + 1 = 10 pairs.
            for (std::size_t j = i + 1; j < items.size(); ++j) {
                const engine::Vec2 a = BQQuickMenuItem::getRingPosition(
                    BQUtils::getValue(items[i].asValueMap(), "position").asInt());
                const engine::Vec2 b = BQQuickMenuItem::getRingPosition(
                    BQUtils::getValue(items[j].asValueMap(), "position").asInt());
                // Exactly 44 points passes, since the icons then touch without overlapping. Two
                // items given the same position number are 0 apart and fail.
                EXPECT_GE(a.distance(b), kIconWidth) << path << ": items " << i << " and " << j;
                ++pairs;
            }
        }
    }
    // Guards against menus that are found but hold one item or none, which would add no pair and
    // so no comparison.
    EXPECT_GT(pairs, 50);
}

// Parses the raw bytes from the source folder with the engine's parser, without the search paths,
// so a list that no other data names is covered too.
TEST_F(SampleContentTest, EveryPropertyListParses)
{
    const std::vector<std::string> files = bqtest::contentFiles("", ".plist");
    ASSERT_GT(files.size(), 40u);
    for (const std::string& file : files) {
        const std::string bytes = readBytes(bqtest::sourceAssetRoot() + "BQ7/" + file);
        plist_t root = engine::PropertyList::parseTree(bytes.data(), bytes.size());
        // A fatal check, because the two calls below need a tree. Nothing leaks by leaving here,
        // as there is no tree to free.
        ASSERT_NE(root, nullptr) << file << " does not parse";
        EXPECT_EQ(plist_get_node_type(root), PLIST_DICT) << file << " is not a dictionary";
        // The parsed tree belongs to the caller. The type check above is an EXPECT, which doesn't
        // return on failure, so this line is reached for a tree of the wrong type as well.
        plist_free(root);
    }
}

TEST_F(SampleContentTest, FilesTheDataNamesAreFoundThroughTheSearchPathsAtBothScales)
{
    // The whole list of names is gathered again for each scale, because the search paths differ
    // and a file present for SD may be missing for HD.
    for (bool hd : {false, true}) {
        useSpriteFolder(hd);
        const std::string scale = hd ? "HD" : "SD";
        // Names that this test states itself. The rest are added below from the level numbers, the
        // language tables and the content files.
        std::vector<std::string> names = {"sounds.plist", "metagame_settings.plist", "upgrades_settings.plist",
                                          "BQ7/Bridge/remote_config.plist", "loadingScene.assets.plist", kGameAssetsList,
                                          "fonts/Comic_Book.ttf", "fonts/ObelixPro.ttf",
                                          "fonts/NotoSansCJKjp-Black.otf", "fonts/NotoSansCJKsc-Black.otf"};
        for (const char* settings : {"towers_settings.plist", "commons_settings.plist", "units_settings.plist",
                                     "power_settings.plist", "debug_settings.plist", "tooltip_settings.plist",
                                     "game_modes_settings.plist", "gui_ingame_settings.plist"}) {
            names.push_back(settings);
        }
        for (int language = 0; language < kLanguages; ++language) {
            names.push_back(BQLocalization::getStringTableName(language));
        }
        for (int level : bqtest::contentLevels()) {
            names.push_back("level" + std::to_string(level) + "_data.plist");
            for (const char* suffix : kModeSuffixes) names.push_back("level" + std::to_string(level) + suffix);
        }
        // Every sheet, animation file and sound list of every group, and the lists' parents.
        for (const std::string& list : bqtest::contentFiles("Scenes", ".plist")) {
            const ValueMap groups = bqtest::readContentPlist(list);
            names.push_back(at(at(groups, "metadata").asValueMap(), "parent").asString());
            // A std::function rather than auto, because the lambda calls itself by name to go down
            // into nested groups. It captures by reference and runs within this loop pass, while
            // groups, names and collect are all alive.
            std::function<void(const ValueMap&)> collect = [&](const ValueMap& node) {
                for (const auto& entry : node) {
                    if (!isMap(entry.second)) continue;
                    // A group may itself be named "textures" when its members are groups (the map's list).
                    const bool members = std::any_of(entry.second.asValueMap().begin(), entry.second.asValueMap().end(),
                                                     [](const auto& member) {
                                                         // An empty map doesn't make its parent a group of
                                                         // groups: {"textures": {"gui_ingame.plist": {}}}
                                                         // still counts as a list of files.
                                                         return isMap(member.second) && !member.second.asValueMap().empty();
                                                     });
                    // With {"common": {"textures": {"gui_ingame.plist": {}}}} the walk enters
                    // "common", finds "textures" without nested groups and takes gui_ingame.plist
                    // as a name. If a member of "textures" were itself a filled map, the walk
                    // would go down into it instead.
                    if (!members && (entry.first == "textures" || entry.first == "animations" || entry.first == "sounds")) {
                        for (const auto& named : entry.second.asValueMap()) names.push_back(named.first);
                    } else {
                        collect(entry.second.asValueMap());
                    }
                }
            };
            collect(groups);
        }
        for (const std::string& file : bqtest::contentFiles("Animations", ".plist")) {
            const ValueMap animations = bqtest::readContentPlist(file);
            // The keys of "includes" are the file names; the values aren't looked at.
            for (const auto& include : at(animations, "includes").asValueMap()) {
                names.push_back(include.first);
            }
        }
        const ValueMap metagame = bqtest::readContentPlist("Settings/metagame_settings.plist");
        for (const Value& particles : at(at(metagame, "main_menu").asValueMap(), "particles").asValueVector()) {
            names.push_back(at(particles.asValueMap(), "textureFileName").asString());
        }
        for (const auto& sound : BQUtils::flattenValueMap(at(bqtest::readContentPlist("Settings/sounds.plist"), "sounds").asValueMap())) {
            names.push_back(at(sound.second.asValueMap(), "file").asString() + ".caf");
        }
        for (const std::string& name : names) {
            // An empty name asks for no file, so a blank parent or texture entry isn't counted as
            // a missing one.
            if (name.empty()) continue;
            const std::string path = found(name);
            EXPECT_FALSE(path.empty()) << name << " is not found through the search paths (" << scale << ")";
            // The length test comes first because size() is unsigned: for a name shorter than six
            // characters, size() - 6 would wrap to a huge position and compare would throw.
            if (name.size() > 6 && name.compare(name.size() - 6, 6, ".plist") == 0 &&
                path.find("/Sprites/") != std::string::npos) {
                // The SD and HD folders hold sheets of the same names, so being found isn't
                // enough. A search path left over from the other scale would give a valid path to
                // the wrong sheet, and this catches it.
                EXPECT_NE(path.find("/Sprites/" + scale + "/"), std::string::npos) << name << " found at " << path;
            }
        }

        // The search paths are flat: two files of one name would hide each other.
        std::map<std::string, std::string> byName;
        for (const std::string& file : bqtest::contentFiles("")) {
            // Leaves out the sprite folder of the other scale, whose files share their names with
            // this one on purpose. During the HD pass everything under Sprites/SD/ is skipped.
            // rfind with position 0 tests for a prefix.
            if (file.rfind(std::string("Sprites/") + (hd ? "SD/" : "HD/"), 0) == 0) continue;
            const std::string name = std::filesystem::path(file).filename().string();
            // emplace doesn't replace an existing entry, so on a clash inserted.first still points
            // at the earlier file and the message can name both.
            const auto inserted = byName.emplace(name, file);
            EXPECT_TRUE(inserted.second) << name << " is both " << inserted.first->second << " and " << file;
        }
    }
}

// Works in three steps: SD and HD sheets are matched frame by frame, each frame is held against
// its texture's size, and then the names that data and code ask for are looked up.
TEST_F(SampleContentTest, EveryNamedFrameIsInASheetAtBothScales)
{
    // One vector takes the duplicates of both calls, so a single check below covers the two
    // scales.
    std::vector<std::string> duplicates;
    const auto sd = bqtest::sheetFrames("SD", &duplicates);
    const auto hd = bqtest::sheetFrames("HD", &duplicates);
    // Googletest evaluates the streamed message only when the check fails, so front() isn't called
    // on an empty vector.
    EXPECT_TRUE(duplicates.empty()) << "frames in two sheets (the first one loaded wins): " << duplicates.front();
    ASSERT_FALSE(sd.empty());
    // Equal counts, together with the loop finding each SD name in HD, prove that both scales have
    // the same set of names. An extra HD frame would show up here and nowhere else.
    ASSERT_EQ(sd.size(), hd.size());
    for (const auto& [name, frame] : sd) {
        const auto twin = hd.find(name);
        ASSERT_NE(twin, hd.end()) << name << " has no HD frame";
        const bqtest::SheetFrameRect& big = twin->second;
        // The twin has to be in the sheet of the same name, not just anywhere in HD. Cutting the
        // 11 characters of "Sprites/SD/" from Sprites/SD/gui_ingame.plist leaves gui_ingame.plist,
        // which is expected under Sprites/HD/.
        EXPECT_EQ(big.sheet, "Sprites/HD/" + frame.sheet.substr(std::string("Sprites/SD/").size())) << name;
        // An SD frame at (10, 20) of 30 by 40 pixels needs an HD frame at (20, 40) of 60 by 80.
        // Position counts as well as size, so the two sheets must be packed alike.
        EXPECT_TRUE(big.x == 2 * frame.x && big.y == 2 * frame.y && big.width == 2 * frame.width &&
                    big.height == 2 * frame.height)
            << name << ": the HD frame is not the SD frame at twice the pixels";
    }
    // Each sheet's texture size, read once: a sheet holds many frames.
    std::map<std::string, std::pair<int, int>> textureSizes;
    for (const auto* frames : {&sd, &hd}) {
        for (const auto& [name, frame] : *frames) {
            auto known = textureSizes.find(frame.sheet);
            if (known == textureSizes.end()) {
                const ValueMap sheet = bqtest::readContentPlist(frame.sheet);
                // The + 1 keeps the slash, so the texture name from the sheet's metadata can be
                // appended directly. The texture is expected beside its sheet.
                const std::string folder = frame.sheet.substr(0, frame.sheet.rfind('/') + 1);
                const std::string texture = at(at(sheet, "metadata").asValueMap(), "textureFileName").asString();
                known = textureSizes.emplace(frame.sheet, bqtest::contentPngSize(folder + texture)).first;
            }
            const std::pair<int, int>& size = known->second;
            // The far edge may touch the border: x 960 with width 64 fits a 1024 pixel texture
            // exactly, while x 961 doesn't.
            EXPECT_TRUE(frame.x >= 0 && frame.y >= 0 && frame.x + frame.width <= size.first &&
                        frame.y + frame.height <= size.second)
                << name << " lies outside the texture of " << frame.sheet;
        }
    }
    std::map<std::string, std::string> named = bqtest::framesNamedByData(true);
    // emplace keeps an entry that is already there, so a frame named by both data and code is
    // reported with the data that asks for it.
    for (const std::string& frame : bqtest::framesNamedByCode()) named.emplace(frame, "the game's code");
    for (const auto& [frame, asker] : named) {
        // Looking in the SD frames is enough, as the checks above require HD to have the same
        // names.
        EXPECT_EQ(sd.count(frame), 1u) << frame << ", named by " << asker << ", is in no sheet";
    }
    const auto stage = sd.find("Stage_1.png");
    ASSERT_NE(stage, sd.end());
    // The exact SD size of this frame is fixed here. By the doubling rule above, its HD twin has
    // to be 2048 by 1536.
    EXPECT_EQ(stage->second.width, 1024);
    EXPECT_EQ(stage->second.height, 768);
}

// Goes from the table to the files first, then from the names that data and code use back to the
// table, so both a broken entry and a missing one are found.
TEST_F(SampleContentTest, EverySoundNamedIsInTheTableAndDecodes)
{
    const ValueMap table = engine::FileUtils::getInstance()->getValueMapFromFile("sounds.plist");
    // Sounds and groups are nested in the file, and flattening gives one map from name to entry.
    // Both results are maps of their own, whereas profiles below is a reference into table, which
    // has to stay alive.
    const ValueMap sounds = BQUtils::flattenValueMap(at(table, "sounds").asValueMap());
    const ValueMap groups = BQUtils::flattenValueMap(at(table, "groups").asValueMap());
    const ValueMap& profiles = at(table, "profiles").asValueMap();
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(profiles.count("fx"), 1u);
    EXPECT_EQ(profiles.count("music"), 1u);

    for (const auto& [name, value] : sounds) {
        const ValueMap& entry = value.asValueMap();
        ASSERT_EQ(at(entry, "file").getType(), Value::Type::STRING) << name << " has no file";
        // A profile is optional, but one that is given must exist. The same rule is applied to the
        // groups further down.
        if (entry.count("profile") != 0) {
            EXPECT_EQ(profiles.count(at(entry, "profile").asString()), 1u) << name << ": unknown profile";
        }
        if (entry.count("limit_instances") != 0) {
            EXPECT_GT(at(entry, "limit_instances").asInt(), 0) << name;
        }
        // A minimum volume needs a maximum to form a range. An entry with neither passes.
        if (entry.count("volume_min") != 0) {
            EXPECT_EQ(entry.count("volume_max"), 1u) << name;
        }
        // An entry without "ext" falls back to .caf. The dot is added here, so the data gives the
        // extension without one.
        const std::string ext = entry.count("ext") != 0 ? "." + at(entry, "ext").asString() : ".caf";
        const std::string path = engine::FileUtils::getInstance()->fullPathForFilename(at(entry, "file").asString() + ext);
        ASSERT_FALSE(path.empty()) << name << ": its file is not found";
        engine::experimental::AudioDecoder decoder;
        ASSERT_TRUE(decoder.open(path.c_str())) << name << ": " << path << " does not decode";
        // 16-bit samples take 2 bytes per channel, so a mono frame is 2 bytes and a stereo frame
        // 4.
        EXPECT_EQ(decoder.getBytesPerFrame(), 2 * decoder.getChannelCount()) << name << " is not 16-bit";
        ASSERT_GT(decoder.getTotalFrames(), 0u) << name;
        // Sized for the whole sound: 1000 stereo frames need 4000 bytes. The check above makes
        // sure that the buffer isn't empty.
        std::vector<char> pcm(decoder.getTotalFrames() * decoder.getBytesPerFrame());
        // Opening reads no further than it must, so the full read is what shows a file that is cut
        // short: the count returned would be less than the total announced.
        EXPECT_EQ(decoder.read(decoder.getTotalFrames(), pcm.data()), decoder.getTotalFrames()) << name;
    }
    for (const auto& [name, value] : groups) {
        EXPECT_EQ(name.rfind("group_", 0), 0u) << name << " can never be played (groups begin with group_)";
        const ValueVector& members = at(value.asValueMap(), "sounds").asValueVector();
        EXPECT_FALSE(members.empty()) << name;
        // Members are looked up among the plain sounds alone, so a group that names another group
        // fails.
        for (const Value& member : members) EXPECT_EQ(sounds.count(member.asString()), 1u) << name << ": " << member.asString();
        if (value.asValueMap().count("profile") != 0) {
            EXPECT_EQ(profiles.count(at(value.asValueMap(), "profile").asString()), 1u) << name;
        }
    }

    std::map<std::string, std::string> named = bqtest::soundsNamedByData();
    for (const std::string& sound : bqtest::soundsNamedByCode()) named.emplace(sound, "the game's code");
    for (const auto& [name, asker] : named) {
        const bool group = name.rfind("group_", 0) == 0;
        // The prefix decides which map is searched, which is why group names were held to it
        // above. "group_x" listed under sounds would not be found here.
        EXPECT_EQ((group ? groups : sounds).count(name), 1u) << name << ", named by " << asker << ", is not in sounds.plist";
    }
    for (int level : bqtest::contentLevels()) {
        const ValueMap data = levelFile(level, "_data.plist");
        for (const auto& music : at(data, "music").asValueMap()) {
            const ValueMap& entry = at(sounds, music.second.asString().c_str()).asValueMap();
            EXPECT_EQ(at(entry, "profile").asString(), "music") << music.second.asString();
            // Level music has to loop and use the "music" profile. Both are read from the
            // flattened entry that the level's data names.
            EXPECT_TRUE(at(entry, "loop").asBool()) << music.second.asString() << " would end after one play";
        }
    }
}

// The stores are asked for while stdout is captured, and a problem shows either as an error in the
// log or as a wrong value in the checks that follow.
TEST_F(SampleContentTest, EveryStoreReadsTheDataWithoutErrors)
{
    // Starts before the first store is asked for, so whatever they print while reading their data
    // ends up in the log.
    bqtest::CaptureStdout capture;
    BQGameSettings* settings = BQGameSettings::getInstance();
    BQTowerMetagameData* towers = BQTowerMetagameData::getInstance();
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    BQGamePowerUps* powerUps = BQGamePowerUps::getInstance();
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    BQGameDifficulty::getInstance();
    BQGameAchievements::getInstance();
    BQGameCampaign::getInstance();
    BQGameProgress::getInstance();
    // The resets run under the capture too, since they go over the loaded data again and may print
    // errors of their own.
    towers->resetSaveData();
    powerUps->resetSaveData();
    settings->resetTowerSettings();
    // The capture ends before the first check, so the test's own failure messages go to the real
    // output and not into the log.
    const std::string log = capture.finish();
    EXPECT_FALSE(hasError(log)) << log;

    EXPECT_EQ(heroes->getHeroKey(0), "BQ7_HERO_VERUK");
    ASSERT_GE(heroes->getCharacters().size(), 2u);
    for (const Value& hero : heroes->getCharacters()) {
        const std::string unit = at(hero.asValueMap(), "unit").asString();
        // A hero is tied to its unit by name alone, so a typing error in either file shows up
        // here. The next line also wants that unit marked as a hero.
        EXPECT_TRUE(isMap(at(settings->unitsSettings, unit.c_str()))) << unit << " has no units settings";
        EXPECT_TRUE(at(at(settings->unitsSettings, unit.c_str()).asValueMap(), "is_hero").asBool()) << unit;
    }
    EXPECT_GE(heroes->getSkillLevel(0, "ultimate"), 0) << "the first hero has no ultimate";
    EXPECT_EQ(powerUps->getPowerUpConfigs().size(), 12u);
    EXPECT_EQ(upgrades->getSaveData().size(), 30u) << "every upgrade is in the list";
    EXPECT_FALSE(upgrades->hasActiveUpgrades());
    // The chosen towers fill the build menu of every holder.
    const ValueVector& items =
        at(at(at(settings->towersSettings, "holder").asValueMap(), "quickmenu").asValueMap(), "items").asValueVector();
    ASSERT_EQ(items.size(), 5u);
    // The menu has five items, but the loop covers the first four, the slots whose action_key must
    // name an entry of the tower settings. The fifth is only counted.
    for (int slot = 0; slot < 4; ++slot) {
        const std::string key = at(items[slot].asValueMap(), "action_key").asString();
        EXPECT_TRUE(isMap(at(settings->towersSettings, key.c_str()))) << "slot " << slot << " builds " << key;
    }
}

// The effects are read as factors, a percent and fractions: a factor below 1 would shrink what the upgrade
// is bought to raise, a percent below 1 gives nothing, a fraction of 1 or more makes things free or certain.
TEST_F(SampleContentTest, UpgradeEffectsHoldTheKindOfValueTheGameReads)
{
    // The kind picks the range checked in the switch below. The getters all return a plain float,
    // so the range is the one thing that tells a percent from a fraction.
    enum Kind { kFactor, kPercent, kFraction };
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    const struct {
        const char* effect;
        // A pointer to a getter lets one loop run all the cases. A new effect needs one row,
        // provided its getter is const, takes nothing and returns float.
        float (BQGameUpgrades::*getter)() const;
        Kind kind;
    } cases[] = {
        {"goblin_targeting_system_increase_range", &BQGameUpgrades::getGoblinTargetingSystemIncreaseRange, kFactor},
        {"bigger_bombs_increase_range", &BQGameUpgrades::getBiggerBombsIncreaseRange, kFactor},
        {"supreme_architects_increment", &BQGameUpgrades::getSupremeArchitectsIncrement, kFactor},
        {"iron_will_multiplier", &BQGameUpgrades::getIronWillMultiplier, kFactor},
        {"war_rations_increase_health", &BQGameUpgrades::getWarRationsIncreaseHealth, kPercent},
        {"merchant_sale_percent", &BQGameUpgrades::getMerchantSalePercent, kFraction},
        {"shield_protection", &BQGameUpgrades::getShieldProtection, kFraction},
        {"second_wind_chance", &BQGameUpgrades::getSecondWindChance, kFraction},
    };
    for (const auto& c : cases) {
        const float value = (upgrades->*c.getter)();
        switch (c.kind) {
        // Strictly above 1, as a factor of exactly 1 would change nothing.
        case kFactor: EXPECT_GT(value, 1.0f) << c.effect << " is a factor"; break;
        // Ten percent has to be written as 10. The same bonus written as the fraction 0.1 fails
        // here.
        case kPercent: EXPECT_GE(value, 1.0f) << c.effect << " is a percent"; break;
        case kFraction:
            // Both ends are excluded: 0 would give no effect, and 1 is already the whole amount. A
            // value of 0.25 passes both checks.
            EXPECT_GT(value, 0.0f) << c.effect << " is a fraction";
            EXPECT_LT(value, 1.0f) << c.effect << " is a fraction";
            break;
        }
    }
}

// Collects group names in two lists, since some groups sit under a parent such as "races" or
// "items" and others at the top of the asset list. The stores are used inside the capture, so
// their errors fail the test as well.
TEST_F(SampleContentTest, EveryGroupTheLevelQueueNamesExists)
{
    bqtest::CaptureStdout capture;
    const ValueMap list = readGameAssetsFile(kGameAssetsList, "");
    // Whatever the player chooses: every tower kind, every hero, every item.
    std::vector<std::pair<std::string, std::string>> groups;
    // Goes through tower indices 0 to 23. An index without a texture gives an empty string and
    // adds no group, so gaps are allowed; the size check below catches the case where nearly all
    // are empty.
    for (int index = 0; index < 24; ++index) {
        const std::string texture = BQTowerMetagameData::getInstance()->getTowerTexture(index);
        if (!texture.empty()) groups.emplace_back("races", texture);
    }
    for (const Value& hero : BQGameHeroes::getInstance()->getCharacters()) {
        groups.emplace_back("races", at(hero.asValueMap(), "unit").asString());
    }
    for (const auto& powerUp : BQGamePowerUps::getInstance()->getPowerUpConfigs()) {
        groups.emplace_back("items", at(powerUp.second, "texture").asString());
    }
    std::vector<std::string> topLevel = {"common", "power_soul_impact", "power_death_ray_coils",
                                         "reinforcement_pit_lord", "reinforcement_flaming_trident",
                                         "reinforcement_hellion_trident", "reinforcement_demon_guard",
                                         "reinforcement_improved_goonie", "reinforcement_demon_goonie",
                                         "end_game_campaign", "end_game_campaign_heroic", "end_game_campaign_iron"};
    // Level 1 asks for the group "level_1", so a level added to the content without a group of its
    // own fails here.
    for (int level : bqtest::contentLevels()) topLevel.push_back("level_" + std::to_string(level));
    const std::string log = capture.finish();
    EXPECT_FALSE(hasError(log)) << log;

    ASSERT_GT(groups.size(), 10u);
    for (const auto& [parent, name] : groups) {
        // A missing parent and a missing group both end as something that isn't a map. The message
        // gives the pair, such as races/ followed by the group's name.
        EXPECT_TRUE(isMap(at(at(list, parent.c_str()).asValueMap(), name.c_str()))) << parent << "/" << name;
    }
    for (const std::string& name : topLevel) EXPECT_TRUE(isMap(at(list, name.c_str()))) << name;
    EXPECT_TRUE(isMap(at(readGameAssetsFile("loadingScene.assets.plist", ""), "common")));
    // The list extends a parent: both halves of "common" are there.
    const ValueMap& textures = at(at(list, "common").asValueMap(), "textures").asValueMap();
    EXPECT_EQ(textures.count("gui_ingame.plist"), 1u);
    EXPECT_EQ(textures.count("units_common.plist"), 1u);
}

// Each end menu's skeleton has every animation and attach point its menu plays or follows, and each group of a
// game mode loads its victory skeleton, the defeat skeleton and their sheet.
TEST_F(SampleContentTest, EndMenuSkeletonsHoldEveryAnimationAndPointTheirMenusAsk)
{
    using Names = std::set<std::string>;
    // Asked of all four skeletons, the defeat screen included. The victory names below go to the
    // three victory screens.
    const Names base = {"run_chains", "run_buttons", "run_gems_banner"};
    const Names victory = {"victory_effect", "run_minion1_appearence", "run_minion1", "run_minion2_appearence",
                           "run_minion2"};
    struct Case {
        const char* skeleton;
        Names animations;
        Names points;
    };
    // The first set is taken by value, so the insert changes a copy and base, victory and
    // basePoints stay usable for the next case.
    const auto join = [](Names a, const Names& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    const Names basePoints = {"ButtonRestart", "ButtonExit", "GemsBanner"};
    const Case cases[] = {
        {"victory_screen", join(join(base, victory), {"run_dizezu_appearence", "run_dizezu", "run_flag"}),
         join(basePoints, {"star1", "star2", "star3"})},
        {"victory_screen_heroic", join(join(base, victory), {"run_fist_appearence", "run_ribbons_front_appearence"}),
         basePoints},
        {"victory_screen_iron", join(join(base, victory), {"run_fist_appearence", "run_fist_shine", "run_ribbon_front"}),
         basePoints},
        {"defeat_screen", join(base, {"run_appearence", "run_dizezu", "run_demon_appearence", "run_tremble", "run_blink"}),
         basePoints},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skeleton);
        // The skeleton's name gives the file: victory_screen is read from
        // victory_screen_animations.plist, and the same names return below as keys in the groups.
        const ValueMap file = engine::FileUtils::getInstance()->getValueMapFromFile(std::string(c.skeleton) + "_animations.plist");
        Names animations;
        Names points;
        for (const Value& animation : at(file, "animations").asValueVector()) {
            const ValueMap& entry = animation.asValueMap();
            animations.insert(at(entry, "name").asString());
            // Adds up the frame durations of one animation, so 12 frames of 0.05 come to 0.6. The
            // bounds below reject an animation that is over almost at once or drags on, and one
            // without frames, which stays at 0.
            float length = 0.0f;
            for (const Value& frame : at(entry, "frames").asValueVector()) {
                length += at(frame.asValueMap(), "duration").asFloat();
                for (const Value& point : at(frame.asValueMap(), "attachPoints").asValueVector()) {
                    points.insert(at(point.asValueMap(), "name").asString());
                }
            }
            EXPECT_GT(length, 0.1f) << at(entry, "name").asString();
            EXPECT_LT(length, 1.5f) << at(entry, "name").asString();
        }
        // Only the names that are asked for have to be present; a skeleton may hold more
        // animations than these.
        for (const std::string& name : c.animations) EXPECT_EQ(animations.count(name), 1u) << name;
        // Unlike the animations, the points must match exactly. One too many fails as much as one
        // missing. They are gathered over all frames, so a point may appear in just some of them.
        EXPECT_EQ(points, c.points);
    }
    const ValueMap list = readGameAssetsFile(kGameAssetsList, "");
    const char* const victories[] = {"victory_screen", "victory_screen_heroic", "victory_screen_iron"};
    const char* const groups[] = {"end_game_campaign", "end_game_campaign_heroic", "end_game_campaign_iron"};
    // The index ties the two arrays together: groups[1] has to load the skeleton of victories[1].
    // A mode added to one array must be added to the other at the same place.
    for (int mode = 0; mode < 3; ++mode) {
        const ValueMap& group = at(list, groups[mode]).asValueMap();
        const ValueMap& animations = at(group, "animations").asValueMap();
        EXPECT_EQ(animations.count(std::string(victories[mode]) + "_animations.plist"), 1u) << groups[mode];
        EXPECT_EQ(animations.count("defeat_screen_animations.plist"), 1u) << groups[mode];
        // The star animation belongs to the campaign alone, which agrees with the cases above,
        // where victory_screen is the one skeleton with star points.
        EXPECT_EQ(animations.count("victory_screen_star_animations.plist"), mode == 0 ? 1u : 0u) << groups[mode];
        EXPECT_EQ(at(group, "textures").asValueMap().count("end_game.plist"), 1u) << groups[mode];
    }
}

// Reads each level's shared data first and then its three mode files against it. Structure that
// later lines index into is checked with ASSERT, which ends the test, and single values with
// EXPECT, so that several wrong ones show in one run.
TEST_F(SampleContentTest, LevelsHoldWhatLevelLoadingReads)
{
    const ValueMap& units = BQGameSettings::getInstance()->unitsSettings;
    const ValueMap& commons = BQGameSettings::getInstance()->commonsSettings;
    const std::vector<int> levels = bqtest::contentLevels();
    ASSERT_FALSE(levels.empty());
    for (int level : levels) {
        SCOPED_TRACE("level " + std::to_string(level));
        const ValueMap data = levelFile(level, "_data.plist");
        ASSERT_TRUE(isList(at(data, "paths")));
        const ValueVector& paths = at(data, "paths").asValueVector();
        ASSERT_FALSE(paths.empty());
        for (const Value& path : paths) {
            const ValueVector& subpaths = at(path.asValueMap(), "subpaths").asValueVector();
            // Three lanes per path. Index 0 is the centre and 1 and 2 lie beside it, as the test
            // of level one measures.
            ASSERT_EQ(subpaths.size(), 3u);
            const std::size_t nodes = subpaths[0].asValueVector().size();
            EXPECT_GE(nodes, 2u);
            // One node index stands for the same place in all three lanes, so their lengths must
            // agree.
            for (const Value& subpath : subpaths) EXPECT_EQ(subpath.asValueVector().size(), nodes);
            ASSERT_TRUE(isMap(at(path.asValueMap(), "metadata")));
            for (const Value& segment : at(at(path.asValueMap(), "metadata").asValueMap(), "segments").asValueVector()) {
                const int start = at(segment.asValueMap(), "start").asInt();
                const int end = at(segment.asValueMap(), "end").asInt();
                // Both ends are inclusive indices, so in a path of 100 nodes a segment may end at
                // 99 but not at 100. A segment of a single node, with start equal to end, is
                // allowed.
                EXPECT_TRUE(0 <= start && start <= end && end < int(nodes)) << start << ".." << end;
            }
        }
        ASSERT_TRUE(isList(at(data, "waveFlags")));
        EXPECT_EQ(at(data, "waveFlags").asValueVector().size(), paths.size()) << "one wave flag per path";
        for (const Value& inactive : at(data, "paths_inactive").asValueVector()) {
            EXPECT_LT(inactive.asInt(), int(paths.size()));
        }

        // The A* grid: 50 rows to a column, ordered by column then row from (0, 0).
        const ValueVector& grid = at(data, "grid").asValueVector();
        ASSERT_FALSE(grid.empty());
        // A remainder would mean a column that isn't full, and the index arithmetic below would no
        // longer fit the grid.
        ASSERT_EQ(grid.size() % 50, 0u);
        for (std::size_t i = 0; i < grid.size(); ++i) {
            const ValueMap& cell = grid[i].asValueMap();
            // The position in the list decides the cell: index 123 must be column 2, row 23. Cells
            // in another order fail even if none is missing.
            ASSERT_EQ(at(cell, "column").asInt(), int(i / 50)) << "cell " << i;
            ASSERT_EQ(at(cell, "row").asInt(), int(i % 50)) << "cell " << i;
            // The type is checked and not the value, because both true and false are valid here
            // and a missing flag has to be told from false.
            ASSERT_EQ(at(cell, "walkable").getType(), Value::Type::BOOLEAN) << "cell " << i;
        }

        // Objects: units with settings, objects whose template exists, decorations the segments name.
        std::set<std::string> objectNames;
        for (const Value& object : at(data, "objects").asValueVector()) {
            const ValueMap& entry = object.asValueMap();
            const std::string type = at(entry, "type").asString();
            if (at(entry, "is_unit").asBool()) {
                EXPECT_TRUE(isMap(at(units, type.c_str()))) << "unit object " << type;
            } else if (!type.empty()) {
                EXPECT_TRUE(isMap(at(commons, type.c_str()))) << "object " << type << " has no commons template";
            }
            // Names are gathered for units and other objects alike. The loop over the segments has
            // to come after this one, as a decoration may name any object in the list.
            objectNames.insert(at(entry, "name").asString());
        }
        for (const Value& path : paths) {
            for (const Value& segment : at(at(path.asValueMap(), "metadata").asValueMap(), "segments").asValueVector()) {
                for (const Value& deco : at(segment.asValueMap(), "decos").asValueVector()) {
                    EXPECT_EQ(objectNames.count(deco.asString()), 1u) << "segment decoration " << deco.asString();
                }
            }
        }

        // Snow: particle settings whose "key" names a commons entry with a map for each graphics quality.
        if (at(data, "snow").getType() != Value::Type::NONE) {
            ASSERT_TRUE(isMap(at(data, "snow")));
            const ValueMap& snow = at(data, "snow").asValueMap();
            EXPECT_TRUE(isMap(at(snow, "gravity"))) << "snow without gravity";
            // The key is optional: snow without one passes on its gravity alone.
            if (at(snow, "key").getType() != Value::Type::NONE) {
                const Value& entry = at(commons, at(snow, "key").asString().c_str());
                ASSERT_TRUE(isMap(entry)) << "snow key " << at(snow, "key").asString();
                for (const char* quality : {"low", "medium", "high"}) {
                    EXPECT_TRUE(isMap(at(entry.asValueMap(), quality))) << "snow has no " << quality << " map";
                }
            }
        }

        for (const char* suffix : kModeSuffixes) {
            SCOPED_TRACE(suffix);
            const ValueMap mode = levelFile(level, suffix);
            ASSERT_FALSE(mode.empty()) << "no mode file";
            // Holders may come from the shared data or from the mode's own file; one of the two is
            // enough. The hero position on the next line follows the same rule.
            EXPECT_TRUE(isList(at(data, "towers")) || isList(at(mode, "towers"))) << "no holders";
            EXPECT_TRUE(isMap(at(data, "hero_position")) || isMap(at(mode, "hero_position"))) << "no hero position";
            ASSERT_TRUE(isMap(at(mode, "custom_spawners")));
            ASSERT_TRUE(isList(at(mode, "waves")));
            const ValueVector& waves = at(mode, "waves").asValueVector();
            ASSERT_FALSE(waves.empty());
            for (const Value& wave : waves) {
                // Fatal at both levels: a wave without subwaves, or a subwave without spawns,
                // would otherwise pass through the loops without a single check.
                ASSERT_FALSE(at(wave.asValueMap(), "subwaves").asValueVector().empty());
                for (const Value& subwave : at(wave.asValueMap(), "subwaves").asValueVector()) {
                    // path_index counts from 0, so a level with two paths accepts 0 and 1.
                    EXPECT_LT(at(subwave.asValueMap(), "path_index").asInt(), int(paths.size()));
                    ASSERT_FALSE(at(subwave.asValueMap(), "spawns").asValueVector().empty());
                    for (const Value& spawn : at(subwave.asValueMap(), "spawns").asValueVector()) {
                        const std::string enemy = at(spawn.asValueMap(), "enemy").asString();
                        EXPECT_TRUE(isMap(at(units, enemy.c_str()))) << "wave enemy " << enemy << " has no units settings";
                        // The number of enemies in the spawn; the test of level one multiplies it
                        // by the enemy's skulls. A spawn of none is rejected.
                        EXPECT_GE(at(spawn.asValueMap(), "cant").asInt(), 1) << enemy;
                    }
                }
            }
            const ValueMap& customSpawners = at(mode, "custom_spawners").asValueMap();
            ASSERT_TRUE(isMap(at(customSpawners, "events")));
            // Objects are optional. Without a list this is an empty vector, so an event that names
            // an object fails the range check below instead of reading past the end.
            const ValueVector spawnerObjects =
                isList(at(customSpawners, "objects")) ? at(customSpawners, "objects").asValueVector() : ValueVector();
            for (const auto& event : at(customSpawners, "events").asValueMap()) {
                for (const Value& entry : event.second.asValueVector()) {
                    // A level registers one spawner controller, "group1"; objects are named by their index.
                    const std::string group = at(entry.asValueMap(), "group").asString();
                    // Asked for inside the loop, so a level whose events have no entries needs no
                    // groups.
                    ASSERT_TRUE(isMap(at(customSpawners, "groups")));
                    ASSERT_TRUE(isList(at(at(customSpawners, "groups").asValueMap(), group.c_str()))) << event.first;
                    for (const Value& name : at(at(customSpawners, "groups").asValueMap(), group.c_str()).asValueVector()) {
                        EXPECT_EQ(name.asString(), "group1") << event.first;
                    }
                    // Naming an object is optional, and an entry without one skips the checks on
                    // its kind.
                    if (at(entry.asValueMap(), "object").getType() != Value::Type::NONE) {
                        const int object = at(entry.asValueMap(), "object").asInt();
                        // Fatal, because the index is used on the vector right below. With two
                        // objects, 0 and 1 are valid.
                        ASSERT_TRUE(object >= 0 && object < int(spawnerObjects.size())) << event.first;
                        // A kind whose one-shot performance times the batch.
                        // Its key, or the key of the commons entry its "type" names.
                        const ValueMap& spawnerObject = spawnerObjects[object].asValueMap();
                        std::string key = at(spawnerObject, "key").asString();
                        // The object's own key wins, and the commons entry is consulted only when
                        // it has none. If neither gives a key, it stays empty, isn't among the
                        // timers and fails below.
                        if (key.empty()) {
                            const Value& common = at(commons, at(spawnerObject, "type").asString().c_str());
                            if (isMap(common)) key = at(common.asValueMap(), "key").asString();
                        }
                        static const std::set<std::string> kTimers = {
                            "spawner", "assembly_line", "golem_house", "nest_spawner", "wyvern_spawner",
                            "teleporter_spawner", "bullywag_spawner"};
                        EXPECT_EQ(kTimers.count(key), 1u) << event.first << ": " << key;
                    }
                    const ValueMap& batch = at(entry.asValueMap(), "config").asValueMap();
                    EXPECT_LT(at(batch, "path").asInt(), int(paths.size())) << event.first;
                    for (const Value& spawn : at(batch, "spawns").asValueVector()) {
                        // Spawns that aren't units have no entry in the units settings to look
                        // for.
                        if (!at(spawn.asValueMap(), "is_unit").asBool()) continue;
                        const std::string type = at(spawn.asValueMap(), "type").asString();
                        EXPECT_TRUE(isMap(at(units, type.c_str()))) << event.first << " spawns " << type;
                    }
                }
            }
        }
    }
}

// Holds the list against the levels found in the content, in both directions, and checks that
// names can be told apart from numbers.
TEST_F(SampleContentTest, TheLevelListNamesEveryLevelOnceByNumberAndName)
{
    const ValueMap file = bqtest::readContentPlist("Level/levels.plist");
    const ValueVector& list = at(file, "levels").asValueVector();
    ASSERT_FALSE(list.empty());
    // Sets drop repeats, so comparing their sizes with the list's finds duplicates: the numbers 1,
    // 2, 2 leave a set of 2 against a list of 3.
    std::set<int> numbers;
    std::set<std::string> names;
    std::map<std::string, int> numberOf;
    for (const Value& entry : list) {
        numbers.insert(at(entry.asValueMap(), "number").asInt());
        const std::string name = at(entry.asValueMap(), "name").asString();
        numberOf[name] = at(entry.asValueMap(), "number").asInt();
        EXPECT_FALSE(name.empty());
        // A name needs at least one character that isn't a digit: "101" fails and "main road"
        // passes. An empty name fails here as well.
        EXPECT_TRUE(name.find_first_not_of("0123456789") != std::string::npos) << name << " reads as a number";
        names.insert(name);
    }
    EXPECT_EQ(numbers.size(), list.size()) << "a number twice";
    EXPECT_EQ(names.size(), list.size()) << "a name twice";
    const std::vector<int> levels = bqtest::contentLevels();
    EXPECT_EQ(numbers, std::set<int>(levels.begin(), levels.end())) << "every level with data, and only those";
    EXPECT_EQ(names.count("main road"), 1u);
    // Proving grounds take the next free number from 101, in the order they came.
    EXPECT_EQ(numberOf["scenery ground"], 101);
    EXPECT_EQ(numberOf["modifier ground"], 102);
    // Reading through [] adds an absent name with the value 0, so a level missing from the list
    // fails these comparisons rather than throwing.
    EXPECT_EQ(numberOf["effects ground"], 103);
}

// Checks the shape of the first path and then the strength of the first two waves. It works by
// arithmetic on the data and runs no level.
TEST_F(SampleContentTest, LevelOneIsLostWhenNothingDefendsIt)
{
    const ValueMap data = levelFile(1, "_data.plist");
    const ValueVector& path0 = at(at(data, "paths").asValueVector()[0].asValueMap(), "subpaths").asValueVector();
    const ValueVector& centre = path0[0].asValueVector();
    EXPECT_TRUE(160 <= centre.size() && centre.size() <= 185) << centre.size() << " nodes on path 0";
    // Samples nodes 1, 18, 35 and so on rather than all of them. The condition node + 1 < size
    // keeps the neighbour read below within the list.
    for (std::size_t node = 1; node + 1 < centre.size(); node += 17) {
        const engine::Vec2 here = BQUtils::getVec2(centre[node].asValueMap());
        const engine::Vec2 next = BQUtils::getVec2(centre[node + 1].asValueMap());
        // Consecutive nodes are 7 points apart, with a tenth allowed for rounding in the stored
        // coordinates.
        EXPECT_NEAR(here.distance(next), 7.0f, 0.1f) << "node " << node;
        for (int side : {1, 2}) {
            const engine::Vec2 beside = BQUtils::getVec2(path0[side].asValueVector()[node].asValueMap());
            // Compares the same node index in the centre and in the side lane, which relies on the
            // three lanes having equal lengths.
            EXPECT_NEAR(here.distance(beside), 15.0f, 0.1f) << "node " << node << " side " << side;
        }
    }
    // Everything that leaks in the first two waves costs more than the campaign's 20 lives.
    const ValueMap& units = BQGameSettings::getInstance()->unitsSettings;
    const ValueMap campaign = levelFile(1, "_campaign.plist");
    const ValueVector& waves = at(campaign, "waves").asValueVector();
    ASSERT_GE(waves.size(), 2u);
    int skulls = 0;
    for (int wave = 0; wave < 2; ++wave) {
        for (const Value& subwave : at(waves[wave].asValueMap(), "subwaves").asValueVector()) {
            for (const Value& spawn : at(subwave.asValueMap(), "spawns").asValueVector()) {
                const std::string enemy = at(spawn.asValueMap(), "enemy").asString();
                // Each spawn counts its number times what one such enemy costs: 5 enemies at 1
                // skull and 2 at 3 skulls make 5 + 6 = 11.
                skulls += at(spawn.asValueMap(), "cant").asInt() * at(at(units, enemy.c_str()).asValueMap(), "skulls").asInt();
            }
        }
    }
    // Strictly more than 20, so the level is lost even before the third wave if nothing is
    // stopped.
    EXPECT_GT(skulls, 20);
}

// Relies on translate giving back the key itself when the loaded table has no text for it. A text
// spelled exactly like its key would therefore count as missing too.
TEST_F(SampleContentTest, EveryTextKeyIsInAllElevenTables)
{
    const std::set<std::string> keys = bqtest::textKeysNamed();
    ASSERT_GT(keys.size(), 40u);
    for (int language = 0; language < kLanguages; ++language) {
        const std::string table = BQLocalization::getStringTableName(language);
        // The strings are cleared before each table is loaded. Otherwise a key left from the
        // previous language could hide a gap in this one.
        BQLocalization::clearStrings();
        BQLocalization::loadStrings(table);
        for (const std::string& key : keys) {
            EXPECT_NE(BQLocalization::translate(key), key) << key << " is not in " << table;
        }
    }
    // The strings are shared by the whole process, so the last table is dropped rather than left
    // for the next test.
    BQLocalization::clearStrings();
}

// Follows each of the three tooltip texts from the settings to a font file that exists, then
// checks the settings of the gold numbers.
TEST_F(SampleContentTest, TheWaveFlagsFindTheirTooltipTextsAndGoldNumbers)
{
    const ValueMap& tooltips = BQGameSettings::getInstance()->tooltipSettings;
    ASSERT_TRUE(isMap(at(tooltips, "tooltip_wave")));
    for (const char* section : {"title_text", "main_text", "bottom_text"}) {
        SCOPED_TRACE(section);
        const Value& text = at(at(tooltips, "tooltip_wave").asValueMap(), section);
        ASSERT_TRUE(isMap(text));
        const Value& font = at(text.asValueMap(), "font");
        ASSERT_TRUE(isMap(font));
        EXPECT_GT(at(font.asValueMap(), "size").asInt(), 0);
        // The settings give a font by name, and getFontPath turns it into a path. Checking the
        // file catches a name that is spelled well but has no font behind it.
        const std::string path = BQLocalization::getFontPath(at(font.asValueMap(), "name").asString());
        EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist(path)) << path;
    }
    const ValueMap gold = BQGameSettings::getInstance()->getCommonSettings("wave_gold_feedback", 1);
    EXPECT_EQ(at(gold, "key").asString(), "numbers");
    EXPECT_EQ(at(gold, "layer").asString(), "top") << "the gold numbers show above the level";
}

} // namespace
