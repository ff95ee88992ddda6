/*
 * Runs skills through real target searches on a small bench level and checks which units they
 * pick, in what order, and what happens to those picks as units die or are removed. A test builds
 * one tower with one skill, places enemies, calls findTargets(), and then often calls
 * acquireTarget() once per hit. The order of placement matters, because list order decides NORMAL
 * searches and breaks ties. The fixture remembers the current tower, and clearLevel() empties the
 * level between rounds within a test. Random results are made repeatable by seeding the shared
 * BQRandom just before the draws.
 */
#include "game/skills/BQSkill.h"

#include "game/app/BQRandom.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQTarget.h"
#include "game/skills/BQSkillFactory.h"
#include "tests/game/support/SkillBench.h"
#include "tests/game/support/TestEntities.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

using Names = std::vector<std::string>;

// Builds the list form that the includes_targets and excludes_targets settings take: each name
// becomes a Value in a ValueVector, itself wrapped in a Value.
Value names(std::initializer_list<const char*> list)
{
    ValueVector values;
    for (const char* name : list) values.emplace_back(name);
    return Value(values);
}

// A chain that asks for a new target at every hit.
class ChainSkill : public BQSkill {
public:
    // The answer never changes, so the request is never used up. In the chain tests each
    // acquireTarget() call after the first therefore moves to another unit, until none qualifies.
    bool consumeRetargetRequest() override { return true; }
};

// The tower at holder 0 (300, 450) aims at enemies standing on the path below it (y 384), or anywhere.
class BQSkillTargetingGLTest : public bqtest::SkillBench {
protected:
    void SetUp() override
    {
        SkillBench::SetUp();
        // Registered before a test body runs, because a skill with the key "bench_chain" can only
        // be created once the factory knows that key.
        BQSkillFactory::getInstance()->registerCreator("bench_chain", &createBasicInstance<ChainSkill>);
    }

public:
    // Public for the placing functions of the tables.
    // An enemy path walker named by its type, standing on sub-path 0 at the node (100 - node nodes left).
    BQUnit* walker(const std::string& name, int node, const ValueMap& extra = {})
    {
        // Walk type 1 sets path walkers apart from the units of enemy(), which default to 2. The
        // filter_only_if_walk_type row relies on this difference.
        BQUnit* unit = enemy(name, pathNode(0, node), extra, 1);
        // The call above only puts the unit at the node's coordinates. The path data must name the
        // same node, since the exit searches rank units by nodes left: node 60 leaves 40 and so
        // beats node 30, which leaves 70, in CLOSE_TO_EXIT.
        unit->setPositionwithData({0, 0, node});
        unit->updatePathMarginFlag();
        return unit;
    }

    // An enemy standing off any path.
    BQUnit* enemy(const std::string& name, const Vec2& position, const ValueMap& extra = {}, int walkType = 2)
    {
        // Speed 0 keeps units where they were placed, so distances and node counts hold for the
        // whole test. A health of 100 is the base for the percentage and health rows.
        ValueMap settings{{"type", Value(name)}, {"army_type", Value(0)}, {"health", Value(100)},
                          {"walk_type", Value(walkType)}, {"speed", Value(0)}};
        // Extras are written last and win over the defaults: {"health", 200} replaces the 100, and
        // a name not listed above, such as "armor", is simply added.
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        BQUnit* unit = placeUnit(settings, position);
        EXPECT_NE(unit, nullptr);
        return unit;
    }

protected:
    // A tower whose only skill (manual, so it never starts by itself) has the settings.
    BQSkill* skillOnTower(ValueMap settings, int holder = 0)
    {
        // Only a missing key is filled in, so the chain tests can pass "bench_chain". The id and
        // type below are overwritten whatever the caller gave, because the lookup at the end
        // depends on the id "aim".
        if (!BQUtils::hasValue(settings, "key")) settings["key"] = Value("dummy");
        settings["id"] = Value("aim");
        settings["type"] = Value(2);
        // Stored in the fixture so that clearLevel() can remove it later. A second call without
        // clearLevel() in between would lose track of the first tower.
        tower = placeTower(withSkills({}, {Value(settings)}), holder);
        EXPECT_NE(tower, nullptr);
        return tower != nullptr ? tower->getSkill("aim") : nullptr;
    }

    // Empties the level so the next round can reuse the same holder and unit names. Without it,
    // units of an earlier row would still be in the enemy list and show up in the next search.
    void clearLevel()
    {
        // A local copy, so the loop does not walk the entity list itself while removeUnit() is
        // taking units out of the level.
        const engine::Vector<BQUnit*> units = entities()->getEnemyUnits();
        for (BQUnit* unit : units) unit->removeUnit(false);
        // The pointer is cleared after removal, so a repeated call does not remove the same tower
        // twice.
        if (tower != nullptr) tower->removeFromGame();
        tower = nullptr;
    }

    // Keeps two empty cases apart: "(none)" means there is no target object, while "(gone)" means
    // the target still exists but its unit was removed from the level.
    static std::string nameOf(BQTarget* target)
    {
        if (target == nullptr) return "(none)";
        return target->getUnit() != nullptr ? target->getUnit()->getName() : "(gone)";
    }

    // The fixed target for single-target skills and crowds, else the list.
    static Names found(BQSkill* skill)
    {
        Names result;
        // A max_targets of 0 means no limit, so it is read from the list. The crowd check is
        // needed separately: a crowd skill may carry max_targets 2, as one row does, and still
        // answer with a single fixed target.
        if (skill->getMaxTargets() == 1 || skill->isCrowdsTarget()) {
            if (skill->getFixedTarget() != nullptr) result.push_back(nameOf(skill->getFixedTarget()));
            return result;
        }
        for (BQTarget* target : skill->getTargets()) result.push_back(nameOf(target));
        return result;
    }

    // The tower made by the last skillOnTower() call, or null. Towers a test places directly with
    // placeTower() are not tracked here and are not removed by clearLevel().
    BQTower* tower = nullptr;
};

TEST_F(BQSkillTargetingGLTest, EachSearchFindsWhatItsSettingsAsk)
{
    // One search: the skill settings, the units to place, whether findTargets() should succeed,
    // and the exact names in order. Empty settings test the defaults, which the first
    // CLOSE_TO_EXIT row shows to be that search with one target.
    struct Row {
        const char* name;
        ValueMap skill;
        // Receives the fixture to place its units. The order of its calls is part of the case, as
        // it becomes the list order that NORMAL follows and that settles ties.
        std::function<void(BQSkillTargetingGLTest&)> place;
        bool succeeds;
        Names targets;
    };
    using T = BQSkillTargetingGLTest;
    const auto threeInARow = [](T& t) {
        t.walker("a", 30);
        t.walker("b", 40);
        t.walker("c", 50);
    };
    const Row rows[] = {
        {"NORMAL: list order, cut at max_targets", {{"search_type", Value("NORMAL")}, {"max_targets", Value(2)}},
         threeInARow, true, {"a", "b"}},
        {"max_targets 0: every valid unit", {{"search_type", Value("NORMAL")}, {"max_targets", Value(0)}},
         [](T& t) { t.walker("a", 30); t.walker("b", 40); t.walker("c", 50); t.walker("d", 60); }, true,
         {"a", "b", "c", "d"}},
        {"CLOSE_TO_EXIT, one target: fewest nodes left, the first on a tie", {},
         [](T& t) { t.walker("a", 30); t.walker("b", 60); t.walker("c", 60); }, true, {"b"}},
        {"CLOSE_TO_EXIT, cut to max_targets: ties keep list order",
         {{"search_type", Value("CLOSE_TO_EXIT")}, {"max_targets", Value(2)}},
         [](T& t) { t.walker("a", 30); t.walker("b", 60); t.walker("c", 50); t.walker("d", 60); }, true, {"b", "d"}},
        {"FAR_FROM_EXIT, one target: most nodes left, the first on a tie", {{"search_type", Value("FAR_FROM_EXIT")}},
         [](T& t) { t.walker("a", 50); t.walker("b", 30); t.walker("c", 30); }, true, {"b"}},
        {"FAR_FROM_EXIT, cut to max_targets", {{"search_type", Value("FAR_FROM_EXIT")}, {"max_targets", Value(2)}},
         [](T& t) { t.walker("a", 50); t.walker("b", 30); t.walker("c", 40); t.walker("d", 30); }, true, {"b", "d"}},
        {"MAX_HEALTH: one target whatever max_targets", {{"search_type", Value("MAX_HEALTH")}, {"max_targets", Value(3)}},
         [](T& t) {
             // The current health values are 40, 90 and 60, so b wins. The raised maximum of c
             // (200) must not count here, which is what separates this row from the next one.
             t.walker("a", 30)->setHealth(40);
             t.walker("b", 40)->setHealth(90);
             t.walker("c", 50, {{"health", Value(200)}})->setHealth(60);
         },
         true, {"b"}},
        {"MAX_INITIAL_HEALTH: one target whatever max_targets",
         {{"search_type", Value("MAX_INITIAL_HEALTH")}, {"max_targets", Value(3)}},
         [](T& t) {
             // The same units as in the row above, but now the initial values 100, 100 and 200 are
             // compared. So c wins although only 60 of its health is left.
             t.walker("a", 30)->setHealth(40);
             t.walker("b", 40)->setHealth(90);
             t.walker("c", 50, {{"health", Value(200)}})->setHealth(60);
         },
         true, {"c"}},
        {"max_targets 3 with min_targets 2 and one unit: fails",
         {{"search_type", Value("NORMAL")}, {"max_targets", Value(3)}, {"min_targets", Value(2)}},
         [](T& t) { t.walker("a", 30); }, false, {}},
        {"targets_flying_units false: flying units skipped",
         {{"search_type", Value("NORMAL")}, {"max_targets", Value(0)}, {"targets_flying_units", Value(false)}},
         [](T& t) {
             // The flying units sit between the others, so the result also shows that skipping
             // them leaves the rest in list order.
             t.walker("a", 30, {{"flying", Value(true)}});
             t.walker("b", 40);
             t.walker("c", 50, {{"flying", Value(true)}});
             t.walker("d", 60);
         },
         true, {"b", "d"}},
        {"target_max_health_percentage 0.5: 51 of 100 refused, 50 taken",
         {{"search_type", Value("NORMAL")}, {"max_targets", Value(0)}, {"target_max_health_percentage", Value(0.5f)}},
         [](T& t) {
             // The limit is half of each unit's own initial health: 50 for a and b. A unit at
             // exactly the limit is still taken.
             t.walker("a", 30)->setHealth(51);
             t.walker("b", 40)->setHealth(50);
             t.walker("c", 50, {{"health", Value(3)}})->setHealth(2);  // 1.5 rounds away from zero to 2
         },
         true, {"b", "c"}},
        {"includes_targets: only the listed names",
         {{"search_type", Value("NORMAL")}, {"max_targets", Value(0)}, {"includes_targets", names({"b", "c"})}},
         threeInARow, true, {"b", "c"}},
        {"excludes_targets: never the listed names",
         {{"search_type", Value("NORMAL")}, {"max_targets", Value(0)}, {"excludes_targets", names({"b"})}}, threeInARow,
         true, {"a", "c"}},
        {"custom_fills true: only units holding the fill set",
         {{"search_type", Value("NORMAL")}, {"max_targets", Value(0)}, {"custom_fills", Value(ValueMap{{"marked", Value(true)}})}},
         [](T& t) {
             // Three states are compared: set to 1, set to 0, and never set. Unit c, which never
             // had the fill, is refused both here and in the next row, so a missing fill does not
             // count as cleared.
             t.walker("a", 30)->setCustomFill("marked", 1);
             t.walker("b", 40)->setCustomFill("marked", 0);
             t.walker("c", 50);
         },
         true, {"a"}},
        {"custom_fills false: only units holding the fill cleared",
         {{"search_type", Value("NORMAL")}, {"max_targets", Value(0)}, {"custom_fills", Value(ValueMap{{"marked", Value(false)}})}},
         [](T& t) {
             t.walker("a", 30)->setCustomFill("marked", 1);
             t.walker("b", 40)->setCustomFill("marked", 0);
             t.walker("c", 50);
         },
         true, {"b"}},
        {"exclude_modifier_id: units carrying it are skipped",
         {{"search_type", Value("NORMAL")}, {"max_targets", Value(0)}, {"exclude_modifier_id", Value("slowed")}},
         [](T& t) {
             t.walker("a", 30);
             // The attached modifier has the very id the skill excludes; a and c carry no test
             // modifier and pass.
             bqtest::attachTestModifier(t.walker("b", 40), {{"id", Value("slowed")}});
             t.walker("c", 50);
         },
         true, {"a", "c"}},
        {"dead units only with targets_dead_units",
         {{"search_type", Value("NORMAL")}, {"max_targets", Value(0)}},
         [](T& t) { t.walker("a", 30)->setHealth(0); t.walker("b", 40); }, true, {"b"}},
        {"targets_dead_units takes them",
         {{"search_type", Value("NORMAL")}, {"max_targets", Value(0)}, {"targets_dead_units", Value(true)}},
         [](T& t) { t.walker("a", 30)->setHealth(0); t.walker("b", 40); }, true, {"a", "b"}},
        {"armoured and boss filters",
         {{"search_type", Value("NORMAL")}, {"max_targets", Value(0)}, {"targets_only_armored_units", Value(true)},
          {"exclude_boss", Value(true)}},
         [](T& t) {
             // Both filters must hold together: a fails for lack of armour, c has armour but fails
             // as a boss, and only b passes both.
             t.walker("a", 30);
             t.walker("b", 40, {{"armor", Value(30)}});
             t.walker("c", 50, {{"armor", Value(30)}, {"is_boss", Value(true)}});
         },
         true, {"b"}},
        {"filter_only_if_walk_type: standing units only",
         {{"search_type", Value("NORMAL")}, {"max_targets", Value(0)}, {"filter_only_if_walk_type", Value(2)}},
         [](T& t) { t.walker("a", 30); t.enemy("b", Vec2(400.0f, 300.0f)); }, true, {"b"}},
        // Crowds within a range of 100 (50 points each way): a, b, c, 21 points apart, at the left; d, e, f, g,
        // 14 points apart, at the right.
        {"crowd of 3, first found (and max_targets, min_targets, search_type ignored)",
         {{"crowds_target", Value(ValueMap{{"min_targets", Value(3)}, {"range", Value(100)}, {"find_best", Value(false)}})},
          {"max_targets", Value(2)}, {"min_targets", Value(5)}, {"search_type", Value("MAX_HEALTH")}},
         [](T& t) {
             // Gives nodes 20, 23 and 26. The outer two are 42 points apart, within the 50 allowed
             // each way, so each of the three units counts a crowd of 3.
             for (const char* name : {"a", "b", "c"}) t.walker(name, 20 + 3 * (name[0] - 'a'));
             for (const char* name : {"d", "e", "f", "g"}) t.walker(name, 60 + 2 * (name[0] - 'd'));
         },
         true, {"a"}},
        {"crowd of 3, best: the largest crowd, first on a tie",
         {{"crowds_target", Value(ValueMap{{"min_targets", Value(3)}, {"range", Value(100)}})}},
         [](T& t) {
             // Now the sizes matter: a, b and c each see 3 units, while d, e, f and g, spread over
             // 42 points, each see 4. The four-way tie goes to d, the first in the list.
             for (const char* name : {"a", "b", "c"}) t.walker(name, 20 + 3 * (name[0] - 'a'));
             for (const char* name : {"d", "e", "f", "g"}) t.walker(name, 60 + 2 * (name[0] - 'd'));
         },
         true, {"d"}},
        {"crowd of 5 that no group reaches: fails",
         {{"crowds_target", Value(ValueMap{{"min_targets", Value(5)}, {"range", Value(100)}})}},
         [](T& t) {
             // The largest crowd here has 4 units, one short of the 5 asked for, so the search
             // must fail rather than settle for the best it has.
             for (const char* name : {"a", "b", "c"}) t.walker(name, 20 + 3 * (name[0] - 'a'));
             for (const char* name : {"d", "e", "f", "g"}) t.walker(name, 60 + 2 * (name[0] - 'd'));
         },
         false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BQSkill* skill = skillOnTower(row.skill);
        ASSERT_NE(skill, nullptr);
        row.place(*this);
        // The cooldown is filled to 5 before the search, so the checks below can tell a search
        // that left it alone (5) from a failed one that shortened it (0.15).
        skill->setCooldown(5.0f);
        skill->resetCooldown();
        EXPECT_EQ(skill->findTargets(), row.succeeds);
        EXPECT_EQ(found(skill), row.targets);
        if (row.succeeds) {
            EXPECT_FLOAT_EQ(skill->getRemainingCooldown(), 5.0f) << "a search that succeeds keeps the cooldown";
        } else {
            EXPECT_FLOAT_EQ(skill->getRemainingCooldown(), 0.15f) << "a failed search waits cooldown_wait";
            // found() looks at only one of the two places a target can be kept, so a failure
            // checks that both are empty.
            EXPECT_EQ(skill->getFixedTarget(), nullptr);
            EXPECT_TRUE(skill->getTargets().empty());
        }
        clearLevel();
    }
}

TEST_F(BQSkillTargetingGLTest, ACrowdTargetSitsAtTheMeanOfItsCrowd)
{
    BQSkill* skill = skillOnTower(
        {{"crowds_target", Value(ValueMap{{"min_targets", Value(3)}, {"range", Value(100)}, {"find_best", Value(false)}})}});
    // A lone unit first: its crowd is too small.
    walker("lone", 80);
    // With 7 points per node, b and c are 21 and 42 points from a, but d at node 29 is 63 away,
    // beyond the 50 allowed. So d must not pull on the mean, although it stands next to c.
    BQUnit* a = walker("a", 20);
    BQUnit* b = walker("b", 23);
    BQUnit* c = walker("c", 26);
    walker("d", 29);
    ASSERT_TRUE(skill->findTargets());
    ASSERT_EQ(skill->getFixedTarget()->getUnit(), a);
    const Vec2 mean = (a->getPosition() + b->getPosition() + c->getPosition()) * (1.0f / 3.0f);
    EXPECT_FLOAT_EQ(skill->getFixedTarget()->getAveragePosition().x, mean.x);
    EXPECT_FLOAT_EQ(skill->getFixedTarget()->getAveragePosition().y, mean.y);
}

// Works out the expected order by running the same shuffle with the same seed, then checks that
// the skill arrives at it. This ties the test to how many random numbers the search draws and in
// what order.
TEST_F(BQSkillTargetingGLTest, RandomSearchesShuffleWithTheGameplayStream)
{
    for (const bool crowd : {false, true}) {
        SCOPED_TRACE(crowd ? "crowd" : "units");
        ValueMap settings{{"search_type", Value("RANDOM")}, {"max_targets", Value(0)}, {"excludes_targets", names({"c"})}};
        // The crowd settings replace the whole map, so the exclusion of c is gone in this round
        // and c may be chosen.
        if (crowd) {
            settings = {{"crowds_target", Value(ValueMap{{"min_targets", Value(2)}, {"range", Value(400)},
                                                          {"find_random", Value(true)}, {"find_best", Value(false)}})}};
        }
        BQSkill* skill = skillOnTower(settings);
        for (const char* name : {"a", "b", "c", "d", "e", "f"}) walker(name, 30 + 5 * (name[0] - 'a'));

        // The order the scene's shuffle gives for the seed, valid units kept.
        const std::uint64_t seed = 1234;
        // Seeded only after the tower and units exist, so nothing drawn while they are created can
        // shift the sequence.
        BQRandom::getInstance()->setSeed(seed);
        engine::Vector<BQUnit*> shuffled = entities()->getEnemyUnits();
        BQUtils::shuffle(shuffled);
        Names order;
        for (BQUnit* unit : shuffled) order.push_back(unit->getName());
        // Guards the test itself: if the shuffle left a in front, a crowd search that never
        // shuffled would give the same answer.
        ASSERT_NE(order.front(), "a") << "a seed that changes the order";
        Names expected;
        for (const std::string& name : order) {
            // The filter is applied after shuffling the full list. Leaving c out beforehand would
            // shuffle five units instead of six and give a different order.
            if (crowd || name != "c") expected.push_back(name);
        }
        // Every unit has a crowd of 2: the first candidate of the shuffled list wins.
        if (crowd) expected.resize(1);

        // The shuffle above used up part of the stream, so it is rewound to the same start for the
        // skill's own shuffle.
        BQRandom::getInstance()->setSeed(seed);
        ASSERT_TRUE(skill->findTargets());
        EXPECT_EQ(found(skill), expected);
        clearLevel();
    }
}

// Units are placed left and right in turn, so the two rounds give different sequences from the
// same list. All of them stand below the tower, so the rule on the vertical side does not
// interfere.
TEST_F(BQSkillTargetingGLTest, AChainNeverHitsAUnitTwiceAndStaysOnItsSide)
{
    for (const bool sameSide : {true, false}) {
        SCOPED_TRACE(sameSide ? "same side" : "any side");
        BQSkill* chain = skillOnTower({{"key", Value("bench_chain")},
                                       {"search_type", Value("NORMAL")},
                                       {"retarget_same_left_or_right", Value(sameSide)}});
        ASSERT_NE(chain, nullptr);
        // The tower stands at x 300; the path runs below it. Right of it: A, B, C, D; left: L1, L2.
        walker("A", 40);
        walker("L1", 20);
        walker("B", 45);
        walker("L2", 15);
        walker("C", 50);
        walker("D", 55);
        ASSERT_TRUE(chain->findTargets());
        Names aimed;
        // Seven hits are one more than the six units, so even the round without a side limit runs
        // out of new targets and has to show what happens then.
        for (int hit = 0; hit < 7; ++hit) {
            chain->acquireTarget();
            aimed.push_back(nameOf(chain->getTarget()));
            // Checked after each hit, including those that find nothing new, so the retargeting
            // state must not outlast the call.
            EXPECT_FALSE(chain->isRetargeting());
        }
        if (sameSide) {
            // Once every unit on its side was hit, nothing new qualifies and the last one stays.
            EXPECT_EQ(aimed, (Names{"A", "B", "C", "D", "D", "D", "D"}));
        } else {
            EXPECT_EQ(aimed, (Names{"A", "L1", "B", "L2", "C", "D", "D"}));
        }
        EXPECT_FALSE(chain->isTargetLost()) << "the last one is still alive";
        clearLevel();
    }
}

// No side option is set here, so the vertical rule applies by default. Holder 2 puts the tower at
// y 320, which leaves room for enemies both above and below it.
TEST_F(BQSkillTargetingGLTest, RetargetingKeepsToTheVerticalSideOfTheFirstTarget)
{
    BQSkill* chain = skillOnTower({{"key", Value("bench_chain")}, {"search_type", Value("NORMAL")}}, 2);
    // The tower at (300, 320); A above it, then one below, then B above.
    enemy("A", Vec2(320.0f, 400.0f));
    enemy("under", Vec2(330.0f, 250.0f));
    enemy("B", Vec2(340.0f, 420.0f));
    ASSERT_TRUE(chain->findTargets());
    Names aimed;
    for (int hit = 0; hit < 3; ++hit) {
        chain->acquireTarget();
        aimed.push_back(nameOf(chain->getTarget()));
    }
    // The unit at y 250 comes second in the list but is passed over because the first target was
    // above the tower. After B no new unit is left above, so B stays.
    EXPECT_EQ(aimed, (Names{"A", "B", "B"}));
}

TEST_F(BQSkillTargetingGLTest, AListWhoseRemainingTargetsAllDiedSearchesAgain)
{
    BQSkill* skill = skillOnTower({{"search_type", Value("NORMAL")}, {"max_targets", Value(3)}});
    BQUnit* a = walker("a", 30);
    BQUnit* b = walker("b", 40);
    BQUnit* c = walker("c", 50);
    ASSERT_TRUE(skill->findTargets());
    ASSERT_EQ(found(skill), (Names{"a", "b", "c"}));
    // Placed after the search, so d is not in the list of three. It can only be found by a fresh
    // search.
    BQUnit* d = walker("d", 60);
    skill->setCooldown(2.0f);
    skill->resetCooldown();

    // The first call hits a; a, b and c die before the next one.
    skill->acquireTarget();
    EXPECT_EQ(skill->getTarget()->getUnit(), a);
    for (BQUnit* unit : {a, b, c}) unit->setHealth(0);
    // This call finds the rest of the list dead and searches again, but the new list is only used
    // by the next call, which is where d becomes the target.
    skill->acquireTarget();
    EXPECT_EQ(found(skill), (Names{"d"})) << "the list emptied, so a new search found d";
    EXPECT_FALSE(skill->isTargetLost());
    skill->acquireTarget();
    EXPECT_EQ(skill->getTarget()->getUnit(), d);

    // Nobody left: the dead target goes back to the list and the target is lost.
    d->setHealth(0);
    skill->acquireTarget();
    EXPECT_TRUE(skill->isTargetLost());
    EXPECT_EQ(found(skill), (Names{"d"}));
    // In the table test a failed findTargets() cuts the cooldown to 0.15. The same failure inside
    // acquireTarget() must leave the full value set by resetCooldown() above.
    EXPECT_FLOAT_EQ(skill->getRemainingCooldown(), skill->getEffectiveCooldown())
        << "a failed search while retargeting leaves the cooldown alone";
}

TEST_F(BQSkillTargetingGLTest, AListMovesOnToItsNextLivingTarget)
{
    BQSkill* skill = skillOnTower({{"search_type", Value("NORMAL")}, {"max_targets", Value(0)}});
    BQUnit* a = walker("a", 30);
    BQUnit* b = walker("b", 40);
    BQUnit* c = walker("c", 50);
    ASSERT_TRUE(skill->findTargets());
    // Both die after the search but before the first hit, so the list still starts with two dead
    // units.
    a->setHealth(0);
    b->setHealth(0);
    skill->acquireTarget();
    // Although dead, a is still handed out by this call, while b is dropped from the list without
    // ever being aimed at. That leaves c for the next call.
    EXPECT_EQ(skill->getTarget()->getUnit(), a) << "the new target is taken at the next call";
    EXPECT_EQ(found(skill), (Names{"c"}));
    skill->acquireTarget();
    EXPECT_EQ(skill->getTarget()->getUnit(), c);
    // The two are a and c, the units that the two calls aimed at; b is not counted.
    EXPECT_EQ(skill->getHitTargets().size(), 2u);
}

TEST_F(BQSkillTargetingGLTest, ARemovedUnitLeavesItsTargetsAsPositions)
{
    BQSkill* single = skillOnTower({{"search_type", Value("NORMAL")}});
    BQUnit* a = walker("a", 30);
    ASSERT_TRUE(single->findTargets());
    single->acquireTarget();
    // The pointer is kept across the removal to show that the same target object lives on, without
    // its unit, instead of being replaced or cleared.
    BQTarget* fixed = single->getFixedTarget();
    ASSERT_TRUE(fixed->isAlive());
    // Copied before the removal, since afterwards there is no unit left to compare the position
    // with.
    const Vec2 floor = fixed->getFloorPosition();
    a->removeUnit(false);
    EXPECT_EQ(single->getFixedTarget(), fixed);
    EXPECT_EQ(fixed->getUnit(), nullptr);
    EXPECT_FALSE(fixed->isAlive());
    EXPECT_EQ(single->getTarget()->getUnit(), nullptr);
    EXPECT_EQ(fixed->getFloorPosition(), floor);
    // Removes the first tower, so the second skill can be built on the same holder and b and c are
    // the only enemies in its list.
    clearLevel();

    BQSkill* listed = skillOnTower({{"search_type", Value("NORMAL")}, {"max_targets", Value(2)}});
    walker("b", 30);
    BQUnit* c = walker("c", 40);
    ASSERT_TRUE(listed->findTargets());
    const Vec2 cFloor = listed->getTargets().at(1)->getFloorPosition();
    c->removeUnit(false);
    ASSERT_EQ(listed->getTargets().size(), 2u) << "a listed target stays as a position";
    EXPECT_EQ(nameOf(listed->getTargets().at(0)), "b");
    EXPECT_EQ(listed->getTargets().at(1)->getUnit(), nullptr);
    EXPECT_EQ(listed->getTargets().at(1)->getFloorPosition(), cFloor);
}

// Passes towers straight to isValidTargetObject(), without a search. Each refused tower breaks one
// condition, so a failure points to the rule at fault.
TEST_F(BQSkillTargetingGLTest, ObjectsAnswerTheirOwnConditions)
{
    BQSkill* skill = skillOnTower({{"exclude_me", Value(true)},
                                   {"excludes_targets", names({"rock"})},
                                   {"exclude_modifier_id", Value("frozen")},
                                   {"custom_fills", Value(ValueMap{{"canBeAffectedByRange", Value(true)}})}});
    EXPECT_FALSE(skill->isValidTargetObject(tower)) << "exclude_me";
    BQTower* other = placeTower({{"type", Value("other_tower")}}, 1);
    // This tower sets no custom_fills of its own and still passes, so canBeAffectedByRange counts
    // as true unless a tower turns it off, as "plain" does below.
    EXPECT_TRUE(skill->isValidTargetObject(other));
    // The tower that was just accepted gets the modifier, so the modifier alone explains the
    // change of answer.
    bqtest::attachTestModifier(other, {{"id", Value("frozen")}});
    EXPECT_FALSE(skill->isValidTargetObject(other)) << "exclude_modifier_id";
    BQTower* rock = placeTower({{"type", Value("rock")}}, 3);
    EXPECT_FALSE(skill->isValidTargetObject(rock)) << "excludes_targets";
    BQTower* plain = placeTower({{"type", Value("plain")}, {"custom_fills", Value(ValueMap{{"canBeAffectedByRange", Value(false)}})}}, 2);
    EXPECT_FALSE(skill->isValidTargetObject(plain)) << "custom_fills";
}

TEST_F(BQSkillTargetingGLTest, MissAndShieldRolls)
{
    BQSkill* skill = skillOnTower({});
    skill->addMissChance(0.7f);
    // The sum would be 1.4 but is held at 1, so every roll must miss. Taking off 3 below would go
    // under zero and is held at 0, so no roll may miss.
    skill->addMissChance(0.7f);
    EXPECT_FLOAT_EQ(skill->getMissChance(), 1.0f);
    for (int roll = 0; roll < 50; ++roll) EXPECT_TRUE(skill->rollMiss());
    skill->addMissChance(-3.0f);
    EXPECT_FLOAT_EQ(skill->getMissChance(), 0.0f);
    for (int roll = 0; roll < 50; ++roll) EXPECT_FALSE(skill->rollMiss());

    BQUnit* hero = enemy("hero", Vec2(400.0f, 300.0f), {{"is_hero", Value(true)}});
    BQUnit* grunt = enemy("grunt", Vec2(420.0f, 300.0f));
    EXPECT_FALSE(BQSkill::rollShieldProtection(hero)) << "the upgrade is off";
    setUpgradeActive(35, true);
    // A fixed seed makes the count the same on each run, so the bounds below cannot fail by
    // chance.
    BQRandom::getInstance()->setSeed(99);
    int shielded = 0;
    for (int roll = 0; roll < 400; ++roll) {
        if (BQSkill::rollShieldProtection(hero)) ++shielded;
        EXPECT_FALSE(BQSkill::rollShieldProtection(grunt)) << "heroes only";
    }
    // A protection of 0.5: about half.
    EXPECT_GT(shielded, 150);
    EXPECT_LT(shielded, 250);
}

} // namespace
