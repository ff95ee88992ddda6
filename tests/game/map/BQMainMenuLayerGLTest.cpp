// The title's main menu: its title label by language, the privacy label's box, the side buttons by the privacy
// consent, the forced news panel, the start button's one press and pending event; and the news panel's rules.
// The title scene around it: the save read each time it is built, the logo first, the birth-date decision, Start's
// two doors, the version alert.
#include "game/map/BQMainMenuLayer.h"

#include "engine/foundation/EventCustom.h"
#include "engine/platform/WebView.h"
#include "engine/platform/network/HttpRequest.h"
#include "engine/platform/network/HttpResponse.h"
#include "engine/foundation/UserDefault.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/app/BQClock.h"
#include "game/app/BQLocalization.h"
#include "engine/scene/Layer.h"
#include "game/app/BQGameResources.h"
#include "game/map/BQLoadingLayer.h"
#include "game/map/BQLoadingScene.h"
#include "game/map/BQMainMenuNewsView.h"
#include "game/map/BQMainMenuPrivacyAlert.h"
#include "game/map/BQUIMapAlert.h"
#include "game/map/BQUIVersionAlert.h"
#include "game/progress/BQGameCampaign.h"
#include "game/map/BQMainScreen.h"
#include "game/progress/BQGameAnalytics.h"
#include "game/progress/BQGameSave.h"
#include "game/progress/BQNewsChecker.h"
#include "game/progress/UserAgeConsent.h"
#include "tests/game/map/MapGLTest.h"
#include "tests/game/progress/ProgressTestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

namespace {

using engine::Vec2;

// Gives the title and its menu a font and a sheet of plain frames in the sizes listed below. Most
// tests go through runTitle, which takes the title past its logo; the others build the title or
// the menu themselves to look at an earlier moment or at the menu alone.
class BQMainMenuLayerGLTest : public bqtest::MapGLTest {
protected:
    void SetUp() override
    {
        MapGLTest::SetUp();
        // A real font is needed because labels are measured: whether the privacy text is wider
        // than 150 depends on its glyphs.
        writeAsset("fonts/NotoSansCJKjp-Medium.otf", bqtest::TempDir::read(BQ_TEST_FONT));
        writeSheet("title.plist", "title.png",
                   {{"main_menu_layers_start_buttons.png", 360, 130, 0x1EA0C8FF},
                    {"main_menu_layers_logo.png", 420, 170, 0xC81EC8FF},
                    {"main_menu_more_games.png", 86, 86},
                    {"main_menu_news.png", 86, 86},
                    {"main_menu_news_alert.png", 30, 30},
                    {"privacy_policies_icon.png", 86, 86},
                    {"map_news_button_base.png", 250, 40},
                    {"loading_arrow.png", 48, 48},
                    {"option_menu_ingame_base_header.png", 290, 44},
                    {"map_levelselect_playbutton.png", 200, 60},
                    {"privacy_container.png", 700, 480},
                    {"privacy_warning_header.png", 300, 40},
                    {"privacy_division_bar.png", 600, 6},
                    {"privacy_age_month_box.png", 110, 45},
                    {"privacy_age_year_box.png", 130, 45},
                    {"privacy_age_confirm_button.png", 220, 60},
                    {"privacy_privacy&terms_button.png", 240, 50}});
        // Goes straight into the frame cache, as no asset list written by these tests names this
        // sheet.
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("title.plist");
    }

    // The title scene run until its menu comes after the logo, then the intro for the seconds. The title reads
    // an empty save: prepare then sets what the test's save holds.
    BQMainMenuLayer* runTitle(float seconds = 0.0f, const std::function<void()>& prepare = {})
    {
        // A view that is already there is kept, so tests calling this in a loop go on with the
        // first one.
        if (engine::Director::getInstance()->getOpenGLView() == nullptr) {
            useView(new bqtest::RecordingGLView(engine::Size(1024, 768)));
        }
        // A young player who gave the birth date before: no dialog over the title, the buttons come with the intro.
        UserAgeConsent::getInstance()->setUserBirth(0, thisYear() - 5);
        // Creating the title reads the save, which would overwrite anything set earlier. That is
        // why prepare runs after this line and before the scene does.
        BQMainScreen* title = BQMainScreen::create();
        if (prepare) prepare();
        runScene(title);
        // The result is not looked at: if the menu never comes, this function returns null and it
        // is up to the test to notice.
        stepUntilMenu(title);
        if (seconds > 0.0f) bqtest::stepSeconds(seconds);
        return title->getMenu();
    }

    static int thisYear()
    {
        // Asks the game's clock and not the system's, so ages worked out here follow the clock the
        // game uses. The milliseconds are divided down to seconds for localtime_r.
        const std::time_t now = static_cast<std::time_t>(BQClock::getInstance()->getWallMillis() / 1000);
        std::tm local{};
        localtime_r(&now, &local);
        // tm_year counts from 1900, so 120 stands for 2020.
        return 1900 + local.tm_year;
    }

    // The values set for the crash key so far, in order.
    std::vector<std::string> crashValues(const std::string& key)
    {
        std::vector<std::string> values;
        // The " = " belongs to the prefix, so a longer key that starts with the same word does not
        // match. For the key "scene" the call "crash value scene = splash" yields "splash".
        const std::string prefix = "crash value " + key + " = ";
        for (const std::string& call : platform().getCalls()) {
            if (call.rfind(prefix, 0) == 0) values.push_back(call.substr(prefix.size()));
        }
        return values;
    }

    // The frames until the menu is there; -1 when it never came.
    static int stepUntilMenu(BQMainScreen* title)
    {
        // One second longer than the splash time, counted in frames of a sixtieth.
        const int limit = static_cast<int>((BQMainScreen::kSplashTime + 1.0f) * 60.0f);
        for (int frame = 0; frame < limit; ++frame) {
            // Looked at before stepping, so the result is the number of frames stepped: 0 when the
            // menu was there from the start.
            if (title->getMenu() != nullptr) return frame;
            bqtest::stepSeconds(1.0f / 60.0f);
        }
        return -1;
    }

    // The title's children of the type.
    template <typename T>
    static std::vector<T*> childrenOf(engine::Node* parent)
    {
        // Direct children only, in their order, and subclasses of the type count as well. The
        // parent can be any node: the logo test passes a child of the splash.
        std::vector<T*> found;
        for (engine::Node* child : parent->getChildren()) {
            if (auto* typed = dynamic_cast<T*>(child)) found.push_back(typed);
        }
        return found;
    }

    // Changing the language in the save does not by itself rebuild the menu's labels in these
    // tests; this event does. It is handled before the call returns, so the tests look at the
    // labels without stepping a frame.
    static void postLanguageChange()
    {
        engine::EventCustom event(BQMainMenuLayer::kLanguageEvent);
        engine::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    }

    // Hands the checker an answer with these header lines, as the client would.
    static void answerNews(const std::string& headers)
    {
        // Calls the checker's callback directly, with no client and no network. Both objects are
        // made with new, so the references held here are given back at the end.
        auto* request = new engine::network::HttpRequest();
        auto* response = new engine::network::HttpResponse(request);
        response->setSucceed(true);
        response->setResponseCode(200);
        // The header is a vector of characters without a closing zero; the lines in the text are
        // separated by a carriage return and a line feed.
        response->setResponseHeader(std::vector<char>(headers.begin(), headers.end()));
        BQNewsChecker::getInstance()->onNewsResponse(nullptr, response);
        response->release();
        request->release();
    }
};

TEST_F(BQMainMenuLayerGLTest, TheTitleLabelShowsOnlyForLanguagesSixToTen)
{
    BQMainMenuLayer* menu = runTitle();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getTitleLabel(), nullptr) << "English has none";
    // Language 8 lies inside the range that has a title label, and the title before it ran in
    // English, so the label must be made by the event alone.
    BQGameSave::getInstance()->setLanguage(8);
    postLanguageChange();
    ASSERT_NE(menu->getTitleLabel(), nullptr);
    EXPECT_EQ(menu->getTitleLabel()->getParent(), menu);
    EXPECT_EQ(menu->getTitleLabel()->getOpacity(), 0) << "it fades in after 1.5 s";
    // Covers the 1.5 s of waiting and the fade after it, which therefore lasts 0.6 s at most.
    bqtest::stepSeconds(2.1f);
    EXPECT_EQ(menu->getTitleLabel()->getOpacity(), 255);
    BQGameSave::getInstance()->setLanguage(0);
    postLanguageChange();
    EXPECT_EQ(menu->getTitleLabel(), nullptr);
    // Looked up by name as well, since a null pointer in the menu would not show a label left
    // behind in the tree.
    EXPECT_EQ(menu->getChildByName("title_label"), nullptr) << "the Japanese title is gone";
    ASSERT_NE(menu->getStartLabel(), nullptr);
    EXPECT_EQ(menu->getStartLabel()->getParent(), menu->getStartButton()) << "the start text is made again";
}

TEST_F(BQMainMenuLayerGLTest, APrivacyLabelWiderThan150IsBoxedAndMovedUpWithoutHighlight)
{
    struct Case {
        const char* text;
        bool boxed;
    };
    // The two texts fall on either side of the width of 150, and only the long one may be boxed.
    for (const Case& c : {Case{"Privacy", false}, Case{"Politique de confidentialité des données", true}}) {
        writeAsset("strings_test", std::string("\"GENERAL_OPTIONS_PRIVACY\" = \"") + c.text + "\";\n");
        // Clears the strings before loading, so the second round cannot see the text of the first.
        BQLocalization::clearStrings();
        BQLocalization::loadStrings("strings_test");
        // Created alone and never run, so no intro has moved the buttons and the offsets can be
        // compared exactly.
        BQMainMenuLayer* menu = BQMainMenuLayer::create();
        ASSERT_NE(menu, nullptr);
        engine::Label* label = menu->getPrivacyLabel();
        ASSERT_NE(label, nullptr);
        const Vec2 button = menu->getPrivacyButton()->getPosition();
        // The plain label sits 23 below the button and the boxed one 13 below, which is 10 higher.
        EXPECT_FLOAT_EQ(label->getPosition().y, button.y - (c.boxed ? 13.0f : 23.0f)) << c.text;
        EXPECT_FLOAT_EQ(label->getPosition().x, button.x + 2.0f);
        if (c.boxed) {
            EXPECT_EQ(label->getDimensions().width, 150.0f);
            EXPECT_EQ(label->getDimensions().height, 45.0f);
            EXPECT_EQ(label->getOverflow(), engine::Label::Overflow::SHRINK);
            EXPECT_EQ(label->getChildrenCount(), 0u) << "no highlight";
        } else {
            EXPECT_LE(label->getContentSize().width, 150.0f);
            // The highlight is a child of the label, so the number of children tells whether it
            // was made.
            EXPECT_EQ(label->getChildrenCount(), 1u) << "the highlight";
        }
    }
    // The strings are shared by the whole program, so the test text is removed before the next
    // test.
    BQLocalization::clearStrings();
}

TEST_F(BQMainMenuLayerGLTest, WithoutAcceptedPrivacyOnlyThePrivacyButtonComes)
{
    for (bool accepted : {false, true}) {
        // The consent is set through prepare, because creating the title reads the empty save and
        // would undo it. With 0 seconds the menu has only just arrived and its buttons still stand
        // where they start.
        BQMainMenuLayer* menu = runTitle(0.0f, [accepted] { BQGameSave::getInstance()->setAcceptedPrivacyPolicy(accepted); });
        const Vec2 privacy = menu->getPrivacyButton()->getPosition();
        const Vec2 news = menu->getNewsButton()->getPosition();
        bqtest::stepSeconds(2.0f);
        // The privacy button rises by 225 in both rounds, since it does not depend on the consent.
        EXPECT_EQ(menu->getPrivacyButton()->getPosition(), privacy + Vec2(0.0f, 225.0f));
        EXPECT_EQ(menu->getPrivacyButton()->getOpacity(), 255);
        for (engine::ui::Button* button : {menu->getMoreGamesButton(), menu->getNewsButton()}) {
            EXPECT_EQ(button->isVisible(), accepted);
            EXPECT_EQ(button->isEnabled(), accepted);
        }
        EXPECT_EQ(menu->getMoreGamesLabel()->isVisible(), accepted);
        EXPECT_EQ(menu->getNewsLabel()->isVisible(), accepted);
        EXPECT_EQ(menu->getNewsAlert()->isVisible(), accepted);
        if (accepted) {
            // The news button travels the other way, 150 down from where it started.
            EXPECT_FLOAT_EQ(menu->getNewsButton()->getPosition().y, news.y - 150.0f);
            EXPECT_EQ(menu->getNewsButton()->getOpacity(), 255);
            EXPECT_EQ(menu->getNewsAlert()->getOpacity(), 0) << "no news";
        }
    }
}

TEST_F(BQMainMenuLayerGLTest, ForcedNewsOpensThePanelWhenTheNewsButtonArrivesWithoutBadge)
{
    engine::UserDefault::getInstance()->setIntegerForKey("sessionsCount", 3);
    // The headers carry both the order to show the news and a refresh id. They are given before
    // the title is built, so the menu finds the answer waiting.
    answerNews("SW_force_show: True\r\nSW_refresh_id: 9\r\n");
    ASSERT_TRUE(BQNewsChecker::getInstance()->forceShowNews());
    // 1.7 s is just before the news button arrives and 1.8 s just after, so the two checks
    // together pin down the moment the panel opens.
    BQMainMenuLayer* menu = runTitle(1.7f, [] { BQGameSave::getInstance()->setAcceptedPrivacyPolicy(true); });
    EXPECT_EQ(menu->getNewsView(), nullptr) << "the news button is still on its way";
    bqtest::stepSeconds(0.1f);
    ASSERT_NE(menu->getNewsView(), nullptr);
    EXPECT_EQ(menu->getNewsView()->getParent(), menu);
    EXPECT_EQ(menu->getNewsView()->getLocalZOrder(), 5);
    const Vec2 news = menu->getNewsButton()->getPosition();
    // About as long as the next test waits for the bobbing to begin, so a button that still bobbed
    // would be caught here.
    bqtest::stepSeconds(12.0f);
    EXPECT_EQ(menu->getNewsButton()->getPosition(), news) << "no bobbing";
    EXPECT_EQ(menu->getNewsAlert()->getOpacity(), 0) << "no badge";
}

TEST_F(BQMainMenuLayerGLTest, NewNewsShowsTheBadgeAndBobsTheNewsButton)
{
    // The same refresh id without the forcing header: the news is new but must not open by itself.
    answerNews("SW_refresh_id: 9\r\n");
    ASSERT_TRUE(BQNewsChecker::getInstance()->hasNewNews());
    BQMainMenuLayer* menu = runTitle(1.8f, [] { BQGameSave::getInstance()->setAcceptedPrivacyPolicy(true); });
    EXPECT_EQ(menu->getNewsView(), nullptr);
    // Taken at 1.8 s, when the button has arrived, so the end of its intro is not taken for
    // bobbing.
    const Vec2 news = menu->getNewsButton()->getPosition();
    bqtest::stepSeconds(1.3f);
    EXPECT_EQ(menu->getNewsAlert()->getOpacity(), 255);
    bool moved = false;
    // At most 700 frames, about 11.7 s, and it stops at the first change, so the test does not
    // depend on the exact moment the bobbing starts.
    for (int step = 0; step < 700 && !moved; ++step) {
        bqtest::stepSeconds(1.0f / 60.0f);
        moved = menu->getNewsButton()->getPosition() != news;
    }
    EXPECT_TRUE(moved) << "the news button bobs";
}

TEST_F(BQMainMenuLayerGLTest, StartActsOnceAndLogsThePendingEventOnlyWhenSet)
{
    for (const std::string pending : {"", "age_consent_adult"}) {
        // The analytics are a singleton, so they are dropped to start each round with a fresh list
        // of events.
        BQGameAnalytics::destroyInstance();
        BQMainMenuLayer* menu = runTitle(2.5f);
        menu->setPendingAnalyticsEvent(pending);
        // Building the title may log events of its own, so only the growth from here on is
        // compared.
        const size_t before = BQGameAnalytics::getInstance()->getEvents().size();
        // The second tap comes 0.1 s after the first, before the door has appeared, which is when
        // a start button without a guard would act twice.
        for (int tap = 0; tap < 2; ++tap) {
            bqtest::tapScreenPoint(middleOf(menu->getStartButton()));
            bqtest::stepSeconds(0.1f);
        }
        const std::vector<std::string>& events = BQGameAnalytics::getInstance()->getEvents();
        EXPECT_EQ(events.size(), before + (pending.empty() ? 0u : 1u)) << pending;
        if (!pending.empty()) {
            EXPECT_EQ(events.back(), pending);
        }
        EXPECT_TRUE(menu->isRemoteConfigApplied());
        EXPECT_FALSE(menu->getStartButton()->isEnabled());
        EXPECT_FALSE(menu->getNewsButton()->isEnabled());
        EXPECT_FALSE(menu->getMoreGamesButton()->isEnabled());
        auto* title = dynamic_cast<BQMainScreen*>(engine::Director::getInstance()->getRunningScene());
        ASSERT_NE(title, nullptr);
        const auto doors = [title] {
            int count = 0;
            // Counts children at z order 10, the one the loading door has.
            for (engine::Node* child : title->getChildren()) count += child->getLocalZOrder() == 10 ? 1 : 0;
            return count;
        };
        EXPECT_EQ(doors(), 0) << "the door waits 0.5 s";
        // The two taps have already used about 0.2 s, so this brings the time since the first one
        // to about 0.6 s, just past the 0.5 s wait.
        bqtest::stepSeconds(0.4f);
        EXPECT_EQ(doors(), 1) << "one door for two taps";
    }
}

TEST_F(BQMainMenuLayerGLTest, TheNewsPanelKeepsTheNewsPageAndOpensOtherAddressesOutside)
{
    // An address on this machine, set before the panel asks for its page, so the test does not
    // depend on a server elsewhere. The last argument replaces a value already set.
    setenv("BQ7_NEWS_URL", "http://127.0.0.1:9/promonews/news/", 1);
    BQMainMenuLayer* menu = runTitle(0.5f);
    menu->onNewsButton();
    BQMainMenuNewsView* view = menu->getNewsView();
    ASSERT_NE(view, nullptr);
    const std::string url = view->getNewsUrl();
    EXPECT_EQ(url, BQNewsChecker::getInstance()->getNewsUrl());
    EXPECT_TRUE(view->shouldStartLoading(nullptr, url));
    // The comparison is exact: an address that merely begins with the news page's own is also sent
    // outside.
    EXPECT_FALSE(view->shouldStartLoading(nullptr, url + "&page=2"));
    EXPECT_FALSE(view->shouldStartLoading(nullptr, "https://elsewhere.example/"));
    const auto& calls = platform().getCalls();
    // Joins the platform's calls into one text, because the address is only a part of the call
    // that opens it.
    const std::string joined = [&calls] {
        std::string text;
        for (const std::string& call : calls) text += call + "\n";
        return text;
    }();
    EXPECT_NE(joined.find(url + "&page=2"), std::string::npos) << joined;
    EXPECT_NE(joined.find("https://elsewhere.example/"), std::string::npos) << joined;

    // A failure shows the error text; a finish after it keeps the page hidden.
    ASSERT_NE(view->getWebView(), nullptr);
    EXPECT_FALSE(view->getWebView()->isVisible());
    // The failure is reported first and the finish second. The finish must not undo the failure,
    // or the page would cover the error text.
    view->onPageFailed(view->getWebView(), url);
    view->onPageLoaded(view->getWebView(), url);
    EXPECT_FALSE(view->getWebView()->isVisible());
    EXPECT_FALSE(view->getLoadingArrow()->isVisible());
    ASSERT_NE(view->getChildByName("news_error"), nullptr);
    EXPECT_EQ(view->getChildByName("news_error")->getPosition(), Vec2(0.0f, 0.0f)) << "at the panel's centre";

    // Done closes it: 0.15 s up and away, and the menu forgets it.
    view->retain();
    bqtest::tapScreenPoint(middleOf(view->getDoneButton()));
    // The menu lets go of the panel at the tap, before the closing movement is over; the panel
    // itself leaves the tree only after the 0.15 s.
    EXPECT_EQ(menu->getNewsView(), nullptr);
    bqtest::stepSeconds(0.2f);
    EXPECT_EQ(view->getParent(), nullptr);
    view->release();
    // The environment belongs to the whole process, so the setting would otherwise reach the tests
    // that follow.
    unsetenv("BQ7_NEWS_URL");
}

TEST_F(BQMainMenuLayerGLTest, AVersionAlertDisablesStartOnceAndTheBackKeyClosesOnlyTheTopmostThing)
{
    BQMainMenuLayer* menu = runTitle(2.5f);
    auto* title = dynamic_cast<BQMainScreen*>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(title, nullptr);
    title->addVersionAlert();
    title->addVersionAlert();
    int alerts = 0;
    for (engine::Node* child : title->getChildren()) alerts += child->getName() == "dialog_version_alert" ? 1 : 0;
    EXPECT_EQ(alerts, 1);
    EXPECT_FALSE(menu->getStartButton()->isEnabled());
    bqtest::tapScreenPoint(middleOf(menu->getStartButton()));
    // Longer than the 0.5 s the door waits after a press, so a start that was merely late would be
    // seen as well.
    bqtest::stepSeconds(0.6f);
    EXPECT_FALSE(menu->isRemoteConfigApplied()) << "Start does nothing under the version alert";

    // The news panel open: the back key closes it and asks nothing.
    menu->onNewsButton();
    ASSERT_NE(menu->getNewsView(), nullptr);
    pressBack();
    EXPECT_EQ(menu->getNewsView(), nullptr);
    // Null although the version alert is on screen: the title's current alert is the quit question
    // and does not include the version alert.
    EXPECT_EQ(title->getCurrentAlert(), nullptr);
    // Twice: the quit question opens, then closes.
    pressBack();
    ASSERT_NE(title->getCurrentAlert(), nullptr);
    pressBack();
    EXPECT_EQ(title->getCurrentAlert(), nullptr);
    // The news panel opened under the question (forced news opens by itself): the question goes first.
    pressBack();
    ASSERT_NE(title->getCurrentAlert(), nullptr);
    menu->onNewsButton();
    ASSERT_NE(menu->getNewsView(), nullptr);
    pressBack();
    EXPECT_EQ(title->getCurrentAlert(), nullptr);
    // The first press took only the question; the panel under it needs the press that follows.
    EXPECT_NE(menu->getNewsView(), nullptr);
    pressBack();
    EXPECT_EQ(menu->getNewsView(), nullptr);
}

TEST_F(BQMainMenuLayerGLTest, TheLogoIsRevealedHeldAndCoveredWithItsSoundAndTheMenuComesAfterIt)
{
    // A child's birth year keeps the privacy dialog away, so nothing but the logo comes before the
    // menu.
    UserAgeConsent::getInstance()->setUserBirth(0, thisYear() - 5);
    // A fixed size of 1024 by 768 puts the splash at exactly (512, 384).
    useView(new bqtest::RecordingGLView(engine::Size(1024, 768)));
    BQMainScreen* title = BQMainScreen::create();
    ASSERT_NE(title, nullptr);
    // Set by create itself, as the scene has not been run yet. The two queue entries below are
    // there just as early.
    EXPECT_EQ(crashValues("scene").back(), "splash");
    const std::vector<engine::Value>& queue = BQGameResources::getInstance()->getLoadQueue();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].asValueMap().at("asset_key").asString(), "splash");
    EXPECT_EQ(queue[1].asValueMap().at("asset_key").asString(), "mainMenu");
    runScene(title);
    engine::Sprite* splash = title->getSplashNode();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->getPosition(), Vec2(512.0f, 384.0f));
    ASSERT_EQ(splash->getChildrenCount(), 1u);
    // The covering square is a grandchild of the splash: the splash's one child holds it.
    const std::vector<engine::LayerColor*> squares = childrenOf<engine::LayerColor>(splash->getChildren().at(0));
    ASSERT_EQ(squares.size(), 1u);
    engine::LayerColor* square = squares[0];
    EXPECT_FLOAT_EQ(square->getContentSize().width, 400.0f);
    EXPECT_FLOAT_EQ(square->getContentSize().height, 400.0f);
    // Half of 400 to the left and down, so the square is centred on its parent and covers the logo
    // evenly.
    EXPECT_EQ(square->getPosition(), Vec2(-200.0f, -200.0f));

    // Seconds since the title ran (runScene stepped one frame) -> the square's opacity, and the sound so far.
    struct Step {
        float at;
        int low;
        int high;
        size_t sounds;
    };
    float now = 1.0f / 60.0f;
    // The square starts opaque, has faded out by 0.55 s, stays clear until 4.85 s and is nearly
    // opaque again at 5.5 s. The bounds are wide where it is fading, since the value depends on
    // the frame it is read in. The sound falls between 0.1 and 0.25 s and is played once.
    for (const Step& step : {Step{0.1f, 200, 255, 0}, Step{0.25f, 90, 170, 1}, Step{0.55f, 0, 0, 1},
                             Step{4.85f, 0, 0, 1}, Step{5.5f, 200, 255, 1}}) {
        // The steps are given as times from the start, so only the difference is run: the first is
        // 0.1 less the one frame already stepped, about 0.083 s.
        bqtest::stepSeconds(step.at - now);
        now = step.at;
        EXPECT_GE(square->getOpacity(), step.low) << step.at;
        EXPECT_LE(square->getOpacity(), step.high) << step.at;
        EXPECT_EQ(std::count(sounds->played.begin(), sounds->played.end(), "splash"), static_cast<long>(step.sounds))
            << step.at;
        EXPECT_EQ(title->getMenu(), nullptr) << step.at;
    }
    // Counted just before the menu comes, so the stop checked below must happen with the change
    // from logo to menu.
    const int stops = sounds->musicStops;
    const int frames = stepUntilMenu(title);
    // From 5.5 to 5.6 s is six frames; two either way are allowed for rounding in the timed steps.
    EXPECT_GE(frames, 4);
    EXPECT_LE(frames, 8) << "the menu comes 5.6 s in";
    ASSERT_NE(title->getMenu(), nullptr);
    EXPECT_EQ(title->getMenu()->getLocalZOrder(), 2);
    EXPECT_FALSE(splash->isVisible());
    EXPECT_GT(sounds->musicStops, stops);
    EXPECT_EQ(crashValues("scene").back(), "main_menu");
}

TEST_F(BQMainMenuLayerGLTest, TheDialogComesUnlessTheBirthYearIsKnownAndThePlayerYoungOrTheTermsAccepted)
{
    // An unknown year brings the dialog even when the terms were accepted. With a known year, a
    // young player never gets it, and an adult gets it only until the terms are accepted.
    struct Row {
        int age;  // -1: no birth year stored
        bool accepted;
        bool dialog;
    };
    for (const Row& row : {Row{-1, false, true}, Row{-1, true, true}, Row{5, false, false}, Row{30, false, true},
                           Row{30, true, false}}) {
        const std::string name = std::to_string(row.age) + (row.accepted ? " accepted" : "");
        BQMainMenuLayer* menu = runTitle(0.0f, [&row] {
            // Drops the birth date runTitle has just stored, so an age of -1 really leaves none.
            // Running in prepare is early enough, since the dialog is decided later, when the logo
            // is over.
            UserAgeConsent::destroyInstance();
            if (row.age >= 0) UserAgeConsent::getInstance()->setUserBirth(0, thisYear() - row.age);
            BQGameSave::getInstance()->setAcceptedPrivacyPolicy(row.accepted);
        });
        ASSERT_NE(menu, nullptr) << name;
        engine::Scene* title = engine::Director::getInstance()->getRunningScene();
        const std::vector<BQMainMenuPrivacyAlert*> dialogs = childrenOf<BQMainMenuPrivacyAlert>(title);
        ASSERT_EQ(dialogs.size(), row.dialog ? 1u : 0u) << name;
        if (row.dialog) {
            EXPECT_EQ(dialogs[0]->getLocalZOrder(), 5);
        }
        // Without the dialog the buttons come with the intro; under it they wait for its answer.
        const Vec2 privacy = menu->getPrivacyButton()->getPosition();
        bqtest::stepSeconds(2.0f);
        // Both sides are booleans: the button has moved exactly when no dialog holds it back.
        EXPECT_EQ(menu->getPrivacyButton()->getPosition() != privacy, !row.dialog) << name;
    }
}

TEST_F(BQMainMenuLayerGLTest, EachTitleBuiltReadsTheSaveFileAgain)
{
    // The file says what the game holds when the title is built: an adult, first without the terms accepted
    // (the dialog), then with them (none); the game itself holds a young player who never accepted them.
    for (const bool accepted : {false, true}) {
        // An adult and the consent go into the file first, and then the game's own values are
        // changed: the consent just below and the birth year inside runTitle. What the title shows
        // afterwards can therefore only come from the file.
        UserAgeConsent::getInstance()->setUserBirth(0, thisYear() - 30);
        BQGameSave::getInstance()->setAcceptedPrivacyPolicy(accepted);
        ASSERT_TRUE(BQGameSave::getInstance()->writeSaveFile(BQGameSave::getInstance()->buildSaveMap()));
        BQGameSave::getInstance()->setAcceptedPrivacyPolicy(false);
        ASSERT_NE(runTitle(), nullptr) << accepted;
        engine::Scene* title = engine::Director::getInstance()->getRunningScene();
        // runTitle stores a five-year-old's birth year just before it creates the title, so
        // finding the adult's year proves that the file was read after that.
        EXPECT_EQ(UserAgeConsent::getInstance()->getUserYear(), thisYear() - 30) << accepted;
        EXPECT_EQ(BQGameSave::getInstance()->getAcceptedPrivacyPolicy(), accepted);
        EXPECT_EQ(childrenOf<BQMainMenuPrivacyAlert>(title).size(), accepted ? 0u : 1u) << accepted;
    }
}

TEST_F(BQMainMenuLayerGLTest, StartClosesTheDoorIntoTheFirstLevelOnAFreshCampaignElseTowardsTheMap)
{
    struct Row {
        int status;
        int target;
        engine::ValueMap params;
    };
    // A first level that is still new leads straight into level 0 behind an opening door; once it
    // is completed, Start leads to the map with its clouds.
    const Row rows[] = {
        {BQGameCampaign::kNew, BQLoadingScene::kLevel, {{"level", engine::Value(0)}, {"openDoor", engine::Value(true)}}},
        {BQGameCampaign::kCompleted, BQLoadingScene::kMap, {{"load_clouds", engine::Value(true)}}},
    };
    // The title reads an empty save: a fresh campaign over the map's two flags.
    writeAssetPlist("metagame_settings.plist",
                    {{"map", engine::Value(engine::ValueMap{
                                 {"flags", engine::Value(engine::ValueVector{bqtest::flag(0), bqtest::flag(1)})}})}});
    for (const Row& row : rows) {
        runTitle(2.5f);
        auto* title = dynamic_cast<BQMainScreen*>(engine::Director::getInstance()->getRunningScene());
        ASSERT_NE(title, nullptr);
        // Holds in the second round too, although the first has set a status, because each title
        // built reads the empty save again.
        ASSERT_EQ(BQGameCampaign::getInstance()->getLevelStatus(0), BQGameCampaign::kNew);
        BQGameCampaign::getInstance()->setLevelStatus(0, row.status);
        // Cleared beforehand, so a true value at the end can only have been set by startGame.
        BQGameCampaign::getInstance()->setFirstPlay(false);
        // The second call must find the door already there and add no other.
        title->startGame();
        title->startGame();
        const std::vector<BQLoadingLayer*> doors = childrenOf<BQLoadingLayer>(title);
        ASSERT_EQ(doors.size(), 1u) << row.status;
        BQLoadingLayer* door = doors[0];
        EXPECT_EQ(door, title->getLoadingLayer());
        EXPECT_EQ(door->getLocalZOrder(), 10);
        EXPECT_TRUE(door->isVisible());
        EXPECT_EQ(door->getOrigin(), BQLoadingScene::kMainScreen);
        EXPECT_EQ(door->getTarget(), row.target) << row.status;
        // Compares the whole map, so a missing key and an extra one both fail.
        EXPECT_EQ(door->getParams(), row.params) << row.status;
        EXPECT_EQ(BQGameCampaign::getInstance()->isFirstPlay(), row.status == BQGameCampaign::kNew);
        // The door closes at once: its upper leaf comes down.
        const float top = door->getTopDoor()->getPositionY();
        // 0.2 s is enough to see the upper leaf on its way down without waiting for the door to
        // finish, which would change the scene.
        bqtest::stepSeconds(0.2f);
        EXPECT_LT(door->getTopDoor()->getPositionY(), top) << row.status;
    }
}

TEST_F(BQMainMenuLayerGLTest, TheBackKeyAsksDuringTheLogoAndAVersionAlertThenDisablesStartWhenTheMenuComes)
{
    UserAgeConsent::getInstance()->setUserBirth(0, thisYear() - 5);
    BQMainScreen* title = BQMainScreen::create();
    runScene(title);
    // One second in, the logo is showing and the title has no menu yet, so the back key has to be
    // answered by the title itself.
    bqtest::stepSeconds(1.0f);
    // The back key during the logo: the quit question at once, closed by the next press.
    pressBack();
    ASSERT_NE(title->getCurrentAlert(), nullptr);
    EXPECT_EQ(title->getCurrentAlert()->getLocalZOrder(), 4);
    pressBack();
    EXPECT_EQ(title->getCurrentAlert(), nullptr);
    // Added before there is a start button to disable, so the title has to remember the alert and
    // apply it when it makes the menu.
    title->addVersionAlert();
    title->addVersionAlert();
    int alerts = 0;
    for (engine::Node* child : title->getChildren()) alerts += child->getName() == "dialog_version_alert" ? 1 : 0;
    EXPECT_EQ(alerts, 1);
    // -1 would mean the menu never came, and the next lines would then use a null pointer.
    ASSERT_GE(stepUntilMenu(title), 0);
    BQMainMenuLayer* menu = title->getMenu();
    EXPECT_FALSE(menu->getStartButton()->isEnabled());
    // Long enough for the menu's intro to end, which is when a start button might be enabled
    // again.
    bqtest::stepSeconds(2.5f);
    EXPECT_FALSE(menu->getStartButton()->isEnabled()) << "the intro leaves it disabled";
    bqtest::tapScreenPoint(middleOf(menu->getStartButton()));
    bqtest::stepSeconds(0.6f);
    // No door even after the 0.6 s, so the tap was ignored and not just delayed.
    EXPECT_EQ(title->getLoadingLayer(), nullptr);
    EXPECT_FALSE(menu->isRemoteConfigApplied());
}

} // namespace
