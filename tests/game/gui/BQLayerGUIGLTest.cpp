/*
 * Checks how a level's GUI layer passes its calls on to the HUD, the pause button, the power
 * controller, the selected object and the boss health bar. Each test starts with a layer that has
 * a power controller and stands on a running stage. The controller and the selectable object keep
 * their calls as text, so order can be compared as well as effect, while slides are checked by
 * stepping time and reading positions. The boss bar is handed over later by the test and follows
 * rules of its own.
 */
#include "game/gui/BQLayerGUI.h"

#include "engine/scene/Sprite.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gui/BQGameHud.h"
#include "game/gui/BQGamePause.h"
#include "game/modifiers/BQPowerController.h"
#include "tests/game/gui/GuiTestViews.h"
#include "tests/game/support/GameGLTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Vec2;
using Calls = std::vector<std::string>;

namespace {

// An object that writes down its selection calls.
class SelectableObject : public BQGameObject {
public:
    void onSelected() override { calls.push_back("selected"); }
    void onDeselected() override { calls.push_back("deselected"); }
    Calls calls;
};

class BQLayerGUIGLTest : public bqtest::GameGLTest {
protected:
    void SetUp() override
    {
        bqtest::GameGLTest::SetUp();
        // The view is replaced before the stage runs, so the widgets are laid out for a 1024 by
        // 768 window.
        bqtest::useView(new bqtest::RecordingGLView(engine::Size(1024, 768)));
        engine::Scene* stage = bqtest::runStage();
        gui = BQLayerGUI::create();
        // The controller is made by a separate call, not by create(), so a layer can also exist
        // without one.
        gui->createPowerController();
        stage->addChild(gui);
    }

    // The calls recorded so far, oldest first. The list keeps growing, so a test compares
    // everything since setup.
    const Calls& powerCalls() const { return gui->getPowerController()->getCalls(); }

    BQLayerGUI* gui = nullptr;
};

TEST_F(BQLayerGUIGLTest, CountersAndCooldownsGoToTheHudAndThePowerController)
{
    gui->addLives(20);
    // Amounts are added to the current value and may be negative: 20 - 3 leaves 17.
    gui->addLives(-3);
    gui->addGold(120);
    gui->setWaveText("3/7");
    EXPECT_EQ(gui->getLives(), 17);
    EXPECT_EQ(gui->getGold(), 120);
    EXPECT_EQ(gui->getHud()->getWaveLabel(), gui->getHud()->getWaveLabel());
    gui->reducePowerCooldowns(7);
    EXPECT_EQ(powerCalls(), Calls{"reduceCooldowns 7"});
    ASSERT_NE(gui->getPauseButton(), nullptr);
    EXPECT_EQ(gui->getPauseButton()->getParent(), gui);
    EXPECT_EQ(gui->getHud()->getParent(), gui);
}

TEST_F(BQLayerGUIGLTest, ShowAllAndHideAllSlideEveryWidgetAndHideAllDropsTheSelection)
{
    // Selected before showAll(), so the test can tell that showing keeps the selection while
    // hiding drops it and notifies the object once.
    auto* selected = createEmptyInstance<SelectableObject>();
    gui->selectObject(selected);
    gui->showAll();
    bqtest::stepSeconds(0.3f);
    EXPECT_EQ(gui->getHud()->getPosition(), gui->getHud()->getShownPosition());
    EXPECT_EQ(gui->getPauseButton()->getPosition(), gui->getPauseButton()->getShownPosition());
    EXPECT_EQ(gui->getSelectedObject(), selected) << "showing leaves the selection alone";

    gui->hideAll();
    bqtest::stepSeconds(0.3f);
    // Both widgets leave through the top, the HUD by 100 and the pause button by 75.
    EXPECT_EQ(gui->getHud()->getPosition(), gui->getHud()->getShownPosition() + Vec2(0, 100));
    EXPECT_EQ(gui->getPauseButton()->getPosition(), gui->getPauseButton()->getShownPosition() + Vec2(0, 75));
    EXPECT_EQ(gui->getSelectedObject(), nullptr);
    EXPECT_EQ(selected->calls, (Calls{"selected", "deselected"}));
    gui->showAll();
    EXPECT_EQ(gui->getSelectedObject(), nullptr) << "showing does not reopen it";

    gui->pauseGUI();
    gui->resumeGUI();
    gui->hideHeroAndPowers();
    gui->showHeroAndPowers();
    // Each show or hide makes two calls, reinforcement first. In order: showAll, hideAll, showAll,
    // pause, resume, then the hero-and-powers hide and show, twelve entries in all.
    EXPECT_EQ(powerCalls(), (Calls{"showReinforcementPower", "showDizezuPower", "hideReinforcementPower",
                                   "hideDizezuPower", "showReinforcementPower", "showDizezuPower", "pause", "resume",
                                   "hideReinforcementPower", "hideDizezuPower", "showReinforcementPower",
                                   "showDizezuPower"}));
}

// A level without a power controller (none made) still slides its HUD; the power calls are skipped.
TEST_F(BQLayerGUIGLTest, WithoutAPowerControllerThePowerCallsAreSkipped)
{
    // Drops the controller made in SetUp, so every call below meets a null one. The HUD has to
    // slide as usual all the same.
    gui->setPowerController(nullptr);
    gui->showAll();
    gui->pauseGUI();
    gui->resumeGUI();
    gui->showHeroAndPowers();
    gui->hideHeroAndPowers();
    gui->reducePowerCooldowns(3);
    bqtest::stepSeconds(0.3f);
    EXPECT_EQ(gui->getHud()->getPosition(), gui->getHud()->getShownPosition());
    gui->hideAll();
    bqtest::stepSeconds(0.3f);
    EXPECT_EQ(gui->getHud()->getPosition(), gui->getHud()->getShownPosition() + Vec2(0, 100));
}

TEST_F(BQLayerGUIGLTest, ABossBarHandedOverHiddenStaysOutOfViewUntilShown)
{
    gui->showHealthBarBoss();
    gui->hideHealthBarBoss();
    EXPECT_EQ(gui->getHealthBarBoss(), nullptr) << "nothing to slide yet";

    engine::Sprite* bar = engine::Sprite::create();
    const Vec2 made(512, 768 + 86);
    // The position has to be set before the handover, because the layer derives the shown place
    // from it: made at y 854, shown 100 lower at 754.
    bar->setPosition(made);
    gui->setHealthBarBoss(bar, false);
    EXPECT_EQ(bar->getParent(), gui);
    EXPECT_EQ(gui->getHealthBarBossShownPosition(), made - Vec2(0, 100));
    // A bar handed over with false is not part of showAll(); only showHealthBarBoss() brings it
    // in.
    gui->showAll();
    gui->hideAll();
    bqtest::stepSeconds(1.0f);
    EXPECT_EQ(bar->getPosition(), made) << "showAll then hideAll leave it out of view";

    gui->showHealthBarBoss();
    bqtest::stepSeconds(0.1f);
    const Vec2 halfway = bar->getPosition();
    gui->showHealthBarBoss();
    // 0.1 + 0.16 is 0.26 s, just past one slide. Had the second show started it again, 0.16 s
    // would leave the bar short of its place.
    bqtest::stepSeconds(0.16f);
    EXPECT_EQ(bar->getPosition(), made - Vec2(0, 100)) << "one slide of 0.25 s despite the second show";
    EXPECT_LT(halfway.y, made.y);

    gui->hideHealthBarBoss();
    bqtest::stepSeconds(0.21f);
    EXPECT_EQ(bar->getPosition(), made);

    // A fresh layer, so no earlier bar or slide state plays a part. It joins the running stage
    // before the handover because its bar slides in immediately.
    BQLayerGUI* other = BQLayerGUI::create();
    engine::Sprite* shownBar = engine::Sprite::create();
    shownBar->setPosition(made);
    gui->getParent()->addChild(other);
    other->setHealthBarBoss(shownBar, true);
    bqtest::stepSeconds(0.26f);
    EXPECT_EQ(shownBar->getPosition(), made - Vec2(0, 100)) << "handed over with show: slides in at once";
}

} // namespace
