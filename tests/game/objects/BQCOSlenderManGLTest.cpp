/*
 * Plays the whole course from picking up papers to sending the man away, and checks the state and
 * animation at chosen frames. A controller is placed with paper positions and settings for both
 * kinds of object; tapping its papers makes it bring in the man, who is then looked up in the
 * entities layer. From there the tests follow him through appearing, standing, vanishing, turning
 * and leaving. Each phase has its own animation name, so the name shown tells which phase he is
 * in. The phases run on frames, so a tap's effect depends on how many were stepped before it.
 */
#include "game/objects/BQCOPaperSlenderMan.h"
#include "game/objects/BQCOSlenderMan.h"
#include "game/objects/BQCOSlenderManController.h"

#include "game/app/BQUtils.h"
#include "tests/game/support/EggBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

const char* const kAchievement = "BQ7_ACHIEVEMENT_MOLE";
const Vec2 kHim(500, 300);
const std::vector<Vec2> kPapers{Vec2(100, 150), Vec2(250, 150), Vec2(400, 150)};

// "egg_a" to "egg_e" play 12 frames, "egg_f" 18.
class BQCOSlenderManGLTest : public bqtest::EggBench {
protected:
    // An empty paper map stands for the default paper, so a test that needs another kind passes a
    // full map and nothing is merged. The two cooldown bounds are in seconds; with low equal to
    // high the pause is fixed at that length, which lets the tests predict frames exactly.
    BQCOSlenderManController* controller(const std::vector<Vec2>& places, ValueMap paper = {}, float low = 1.0f,
                                         float high = 1.0f)
    {
        ValueVector positions;
        for (const Vec2& at : places) positions.push_back(bqtest::point(at.x, at.y));
        if (paper.empty()) {
            paper = {{"key", Value("slender_paper")}, {"animations", animations({{"end", "egg_a"}})},
                     {"animation_end", Value("end")}, {"touch_offset", Value(12)},
                     {"touch_sound", Value(ValueMap{{"id", Value("paper")}})}};
        }
        const ValueMap slender{
            {"key", Value("slender_man")}, {"position", bqtest::point(kHim.x, kHim.y)},
            {"animations", animations({{"on", "egg_b"}, {"onLoop", "egg_c"}, {"not", "egg_d"}, {"end", "egg_e"},
                                       {"endLoop", "egg_f"}, {"out", "bench_short"}})},
            {"touch_offset", Value(12)}, {"animation_on_event", Value("on")}, {"animation_on_event_loop", Value("onLoop")},
            {"delay_loop_on_event", Value(1)}, {"animation_not_touch", Value("not")}, {"animation_end", Value("end")},
            {"animation_end_loop", Value("endLoop")}, {"delay_loop_end", Value(1)}, {"animation_out", Value("out")},
            {"min_cooldown", Value(low)}, {"max_cooldown", Value(high)},
            {"achievements_on_touch", Value(kAchievement)}};
        auto* made = dynamic_cast<BQCOSlenderManController*>(
            place({{"key", Value("slender_controller")}, {"positions_papers", Value(positions)},
                   {"paper", Value(paper)}, {"slender", Value(slender)}}));
        EXPECT_NE(made, nullptr);
        return made;
    }
    // Returns the first man found in the entities layer, or null as long as the controller has not
    // brought him in, so null is a meaningful answer here.
    BQCOSlenderMan* slenderMan() const
    {
        for (BQCommonObject* object : objectsIn(scene()->getEntitiesLayer())) {
            if (auto* found = dynamic_cast<BQCOSlenderMan*>(object)) return found;
        }
        return nullptr;
    }
    // Every paper picked up, one after the other; the man is there once the last pick-up has played.
    BQCOSlenderMan* summon(float low = 1.0f, float high = 1.0f)
    {
        BQCOSlenderManController* made = controller(kPapers, {}, low, high);
        if (made == nullptr) return nullptr;
        for (const Vec2& at : kPapers) tap(at);
        // The pick-up plays 12 frames; the thirteenth lets the controller act on its end. He has
        // therefore only just begun to appear when this returns.
        stepFrames(13);
        return slenderMan();
    }
};

TEST_F(BQCOSlenderManGLTest, EachPaperReactsOnceAndHeComesWhenTheLastPickUpEnds)
{
    BQCOSlenderManController* made = controller(kPapers);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->getPapers().size(), 3u);
    EXPECT_EQ(made->getPapers().at(1)->getPosition(), kPapers[1]);
    EXPECT_EQ(shownAnimation(made->getPapers().at(0)), "egg_a") << "the first frame of its pick-up";
    tap(kPapers[0]);
    // The second tap on the same paper must do nothing: its count stays 1, and three taps give two
    // sounds.
    tap(kPapers[0]);
    tap(kPapers[1]);
    EXPECT_EQ(made->getPapers().at(0)->getTouchCount(), 1);
    EXPECT_EQ(std::count(sounds().played.begin(), sounds().played.end(), "paper"), 2);
    stepFrames(30);
    EXPECT_EQ(made->getPapersTaken(), 2);
    tap(kPapers[2]);
    // Eleven frames stop just short of the 12-frame pick-up and the next two cross its end, which
    // ties his arrival to the end of the animation and not to the tap.
    stepFrames(11);
    EXPECT_EQ(slenderMan(), nullptr) << "not at the tap";
    stepFrames(2);
    BQCOSlenderMan* him = slenderMan();
    ASSERT_NE(him, nullptr);
    EXPECT_EQ(made->getPapersTaken(), 3);
    EXPECT_EQ(him->getPosition(), kHim);
    EXPECT_TRUE(him->isVisible()) << "appearing at once";
    EXPECT_TRUE(him->isTouchEnabled());
    EXPECT_EQ(shownAnimation(him), "egg_b");
    stepFrames(40);
    // The controller's list still gives access to the paper after it has left its parent.
    EXPECT_EQ(made->getPapers().at(0)->getParent(), nullptr) << "faded and gone";
}

TEST_F(BQCOSlenderManGLTest, UntouchedHeKeepsAppearingWithANewPauseEachTime)
{
    BQCOSlenderMan* him = summon(1.0f, 3.0f);
    ASSERT_NE(him, nullptr);
    // The first appearance is already running at frame 0 with touch open, so it is entered by hand
    // and wasOpen starts true. Later ones are found where touch goes from closed to open.
    std::vector<int> appearances{0};
    bool wasOpen = true;
    // Five rounds of at most 12 + 60 + 12 + 180 = 264 frames make 1320, so the limit of 1800 only
    // ends the loop if he stops coming back.
    for (int frame = 1; frame <= 60 * 30 && appearances.size() < 6; ++frame) {
        stepFrames(1);
        if (him->isTouchEnabled() && !wasOpen) appearances.push_back(frame);
        wasOpen = him->isTouchEnabled();
    }
    ASSERT_EQ(appearances.size(), 6u);
    std::set<int> pauses;
    for (std::size_t i = 1; i < appearances.size(); ++i) {
        // Appearing, standing a second, vanishing, then the pause.
        const int pause = appearances[i] - appearances[i - 1] - 12 - 60 - 12;
        // The cooldown of 1 to 3 seconds is 60 to 180 frames, with two frames of slack on both
        // sides for steps that fall across a phase change.
        EXPECT_GE(pause, 60 - 2);
        EXPECT_LT(pause, 180 + 2);
        pauses.insert(pause);
    }
    // Five pauses drawn afresh should differ; one drawn once and reused would leave a single value
    // in the set.
    EXPECT_GE(pauses.size(), 3u);
    EXPECT_FALSE(him->isTouched());
}

TEST_F(BQCOSlenderManGLTest, ATapWhileHeAppearsTurnsHimAfterwardsAndATapWhileTurnedSendsHimAway)
{
    BQCOSlenderMan* him = summon();
    ASSERT_NE(him, nullptr);
    him->retain();
    // Four frames in, he is still in the 12-frame appearance, where a tap is counted but acted on
    // only when the animation ends.
    stepFrames(4);
    tap(kHim);
    EXPECT_EQ(him->getTouchCount(), 1);
    EXPECT_TRUE(him->isTouched());
    EXPECT_EQ(shownAnimation(him), "egg_b") << "nothing at once";
    // The appearance ends within these ten frames and the turn starts directly, skipping the
    // second of standing.
    stepFrames(10);
    EXPECT_FALSE(him->isShowing()) << "no standing once touched";
    EXPECT_FALSE(him->isTouchEnabled()) << "turning";
    tap(kHim);
    EXPECT_EQ(him->getTouchCount(), 1);
    stepFrames(12);
    EXPECT_TRUE(him->isEnded());
    EXPECT_TRUE(him->isTouchEnabled());
    EXPECT_EQ(shownAnimation(him), "egg_f");
    // Turned for a second, then turning back and a pause: touch off until he has turned again.
    stepFrames(62);
    EXPECT_FALSE(him->isTouchEnabled());
    EXPECT_EQ(shownAnimation(him), "egg_e") << "\"animation_end\" backwards";
    tap(kHim);
    EXPECT_EQ(him->getTouchCount(), 1);
    const int back = stepUntil([him] { return him->isTouchEnabled(); }, 200);
    EXPECT_NEAR(back, 10 + 60 + 12, 3) << "the rest of the reversed turn, the pause, the turn";
    tap(kHim);
    EXPECT_EQ(him->getTouchCount(), 2);
    // The first tap only turned him and the second has only started his exit, so no progress may
    // show until he is removed.
    EXPECT_EQ(achievementProgress(kAchievement), 0);
    const int removed = framesUntilRemoved(him, 60);
    EXPECT_NEAR(removed, 30, 2) << "after \"animation_out\"";
    EXPECT_EQ(achievementProgress(kAchievement), 1);
    him->release();
}

TEST_F(BQCOSlenderManGLTest, ATapWhileHeStandsVanishesHimThenHeTurnsAndNeverAppearsAgain)
{
    BQCOSlenderMan* him = summon();
    ASSERT_NE(him, nullptr);
    // Thirty frames lie past the 12 of appearing and inside the 60 of standing. A tap here closes
    // touch at once, unlike one during the appearance.
    stepFrames(30);
    ASSERT_TRUE(him->isShowing());
    tap(kHim);
    EXPECT_FALSE(him->isTouchEnabled());
    stepFrames(6);
    EXPECT_EQ(shownAnimation(him), "egg_d") << "\"animation_not_touch\"";
    // Six frames were inside the 12-frame vanishing; 18 in all are past it and inside the turn.
    stepFrames(12);
    EXPECT_EQ(shownAnimation(him), "egg_e") << "then the turn";
    // A round of turn, turned second, turn back and pause takes 12 + 60 + 12 + 60 = 144 frames, so
    // 600 frames cover about four rounds.
    for (int frame = 0; frame < 600; ++frame) {
        stepFrames(1);
        ASSERT_NE(shownAnimation(him), "egg_b") << "no more appearing, frame " << frame;
    }
}

TEST_F(BQCOSlenderManGLTest, WithoutPapersHeNeverComes)
{
    bqtest::CaptureStdout capture;
    BQCOSlenderManController* none = controller({});
    // A "paper" that makes another kind: no paper made, none waited for.
    BQCOSlenderManController* wrong = controller(
        {Vec2(600, 150), Vec2(700, 150)},
        {{"key", Value("fx_with_animation")}, {"animations", runAnimation()}, {"destroy_after_anim", Value(false)}});
    const std::string log = capture.finish();
    ASSERT_NE(none, nullptr);
    ASSERT_NE(wrong, nullptr);
    EXPECT_TRUE(wrong->getPapers().empty());
    EXPECT_NE(log.find("ERROR: BQCOSlenderManController: no paper made at 600,150"), std::string::npos) << log;
    tap(Vec2(600, 150));
    stepFrames(300);
    EXPECT_EQ(slenderMan(), nullptr);
}

} // namespace
