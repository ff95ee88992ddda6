/*
 * Checks a cart that places itself on a curve, rolls along it and ends in one of three ways: it
 * leaves after its run, is blown up by taps, or crashes at the end of a second run and releases
 * units. Only the explosion gives progress, and only the crash releases units. Setting
 * "delay_change_lane" in these tests brings the second run, and with it the crash. Times are in
 * frames at 60 to the second, so a first run of 4 s with a delay of 0.5 s ends at frame 270. Tests
 * that look at a cart after its removal retain it first.
 */
#include "game/objects/BQCOTrolley.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQLayerDecals.h"
#include "tests/game/support/EggBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Cart loops of 1 s, a fall of "fall_length" ("egg_f" 0.3 s or "bench_run" 1 s); the tap effect plays 0.5 s.
class BQCOTrolleyGLTest : public bqtest::EggBench {
protected:
    // Entries sit on neighbouring nodes from 5 upwards, so a count of 3 gives nodes 5, 6 and 7.
    // The released units are nevertheless expected at the cart's fixed points.
    static ValueVector spawns(int count)
    {
        ValueVector list;
        for (int i = 0; i < count; ++i) {
            list.emplace_back(ValueMap{{"type", Value("grunt")},
                                       {"datapath", Value(ValueMap{{"path", Value(0)}, {"subpath", Value(0)},
                                                                   {"node", Value(5 + i)}})}});
        }
        return list;
    }

    BQCOTrolley* trolley(ValueMap extra, const std::string& fall = "bench_run")
    {
        ValueMap settings{{"key", Value("trolley")},
                          {"animations", animations({{"down", "bench_run"}, {"side", "bench_run"},
                                                     {"up", "bench_run"}, {"fall", fall}})},
                          {"touch_offset", Value(12)},
                          {"fx", Value(ValueMap{{"key", Value("fx_with_animation")},
                                                {"animations", animations({{"run", "bench_short"}})}})},
                          {"achievements_on_touch", Value(kAchievementB)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        // A spot far from the track, so that a cart that kept the level's position would be
        // noticed.
        auto* object = dynamic_cast<BQCOTrolley*>(place(settings, Vec2(10, 10)));
        EXPECT_NE(object, nullptr);
        return object;
    }

    // Tap effects the trolley shows now.
    static int effects(BQCOTrolley* object)
    {
        int count = 0;
        for (engine::Node* child : object->getChildren()) {
            // The comparison adds 1 or 0. Other children, such as the cart itself, fail the cast
            // or the key and are left out.
            if (auto* effect = dynamic_cast<BQCommonObject*>(child)) count += effect->getKey() == "fx_with_animation";
        }
        return count;
    }

    int played(const std::string& sound) const
    {
        return static_cast<int>(std::count(sounds().played.begin(), sounds().played.end(), sound));
    }
};

TEST_F(BQCOTrolleyGLTest, ItStartsAtItsFixedPointRollingAndLeavesAfterOneRunWithoutASecondLane)
{
    BQCOTrolley* object = trolley({});
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getPosition(), Vec2(350, 691)) << "wherever the level put it";
    EXPECT_EQ(played("level3_trolley_loop"), 1);
    EXPECT_TRUE(isPlaying(object->getRollingSound()));
    // Read now, because the cart cannot be asked for it once it has been removed.
    const int rolling = object->getRollingSound();
    // 4 s are 240 frames and the fading sound of 0.3 s takes 18: 258.
    const int removedAt = framesUntilRemoved(object, 400);
    EXPECT_NEAR(removedAt, 258, 3) << "4 s of curve and 0.3 s of fading sound";
    EXPECT_FALSE(isPlaying(rolling));
    EXPECT_TRUE(units().empty());
    EXPECT_EQ(played("level3_trolley_loopend"), 0);
}

TEST_F(BQCOTrolleyGLTest, TheTouchesBlowItUpAtTheirCountAndEachTapShowsTheEffectWhenNoneShows)
{
    struct Case {
        Value touches;
        int blownAt;
    };
    // A count of 0 acts like 1, and a missing one like 4.
    for (const Case& c : {Case{Value(4), 4}, Case{Value(1), 1}, Case{Value(0), 1}, Case{Value(), 4}}) {
        ValueMap extra;
        if (c.touches.getType() != Value::Type::NONE) extra["touches"] = c.touches;
        BQCOTrolley* object = trolley(extra);
        ASSERT_NE(object, nullptr);
        const int before = achievementProgress(kAchievementB);
        object->retain();
        // The variable hides the bench's tap(), which is why the call below goes through this.
        // Four taps at 40 frames take 160 of the curve's 240, so the cart is still rolling; and 40
        // outlast the effect's 30, so each tap finds none showing.
        for (int tap = 1; tap <= c.blownAt; ++tap) {
            stepFrames(40);
            // Its own frame shows nothing: the touch offset alone makes its area.
            this->tap(object->getPosition() + Vec2(10, 0));
            EXPECT_EQ(object->getTouchCount(), tap);
            EXPECT_EQ(effects(object), 1) << tap;
            // Progress moves with the tap that reaches the count and not before.
            EXPECT_EQ(achievementProgress(kAchievementB), before + (tap == c.blownAt ? 1 : 0)) << tap;
        }
        EXPECT_FALSE(object->isTouchEnabled());
        EXPECT_EQ(played("level3_trolley_crash"), 1);
        stepFrames(3);
        EXPECT_EQ(object->getParent(), nullptr) << "gone at once";
        object->release();
        // The bench keeps its list of sounds from case to case; cleared, the crash is counted from
        // zero again.
        sounds().played.clear();
    }
}

TEST_F(BQCOTrolleyGLTest, ATapWhileTheEffectShowsCountsWithoutASecondEffect)
{
    // The cooldown of 60 frames is longer than the effect of 30. The taps fall on frames 0, 20 and
    // 65: the second inside both, the third after both.
    BQCOTrolley* object = trolley({{"fx_cooldown", Value(1.0f)}});
    ASSERT_NE(object, nullptr);
    tap(object->getPosition());
    stepFrames(20);
    tap(object->getPosition());
    // Two of the default four are used up: a tap counts whether or not it shows an effect.
    EXPECT_EQ(object->getTouchesLeft(), 2);
    EXPECT_EQ(effects(object), 1) << "the first still shows; no second";
    stepFrames(45);
    tap(object->getPosition());
    EXPECT_EQ(effects(object), 1) << "the cooldown is over: a new one";
    EXPECT_EQ(object->getTouchesLeft(), 1);
}

TEST_F(BQCOTrolleyGLTest, ANotExploitableTrolleyIgnoresEveryTap)
{
    // With a count of 1 a single accepted tap would blow the cart up, so its still being there
    // proves that none was.
    BQCOTrolley* object = trolley({{"is_exploitable", Value(false)}, {"touches", Value(1)}});
    ASSERT_NE(object, nullptr);
    // Five rounds of 30 frames are 150, less than the 240 of the run, so the cart cannot have left
    // by itself.
    for (int i = 0; i < 5; ++i) {
        stepFrames(30);
        tap(object->getPosition());
    }
    EXPECT_EQ(object->getTouchCount(), 0);
    EXPECT_EQ(effects(object), 0);
    EXPECT_NE(object->getParent(), nullptr);
}

TEST_F(BQCOTrolleyGLTest, TheCrashReleasesTheFirstThreeSpawnsAtTheFixedPointsAndGivesNoProgress)
{
    // First run 4.5 s in all, the second 3 s: the crash at 7.5 s, the units 0.55 s later.
    BQCOTrolley* object = trolley({{"delay_change_lane", Value(0.5f)}, {"spawns", Value(spawns(5))}});
    ASSERT_NE(object, nullptr);
    object->retain();
    // The loop sound starts once for each run, so its second playing marks the start of the second
    // run: 240 frames of curve and 30 of delay.
    const int secondRun = stepUntil([&] { return played("level3_trolley_loop") == 2; }, 400);
    EXPECT_NEAR(secondRun, 270, 2);
    EXPECT_LT(object->getPosition().distance(Vec2(1050, 48)), 10.0f) << "the second run starts";
    EXPECT_TRUE(object->getCart()->isFlippedX());
    // Taken before the crash, as the layer may already hold other decals.
    const std::size_t decals = scene()->getDecalsLayer()->getChildrenCount();
    const int crashAt = stepUntil([&] { return played("level3_trolley_loopend") == 1; }, 200);
    ASSERT_GT(crashAt, 0);
    // The second run's 180 frames come on top of the first 270.
    EXPECT_NEAR(secondRun + crashAt, 450, 3);
    EXPECT_EQ(object->getPosition(), Vec2(617 - 56, 201 - 104));
    EXPECT_FALSE(object->isTouchEnabled());
    EXPECT_EQ(scene()->getDecalsLayer()->getChildrenCount(), decals + 1) << "the crash decal";
    const int unitsAt = stepUntil([&] { return !units().empty(); }, 60);
    // 0.55 s after the crash are 33 frames.
    EXPECT_NEAR(unitsAt, 33, 2);
    const std::vector<BQUnit*> released = units();
    // Needed before the loop below, which reads three entries.
    ASSERT_EQ(released.size(), 3u) << "only the first three";
    const Vec2 points[] = {Vec2(511, 110), Vec2(525, 110), Vec2(518, 100)};
    for (std::size_t i = 0; i < 3; ++i) {
        // The units may already have taken a step since they came out, hence a distance and not
        // equality.
        EXPECT_LT(released[i]->getPosition().distance(points[i]), 3.0f) << i;
        EXPECT_EQ(released[i]->getArmyType(), 1) << "the trolley's army";
    }
    EXPECT_EQ(played("level3_trolley_crash"), 1);
    EXPECT_EQ(achievementProgress(kAchievementB), 0) << "a crash is no explosion";
    // 33 of the fall's 60 frames have passed; the 30 stepped next cover the other 27.
    EXPECT_NE(object->getParent(), nullptr) << "the 1 s fall is still on";
    stepFrames(30);
    EXPECT_EQ(object->getParent(), nullptr);
    object->release();
}

TEST_F(BQCOTrolleyGLTest, AFallShorterThanTheWaitForTheUnitsStillReleasesThem)
{
    // "egg_f" makes the fall 0.3 s or 18 frames, shorter than the 33 until the units come.
    BQCOTrolley* object = trolley({{"delay_change_lane", Value(0.5f)}, {"spawns", Value(spawns(2))}}, "egg_f");
    ASSERT_NE(object, nullptr);
    object->retain();
    // 20 frames after the crash the fall has ended, but the cart has to stay until its units are
    // out.
    stepFrames(450 + 20);
    EXPECT_NE(object->getParent(), nullptr) << "its fall is over, its units still to come";
    stepUntil([&] { return !units().empty(); }, 60);
    EXPECT_EQ(units().size(), 2u);
    // With both the fall and the release done, nothing holds the cart any longer.
    stepFrames(3);
    EXPECT_EQ(object->getParent(), nullptr);
    object->release();
}

TEST_F(BQCOTrolleyGLTest, ATrolleyBlownUpBeforeItsCrashReleasesNoUnits)
{
    BQCOTrolley* object = trolley({{"delay_change_lane", Value(0.5f)}, {"spawns", Value(spawns(3))},
                                   {"touches", Value(2)}});
    ASSERT_NE(object, nullptr);
    // 30 frames into the second run, which began at 270 and would crash at 450.
    stepFrames(300);
    tap(object->getPosition());
    // The effect of the first tap still shows at the second, which counts all the same and
    // completes the two.
    stepFrames(2);
    tap(object->getPosition());
    EXPECT_EQ(achievementProgress(kAchievementB), 1);
    // Goes on to frame 602, well past 483, when the units of a crash would have come out.
    stepFrames(300);
    EXPECT_TRUE(units().empty());
    EXPECT_EQ(played("level3_trolley_loopend"), 0);
}

TEST_F(BQCOTrolleyGLTest, AnEntryWithoutAPathPositionCostsOnlyItsUnit)
{
    ValueVector list = spawns(3);
    // The middle entry loses its "datapath"; the entries before and after it must still give their
    // units.
    list[1] = Value(ValueMap{{"type", Value("grunt")}});
    BQCOTrolley* object = trolley({{"delay_change_lane", Value(0.5f)}, {"spawns", Value(list)}, {"cart", Value("")}});
    ASSERT_NE(object, nullptr);
    // The crash at 450 and the wait of 33 frames end at 483, so 490 is enough for the units to be
    // out.
    stepFrames(450 + 40);
    EXPECT_EQ(units().size(), 2u);
}

} // namespace
