// The map's menu frame: the modal cover and what it tells its menu, a room's opening and closing with its
// backdrop, and the backdrop's layout on a 16:9 screen.
#include "game/map/BQUIMapMenu.h"

#include "engine/ui/Button.h"
#include "game/map/BQUIMapAlert.h"
#include "game/map/BQUIMapMenuBackground.h"
#include "game/map/BQUIUtils.h"
#include "game/map/SWCoverLayer.h"
#include "tests/game/map/MapGLTest.h"

#include <gtest/gtest.h>

namespace {

using bqtest::TouchPhase;
using engine::Vec2;

// A menu that counts the cover's reports; a room brings the backdrop and closes by the closing protocol.
class TestMenu : public BQUIMapMenu {
public:
    static TestMenu* create(bool room)
    {
        auto* menu = new TestMenu();
        // A room gets a cover of opacity 0, as it brings a backdrop; a plain menu gets 180. Until
        // autorelease() the new menu belongs to this method, so a failed init has to delete it
        // here.
        if (!menu->initMenu(room, room ? 0 : 180)) {
            delete menu;
            return nullptr;
        }
        menu->finishMenu();
        menu->autorelease();
        return menu;
    }
    void onCoverTouch() override { ++coverTouches; }
    void hide() override { closeMenu(true); }

    int coverTouches = 0;
};

class BQUIMapMenuGLTest : public bqtest::MapGLTest {
protected:
    // The opening protocol of a map button.
    TestMenu* open(BQMapScene* map, bool room)
    {
        map->setMenuOpen(true);
        TestMenu* menu = TestMenu::create(room);
        map->setCurrentMenu(menu);
        // The map is marked open and knows its menu before the menu joins the layer. Order 4 is
        // also the backdrop's, and it leaves 5 for an alert in front.
        map->addChildToUILayer(menu, 4);
        return menu;
    }
};

TEST_F(BQUIMapMenuGLTest, TheCoverTellsItsMenuOnceWhenATouchItClaimedEndsAnywhere)
{
    BQMapScene* map = runMap();
    listenBehind();
    TestMenu* menu = open(map, false);
    bqtest::touchScreen(TouchPhase::Down, Vec2(20, 20));
    bqtest::touchScreen(TouchPhase::Move, Vec2(40, 30));
    EXPECT_EQ(menu->coverTouches, 0) << "only at the end";
    // The finger lifts far from (20, 20), where it went down, and the report still comes: the
    // claim made at the start counts, not the place of the end.
    bqtest::touchScreen(TouchPhase::Up, Vec2(1000, 700));
    EXPECT_EQ(menu->coverTouches, 1);
    bqtest::tapScreenPoint(Vec2(512, 384));
    EXPECT_EQ(menu->coverTouches, 2);
    EXPECT_EQ(touchesBehind, 0) << "swallowed";
    EXPECT_EQ(menu->getCover()->getOpacity(), 180);
    EXPECT_EQ(menu->getCover()->getLocalZOrder(), -1);
}

TEST_F(BQUIMapMenuGLTest, ThroughATouchThroughCoverAButtonBehindReactsAndNotOnceItIsCleared)
{
    BQMapScene* map = runMap();
    int pressed = 0;
    engine::ui::Button* behind = BQUIUtils::createButton(
        "map_ui_common_button.png", "map_ui_common_button.png", "map_ui_common_button.png", Vec2(200, 200),
        BQUIUtils::standardTouch([&pressed](engine::ui::Widget*) { ++pressed; }));
    // The button hangs on the map itself, outside the interface layer, so the menu's cover lies in
    // front of it.
    map->addChild(behind, 0);
    TestMenu* menu = open(map, false);
    menu->getCover()->setTouchThrough(true);
    bqtest::tapScreenPoint(Vec2(200, 200));
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(menu->coverTouches, 0) << "a cover that lets touches through claims none";
    // The same tap is repeated with only this flag changed, so the button's count stays at 1 and
    // the cover's goes from 0 to 1.
    menu->getCover()->setTouchThrough(false);
    bqtest::tapScreenPoint(Vec2(200, 200));
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(menu->coverTouches, 1);
}

TEST_F(BQUIMapMenuGLTest, ACoverWithoutAMenuOnlySwallows)
{
    runMap();
    listenBehind();
    // With no menu to report to, the tap has to end in the cover without a call through the null
    // pointer.
    SWCoverLayer* cover = SWCoverLayer::create(nullptr);
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->getOpacity(), 179);
    EXPECT_TRUE(cover->getContentSize().equals(engine::Size(4096, 4096)));
    engine::Director::getInstance()->getRunningScene()->addChild(cover, 50);
    bqtest::tapScreenPoint(Vec2(300, 300));
    EXPECT_EQ(touchesBehind, 0);
}

// A wide phone: the design width 1024 over a 2436 x 1125 frame, so the rooms take the wide-screen scale.
TEST_F(BQUIMapMenuGLTest, OnAWideScreenEveryCoverSpansTheWindowFromItsBottomLeftCorner)
{
    // The width sets the scale: 2436 / 1024 is about 2.38, and 1125 / 2.38 gives the design height
    // of 473.
    bqtest::useView(new bqtest::DeviceView(engine::Size(2436, 1125), engine::Size(1024, 473),
                                           engine::Rect(0, 0, 2436, 1125)));
    BQMapScene* map = runMap(engine::Size(2436, 1125));
    listenBehind();
    TestMenu* room = open(map, true);
    // The premise of this test: the room is shrunk, and its cover would shrink and shift with it
    // if nothing made up for that. At scale 1 the checks below would prove little.
    ASSERT_LT(room->getScale(), 1.0f);
    int quit = 0;
    BQUIMapAlert* alert = BQUIMapAlert::create("ALERT_WANT_QUIT", [&quit] { ++quit; }, nullptr);
    ASSERT_NE(alert, nullptr);
    map->addChildToUILayer(alert, 5);
    bqtest::runFrames(1, 1.0f / 60);
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    for (SWCoverLayer* cover : {room->getCover(), alert->getCover()}) {
        const Vec2 origin = cover->convertToWorldSpace(Vec2(0, 0));
        // The cover is 4096 by 4096 in its own units, so this is its top right corner, converted
        // through the scale and position of its parents.
        const Vec2 corner = cover->convertToWorldSpace(Vec2(4096, 4096));
        EXPECT_NEAR(origin.x, 0.0f, 1e-3f);
        EXPECT_NEAR(origin.y, 0.0f, 1e-3f);
        EXPECT_GE(corner.x, window.width);
        EXPECT_GE(corner.y, window.height);
    }
    // Both taps lie near the bottom left corner, where a cover shifted by its parent's scale would
    // leave a gap.
    bqtest::tapScreenPoint(Vec2(2, 2));
    bqtest::tapScreenPoint(Vec2(100, 100));
    // Leaves time for a reaction that comes with a delay, so that quit staying 0 means the alert's
    // button was not pressed.
    bqtest::stepSeconds(0.1f);
    EXPECT_EQ(touchesBehind, 0);
    EXPECT_EQ(room->coverTouches, 0) << "the alert's cover is in front of the room's";
    EXPECT_EQ(quit, 0);
}

TEST_F(BQUIMapMenuGLTest, ARoomClosesThroughItsBackdropAndBothLeaveTheInterfaceLayer)
{
    BQMapScene* map = runMap();
    TestMenu* room = open(map, true);
    BQUIMapMenuBackground* backdrop = room->getBackground();
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->getParent(), map->getUILayer());
    EXPECT_EQ(backdrop->getLocalZOrder(), 4);
    EXPECT_EQ(room->getCover()->getOpacity(), 0);
    EXPECT_EQ(room->getPosition(), Vec2(512, 384));
    EXPECT_TRUE(room->getContentSize().equals(engine::Size(1024, 768)));
    bqtest::stepSeconds(0.05f);
    bqtest::EventLog events({"bq_menu_hide"});
    // The layer drops both nodes when the closing ends, and the test still reads their parents
    // after that. Each retain() is paired with a release() at the end of the test.
    backdrop->retain();
    room->retain();
    // Closed while the backdrop's intro still runs.
    room->hide();
    EXPECT_EQ(events.posted(), std::vector<std::string>{"bq_menu_hide"});
    EXPECT_FALSE(map->isMenuOpen());
    EXPECT_EQ(map->getCurrentMenu(), nullptr);
    EXPECT_TRUE(room->isClosing());
    // The map is free for the next menu at once, but the nodes stay for the fade. They have to
    // leave between 0.37 s and 0.39 s after hide().
    bqtest::stepSeconds(0.37f);
    EXPECT_EQ(room->getParent(), map->getUILayer()) << "on screen until the backdrop has faded";
    bqtest::stepSeconds(0.02f);
    EXPECT_EQ(room->getParent(), nullptr);
    EXPECT_EQ(backdrop->getParent(), nullptr) << "no empty backdrop stays behind";
    // A second hide() on a room that has already closed must not post the event again, or
    // listeners would hear of a closing that did not happen.
    room->hide();
    EXPECT_EQ(events.posted().size(), 1u) << "closes once";
    room->release();
    backdrop->release();
}

TEST_F(BQUIMapMenuGLTest, OnASixteenByNineScreenTheBackdropsBandsAndArmiesSitLower)
{
    BQMapScene* map = runMap(engine::Size(1024, 576));
    TestMenu* room = open(map, true);
    BQUIMapMenuBackground* backdrop = room->getBackground();
    ASSERT_NE(backdrop, nullptr);
    // The vertical scale is the screen's height over the design height: 576 / 768 = 0.75. The tile
    // takes it in y alone and keeps its full stretch in x.
    EXPECT_FLOAT_EQ(backdrop->getVerticalScale(), 0.75f);
    EXPECT_FLOAT_EQ(backdrop->getTile()->getScaleY(), 0.75f);
    EXPECT_FLOAT_EQ(backdrop->getTile()->getScaleX(), 2048.0f);
    // The three heights are 766, 620 and 483 times 0.75.
    EXPECT_FLOAT_EQ(backdrop->getCloudsTop()->getPositionY(), 574.5f);
    EXPECT_FLOAT_EQ(backdrop->getCloudsMiddle()->getPositionY(), 465.0f);
    EXPECT_FLOAT_EQ(backdrop->getCloudsBottom()->getPositionY(), 362.25f);
    EXPECT_FALSE(backdrop->getArmyBack()->isVisible()) << "shown after 0.033 s";
    bqtest::stepSeconds(0.3f);
    // By now the armies have come to rest, at 398 and 408 times 0.75. Their position follows the
    // vertical scale but their size does not, so they are not squashed.
    EXPECT_FLOAT_EQ(backdrop->getArmyFront()->getPositionY(), 298.5f);
    EXPECT_FLOAT_EQ(backdrop->getArmyBack()->getPositionY(), 306.0f);
    EXPECT_FLOAT_EQ(backdrop->getArmyFront()->getScale(), 1.0f);
    EXPECT_TRUE(backdrop->getArmyBack()->isVisible());
    EXPECT_EQ(backdrop->getCloudsTop()->getOpacity(), 255);
    // Each band drifts one period in 100 s, then starts over.
    bqtest::stepSeconds(49.7f);
    // 0.3 s + 49.7 s is half of the 100 s period, and the top band has moved 512, half the design
    // width. The middle band is 150 further on, at 662.
    EXPECT_NEAR(backdrop->getCloudsTop()->getPositionX(), 512.0f, 1.0f);
    EXPECT_NEAR(backdrop->getCloudsMiddle()->getPositionX(), 662.0f, 1.0f);
    bqtest::stepSeconds(50.5f);
    // After 100.5 s the band has started over and drifted for 0.5 s: 1024 / 100 * 0.5 is about 5.
    // Without the restart it would stand near 1029.
    EXPECT_NEAR(backdrop->getCloudsBottom()->getPositionX(), 5.0f, 1.0f);
    EXPECT_FLOAT_EQ(backdrop->getCloudsBottom()->getPositionY(), 362.25f);
}

TEST_F(BQUIMapMenuGLTest, ABackdropHiddenWithoutRemovalStaysAndPlaysItsIntroAgain)
{
    BQMapScene* map = runMap();
    BQUIMapMenuBackground* backdrop = BQUIMapMenuBackground::create();
    ASSERT_NE(backdrop, nullptr);
    map->addChildToUILayer(backdrop, 4);
    int called = 0;
    // With false the backdrop is kept on its layer for another use. The armies go first, within
    // 0.15 s; the tile goes later, and the callback has run by 0.4 s.
    backdrop->hide([&called] { ++called; }, false);
    bqtest::stepSeconds(0.2f);
    EXPECT_FALSE(backdrop->getArmyFront()->isVisible()) << "the armies fade in 0.15 s";
    EXPECT_TRUE(backdrop->getTile()->isVisible());
    EXPECT_EQ(called, 0);
    bqtest::stepSeconds(0.2f);
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(backdrop->getTile()->isVisible());
    EXPECT_EQ(backdrop->getParent(), map->getUILayer());
    // The intro has to undo what hide() left behind: the tile is back, fully opaque, at once,
    // while the armies and clouds are checked 0.2 s later.
    backdrop->playIntro();
    EXPECT_TRUE(backdrop->getTile()->isVisible());
    EXPECT_EQ(backdrop->getTile()->getOpacity(), 255);
    bqtest::stepSeconds(0.2f);
    EXPECT_TRUE(backdrop->getArmyBack()->isVisible());
    EXPECT_EQ(backdrop->getCloudsMiddle()->getOpacity(), 255);
}

} // namespace
