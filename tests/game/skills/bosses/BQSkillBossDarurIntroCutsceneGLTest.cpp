// The castle's opening dialogue on the skill bench: the king's and the ally's lines on the timeline, the
// ally's charged idle and re-armed fight taunt at the end, a dummy start, and an ally that is missing.
#include "engine/foundation/Director.h"
#include "engine/platform/GLView.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/gui/BQGameHud.h"
#include "game/gui/BQLayerGUI.h"
#include "game/skills/bosses/BQSkillBossDarurIntroCutscene.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// One taunt of two lines. Both actors get it under the same id, "taunt_intro", which lets said()
// collect the whole conversation with one filter.
ValueMap introTaunt(const char* first, const char* second)
{
    return ValueMap{{"key", Value("taunt")}, {"id", Value("taunt_intro")}, {"type", Value(2)},
                    {"text", Value(ValueVector{Value(first), Value(second)})}};
}

// Bench for the opening. king() carries the scene skill and has to be placed; ally() is optional
// and is reached through his object id. The tests start the skill themselves, step through its
// 17.75 s and compare the traced frames with the timeline.
class BQSkillBossDarurIntroCutsceneGLTest : public bqtest::SkillBench {
protected:
    void SetUp() override
    {
        SkillBench::SetUp();
        // The names both actors are given below. "charingGreenIdle" is the idle the ally should
        // end with.
        for (const char* name : {"idle", "taunt", "loopIn", "loop", "loopEnd", "charingGreenIdle"}) addAnimation(name, 3);
        _start = engine::Director::getInstance()->getTotalFrames();
    }

    BQUnit* king()
    {
        const ValueMap intro{{"key", Value("boss_darur_intro_cutscene")}, {"id", Value("intro")}, {"type", Value(2)}};
        return placeUnit(withAnimations(withSkills(ValueMap{{"health", Value(500)}, {"walk_type", Value(2)}},
                                                   {Value(intro), Value(introTaunt("KING_1", "KING_2"))}),
                                        {"idle", "taunt"}),
                         Vec2(700.0f, 500.0f));
    }
    // Besides his two lines the ally has a fight taunt with a 30 s cooldown, which the scene is
    // expected to re-arm at its end.
    BQUnit* ally()
    {
        const ValueMap fight{{"key", Value("taunt")}, {"id", Value("taunt_fight")}, {"type", Value(2)},
                             {"cooldown", Value(30.0f)}, {"text", Value(ValueVector{Value("FIGHT_1")})}};
        BQUnit* unit = placeUnit(withAnimations(withSkills(ValueMap{{"health", Value(500)}, {"walk_type", Value(2)}},
                                                           {Value(introTaunt("ALLY_1", "ALLY_2")), Value(fight)}),
                                                {"idle", "loopIn", "loop", "loopEnd", "charingGreenIdle"}),
                                 Vec2(300.0f, 500.0f));
        // The test without the ally does not call this method, so the id is then unknown to the
        // level.
        entities()->registerObjectId("dizezu", unit);
        return unit;
    }
    // Frames of the scene skill's own events, matched by the whole text and counted from _start.
    std::vector<int> framesOf(const std::string& event) const
    {
        std::vector<int> frames;
        for (const BQSkillTraceEntry& entry : trace()) {
            if (entry.skillId == "intro" && entry.event == event) frames.push_back(static_cast<int>(entry.frame - _start));
        }
        return frames;
    }
    // The lines in the order they were spoken, whoever spoke them. The prefix test leaves out the
    // taunts' other events.
    std::vector<std::string> said() const
    {
        std::vector<std::string> lines;
        for (const BQSkillTraceEntry& entry : trace()) {
            if (entry.skillId == "taunt_intro" && entry.event.compare(0, 4, "say ") == 0) lines.push_back(entry.event);
        }
        return lines;
    }
    // Compares frame lists with one frame of tolerance. The size assertion returns from this
    // helper before the loop could index past the end of a shorter list; the calling test itself
    // goes on.
    static void expectNear(const std::vector<int>& frames, const std::vector<int>& expected)
    {
        ASSERT_EQ(frames.size(), expected.size());
        for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_LE(std::abs(frames[i] - expected[i]), 1) << i;
    }
    bool interfaceHidden() const { return scene()->getGUILayer()->getHud()->isHiding(); }

    unsigned int _start = 0;
};

TEST_F(BQSkillBossDarurIntroCutsceneGLTest, KingThenAllySayTwoLinesEachAndTheAllyEndsChargedWithHisFightTauntReArmed)
{
    // The camera check at the end holds for such a frame only, since on a narrow one the camera
    // turns to the speakers.
    ASSERT_FALSE(BQUtils::isNarrowerThan4by3()) << "the bench frame is 4:3 or wider";
    BQUnit* dizezu = ally();
    BQUnit* darur = king();
    BQSkill* fight = dizezu->getSkill("taunt_fight");
    ASSERT_NE(fight, nullptr);
    // With the cooldown cleared first, any time left on it later must come from the scene.
    fight->clearCooldown();
    const Vec2 camera = scene()->getCamera()->getPosition();

    _start = engine::Director::getInstance()->getTotalFrames();
    darur->startOrQueueSkill(darur->getSkill("intro"));
    EXPECT_TRUE(interfaceHidden());
    std::string idleAt16 = "";
    // Stepped singly so that two moments can be looked at on the way: frame 970 lies 5 before
    // 16.25 s (975), and frame 1060 lies 5 before 17.75 s (1065).
    for (int frame = 1; frame <= 1100; ++frame) {
        stepFrames(1);
        if (frame == 970) {
            idleAt16 = dizezu->getIdleAnimation();
            EXPECT_LE(fight->getRemainingCooldown(), 0.0f) << "not re-armed before 16.25 s";
        }
        if (frame == 1060) {
            EXPECT_NE(scene()->getCoverLayer(), nullptr) << "still covered just before 17.75 s";
        }
    }

    EXPECT_EQ(said(), (std::vector<std::string>{"say KING_1", "say KING_2", "say ALLY_1", "say ALLY_2"}));
    // These are 0.75, 4.75, 9.25 and 13.25 s.
    expectNear(framesOf("next line"), {45, 285, 555, 795});
    // Each line is hidden 180 frames after it appeared: 45 + 180 = 225, and so on to 795 + 180 =
    // 975.
    expectNear(framesOf("hide line"), {225, 465, 735, 975});
    expectNear(framesOf("interface back"), {1065});
    EXPECT_FALSE(interfaceHidden());
    EXPECT_NE(idleAt16, "charingGreenIdle");
    EXPECT_EQ(dizezu->getIdleAnimation(), "charingGreenIdle");
    // The loop ends at frame 1100, about 2.1 s after the re-arming, so roughly 27.9 of the 30 s
    // should remain.
    EXPECT_GT(fight->getRemainingCooldown(), 25.0f) << "re-armed at 16.25 s";
    EXPECT_EQ(scene()->getCamera()->getPosition(), camera) << "a 4:3 frame keeps its camera";
}

TEST_F(BQSkillBossDarurIntroCutsceneGLTest, OnANarrowFrameTheCameraTurnsToTheKingThenToTheAlly)
{
    const bqtest::NarrowFrame frame;
    ASSERT_TRUE(frame.isNarrow());
    PanZoomLayer* camera = scene()->getCamera();
    // Both halves, from x -1536 to 512, with the camera at the right-hand limit. It therefore
    // starts away from the king's view and has room to turn.
    camera->setPanBounds(engine::Rect(-1536.0f, -384.0f, 2048.0f, 768.0f));
    camera->setPositionClamped(Vec2(512.0f, camera->getPositionY()));
    const float start = camera->getPositionX();
    ally();
    BQUnit* darur = king();
    darur->startOrQueueSkill(darur->getSkill("intro"));
    // Frame 107: the first line comes at 45 and the further 62 frames leave the turn a little over
    // a second to complete.
    stepFrames(45 + 62);
    const float atKing = camera->getPositionX();
    stepFrames(240 + 30 + 62);
    const float atAlly = camera->getPositionX();
    // Without this the next check could pass with a camera that never moved because it already
    // stood there.
    EXPECT_GT(std::abs(start - atKing), 100.0f) << "it turned";
    EXPECT_NEAR(atKing, camera->getPosShowing("s16-a-left", "middle").x, 0.5f);
    EXPECT_NEAR(atAlly, camera->getPosShowing("s16-a-right", "middle").x, 0.5f);
}

TEST_F(BQSkillBossDarurIntroCutsceneGLTest, ADummyStartLeavesTheInterfaceAndStartsNoTimeline)
{
    ally();
    BQUnit* darur = king();
    BQSkill* intro = darur->getSkill("intro");
    intro->setDummy(true);
    // start() is called directly, so that the skill's own handling of a dummy is tested and not
    // whether the unit would have started it.
    intro->start();
    EXPECT_FALSE(interfaceHidden());
    // 400 frames reach past the first two lines, due at 45 and 285, so a timeline that had started
    // would show in the trace.
    stepFrames(400);
    EXPECT_TRUE(framesOf("next line").empty());
    EXPECT_TRUE(said().empty());
    EXPECT_FALSE(interfaceHidden());
}

// The timeline keeps its full length: the interface comes back at frame 1065 as it does with the
// ally, and his two lines are simply not spoken.
TEST_F(BQSkillBossDarurIntroCutsceneGLTest, WithoutTheAllyTheKingStillSpeaksAndTheSceneStillEnds)
{
    BQUnit* darur = king();
    _start = engine::Director::getInstance()->getTotalFrames();
    darur->startOrQueueSkill(darur->getSkill("intro"));
    stepFrames(1100);
    EXPECT_EQ(said(), (std::vector<std::string>{"say KING_1", "say KING_2"}));
    expectNear(framesOf("interface back"), {1065});
    EXPECT_FALSE(interfaceHidden());
}

} // namespace
