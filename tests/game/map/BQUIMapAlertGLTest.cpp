// The yes-or-close question and the support dialog: their callbacks and timing, the drop-in, the quit
// question of the back key on the map, and the support mail link; the version and cloud-save popups.
#include "game/map/BQUIMapAlert.h"

#include "engine/platform/Application.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/map/BQLoadingLayer.h"
#include "game/map/BQLoadingScene.h"
#include "game/map/BQUIMapAlertSupport.h"
#include "game/map/BQUIMapCloudLoad.h"
#include "game/map/BQUIVersionAlert.h"
#include "game/map/SWCoverLayer.h"
#include "tests/game/map/MapGLTest.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using engine::Vec2;

// Counts what the alerts' callbacks do. Google Test builds a new fixture object for each test, so
// both counters start at 0 in each one and no test sees another's calls.
class BQUIMapAlertGLTest : public bqtest::MapGLTest {
protected:
    // Both lambdas capture the fixture and only count, so a test can tell which button's callback
    // ran and how often. The order 4 is the one the map gives its own quit question, as the back
    // key test checks.
    BQUIMapAlert* addAlert(BQMapScene* map, const std::string& key)
    {
        BQUIMapAlert* alert = BQUIMapAlert::create(key, [this] { ++oks; }, [this] { ++closes; });
        map->addChildToUILayer(alert, 4);
        return alert;
    }

    int oks = 0;
    int closes = 0;
};

TEST_F(BQUIMapAlertGLTest, OkRunsItsCallbackOneActionStepAfterTheTapAndASecondTapDoesNothing)
{
    BQMapScene* map = runMap();
    BQUIMapAlert* alert = addAlert(map, "ALERT_WANT_QUIT");
    // The alert leaves its parent before the test is done with it. This extra reference keeps the
    // object alive for the last getParent(), until the release() that ends the test.
    alert->retain();
    // The panel settles about 0.24 s after it is added (see the drop-in test), so after 0.3 s the
    // button's middle is its final place.
    bqtest::stepSeconds(0.3f);
    const Vec2 ok = middleOf(alert->getOkButton());
    bqtest::tapScreenPoint(ok);
    EXPECT_EQ(oks, 0) << "not inside the tap";
    ASSERT_FALSE(sounds->played.empty());
    EXPECT_EQ(sounds->played.back(), "generic_button");
    // One millisecond is enough: the callback waits for the next action step, not for a length of
    // time.
    bqtest::stepSeconds(0.001f);
    EXPECT_EQ(oks, 1);
    EXPECT_TRUE(alert->isClosing());
    bqtest::tapScreenPoint(ok);
    // Now 0.051 s after the first tap, about half of the 0.1 s the alert takes to leave, so it
    // still has its parent. The 0.06 s step further down brings it to 0.111 s, past the end.
    bqtest::stepSeconds(0.05f);
    EXPECT_EQ(oks, 1) << "a closing alert ignores its buttons";
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(alert->getParent(), map->getUILayer());
    bqtest::stepSeconds(0.06f);
    EXPECT_EQ(alert->getParent(), nullptr) << "gone 0.1 s after the tap";
    alert->release();
}

TEST_F(BQUIMapAlertGLTest, ThePanelDropsInFromFiftyAboveOvershootsAndSettles)
{
    BQMapScene* map = runMap();
    BQUIMapAlert* alert = addAlert(map, "ALERT_WANT_QUIT");
    // The alert stands at the middle of the 1024 x 768 screen without the test placing it. Only
    // the panel inside it moves, so the panel positions here are offsets from that point.
    EXPECT_EQ(alert->getPosition(), Vec2(512, 384));
    EXPECT_EQ(alert->getPanel()->getPosition(), Vec2(0, 50));
    EXPECT_EQ(alert->getPanel()->getOpacity(), 0);
    EXPECT_TRUE(alert->getPanel()->getContentSize().equals(engine::Size(484, 264)));
    EXPECT_EQ(alert->getCover()->getOpacity(), 0);
    EXPECT_EQ(alert->getCover()->getLocalZOrder(), -2);
    // At 0.2003 s the panel is at the low end of its overshoot, about 6 below its rest. The
    // tolerance of 0.6 leaves room for where the frame steps fall.
    bqtest::stepSeconds(0.0833f + 0.117f);
    EXPECT_NEAR(alert->getPanel()->getPositionY(), -6.0f, 0.6f);
    EXPECT_GE(alert->getPanel()->getOpacity(), 250);
    // At 0.2403 s the drop-in is over, and the panel must be at exactly (0, 0) with no remainder
    // of the overshoot.
    bqtest::stepSeconds(0.04f);
    EXPECT_EQ(alert->getPanel()->getPosition(), Vec2(0, 0));
    EXPECT_EQ(alert->getOkButton()->getPosition(), Vec2(240, 70));
    EXPECT_EQ(alert->getCloseButton()->getPosition(), Vec2(448, 227));
    // The close button test relies on this margin: it taps 30 points beside the button's middle.
    EXPECT_TRUE(alert->getCloseButton()->getTouchAreaExtension().equals(engine::Size(20, 20)));
}

TEST_F(BQUIMapAlertGLTest, AMissingKeyShowsItselfWrappedAtTheTextWidth)
{
    BQMapScene* map = runMap();
    BQUIMapAlert* alert = addAlert(map, "NO_SUCH_TEXT_KEY");
    // The label is looked up by its node name and its type, so changing either one stops the test
    // at the next line.
    auto* text = dynamic_cast<engine::Label*>(alert->getPanel()->getChildByName("text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "NO_SUCH_TEXT_KEY");
    EXPECT_FLOAT_EQ(text->getDimensions().width, 430.0f);
    // The text is centred across the panel: 242 is half of the panel's width of 484.
    EXPECT_EQ(text->getPosition(), Vec2(242, 177));
}

TEST_F(BQUIMapAlertGLTest, TheCloseButtonRunsTheCloseCallbackAndAnEmptyOneIsSkipped)
{
    BQMapScene* map = runMap();
    BQUIMapAlert* alert = addAlert(map, "ALERT_WANT_QUIT");
    bqtest::stepSeconds(0.3f);
    bqtest::tapScreenPoint(middleOf(alert->getCloseButton()) + Vec2(30, 0));
    bqtest::stepSeconds(0.001f);
    EXPECT_EQ(closes, 1) << "through the enlarged touch area";
    EXPECT_EQ(oks, 0);
    // Null stands for "no callback" on both buttons; closing must work all the same.
    BQUIMapAlert* bare = BQUIMapAlert::create("ALERT_WANT_QUIT", nullptr, nullptr);
    bare->retain();
    map->addChildToUILayer(bare, 4);
    bqtest::stepSeconds(0.3f);
    bqtest::tapScreenPoint(middleOf(bare->getCloseButton()));
    EXPECT_TRUE(bare->isClosing());
    bqtest::stepSeconds(0.2f);
    EXPECT_EQ(bare->getParent(), nullptr) << "closed without callbacks";
    bare->release();
}

// Three rounds of the question: closed by the back key, closed by its own close button, and
// answered with OK. The pointer is fetched again in each round, because the map drops its question
// when it closes.
TEST_F(BQUIMapAlertGLTest, TheMapsBackKeyAsksToQuitThenClosesTheQuestionAndAsksAgain)
{
    BQMapScene* map = runMap();
    listenBehind();
    pressBack();
    BQUIMapAlert* alert = map->getCurrentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getParent(), map->getUILayer());
    EXPECT_EQ(alert->getLocalZOrder(), 4);
    // Far to the left of the panel, so the tap meets no button. The listener behind must still not
    // hear it, since the question takes touches over the whole screen.
    bqtest::tapScreenPoint(Vec2(100, 100));
    EXPECT_EQ(touchesBehind, 0);
    pressBack();
    // The map forgets the question as soon as it starts to close, though the alert is still on the
    // layer for its 0.1 s. The test holds no reference here, so it looks at the alert before time
    // moves on.
    EXPECT_EQ(map->getCurrentAlert(), nullptr);
    EXPECT_TRUE(alert->isClosing());
    bqtest::stepSeconds(0.2f);
    pressBack();
    alert = map->getCurrentAlert();
    ASSERT_NE(alert, nullptr);
    bqtest::stepSeconds(0.3f);
    bqtest::tapScreenPoint(middleOf(alert->getCloseButton()));
    bqtest::stepSeconds(0.001f);
    EXPECT_EQ(map->getCurrentAlert(), nullptr) << "the close callback clears it";
    EXPECT_FALSE(platform().isQuitRequested());
    bqtest::stepSeconds(0.2f);
    pressBack();
    alert = map->getCurrentAlert();
    ASSERT_NE(alert, nullptr);
    bqtest::stepSeconds(0.3f);
    bqtest::tapScreenPoint(middleOf(alert->getOkButton()));
    bqtest::stepSeconds(0.001f);
    EXPECT_TRUE(platform().isQuitRequested()) << "OK quits";
}

// Answers the device language and the version the support mail reads.
class MailApplication : public engine::Application {
public:
    // Empty bodies are enough: the test only constructs the application and never runs it.
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

TEST_F(BQUIMapAlertGLTest, TheCrashLinkCarriesTheTimeLanguageVersionAndFrame)
{
    writeAssetPlist("bridge_metadata.plist", {{"support_mail", engine::Value("help@bq7.invalid")}});
    const char* old = std::getenv("LANGUAGE");
    // Copied at once, because setenv() may invalidate the pointer that getenv() returned. After
    // that "old" serves only to tell an unset variable from an empty one.
    const std::string kept = old != nullptr ? old : "";
    // Set before the application and the dialog exist, so whichever of them reads the language
    // finds English, which the mail shows as 0.
    setenv("LANGUAGE", "en", 1);
    MailApplication application;
    runMap();
    // A fixed clock makes the subject predictable: the milliseconds stand in it in full.
    _wallMillis = 1700000123456;
    BQUIMapAlertSupport* support = BQUIMapAlertSupport::create();
    ASSERT_NE(support, nullptr);
    support->sendSupportMail("CRASH");
    // The topic goes into the link as it is, so the caller has to pass it already percent-encoded.
    support->sendSupportMail("RESTORE%20CONTENT");
    // The environment belongs to the whole process, so a language left behind would reach the
    // tests that run after this one.
    if (old != nullptr) {
        setenv("LANGUAGE", kept.c_str(), 1);
    } else {
        unsetenv("LANGUAGE");
    }
    const std::string body = "&body=Platform:%201%20-%20Language:%200%20-%20Version:%200.1.0%20-%20Frame%20Size:%201024/768";
    const std::vector<std::string>& calls = platform().getCalls();
    ASSERT_GE(calls.size(), 2u);
    // The crash mail is the call before the last. Subject and body are checked as one piece, so
    // nothing may come between the time and the body.
    EXPECT_NE(calls[calls.size() - 2].find("mailto:help@bq7.invalid?subject=Report%20bug%20BQZ%20CRASH%201700000123456" + body),
              std::string::npos)
        << calls[calls.size() - 2];
    EXPECT_NE(calls.back().find("?subject=Report%20bug%20BQZ%20RESTORE%20CONTENT%201700000123456&"), std::string::npos)
        << calls.back();
}

TEST_F(BQUIMapAlertGLTest, TheSupportDialogsButtonsSendMailAndItsOkClosesIt)
{
    BQMapScene* map = runMap();
    BQUIMapAlertSupport* support = BQUIMapAlertSupport::create();
    ASSERT_NE(support, nullptr);
    // Unlike BQUIMapAlert, which is already at the middle when the drop-in test looks, this dialog
    // is placed by whoever adds it.
    support->setPosition(Vec2(512, 384));
    map->addChildToUILayer(support, 4);
    EXPECT_EQ(support->getCover()->getOpacity(), 0);
    bqtest::stepSeconds(0.3f);
    EXPECT_EQ(support->getCover()->getOpacity(), 180);
    // Buttons 0 and 3 are 150 apart, which is three steps of 50 for buttons 45 high.
    EXPECT_EQ(support->getContactButton(0)->getPosition(), Vec2(242, 280));
    EXPECT_EQ(support->getContactButton(3)->getPosition(), Vec2(242, 130));
    EXPECT_TRUE(support->getContactButton(1)->getContentSize().equals(engine::Size(200, 45)));
    const size_t before = platform().getCalls().size();
    bqtest::tapScreenPoint(middleOf(support->getContactButton(2)));
    // Checked without a time step: the mail goes out inside the tap itself, not an action step
    // later as with BQUIMapAlert's callbacks.
    ASSERT_EQ(platform().getCalls().size(), before + 1);
    EXPECT_NE(platform().getCalls().back().find("BQZ%20CRASH%20"), std::string::npos) << platform().getCalls().back();
    EXPECT_EQ(support->getParent(), map->getUILayer()) << "stays open";
    bqtest::tapScreenPoint(middleOf(support->getOkButton()));
    bqtest::stepSeconds(0.2f);
    EXPECT_EQ(support->getParent(), nullptr);
}

// --- The version and cloud-save popups ---

// The version popup's OK opens the store page at each press and never closes it; its cover comes up to 180
// over 0.1 s.
TEST_F(BQUIMapAlertGLTest, TheVersionPopupOpensTheStorePageAtEachPressAndStays)
{
    BQMapScene* map = runMap();
    BQUIVersionAlert* alert = BQUIVersionAlert::create();
    ASSERT_NE(alert, nullptr);
    map->addChildToUILayer(alert, 4);
    ASSERT_NE(alert->getCover(), nullptr);
    EXPECT_EQ(alert->getCover()->getOpacity(), 0);
    bqtest::stepSeconds(0.3f);
    EXPECT_EQ(alert->getCover()->getOpacity(), 180);
    EXPECT_EQ(alert->getName(), "dialog_version_alert");
    // Calls recorded while the map came up are left out by counting from here.
    const std::size_t before = platform().getCalls().size();
    for (int press = 0; press < 3; ++press) {
        bqtest::tapScreenPoint(middleOf(alert->getOkButton()));
        // The pause is longer than the 0.1 s a closing BQUIMapAlert needs, so a popup that closed
        // on a press would be gone before the next one and the count would fall short.
        bqtest::stepSeconds(0.2f);
    }
    int pages = 0;
    for (std::size_t k = before; k < platform().getCalls().size(); ++k) {
        // rfind() with position 0 can match only at the start, so this is a "starts with" test; a
        // call with "open " further along does not count.
        pages += platform().getCalls()[k].rfind("open ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(alert->getParent(), map->getUILayer()) << "never closes";
    EXPECT_EQ(alert->getPanel()->getOpacity(), 255);
}

// The cloud popup's OK clears the map's menu flag, closes the popup and closes one door towards the title,
// however often it is pressed while the popup leaves.
TEST_F(BQUIMapAlertGLTest, TheCloudPopupsOkClosesOneDoorTowardsTheTitle)
{
    BQMapScene* map = runMap();
    BQUIMapCloudLoad* popup = BQUIMapCloudLoad::create();
    ASSERT_NE(popup, nullptr);
    map->addChildToUILayer(popup, 4);
    // Set by hand, so that the check after the tap shows that the popup cleared it.
    map->setMenuOpen(true);
    popup->retain();
    bqtest::stepSeconds(0.3f);
    const Vec2 ok = middleOf(popup->getOkButton());
    bqtest::tapScreenPoint(ok);
    EXPECT_TRUE(popup->isClosing());
    EXPECT_FALSE(map->isMenuOpen());
    bqtest::tapScreenPoint(ok);
    // Calls the handler directly, past any touch handling, so the handler itself has to refuse a
    // second run while the popup is closing.
    popup->onOkTouch();
    int doors = 0;
    BQLoadingLayer* door = nullptr;
    // Doors are found by type among the map's direct children, so a second one would be counted
    // whatever its name.
    for (engine::Node* child : map->getChildren()) {
        if (auto* found = dynamic_cast<BQLoadingLayer*>(child)) {
            ++doors;
            door = found;
        }
    }
    EXPECT_EQ(doors, 1);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->getLocalZOrder(), 10);
    EXPECT_EQ(door->getTarget(), BQLoadingScene::kMainScreen);
    bqtest::stepSeconds(0.15f);
    EXPECT_EQ(popup->getParent(), nullptr) << "gone after its drop-out";
    popup->release();
}

} // namespace

