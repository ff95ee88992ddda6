/*
 * Drives a hero's portrait inside a running level and checks what the player sees and what reaches
 * the hero. The fixture writes small settings files, and start() runs the scene once, sets the
 * saved level and xp, then spawns a hero, which brings its own portrait. Tests call the portrait
 * directly, send touches through the window's view, or go through the scene and its GUI layer,
 * then step frames by hand and read positions, bars and selection. The scene, hero, portrait and
 * sound recorder are shared through fixture fields, so start() has to come before any other
 * helper.
 */
#include "game/gui/BQHeroPortrait.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/platform/GLView.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQTouchTarget.h"
#include "game/gui/BQLayerGUI.h"
#include "tests/game/gui/GuiWidgetGLTest.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Turns plain ints into the list value that the settings files hold, keeping their order.
Value numbers(const std::vector<int>& values)
{
    ValueVector list;
    for (int value : values) list.emplace_back(value);
    return Value(list);
}

// A level scene with one hero type, "knight" (a free walker that can be moved, with a portrait), whose
// experience table has an empty span from level 3 to 4.
class BQHeroPortraitGLTest : public bqtest::GuiWidgetGLTest {
protected:
    void SetUp() override
    {
        // The base fixture has to be set up before the font and settings files are written, and
        // start() relies on those files being in place.
        GuiWidgetGLTest::SetUp();
        writeFont();
        const ValueMap knight{{"type", Value("BQ7_HERO_VERUK")}, {"unit", Value("knight")},
                              {"starting_level", Value(1)}};
        // Entry n-1 is the xp at which level n begins: level 2 runs from 100 to 200, while levels
        // 3 and 4 both begin at 200. The tenth entry is the last, so level 10 has no next
        // threshold to measure against.
        const ValueMap heroes{{"characters", Value(ValueVector{Value(knight)})},
                              {"level_xp", numbers({0, 100, 200, 200, 500, 800, 1200, 1700, 2300, 3000})}};
        writeAssetPlist("metagame_settings.plist", {{"heroes", Value(heroes)}});
        const ValueMap hero{{"is_hero", Value(true)},
                            {"health", Value(200)},
                            {"walk_type", Value(3)},
                            {"can_be_moved", Value(true)},
                            {"portrait", Value(ValueMap{{"background", Value("hero_face.png")}})}};
        // A copy of the knight without its health entry, so its full health is 0 and the health
        // bar has nothing to divide by.
        ValueMap ghost = hero;
        ghost.erase("health");
        // What the knight turns into: no portrait of its own, half the health.
        const ValueMap beast{{"health", Value(100)}, {"walk_type", Value(3)}};
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"knight", Value(hero)}, {"ghost_knight", Value(ghost)},
                                                  {"beast", Value(beast)}})}});
        // The door's animation needs just two frames. start() loads this file before spawning the
        // hero, since the portrait is made together with the hero.
        writeAssetPlist(
            "portraits_hero_doors_animations.plist",
            {{"animations", Value(ValueMap{{"door_run", Value(ValueMap{{"prefix", Value("door")},
                                                                       {"fromIndex", Value(1)},
                                                                       {"toIndex", Value(2)}})}})}});
    }

    // The scene, the frames and the door's animation; then the hero at level and xp, which makes its portrait.
    void start(int level = 1, int xp = 0, const std::string& key = "knight")
    {
        // The scene, frames and sound recorder are set up on the first call only. Later calls in
        // the same test spawn another hero into the same level and point hero and portrait at the
        // newest pair.
        if (scene == nullptr) {
            scene = runGameplayScene(1);
            loadFrames();
            BQUtils::loadAnimationFile("portraits_hero_doors_animations.plist");
            // Installed before the portrait exists, so every sound the portrait plays is recorded
            // in order.
            sounds = bqtest::RecordingSoundEngine::install();
            // The level's own interface slides in first, before there is a portrait.
            bqtest::runFrames(1, 0.0f);
            bqtest::runFrames(7, 0.1f);
        }
        // Level and xp go in before the spawn because the new portrait takes its first label and
        // bar values from them. Index 0 is the knight, the only character in the settings.
        BQGameHeroes::getInstance()->setLevel(0, level);
        BQGameHeroes::getInstance()->setXp(0, xp);
        hero = spawn(key, Vec2(300, 300), 1);
        ASSERT_NE(hero, nullptr);
        portrait = hero->getHeroPortrait();
        ASSERT_NE(portrait, nullptr);
    }

    // Slides the portrait fully in. The zero-length frame lets the new slide begin at time zero,
    // so the 0.3 s that follow cover it whole. Taps aim at the shown position, so tests that tap
    // call this first.
    void shown()
    {
        portrait->show();
        bqtest::runFrames(1, 0.0f);
        bqtest::runFrames(3, 0.1f);
    }

    // A finger down and up on a screen point (y up), as the window hands touches over.
    static void tap(const Vec2& point)
    {
        // Screen points here count y upwards while the view takes it from the top, so y is
        // flipped: in a window 768 high, y 53 is passed as 715. Both calls use the same id, which
        // makes them one finger going down and up.
        engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
        const intptr_t id = 1;
        float x = point.x;
        float y = engine::Director::getInstance()->getWinSize().height - point.y;
        view->handleTouchesBegin(1, &id, &x, &y);
        view->handleTouchesEnd(1, &id, &x, &y);
    }
    void tapPortrait() { tap(portrait->getShownPosition()); }

    BQGameObject* selected() const { return scene->getGUILayer()->getSelectedObject(); }
    // The portrait's basic scale: 0.9 on screens with a diagonal above 7 inches, 1 on smaller
    // ones. Expected positions are derived from it, so the tests hold on either size.
    float rule() const { return BQUtils::getScreenDiagonalInches() > 7.0f ? 0.9f : 1.0f; }

    bqtest::RecordingSoundEngine* sounds = nullptr;
    BQUnit* hero = nullptr;
    BQHeroPortrait* portrait = nullptr;
};

TEST_F(BQHeroPortraitGLTest, ThePortraitWaitsBelowTheBottomLeftCornerWithItsDoorBackground)
{
    start();
    const float scale = rule();
    EXPECT_FLOAT_EQ(portrait->getScale(), scale);
    // Offsets are scaled first and then rounded to whole points. At scale 1 the portrait is shown
    // at (55, 53) and waits at (55, -47), 100 lower.
    const Vec2 shownAt(std::round(55 * scale), std::round(53 * scale));
    EXPECT_EQ(portrait->getShownPosition(), shownAt);
    EXPECT_EQ(portrait->getPosition(), shownAt + Vec2(0, -100));
    EXPECT_EQ(portrait->getParent(), scene->getGUILayer());
    EXPECT_EQ(portrait->getHero(), hero);

    BQGameObject* doorBackground = portrait->getDoorBackground();
    ASSERT_NE(doorBackground, nullptr);
    // The door background is a sibling of the portrait in the GUI layer, not its child, so it has
    // to be scaled, placed and moved separately. Z order -1 draws it behind.
    EXPECT_EQ(doorBackground->getParent(), scene->getGUILayer());
    EXPECT_EQ(doorBackground->getLocalZOrder(), -1);
    EXPECT_FLOAT_EQ(doorBackground->getScale(), scale);
    EXPECT_EQ(doorBackground->getPosition(), portrait->getPosition());
    EXPECT_TRUE(doorBackground->isVisible());

    EXPECT_TRUE(portrait->getBackground()->isFrameDisplayed(
        engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("hero_face.png")));
    EXPECT_EQ(portrait->getBackground()->getLocalZOrder(), -1);
    EXPECT_EQ(portrait->getBackground()->getAnchorPoint(), Vec2(0, 0));
    EXPECT_FALSE(portrait->getSelectedFrame()->isVisible());
    EXPECT_FALSE(portrait->getRespawnProgress()->isVisible());
    EXPECT_FALSE(portrait->getRespawnCover()->isVisible());
    // Midpoint (0.5, 0) with change rate (0, 1) makes the respawn bar shrink only in height,
    // towards its bottom edge.
    EXPECT_EQ(portrait->getRespawnProgress()->getMidpoint(), Vec2(0.5f, 0));
    EXPECT_EQ(portrait->getRespawnProgress()->getBarChangeRate(), Vec2(0, 1));
    EXPECT_EQ(portrait->getHealthBar()->getPosition(), Vec2(38, 21));
    EXPECT_EQ(portrait->getXpBar()->getPosition(), Vec2(38, 14));
    engine::Label* level = portrait->getLevelLabel();
    EXPECT_EQ(level->getString(), "1");
    EXPECT_EQ(level->getPosition(), Vec2(25, 20));
    EXPECT_EQ(level->getTTFConfig().fontFilePath, "fonts/Comic_Book.ttf");
    EXPECT_FLOAT_EQ(level->getTTFConfig().fontSize, 14.0f);
    EXPECT_EQ(level->getHorizontalAlignment(), engine::TextHAlignment::CENTER);
    // The door exists from the start but stays hidden until the hero is locked.
    ASSERT_NE(portrait->getDoor(), nullptr);
    EXPECT_FALSE(portrait->getDoor()->isVisible());
    EXPECT_FALSE(portrait->isLocked());
}

TEST_F(BQHeroPortraitGLTest, ItSlidesInAndOutWithItsDoorBackgroundAndHidesLowerThanItStarts)
{
    start();
    const Vec2 start = portrait->getPosition();
    portrait->show();
    bqtest::runFrames(1, 0.0f);
    // 0.1 s leaves the slide partly done, so the second show() meets a moving portrait. The
    // further 0.15 s completes 0.25 s in total, which would be too short had the slide started
    // over.
    bqtest::runFrames(1, 0.1f);
    const Vec2 midway = portrait->getPosition();
    EXPECT_GT(midway.y, start.y);
    portrait->show();
    EXPECT_EQ(portrait->getPosition(), midway) << "a second show does not restart the slide";
    bqtest::runFrames(1, 0.15f);
    EXPECT_EQ(portrait->getPosition(), portrait->getShownPosition());
    EXPECT_EQ(portrait->getDoorBackground()->getPosition(), portrait->getShownPosition());

    portrait->hide();
    bqtest::runFrames(1, 0.0f);
    bqtest::runFrames(3, 0.1f);
    // Hiding goes 110 below the shown position, whereas a new portrait waits only 100 below it.
    EXPECT_EQ(portrait->getPosition(), portrait->getShownPosition() + Vec2(0, -110));
    EXPECT_EQ(portrait->getDoorBackground()->getPosition(), portrait->getShownPosition() + Vec2(0, -110));
    portrait->show();
    bqtest::runFrames(1, 0.0f);
    bqtest::runFrames(3, 0.1f);
    EXPECT_EQ(portrait->getPosition(), portrait->getShownPosition()) << "shown again after a hide";
}

TEST_F(BQHeroPortraitGLTest, OnAnIPhoneWithASafeAreaItIsSmallerFurtherLeftAndHasNoDoorBackground)
{
    // The device name and the safe-area view both have to be in place before start(), because the
    // portrait works out its scale and position when it is made.
    setenv("BQ_DEVICE_NAME", "iPhone10,3", 1);
    bqtest::SafeAreaGLView::attach(engine::Size(1024, 768), engine::Rect(44, 21, 936, 747));
    start();
    const float scale = rule() * 0.85f;
    EXPECT_FLOAT_EQ(portrait->getScale(), scale);
    // The offsets start from the safe area's corner (44, 21). With a scale of 0.85, x is 44 +
    // 39.95, rounded to 84, less 25, giving 59; y is 21 + 22.95, rounded to 44. The 25 is taken
    // off after rounding and is not scaled.
    EXPECT_EQ(portrait->getShownPosition(), Vec2(std::round(44 + 47 * scale) - 25, std::round(21 + 27 * scale)));
    EXPECT_FALSE(portrait->getDoorBackground()->isVisible());
}

TEST_F(BQHeroPortraitGLTest, ATapSelectsTheHeroAndASecondTapWhileItWaitsForAMovePointClearsTheSelection)
{
    start();
    shown();
    tapPortrait();
    EXPECT_EQ(selected(), hero);
    // Selecting the hero does two things: the GUI layer holds it as the selected object, and the
    // touch target waits for a destination. The second tap has to undo both.
    EXPECT_TRUE(BQTouchTarget::getInstance()->isTarget(hero)) << "a movable hero waits for its move point";
    EXPECT_TRUE(portrait->getSelectedFrame()->isVisible());
    // Lets the first bounce run out, so that the second tap starts one of its own and its sound is
    // recorded separately.
    bqtest::runFrames(1, 0.0f);
    bqtest::runFrames(4, 0.05f);

    tapPortrait();
    EXPECT_EQ(selected(), nullptr);
    EXPECT_FALSE(BQTouchTarget::getInstance()->isTarget(hero));
    EXPECT_FALSE(portrait->getSelectedFrame()->isVisible());
    bqtest::runFrames(1, 0.0f);
    bqtest::runFrames(4, 0.05f);
    EXPECT_EQ(sounds->played, (std::vector<std::string>{"selection_sound", "selection_sound"}));
    EXPECT_FLOAT_EQ(portrait->getScale(), portrait->getPortraitScale()) << "back from the bounce";
}

TEST_F(BQHeroPortraitGLTest, ADeadHerosPortraitOnlyBounces)
{
    start();
    shown();
    // The tap is still taken by the portrait of a dead hero, but neither the selection nor the
    // touch target may change.
    hero->kill(false, false, nullptr);
    ASSERT_TRUE(hero->isDead());
    tapPortrait();
    EXPECT_EQ(selected(), nullptr);
    EXPECT_FALSE(BQTouchTarget::getInstance()->isTarget(hero));
    bqtest::runFrames(1, 0.0f);
    // 0.04 s is early enough to catch the growing half of the bounce; the 0.15 s below carry it
    // further to show that the sound does not repeat.
    bqtest::runFrames(1, 0.04f);
    EXPECT_GT(portrait->getScale(), portrait->getPortraitScale()) << "the bounce grows first";
    EXPECT_EQ(sounds->played, std::vector<std::string>{"selection_sound"}) << "the sound starts with the bounce";
    bqtest::runFrames(3, 0.05f);
    EXPECT_EQ(sounds->played, std::vector<std::string>{"selection_sound"}) << "once";
}

TEST_F(BQHeroPortraitGLTest, ALockedPortraitLetsTapsThroughAndItsHeroCannotBeSelected)
{
    start();
    shown();
    int below = 0;
    // Stands in for whatever lies under the portrait. It counts the touches that get to it and
    // returns false, so it never claims one.
    auto* catcher = engine::EventListenerTouchOneByOne::create();
    catcher->onTouchBegan = [&below](engine::Touch*, engine::Event*) {
        ++below;
        return false;
    };
    // Fixed priority 1 places the catcher after the portrait's own listener, so it hears only
    // touches that the portrait did not keep.
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(catcher, 1);

    tapPortrait();
    EXPECT_EQ(below, 0) << "an open portrait keeps its taps";
    // Undoes what the open portrait's tap selected; otherwise the empty selection expected after
    // the locked tap would prove nothing.
    scene->selectObject(nullptr);
    BQTouchTarget::getInstance()->clear();

    portrait->lockHero();
    EXPECT_TRUE(portrait->isLocked());
    EXPECT_TRUE(portrait->getDoor()->isVisible());
    EXPECT_FALSE(hero->canBeSelected());
    // Bars and level label are hidden through opacity rather than visibility, and opening the door
    // brings them back to 255.
    EXPECT_EQ(portrait->getHealthBar()->getOpacity(), 0);
    EXPECT_EQ(portrait->getXpBar()->getOpacity(), 0);
    EXPECT_EQ(portrait->getLevelLabel()->getOpacity(), 0);
    tapPortrait();
    EXPECT_EQ(below, 1) << "the tap falls through";
    EXPECT_EQ(selected(), nullptr);
    // A fixed-priority listener belongs to no node, and this one refers to the local counter, so
    // it has to go before the test returns.
    engine::Director::getInstance()->getEventDispatcher()->removeEventListener(catcher);
}

TEST_F(BQHeroPortraitGLTest, UnlockingWithoutAPointOpensTheDoorWithoutMovingTheHero)
{
    start();
    shown();
    portrait->lockHero();
    const Vec2 rally = hero->getMoveTarget();
    // The zero point means that no destination is given: the door opens, but the hero keeps its
    // move target.
    portrait->unlockHero(Vec2(0, 0));
    // Unlocking has two stages. The locked flag drops at once, while the hero stays unselectable
    // until the door animation ends, which the 20 frames of 0.05 s leave time for.
    EXPECT_FALSE(portrait->isLocked());
    EXPECT_FALSE(hero->canBeSelected()) << "not while the door opens";
    bqtest::runFrames(1, 0.0f);
    bqtest::runFrames(20, 0.05f);
    EXPECT_EQ(portrait->getDoor(), nullptr);
    EXPECT_TRUE(hero->canBeSelected());
    EXPECT_EQ(hero->getMoveTarget(), rally);
    EXPECT_FALSE(hero->isMoving());
    EXPECT_EQ(portrait->getHealthBar()->getOpacity(), 255);
    EXPECT_EQ(portrait->getLevelLabel()->getOpacity(), 255);
    // The door is the portrait's only child of this type, so finding none shows that it was
    // removed from the tree and not just hidden.
    for (engine::Node* child : portrait->getChildren()) {
        EXPECT_EQ(dynamic_cast<BQGameObject*>(child), nullptr) << "the door is gone";
    }
    // A real point this time, so an unchanged target shows that the call was ignored and not
    // merely given nowhere to go.
    portrait->unlockHero(Vec2(500, 300));
    EXPECT_EQ(hero->getMoveTarget(), rally) << "an open portrait has nothing to unlock";
}

TEST_F(BQHeroPortraitGLTest, UnlockingWithAPointSendsTheHeroThere)
{
    start();
    portrait->lockHero();
    // The move target is set within the call itself; no frame has to run and the door need not
    // finish opening.
    portrait->unlockHero(Vec2(420, 310));
    EXPECT_EQ(hero->getMoveTarget(), Vec2(420, 310));
}

// A level-10 hero is full whatever its xp; an empty span of the table, or a hero without health, shows an
// empty bar instead of dividing by nothing.
TEST_F(BQHeroPortraitGLTest, TheBarsFollowTheHeroAndNeverDivideByAnEmptySpan)
{
    const struct {
        int level;
        int xp;
        // The share is xp past the level's start over the level's span. Level 4 with 350 gives
        // (350 - 200) / (500 - 200) = 0.5. Level 2 with 250 would give 1.5 and is capped at 1.
        // Level 3 has a span of 200 - 200 = 0 and shows 0.
        float scale;
    } cases[] = {{1, 50, 0.5f}, {2, 150, 0.5f}, {2, 250, 1.0f}, {3, 200, 0.0f}, {10, 0, 1.0f}, {4, 350, 0.5f}};
    for (const auto& c : cases) {
        start(c.level, c.xp);
        EXPECT_FLOAT_EQ(portrait->getXpBar()->getScaleX(), c.scale) << "level " << c.level << " xp " << c.xp;
        EXPECT_EQ(portrait->getLevelLabel()->getString(), std::to_string(c.level));
    }
    // Acts on the hero from the last pass: 200 - 150 leaves 50, and 50 / 200 is 0.25. Healing by
    // 500 stops at full health, so the bar ends at 1.
    hero->receiveDamage(150, 3, 0, nullptr);
    EXPECT_FLOAT_EQ(portrait->getHealthBar()->getScaleX(), 0.25f);
    hero->heal(500);
    EXPECT_FLOAT_EQ(portrait->getHealthBar()->getScaleX(), 1.0f);

    start(1, 0, "ghost_knight");
    portrait->updateHealthBar();
    EXPECT_FLOAT_EQ(portrait->getHealthBar()->getScaleX(), 0.0f) << "full health 0";
}

TEST_F(BQHeroPortraitGLTest, ARespawnOfTenSecondsDrainsTheCoverInTenSeconds)
{
    start();
    // Selected first, so there is a visible frame for the respawn display to take away.
    hero->select();
    EXPECT_TRUE(portrait->getSelectedFrame()->isVisible());
    portrait->showRespawn(10.0f);
    EXPECT_FALSE(portrait->getSelectedFrame()->isVisible());
    EXPECT_TRUE(portrait->getRespawnCover()->isVisible());
    EXPECT_TRUE(portrait->getRespawnProgress()->isVisible());
    bqtest::runFrames(1, 0.0f);
    EXPECT_FLOAT_EQ(portrait->getRespawnProgress()->getPercentage(), 100.0f);
    // 50 frames of 0.1 s are half of the ten seconds, hence about 50 percent. Another 49 reach 9.9
    // s with a little still left, and two more pass the end, where the value stays at 0.
    bqtest::runFrames(50, 0.1f);
    EXPECT_NEAR(portrait->getRespawnProgress()->getPercentage(), 50.0f, 0.5f);
    bqtest::runFrames(49, 0.1f);
    EXPECT_GT(portrait->getRespawnProgress()->getPercentage(), 0.0f);
    bqtest::runFrames(2, 0.1f);
    EXPECT_FLOAT_EQ(portrait->getRespawnProgress()->getPercentage(), 0.0f);
    // The cover does not vanish by itself when the time has run out; hideRespawn() takes it away.
    portrait->hideRespawn();
    EXPECT_FALSE(portrait->getRespawnCover()->isVisible());
    EXPECT_FALSE(portrait->getRespawnProgress()->isVisible());
}

// The portrait holds its hero without a reference: the hero leaving the level must not leave it dangling.
TEST_F(BQHeroPortraitGLTest, AHeroLeavingTheLevelLeavesAPortraitThatOnlyBounces)
{
    start();
    shown();
    // Once the hero has left and a frame has run, getHero() returns null. Every call below then
    // runs without a hero and has to be harmless; the one recorded sound comes from the tap.
    hero->removeUnit(false);
    bqtest::runFrames(1, 0.0f);
    EXPECT_EQ(portrait->getHero(), nullptr);
    tapPortrait();
    portrait->updateHealthBar();
    portrait->updateXpBar();
    portrait->lockHero();
    portrait->unlockHero(Vec2(10, 10));
    bqtest::runFrames(1, 0.0f);
    bqtest::runFrames(4, 0.05f);
    EXPECT_EQ(sounds->played, std::vector<std::string>{"selection_sound"});
    EXPECT_EQ(selected(), nullptr);
}

} // namespace

namespace {

TEST_F(BQHeroPortraitGLTest, TheLevelsInterfaceSlidesPausesAndUnlocksThePortraitOfItsHero)
{
    start();
    BQLayerGUI* gui = scene->getGUILayer();
    // No test code links the two: spawning the hero is enough for the GUI layer to know its
    // portrait, which the scene's calls below depend on.
    EXPECT_EQ(gui->getHeroPortrait(), portrait) << "the hero handed its portrait over";
    EXPECT_EQ(portrait->getParent(), gui);
    scene->showGUI();
    bqtest::runFrames(1, 0.0f);
    bqtest::runFrames(3, 0.1f);
    EXPECT_EQ(portrait->getPosition(), portrait->getShownPosition());

    scene->hideGUI();
    bqtest::runFrames(1, 0.0f);
    // Stops 0.1 s into the slide, so there is movement left to freeze. After resuming, the same
    // slide finishes at the hidden position, 110 below.
    bqtest::runFrames(1, 0.1f);
    gui->pauseGUI();
    const Vec2 paused = portrait->getPosition();
    bqtest::runFrames(3, 0.1f);
    EXPECT_EQ(portrait->getPosition(), paused) << "paused with the interface";
    gui->resumeGUI();
    bqtest::runFrames(3, 0.1f);
    EXPECT_EQ(portrait->getPosition(), portrait->getShownPosition() + Vec2(0, -110));

    scene->showHeroAndPowers();
    bqtest::runFrames(1, 0.0f);
    bqtest::runFrames(3, 0.1f);
    EXPECT_EQ(portrait->getPosition(), portrait->getShownPosition());

    // The scene's lock and unlock calls reach the same portrait, and the point is passed on to the
    // hero as its move target.
    scene->lockHeroPortrait();
    EXPECT_TRUE(portrait->isLocked());
    scene->unlockHeroPortrait(Vec2(420, 310));
    EXPECT_FALSE(portrait->isLocked());
    EXPECT_EQ(hero->getMoveTarget(), Vec2(420, 310));
}

} // namespace

namespace {

TEST_F(BQHeroPortraitGLTest, ExperienceLevelsAndATransformationReachThePortrait)
{
    start(1, 0);
    hero->addExperience("strike", 50.0f);
    // Works from the experience the hero really holds, not from the amounts passed in. A hero
    // holding 170 at level 2 would give (170 - 100) / (200 - 100) = 0.7.
    const auto xpShare = [this](int levelXp, int nextXp) {
        return static_cast<float>(hero->getExperience() - levelXp) / static_cast<float>(nextXp - levelXp);
    };
    // xpShare is given the thresholds of one particular level, so the level has to be certain
    // before the bar is compared.
    ASSERT_EQ(hero->getLevel(), 1);
    ASSERT_GT(hero->getExperience(), 0);
    EXPECT_FLOAT_EQ(portrait->getXpBar()->getScaleX(), xpShare(0, 100));
    hero->addExperience("strike", 120.0f);
    ASSERT_EQ(hero->getLevel(), 2) << "experience " << hero->getExperience();
    EXPECT_EQ(portrait->getLevelLabel()->getString(), "2");
    EXPECT_FLOAT_EQ(portrait->getXpBar()->getScaleX(), xpShare(100, 200));

    // The swap returns a new unit that still has to be added to the level. The beast has no
    // portrait settings, so it takes over the hero's existing portrait.
    BQUnit* beast = hero->swapUnit("beast", nullptr, false, false);
    ASSERT_NE(beast, nullptr);
    scene->getEntitiesLayer()->addEntity(beast, nullptr);
    EXPECT_EQ(portrait->getHero(), beast);
    EXPECT_EQ(beast->getHeroPortrait(), portrait);
    beast->receiveDamage(25, 3, 0, nullptr);
    // Measured against the beast's own full health: 75 / 100. Against the knight's 200 it would
    // come out differently.
    EXPECT_FLOAT_EQ(portrait->getHealthBar()->getScaleX(), 0.75f);
    // The old hero leaves after the handover, so its leaving must clear the portrait's link only
    // if the portrait still points to it.
    hero->removeUnit(false);
    bqtest::runFrames(1, 0.0f);
    EXPECT_EQ(portrait->getHero(), beast) << "the old hero leaving takes nothing from the portrait";
}

} // namespace
