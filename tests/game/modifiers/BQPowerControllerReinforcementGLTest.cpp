// The reinforcements on the bench level: which demons the melee call brings under each set of upgrades, where
// they stand round the point, the pit lord's draw, the flaming tridents' settings and the support's disciple.
#include "game/app/BQGameSettings.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQSquad.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/modifiers/powers/BQPowerControllerReinforcementMelee.h"
#include "game/modifiers/powers/BQPowerControllerReinforcementSupport.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;
using Melee = BQPowerControllerReinforcementMelee;

namespace {

// The level starts at 0 so that an upgrade raising the skill shows up as level 1.
ValueMap skill(const char* key, const char* id)
{
    return ValueMap{{"key", Value(key)}, {"id", Value(id)}, {"level", Value(0)}, {"type", Value(2)}};
}

// Takes the list by value and adds a "spawn" skill to the copy, so the caller's list stays as it
// was. Every demon made here has that skill, which lets a test count the spawns started.
ValueMap demon(ValueVector skills)
{
    skills.emplace_back(ValueMap{{"key", Value("spawn")}});
    return ValueMap{{"health", Value(50)}, {"walk_type", Value(0)}, {"skills", Value(skills)}};
}

// Fixture that writes its own small set of settings, so that the expected demons, sounds and
// skills depend on the entries below and not on the game's balance.
class BQPowerControllerReinforcementGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        // The goonies carry the combustion alone, the guards both skills. With two skills on the
        // guards a test can tell which one an upgrade raised and that the other stayed at level 0.
        const ValueVector combustion{Value(skill("dummy", "infernal_combustion"))};
        const ValueVector guard{Value(skill("dummy", "infernal_combustion")), Value(skill("dummy", "infernal_nova"))};
        // Both a plain and a flaming variant of the shadow's picture, under different names, so
        // the exchange made for the flaming tridents can be seen on the finished unit.
        ValueMap tridents = demon({});
        tridents["animations_flaming"] = Value(ValueMap{{"animations_file", Value("flaming.plist")}});
        tridents["info_flaming"] = Value(ValueMap{{"name", Value("flaming")}});
        tridents["modifier_burn"] = Value(ValueMap{{"type", Value("burn")}});
        tridents["shadow"] = Value(ValueMap{{"sprite", Value("plain.png")}, {"sprite_flaming", Value("flaming.png")}});
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"demons_goonies", Value(demon(combustion))},
                                                  {"demons_goonies_trained", Value(demon({}))},
                                                  {"demon_guards", Value(demon(guard))},
                                                  {"demons_hellion_tridents", Value(tridents)},
                                                  {"demons_flaming_trident", Value(demon({}))},
                                                  {"demons_pit_lord", Value(demon({}))},
                                                  {"dizezu_disciple_level1", Value(demon({}))}})}});
        // The pit lord's chance of 0.25 is the default. Tests that need a certain outcome pass 1.0
        // through the changes of call().
        writeAssetPlist("commons_settings.plist",
                        {{"power_reinforcement_melee",
                          Value(ValueMap{{"key", Value("power_reinforcement_melee")}, {"pit_lord_chance", Value(0.25f)},
                                         {"taunt_demon_goonies", Value("taunt_goonies")},
                                         {"taunt_demon_guards", Value("taunt_guards")},
                                         {"taunt_demon_tridents", Value("taunt_tridents")}})},
                         {"power_reinforcement_support",
                          Value(ValueMap{{"key", Value("power_reinforcement_support")},
                                         {"taunt_dizezu_disciples", Value("taunt_disciples")}})}});
        auto upgrade = [](const char* type) { return Value(ValueMap{{"upgrade_type", Value(type)}, {"cost", Value(1)}}); };
        // The order matters, because the tests name upgrades by index. The seven entries stand for
        // 8 to 14: 8 combustion, 9 trained goonies, 10 guards, 11 tridents, 12 nova, 13 flaming
        // tridents, 14 pit lord. An entry inserted between them would no longer match the rows.
        ValueVector upgrades;
        for (const char* id : {"BQ7_UPGRADE_REINFORCEMENT_ATTK_INFERNAL_COMBUSTION",
                               "BQ7_UPGRADE_REINFORCEMENT_ATTK_TRAINED_GOONIES",
                               "BQ7_UPGRADE_REINFORCEMENT_ATTK_DEMON_GUARDS",
                               "BQ7_UPGRADE_REINFORCEMENT_ATTK_HELLION_TRIDENTS",
                               "BQ7_UPGRADE_REINFORCEMENT_ATTK_INFERNAL_NOVA",
                               "BQ7_UPGRADE_REINFORCEMENT_ATTK_FLAMING_TRIDENTS",
                               "BQ7_UPGRADE_REINFORCEMENT_ATTK_PIT_LORD"}) {
            upgrades.push_back(upgrade(id));
        }
        writeAssetPlist("metagame_settings.plist", {{"upgrades", Value(ValueMap{{"upgrades", Value(upgrades)}})}});
    }

    // The reinforcement of the key at the point, as the power's object kind makes it, with the settings' changes.
    BQCommonObject* call(const char* key, const Vec2& point, const ValueMap& changes = {})
    {
        // A copy of the configured entry, so the changes hold for this one call and the stored
        // settings serve the next test step unaltered. A change replaces a whole top-level value.
        ValueMap settings = BQGameSettings::getInstance()->getCommonSettings(key, 1);
        for (const auto& [name, value] : changes) settings[name] = value;
        BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(settings, point, nullptr, nullptr);
        // A null object is passed on to the caller instead of being added, so the test can report
        // it with its own message.
        if (object != nullptr) scene()->getEntitiesLayer()->addChild(object);
        return object;
    }

    // Keeps the members' order and repeats, so a comparison covers how many demons came, which
    // ones, and in what order.
    static std::vector<std::string> keysOf(const std::vector<BQUnit*>& units)
    {
        std::vector<std::string> keys;
        for (BQUnit* unit : units) keys.push_back(unit->getName());
        return keys;
    }

    // Writes both states over the whole range, so a call replaces the set before it instead of
    // adding to it. For example {9, 10} after {8} turns 8 off again. Indices outside the range are
    // ignored.
    static void setUpgrades(const std::set<int>& active)
    {
        for (int index = Melee::kInfernalCombustion; index <= Melee::kPitLord; ++index) {
            BQGameUpgrades::getInstance()->setUpgradeActive(index, active.count(index) != 0);
        }
    }
};

// The upgrades form a ladder: goonies, trained goonies, guards, tridents, flaming tridents. The
// highest step bought decides the unit, and the upgrades of the lower steps then no longer show.
TEST_F(BQPowerControllerReinforcementGLTest, TheHighestTierBoughtCallsTwoOfItsDemons)
{
    // One set of upgrades and what it must bring: the unit, the taunt played, the prefix of the
    // death animation, and the skill that must stand at level 1, or null for none.
    struct Row {
        std::set<int> upgrades;
        const char* unit;
        const char* taunt;
        const char* prefix;
        const char* levelled;
    };
    // The rows to look at twice: {8, 9} has the combustion bought, but the trained goonies lack
    // that skill and get no prefix. {9, 10} raises the guards' combustion without upgrade 8 and
    // still leaves the prefix empty. {10, 12} raises the nova in its place, so the combustion
    // stays at 0.
    const Row rows[] = {
        {{}, "demons_goonies", "taunt_goonies", "", nullptr},
        {{8}, "demons_goonies", "taunt_goonies", "infernalCombustion", "infernal_combustion"},
        {{8, 9}, "demons_goonies_trained", "taunt_goonies", "", nullptr},
        {{9, 10}, "demon_guards", "taunt_guards", "", "infernal_combustion"},
        {{10, 12}, "demon_guards", "taunt_guards", "infernalNova", "infernal_nova"},
        {{9, 10, 11}, "demons_hellion_tridents", "taunt_tridents", "", nullptr},
        {{9, 10, 11, 13}, "demons_flaming_trident", "taunt_tridents", "", nullptr},
    };
    // The calls stand 90 apart, from 150 to 690. Members stand less than 25 to the side of their
    // point, so the squads of two rows do not overlap.
    float x = 150.0f;
    for (const Row& row : rows) {
        setUpgrades(row.upgrades);
        // The list is compared as a whole below, so the taunt of the row before has to go first.
        sounds().played.clear();
        const Vec2 point(x, 384.0f);
        x += 90.0f;
        // The cast gives null for a null object as well as for one of another class, so the one
        // check covers both.
        auto* reinforcement = dynamic_cast<BQPowerControllerReinforcement*>(call("power_reinforcement_melee", point));
        ASSERT_NE(reinforcement, nullptr) << row.unit;
        ASSERT_NE(reinforcement->getSquad(), nullptr);
        const std::vector<BQUnit*>& members = reinforcement->getSquad()->getMembers();
        EXPECT_EQ(keysOf(members), (std::vector<std::string>{row.unit, row.unit})) << row.unit;
        EXPECT_EQ(sounds().played, std::vector<std::string>{row.taunt}) << row.unit;
        for (BQUnit* unit : members) {
            EXPECT_EQ(unit->getArmyType(), 1);
            EXPECT_EQ(unit->getDeathAnimationPrefix(), row.prefix) << row.unit;
            for (const char* id : {"infernal_combustion", "infernal_nova"}) {
                BQSkill* skill = unit->getSkill(id);
                // The trained goonies and both kinds of tridents have neither skill, so there is
                // no level to check on them.
                if (skill == nullptr) continue;
                // Also checks the skill that was not raised: with {10, 12} the nova must be at 1
                // and the combustion at 0.
                const bool levelled = row.levelled != nullptr && std::string(row.levelled) == id;
                EXPECT_EQ(skill->getLevel(), levelled ? 1 : 0) << row.unit << " " << id;
            }
        }
    }
}

// Follows one call from the placing of its three demons to the controller's own removal, and then
// repeats it without the pit lord's upgrade.
TEST_F(BQPowerControllerReinforcementGLTest, MembersStandOnTheEllipseAtOnceAndTheControllerLeaves)
{
    setUpgrades({14});
    const Vec2 point(400, 384);
    // With a chance of 1.0 the outcome does not hang on the draw, since draws below the chance let
    // the pit lord in.
    BQCommonObject* object = call("power_reinforcement_melee", point, {{"pit_lord_chance", Value(1.0f)}});
    auto* reinforcement = dynamic_cast<BQPowerControllerReinforcement*>(object);
    ASSERT_NE(reinforcement, nullptr);
    // The controller takes itself out of its layer during this test, and its parent is read
    // afterwards. Without this hold it could be destroyed by then; the release() below gives the
    // hold back.
    object->retain();
    // A copy, unlike in the test above, because frames are stepped later on.
    const std::vector<BQUnit*> members = reinforcement->getSquad()->getMembers();
    EXPECT_EQ(keysOf(members), (std::vector<std::string>{"demons_goonies", "demons_goonies", "demons_pit_lord"}));
    // Three members at 120 degrees from each other on an ellipse of half-axes 25 and 17.5,
    // beginning at the bottom. At -90 degrees that is (0, -17.5); at 30 degrees 25 * 0.866 = 21.65
    // and 17.5 * 0.5 = 8.75; at 150 degrees the same with x mirrored.
    const Vec2 places[] = {Vec2(0, -17.5f), Vec2(21.65f, 8.75f), Vec2(-21.65f, 8.75f)};
    ASSERT_EQ(members.size(), 3u);
    for (size_t i = 0; i < members.size(); ++i) {
        EXPECT_NEAR(members[i]->getPosition().x - point.x, places[i].x, 0.01f) << i;
        EXPECT_NEAR(members[i]->getPosition().y - point.y, places[i].y, 0.01f) << i;
        EXPECT_EQ(members[i]->getSquad(), reinforcement->getSquad());
    }
    // Nothing has been stepped yet, so the spawns must start within the call itself.
    EXPECT_EQ(traceCount("spawn", "start"), 3) << "every member's spawn started";
    // 5 frames are 0.083 s and still inside the 0.1 s; with the 2 after them it is 7 frames, 0.117
    // s.
    stepFrames(5);
    EXPECT_NE(object->getParent(), nullptr);
    stepFrames(2);
    EXPECT_EQ(object->getParent(), nullptr) << "gone after 0.1 s";
    object->release();

    // The chance stays at 1.0, so the missing third member can be put down to the upgrade alone.
    setUpgrades({});
    BQCommonObject* none = call("power_reinforcement_melee", point, {{"pit_lord_chance", Value(1.0f)}});
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(dynamic_cast<BQPowerControllerReinforcement*>(none)->getSquad()->getMembers().size(), 2u)
        << "no pit lord without its upgrade";
}

// The comparison is strict: a draw equal to the chance does not join. The draw is handed in, so
// the limit is tested without random numbers, and 0.25 is exact as a float, which makes the row on
// the limit reliable.
TEST_F(BQPowerControllerReinforcementGLTest, APitLordJoinsOnDrawsBelowTheChance)
{
    struct Row {
        float draw;
        bool joins;
    };
    for (const Row& row : {Row{0.0f, true}, Row{0.24f, true}, Row{0.25f, false}, Row{0.99f, false}}) {
        EXPECT_EQ(Melee::drawsPitLord(row.draw, 0.25f), row.joins) << row.draw;
    }
}

// Looks at the rewriting of the settings first on a map made by hand, where each moved value can
// be followed, and then on the demons a call really brings.
TEST_F(BQPowerControllerReinforcementGLTest, FlamingTridentsFireFlamingSpearsThatBurn)
{
    const ValueMap burn{{"type", Value("burn")}};
    const ValueMap spear{{"type", Value("spear")}};
    const ValueMap flaming{{"type", Value("flaming_spear")}};
    // One ranged skill and two melee skills: the second melee skill is there to show where the
    // rewriting stops.
    const ValueVector skills{Value(ValueMap{{"key", Value("range_unit")}, {"proyectile", Value(spear)},
                                            {"proyectile_flaming", Value(flaming)}}),
                             Value(ValueMap{{"key", Value("melee")}}), Value(ValueMap{{"key", Value("melee")}})};
    const ValueMap settings{{"skills", Value(skills)}, {"modifier_burn", Value(burn)},
                            {"animations_flaming", Value(ValueMap{{"animations_file", Value("f.plist")}})},
                            {"info_flaming", Value(ValueMap{{"name", Value("f")}})},
                            {"shadow", Value(ValueMap{{"sprite", Value("s.png")}, {"sprite_flaming", Value("sf.png")}})}};
    // The flaming variants take the places of the plain ones: animations_flaming becomes
    // animations, info_flaming becomes info, and the shadow's sprite_flaming becomes its sprite.
    const ValueMap made = Melee::flamingTridentSettings(settings);
    EXPECT_EQ(BQUtils::getValue(made.at("animations").asValueMap(), "animations_file").asString(), "f.plist");
    EXPECT_EQ(BQUtils::getValue(made.at("info").asValueMap(), "name").asString(), "f");
    EXPECT_EQ(BQUtils::getValue(made.at("shadow").asValueMap(), "sprite").asString(), "sf.png");
    const ValueVector& madeSkills = made.at("skills").asValueVector();
    const ValueMap& ranged = madeSkills[0].asValueMap();
    // The flaming projectile replaces the plain one and then receives the burn as its modifier.
    // The other way round, the burn would be lost with the plain projectile.
    EXPECT_EQ(BQUtils::getValue(ranged.at("proyectile").asValueMap(), "type").asString(), "flaming_spear");
    EXPECT_EQ(BQUtils::getValue(BQUtils::getValue(ranged.at("proyectile").asValueMap(), "modifier").asValueMap(),
                                "type").asString(), "burn");
    // A melee skill has no projectile to carry the burn, so it gets the modifier directly.
    EXPECT_EQ(BQUtils::getValue(BQUtils::getValue(madeSkills[1].asValueMap(), "modifier").asValueMap(), "type")
                  .asString(), "burn");
    EXPECT_EQ(madeSkills[2].asValueMap().count("modifier"), 0u) << "the walk stops once both kinds changed";
    EXPECT_EQ(BQUtils::getValue(BQGameSettings::getInstance()->unitsSettings, "demons_hellion_tridents")
                  .asValueMap().count("info"), 0u) << "the stored entry stays as it was";

    // 11 and 13 are enough without the steps below them. The units go by the name
    // demons_flaming_trident, but that entry has no shadow in this fixture. The flaming picture
    // can thus come only from the entry of the hellion tridents, rewritten.
    setUpgrades({11, 13});
    auto* reinforcement = dynamic_cast<BQPowerControllerReinforcement*>(call("power_reinforcement_melee", Vec2(400, 384)));
    ASSERT_NE(reinforcement, nullptr);
    for (BQUnit* unit : reinforcement->getSquad()->getMembers()) {
        EXPECT_EQ(BQUtils::getValue(BQUtils::getValue(unit->getSettings(), "shadow").asValueMap(), "sprite").asString(),
                  "flaming.png");
    }
}

// The support has no tiers and no draw: one disciple, standing on the point itself and not on an
// ellipse round it. That is why the position is compared exactly here, while the melee test allows
// for rounding.
TEST_F(BQPowerControllerReinforcementGLTest, TheSupportCallsOneDiscipleOnThePoint)
{
    const Vec2 point(300, 384);
    auto* reinforcement = dynamic_cast<BQPowerControllerReinforcementSupport*>(call("power_reinforcement_support", point));
    ASSERT_NE(reinforcement, nullptr);
    const std::vector<BQUnit*>& members = reinforcement->getSquad()->getMembers();
    EXPECT_EQ(keysOf(members), std::vector<std::string>{"dizezu_disciple_level1"});
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0]->getPosition(), point);
    EXPECT_EQ(sounds().played, std::vector<std::string>{"taunt_disciples"});
}

} // namespace
