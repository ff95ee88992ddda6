/*
 * Drives a placed BQCOShaolinMaster with wave events, taps and counted frames, and checks where he
 * stands, when he can be seen and when a tap counts. The fixture builds him from settings, sends
 * the wave that starts him and counts sounds in the bench's shared record. A test has to place him
 * before it sends the wave, then step frames so that his delays and animations can run. Timings
 * are frame counts at 60 to the second, so the size and order of the steps are part of what is
 * checked.
 */
#include "game/objects/BQCOShaolinMaster.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "tests/game/support/EggBench.h"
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

const char* const kAchievement = "BQ7_ACHIEVEMENT_MOLE";
const std::vector<Vec2> kPlaces{Vec2(100, 150), Vec2(300, 150), Vec2(500, 150)};

// "in" and "out" 12 frames each, "action" 18; a second before each appearance.
class BQCOShaolinMasterGLTest : public bqtest::EggBench {
protected:
    // The place list and the number of taps vary by test, the rest stays fixed. If place() yields
    // nothing or another kind, the cast gives null and the expectation fails without stopping the
    // test, so callers assert on the result before using it.
    BQCOShaolinMaster* master(const std::vector<Vec2>& places, int toWin)
    {
        ValueVector positions;
        for (const Vec2& at : places) positions.push_back(bqtest::point(at.x, at.y));
        auto* made = dynamic_cast<BQCOShaolinMaster*>(
            place({{"key", Value("shaolin_master")}, {"touch_offset", Value(12)},
                   {"animations", animations({{"in", "egg_a"}, {"idle", "egg_b"}, {"action", "egg_f"}, {"out", "egg_c"}})},
                   {"array_positions", Value(positions)}, {"delay_to_appear", Value(1)},
                   {"touches_to_win", Value(toWin)}, {"achievements_on_touch", Value(kAchievement)}},
                  Vec2(800, 600)));
        EXPECT_NE(made, nullptr);
        return made;
    }
    // The wave number travels as text behind a non-const pointer, hence the cast.
    static void wave(const char* number)
    {
        engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("bq_event_next_wave",
                                                                                   const_cast<char*>(number));
    }
    int played(const std::string& sound) const
    {
        return static_cast<int>(std::count(sounds().played.begin(), sounds().played.end(), sound));
    }
};

TEST_F(BQCOShaolinMasterGLTest, OnlyWaveOneBringsHimAndHeWalksThePlacesInOrderUntilTheLastTap)
{
    BQCOShaolinMaster* object = master(kPlaces, 3);
    ASSERT_NE(object, nullptr);
    // The extra reference keeps the object readable after it leaves the scene; the release at the
    // end balances it.
    object->retain();
    EXPECT_FALSE(object->isVisible());
    EXPECT_FALSE(object->isTouchEnabled());
    wave("2");
    stepFrames(120);
    EXPECT_FALSE(object->isVisible()) << "only wave 1 starts him";
    const int start = object->getPlaceIndex();
    wave("1");
    // The index moves on before the first appearance: with a start of 0 he comes up at kPlaces[1].
    const Vec2 first = kPlaces[(start + 1) % 3];
    EXPECT_EQ(object->getPosition(), first);
    stepFrames(59);
    EXPECT_FALSE(object->isVisible()) << "waiting \"delay_to_appear\"";
    tap(first);
    stepFrames(2);
    EXPECT_TRUE(object->isVisible());
    EXPECT_FALSE(object->isTouchEnabled()) << "showing up";
    tap(first);
    // 59 and 2 frames have used up the 60-frame wait, so 12 more bring "in" to its end and open
    // touch.
    stepFrames(12);
    EXPECT_TRUE(object->isTouchEnabled());
    EXPECT_EQ(shownAnimation(object), "egg_b");
    EXPECT_EQ(object->getTouchCount(), 0) << "taps in the wait and \"in\" are not taken";
    for (int tapNumber = 1; tapNumber <= 2; ++tapNumber) {
        const Vec2 here = kPlaces[(start + tapNumber) % 3];
        tap(here);
        EXPECT_EQ(played("level24_followthemaster"), tapNumber);
        stepFrames(10);
        tap(here);
        EXPECT_EQ(object->getTouchCount(), tapNumber) << "performing";
        // Ten of the 18 "action" frames have passed, which leaves 8, then 12 of "out" and one to
        // spare.
        stepFrames(8 + 12 + 1);
        EXPECT_FALSE(object->isVisible());
        EXPECT_EQ(object->getPosition(), kPlaces[(start + tapNumber + 1) % 3]) << "the next place in the list";
        stepFrames(60 + 12 + 1);
        ASSERT_TRUE(object->isTouchEnabled());
    }
    tap(object->getPosition());
    // Progress is still 0 at the winning tap and 1 after the removal, so the credit belongs to his
    // leaving.
    EXPECT_EQ(achievementProgress(kAchievement), 0);
    EXPECT_NEAR(framesUntilRemoved(object, 60), 18 + 12, 2) << "performing and vanishing, then gone";
    EXPECT_EQ(achievementProgress(kAchievement), 1);
    object->release();
}

TEST_F(BQCOShaolinMasterGLTest, OnePlaceBringsHimBackThereAndNoMoreThanOneTapWinsAtOnce)
{
    struct Case {
        int places;
        int toWin;
        int tapsToGo;
    };
    // A "touches_to_win" of 0 or -2 behaves like 1: the first tap already sends him off.
    for (const Case& c : {Case{1, 2, 2}, Case{3, 1, 1}, Case{3, 0, 1}, Case{3, -2, 1}}) {
        BQCOShaolinMaster* object =
            master(std::vector<Vec2>(kPlaces.begin(), kPlaces.begin() + c.places), c.toWin);
        ASSERT_NE(object, nullptr);
        object->retain();
        wave("1");
        for (int tapNumber = 1; tapNumber <= c.tapsToGo; ++tapNumber) {
            ASSERT_GT(stepUntil([object] { return object->isTouchEnabled(); }, 120), 0) << c.toWin;
            if (c.places == 1) {
                EXPECT_EQ(object->getPosition(), kPlaces[0]);
            }
            tap(object->getPosition());
        }
        EXPECT_NEAR(framesUntilRemoved(object, 60), 30, 2) << c.places << " " << c.toWin;
        object->release();
    }
    // Progress adds up over the loop, one for each of the four cases.
    EXPECT_EQ(achievementProgress(kAchievement), 4);
}

TEST_F(BQCOShaolinMasterGLTest, WithoutPlacesHeNeverAppears)
{
    // The capture spans only the making of the object, because the message is printed then and not
    // when the wave arrives.
    bqtest::CaptureStdout capture;
    BQCOShaolinMaster* object = master({}, 3);
    const std::string log = capture.finish();
    ASSERT_NE(object, nullptr);
    EXPECT_NE(log.find("ERROR: BQCOShaolinMaster: no \"array_positions\""), std::string::npos) << log;
    wave("1");
    stepFrames(200);
    EXPECT_FALSE(object->isVisible());
    EXPECT_FALSE(object->isTouchEnabled());
}

} // namespace
