// The level objects that bring units: the spawner animations, the guard and the demon, the glyph, the caravan,
// the sarcophagus and the ship, on the object bench with four more roads.
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/scene/ActionManager.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQPath.h"
#include "game/gameplay/BQTouchTarget.h"
#include "game/objects/BQCODezezezSpawn.h"
#include "game/objects/BQCONestSpawner.h"
#include "game/objects/BQCOPartySarcophagus.h"
#include "game/objects/BQCOShip.h"
#include "game/objects/BQCOSpawnDarurGuard.h"
#include "game/objects/BQCOTeleporterSpawner.h"
#include "game/objects/BQCOTowerCaravanSpawner.h"
#include "game/skills/BQSkill.h"
#include "tests/game/support/ObjectBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Height between neighbouring roads: road 4 runs 4 * 70 = 280 points above the bench's own, road
// 0.
constexpr float kRoadStep = 70.0f;

// Tests place an object on this bench and count frames at 60 a second, so half a second is 30
// steps. The helpers then read back who appeared, what played and what still runs.
class UnitSpawnersGLTest : public bqtest::ObjectBench {
protected:
    void writeLevelFiles() override
    {
        ObjectBench::writeLevelFiles();
        const ValueMap walker{{"health", Value(10)}, {"speed", Value(60)}, {"walk_type", Value(1)}};
        ValueMap units{{"grunt", Value(ValueMap{{"health", Value(10)}, {"speed", Value(1.0f)}})}, {"walker", Value(walker)}};
        // The units the spawners bring go by these names; sharing the walker's record gives each
        // one settings and keeps the tests about who appears and where.
        for (const char* key : {"mega_knight", "demon_dizezu", "mummy", "mummy_ra"}) units[key] = Value(walker);
        writeAssetPlist("units_settings.plist", {{"units", Value(units)}});
        const ValueMap feedback{{"key", Value("fx_with_animation")}, {"animations", runAnimation()}, {"layer", Value("top")}};
        writeAssetPlist("commons_settings.plist", {{"bench_crater", Value(ValueMap{{"key", Value("decal_crater")},
                                                                                    {"single_frame", Value("bench_crater.png")},
                                                                                    {"delay", Value(1.0f)},
                                                                                    {"layer", Value("decals")}})},
                                                   {"error_feedback", Value(feedback)}});
    }
    void SetUp() override
    {
        ObjectBench::SetUp();
        // Roads 1 to 4 above the bench's own, each of three subpaths like it.
        for (int road = 1; road <= 4; ++road) {
            BQPath::Subpaths subpaths;
            for (int s = 0; s < 3; ++s) {
                auto nodes = std::make_shared<BQPath::Nodes>();
                // Each node is the bench's own, lifted by whole road steps, so a test can work out
                // any spot: node n of road 3 is pathNode(s, n) plus 210 points up.
                for (int n = 0; n < kPathNodes; ++n) nodes->push_back(pathNode(s, n) + Vec2(0, kRoadStep * road));
                subpaths.push_back(nodes);
            }
            // The order of adding gives a road its index, with the bench's own at 0, and tests
            // rely on that when they ask for road 1, 3 or 4.
            entities()->addPath(BQPath::create(subpaths));
        }
    }
    // Each pair names an animation and the bench animation behind it, and shownAnimation answers
    // with the second: a nest idling on {"idle", "bench_short"} reports bench_short. The settings
    // come by value, so the caller's map stays as it was.
    static ValueMap animated(ValueMap settings, const std::vector<std::pair<std::string, std::string>>& names)
    {
        settings["animations"] = animations(names);
        settings["create_animations_on_init"] = Value(true);
        return settings;
    }
    int countPlayed(const std::string& name) const
    {
        int count = 0;
        for (const std::string& played : sounds().played) count += played == name ? 1 : 0;
        return count;
    }
    static int runningActions(engine::Node* node)
    {
        return static_cast<int>(engine::Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(node));
    }
    // The wave number travels as text in the event's data pointer, which isn't const, hence the
    // cast. Listeners run inside the dispatch, so their effect is there when this returns.
    static void startWave(const char* number)
    {
        engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("bq_event_next_wave",
                                                                                   const_cast<char*>(number));
    }
    std::vector<BQUnit*> unitsNamed(const std::string& name) const
    {
        std::vector<BQUnit*> found;
        for (BQUnit* unit : units()) {
            if (unit->getName() == name) found.push_back(unit);
        }
        return found;
    }
};

// --- Spawner animations ---

TEST_F(UnitSpawnersGLTest, ANestWithoutItsTopStandsStillAndAnswers0)
{
    // A nest finds its top under its own id plus "_top", and this test registers no nest_b_top.
    // Without one, playing stops the idle animation and answers 0, though cant and interval are
    // given.
    BQCommonObject* nest = place(animated({{"key", Value("nest_spawner")}, {"id", Value("nest_b")}},
                                          {{"idle", "bench_short"}, {"run", "bench_run"}}));
    ASSERT_NE(dynamic_cast<BQCONestSpawner*>(nest), nullptr);
    EXPECT_GT(runningActions(nest), 0) << "idling";
    EXPECT_FLOAT_EQ(nest->playOnce(ValueMap{{"cant", Value(3)}, {"interval", Value(1)}}), 0.0f);
    EXPECT_EQ(runningActions(nest), 0);
}

TEST_F(UnitSpawnersGLTest, ANestHatchesCantTimesIntervalApartWithItsTopThenIdlesAgain)
{
    BQCommonObject* top = place(animated({}, {{"idle", "bench_short"}, {"run", "bench_run"}}), Vec2(200, 170));
    entities()->registerObjectId("nest_a_top", top);
    BQCommonObject* nest =
        place(animated({{"key", Value("nest_spawner")}, {"id", Value("nest_a")},
                        {"sound_spawn", Value(ValueMap{{"id", Value("nest_spawn")}})},
                        {"sound_egg_hatch", Value(ValueMap{{"id", Value("egg_hatch")}})}},
                       {{"idle", "bench_short"}, {"run", "bench_run"}}));
    // The answer covers one run of 1 s, while the hatching itself goes on for cant * interval = 3
    // s.
    EXPECT_NEAR(nest->playOnce(ValueMap{{"cant", Value(3)}, {"interval", Value(1)}}), 1.0f, 0.02f) << "run's length";
    EXPECT_EQ(static_cast<BQCONestSpawner*>(nest)->getTop(), top);
    std::vector<int> hatches;
    for (int frame = 1; frame <= 200; ++frame) {
        const int before = countPlayed("egg_hatch");
        stepFrames(1);
        if (countPlayed("egg_hatch") > before) hatches.push_back(frame);
        // The third hatch starts near frame 121 and its run lasts 60 frames, so at 170 it is still
        // going; the loop's end at 200 is past the 180 at which idling resumes.
        if (frame == 170) {
            EXPECT_EQ(shownAnimation(nest), "bench_run") << "the third hatch still plays";
        }
    }
    ASSERT_EQ(hatches.size(), 3u);
    EXPECT_NEAR(hatches[0], 1, 1);
    EXPECT_NEAR(hatches[1], 61, 1);
    EXPECT_NEAR(hatches[2], 121, 1);
    EXPECT_EQ(countPlayed("nest_spawn"), 3);
    EXPECT_EQ(shownAnimation(nest), "bench_short") << "idle again after 3 s";
}

TEST_F(UnitSpawnersGLTest, TheTeleporterAndTheBullywagAnswer1_9AndTheWyvernFadesThrough)
{
    BQCommonObject* teleporter = place(animated({{"key", Value("teleporter_spawner")}}, {{"run", "bench_run"}}));
    EXPECT_FLOAT_EQ(teleporter->playOnce({}), 1.9f);
    BQCommonObject* bullywag =
        place(animated({{"key", Value("bullywag_spawner")}, {"fx", Value(ValueMap{{"type", Value("bench_crater")}})}},
                       {{"idle", "bench_short"}, {"active", "bench_run"}}),
              Vec2(260, 170));
    EXPECT_FLOAT_EQ(bullywag->playOnce({}), 1.9f);
    BQCommonObject* wyvern = place(animated({{"key", Value("wyvern_spawner")}}, {{"run", "bench_run"}}));
    EXPECT_EQ(wyvern->getOpacity(), 0);
    EXPECT_FLOAT_EQ(wyvern->playOnce(ValueMap{{"loop_duration", Value(2)}}), 0.0f);
    // No step comes between the three calls, so the checks fall at frames 30, 110 and 170 for all.
    // The effect is due at 1.733 s, frame 104, and idling at 1.9 s, frame 114: the second check
    // lies between them. The wyvern's loop of 2 s ends at 120, before the last check.
    stepFrames(30);
    EXPECT_EQ(wyvern->getOpacity(), 255);
    EXPECT_EQ(objectsIn(scene()->getDecalsLayer()).size(), 0u);
    stepFrames(80);
    ASSERT_EQ(objectsIn(scene()->getDecalsLayer()).size(), 1u) << "the bullywag's effect at 1.733 s";
    EXPECT_EQ(objectsIn(scene()->getDecalsLayer())[0]->getPosition(), Vec2(260, 170));
    stepFrames(60);
    EXPECT_EQ(shownAnimation(bullywag), "bench_short") << "idle after 1.9 s";
    EXPECT_EQ(wyvern->getOpacity(), 0);
    EXPECT_EQ(runningActions(wyvern), 0);
}

// --- Single-unit spawners ---

TEST_F(UnitSpawnersGLTest, TheGuardWaitsItsDrawnDelayIgnoringDelayThenSendsTheKnightDownRoad4)
{
    bqtest::CaptureStdout capture;
    // Equal bounds leave the random draw one outcome, 1 s or 60 frames. Had delay counted, its 0.1
    // s would remove the guard after about 6.
    auto* guard = static_cast<BQCOSpawnDarurGuard*>(
        place({{"key", Value("darur_guard_spawn")}, {"delay", Value(0.1f)}, {"delay_min", Value(1.0f)},
               {"delay_max", Value(1.0f)}}));
    // The count is kept as given, fraction and all, and shows as a whole number only in the
    // message checked below, where 2.7 has become 2.
    guard->setSpawnCount(2.7f);
    EXPECT_FLOAT_EQ(guard->getSpawnCount(), 2.7f);
    EXPECT_FALSE(guard->isVisible());
    EXPECT_NEAR(framesUntilRemoved(guard, 200), 60, 1);
    const std::vector<BQUnit*> knights = unitsNamed("mega_knight");
    ASSERT_EQ(knights.size(), 1u);
    EXPECT_EQ(knights[0]->getArmyType(), 0);
    EXPECT_EQ(knights[0]->getDataPath(false, 0).pathIndex, 4);
    EXPECT_LT(knights[0]->getPosition().distance(pathNode(0, 0) + Vec2(0, 4 * kRoadStep)), 8.0f);
    EXPECT_NE(capture.finish().find("count 2 not handed on"), std::string::npos) << "no chain skill on the knight";

    BQCommonObject* quick = place({{"key", Value("darur_guard_spawn")}});
    EXPECT_LE(framesUntilRemoved(quick, 10), 2) << "neither key: no wait";
}

TEST_F(UnitSpawnersGLTest, TheDemonComesOnItsWaveOnlyBesideTheRoadsEndWalkingItBack)
{
    // One demon waits for wave 2 on road 1, the other for wave 3 on road 7. The level has roads 0
    // to 4, so wave 3 matches the second spawner and still brings nobody.
    place({{"key", Value("demon_dizezu_spawn")}, {"enable_on_wave", Value(2)}, {"path", Value(1)},
           {"spawn_on_node", Value(0)}});
    place({{"key", Value("demon_dizezu_spawn")}, {"enable_on_wave", Value(3)}, {"path", Value(7)},
           {"spawn_on_node", Value(0)}});
    for (const char* wave : {"1", "3"}) {
        startWave(wave);
        stepFrames(1);
    }
    EXPECT_TRUE(unitsNamed("demon_dizezu").empty()) << "other waves, and a road the level lacks";
    startWave("2");
    // No step comes between the event and this check: the demon is created while the event is
    // handled.
    const std::vector<BQUnit*> demons = unitsNamed("demon_dizezu");
    ASSERT_EQ(demons.size(), 1u);
    // A spawn_on_node of 0 lands at the road's last node, not its first: 15 points to the side of
    // it, and one road step up for road 1.
    EXPECT_EQ(demons[0]->getPosition(), pathNode(0, kPathNodes - 1) + Vec2(15, kRoadStep));
    EXPECT_EQ(demons[0]->getArmyType(), 1);
    EXPECT_EQ(demons[0]->getWalkDirection(), 1);
}

TEST_F(UnitSpawnersGLTest, TheGlyphAndItsLeavesFadeInStayFadeOutAndGoTogether)
{
    // The phases add up to 0.5 + 1.0 + 0.5 = 2 s, or 120 frames. The check at 45 falls in the
    // stay, after the fade-in ends at 30, with the rotation already under way.
    ValueMap settings{{"key", Value("dezezez_spawn")}, {"single_frame", Value("bench_spark.png")},
                      {"scale_y", Value(0.5f)},         {"rotate", Value(ValueMap{{"duration", Value(1.0f)}, {"angle", Value(90)}})},
                      {"fadein", Value(0.5f)},          {"duration", Value(1.0f)},
                      {"fadeout", Value(0.5f)},         {"animations_leaves", animations({{"run", "bench_short"}})}};
    auto* glyph = static_cast<BQCODezezezSpawn*>(place(settings));
    ASSERT_NE(glyph, nullptr);
    EXPECT_FLOAT_EQ(glyph->getScaleY(), 0.5f);
    EXPECT_EQ(glyph->getGlyph()->getOpacity(), 0);
    BQGameObject* leaves = glyph->getLeaves();
    ASSERT_NE(leaves, nullptr);
    // The leaves stand in the entities layer and not under the glyph, so removing the glyph
    // doesn't by itself take them out. The reference keeps them readable after they go.
    leaves->retain();
    EXPECT_EQ(leaves->getParent(), scene()->getEntitiesLayer());
    EXPECT_EQ(leaves->getPosition(), Vec2(200, 146));
    stepFrames(45);
    EXPECT_EQ(glyph->getGlyph()->getOpacity(), 255);
    EXPECT_NE(glyph->getGlyph()->getRotation(), 0.0f);
    EXPECT_NEAR(framesUntilRemoved(glyph, 200), 120 - 45, 2);
    EXPECT_EQ(leaves->getParent(), nullptr);
    leaves->release();
}

// --- The caravan ---

class CaravanGLTest : public UnitSpawnersGLTest {
protected:
    void SetUp() override
    {
        UnitSpawnersGLTest::SetUp();
        const ValueMap wait{{"key", Value("caravan_thief_wait_spawn")}, {"id", Value("call_anim")},
                            {"tip", Value("bench_spark.png")}};
        _caller = placeUnit(withSkills({{"health", Value(10)}}, {Value(wait)}), Vec2(100, 300), 1);
        ASSERT_NE(_caller, nullptr);
        // The caller sits in this waiting skill until the caravan is done or cancelled; the step
        // after it lets the skill begin. A "finish" in the trace of call_anim is how the tests see
        // that the wait is over.
        _caller->startOrQueueSkill(_caller->getSkill("call_anim"));
        stepFrames(1);
    }
    BQCOTowerCaravanSpawner* caravan(const ValueVector& pack, float actionTime = 0.5f)
    {
        const ValueMap settings{{"key", Value("caravan_spawner")}, {"animations", runAnimation()},
                                {"action_time", Value(actionTime)}, {"pack", Value(pack)},
                                {"cost", Value(70)},            {"achievement_on_spawn", Value(kAchievementA)}};
        // Built with make() to pass the caller in, so it has to be added to a layer by hand. It
        // then becomes the pending touch target, and handleTap decides its place. A test that
        // looks at the caravan after it leaves must retain it.
        auto* made = static_cast<BQCOTowerCaravanSpawner*>(make(settings, Vec2(), nullptr, _caller));
        scene()->getEntitiesLayer()->addChild(made);
        BQTouchTarget::getInstance()->set(BQTouchTarget::kSpot, made, {});
        return made;
    }
    BQUnit* _caller = nullptr;
};

TEST_F(CaravanGLTest, OffTheRoadFeedbackAndStillWaitingOnTheRoadASquadForItsCost)
{
    BQCOTowerCaravanSpawner* made = caravan({Value("walker"), Value("walker"), Value("walker")});
    made->retain();
    EXPECT_FALSE(made->isVisible());
    const int gold = scene()->getGold();
    const int progress = achievementProgress(kAchievementA);

    // A refused tap answers false and leaves the caravan pending, so another tap can still place
    // it; the feedback shows at the tapped point and the caller keeps waiting.
    EXPECT_FALSE(BQTouchTarget::getInstance()->handleTap(Vec2(400, 100)));
    EXPECT_TRUE(BQTouchTarget::getInstance()->isTarget(made)) << "still pending";
    const std::vector<BQCommonObject*> top = objectsIn(BQUtils::getGameplayLayer("top"));
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top.back()->getKey(), "fx_with_animation");
    EXPECT_EQ(top.back()->getPosition(), Vec2(400, 100));
    EXPECT_EQ(traceCount("call_anim", "finish"), 0);

    const Vec2 road = pathNode(0, 40);
    EXPECT_TRUE(BQTouchTarget::getInstance()->handleTap(road));
    EXPECT_FALSE(BQTouchTarget::getInstance()->isTarget(made));
    EXPECT_TRUE(made->isVisible());
    EXPECT_EQ(made->getPosition(), road);
    // An action_time of 0.5 s is 30 frames, so the checks at 25 and 35 stand on either side of the
    // unloading.
    stepFrames(25);
    EXPECT_TRUE(unitsNamed("walker").empty()) << "unloads at action_time";
    stepFrames(10);
    const std::vector<BQUnit*> squad = unitsNamed("walker");
    ASSERT_EQ(squad.size(), 3u);
    for (BQUnit* unit : squad) {
        EXPECT_EQ(unit->getArmyType(), 1);
        EXPECT_LT(unit->getPosition().distance(road), 30.0f);
    }
    EXPECT_NE(squad[0]->getPosition(), squad[1]->getPosition()) << "spread round the spot";
    // The cost is charged once for the squad, 70 and not 3 * 70 = 210, while the achievement
    // counts each of the three units.
    EXPECT_EQ(scene()->getGold(), gold - 70);
    EXPECT_EQ(achievementProgress(kAchievementA), progress + 3);
    // This makes 65 frames since the tap, past the 60 of the run animation that ends the caravan.
    stepFrames(30);
    EXPECT_GE(traceCount("call_anim", "finish"), 1) << "the caller stopped waiting";
    EXPECT_EQ(made->getParent(), nullptr) << "gone after run";
    made->release();
}

TEST_F(CaravanGLTest, ACancelledCaravanLeavesTheLevelAndChargesNothing)
{
    const int gold = scene()->getGold();
    BQCOTowerCaravanSpawner* made = caravan({Value("walker")});
    made->retain();
    // Clearing the target is the cancel: it takes the caravan out at once, with no step needed.
    BQTouchTarget::getInstance()->clear();
    EXPECT_EQ(made->getParent(), nullptr);
    EXPECT_FALSE(isListener(made));
    made->release();
    // Twice the 30 frames of action_time, so an unloading still scheduled would show up as a unit
    // or a charge.
    stepFrames(60);
    EXPECT_EQ(scene()->getGold(), gold);
    EXPECT_TRUE(unitsNamed("walker").empty());
    EXPECT_GE(traceCount("call_anim", "finish"), 1);
}

TEST_F(CaravanGLTest, AnActionTimeLongerThanTheRunUnloadsNothing)
{
    const int gold = scene()->getGold();
    // Unloading would come at 120 frames, but the run ends at 60 and the caravan with it. The gold
    // stays whole though the tap was taken, since the cost is charged with the unloading and not
    // with the tap.
    caravan({Value("walker")}, 2.0f);
    EXPECT_TRUE(BQTouchTarget::getInstance()->handleTap(pathNode(0, 40)));
    stepFrames(150);
    EXPECT_TRUE(unitsNamed("walker").empty());
    EXPECT_EQ(scene()->getGold(), gold);
}

// --- The sarcophagus ---

TEST_F(UnitSpawnersGLTest, TheSarcophagusLetsOnlyItsFirstMummyBeTheKingAtChance1)
{
    const Vec2 beside = pathNode(0, 50) + Vec2(0, 30);
    // With chance_ra at 1 the draw for a king can't fail, so one king in three shows the limit of
    // one and not luck.
    auto* sarcophagus = static_cast<BQCOPartySarcophagus*>(
        place(animated({{"key", Value("party_sarcophagus")}, {"army_type", Value(0)}, {"spawns", Value(3)},
                        {"chance_ra", Value(1)}, {"delay", Value(0.5f)}, {"delay_to_out", Value(0.5f)}},
                       {{"run", "bench_short"}}),
              beside));
    ASSERT_NE(sarcophagus, nullptr);
    EXPECT_EQ(sarcophagus->getRoadPosition().pathIndex, 0);
    EXPECT_TRUE(sarcophagus->isFlippedX()) << "the road node lies right of the one before it";
    sarcophagus->retain();
    std::vector<std::string> order;
    std::vector<BQUnit*> seen;
    for (int frame = 0; frame < 200 && order.size() < 3; ++frame) {
        stepFrames(1);
        // Units are told apart by pointer, so each is recorded once, in the order of arrival, and
        // its destination is read in the frame it is first seen, before it turns to the road.
        for (BQUnit* unit : units()) {
            if (std::find(seen.begin(), seen.end(), unit) != seen.end()) continue;
            seen.push_back(unit);
            order.push_back(unit->getName());
            // Flipped: it steps out 25 points to its left before taking the road.
            EXPECT_EQ(unit->getDestination(), beside + Vec2(-25, 4));
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"mummy_ra", "mummy", "mummy"}));
    for (BQUnit* mummy : units()) {
        EXPECT_EQ(mummy->getArmyType(), 0);
    }
    EXPECT_TRUE(sarcophagus->hasSpawnedSpecial());
    BQGameObject* hole = sarcophagus->getHole();
    EXPECT_GT(framesUntilRemoved(sarcophagus, 200), 0);
    EXPECT_EQ(hole->getParent(), nullptr) << "the hole goes with it";
    sarcophagus->release();
}

TEST_F(UnitSpawnersGLTest, ASarcophagusOfNoMummiesOpensWaitsAndCloses)
{
    BQCommonObject* sarcophagus =
        place(animated({{"key", Value("party_sarcophagus")}, {"spawns", Value(0)}, {"delay_to_out", Value(1.0f)}},
                       {{"run", "bench_run"}}),
              pathNode(0, 50) + Vec2(0, 30));
    // Open 1 s, wait 1 s, close 1 s.
    EXPECT_NEAR(framesUntilRemoved(sarcophagus, 300), 180, 2);
    EXPECT_TRUE(units().empty());
}

// --- The ship ---

class ShipGLTest : public UnitSpawnersGLTest {
protected:
    BQCOShip* ship(const ValueVector& spawns, int army)
    {
        // The sail takes 1 s and each door or spawn wait a half, so the landing falls at frame 60
        // and the later stages come 30 frames apart.
        const ValueMap settings{
            {"key", Value("ship")},           {"army_type", Value(army)},
            {"navegation_time", Value(1.0f)}, {"particle_time", Value(0.2f)},
            {"wait_open_door", Value(0.5f)},  {"time_between_spawns", Value(0.5f)},
            {"wait_close_door", Value(0.5f)}, {"destiny_position", bqtest::point(400, 200)},
            {"position", bqtest::point(200, 200)}, {"spawn_position", bqtest::point(410, 300)},
            {"spawns", Value(spawns)}};
        return static_cast<BQCOShip*>(place(settings, Vec2(200, 200)));
    }
    int decals() const { return static_cast<int>(scene()->getDecalsLayer()->getChildrenCount()); }
};

TEST_F(ShipGLTest, AnEmptyShipKeepsItsDoorOpenTwoWaitsAndMakesNoWakeWhileLanded)
{
    BQCOShip* made = ship({}, 0);
    ASSERT_NE(made, nullptr);
    made->retain();
    EXPECT_EQ(decals(), 1) << "the first wake mark before it moves";
    // -1 means not seen yet, so each is set once, at the first frame that shows the state.
    int landedAt = -1;
    int leftAt = -1;
    int marksWhileLanded = 0;
    for (int frame = 1; frame <= 400 && made->getParent() != nullptr; ++frame) {
        const int before = decals();
        stepFrames(1);
        if (landedAt < 0 && made->isLanded()) landedAt = frame;
        if (made->isLanded() && decals() > before) ++marksWhileLanded;
        if (leftAt < 0 && made->isLeaving()) leftAt = frame;
    }
    EXPECT_NEAR(landedAt, 60, 1);
    EXPECT_EQ(marksWhileLanded, 0);
    // Door after 0.5 s, two waits of 0.5 s, then 0.5 s closed.
    EXPECT_NEAR(leftAt - landedAt, 120, 3);
    EXPECT_EQ(made->getParent(), nullptr);
    EXPECT_EQ(made->getMask(), nullptr);
    made->release();
}

TEST_F(ShipGLTest, ItsUnitsTakeTheShipsArmyAndTheirRoadsSkippingBadEntries)
{
    bqtest::CaptureStdout capture;
    // The entry given inline below names a unit but no road and is skipped; this one has both.
    // Neither names an army, so the walker's 1 comes from the ship.
    const ValueMap onRoad3{{"type", Value("walker")},
                           {"datapath", Value(ValueMap{{"path", Value(3)}, {"subpath", Value(0)}, {"node", Value(40)}})}};
    BQCOShip* made = ship({Value(ValueMap{{"type", Value("walker")}}), Value(onRoad3)}, 1);
    ASSERT_NE(made, nullptr);
    // 155 frames: 60 to sail, three waits of 30 and 5 to spare.
    stepFrames(60 + 30 + 30 + 30 + 5);
    const std::vector<BQUnit*> walkers = unitsNamed("walker");
    ASSERT_EQ(walkers.size(), 1u);
    EXPECT_EQ(walkers[0]->getArmyType(), 1);
    EXPECT_EQ(walkers[0]->getDataPath(false, 0).pathIndex, 3);
    EXPECT_NE(capture.finish().find("without \"type\" or \"datapath\" skipped"), std::string::npos);
}

} // namespace
