// Every kind the game's registries serve is one a player can meet in the sample content: a walk from the
// levels of the level list (their data and mode files) and from what the player chooses (heroes, towers,
// items, powers, upgrades) through every unit, tower, commons and power entry that reached data names,
// collecting the "key" and "type" every reached description gives.
#include "engine/foundation/Value.h"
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

#include <map>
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

TEST_F(ContentReachTest, EveryRegisteredKindIsReachedFromTheLevelsOrThePlayersChoices)
{
    ContentWalk walk;
    const ValueMap levelList = bqtest::readContentPlist("Level/levels.plist");
    const engine::ValueVector& levels = BQUtils::getValue(levelList, "levels").asValueVector();
    ASSERT_GT(levels.size(), 3u);
    for (const Value& level : levels) {
        const std::string number = std::to_string(BQUtils::getValue(level.asValueMap(), "number").asInt());
        const ValueMap data = bqtest::readContentPlist("Level/level" + number + "_data.plist");
        ASSERT_FALSE(data.empty()) << "level " << number;
        walk.visit(Value(data));
        for (const char* mode : {"Campaign/level%s_campaign", "Heroic/level%s_heroic", "Iron/level%s_iron"}) {
            std::string file = std::string("LevelModes/") + mode + ".plist";
            file.replace(file.find("%s"), 2, number);
            walk.visit(Value(bqtest::readContentPlist(file)));
        }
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

} // namespace
