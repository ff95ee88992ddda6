// Every kind the game's registries serve is one a player can meet in the sample content: a walk from the
// levels of the level list (their data and mode files) and from what the player chooses (heroes, towers,
// items, powers, upgrades) through every unit, tower, commons and power entry that reached data names,
// collecting the "key" and "type" every reached description gives. And the campaign's levels load none of the
// figures that only the proving grounds show.
#include "engine/foundation/Value.h"
#include "game/app/BQGameAssets.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQTowerFactory.h"
#include "game/entities/BQUnitFactory.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillFactory.h"
#include "tests/game/support/GameTest.h"
#include "tests/tools/sample_content/SampleContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;

// Commons entries the game's code asks for by name rather than the data.
const char* const kCommonsNamedByCode[] = {
    "decal_blood", "gems_feedback", "modifier_show_affected", "rally_feedback", "wave_gold_feedback",
    "tutorial_coin_glow", "tutorial_enemy_glow", "stage10_boneheart_shadow",
};

// Kinds the game's code makes by name itself: reached when the kind that makes them is ("" for the level's
// own machinery, which every level runs).
struct MadeByCode {
    const char* kind;
    const char* maker;
    const char* how;
};
const MadeByCode kMadeByCode[] = {
    {"path_arrow", "", "the arrows a wave flag sends along its road (BQVisiblePathController)"},
    {"yeti_ski", "yeti", "the skier the yeti object runs ahead of its yeti (BQCOYeti)"},
};

// Units the game's code makes on any level that no data names: the juggernaut a player's item drops
// (BQCOItemJuggernaut).
const char* const kUnitsMadeOnAnyLevel[] = {"juggernaut"};

// Proving grounds and boss levels are numbered from here; the campaign's levels come before.
constexpr int kFirstGround = 101;

// The walk over the content: the named entries reached so far and what their descriptions name.
class ContentWalk {
public:
    ContentWalk()
    {
        BQGameSettings* settings = BQGameSettings::getInstance();
        addLibrary("unit", settings->unitsSettings);
        addLibrary("tower", settings->towersSettings);
        addLibrary("commons", settings->commonsSettings);
        addLibrary("power", settings->powerSettings);
    }

    void visit(const Value& value)
    {
        switch (value.getType()) {
        case Value::Type::MAP:
            for (const auto& [key, member] : value.asValueMap()) {
                if (member.getType() == Value::Type::STRING) {
                    if (key == "key") keys.insert(member.asString());
                    if (key == "type") types.insert(member.asString());
                }
                reach(key);
                visit(member);
            }
            break;
        case Value::Type::VECTOR:
            for (const Value& member : value.asValueVector()) visit(member);
            break;
        case Value::Type::STRING:
            reach(value.asString());
            break;
        default:
            break;
        }
    }

    // Names of the library's entries that the walk reached.
    std::set<std::string> reached(const std::string& library) const
    {
        std::set<std::string> names;
        for (const auto& [entry, value] : _entries) {
            if (entry.first == library && _reached.count(entry) != 0) names.insert(entry.second);
        }
        return names;
    }

    std::set<std::string> keys;
    std::set<std::string> types;

private:
    using Entry = std::pair<std::string, std::string>;

    void addLibrary(const std::string& library, const ValueMap& entries)
    {
        for (const auto& [name, value] : entries) {
            _entries.emplace(Entry(library, name), &value);
            _byName[name].push_back(Entry(library, name));
        }
    }

    void reach(const std::string& name)
    {
        const auto found = _byName.find(name);
        if (found == _byName.end()) return;
        for (const Entry& entry : found->second) {
            if (_reached.insert(entry).second) visit(*_entries.at(entry));
        }
    }

    std::map<Entry, const Value*> _entries;
    std::map<std::string, std::vector<Entry>> _byName;
    std::set<Entry> _reached;
};

class ContentReachTest : public bqtest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        bqtest::useSourceContent(false);
    }
};

// Visits the level's data and its three mode files; false, visiting nothing, when it has no data.
bool visitLevel(ContentWalk& walk, int number)
{
    const std::string name = std::to_string(number);
    const ValueMap data = bqtest::readContentPlist("Level/level" + name + "_data.plist");
    if (data.empty()) return false;
    walk.visit(Value(data));
    for (const char* mode : {"Campaign/level%s_campaign", "Heroic/level%s_heroic", "Iron/level%s_iron"}) {
        std::string file = std::string("LevelModes/") + mode + ".plist";
        file.replace(file.find("%s"), 2, name);
        walk.visit(Value(bqtest::readContentPlist(file)));
    }
    return true;
}

TEST_F(ContentReachTest, EveryRegisteredKindIsReachedFromTheLevelsOrThePlayersChoices)
{
    ContentWalk walk;
    const ValueMap levelList = bqtest::readContentPlist("Level/levels.plist");
    const engine::ValueVector& levels = BQUtils::getValue(levelList, "levels").asValueVector();
    ASSERT_GT(levels.size(), 3u);
    for (const Value& level : levels) {
        const int number = BQUtils::getValue(level.asValueMap(), "number").asInt();
        ASSERT_TRUE(visitLevel(walk, number)) << "level " << number;
    }
    // What the player picks outside a level: heroes, towers, items and upgrades; the powers' and every
    // tower's own settings; the menus and comics.
    for (const char* file : {"metagame_settings", "power_settings", "upgrades_settings", "comics_settings",
                             "gui_ingame_settings", "tooltip_settings", "game_modes_settings"}) {
        walk.visit(Value(bqtest::readContentPlist(std::string("Settings/") + file + ".plist")));
    }
    walk.visit(BQUtils::getValue(BQGameSettings::getInstance()->towersSettings, "default_config"));
    for (const char* name : kCommonsNamedByCode) {
        walk.visit(BQUtils::getValue(BQGameSettings::getInstance()->commonsSettings, name));
    }

    const std::set<std::string> units = walk.reached("unit");
    const std::set<std::string> towers = walk.reached("tower");
    ASSERT_GT(units.size(), 10u);
    ASSERT_GT(towers.size(), 10u);
    const std::vector<std::pair<std::string, std::vector<std::string>>> registries = {
        {"skill", BQSkillFactory::getInstance()->getKinds()},
        {"modifier", BQModifierFactory::getInstance()->getKinds()},
        {"level object", BQCommonObjectFactory::getInstance()->getKinds()},
        {"bullet", BQBulletFactory::getInstance()->getKinds()},
        {"unit", BQUnitFactory::getInstance()->getKinds()},
        {"tower", BQTowerFactory::getInstance()->getKinds()},
    };
    // Which names reach a registry's kinds: a description's "key", a bullet's "type", a unit's or tower's name.
    const std::map<std::string, const std::set<std::string>*> reachedBy = {
        {"skill", &walk.keys}, {"modifier", &walk.keys}, {"level object", &walk.keys},
        {"bullet", &walk.types}, {"unit", &units}, {"tower", &towers},
    };

    std::set<std::string> registered;
    std::set<std::string> reached;
    for (const auto& [registry, kinds] : registries) {
        EXPECT_FALSE(kinds.empty()) << registry;
        const std::set<std::string>& names = *reachedBy.at(registry);
        for (const std::string& kind : kinds) {
            registered.insert(kind);
            if (names.count(kind) != 0) reached.insert(kind);
        }
    }
    std::map<std::string, std::string> madeBy;
    for (const MadeByCode& made : kMadeByCode) {
        EXPECT_EQ(registered.count(made.kind), 1u) << made.kind << " is made by code (" << made.how << ") but not registered";
        const bool makerMet = std::string(made.maker).empty() || reached.count(made.maker) != 0;
        EXPECT_TRUE(makerMet) << "nothing reaches " << made.maker << ", the maker of " << made.kind;
        if (makerMet) madeBy[made.kind] = made.how;
    }
    for (const auto& [registry, kinds] : registries) {
        for (const std::string& kind : kinds) {
            EXPECT_TRUE(reached.count(kind) != 0 || madeBy.count(kind) != 0)
                << "no content reaches the " << registry << " kind " << kind;
        }
    }
}

std::set<std::string> figuresReached(const ContentWalk& walk)
{
    std::set<std::string> figures = walk.reached("unit");
    const std::set<std::string> towers = walk.reached("tower");
    figures.insert(towers.begin(), towers.end());
    return figures;
}

// A campaign level loads the list's "common" group and its own "level_N" group; the player's heroes, towers
// and items come in groups of their own. Neither of the first two may name an animation file of a unit or
// tower ("<name>_anim.plist", "<name>_animations.plist") or a sheet of such figures ("<name>_..." frames) that
// only proving grounds reach, by their data or by the entries it names: level 1 would parse and upload them
// for nothing.
TEST_F(ContentReachTest, TheCampaignLevelsLoadNoFiguresOnlyProvingGroundsShow)
{
    // What every level shows whatever its data: the powers, the upgrades, the towers' defaults and what the
    // code names.
    ContentWalk everyLevel;
    for (const char* file : {"power_settings", "upgrades_settings"}) {
        everyLevel.visit(Value(bqtest::readContentPlist(std::string("Settings/") + file + ".plist")));
    }
    everyLevel.visit(BQUtils::getValue(BQGameSettings::getInstance()->towersSettings, "default_config"));
    for (const char* name : kCommonsNamedByCode) {
        everyLevel.visit(BQUtils::getValue(BQGameSettings::getInstance()->commonsSettings, name));
    }
    for (const char* unit : kUnitsMadeOnAnyLevel) everyLevel.visit(Value(unit));
    std::set<std::string> shownAnyway = figuresReached(everyLevel);

    std::vector<int> campaign;
    std::set<std::string> groundOnly;
    const ValueMap levelList = bqtest::readContentPlist("Level/levels.plist");
    for (const Value& level : BQUtils::getValue(levelList, "levels").asValueVector()) {
        const int number = BQUtils::getValue(level.asValueMap(), "number").asInt();
        ContentWalk walk;
        visitLevel(walk, number);
        const std::set<std::string> figures = figuresReached(walk);
        if (number < kFirstGround) {
            campaign.push_back(number);
            shownAnyway.insert(figures.begin(), figures.end());
        } else {
            groundOnly.insert(figures.begin(), figures.end());
        }
    }
    for (const std::string& figure : shownAnyway) groundOnly.erase(figure);
    ASSERT_EQ(campaign, (std::vector<int>{0, 1, 2}));
    // The towers a proving ground shows off and the bosses' figures, for a start.
    ASSERT_GT(groundOnly.size(), 50u);
    ASSERT_EQ(groundOnly.count("wicked_sisters_level1"), 1u);

    // Every unit's and tower's name, longest first, to tell whose figure a frame is.
    const BQGameSettings* settings = BQGameSettings::getInstance();
    std::vector<std::string> figureNames;
    for (const ValueMap* library : {&settings->unitsSettings, &settings->towersSettings}) {
        for (const auto& entry : *library) figureNames.push_back(entry.first);
    }
    std::sort(figureNames.begin(), figureNames.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    auto figureOf = [&figureNames](const std::string& frame) -> std::string {
        for (const std::string& name : figureNames) {
            if (frame.size() > name.size() && frame.compare(0, name.size(), name) == 0 && frame[name.size()] == '_') {
                return name;
            }
        }
        return "";
    };
    std::map<std::string, std::set<std::string>> sheetFigures;
    for (const auto& [frame, rect] : bqtest::sheetFrames("SD", nullptr)) {
        const std::string sheet = rect.sheet.substr(rect.sheet.rfind('/') + 1);
        const std::string figure = figureOf(frame);
        sheetFigures[sheet];
        if (!figure.empty()) sheetFigures[sheet].insert(figure);
    }

    const ValueMap list = readGameAssetsFile("gameScene.common.assets.plist", "");
    const std::regex animationFile("(.+)_anim(ations)?\\.plist");
    for (int number : campaign) {
        const std::string levelGroup = "level_" + std::to_string(number);
        for (const std::string& group : {std::string("common"), levelGroup}) {
            const Value& members = BQUtils::getValue(list, group);
            ASSERT_EQ(members.getType(), Value::Type::MAP) << group;
            const Value& animations = BQUtils::getValue(members.asValueMap(), "animations");
            const Value& textures = BQUtils::getValue(members.asValueMap(), "textures");
            ASSERT_EQ(animations.getType(), Value::Type::MAP) << group;
            ASSERT_EQ(textures.getType(), Value::Type::MAP) << group;
            for (const auto& [file, value] : animations.asValueMap()) {
                std::smatch match;
                if (!std::regex_match(file, match, animationFile)) continue;
                EXPECT_EQ(groundOnly.count(match[1].str()), 0u)
                    << levelGroup << " loads " << file << " (in " << group << ") though only proving grounds show "
                    << match[1].str();
            }
            for (const auto& [sheet, value] : textures.asValueMap()) {
                const auto figures = sheetFigures.find(sheet);
                ASSERT_NE(figures, sheetFigures.end()) << sheet << " of " << group << " is no SD sheet";
                const bool onlyGrounds = !figures->second.empty() &&
                    std::all_of(figures->second.begin(), figures->second.end(),
                                [&groundOnly](const std::string& figure) { return groundOnly.count(figure) != 0; });
                EXPECT_FALSE(onlyGrounds) << levelGroup << " loads " << sheet << " (in " << group
                                          << "), whose figures only proving grounds show";
            }
        }
    }
}

} // namespace
