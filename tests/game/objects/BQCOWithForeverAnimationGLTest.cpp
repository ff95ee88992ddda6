/*
 * Scenery that repeats an animation for ever is watched here through the frames its sprite shows.
 * The settings describe plays, pauses and idle animations, and the tests step the scene and
 * compare what is shown with the expected rhythm. Where random numbers decide, many samples are
 * taken and only their range or their set of values is checked. Pauses are drawn from the
 * presentation random stream, which lets one test count cycles by counting draws.
 */
#include "game/objects/BQCOWithForeverAnimation.h"

#include "engine/foundation/Director.h"
#include "engine/scene/ActionManager.h"
#include "game/app/BQRandom.h"
#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// "run" plays "bench_short" (15 frames, 0.5 s), "idle" plays "bench_run" (1 s).
class BQCOWithForeverAnimationGLTest : public bqtest::ObjectBench {
protected:
    // The two maps end up in different places: the description goes inside the "animations" map
    // beside "run" and "idle", where delays and the random shift belong, and the extra keys go
    // into the object's own settings.
    BQCOWithForeverAnimation* scenery(const ValueMap& description, const ValueMap& extra = {})
    {
        Value animations = this->animations({{"run", "bench_short"}, {"idle", "bench_run"}});
        for (const auto& entry : description) animations.asValueMap()[entry.first] = entry.second;
        ValueMap settings{{"key", Value("fx_repeat_forever")}, {"layer", Value("decals")}, {"animations", animations}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        auto* object = dynamic_cast<BQCOWithForeverAnimation*>(place(settings));
        EXPECT_NE(object, nullptr);
        return object;
    }

    // Runs of frames in which the shown frame changes, told apart by at least 30 still frames: where each
    // began and how many plays of the 15-frame "run" it held.
    struct Burst {
        int start = 0;
        int end = 0;
        int plays = 0;
    };
    std::vector<Burst> bursts(BQCOWithForeverAnimation* object, int frames)
    {
        std::vector<Burst> found;
        // Only the bench's frames count: a sprite without a frame of its own answers a new one each time.
        engine::SpriteFrame* last = nullptr;
        int changes = 0;
        for (int frame = 1; frame <= frames; ++frame) {
            stepFrames(1);
            if (shownAnimation(object).empty() || object->getSpriteFrame() == last) continue;
            last = object->getSpriteFrame();
            // Within a play the frame changes about every second step and the shortest pause
            // tested this way is 120 steps, so 30 still frames part two bursts without splitting
            // one.
            if (found.empty() || frame - found.back().end > 30) {
                // Adding 7 before dividing by 15 rounds to the nearest play: 14 changes give 21 /
                // 15 = 1 and 30 give 37 / 15 = 2. A change missed at an edge does not alter the
                // count.
                if (!found.empty()) found.back().plays = (changes + 7) / 15;
                found.push_back({frame, frame, 0});
                changes = 0;
            }
            ++changes;
            found.back().end = frame;
        }
        // A burst gets its count when the next one begins, so the last one is closed here.
        if (!found.empty()) found.back().plays = (changes + 7) / 15;
        return found;
    }
};

TEST_F(BQCOWithForeverAnimationGLTest, WithoutPausesItPlaysForEverFromItsInit)
{
    BQCOWithForeverAnimation* object = scenery({});
    std::set<engine::SpriteFrame*> frames;
    // 180 frames are 3 s, or about six plays of 0.5 s.
    for (int frame = 0; frame < 180; ++frame) {
        stepFrames(1);
        ASSERT_EQ(shownAnimation(object), "bench_short") << "frame " << frame;
        frames.insert(object->getSpriteFrame());
    }
    EXPECT_EQ(frames.size(), 15u) << "every frame of it, over and over";
    EXPECT_EQ(object->getOpacity(), 255);
}

TEST_F(BQCOWithForeverAnimationGLTest, ItMayFadeInAndPlayAnotherSubtype)
{
    BQCOWithForeverAnimation* object = scenery({}, {{"fadein", Value(1.0f)}, {"subtype", Value("idle")}});
    EXPECT_EQ(object->getOpacity(), 0);
    stepFrames(31);
    // Halfway through the 1 s fade the opacity is near 255 / 2; the margin of 6 allows for more
    // than one frame, each worth about 4.
    EXPECT_NEAR(object->getOpacity(), 128, 6);
    stepFrames(30);
    EXPECT_EQ(object->getOpacity(), 255);
    EXPECT_EQ(shownAnimation(object), "bench_run");
}

TEST_F(BQCOWithForeverAnimationGLTest, AShiftedStartPutsTwoObjectsOutOfStep)
{
    int apart = 0;
    for (int pair = 0; pair < 6; ++pair) {
        BQCOWithForeverAnimation* a = scenery({{"random_shift", Value(true)}});
        BQCOWithForeverAnimation* b = scenery({{"random_shift", Value(true)}});
        stepFrames(3);
        if (a->getSpriteFrame() != b->getSpriteFrame()) ++apart;
    }
    // Two random shifts may fall on the same frame by chance, so two of the six pairs are allowed
    // to match.
    EXPECT_GE(apart, 4);
    BQCOWithForeverAnimation* a = scenery({});
    BQCOWithForeverAnimation* b = scenery({});
    stepFrames(7);
    EXPECT_EQ(a->getSpriteFrame(), b->getSpriteFrame()) << "unshifted ones keep step";
}

TEST_F(BQCOWithForeverAnimationGLTest, PausesLastFromTheWholeMinimumToTheMaximum)
{
    BQCOWithForeverAnimation* object = scenery({{"max_delay", Value(5.0f)}, {"min_delay", Value(2.5f)}});
    float shortest = 10.0f;
    float longest = 0.0f;
    // Pauses spread evenly from 2 to 5 would fall below 2.3 in a tenth of the draws and above 4.7
    // in another tenth, so 300 draws reach both ends. A minimum kept at 2.5 would fail the check
    // for less than 2.3.
    for (int i = 0; i < 300; ++i) {
        const float pause = object->randomPause();
        shortest = std::min(shortest, pause);
        longest = std::max(longest, pause);
    }
    EXPECT_GE(shortest, 2.0f);
    EXPECT_LT(shortest, 2.3f) << "2.5 is read as 2";
    EXPECT_LT(longest, 5.0f);
    EXPECT_GT(longest, 4.7f);
}

TEST_F(BQCOWithForeverAnimationGLTest, AfterEachPauseItPlaysOneToThreeTimes)
{
    BQCOWithForeverAnimation* object = scenery({{"max_delay", Value(5.0f)}, {"min_delay", Value(2)}},
                                               {{"loop_min", Value(1)}, {"loop_max", Value(3)}});
    // A cycle takes at most 5 s of pause and three plays of 0.5 s, 6.5 s together, so a minute
    // holds at least the eight bursts asked for below.
    const std::vector<Burst> found = bursts(object, 60 * 60);
    ASSERT_GE(found.size(), 8u);
    std::set<int> plays;
    for (std::size_t i = 0; i < found.size(); ++i) {
        plays.insert(found[i].plays);
        // The object begins with a pause, so the first one is measured from frame 0 and the others
        // from the end of the burst before.
        const int pause = found[i].start - (i == 0 ? 0 : found[i - 1].end);
        EXPECT_GE(pause, 2 * 60 - 2) << "burst " << i;
        EXPECT_LE(pause, 5 * 60 + 2) << "burst " << i;
    }
    EXPECT_EQ(plays, (std::set<int>{1, 2, 3}));
}

TEST_F(BQCOWithForeverAnimationGLTest, TheIdleLoopFillsEveryPauseAndStopsWhenTheAnimationStarts)
{
    BQCOWithForeverAnimation* object =
        scenery({{"max_delay", Value(2.0f)}, {"min_delay", Value(1)}},
                {{"start_on_idle", Value(true)}, {"idle_loop", Value(true)}});
    engine::ActionManager* actions = engine::Director::getInstance()->getActionManager();
    std::vector<std::string> shown;
    for (int frame = 0; frame < 60 * 8; ++frame) {
        stepFrames(1);
        const std::string name = shownAnimation(object);
        if (name == "bench_short") {
            // An idle loop still running here would go on setting frames on the same sprite as the
            // animation.
            ASSERT_EQ(actions->getActionByTag(BQCOWithForeverAnimation::kIdleLoopTag, object), nullptr)
                << "frame " << frame;
        }
        if (shown.empty() || shown.back() != name) shown.push_back(name);
    }
    // Only changes of name are recorded, so the list must alternate, starting with idle. A cycle
    // lasts at most 2.5 s, which gives three in the 8 s.
    ASSERT_GE(shown.size(), 5u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i], i % 2 == 0 ? "bench_run" : "bench_short") << i;
    }
}

TEST_F(BQCOWithForeverAnimationGLTest, StartingOnIdleWithoutTheLoopPlaysItOnceBesideTheFirstPause)
{
    BQCOWithForeverAnimation* object =
        scenery({{"max_delay", Value(3.0f)}, {"min_delay", Value(3)}}, {{"start_on_idle", Value(true)}});
    // Equal bounds fix the pause at 3 s, 180 frames. The idle animation ends at about frame 60, so
    // 70 frames hold it whole, frame 170 is still in the pause and frame 190 is past it.
    EXPECT_EQ(stepWatchingAnimations(object, 70), (std::vector<std::string>{"bench_run"}));
    engine::SpriteFrame* last = object->getSpriteFrame();
    EXPECT_EQ(stepWatchingAnimations(object, 100), (std::vector<std::string>{"bench_run"}));
    EXPECT_EQ(object->getSpriteFrame(), last) << "played once: its last frame stays through the pause";
    EXPECT_EQ(stepWatchingAnimations(object, 20), (std::vector<std::string>{"bench_run", "bench_short"}))
        << "the 3 s pause is over";
}

TEST_F(BQCOWithForeverAnimationGLTest, ACycleOfNoTimeTurnsOncePerFrame)
{
    // Each cycle draws its pause: the presentation draws count the cycles.
    auto drawsOver = [this](bool withObject) {
        // The same seed replays the same stream. The run takes one number after its 50 frames, and
        // replaying from the seed until that number comes up again tells how many draws went
        // before it. The limit of 10000 keeps the search finite.
        BQRandom::getInstance()->setSeed(9);
        // No animation is called "nothing" and the pause is 0, so a cycle takes no time at all; it
        // must still wait for the next frame instead of turning endlessly within one.
        if (withObject) scenery({{"max_delay", Value(0.0f)}}, {{"subtype", Value("nothing")}});
        stepFrames(50);
        const std::uint32_t next = BQRandom::getInstance()->next(BQRandom::Stream::Presentation);
        BQRandom::getInstance()->setSeed(9);
        for (int draws = 0; draws < 10000; ++draws) {
            if (BQRandom::getInstance()->next(BQRandom::Stream::Presentation) == next) return draws;
        }
        return -1;
    };
    // Draws made without the object are measured first, while none is in the scene, and
    // subtracted.
    const int base = drawsOver(false);
    const int cycles = drawsOver(true) - base;
    EXPECT_GE(cycles, 50);
    EXPECT_LE(cycles, 52);
}

TEST_F(BQCOWithForeverAnimationGLTest, WithoutAnimationsItShowsItsFrame)
{
    auto* object = dynamic_cast<BQCOWithForeverAnimation*>(
        place({{"key", Value("fx_repeat_forever")}, {"layer", Value("decals")}, {"single_frame", Value("bench_spark.png")}}));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getSpriteFrame(), frame("bench_spark.png"));
}

} // namespace
