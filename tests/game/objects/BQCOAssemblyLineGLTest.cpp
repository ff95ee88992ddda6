/*
 * Checks the factory belt, which repeats a cycle by itself: a robot moves in, the belt pauses, the
 * press strikes and the next robot follows. Each phase asks for a sound, and the tests use these
 * sounds as clock marks to measure the phases in steps. The first cycle starts during creation, so
 * its belt sound comes before any step. An alarm asked for through playOnce() waits for the end of
 * the running cycle, and the time it answers has to agree with when the alarm scene really acts.
 */
#include "game/objects/BQCOAssemblyLine.h"

#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQRandom.h"
#include "game/gameplay/BQLayerEntities.h"
#include "tests/game/support/ObjectBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// A step is 1/60 s while animations show 30 frames a second, so each animation frame lasts two
// steps.
constexpr int kStepsPerSecond = 60;
constexpr const char* kBelt = "level5_conveyorbelt";
constexpr const char* kPress = "level5_pneumaticpress";
constexpr const char* kAlarm = "level5_robotfactoryalarm";

// "move" lasts 0.5 s, "hammer" 0.3 s, "light" 0.2 s, "open" and "close" 0.1 s each.
class BQCOAssemblyLineGLTest : public bqtest::ObjectBench {
protected:
    void SetUp() override
    {
        ObjectBench::SetUp();
        addAnimation("line_move", 15);
        addAnimation("line_hammer", 9);
        addAnimation("line_light", 6);
        addAnimation("line_open", 3);
        addAnimation("line_close", 3);
        writeSheet("line_bench.plist", "line_bench.png",
                   {{"Stage5_assembly_lineMask.png", 16, 8, 0x606060FF},
                    {"Stage5_assembly_lineMask2.png", 16, 8, 0x505050FF},
                    {"Stage5_robot_variety_alpha.png", 8, 8, 0xC04040FF},
                    {"Stage5_robot_variety_zeta.png", 8, 8, 0x4040C0FF}});
        // The belt makes its mask, cover and first robot at creation, so their frames have to be
        // in the cache before line() is called.
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("line_bench.plist");
    }

    BQCOAssemblyLine* line(const ValueMap& extra = {})
    {
        // With these defaults a cycle lasts 0.5 s of moving, 2 s of pause and 0.3 s of hammering:
        // 2.8 s, or 168 steps.
        ValueMap settings{{"key", Value("assembly_line")},
                          {"animations", animations({{"move", "line_move"},
                                                     {"hammer", "line_hammer"},
                                                     {"light", "line_light"},
                                                     {"open", "line_open"},
                                                     {"close", "line_close"}})},
                          {"delay_robot", Value(2.0f)},
                          {"robot_probabilities", Value(ValueMap{{"alpha", Value(0.5f)}, {"zeta", Value(0.5f)}})},
                          {"delay_open", Value(1.0f)},
                          {"action_time", Value(1.0f)}};
        // An extra entry replaces the whole value of its key, so a test that changes one animation
        // has to list all five.
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        auto* object = dynamic_cast<BQCOAssemblyLine*>(place(settings, Vec2(400, 500)));
        EXPECT_NE(object, nullptr);
        return object;
    }

    // The steps at which each of the sounds was asked for, over the steps.
    std::map<std::string, std::vector<int>> soundSteps(int steps)
    {
        std::map<std::string, std::vector<int>> found;
        // Only sounds after the call are gathered, so the belt sound of creation is left out.
        // Steps are numbered from 1 at the call.
        std::size_t heard = sounds().played.size();
        for (int step = 1; step <= steps; ++step) {
            stepFrames(1);
            for (; heard < sounds().played.size(); ++heard) found[sounds().played[heard]].push_back(step);
        }
        return found;
    }

    int count(const std::string& sound) const
    {
        // Unlike soundSteps(), this counts from the start of the test and so includes the belt
        // sound of creation.
        return static_cast<int>(std::count(sounds().played.begin(), sounds().played.end(), sound));
    }
};

TEST_F(BQCOAssemblyLineGLTest, ItSetsUpItsMaskCoverAndFirstRobot)
{
    BQCOAssemblyLine* object = line();
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->joinsFixedUpdate());
    ASSERT_NE(object->getMask(), nullptr);
    EXPECT_EQ(object->getMask()->getParent(), object);
    EXPECT_EQ(object->getMask()->getLocalZOrder(), 1);
    EXPECT_EQ(object->getMask()->getSpriteFrame(), frame("Stage5_assembly_lineMask.png"));
    EXPECT_EQ(object->getMask()->getAnchorPoint(), Vec2(0.5f, 0.0f));
    EXPECT_EQ(object->getMask()->getPosition(), Vec2(-47.3f, -49.3f));
    EXPECT_TRUE(object->getMask()->isVisible());
    ASSERT_NE(object->getFrontCover(), nullptr);
    EXPECT_EQ(object->getFrontCover()->getParent(), entities());
    EXPECT_EQ(object->getFrontCover()->getSpriteFrame(), frame("Stage5_assembly_lineMask2.png"));
    // The cover hangs in the entities layer and not on the belt, so its place is in level
    // coordinates: 81 to the right of and 67 below the belt's (400, 500).
    EXPECT_EQ(object->getFrontCover()->getPosition(), Vec2(481, 433));
    EXPECT_EQ(object->getRobotDelay(), 2);
    EXPECT_EQ(count(kBelt), 1);
    ASSERT_EQ(object->getRobots().size(), 1u);
    engine::Sprite* robot = object->getRobots().front();
    EXPECT_EQ(robot->getParent(), object);
    EXPECT_EQ(robot->getLocalZOrder(), 0);
    EXPECT_TRUE(robot->isFlippedX());
    // The first robot's kind is drawn at random, so either frame will do.
    EXPECT_TRUE(robot->getSpriteFrame() == frame("Stage5_robot_variety_alpha.png") ||
                robot->getSpriteFrame() == frame("Stage5_robot_variety_zeta.png"));
    // An action's first step takes no time: each mark is one step later.
    stepFrames(19);
    EXPECT_NEAR(robot->getPositionX(), -33 + 28, 0.5) << "stepped along the belt after 0.3 s";
    stepFrames(12);
    EXPECT_NEAR(robot->getPositionX(), -33 + 23, 0.5) << "bounced back after 0.5 s";
    stepFrames(6);
    EXPECT_NEAR(robot->getPositionX(), -33 + 28, 0.01) << "at rest after 0.6 s";
    EXPECT_NEAR(robot->getPositionY(), -12, 0.01);
}

TEST_F(BQCOAssemblyLineGLTest, OnlyTheWholeSecondsOfTheRobotDelayPauseBeforeThePress)
{
    BQCOAssemblyLine* object = line({{"delay_robot", Value(2.7f)}});
    // The fraction is dropped, not rounded: 2.7 becomes 2. Had it counted, the press would come at
    // step 192 and not at 150.
    EXPECT_EQ(object->getRobotDelay(), 2);
    std::map<std::string, std::vector<int>> heard = soundSteps(10 * kStepsPerSecond);
    // Asking the map for a sound not heard gives an empty list, so the sizes are checked before an
    // entry is read.
    ASSERT_GE(heard[kPress].size(), 2u);
    ASSERT_GE(heard[kBelt].size(), 2u);
    // The belt's sound came at step 0 with the first cycle: move 0.5 s, then 2 s.
    EXPECT_NEAR(heard[kPress][0], 150, 2);
    // The press, its 0.3 s hammer, the next cycle.
    EXPECT_NEAR(heard[kBelt][0] - heard[kPress][0], 18, 2);
    // From the belt's sound it is again 0.5 s of moving and 2 s of pause, 150 steps, so every
    // cycle keeps the time of the first.
    EXPECT_NEAR(heard[kPress][1] - heard[kBelt][0], 150, 2);
    EXPECT_EQ(count(kAlarm), 0);
}

TEST_F(BQCOAssemblyLineGLTest, TheMaskShowsWhileTheRobotMovesAndHidesAtThePress)
{
    BQCOAssemblyLine* object = line();
    EXPECT_TRUE(object->getMask()->isVisible());
    // The press is due after 2.5 s and the next belt sound 0.3 s later; the limits of 4 s and 1 s
    // only end the wait if they fail to come.
    stepUntil([&] { return count(kPress) == 1; }, 4 * kStepsPerSecond);
    EXPECT_FALSE(object->getMask()->isVisible());
    stepUntil([&] { return count(kBelt) == 2; }, kStepsPerSecond);
    EXPECT_TRUE(object->getMask()->isVisible());
}

TEST_F(BQCOAssemblyLineGLTest, AFourthRobotPushesTheFirstOffTheBelt)
{
    // Without a pause a cycle takes 0.5 + 0.3 = 0.8 s, or 48 steps, well within the two seconds
    // allowed for each.
    BQCOAssemblyLine* object = line({{"delay_robot", Value(0.0f)}});
    engine::Sprite* first = object->getRobots().front();
    // The belt lets go of its oldest robot in the fourth cycle. Held, it can still be asked for
    // its parent then.
    first->retain();
    // Creation began cycle 1, so the first belt sound waited for is the second. The belt fills to
    // two and three robots and then stays at three.
    for (int cycle = 2; cycle <= 6; ++cycle) {
        ASSERT_GE(stepUntil([&] { return count(kBelt) == cycle; }, 2 * kStepsPerSecond), 0) << cycle;
        EXPECT_EQ(object->getRobots().size(), static_cast<std::size_t>(std::min(cycle, 3))) << cycle;
        int robotsOnBelt = 0;
        for (engine::Node* child : object->getChildren()) {
            // The mask is a sprite and a child of the belt too, so it is left out of the count.
            robotsOnBelt += dynamic_cast<engine::Sprite*>(child) != nullptr && child != object->getMask() ? 1 : 0;
        }
        EXPECT_EQ(robotsOnBelt, std::min(cycle, 3)) << "never more than three once the advance is done";
        if (cycle == 4) {
            EXPECT_EQ(first->getParent(), nullptr) << "the oldest left";
            EXPECT_NE(object->getRobots().front(), first);
        }
        if (cycle < 4) {
            EXPECT_EQ(object->getRobots().front(), first);
        }
    }
    first->release();
}

TEST_F(BQCOAssemblyLineGLTest, RobotKindsFollowTheWeightsInByteOrderOfTheirNames)
{
    struct Case {
        float alpha;
        float zeta;
        double alphaShare;
    };
    // Weights below 1 in sum leave a rest. With 0.2 and 0.3 the expected share of alpha is 0.2
    // plus the rest of 0.5, so 0.7. A kind of weight 0 is never drawn, so in the last case zeta
    // takes everything, though alpha stays in the list of names.
    for (const Case& c : {Case{0.5f, 0.5f, 0.5}, Case{0.2f, 0.3f, 0.7}, Case{0.0f, 0.3f, 0.0}}) {
        // Inserted zeta first: the map's own order must not decide.
        BQCOAssemblyLine* object = line({{"robot_probabilities",
                                          Value(ValueMap{{"zeta", Value(c.zeta)}, {"alpha", Value(c.alpha)}})}});
        EXPECT_EQ(object->getRobotNames(), (std::vector<std::string>{"alpha", "zeta"}));
        // The seed is set after the belt was made, because its first robot already took a draw.
        // From here the 1000 draws are the same in every run.
        BQRandom::getInstance()->setSeed(1234);
        int alphas = 0;
        for (int robot = 0; robot < 1000; ++robot) {
            const std::string name = object->randomRobotFrame();
            ASSERT_TRUE(name == "Stage5_robot_variety_alpha.png" || name == "Stage5_robot_variety_zeta.png") << name;
            alphas += name == "Stage5_robot_variety_alpha.png" ? 1 : 0;
        }
        // The share of 1000 draws strays by about 0.016 as a rule, so 0.05 is roughly three times
        // that.
        EXPECT_NEAR(alphas / 1000.0, c.alphaShare, 0.05) << c.alpha << " / " << c.zeta;
        // The belt is taken out of the level so that the next case starts without it.
        object->removeFromParentAndCleanup(true);
    }
}

TEST_F(BQCOAssemblyLineGLTest, WithoutRobotKindsTheBeltRunsEmptyAndSaysSo)
{
    bqtest::CaptureStdout capture;
    BQCOAssemblyLine* object = line({{"robot_probabilities", Value(ValueMap{})}});
    ASSERT_NE(object, nullptr);
    // Eight seconds are 480 steps, and the presses are due at 150 and 318, so two fit in.
    stepFrames(8 * kStepsPerSecond);
    const std::string log = capture.finish();
    EXPECT_NE(log.find("ERROR: BQCOAssemblyLine"), std::string::npos) << log;
    EXPECT_TRUE(object->getRobots().empty());
    EXPECT_EQ(object->randomRobotFrame(), "");
    EXPECT_GE(count(kPress), 2) << "the belt runs on";
}

TEST_F(BQCOAssemblyLineGLTest, PlayOnceAnswersTheTimeToTheAlarmsActionPoint)
{
    BQCOAssemblyLine* object = line({{"delay_robot", Value(2.0f)}, {"action_time", Value(1.0f)}});
    stepFrames(24);
    EXPECT_NEAR(object->getElapsed(), 0.4f, 1e-4);
    // The answer is 1.633 s for move and hammer, 2 s of pause and 1 s to the action point, less
    // the 0.4 s gone by: 4.233 s. The 1.633 s do not come from this bench's animations, which last
    // 0.8 s together.
    EXPECT_NEAR(object->playOnce({}), 4.233f, 1e-3);
    EXPECT_TRUE(object->isAlarmRequested());
}

TEST_F(BQCOAssemblyLineGLTest, TheAlarmRunsOnceAtTheEndOfTheCycleAndItsActionPointFallsWhereAnswered)
{
    // "move" and "hammer" last 1.633 s together here, as in the stage's art.
    addAnimation("line_move_long", 40);
    // 40 frames last 1.333 s and 9 last 0.3 s. With these the belt really runs at the pace that
    // the answer assumes.
    addAnimation("line_hammer_long", 9);
    BQCOAssemblyLine* object = line({{"animations", animations({{"move", "line_move_long"},
                                                                {"hammer", "line_hammer_long"},
                                                                {"light", "line_light"},
                                                                {"open", "line_open"},
                                                                {"close", "line_close"}})},
                                     {"action_time", Value(0.3f)}});
    stepFrames(30);
    // Half a second in, the answer is 1.633 + 2 + 0.3 - 0.5 = 3.433 s, or 206 steps.
    const float answered = object->playOnce({});
    stepFrames(10);
    // The second request comes at step 40, while the first cycle runs to step 218, so both ask in
    // the same cycle.
    object->playOnce({});
    std::map<std::string, std::vector<int>> heard = soundSteps(12 * kStepsPerSecond);
    ASSERT_EQ(heard[kAlarm].size(), 1u) << "two calls in a cycle, one alarm";
    EXPECT_FALSE(object->isAlarmRequested());
    // The alarm scene starts where the next cycle would have: "light" (0.2 s), then "open" is under way
    // at 0.3 s.
    const int actionPoint = heard[kAlarm][0] + 18;
    // Both sides count from creation: the recording began 40 steps in and the question was asked
    // at 30. The alarm is heard at about 178, so 178 + 18 + 40 = 236, and 30 + 206 is 236 too.
    EXPECT_NEAR(actionPoint + 40, 30 + answered * kStepsPerSecond, 3);
    // The cycles resume after light, open, 1 s and close.
    ASSERT_FALSE(heard[kBelt].empty());
    // "light" takes 12 steps, "open" 6, the wait of "delay_open" 60 and "close" 6, so the belt
    // starts again 84 steps after the alarm.
    EXPECT_NEAR(heard[kBelt][0] - heard[kAlarm][0], 12 + 6 + 60 + 6, 3);
    // Counted from creation, the presses fall at about steps 200, 502 and 720, and the recording
    // ends at 760.
    EXPECT_EQ(heard[kPress].size(), 3u) << "the cycle before the alarm and those after it";
}

} // namespace
