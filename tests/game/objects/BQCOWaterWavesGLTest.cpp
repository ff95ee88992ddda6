/*
 * Places the waves object and watches which of its seven sprites are visible, step by step, to pin
 * their places, their turns and the choice of the first. The start index goes in through the
 * settings, and the turns are read back as pairs of step and wave, which the timing test checks
 * against a computed schedule.
 */
#include "game/objects/BQCOWaterWaves.h"

#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using engine::Value;
using engine::ValueMap;

namespace {

constexpr int kStepsPerSecond = 60;

class BQCOWaterWavesGLTest : public bqtest::ObjectBench {
protected:
    // Each wave's "run" is "bench_short" (0.5 s).
    BQCOWaterWaves* waves(const Value& startIndex)
    {
        ValueMap settings{{"key", Value("water_waves")}, {"animations", animations({{"run", "bench_short"}})}};
        // An empty Value leaves the key out altogether, which is how a missing start index is
        // tested.
        if (startIndex.getType() != Value::Type::NONE) settings["wave_start_index"] = startIndex;
        auto* object = dynamic_cast<BQCOWaterWaves*>(place(settings));
        EXPECT_NE(object, nullptr);
        return object;
    }

    // (step, wave) of each wave that comes into view, over the steps.
    std::vector<std::pair<int, int>> appearances(BQCOWaterWaves* object, int steps)
    {
        std::vector<std::pair<int, int>> found;
        // Starting from all hidden, a wave already in view after the first step counts as
        // appearing there.
        std::vector<bool> shown(BQCOWaterWaves::kWaveCount, false);
        for (int step = 1; step <= steps; ++step) {
            stepFrames(1);
            for (int wave = 0; wave < BQCOWaterWaves::kWaveCount; ++wave) {
                const bool visible = object->getWaves()[static_cast<std::size_t>(wave)]->isVisible();
                if (visible && !shown[static_cast<std::size_t>(wave)]) {
                    found.emplace_back(step, wave);
                    EXPECT_EQ(shownAnimation(object->getWaves()[static_cast<std::size_t>(wave)]), "bench_short");
                }
                // Hiding is noted too, so a wave is recorded again when the next cycle brings it
                // back.
                shown[static_cast<std::size_t>(wave)] = visible;
            }
        }
        return found;
    }
};

TEST_F(BQCOWaterWavesGLTest, SevenHiddenWavesStandAtTheirPlaces)
{
    BQCOWaterWaves* object = waves(Value(0));
    ASSERT_NE(object, nullptr);
    // x, y and rotation of each wave.
    const float places[7][3] = {{529, 736, -19}, {584, 650, -33}, {667, 611, -43}, {758, 579, -40},
                                {858, 444, -15}, {891, 357, -31}, {982, 288, -65}};
    ASSERT_EQ(object->getWaves().size(), 7u);
    for (int wave = 0; wave < 7; ++wave) {
        BQGameObject* sprite = object->getWaves()[static_cast<std::size_t>(wave)];
        EXPECT_EQ(sprite->getParent(), object);
        EXPECT_EQ(sprite->getPosition(), engine::Vec2(places[wave][0], places[wave][1])) << wave;
        EXPECT_FLOAT_EQ(sprite->getRotation(), places[wave][2]) << wave;
    }
    for (BQGameObject* sprite : object->getWaves()) EXPECT_FALSE(sprite->isVisible()) << "hidden until its turn";
}

TEST_F(BQCOWaterWavesGLTest, EachCycleRunsTheWavesFromTheStartOneAndAHalfSecondsApartEveryElevenSeconds)
{
    BQCOWaterWaves* object = waves(Value(5));
    // The start wave shows from the first frame.
    std::vector<std::pair<int, int>> found = appearances(object, 22 * kStepsPerSecond + 30);
    const int order[7] = {5, 6, 0, 1, 2, 3, 4};
    // The 1350 steps take in 7 + 7 appearances and the one at 1320; the next is due at 1410.
    ASSERT_EQ(found.size(), 15u) << "two whole cycles and the third's start";
    for (std::size_t i = 0; i < found.size(); ++i) {
        const int cycle = static_cast<int>(i / 7);
        const int turn = static_cast<int>(i % 7);
        // Appearance 8 is turn 1 of cycle 1: 660 + 90 = 750, and order[1] makes it wave 6.
        const int due = cycle * 11 * kStepsPerSecond + turn * 90;
        EXPECT_EQ(found[i].second, order[turn]) << "appearance " << i;
        EXPECT_NEAR(found[i].first, due, 2) << "appearance " << i;
    }
}

TEST_F(BQCOWaterWavesGLTest, AStartIndexOutsideTheSevenCountsRoundThem)
{
    // The index wraps both ways: 9 - 7 = 2, 14 - 14 = 0, and -1 counts back to 6, where a plain %
    // in C++ would give -1. No value means 0.
    for (const auto& c : std::vector<std::pair<Value, int>>{{Value(9), 2}, {Value(14), 0}, {Value(-1), 6},
                                                           {Value(), 0}, {Value(6), 6}}) {
        BQCOWaterWaves* object = waves(c.first);
        EXPECT_EQ(object->getStartIndex(), c.second) << c.first.getDescription();
        int visible = -1;
        for (int wave = 0; wave < 7; ++wave) {
            if (object->getWaves()[static_cast<std::size_t>(wave)]->isVisible()) visible = wave;
        }
        // Looked at both before and after one step, so the start wave is found whether placing or
        // the first step brings it into view.
        stepFrames(1);
        for (int wave = 0; wave < 7; ++wave) {
            if (object->getWaves()[static_cast<std::size_t>(wave)]->isVisible()) visible = wave;
        }
        EXPECT_EQ(visible, c.second) << c.first.getDescription();
        object->removeFromParentAndCleanup(true);
    }
}

} // namespace
