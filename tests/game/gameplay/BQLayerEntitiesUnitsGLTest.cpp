/*
 * Checks the entity layer's lists, searches, area damage and spawning on a small known level.
 * SetUp() writes the unit, hero and tower settings, starts the scene and adds a straight path, and
 * the helpers then place units and towers at exact nodes or points. Most tests call the layer
 * directly and run no step, so the units stay where they were spawned and distances can be worked
 * out by hand. Results that depend on chance are repeated under fixed seeds: one seed must give
 * one result, and several seeds must give different ones.
 */
#include "game/gameplay/BQLayerEntities.h"

#include "game/app/BQRandom.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQTowerFactory.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/progress/BQGameSave.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/TestEntities.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Node indices run from 0 to 59, and the last node lies at x = 7 * 59 = 413.
constexpr int kNodes = 60;

// A level on a straight test path: 60 nodes 7 points apart along y = 100 (side lines 15 points off), no
// protected margins, and the units "grunt" (path walker), "bat" (flying), "brute" (more skulls and health),
// "post" (standing, off any path).
class BQLayerEntitiesUnitsGLTest : public bqtest::LevelGLTest {
protected:
    // The settings are written before the scene starts, and the path is added afterwards, because
    // it needs the finished layer.
    void SetUp() override
    {
        LevelGLTest::SetUp();
        bqtest::journal().clear();
        bqtest::registerTestSkill({"spawn", "entry"});
        const ValueMap grunt{{"health", Value(100)}, {"speed", Value(60)}, {"skulls", Value(1)},
                             {"gold", Value(5)},     {"walk_type", Value(1)}};
        ValueMap bat = grunt;
        bat["flying"] = Value(true);
        ValueMap brute = grunt;
        brute["skulls"] = Value(3);
        brute["health"] = Value(300);
        // A grunt that searches must pass over, since it cannot be targeted.
        ValueMap shade = grunt;
        shade["can_be_targeted"] = Value(false);
        const ValueMap post{{"health", Value(50)}, {"walk_type", Value(2)}};
        ValueMap spawner{{"health", Value(10)}, {"walk_type", Value(1)}};
        // Two skills that differ only in the entry flag, so a test can tell from the journal which
        // of them started.
        spawner["skills"] = Value(ValueVector{
            Value(ValueMap{{"key", Value("spawn")}}),
            Value(ValueMap{{"key", Value("entry")}, {"test_spawn_entry", Value(true)}})});
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"grunt", Value(grunt)}, {"bat", Value(bat)}, {"brute", Value(brute)},
                                                  {"shade", Value(shade)}, {"post", Value(post)},
                                                  {"spawner", Value(spawner)}})}});
        // The bottom list is for heroes below the stage's level and the top list for those above
        // it. The first entry stands for one level of difference.
        writeAssetPlist("metagame_settings.plist",
                        {{"heroes", Value(ValueMap{{"hero_multipliers_bottom", Value(ValueVector{Value(0.9f), Value(0.5f)})},
                                                   {"hero_multipliers_top", Value(ValueVector{Value(1.2f)})}})}});
        writeAssetPlist("towers_settings.plist",
                        {{"towers", Value(ValueMap{{"archer", Value(ValueMap{{"cost", Value(70)}})}})}});
        scene = runGameplayScene(1);
        ASSERT_NE(scene, nullptr);
        layer = scene->getEntitiesLayer();
        ASSERT_NE(layer, nullptr);
        // Sub-paths 0, 1 and 2 lie at y = 100, 115 and 85.
        BQPath::Subpaths subpaths;
        for (float offset : {0.0f, 15.0f, -15.0f}) {
            auto list = std::make_shared<BQPath::Nodes>();
            // Node 10, for example, lies at x = 70.
            for (int k = 0; k < kNodes; ++k) list->push_back(Vec2(7.0f * static_cast<float>(k), 100.0f + offset));
            subpaths.push_back(list);
        }
        std::shared_ptr<BQPath> path = BQPath::create(subpaths);
        // Without margins a unit on any node can be found, so tests may use the first and last
        // nodes freely.
        path->setProtectiveZone(0, 0);
        // This becomes path 0, the index that onPath() uses. A test that adds another path gets
        // index 1.
        layer->addPath(path);
    }

    // On sub-path 0, heading for node + 1 (so kNodes - node - 1 nodes remain).
    BQUnit* onPath(int node, int army = 0, const std::string& key = "grunt")
    {
        // The spawn skill is left out, so the unit is ready at once and nothing is written to the
        // journal.
        BQUnit* unit = layer->spawnUnitOnPath(BQPathSpawn(key, 0, 0, node).inArmy(army).withoutSpawnSkill());
        EXPECT_NE(unit, nullptr);
        return unit;
    }

    // These units have no nodes left to compare, which is what the searches by distance to the
    // exit need as a contrast.
    BQUnit* offPath(const Vec2& position, int army = 0)
    {
        BQUnit* unit = layer->spawnUnit("post", army, position, false, 0, "", 1);
        EXPECT_NE(unit, nullptr);
        return unit;
    }

    // Unwraps the targets and keeps their order, so that a result can be compared with a plain
    // list of units.
    static std::vector<BQUnit*> unitsOf(const engine::Vector<BQTarget*>& targets)
    {
        std::vector<BQUnit*> units;
        for (BQTarget* target : targets) units.push_back(target->getUnit());
        return units;
    }

    // The operational flag is set before the tower joins the layer. Searches pass over a tower
    // without it.
    BQTower* tower(const Vec2& position, bool operational = true, int army = 1)
    {
        BQTower* made = BQTowerFactory::getInstance()->create("archer", {}, 0, position, Vec2(), army);
        EXPECT_NE(made, nullptr);
        made->setOperational(operational);
        layer->addTower(made);
        return made;
    }

    // A condition that accepts every unit, for tests in which only the search itself matters.
    static bool any(BQUnit*) { return true; }

    BQGameplayScene* scene = nullptr;
    BQLayerEntities* layer = nullptr;
};

// Copies the engine's container into a standard vector, which can be compared and used as a key in
// a set.
std::vector<BQUnit*> asList(const engine::Vector<BQUnit*>& units)
{
    return std::vector<BQUnit*>(units.begin(), units.end());
}

// The armies are spawned in turns, so each list must both filter by army and keep the order of
// spawning. Asking for army 3 mixes the two lists by chance.
TEST_F(BQLayerEntitiesUnitsGLTest, ListsByArmyAndBothSidesInASeededOrder)
{
    BQUnit* a1 = offPath(Vec2(10, 10), 1);
    BQUnit* e1 = onPath(5);
    BQUnit* a2 = offPath(Vec2(20, 10), 1);
    BQUnit* e2 = onPath(6);
    BQUnit* e3 = onPath(7);
    EXPECT_EQ(asList(layer->getUnits(1)), (std::vector<BQUnit*>{a1, a2}));
    EXPECT_EQ(asList(layer->getUnits(0)), (std::vector<BQUnit*>{e1, e2, e3}));
    // Any army but the enemy's is the player's side.
    EXPECT_EQ(asList(layer->getUnits(2)), (std::vector<BQUnit*>{a1, a2}));

    const std::vector<BQUnit*> listed{a1, a2, e1, e2, e3};
    std::set<std::vector<BQUnit*>> orders;
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        // The seed is set again before the second call, since the first one has already used up
        // random numbers.
        BQRandom::getInstance()->setSeed(seed);
        const std::vector<BQUnit*> both = asList(layer->getUnits(3));
        BQRandom::getInstance()->setSeed(seed);
        EXPECT_EQ(asList(layer->getUnits(3)), both) << "seed " << seed;
        // Shuffling must neither lose nor repeat a unit.
        EXPECT_TRUE(std::is_permutation(both.begin(), both.end(), listed.begin(), listed.end()));
        orders.insert(both);
    }
    // Five units have 120 possible orders, so eight seeds should give at least five different
    // ones.
    EXPECT_GT(orders.size(), 4u);
}

TEST_F(BQLayerEntitiesUnitsGLTest, NormalAndRandomSearchesStopAtMaxCount)
{
    std::vector<BQUnit*> five;
    for (int node = 10; node < 15; ++node) five.push_back(onPath(node));
    // The normal search goes through the list in order and stops at the second match.
    EXPECT_EQ(unitsOf(layer->findUnits(0, 2, BQLayerEntities::kSearchNormal, any)),
              (std::vector<BQUnit*>{five[0], five[1]}));
    // A maximum of 0 means no limit.
    EXPECT_EQ(layer->findUnits(0, 0, BQLayerEntities::kSearchNormal, any).size(), 5);

    BQRandom::getInstance()->setSeed(11);
    const std::vector<BQUnit*> random = unitsOf(layer->findUnits(0, 2, BQLayerEntities::kSearchRandom, any));
    ASSERT_EQ(random.size(), 2u);
    // The random search does not pick the same unit twice.
    EXPECT_NE(random[0], random[1]);
    BQRandom::getInstance()->setSeed(11);
    EXPECT_EQ(unitsOf(layer->findUnits(0, 2, BQLayerEntities::kSearchRandom, any)), random);
    std::set<std::vector<BQUnit*>> picks;
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        BQRandom::getInstance()->setSeed(seed);
        picks.insert(unitsOf(layer->findUnits(0, 2, BQLayerEntities::kSearchRandom, any)));
    }
    // Two out of five in order make 20 possible results. Ten seeds must give at least four of
    // them.
    EXPECT_GT(picks.size(), 3u);
}

// Of five units in a row, four are ruled out for one reason each: switched off, not targetable,
// inside the margin, refused by the condition. Only the last is left.
TEST_F(BQLayerEntitiesUnitsGLTest, CandidatesAreActiveTargetableAndOutsideTheMargins)
{
    BQUnit* inactive = onPath(10);
    onPath(11, 0, "shade");
    BQUnit* marginal = onPath(12);
    BQUnit* failing = onPath(13);
    BQUnit* passing = onPath(14);
    inactive->setEnabled(false);
    // The margin is widened just long enough to flag one unit. Node 12 lies within the first 20
    // nodes. The flag stays with the unit after the zone goes back to 0, and the neighbours are
    // not flagged because theirs is not updated.
    layer->getPath(0)->setProtectiveZone(20, 0);
    marginal->updatePathMarginFlag();
    layer->getPath(0)->setProtectiveZone(0, 0);
    EXPECT_TRUE(marginal->isInPathMargin());
    EXPECT_EQ(unitsOf(layer->findUnits(0, 0, BQLayerEntities::kSearchNormal,
                                       [failing](BQUnit* unit) { return unit != failing; })),
              std::vector<BQUnit*>{passing});
}

TEST_F(BQLayerEntitiesUnitsGLTest, CloseToTheExitKeepsOneBestUnit)
{
    // An off-path unit kept first gives way to the next unit; of two on-path units with as many nodes left
    // the first stays; an off-path unit never replaces an on-path one.
    offPath(Vec2(5, 5));
    // 60 - 20 - 1 = 39 nodes left, against 19 for the units on node 40.
    BQUnit* far = onPath(20);
    BQUnit* near = onPath(40);
    onPath(40);
    offPath(Vec2(6, 6));
    // Traced in list order: the off-path unit is kept first, then gives way to the one with 39
    // left, which gives way to 19. The second unit with 19 does not beat an equal, and the last
    // off-path unit changes nothing.
    EXPECT_EQ(unitsOf(layer->findUnits(0, 1, BQLayerEntities::kSearchCloseToExit, any)), std::vector<BQUnit*>{near});
    // Here the unit with 39 nodes left replaces the off-path one and then stays, since 19 is not
    // farther.
    EXPECT_EQ(unitsOf(layer->findUnits(0, 1, BQLayerEntities::kSearchFarFromExit, any)), std::vector<BQUnit*>{far});
}

// With a maximum of 1 the search keeps a single candidate on its way through the list. An off-path
// candidate has no distance to defend, so even another off-path unit takes its place.
TEST_F(BQLayerEntitiesUnitsGLTest, AKeptOffPathUnitIsReplacedWhateverTheNextIs)
{
    offPath(Vec2(5, 5));
    BQUnit* second = offPath(Vec2(6, 6));
    EXPECT_EQ(unitsOf(layer->findUnits(0, 1, BQLayerEntities::kSearchCloseToExit, any)),
              std::vector<BQUnit*>{second});
}

// Above a maximum of 1 the search sorts instead of keeping one candidate. On-path units come first
// by nodes left, so the two off-path units do not get into the three places.
TEST_F(BQLayerEntitiesUnitsGLTest, CloseToTheExitWithMaxCountThreeSortsOnPathUnitsFirst)
{
    BQUnit* a = onPath(10);  // 49 left
    offPath(Vec2(5, 5));
    BQUnit* b = onPath(30);  // 29 left
    BQUnit* c = onPath(20);  // 39 left
    offPath(Vec2(6, 6));
    BQUnit* d = onPath(40);  // 19 left
    (void)a;
    EXPECT_EQ(unitsOf(layer->findUnits(0, 3, BQLayerEntities::kSearchCloseToExit, any)),
              (std::vector<BQUnit*>{d, b, c}));
    // The same units the other way round: 49, 39 and 29 nodes left, with the off-path ones still
    // behind.
    EXPECT_EQ(unitsOf(layer->findUnits(0, 3, BQLayerEntities::kSearchFarFromExit, any)),
              (std::vector<BQUnit*>{a, c, b}));
}

TEST_F(BQLayerEntitiesUnitsGLTest, HealthSearchesGiveOneTarget)
{
    BQUnit* grunt = onPath(10);
    BQUnit* brute = onPath(11, 0, "brute");
    BQUnit* grunt2 = onPath(12);
    // Leaves the brute 300 - 250 = 50 health, below the 100 of the grunts, while its full health
    // of 300 is still the highest. The two searches must therefore disagree.
    brute->receiveDamage(250, 3, 0, nullptr);
    (void)grunt2;
    // Although five are allowed, one target comes back. Both grunts have 100, and the first one
    // listed wins.
    EXPECT_EQ(unitsOf(layer->findUnits(0, 5, BQLayerEntities::kSearchMostHealth, any)), std::vector<BQUnit*>{grunt});
    EXPECT_EQ(unitsOf(layer->findUnits(0, 5, BQLayerEntities::kSearchMostFullHealth, any)),
              std::vector<BQUnit*>{brute});
}

TEST_F(BQLayerEntitiesUnitsGLTest, CountingQueries)
{
    for (int node = 10; node < 15; ++node) onPath(node);
    // A required count of 0 is answered with false, even though the army has units.
    EXPECT_FALSE(layer->hasUnits(0, 0, any));
    EXPECT_TRUE(layer->hasUnits(0, 5, any));
    EXPECT_FALSE(layer->hasUnits(0, 6, any));
    EXPECT_FALSE(layer->hasUnits(1, 1, any));

    int calls = 0;
    int counted = -1;
    // The method accepts the odd calls, so of five units the 1st, 3rd and 5th count and the
    // finishing callback gets 3.
    layer->findUnitsAndRunMethod(0, 0, [&calls](BQUnit*) { return ++calls % 2 == 1; },
                                 [&counted](int n) { counted = n; });
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(counted, 3);
    calls = 0;
    // With a limit of 2 the run ends at the second success, which is the third call. Units four
    // and five are not visited.
    layer->findUnitsAndRunMethod(0, 2, [&calls](BQUnit*) { return ++calls % 2 == 1; },
                                 [&counted](int n) { counted = n; });
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(counted, 2);
}

// A crowd is built around each unit in turn. Either the first one that is large enough is taken
// or, on request, the largest. The result carries the central unit and the mean position of the
// members.
TEST_F(BQLayerEntitiesUnitsGLTest, CrowdsOfThreeFirstAndLargestWithTheirMeanPositions)
{
    // Nodes 7 points apart: "near" is within 20 points of the centre.
    BQUnit* lone = onPath(0);
    BQUnit* first = onPath(20);
    BQUnit* second = onPath(21);
    BQUnit* third = onPath(22);
    BQUnit* fourth = onPath(23);
    (void)lone;
    // Two nodes are 14 points apart and three are 21, so a crowd reaches two nodes to each side.
    const auto near = [](BQUnit* unit, const Vec2& centre) { return unit->getPosition().distance(centre) <= 20.0f; };
    // Around the lone unit there is only itself. Around node 20 there are nodes 20, 21 and 22, the
    // three needed, so the search ends there with a mean x of (140 + 147 + 154) / 3 = 147.
    BQTarget* crowd = layer->findCrowdsOfUnits(0, 3, false, any, near, false);
    ASSERT_NE(crowd, nullptr);
    EXPECT_EQ(crowd->getUnit(), first);
    const Vec2 mean3 = (first->getPosition() + second->getPosition() + third->getPosition()) * (1.0f / 3.0f);
    EXPECT_NEAR(crowd->getAveragePosition().x, mean3.x, 1e-3);
    EXPECT_NEAR(crowd->getAveragePosition().y, mean3.y, 1e-3);

    // Nodes 21 and 22 both gather four units, and the first of them is kept. The mean x is (140 +
    // 147 + 154 + 161) / 4 = 150.5.
    BQTarget* largest = layer->findCrowdsOfUnits(0, 3, true, any, near, false);
    ASSERT_NE(largest, nullptr);
    EXPECT_EQ(largest->getUnit(), second);
    const Vec2 mean4 =
        (first->getPosition() + second->getPosition() + third->getPosition() + fourth->getPosition()) * 0.25f;
    EXPECT_NEAR(largest->getAveragePosition().x, mean4.x, 1e-3);
    // No unit has six around it, so there is no crowd at all and the answer is null.
    EXPECT_EQ(layer->findCrowdsOfUnits(0, 6, true, any, near, false), nullptr);
    // Without a nearness test every candidate counts as a member, so the first unit listed already
    // forms the crowd.
    BQTarget* single = layer->findCrowdsOfUnits(0, 1, false, any, nullptr, false);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->getUnit(), lone);
}

TEST_F(BQLayerEntitiesUnitsGLTest, ACrowdsMeanIsItsSumDividedByItsSize)
{
    // Sums of 7 and 35: a third of each, divided, is not what multiplying by a third gives in floats.
    for (const Vec2& at : {Vec2(2, 10), Vec2(2, 12), Vec2(3, 13)}) offPath(at, 1);
    BQTarget* crowd = layer->findCrowdsOfUnits(1, 3, false, any, nullptr, false);
    ASSERT_NE(crowd, nullptr);
    // The comparison has no tolerance, so a mean that is added up in another way and differs in
    // its last bit would fail here.
    EXPECT_EQ(crowd->getAveragePosition(), Vec2(7.0f / 3.0f, 35.0f / 3.0f));
    BQTarget* largest = layer->findCrowdsOfUnits(1, 3, true, any, nullptr, false);
    ASSERT_NE(largest, nullptr);
    EXPECT_EQ(largest->getAveragePosition(), Vec2(7.0f / 3.0f, 35.0f / 3.0f));
}

// A missing condition or method must give an empty answer and one error line per call, not a call
// through an empty function.
TEST_F(BQLayerEntitiesUnitsGLTest, QueriesWithoutTheirConditionOrMethodFindNothing)
{
    // A unit and a tower are present, so the empty answers below come from the missing arguments
    // and not from an empty level.
    onPath(10);
    tower(Vec2(100, 100));
    bqtest::CaptureStdout capture;
    EXPECT_TRUE(layer->findUnits(0, 0, 0, nullptr).empty());
    EXPECT_FALSE(layer->hasUnits(0, 1, nullptr));
    bool finished = false;
    // Without a method the finishing callback must not run either, not even with a count of 0.
    layer->findUnitsAndRunMethod(0, 0, nullptr, [&finished](int) { finished = true; });
    EXPECT_EQ(layer->findCrowdsOfUnits(0, 1, false, nullptr, nullptr, false), nullptr);
    EXPECT_TRUE(layer->findTowers(1, 0, false, nullptr).empty());
    EXPECT_FALSE(layer->hasTowers(1, 1, nullptr));
    layer->findTowersAndRunMethod(1, 0, Vec2(), nullptr, false);
    const std::string out = capture.finish();
    EXPECT_FALSE(finished);
    std::size_t errors = 0;
    // Moving on by one character after each hit finds the next message. Seven calls must leave
    // seven errors.
    for (std::size_t at = out.find("ERROR: "); at != std::string::npos; at = out.find("ERROR: ", at + 1)) ++errors;
    EXPECT_EQ(errors, 7u) << out;
}

// The towers are added out of order, so visiting them from near to far shows that they are sorted
// by distance to the point. The one that is not operational, 20 points away, must not turn up.
TEST_F(BQLayerEntitiesUnitsGLTest, TowersNearAPointThenShuffled)
{
    BQTower* far = tower(Vec2(300, 0));
    BQTower* near = tower(Vec2(10, 0));
    tower(Vec2(20, 0), false);
    BQTower* middle = tower(Vec2(100, 0));
    std::vector<BQTower*> visited;
    const auto visit = [&visited](BQTower* t) {
        visited.push_back(t);
        return true;
    };
    layer->findTowersAndRunMethod(1, 0, Vec2(0, 0.5f), visit, false);
    EXPECT_EQ(visited, (std::vector<BQTower*>{near, middle, far}));
    visited.clear();
    // The limit applies after sorting, so the two nearest are visited and not the first two added.
    layer->findTowersAndRunMethod(1, 2, Vec2(0, 0.5f), visit, false);
    EXPECT_EQ(visited, (std::vector<BQTower*>{near, middle}));

    std::set<std::vector<BQTower*>> orders;
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        visited.clear();
        BQRandom::getInstance()->setSeed(seed);
        // With the last argument set, the order comes from the random generator instead of the
        // distance.
        layer->findTowersAndRunMethod(1, 0, Vec2(0, 0.5f), visit, true);
        EXPECT_TRUE(std::is_permutation(visited.begin(), visited.end(), std::vector<BQTower*>{near, middle, far}.begin()));
        orders.insert(visited);
    }
    // Three towers have six possible orders, and eight seeds must give at least three.
    EXPECT_GT(orders.size(), 2u);
    EXPECT_EQ(layer->findTowers(1, 0, false, [](BQTower*) { return true; }).size(), 3);
    EXPECT_TRUE(layer->hasTowers(1, 3, [](BQTower*) { return true; }));
    EXPECT_FALSE(layer->hasTowers(1, 4, [](BQTower*) { return true; }));
    EXPECT_TRUE(layer->findTowers(0, 0, false, [](BQTower*) { return true; }).empty());
}

TEST_F(BQLayerEntitiesUnitsGLTest, PickingAtAPoint)
{
    tower(Vec2(100, 0), false);
    BQTower* built = tower(Vec2(140, 0));
    // Range 80: an ellipse 80 points wide and 56 high; the tower that is not built is passed over.
    EXPECT_EQ(layer->findTowerAtPosition(Vec2(105, 0)), built);
    // Half the height is 28, so a point 27 above the tower hits it and one 29 above misses. Half
    // the width is 40, so x = 181, 41 points off, misses as well.
    EXPECT_EQ(layer->findTowerAtPosition(Vec2(140, 27)), built);
    EXPECT_EQ(layer->findTowerAtPosition(Vec2(140, 29)), nullptr);
    EXPECT_EQ(layer->findTowerAtPosition(Vec2(181, 0)), nullptr);
    BQUnit* unit = onPath(10);
    // For units too the size is a full width: 30 means 15 to each side, so 10 points off is a hit
    // and 20 is not.
    EXPECT_EQ(layer->findUnitAtPosition(unit->getPosition() + Vec2(10, 0), 0, 30), unit);
    EXPECT_EQ(layer->findUnitAtPosition(unit->getPosition() + Vec2(20, 0), 0, 30), nullptr);
    EXPECT_EQ(layer->findUnitAtPosition(unit->getPosition(), 1, 30), nullptr);
}

// The units on nodes 10, 11 and 12 stand within 7 points of the centre, and the one on node 30 is
// 133 points away. Each call changes one argument: the limit, the unit left out, flying units, and
// damage against modifier.
TEST_F(BQLayerEntitiesUnitsGLTest, AreaDamage)
{
    BQUnit* first = onPath(10);
    BQUnit* second = onPath(11);
    BQUnit* bat = onPath(12, 0, "bat");
    BQUnit* outside = onPath(30);
    const Vec2 centre = second->getPosition();
    std::vector<std::pair<BQUnit*, int>> damaged;
    const auto record = [&damaged](BQUnit* unit, int amount) { damaged.emplace_back(unit, amount); };

    // With a limit of 1 the first unit in the list is hit, not the nearest: the second stands
    // exactly on the centre and keeps its 100 health.
    layer->doAreaDamage(centre, 100, 10, 10, 3, 0, false, Value(), 1, 0, nullptr, false, record, 1);
    EXPECT_EQ(damaged, (std::vector<std::pair<BQUnit*, int>>{{first, 10}}));
    EXPECT_EQ(second->getHealth(), 100);

    damaged.clear();
    // A limit of -1 hits everyone in range, here except the unit that is passed as left out.
    layer->doAreaDamage(centre, 100, 10, 10, 3, 0, false, Value(), -1, 0, first, false, record, 1);
    EXPECT_EQ(damaged, (std::vector<std::pair<BQUnit*, int>>{{second, 10}}));
    damaged.clear();
    // Now nobody is left out and flying units are included, so the bat is hit too.
    layer->doAreaDamage(centre, 100, 10, 10, 3, 0, false, Value(), -1, 0, nullptr, true, record, 1);
    EXPECT_EQ(damaged, (std::vector<std::pair<BQUnit*, int>>{{first, 10}, {second, 10}, {bat, 10}}));
    EXPECT_EQ(outside->getHealth(), 100);

    // No damage, but the modifier still goes to each unit in range.
    damaged.clear();
    // The factory has to know the key before the area damage can make the modifier from its
    // settings.
    BQModifierFactory::getInstance()->registerCreator("slow", &createBasicInstance<bqtest::TestModifier>);
    const Value modifier(ValueMap{{"key", Value("slow")}, {"id", Value("slow")}});
    // A maximum of 0 means no damage, even though the minimum is 10, and the damage callback is
    // not called.
    layer->doAreaDamage(centre, 100, 10, 0, 3, 0, false, modifier, -1, 0, nullptr, false, record, 1);
    EXPECT_TRUE(damaged.empty());
    // 100 less the 10 of the first and the third call. The second left this unit out and the
    // fourth did no damage.
    EXPECT_EQ(first->getHealth(), 80);
    EXPECT_TRUE(first->hasModifier("slow"));
    EXPECT_TRUE(second->hasModifier("slow"));
    EXPECT_FALSE(bat->hasModifier("slow")) << "flying units were not asked for";
    EXPECT_FALSE(outside->hasModifier("slow"));
}

TEST_F(BQLayerEntitiesUnitsGLTest, AreaDamageDrawsInclusiveAndKillsTheArmy)
{
    std::set<int> dealt;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        // A fresh unit for each seed. It is removed at the end of the round, so the next one is
        // again the only unit in range.
        BQUnit* unit = onPath(10);
        BQRandom::getInstance()->setSeed(seed);
        layer->doAreaDamage(unit->getPosition(), 30, 1, 3, 3, 0, false, Value(), 1, 0, nullptr, false,
                            [&dealt](BQUnit*, int amount) { dealt.insert(amount); }, 1);
        unit->removeUnit(false);
    }
    // Both ends, 1 and 3, must turn up within the forty draws.
    EXPECT_EQ(dealt, (std::set<int>{1, 2, 3}));

    BQUnit* a = onPath(10);
    BQUnit* b = onPath(11);
    BQUnit* ally = offPath(Vec2(3, 3), 1);
    layer->killArmy(0, false);
    EXPECT_TRUE(a->isDead());
    EXPECT_TRUE(b->isDead());
    EXPECT_FALSE(ally->isDead());
    EXPECT_FALSE(layer->hasLivingEnemies());
    // Two grunts at 5 gold each. The forty units removed above paid nothing.
    EXPECT_EQ(scene->getGold(), 10);
}

// Army 0 is the enemy and any other number is on the player's side, so the opposite of army 2 is 0
// as well. As a target, 0 means the other side, 1 the own side and 2 both, which is written as
// army 3.
TEST_F(BQLayerEntitiesUnitsGLTest, ArmiesFollowOneRule)
{
    EXPECT_EQ(BQLayerEntities::getOppositeArmy(0), 1);
    EXPECT_EQ(BQLayerEntities::getOppositeArmy(1), 0);
    EXPECT_EQ(BQLayerEntities::getOppositeArmy(2), 0);
    for (int army : {0, 1}) {
        EXPECT_EQ(BQLayerEntities::getTargetArmy(army, 2), 3);
        EXPECT_EQ(BQLayerEntities::getTargetArmy(army, 1), army);
        EXPECT_EQ(BQLayerEntities::getTargetArmy(army, 0), 1 - army);
    }
    BQUnit* unit = onPath(10);
    {
        bqtest::CaptureStdout capture;
        // An unusual army number is reported, but the unit is still created and listed on the
        // player's side.
        BQUnit* odd = onPath(11, 2);
        EXPECT_NE(capture.finish().find("army 2"), std::string::npos);
        EXPECT_EQ(asList(layer->getUnits(1)), std::vector<BQUnit*>{odd});
    }
    unit->setArmyType(1);
    // Changing the army on the unit does not move it between the layer's lists. This call does,
    // and without it the unit would still be found as an enemy.
    layer->refreshUnitArmy(unit);
    EXPECT_TRUE(asList(layer->getUnits(0)).empty());
    EXPECT_EQ(layer->getUnits(1).size(), 2);
}

TEST_F(BQLayerEntitiesUnitsGLTest, SpawningOnThePath)
{
    BQUnit* start = onPath(0);
    // The index is the node the unit is heading for, one past the node it stands on.
    EXPECT_EQ(start->getNodeIndex(), 1);
    EXPECT_EQ(start->getPosition(), Vec2(0, 100));
    BQUnit* last = onPath(kNodes - 1);
    // On the last node there is no next one, so the index stays at 59.
    EXPECT_EQ(last->getNodeIndex(), kNodes - 1);
    // The given point replaces the position of node 4, but the unit still belongs to sub-path 2.
    BQUnit* side = layer->spawnUnitOnPath(BQPathSpawn("grunt", 0, 2, 4).standingAt(Vec2(1, 2)).carryingGems(3)
            .withoutGold().withoutSpawnSkill());
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->getPosition(), Vec2(1, 2));
    EXPECT_EQ(side->getSubPathIndex(), 2);
    EXPECT_EQ(side->getGold(), 0);
    EXPECT_EQ(side->getGems(), 3);
    EXPECT_EQ(side->getParent(), layer);

    // One step: the first heads for node 1; the one standing on the last node is at the exit and leaks.
    last->retain();
    // 0.02 s is longer than one fixed step of 1/60 s and shorter than two, so exactly one step
    // runs.
    scene->update(0.02f);
    EXPECT_EQ(start->getDestination(), Vec2(7, 100));
    EXPECT_GT(start->getPositionX(), 0.0f);
    EXPECT_TRUE(last->isRemoved());
    EXPECT_FALSE(layer->getUnits(0).contains(last));
    // Gives back the reference taken before the step. That reference kept the unit readable after
    // the layer had removed it.
    last->release();
}

// Each call has one wrong argument: an unknown unit, a path 1 that does not exist, a sub-path 3
// where 2 is the last, a node 60 where 59 is the last, and a negative index.
TEST_F(BQLayerEntitiesUnitsGLTest, SpawningFailuresAnswerNull)
{
    bqtest::CaptureStdout capture;
    EXPECT_EQ(layer->spawnUnitOnPath(BQPathSpawn("ghost", 0, 0, 0).withoutSpawnSkill()), nullptr);
    EXPECT_EQ(layer->spawnUnitOnPath(BQPathSpawn("grunt", 1, 0, 0).withoutSpawnSkill()), nullptr);
    EXPECT_EQ(layer->spawnUnitOnPath(BQPathSpawn("grunt", 0, 3, 0).withoutSpawnSkill()), nullptr);
    EXPECT_EQ(layer->spawnUnitOnPath(BQPathSpawn("grunt", 0, 0, kNodes).withoutSpawnSkill()), nullptr);
    EXPECT_EQ(layer->spawnUnitAtPosition("grunt", 0, 0, -1, 0, Vec2(), 0), nullptr);
    EXPECT_EQ(layer->spawnUnit("ghost", 0, Vec2(), false, 0, "", 1), nullptr);
    const std::string out = capture.finish();
    EXPECT_NE(out.find("ERROR: "), std::string::npos);
    // A spawn that fails must not leave a half-made unit in the list.
    EXPECT_TRUE(layer->getUnits(0).empty());
}

TEST_F(BQLayerEntitiesUnitsGLTest, SpawnSkillsStart)
{
    // This is path 1, since SetUp() has already added path 0.
    layer->addPath(BQPath::create({std::make_shared<BQPath::Nodes>(BQPath::Nodes{Vec2(0, 0), Vec2(50, 0)}),
                                   std::make_shared<BQPath::Nodes>(BQPath::Nodes{Vec2(0, 9), Vec2(50, 9)}),
                                   std::make_shared<BQPath::Nodes>(BQPath::Nodes{Vec2(0, -9), Vec2(50, -9)})}));
    bqtest::journal().clear();
    BQUnit* unit = layer->spawnUnitAtPosition("spawner", 1, 0, 0, 0, Vec2(30, 40), 0);
    ASSERT_NE(unit, nullptr);
    // The unit stands at the given point, not on its node, and still heads for node 1.
    EXPECT_EQ(unit->getPosition(), Vec2(30, 40));
    EXPECT_EQ(unit->getNodeIndex(), 1);
    // The spawn skill is current; the entry skill waits behind it.
    EXPECT_EQ(bqtest::journalEntries(".start"), std::vector<std::string>{"spawn.start"});
    EXPECT_EQ(unit->getCurrentSkill(), unit->getSkill("spawn"));
    EXPECT_TRUE(unit->isSkillQueued(unit->getSkill("entry")));

    bqtest::journal().clear();
    // Asks for a start but names a skill that is no spawn skill, and the next line names the right
    // one without asking. Only the call after the check does both.
    layer->spawnUnit("spawner", 0, Vec2(), true, 0, "entry", 1);
    layer->spawnUnit("spawner", 0, Vec2(), false, 0, "spawn", 1);
    EXPECT_TRUE(bqtest::journalEntries(".start").empty()) << "only a spawn skill starts, and only when asked";
    layer->spawnUnit("spawner", 0, Vec2(), true, 0, "spawn", 1);
    EXPECT_EQ(bqtest::journalEntries(".start"), std::vector<std::string>{"spawn.start"});
}

// The hero is moved only when the level is a tutorial and the tutorial has been seen before. Each
// spawn below adds one of these conditions.
TEST_F(BQLayerEntitiesUnitsGLTest, TheHeroMovesOnAViewedTutorialLevel)
{
    layer->setHeroPosition(Vec2(100, 200));
    BQUnit* hero = layer->spawnHero("brute", 1);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->getPosition(), Vec2(100, 200));
    EXPECT_EQ(layer->getHero(), hero);
    scene->setTutorialLevel(true);
    EXPECT_EQ(layer->spawnHero("brute", 1)->getPosition(), Vec2(100, 200));
    BQGameSave::getInstance()->setTutorialViewed(true);
    BQUnit* moved = layer->spawnHero("brute", 1);
    // 100 + 103 = 203, with y unchanged.
    EXPECT_EQ(moved->getPosition(), Vec2(203, 200));
    EXPECT_EQ(scene->getHero(), moved);
    moved->removeUnit(false);
    // The layer must let go of a removed hero, or later calls would reach a unit that is gone.
    EXPECT_EQ(layer->getHero(), nullptr);
}

TEST_F(BQLayerEntitiesUnitsGLTest, ObjectsByIdAreRetainedAndLookedUpWithoutEntries)
{
    // Asked twice because the first lookup must not leave an entry behind that the second would
    // find.
    EXPECT_EQ(layer->getObjectById("gate"), nullptr);
    EXPECT_EQ(layer->getObjectById("gate"), nullptr);
    engine::Node* first = engine::Node::create();
    layer->registerObjectId("gate", first);
    // Never added to a layer and past the frame's autorelease: still there.
    bqtest::runFrames(2, 1.0f / 60);
    EXPECT_EQ(layer->getObjectById("gate"), first);
    // The frame has dropped the automatic reference of create(), so the one left is the layer's
    // own.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    // Keeps the first node alive while its place is taken, so its count can still be read.
    first->retain();
    engine::Node* second = engine::Node::create();
    layer->registerObjectId("gate", second);
    // The count went from 2 to 1: replacing the entry gave up the layer's reference to the old
    // node.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    first->release();
    EXPECT_EQ(scene->getObjectById("gate"), second);
}

// The distance from the stage's level picks the entry, and a distance beyond the end of a list
// uses its last entry. At stage 5, level 4 gives 0.9, level 3 gives 0.5, and level 1, four below,
// still gives 0.5. Level 9 gives the single upper entry, 1.2.
TEST_F(BQLayerEntitiesUnitsGLTest, HeroLevelFactor)
{
    layer->setHeroStageLevel(5);
    EXPECT_FLOAT_EQ(layer->getHeroLevelFactor(5), 1.0f);
    EXPECT_FLOAT_EQ(layer->getHeroLevelFactor(4), 0.9f);
    EXPECT_FLOAT_EQ(layer->getHeroLevelFactor(3), 0.5f);
    EXPECT_FLOAT_EQ(layer->getHeroLevelFactor(1), 0.5f);
    EXPECT_FLOAT_EQ(layer->getHeroLevelFactor(9), 1.2f);
    EXPECT_FLOAT_EQ(scene->getHeroLevelFactor(6), 1.2f);
}

} // namespace
