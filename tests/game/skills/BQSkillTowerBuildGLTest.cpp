/*
 * Places a tower whose build skill lasts 1.5 s and steps the scene frame by frame, checking what a
 * player would see while it is built and once it stands. The fixture supplies the bar's sheet and
 * two animations; the tests then ask the tower for its state, the skill for its bar and the scene
 * for the owner of an open menu. The skill shows nothing until the first step, so its bar and
 * animation can be checked only after a stepFrames call.
 */
#include "game/skills/BQSkillTowerBuild.h"

#include "engine/foundation/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQLayerIngameGUI.h"
#include "tests/game/support/SkillBench.h"
#include "tests/game/support/Taps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// A tower on holder 0 that builds for 1.5 s with a bar 60 points above its anchor; animations "idle" 2 and
// "build" 4 frames of 0.033 s.
class BQSkillTowerBuildGLTest : public bqtest::SkillBench {
protected:
    void SetUp() override
    {
        SkillBench::SetUp();
        // The sheet is written first because the next line loads it by its file name.
        writeSheet("buildbar.plist", "buildbar.png", {{"buildbar_bg.png", 52, 10}, {"buildbar.png", 48, 6}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("buildbar.plist");
        addAnimation("idle", 2);
        addAnimation("build", 4);
    }

    static ValueMap buildSkill(bool bar)
    {
        ValueMap skill{{"key", Value("build")}, {"animation", Value("build")}, {"duration", Value(1.5f)}};
        if (bar) skill["bar"] = Value(ValueMap{{"position", bqtest::point(0, 60)}});
        return skill;
    }

    BQTower* placeBuilding(bool bar = true)
    {
        ValueMap settings = withAnimations({}, {"idle", "build"});
        // With a quickmenu, even an empty one, the tap after the build can open a menu, so the
        // null owner seen during the build comes from the building and not from missing settings.
        settings["quickmenu"] = Value(ValueMap{{"items", Value(ValueVector{})}});
        return placeTower(withSkills(settings, {Value(buildSkill(bar))}), 0);
    }

    static BQSkillTowerBuild* buildOf(BQTower* tower)
    {
        return dynamic_cast<BQSkillTowerBuild*>(tower->getSkillByKey("build"));
    }

    static void tap(BQTower* tower) { bqtest::tapAnchor(tower); }

    BQGameObject* menuOwner() const { return scene()->getIngameGUILayer()->getQuickMenuOwner(); }
};

TEST_F(BQSkillTowerBuildGLTest, TheBarFillsOverTheBuildAndTheContentComesAtItsEnd)
{
    BQTower* tower = placeBuilding();
    BQSkillTowerBuild* build = buildOf(tower);
    ASSERT_NE(build, nullptr);
    EXPECT_FALSE(tower->isOperational());
    EXPECT_FALSE(tower->canAct());
    EXPECT_EQ(build->getBarBackground(), nullptr) << "nothing shows before the tower's first step";

    stepFrames(1);
    engine::Sprite* background = build->getBarBackground();
    ASSERT_NE(background, nullptr);
    // Kept to see it leave the tower.
    background->retain();
    EXPECT_EQ(background->getParent(), tower);
    EXPECT_EQ(background->getPosition(), BQUtils::getOffsetFromAnchor(tower, Vec2(0, 60)));
    ASSERT_EQ(background->getChildren().size(), 1u);
    engine::Node* fill = background->getChildren().at(0);
    EXPECT_EQ(fill->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(fill->getPosition(), Vec2(2, 2));
    // One step is 1/60 s out of 1.5 s, about 0.011 of the build, so a fill that starts at zero is
    // still below 0.03 here.
    EXPECT_LT(fill->getScaleX(), 0.03f) << "empty at the start";
    EXPECT_EQ(shownAnimation(tower), "build");
    EXPECT_EQ(tower->getCurrentSkill(), build);

    stepFrames(45);
    EXPECT_NEAR(fill->getScaleX(), 0.5f, 0.03f) << "half full after 0.75 s";
    EXPECT_FALSE(tower->isOperational());
    tap(tower);
    EXPECT_EQ(menuOwner(), nullptr) << "a tower being built opens no menu";

    // The 45 frames stepped above count too: 1.5 s at 60 frames a second is 90, so about 45 more
    // are expected, and 120 only limits the wait.
    const int frames = stepUntil([tower] { return tower->isOperational(); }, 120);
    EXPECT_NEAR(45 + frames, 90, 2) << "built 1.5 s after the start";
    EXPECT_EQ(build->getBarBackground(), nullptr);
    EXPECT_EQ(background->getParent(), nullptr) << "the bar went with its background";
    background->release();
    EXPECT_TRUE(tower->canAct());
    EXPECT_EQ(tower->getCurrentSkill(), nullptr);
    EXPECT_TRUE(build->isDummy());
    stepFrames(2);
    EXPECT_EQ(shownAnimation(tower), "idle");
    tap(tower);
    EXPECT_EQ(menuOwner(), tower) << "right after, the menu opens";
}

TEST_F(BQSkillTowerBuildGLTest, WithoutABarOnlyTheAnimationShowsAndTheBuildEndsOnce)
{
    BQTower* tower = placeBuilding(false);
    BQSkillTowerBuild* build = buildOf(tower);
    stepFrames(1);
    EXPECT_EQ(build->getBarBackground(), nullptr);
    EXPECT_EQ(shownAnimation(tower), "build");
    ASSERT_GT(stepUntil([tower] { return tower->isOperational(); }, 120), 0);
    // A dummy never starts again, and a late second end builds nothing.
    tower->setOperational(false);
    // The flag was cleared by hand so that content built a second time would show by setting it
    // again; the 120 frames below leave room for a whole further build of 90.
    build->finish();
    stepFrames(120);
    EXPECT_FALSE(tower->isOperational());
    EXPECT_EQ(traceEvents("build"), (std::vector<std::string>{"start", "finish"}));
}

TEST_F(BQSkillTowerBuildGLTest, ATowerRemovedWhileBuildingNeverGetsItsContent)
{
    BQTower* tower = placeBuilding();
    tower->retain();
    stepFrames(30);
    tower->removeFromGame();
    stepFrames(120);
    EXPECT_FALSE(tower->isOperational());
    // The removed tower may or may not still know its skill, so both outcomes pass; what must not
    // turn up is a dummy, the state a finished build leaves behind.
    EXPECT_TRUE(buildOf(tower) == nullptr || !buildOf(tower)->isDummy());
    tower->release();
}

} // namespace
