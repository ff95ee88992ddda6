// The tank hero on the skill bench: its sector table, its turn back to idle, its smoke and dust, where its
// soldiers are sent and where it is hit.
#include "game/entities/BQUnitHeroTank.h"

#include "engine/scene/ActionManager.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQAStar.h"
#include "game/gameplay/BQLayerEntities.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

using bqtest::at;

// Entry i sits at x = 10 * i and y = 4, so entry 2 is at (20, 4), which the dust test checks. A
// given extraKey adds -1 under that name; the dusts pass "z" and are later expected to have -1 as
// their local z order.
ValueVector positions(int count, const char* extraKey = nullptr)
{
    ValueVector made;
    for (int i = 0; i < count; ++i) {
        ValueMap entry{{"position", Value(at(static_cast<float>(10 * i), 4))}};
        if (extraKey != nullptr) entry[extraKey] = Value(-1);
        made.emplace_back(entry);
    }
    return made;
}

// The "toIdle" list is built from anim: "east" gives "eastTurn" and then "settle". A new prefix
// therefore needs its Walk and Turn names in kAnimations as well.
ValueMap sector(int min, int max, int face, const char* anim, int smokes, int dusts)
{
    ValueMap made{{"min", Value(min)}, {"max", Value(max)}, {"face", Value(face)}, {"anim", Value(anim)},
                  {"toIdle", Value(ValueVector{Value(std::string(anim) + "Turn"), Value("settle")})}};
    // With a count of zero the key is left out altogether, so the left and down sectors have
    // neither "smokes" nor "dusts".
    if (smokes > 0) made["smokes"] = Value(positions(smokes));
    if (dusts > 0) made["dusts"] = Value(positions(dusts, "z"));
    return made;
}

// Right with three smokes and four dusts, up with two dusts, left, down, and right again.
ValueVector sectors()
{
    // The angles cover 0 to 360 without a gap. Facing right straddles zero and so takes two
    // entries, index 0 for 0 to 45 and index 4 for 315 to 360. The tests name sectors by index, so
    // the order matters.
    return ValueVector{Value(sector(0, 45, 4, "east", 3, 4)), Value(sector(45, 135, 1, "north", 1, 2)),
                       Value(sector(135, 225, 3, "west", 0, 0)), Value(sector(225, 315, 2, "south", 0, 0)),
                       Value(sector(315, 360, 4, "east", 3, 4))};
}

// One list serves both the tanks' settings and the animations registered in SetUp, so a name added
// here reaches both.
const char* const kAnimations[] = {"idle", "eastWalk", "northWalk", "westWalk", "southWalk", "eastTurn", "northTurn",
                                   "westTurn", "southTurn", "settle", "death"};

// Supplies a full tank, a tank without hit points on its hull and a plain soldier. The tests turn
// a tank with faceTowards, step frames and then look at its nodes.
class BQUnitHeroTankGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        // The running dust uses frames 40 to 42 and the dust going out uses 43 to 44, so the way
        // out lasts only two frames.
        ValueMap dustFile{{"hero_tank_dust_run", Value(ValueMap{{"prefix", Value("bench")}, {"fromIndex", Value(40)},
                                                                 {"toIndex", Value(42)}})},
                          {"hero_tank_dust_out", Value(ValueMap{{"prefix", Value("bench")}, {"fromIndex", Value(43)},
                                                                 {"toIndex", Value(44)}})}};
        writeAssetPlist(BQUnitHeroTank::kDustAnimations, {{"animations", Value(dustFile)}});
        ValueMap tank{{"health", Value(500)}, {"walk_type", Value(0)}, {"speed", Value(40)},
                      {"flip_on_facing", Value(true)}, {"terrains_allowed_path", Value(1)},
                      {"angles", Value(sectors())},
                      {"smoke_config", Value(ValueMap{{"bench_mark", Value("tank_smoke")}, {"layer", Value("decals")}})},
                      {"hit_position_vector", Value(ValueVector{Value(at(-10, 20)), Value(at(0, 30)), Value(at(10, 20))})}};
        std::vector<std::string> names(std::begin(kAnimations), std::end(kAnimations));
        // Copied once the tank is complete, so the two differ in nothing but the empty hit
        // position list.
        ValueMap bare = tank;
        bare["hit_position_vector"] = Value(ValueVector());
        const ValueMap soldier{{"health", Value(50)}, {"walk_type", Value(0)}, {"speed", Value(60)}};
        writeAssetPlist("units_settings.plist",
                        {{"heroes", Value(ValueMap{{"hero_tank", Value(withAnimations(tank, names))},
                                                   {"bare_tank", Value(withAnimations(bare, names))},
                                                   {"soldier", Value(soldier)}})}});
    }

    void SetUp() override
    {
        SkillBench::SetUp();
        for (const char* name : kAnimations) addAnimation(name, 2);
        // This loads the file that writeLevelFiles writes, so the writing has to come first.
        BQUtils::loadAnimationFile(BQUnitHeroTank::kDustAnimations);
    }

    BQUnitHeroTank* spawnTank(const Vec2& position = Vec2(400, 300))
    {
        // The cast gives nullptr when the unit built is not a BQUnitHeroTank, which is why the
        // tests assert on the result before using it.
        return dynamic_cast<BQUnitHeroTank*>(spawnUnit("hero_tank", position, 1));
    }

    static ssize_t runningActions(engine::Node* node)
    {
        return node->getActionManager()->getNumberOfRunningActionsInTarget(node);
    }
};

TEST_F(BQUnitHeroTankGLTest, TheFourCompassPointsPickTheirSectorsAndOnlyANewSectorRestartsTheWalk)
{
    BQUnitHeroTank* tank = spawnTank();
    ASSERT_NE(tank, nullptr);
    // -1 stands for no sector chosen yet; stopMovement goes back to it.
    EXPECT_EQ(tank->getAngleIndex(), -1);
    const Vec2 here = tank->getPosition();
    const struct {
        Vec2 towards;
        int sector;
        int facing;
        const char* prefix;
    } rows[] = {
        {Vec2(100, 0), 0, BQUnit::kFacingRight, "east"},
        {Vec2(0, 100), 1, BQUnit::kFacingUp, "north"},
        {Vec2(-100, 0), 2, BQUnit::kFacingLeft, "west"},   // 180: straight left
        {Vec2(0, -100), 3, BQUnit::kFacingDown, "south"},  // 270: a negative angle turned round
    };
    for (const auto& row : rows) {
        tank->faceTowards(here + row.towards, false);
        EXPECT_EQ(tank->getAngleIndex(), row.sector) << row.prefix;
        EXPECT_EQ(tank->getFacing(), row.facing) << row.prefix;
        EXPECT_EQ(tank->getWalkAnimationPrefix(), row.prefix);
        EXPECT_EQ(tank->getToIdleFrames(), (ValueVector{Value(std::string(row.prefix) + "Turn"), Value("settle")}));
    }

    // Into the right sector with a replay: the walk starts, with its three smoke timers.
    tank->faceTowards(here + Vec2(100, 10), true);
    // (100, 10) lies at about 5.7 degrees, in sector 0. The last row above left the tank in sector
    // 3, so this counts as a new sector.
    stepFrames(1);
    EXPECT_EQ(shownAnimation(tank), "eastWalk");
    EXPECT_EQ(runningActions(tank->getSmokesNode()), 3);
    stepFrames(19);  // 0.33 s: the first two emitters run, the third waits
    // The count is taken as found and compared after the next call, so the check does not depend
    // on how many timers are still pending.
    const ssize_t running = runningActions(tank->getSmokesNode());
    // Within the same sector: nothing restarts.
    tank->faceTowards(here + Vec2(100, 20), true);
    EXPECT_EQ(runningActions(tank->getSmokesNode()), running);
    // After a stop the same sector restarts it.
    tank->stopMovement();
    // Clearing the index is what makes the same direction count as a new sector in the next call.
    EXPECT_EQ(tank->getAngleIndex(), -1);
    EXPECT_EQ(runningActions(tank->getSmokesNode()), 0) << "the smoke stops with the tank";
    tank->faceTowards(here + Vec2(100, 20), true);
    EXPECT_EQ(tank->getAngleIndex(), 0);
    EXPECT_EQ(runningActions(tank->getSmokesNode()), 3);
}

TEST_F(BQUnitHeroTankGLTest, SmokePuffsComeEveryFifthOfASecondFromEachStackStaggeredByAThird)
{
    BQUnitHeroTank* tank = spawnTank();
    ASSERT_NE(tank, nullptr);
    tank->faceTowards(tank->getPosition() + Vec2(100, 0), true);
    // Puffs at 0, 0.2, 0.4 from the first stack, 0.3 from the second: four by 0.45 s.
    std::vector<int> counts;
    // One frame is stepped at a time, so counts[i] holds the puffs after i + 1 frames: counts[16]
    // is 17 frames, or 0.28 s at 60 frames per second.
    for (int frame = 0; frame < 27; ++frame) {
        stepFrames(1);
        counts.push_back(static_cast<int>(markedObjects("decals", "tank_smoke").size()));
    }
    EXPECT_EQ(counts[0], 1) << "the first stack puffs at once";
    EXPECT_EQ(counts[16], 2) << "0.28 s: twice from the first stack only";
    EXPECT_EQ(counts[19], 3) << "0.33 s: the second stack's first puff";
    // After 27 frames, 0.45 s, the first stack has puffed three times and the second once; the
    // second stack's next puff is due only at 0.5 s.
    EXPECT_EQ(counts[26], 4);
    const std::vector<BQCommonObject*> puffs = markedObjects("decals", "tank_smoke");
    ASSERT_FALSE(puffs.empty());
    EXPECT_EQ(puffs.front()->getPosition(), tank->getPosition() + Vec2(0, 4)) << "the stack's offset, unflipped";
}

TEST_F(BQUnitHeroTankGLTest, TwoDustsAfterFourShowTheFirstTwoAndKeepTheOthersHidden)
{
    BQUnitHeroTank* tank = spawnTank();
    ASSERT_NE(tank, nullptr);
    const Vec2 here = tank->getPosition();
    tank->faceTowards(here + Vec2(100, 0), true);
    ASSERT_EQ(tank->getDustObjects().size(), 4u);
    // The tank is facing right, whose sector asks for four dusts. They are children of the tank,
    // so their positions are offsets from it and they travel with it.
    for (BQGameObject* dust : tank->getDustObjects()) {
        EXPECT_TRUE(dust->isVisible());
        EXPECT_EQ(dust->getParent(), tank);
        EXPECT_EQ(dust->getOpacity(), 180);
        EXPECT_EQ(dust->getLocalZOrder(), -1);
    }
    EXPECT_EQ(tank->getDustObjects()[2]->getPosition(), Vec2(20, 4));
    tank->faceTowards(here + Vec2(0, 100), true);
    ASSERT_EQ(tank->getDustObjects().size(), 4u) << "made on demand and kept";
    // The up sector has two dusts, so objects 0 and 1 are reused and 2 and 3 are hidden rather
    // than destroyed.
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(tank->getDustObjects()[k]->isVisible(), k < 2) << "dust " << k;
    // Stopping plays the dust out and hides it.
    tank->stopMovement();
    EXPECT_TRUE(tank->getDustObjects()[0]->isVisible()) << "still playing its way out";
    // Half a second, enough for the two-frame way out to finish.
    stepFrames(30);
    for (BQGameObject* dust : tank->getDustObjects()) EXPECT_FALSE(dust->isVisible());
}

TEST_F(BQUnitHeroTankGLTest, TheTurnBackToIdlePlaysOnceAfterEachTurn)
{
    BQUnitHeroTank* tank = spawnTank();
    ASSERT_NE(tank, nullptr);
    tank->faceTowards(tank->getPosition() + Vec2(0, 100), false);
    tank->playIdleAnimation();
    // Starting the idle animation uses the turn frames up, so a second call has none left to play.
    EXPECT_TRUE(tank->getToIdleFrames().empty());
    const std::vector<std::string> shown = stepWatchingAnimations(tank, 12);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[0], "northTurn");
    EXPECT_EQ(shown[1], "settle");
    EXPECT_EQ(shown[2], "idle");
    // Again without a turn in between: straight to the idle loop.
    tank->playIdleAnimation();
    const std::vector<std::string> again = stepWatchingAnimations(tank, 12);
    // The set folds repeated names together, so a single "idle" means that neither "northTurn" nor
    // "settle" was shown again.
    EXPECT_EQ(std::set<std::string>(again.begin(), again.end()), std::set<std::string>{"idle"});
}

TEST_F(BQUnitHeroTankGLTest, SoldiersHeadForNodesBehindTheTankOnTheSubPathsInTurn)
{
    ValueVector cells;
    for (int column = 0; column < 60; ++column) {
        for (int row = 0; row < 50; ++row) {
            // The whole grid is walkable, so the soldiers' routes cannot fail because of an
            // obstacle.
            cells.emplace_back(ValueMap{{"column", Value(column)}, {"row", Value(row)}, {"walkable", Value(true)}});
        }
    }
    entities()->setAStar(BQAStar::create(cells));
    BQUnitHeroTank* tank = spawnTank();
    ASSERT_NE(tank, nullptr);
    std::vector<BQUnit*> soldiers;
    // Four soldiers for three sub-paths, so the fourth has to start the cycle again on sub-path 1.
    for (int i = 0; i < 4; ++i) {
        soldiers.push_back(spawnUnit("soldier", Vec2(300.0f + 10.0f * static_cast<float>(i), 300), 1));
        tank->addSoldier(soldiers.back());
    }
    // Near node 40, near node 2 (the nearer three clamp at node 0) and left of the first node.
    const Vec2 points[] = {pathNode(0, 40), pathNode(0, 2), pathNode(0, 0) - Vec2(20, 0)};
    for (const Vec2& point : points) {
        // The nearest node is looked up in the level instead of being taken from the point, so the
        // expected nodes follow the level's own answer.
        const int nearest = scene()->findNearestPathNode(point, 25, true, 100, true, true).nodeIndex;
        ASSERT_GE(nearest, 0);
        tank->moveSoldiers(point);
        const int subPaths[] = {1, 2, 0, 1};
        for (int i = 0; i < 4; ++i) {
            // With nearest 40 the soldiers get nodes 36, 35, 34 and 33. With 5 they would get 1,
            // 0, 0 and 0, as a node below zero becomes node 0.
            const int node = std::max(nearest - 4 - i, 0);
            EXPECT_EQ(soldiers[i]->getRallyPoint(), pathNode(subPaths[i], node)) << "near " << nearest << " soldier " << i;
            EXPECT_FALSE(soldiers[i]->getWaypoints().empty()) << "along an A* route";
        }
    }
    // Without a route the soldiers take the tank's own waypoints to the nearest node itself.
    entities()->setAStar(nullptr);
    const int nearest = scene()->findNearestPathNode(pathNode(0, 60), 25, true, 100, true, true).nodeIndex;
    tank->moveSoldiers(pathNode(0, 60));
    const int subPaths[] = {1, 2, 0, 1};
    // Here the setback of four nodes and more is gone: all four share the nearest node and differ
    // only by sub-path.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(soldiers[i]->getRallyPoint(), pathNode(subPaths[i], nearest)) << i;
    // A soldier the game removes leaves the list.
    tank->onTargetRemoved(soldiers[1]);
    EXPECT_EQ(tank->getSoldiers().size(), 3u);
    EXPECT_FALSE(tank->getSoldiers().contains(soldiers[1]));
}

TEST_F(BQUnitHeroTankGLTest, ShotsAimAtAPointOfTheHullAndABareTankIsHitAtItsFloor)
{
    BQUnitHeroTank* tank = spawnTank();
    ASSERT_NE(tank, nullptr);
    const Vec2 floor = tank->getFloorPosition();
    std::set<std::pair<float, float>> seen;
    // If the three points are equally likely, the chance that 60 draws miss one is about 3 *
    // (2/3)^60, less than one in a billion.
    for (int i = 0; i < 60; ++i) {
        const Vec2 hit = tank->getHitPosition() - floor;
        seen.emplace(hit.x, hit.y);
    }
    EXPECT_EQ(seen, (std::set<std::pair<float, float>>{{-10, 20}, {0, 30}, {10, 20}}));

    bqtest::CaptureStdout capture;
    const engine::ValueMap settings = BQGameSettings::getInstance()->unitsSettings.at("bare_tank").asValueMap();
    // The factory is called directly with the "hero_tank" key but the bare tank's settings, so the
    // same class is built from the other table. The capture surrounds the call because the error
    // is logged while the unit is being made.
    auto* bare = dynamic_cast<BQUnitHeroTank*>(
        BQUnitFactory::getInstance()->create("hero_tank", settings, Vec2(200, 300), nullptr, 1, 0, 0, 1));
    const std::string log = capture.finish();
    ASSERT_NE(bare, nullptr);
    EXPECT_NE(log.find("ERROR: "), std::string::npos) << log;
    // An empty list is reported but not fatal: the tank falls back to its floor position.
    EXPECT_EQ(bare->getHitPosition(), bare->getFloorPosition());
}

} // namespace
