/*
 * Follows the skier and the yeti from standing at the start of path 5, through their timed runs,
 * to the catch that a tap sets off. The fixture writes unit settings for both, adds the paths and
 * can start a first wave, which the countdown waits for. The object owns the timing and reaches
 * its two units through getSkier() and getYeti(), while they point back to it as their controller.
 * Tests cover that link being cut from either side. Paths must be added before yeti() is called,
 * since the units are made with the object.
 */
#include "game/objects/BQCOYeti.h"

#include "game/entities/BQUnitYeti.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQPath.h"
#include "game/gameplay/BQWaveManager.h"
#include "tests/game/support/ObjectBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <memory>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Path 5 runs left to right along y = 600 from x = 100.
const Vec2 kStart(100, 600);
// The 20 s that yeti() sets as the default cooldown, in frames at 60 a second; the two have to
// change together.
constexpr int kCooldownFrames = 20 * 60;

// The skier and the yeti walk at 60 points a second; "eat" lasts 0.5 s, "walk" and "death" 1 s.
class BQCOYetiGLTest : public bqtest::ObjectBench {
protected:
    void writeLevelFiles() override
    {
        ObjectBench::writeLevelFiles();
        const ValueMap grunt{{"health", Value(10)}, {"speed", Value(1.0f)}};
        // Both units share these settings, so with equal speeds the gap between them comes from
        // their start times alone.
        ValueMap runner{{"health", Value(10)},        {"speed", Value(60)},           {"walk_type", Value(1)},
                        {"touch_offset", Value(20)}, {"can_be_targeted", Value(false)},
                        {"animations", animations({{"idle", "bench_short"}, {"walk", "bench_run"},
                                                   {"eat", "bench_short"}, {"death", "bench_run"}})}};
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"grunt", Value(grunt)}, {"yeti", Value(runner)},
                                                  {"yeti_ski", Value(runner)}})}});
    }
    // Paths 1 to 5 beside the bench's own, path 5 the yeti's.
    void addPaths()
    {
        // A path's index is the order in which it was added. The bench's own path has index 0, so
        // the fifth added here becomes path 5.
        for (int path = 1; path <= 5; ++path) {
            BQPath::Subpaths subpaths;
            for (int sub = 0; sub < 3; ++sub) {
                auto nodes = std::make_shared<BQPath::Nodes>();
                // Path 5 has its sub-paths at y 600, 610 and 620. The others lie far lower, path 1
                // at 40, 80 and 120, so a unit on the wrong path shows at once.
                const float y = path == 5 ? 600.0f + 10.0f * static_cast<float>(sub) : 40.0f * static_cast<float>(path + sub);
                for (int node = 0; node < 60; ++node) nodes->push_back(Vec2(100.0f + 7.0f * static_cast<float>(node), y));
                subpaths.push_back(nodes);
            }
            entities()->addPath(BQPath::create(subpaths));
        }
    }
    BQCOYeti* yeti(const ValueMap& extra = {})
    {
        ValueMap settings{{"key", Value("yeti")}, {"cooldown", Value(20.0f)}, {"achievements_on_touch", Value(kAchievementA)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        auto* object = dynamic_cast<BQCOYeti*>(placeObjectOfKey(settings));
        EXPECT_NE(object, nullptr);
        return object;
    }
    BQCommonObject* placeObjectOfKey(const ValueMap& settings)
    {
        // The object itself sits at the origin; its units are expected at the start of path 5
        // whatever this position is.
        BQCommonObject* object = make(settings, Vec2(0, 0));
        if (object != nullptr) entities()->addChild(object);
        return object;
    }
    // The first wave starts: the level's wave number becomes 1.
    void startFirstWave()
    {
        // One grunt and an interval of 3000 are enough: the tests need a wave to have started, not
        // a fight.
        const ValueMap spawn{{"enemy", Value("grunt")}, {"cant", Value(1)}, {"interval", Value(0)}};
        const ValueMap subwave{{"path_index", Value(0)}, {"spawns", Value(ValueVector{Value(spawn)})}};
        const ValueMap wave{{"interval", Value(3000)}, {"subwaves", Value(ValueVector{Value(subwave)})}};
        auto manager = std::make_unique<BQWaveManager>();
        manager->loadWaves(ValueVector{Value(wave)});
        // The wave is launched while the test still owns the manager; afterwards ownership passes
        // to the layer and the local pointer is empty.
        manager->launchWave();
        entities()->setWaveManager(std::move(manager));
        ASSERT_EQ(scene()->getCurrentWaveNumber(), 1);
    }
    static bool walking(BQUnit* unit) { return unit->getWalkType() == BQUnit::kPathWalker; }
};

TEST_F(BQCOYetiGLTest, BothStandAtTheStartUntilTwentySecondsAfterTheFirstWaveThenTheYetiFollowsTheSkier)
{
    addPaths();
    BQCOYeti* object = yeti();
    ASSERT_NE(object, nullptr);
    BQUnitYeti* skier = object->getSkier();
    BQUnitYeti* runner = object->getYeti();
    ASSERT_NE(skier, nullptr);
    ASSERT_NE(runner, nullptr);
    for (BQUnitYeti* unit : {skier, runner}) {
        EXPECT_EQ(unit->getController(), object);
        EXPECT_EQ(unit->getArmyType(), 1);
        EXPECT_FALSE(unit->isTouched());
        EXPECT_EQ(unit->getWalkType(), BQUnit::kStanding);
        EXPECT_EQ(unit->getPosition(), kStart);
    }
    EXPECT_EQ(skier->getName(), "yeti_ski");
    EXPECT_EQ(runner->getName(), "yeti");

    // This is 60 frames longer than a whole cooldown, and the countdown still stands at its full
    // 20 s, so time before the first wave does not count.
    stepFrames(kCooldownFrames + 60);
    EXPECT_FALSE(walking(skier)) << "no launch before the first wave";
    EXPECT_FLOAT_EQ(object->getCountdown(), 20.0f);

    startFirstWave();
    const int skierOff = stepUntil([&] { return walking(skier); }, kCooldownFrames + 10);
    EXPECT_NEAR(skierOff, kCooldownFrames, 1);
    EXPECT_FALSE(walking(runner));
    // 0.3 s are 18 frames, counted from the frame in which the skier was seen to set off.
    const int yetiOff = stepUntil([&] { return walking(runner); }, 60);
    EXPECT_NEAR(yetiOff, 18, 1) << "0.3 s after the skier";
    stepFrames(120);
    EXPECT_GT(skier->getPositionX(), kStart.x + 60.0f) << "the skier runs path 5";
    EXPECT_GT(runner->getPositionX(), kStart.x + 60.0f);
    EXPECT_LT(runner->getPositionX(), skier->getPositionX());

    // The next launch puts both back at the start.
    const int again = stepUntil([&] { return skier->getPositionX() < kStart.x + 10.0f; }, kCooldownFrames);
    // Since the skier set off, 18 frames went by until the yeti followed and 120 more were
    // stepped, 138 in all, and the next cooldown runs from the skier's launch.
    EXPECT_NEAR(again, kCooldownFrames - 138, 2);
}

TEST_F(BQCOYetiGLTest, ATapOnEitherStartsTheOneCatchAndTheProgressComesTwoSecondsAfterTheMeal)
{
    for (const bool tapSkier : {true, false}) {
        SCOPED_TRACE(tapSkier ? "skier" : "yeti");
        addPaths();
        BQCOYeti* object = yeti();
        ASSERT_NE(object, nullptr);
        BQUnitYeti* skier = object->getSkier();
        BQUnitYeti* runner = object->getYeti();
        // The yeti waits a few steps behind the skier.
        runner->setPosition(kStart + Vec2(-60, 0));
        // Progress carries over from the first round to the second, so each round compares with
        // its own starting value.
        const int before = achievementProgress(kAchievementA);
        tap(tapSkier ? skier->getPosition() : runner->getPosition());
        for (BQUnitYeti* unit : {skier, runner}) {
            EXPECT_TRUE(unit->isTouched());
            EXPECT_TRUE(unit->isInactive());
            EXPECT_FALSE(unit->isSelected()) << "a tap never selects it";
        }
        EXPECT_TRUE(skier->isFlippedX());
        EXPECT_FALSE(runner->isFlippedX()) << "the skier is to its right";
        // A second tap changes nothing.
        tap(skier->getPosition());
        // The chase lasts 0.35 s, which is 21 frames: at 20 the yeti is still on its way, at 22 it
        // has arrived.
        stepFrames(20);
        EXPECT_NE(runner->getPosition(), skier->getPosition() + Vec2(18, 0));
        stepFrames(2);
        EXPECT_EQ(runner->getPosition(), skier->getPosition() + Vec2(18, 0)) << "beside the skier in 0.35 s";
        EXPECT_TRUE(runner->isFlippedX()) << "turned to its meal";
        // "eat" starts 0.3 s after the chase; the skier goes 0.533 s after it began.
        stepFrames(30);
        EXPECT_TRUE(skier->isVisible());
        stepFrames(3);
        EXPECT_FALSE(skier->isVisible());
        // "eat" ends at 0.35 + 0.3 + 0.5 s; the reward 2 s later.
        stepFrames(189 - 55 - 3);
        EXPECT_EQ(achievementProgress(kAchievementA), before);
        stepFrames(6);
        EXPECT_EQ(achievementProgress(kAchievementA), before + 1);
        stepFrames(70);
        EXPECT_EQ(runner->getOpacity(), 0) << "faded out over 1 s";
        tap(runner->getPosition());
        // 300 frames are longer than the whole 189 from tap to reward, so a second catch would
        // have paid out by now.
        stepFrames(300);
        EXPECT_EQ(achievementProgress(kAchievementA), before + 1) << "caught once";
        // The object goes before the next round, which makes its own pair at the same spot.
        object->removeFromParentAndCleanup(true);
    }
}

TEST_F(BQCOYetiGLTest, DoneStopsTheLaunchesAndAUnitThatLeavesIsForgotten)
{
    addPaths();
    BQCOYeti* object = yeti({{"cooldown", Value(1.0f)}});
    ASSERT_NE(object, nullptr);
    startFirstWave();
    object->setDone(true);
    EXPECT_TRUE(object->isDone());
    // Two full cooldowns of 1 s pass with the wave running, so being done is what holds the skier
    // back.
    stepFrames(120);
    EXPECT_FALSE(walking(object->getSkier())) << "no launch once done";

    object->setDone(false);
    BQUnitYeti* runner = object->getYeti();
    // The unit leaves on its own and the object must drop its pointer, which the null below
    // confirms. The yeti alone can no longer be caught but keeps its runs.
    object->getSkier()->removeUnit(false);
    EXPECT_EQ(object->getSkier(), nullptr);
    tap(runner->getPosition());
    EXPECT_FALSE(runner->isTouched()) << "no skier to catch";
    // The cooldown of 60 frames and the yeti's 18 behind the skier's turn fit into 90.
    stepFrames(90);
    EXPECT_TRUE(walking(runner)) << "the yeti still runs";

    // The object that goes first leaves the yeti with nobody to tell.
    object->removeFromParentAndCleanup(true);
    EXPECT_EQ(runner->getController(), nullptr);
    tap(runner->getPosition());
    EXPECT_FALSE(runner->isTouched());
}

TEST_F(BQCOYetiGLTest, WithoutPathFiveThereAreNoUnitsAndNoLaunches)
{
    bqtest::CaptureStdout capture;
    BQCOYeti* object = yeti({{"cooldown", Value(0.5f)}});
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getSkier(), nullptr);
    EXPECT_EQ(object->getYeti(), nullptr);
    // addPaths() is not called here. Even with a wave started the countdown keeps its 0.5 s,
    // because there is nothing to launch.
    startFirstWave();
    stepFrames(60);
    EXPECT_FLOAT_EQ(object->getCountdown(), 0.5f);
    EXPECT_NE(capture.finish().find("ERROR: BQCOYeti: the level has no path 5"), std::string::npos);
    EXPECT_TRUE(units().empty() || units().size() == 1u) << "at most the wave's grunt";
}

TEST_F(BQCOYetiGLTest, AYetiUnitWithoutItsObjectIgnoresTapsAndIsNeverSelected)
{
    // Spawned straight from the unit settings, so no object has made itself its controller.
    BQUnit* unit = spawnUnit("yeti", Vec2(300, 200), 1);
    auto* lone = dynamic_cast<BQUnitYeti*>(unit);
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->getController(), nullptr);
    tap(lone->getPosition());
    EXPECT_FALSE(lone->isSelected());
    EXPECT_FALSE(lone->isTouched());
}

} // namespace
