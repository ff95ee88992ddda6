/*
 * Tests the boss health bar in two ways: alone on a level scene, built by make() and fed through
 * setValue(), and as part of the game, where a spawned boss creates it, hands it to the interface
 * and drives it with its health. The visible share of health is read as the horizontal scale of
 * the fill sprite. Time is stepped by hand, mostly with a zero-length frame first, so that new
 * actions have started before the measured time runs. The last tests follow the bar's ownership
 * when bosses are hurt, killed, replaced or removed.
 */
#include "game/gui/BQHealthBarBoss.h"

#include "engine/scene/ActionManager.h"
#include "engine/ui/Label.h"
#include "game/entities/BQUnit.h"
#include "game/gui/BQLayerGUI.h"
#include "tests/game/gui/GuiWidgetGLTest.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

class BQHealthBarBossGLTest : public bqtest::GuiWidgetGLTest {
protected:
    // The boss entries are written before the scene is built. They differ only in "intro_anim",
    // which decides whether the interface slides the bar in at once; both have 1000 health, so 750
    // damage leaves a quarter.
    void SetUp() override
    {
        GuiWidgetGLTest::SetUp();
        writeFont();
        writeStrings("\"BOSS_BRUTE_NAME\" = \"The Brute\";\n");
        const auto chief = [](bool intro) {
            return Value(ValueMap{{"health", Value(1000)},
                                  {"walk_type", Value(2)},
                                  {"life_bar_boss", Value(ValueMap{{"name", Value("BOSS_BRUTE_NAME")},
                                                                   {"icon_name", Value("boss_icon.png")},
                                                                   {"animated", Value(true)},
                                                                   {"intro_anim", Value(intro)}})}});
        };
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"chief", chief(true)}, {"waiting_chief", chief(false)}})}});
        scene = runGameplayScene(1);
        loadFrames();
    }

    // Puts the bar at height 854, which is 86 points above the top of a 768-point screen. A failed
    // creation is recorded and returned as null, since a function with a result cannot use ASSERT.
    BQHealthBarBoss* make(int full, int current, bool animated)
    {
        BQHealthBarBoss* bar =
            BQHealthBarBoss::create(Vec2(512, 854), full, current, "BOSS_BRUTE_NAME", "boss_icon.png", animated);
        EXPECT_NE(bar, nullptr);
        if (bar != nullptr) scene->addChild(bar, 10);
        return bar;
    }

    // Runs from 0 for empty to 1 for full.
    static float fill(BQHealthBarBoss* bar) { return bar->getFillSprite()->getScaleX(); }
};

TEST_F(BQHealthBarBossGLTest, TheBoxHoldsTheBarThePictureAndTheTranslatedName)
{
    BQHealthBarBoss* bar = make(1000, 1000, false);
    EXPECT_EQ(bar->getPosition(), Vec2(512, 854));
    EXPECT_EQ(bar->getAnchorPoint(), Vec2(0.5f, 1.0f));
    // Needed for fading the bar as a whole: without it the picture, the name and the fill would
    // keep their own opacity.
    EXPECT_TRUE(bar->isCascadeOpacityEnabled());
    EXPECT_EQ(bar->getSizeKind(), 4);
    EXPECT_EQ(bar->getMaxValue(), 1000.0f);
    EXPECT_TRUE(bar->getContentSize().equals(engine::Size(400, 50))) << "the box frame";

    engine::Sprite* fillSprite = bar->getFillSprite();
    engine::Node* holder = fillSprite->getParent();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->getParent(), bar);
    EXPECT_EQ(holder->getPosition(), Vec2(142, 8));
    ASSERT_EQ(holder->getChildrenCount(), 2);
    // Order matters here: children with equal z-order draw in the order they were added, so the
    // background comes first and the fill lies over it.
    engine::Node* back = holder->getChildren().at(0);
    EXPECT_EQ(back->getAnchorPoint(), Vec2(0, 0));
    EXPECT_TRUE(back->getContentSize().equals(engine::Size(200, 10)));
    EXPECT_EQ(holder->getChildren().at(1), fillSprite);
    // Anchored at the left edge, the fill shrinks towards the left when scaled. Its y of 5 is half
    // the height of the ten-point background.
    EXPECT_EQ(fillSprite->getAnchorPoint(), Vec2(0, 0.5f));
    EXPECT_EQ(fillSprite->getPosition(), Vec2(0, 5));
    EXPECT_FLOAT_EQ(fill(bar), 1.0f);

    ASSERT_NE(bar->getPicture(), nullptr);
    EXPECT_EQ(bar->getPicture()->getParent(), bar);
    EXPECT_EQ(bar->getPicture()->getPosition(), Vec2(15, 13));
    EXPECT_TRUE(bar->getPicture()->getContentSize().equals(engine::Size(24, 24)));
    engine::Label* name = bar->getNameLabel();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getString(), "The Brute");
    EXPECT_EQ(name->getPosition(), Vec2(34, 27));
    EXPECT_EQ(name->getAnchorPoint(), Vec2(0, 1));
    EXPECT_EQ(name->getTTFConfig().fontFilePath, "fonts/Comic_Book.ttf");
    EXPECT_FLOAT_EQ(name->getTTFConfig().fontSize, 13.0f);
    EXPECT_EQ(name->getTextColor(), engine::RGBAByteColor(255, 255, 255, 255));
}

// Values beyond the span never draw a reversed or overlong fill, and an empty span never divides.
TEST_F(BQHealthBarBossGLTest, AValueSetsTheFillAtOnceWithinItsSpanAndNeverFades)
{
    const struct {
        int full;
        int value;
        float scale;
    } cases[] = {{1000, 250, 0.25f}, {1000, 1000, 1.0f}, {1000, 0, 0.0f}, {1000, 1400, 1.0f},
                 {1000, -50, 0.0f},  {0, 0, 0.0f},       {0, 10, 0.0f}};
    for (const auto& c : cases) {
        BQHealthBarBoss* bar = make(c.full, c.full, false);
        bar->setValue(c.value);
        EXPECT_FLOAT_EQ(fill(bar), c.scale) << c.value << " of " << c.full;
        // The value is kept as given, 1400 and -50 included; the limits apply to the drawn fill
        // alone.
        EXPECT_EQ(bar->getCurrentValue(), static_cast<float>(c.value));
        // Runs 0.6 s, longer than the half second that an animated bar takes, and then finds the
        // same fill and no action on the bar.
        bqtest::runFrames(3, 0.2f);
        EXPECT_EQ(bar->getOpacity(), 255) << "no fade at full or below it";
        EXPECT_EQ(bar->getActionManager()->getNumberOfRunningActionsInTarget(bar), 0u);
        EXPECT_FLOAT_EQ(fill(bar), c.scale);
    }
}

TEST_F(BQHealthBarBossGLTest, AnAnimatedBarEasesHalfASecondAndTheLastChangeEndsOnItsValue)
{
    BQHealthBarBoss* bar = make(1000, 1000, true);
    bar->setValue(250);
    EXPECT_FLOAT_EQ(fill(bar), 1.0f) << "not yet";
    // The zero-length frame starts the new action without using up any of its time, so the next
    // quarter second counts in full.
    bqtest::runFrames(1, 0.0f);
    bqtest::runFrames(1, 0.25f);
    // Half of the way from 1 down to 0.25 is 1 - 0.75 / 2 = 0.625.
    EXPECT_NEAR(fill(bar), 0.625f, 0.01f) << "half-way";
    bqtest::runFrames(1, 0.25f);
    EXPECT_FLOAT_EQ(fill(bar), 0.25f);

    // A second change while the first eases: both run, the later one decides the end.
    bar->setValue(800);
    bqtest::runFrames(1, 0.0f);
    // Only 0.2 s of the half second pass before the next change, so the two movements overlap. The
    // five frames of 0.1 s below outlast the first and just complete the second.
    bqtest::runFrames(1, 0.2f);
    bar->setValue(0);
    bqtest::runFrames(1, 0.0f);
    bqtest::runFrames(5, 0.1f);
    EXPECT_FLOAT_EQ(fill(bar), 0.0f) << "health 0 empties the bar";
    EXPECT_EQ(bar->getParent(), scene) << "and the bar stays";
    EXPECT_TRUE(bar->isVisible());
}

TEST_F(BQHealthBarBossGLTest, MissingFramesAreLoggedAndTheBarStillWorks)
{
    bqtest::CaptureStdout capture;
    BQHealthBarBoss* bar =
        BQHealthBarBoss::create(Vec2(512, 854), 100, 100, "BOSS_NOBODY", "no_such_icon.png", false);
    const std::string log = capture.finish();
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(log.find("ERROR: BQHealthBarBoss: no frame no_such_icon.png"), std::string::npos) << log;
    EXPECT_EQ(bar->getNameLabel()->getString(), "BOSS_NOBODY") << "a key without a text shows the key";
    bar->setValue(40);
    EXPECT_FLOAT_EQ(fill(bar), 0.4f);
}

// A boss makes its bar above the top of the screen and hands it to the interface, which slides it down at
// once when the settings ask; the boss's health reaches it.
TEST_F(BQHealthBarBossGLTest, ABossHandsItsBarToTheInterfaceAndItsHealthReachesIt)
{
    bqtest::runFrames(1, 0.0f);
    bqtest::runFrames(7, 0.1f);
    BQUnit* boss = spawn("chief", Vec2(300, 300), 0);
    BQHealthBarBoss* bar = boss->getBossLifeBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(boss->getLifeBar(), nullptr) << "no small bar without \"life_bar\"";
    BQLayerGUI* gui = scene->getGUILayer();
    EXPECT_EQ(bar->getParent(), gui);
    EXPECT_EQ(gui->getHealthBarBoss(), bar);
    // 854 again, the place from which the slide starts; 100 points lower is 754, or 14 below the
    // top edge.
    EXPECT_EQ(bar->getPosition(), Vec2(512, 768 + 86));
    EXPECT_TRUE(bar->isAnimated());
    bqtest::runFrames(1, 0.0f);
    bqtest::runFrames(3, 0.1f);
    EXPECT_EQ(bar->getPosition(), Vec2(512, 768 - 14)) << "slid 100 points down";

    boss->receiveDamage(750, 3, 0, nullptr);
    bqtest::runFrames(1, 0.0f);
    // Together 0.6 s, enough for the half-second ease to end on 250 of 1000.
    bqtest::runFrames(6, 0.1f);
    EXPECT_FLOAT_EQ(fill(bar), 0.25f);
    boss->kill(false, false, nullptr);
    bqtest::runFrames(1, 0.0f);
    bqtest::runFrames(6, 0.1f);
    EXPECT_FLOAT_EQ(fill(bar), 0.0f);
    EXPECT_EQ(bar->getParent(), gui) << "the bar stays until the interface hides it";

    BQUnit* waiting = spawn("waiting_chief", Vec2(400, 300), 0);
    bqtest::runFrames(1, 0.0f);
    // 0.4 s is longer than the 0.3 s in which the first boss's bar came down, so this one is
    // clearly waiting and not merely late.
    bqtest::runFrames(4, 0.1f);
    EXPECT_EQ(waiting->getBossLifeBar()->getPosition(), Vec2(512, 768 + 86)) << "out of view until shown";
}

// Two bosses in turn: the newer one's bar is the one shown; the older boss leaving the level alive takes its bar
// along, and the newer's stays.
TEST_F(BQHealthBarBossGLTest, TheNewestBossShowsItsBarAndABossLeavingAliveTakesItsBarAlong)
{
    bqtest::runFrames(1, 0.0f);
    BQUnit* first = spawn("chief", Vec2(300, 300), 0);
    BQHealthBarBoss* firstBar = first->getBossLifeBar();
    ASSERT_NE(firstBar, nullptr);
    // Keeps the first bar alive past its boss, so that its missing parent can be read below.
    firstBar->retain();
    bqtest::runFrames(4, 0.1f);
    BQUnit* second = spawn("chief", Vec2(400, 300), 0);
    BQHealthBarBoss* secondBar = second->getBossLifeBar();
    ASSERT_NE(secondBar, nullptr);
    BQLayerGUI* gui = scene->getGUILayer();
    EXPECT_EQ(gui->getHealthBarBoss(), secondBar);
    // Checked straight after the second spawn with no frame in between: the older bar is hidden at
    // once.
    EXPECT_FALSE(firstBar->isVisible()) << "one bar at a time";
    EXPECT_TRUE(secondBar->isVisible());

    first->removeUnit(false);
    bqtest::runFrames(1, 0.0f);
    EXPECT_EQ(firstBar->getParent(), nullptr) << "gone with its boss";
    firstBar->release();
    // Removing the older boss must not clear the interface's pointer, which by now belongs to the
    // newer one.
    EXPECT_EQ(gui->getHealthBarBoss(), secondBar);
    EXPECT_EQ(secondBar->getParent(), gui);

    second->removeUnit(false);
    bqtest::runFrames(1, 0.0f);
    // Once the boss that owns the shown bar leaves, the interface drops its pointer as well.
    EXPECT_EQ(gui->getHealthBarBoss(), nullptr) << "no bar of a boss no longer in the level";
}

} // namespace
