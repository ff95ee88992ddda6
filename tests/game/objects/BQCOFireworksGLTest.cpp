/*
 * Fires launchers by tapping them on a bench scene and checks the rockets they send up and the
 * achievement they count. A launcher takes part in the count through the id it is registered
 * under. When a launch ends, the ids are gone through from 1 upwards; a missing number or an
 * object of another kind ends the check, and a launcher not yet fired prevents the count. The
 * level is noted among the achievement's conditions, so a replay adds nothing.
 */
#include "game/objects/BQCOFireworks.h"

#include "game/app/BQUtils.h"
#include "game/objects/BQFireworksProyectile.h"
#include "game/progress/BQGameAchievements.h"
#include "tests/game/support/EggBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const char* const kNewYear = "BQ7_ACHIEVEMENT_HAPPY_NEW_YEAR";

// A launch ("run") of 0.5 s; rockets dropping a marked "smoke" every 0.1 s.
class BQCOFireworksGLTest : public bqtest::EggBench {
protected:
    // The particle's settings are nested in the rocket's, and the cooldown sits with the particle.
    // The mark lets markedObjects() find the smoke.
    static ValueMap rocket()
    {
        return ValueMap{{"particle", Value(ValueMap{{"key", Value("fx_with_animation")},
                                                    {"animations", animations({{"run", "bench_short"}})},
                                                    {"bench_mark", Value("smoke")},
                                                    {"cooldown", Value(0.1f)}})}};
    }
    // A launcher registered under "fireworks_<number>" (none for 0).
    BQCOFireworks* launcher(int number, const Vec2& at, ValueMap extra = {})
    {
        ValueMap settings{{"key", Value("fireworks")},
                          {"animations", animations({{"idle", "egg_a"}, {"run", "bench_short"}})},
                          {"touch_offset", Value(12)},
                          {"proyectile", Value(rocket())},
                          {"achievement_on_touch", Value(kNewYear)}};
        // An empty Value in extra overwrites the default, which is how a test takes the rocket
        // away.
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        auto* object = dynamic_cast<BQCOFireworks*>(place(settings, at));
        EXPECT_NE(object, nullptr);
        // Registering the same number again puts the new launcher in the old one's place, which
        // the replay relies on.
        if (object != nullptr && number > 0) entities()->registerObjectId("fireworks_" + std::to_string(number), object);
        return object;
    }
    static std::vector<BQFireworksProyectile*> rockets()
    {
        std::vector<BQFireworksProyectile*> found;
        for (engine::Node* child : BQUtils::getGameplayLayer("top")->getChildren()) {
            if (auto* each = dynamic_cast<BQFireworksProyectile*>(child)) found.push_back(each);
        }
        return found;
    }
    static int conditions() { return static_cast<int>(BQGameAchievements::getInstance()->getConditions(70).size()); }
};

TEST_F(BQCOFireworksGLTest, TheLastLauncherFiredCountsTheLevelOnceWhenItsLaunchEnds)
{
    std::vector<BQCOFireworks*> launchers;
    // Launchers stand at x 250, 400 and 550, so that a tap meets one of them.
    for (int i = 1; i <= 3; ++i) launchers.push_back(launcher(i, Vec2(100 + 150 * i, 150)));
    for (int i = 0; i < 2; ++i) {
        tap(launchers[i]->getPosition());
        EXPECT_TRUE(launchers[i]->isFired());
        stepFrames(40);
    }
    EXPECT_EQ(achievementProgress(kNewYear), 0) << "one still to fire";
    tap(launchers[0]->getPosition());
    EXPECT_EQ(launchers[0]->getTouchCount(), 1) << "a fired launcher takes no tap";
    tap(launchers[2]->getPosition());
    // The launch takes 30 frames: after 29 nothing is counted, after 31 it is.
    stepFrames(29);
    EXPECT_EQ(achievementProgress(kNewYear), 0) << "not before its launch ends";
    stepFrames(2);
    EXPECT_EQ(achievementProgress(kNewYear), 1);
    EXPECT_EQ(conditions(), 1);
    EXPECT_EQ(BQGameAchievements::getInstance()->getConditions(70).front().asInt(), kLevel);

    // The same level played again: its fireworks are counted already.
    for (int i = 1; i <= 3; ++i) launchers[i - 1] = launcher(i, Vec2(100 + 150 * i, 400));
    for (BQCOFireworks* each : launchers) tap(each->getPosition());
    stepFrames(40);
    EXPECT_EQ(achievementProgress(kNewYear), 1);
    EXPECT_EQ(conditions(), 1);
}

TEST_F(BQCOFireworksGLTest, AGapInTheNumbersEndsTheCheckAndLaunchersPastEightPlayNoPart)
{
    BQCOFireworks* first = launcher(1, Vec2(200, 150));
    // Launcher 3 is not fired. With number 2 missing it is not reached and cannot hold the count
    // back.
    launcher(3, Vec2(400, 150));
    launcher(9, Vec2(600, 150));
    tap(first->getPosition());
    stepFrames(40);
    EXPECT_EQ(achievementProgress(kNewYear), 1);
}

TEST_F(BQCOFireworksGLTest, RocketsFlyUpAtFourHundredPointsASecondDroppingTheirParticles)
{
    BQCOFireworks* object = launcher(1, Vec2(300, 100));
    tap(object->getPosition());
    const int first = stepUntil([] { return !rockets().empty(); }, 60);
    EXPECT_NEAR(first, 40, 1) << "0.666 s after the tap";
    BQFireworksProyectile* rocket = rockets().front();
    rocket->retain();
    // A rocket starts 30 above its launcher. At 400 points a second it covers 6.7 a frame, so one
    // frame of flight is allowed for.
    EXPECT_LT(rocket->getPosition().distance(Vec2(300, 130)), 7.0f);
    EXPECT_FLOAT_EQ(rocket->getRotation(), 90.0f);
    stepFrames(40);
    EXPECT_EQ(rockets().size(), 5u);
    const std::vector<BQCommonObject*> smoke = markedObjects("top", "smoke");
    EXPECT_GE(smoke.size(), 8u) << "one every 0.1 s from each rocket";
    ASSERT_FALSE(smoke.empty());
    EXPECT_FLOAT_EQ(smoke.front()->getRotation(), 90.0f);
    EXPECT_EQ(smoke.front()->getLocalZOrder(), -1);
    const int gone = stepUntil([&] { return rocket->getParent() == nullptr; }, 200);
    // The 40 frames stepped since the rocket appeared are added back; 120 frames at 400 points a
    // second give 800, from y 130 to 930.
    EXPECT_NEAR(40 + gone, 120, 2) << "800 points in 2 s";
    EXPECT_NEAR(rocket->getPositionY(), 930.0f, 1.0f);
    rocket->release();
}

TEST_F(BQCOFireworksGLTest, MissingPiecesAreLoggedAndCountNothing)
{
    bqtest::CaptureStdout capture;
    // No rocket settings: the launch goes on without rockets.
    BQCOFireworks* bare = launcher(1, Vec2(200, 150), {{"proyectile", Value()}, {"achievement_on_touch", Value("NOPE")}});
    tap(bare->getPosition());
    // 70 frames go well past the 40 after which a first rocket would show.
    stepFrames(70);
    EXPECT_TRUE(rockets().empty());
    EXPECT_EQ(conditions(), 0);
    // Another kind under a launcher's id ends the check there.
    BQCOFireworks* other = launcher(0, Vec2(600, 150));
    entities()->registerObjectId("fireworks_1", other);
    entities()->registerObjectId("fireworks_2", place({{"key", Value("fx_with_animation")}}, Vec2(50, 50)));
    // Not fired: had the check gone on past 2, it would have held the count back.
    BQCOFireworks* third = launcher(3, Vec2(400, 150));
    tap(other->getPosition());
    stepFrames(40);
    const std::string log = capture.finish();
    EXPECT_NE(log.find("no \"proyectile\""), std::string::npos) << log;
    EXPECT_NE(log.find("unknown achievement \"NOPE\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"fireworks_2\" is no fireworks launcher"), std::string::npos) << log;
    EXPECT_FALSE(third->isFired());
    EXPECT_EQ(achievementProgress(kNewYear), 1) << "launcher 1 itself, then the scan stopped at 2";
}

} // namespace
