/*
 * Checks a tower that carries two figures which take turns leaving on an attack. SetUp registers
 * the frames and puts a figure description in the settings singleton; placeTemple then builds the
 * tower from settings made in memory that refer to that description, so it relies on SetUp having
 * run. The tests step the clock by hand and read the figures through visibility, shown animation,
 * busy flags and action counts. Depending on the case, visibility follows from the absence of a
 * build skill, the end of the build, or a direct createContent call.
 */
#include "game/entities/BQTowerShaolinTemple.h"

#include "engine/scene/ActionManager.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// The actions running on the node.
long running(engine::Node* node)
{
    // The count tells a figure at rest (0) from one on its round (1), so an attack that added a
    // second run to a busy figure would show up here.
    return static_cast<long>(node->getActionManager()->getNumberOfRunningActionsInTarget(node));
}

// Temples on holder 0 whose figures come from "bench_figure.plist": "idle" 1, "out" 3 and "in" 4 frames of
// 0.033 s; the first stands at (-12, 30), the second at (14, 32).
class BQTowerShaolinTempleGLTest : public bqtest::SkillBench {
protected:
    // GoogleTest calls just this override, so the bench's own setup has to be called explicitly,
    // and before the animations are added to it.
    void SetUp() override
    {
        SkillBench::SetUp();
        addAnimation("idle", 1);
        addAnimation("build", 2);
        ValueMap animations;
        // Each name serves as animation, map key and prefix alike, which lets the tests compare
        // shownAnimation() directly with "figure_out" and the others.
        for (const auto& [name, frames] : {std::pair<const char*, int>{"figure_idle", 1}, {"figure_out", 3}, {"figure_in", 4}}) {
            addAnimation(name, frames);
            animations[name] = Value(ValueMap{{"prefix", Value(name)}});
        }
        // The key must equal the "shaolin_animation" value in placeTemple, as that string is the
        // link between the tower and these figures.
        BQGameSettings::getInstance()->animationFiles["bench_figure.plist"] =
            Value(ValueMap{{"animations", Value(animations)}});
    }

    // With built set, the tower gets a build skill of 0.5 s and starts unfinished; without it the
    // tower is ready at once. The cast yields nullptr if the type string produced another class,
    // so callers assert the result before using it.
    BQTowerShaolinTemple* placeTemple(bool built)
    {
        ValueMap settings = withAnimations({{"type", Value("shaolin_temple_level1")},
                                            {"shaolin_animation", Value("bench_figure.plist")},
                                            {"shaolin1_position", Value(ValueMap{{"x", Value(-12)}, {"y", Value(30)}})},
                                            {"shaolin2_position", Value(ValueMap{{"x", Value(14)}, {"y", Value(32)}})}},
                                           {"idle", "build"});
        if (built) {
            settings = withSkills(settings, {Value(ValueMap{{"key", Value("build")}, {"animation", Value("build")},
                                                            {"duration", Value(0.5f)}})});
        }
        return dynamic_cast<BQTowerShaolinTemple*>(placeTower(settings, 0));
    }

    static bool shows(BQGameObject* figure) { return figure->isVisible(); }
};

// The type string alone must select the temple class, so the four levels are placed with no other
// settings. They go on holder 1, which leaves holder 0 to the fully described temple that the rest
// of the test examines.
TEST_F(BQTowerShaolinTempleGLTest, EveryTempleLevelIsATempleWithTwoIdleFiguresTheSecondMirrored)
{
    for (int level = 1; level <= 4; ++level) {
        const std::string type = "shaolin_temple_level" + std::to_string(level);
        EXPECT_NE(dynamic_cast<BQTowerShaolinTemple*>(placeTower({{"type", Value(type)}}, 1)), nullptr) << type;
    }
    BQTowerShaolinTemple* temple = placeTemple(false);
    ASSERT_NE(temple, nullptr);
    BQGameObject* first = temple->getShaolin1();
    BQGameObject* second = temple->getShaolin2();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getParent(), temple);
    EXPECT_EQ(second->getParent(), temple);
    EXPECT_EQ(first->getPosition(), Vec2(-12, 30));
    EXPECT_EQ(second->getPosition(), Vec2(14, 32));
    EXPECT_FALSE(first->isFlippedX());
    EXPECT_TRUE(second->isFlippedX());
    EXPECT_EQ(shownAnimation(first), "figure_idle");
    EXPECT_EQ(shownAnimation(second), "figure_idle");
    EXPECT_FALSE(temple->isShaolin1Busy());
    EXPECT_FALSE(temple->isShaolin2Busy());
    EXPECT_TRUE(shows(first) && shows(second)) << "a ready-made temple shows its figures at once";
}

// The build lasts 0.5 s, about 30 frames. After 20 frames the temple must still be unfinished with
// its figures hidden; the wait of up to 60 more frames leaves ample room for the remaining 10 or
// so.
TEST_F(BQTowerShaolinTempleGLTest, ABuiltTempleHidesItsFiguresUntilTheBuildEnds)
{
    BQTowerShaolinTemple* temple = placeTemple(true);
    ASSERT_NE(temple, nullptr);
    EXPECT_FALSE(shows(temple->getShaolin1()));
    EXPECT_FALSE(shows(temple->getShaolin2()));
    stepFrames(20);
    EXPECT_FALSE(temple->isOperational());
    EXPECT_FALSE(shows(temple->getShaolin1())) << "still building";
    ASSERT_GT(stepUntil([&] { return temple->isOperational(); }, 60), 0);
    EXPECT_TRUE(shows(temple->getShaolin1()));
    EXPECT_TRUE(shows(temple->getShaolin2()));
}

TEST_F(BQTowerShaolinTempleGLTest, ATempleTheLevelPlacesReadyMadeShowsItsFiguresWithItsContent)
{
    // What the level loader does for a prebuilt spot: the build skill goes, the content comes at once.
    BQTowerShaolinTemple* temple = placeTemple(true);
    ASSERT_NE(temple, nullptr);
    // The temple was placed with a build skill, so its figures begin hidden. No frame is stepped
    // after createContent(), which means the figures have to appear within that call and not on a
    // later update.
    temple->removeSkill(temple->getSkillByKey("build"));
    temple->createContent();
    EXPECT_TRUE(shows(temple->getShaolin1()));
    EXPECT_TRUE(shows(temple->getShaolin2()));
}

// The first call takes the first figure, the second call two frames later takes the second, and
// the third finds both busy and must have no effect: no restart, no extra action and nothing saved
// for later.
TEST_F(BQTowerShaolinTempleGLTest, ThreeQuickAttacksSendOutTheFirstAndSecondFigureOnly)
{
    BQTowerShaolinTemple* temple = placeTemple(false);
    ASSERT_NE(temple, nullptr);
    BQGameObject* first = temple->getShaolin1();
    BQGameObject* second = temple->getShaolin2();
    temple->playShaolinAnimation();
    EXPECT_TRUE(temple->isShaolin1Busy());
    EXPECT_FALSE(temple->isShaolin2Busy());
    stepFrames(2);
    temple->playShaolinAnimation();
    temple->playShaolinAnimation();
    EXPECT_TRUE(temple->isShaolin2Busy());
    EXPECT_EQ(running(first), 1) << "the third attack must not restart the first figure";
    EXPECT_EQ(running(second), 1);

    // Out (0.1 s), away 0.3 s, in (0.133 s): hidden while away.
    std::vector<std::string> shown{shownAnimation(first)};
    bool hidden = false;
    // Starts at 2 because two frames were already stepped between the first and second attack, and
    // the total is compared with the first figure's full round.
    int frames = 2;
    // The cap of 120 frames ends the loop if the figure never becomes free; the duration check
    // below then fails instead of the test hanging.
    while (temple->isShaolin1Busy() && frames < 120) {
        stepFrames(1);
        ++frames;
        hidden = hidden || !first->isVisible();
        const std::string name = shownAnimation(first);
        // Only changes are recorded, so the list holds the order of the animations and not one
        // entry per frame.
        if (name != shown.back()) shown.push_back(name);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"figure_out", "figure_in", "figure_idle"}));
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(first->isVisible());
    // 0.099 + 0.3 + 0.132 = 0.531 s, about 32 frames. The tolerance of two frames absorbs the
    // rounding of each phase up to a whole step.
    const float round = 3 * 0.033f + 0.3f + 4 * 0.033f;
    EXPECT_NEAR(frames * kFrame, round, 2 * kFrame);
    EXPECT_TRUE(temple->isShaolin2Busy()) << "started two frames later";
    // The second figure is two frames behind the first, so three steps finish its round with one
    // to spare.
    stepFrames(3);
    EXPECT_FALSE(temple->isShaolin2Busy());
    EXPECT_EQ(running(first), 0) << "the third attack left nothing queued";
    EXPECT_EQ(shownAnimation(second), "figure_idle");

    temple->playShaolinAnimation();
    EXPECT_TRUE(temple->isShaolin1Busy()) << "a free first figure goes out again";
}

} // namespace
