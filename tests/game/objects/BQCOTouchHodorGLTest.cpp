/*
 * Follows a door through its life, which is ruled by the number of taps it has taken. Taps 1 to 8
 * shake it, the ninth breaks it, the next seven shake the broken door, and the seventeenth makes
 * it fall, gives progress and lets the dead out. A tap during a reaction is not counted, so the
 * tests go forward with tapTo(), which waits after each tap.
 */
#include "game/objects/BQCOTouchHodor.h"

#include "game/entities/BQUnit.h"
#include "tests/game/support/EggBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const Vec2 kDoor(400, 560);
const char* const kHodor = "BQ7_ACHIEVEMENT_HODOR";

// Shakes of 0.2 s, the break 0.3 s.
class BQCOTouchHodorGLTest : public bqtest::EggBench {
protected:
    BQCOTouchHodor* door(int zombies)
    {
        auto* object = dynamic_cast<BQCOTouchHodor*>(
            place({{"key", Value("hodor")},
                   {"animations", animations({{"idle", "egg_a"}, {"tap1", "egg_b"}, {"tap2", "egg_f"},
                                              {"tap3", "egg_c"}, {"idle2", "egg_d"}, {"end", "bench_run"}})},
                   {"touch_offset", Value(12)},
                   {"zombies", Value(zombies)}},
                  kDoor));
        EXPECT_NE(object, nullptr);
        return object;
    }
    int played(const std::string& sound) const
    {
        return static_cast<int>(std::count(sounds().played.begin(), sounds().played.end(), sound));
    }
    // Taps until the door has taken that many, each after the last reaction.
    void tapTo(BQCOTouchHodor* object, int taps)
    {
        // Loops on the door's own count, not on the taps made, so a tap that was not taken is
        // simply repeated. Ask for 16 at most before the fall: a fallen door takes no more taps,
        // and the loop would not end.
        while (object->getTouchCount() < taps) {
            tap(kDoor);
            // Longer than the longest reaction before the fall, the break of 0.3 s or 18 frames.
            stepFrames(25);
        }
    }
    std::vector<BQUnit*> draugr() const
    {
        std::vector<BQUnit*> found;
        for (BQUnit* unit : units()) {
            if (unit->getName() == "draugr") found.push_back(unit);
        }
        return found;
    }
};

TEST_F(BQCOTouchHodorGLTest, TheDoorShakesBreaksAndFallsByTheTapCount)
{
    BQCOTouchHodor* object = door(0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(shownAnimation(object), "egg_a");
    tap(kDoor);
    EXPECT_EQ(stepWatchingAnimations(object, 25), (std::vector<std::string>{"egg_b", "egg_a"}));
    tap(kDoor);
    // Three frames into a shake of 12, so the next tap meets a door that is still busy.
    stepFrames(3);
    tap(kDoor);
    EXPECT_EQ(object->getTouchCount(), 2) << "a tap during a shake is not taken";
    stepFrames(22);
    tapTo(object, 8);
    EXPECT_EQ(played("level9_holdthedoor_doorhit"), 8);
    EXPECT_EQ(played("level9_holdthedoor_zombies"), 0);
    tap(kDoor);
    EXPECT_EQ(stepWatchingAnimations(object, 25), (std::vector<std::string>{"egg_f", "egg_d"}));
    EXPECT_EQ(played("level9_holdthedoor_doorbreak"), 1);
    // The groan belongs to the broken door coming to rest, first after the break and then after
    // each of taps 10 to 16: 1 + 7 = 8 in the count below.
    EXPECT_EQ(played("level9_holdthedoor_zombies"), 1);
    tapTo(object, 16);
    EXPECT_EQ(played("level9_holdthedoor_zombies"), 8) << "each return to the broken door groans";
    EXPECT_EQ(shownAnimation(object), "egg_d");
    EXPECT_EQ(achievementProgress(kHodor), 0);
    tap(kDoor);
    EXPECT_EQ(achievementProgress(kHodor), 1) << "no dead: progress all the same";
    EXPECT_EQ(played("level9_holdthedoor_doorfall"), 1);
    // Past the 1 s fall, so the tap that follows meets a door at rest and is still refused.
    stepFrames(70);
    tap(kDoor);
    EXPECT_EQ(object->getTouchCount(), 17);
    EXPECT_EQ(achievementProgress(kHodor), 1);
    EXPECT_TRUE(draugr().empty());
}

TEST_F(BQCOTouchHodorGLTest, TheFallLetsTheDeadOutOneEveryFifteenHundredthsOnTheThirdPath)
{
    BQCOTouchHodor* object = door(5);
    ASSERT_NE(object, nullptr);
    tapTo(object, 16);
    tap(kDoor);
    std::vector<int> frames;
    // Notes the frame in which each unit appears and stops with the fifth. At 0.15 s or 9 frames
    // apart they come 9, 18, 27 and 36 frames after the first, well inside the limit of 60.
    for (int frame = 1; frame <= 60 && frames.size() < 5; ++frame) {
        stepFrames(1);
        while (draugr().size() > frames.size()) frames.push_back(frame);
    }
    // Must hold before the first frame and the last unit are used below; both need a list that is
    // not empty.
    ASSERT_EQ(frames.size(), 5u);
    for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_NEAR(frames[i] - frames[0], 9 * static_cast<int>(i), 1) << i;
    EXPECT_LE(frames[0], 2);
    for (BQUnit* unit : draugr()) {
        // Paths count from zero, so index 2 is the third.
        EXPECT_EQ(unit->getDataPath(false, 0).pathIndex, 2);
        EXPECT_EQ(unit->getArmyType(), 0);
    }
    // The loop ended in the frame the fifth came out, so it has had no time to walk away from its
    // starting point.
    EXPECT_LT(draugr().back()->getPosition().distance(kDoor + Vec2(-50, 35)), 2.0f) << "out at the door";
    EXPECT_EQ(achievementProgress(kHodor), 1);
}

} // namespace
