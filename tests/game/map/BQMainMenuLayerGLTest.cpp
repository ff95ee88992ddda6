// The title's main menu: its title label by language, the privacy label's box, the side buttons by the privacy
// consent, the forced news panel, the start button's one press and pending event; and the news panel's rules.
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
#include "game/map/BQMainMenuNewsView.h"
#include "game/map/BQMainScreen.h"
#include "game/progress/BQGameAnalytics.h"
#include "game/progress/BQGameSave.h"
#include "game/progress/BQNewsChecker.h"
#include "game/progress/UserAgeConsent.h"
#include "tests/game/map/MapGLTest.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using engine::Vec2;

class BQMainMenuLayerGLTest : public bqtest::MapGLTest {
protected:
    void SetUp() override
    {
        MapGLTest::SetUp();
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
                    {"map_levelselect_playbutton.png", 200, 60}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("title.plist");
    }

    // The title scene with its menu, the intro run for the seconds.
    BQMainMenuLayer* runTitle(float seconds = 0.0f)
    {
        if (engine::Director::getInstance()->getOpenGLView() == nullptr) {
            useView(new bqtest::RecordingGLView(engine::Size(1024, 768)));
        }
        // A young player who gave the birth date before: no dialog over the title, the buttons come with the intro.
        const std::time_t now = static_cast<std::time_t>(BQClock::getInstance()->getWallMillis() / 1000);
        std::tm local{};
        localtime_r(&now, &local);
        UserAgeConsent::getInstance()->setUserBirth(0, 1900 + local.tm_year - 5);
        BQMainScreen* title = BQMainScreen::create();
        runScene(title);
        if (seconds > 0.0f) bqtest::stepSeconds(seconds);
        return title->getMenu();
    }

    static void postLanguageChange()
    {
        engine::EventCustom event(BQMainMenuLayer::kLanguageEvent);
        engine::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    }

    // Hands the checker an answer with these header lines, as the client would.
    static void answerNews(const std::string& headers)
    {
        auto* request = new engine::network::HttpRequest();
        auto* response = new engine::network::HttpResponse(request);
        response->setSucceed(true);
        response->setResponseCode(200);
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
    BQGameSave::getInstance()->setLanguage(8);
    postLanguageChange();
    ASSERT_NE(menu->getTitleLabel(), nullptr);
    EXPECT_EQ(menu->getTitleLabel()->getParent(), menu);
    EXPECT_EQ(menu->getTitleLabel()->getOpacity(), 0) << "it fades in after 1.5 s";
    bqtest::stepSeconds(2.1f);
    EXPECT_EQ(menu->getTitleLabel()->getOpacity(), 255);
    BQGameSave::getInstance()->setLanguage(0);
    postLanguageChange();
    EXPECT_EQ(menu->getTitleLabel(), nullptr);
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
    for (const Case& c : {Case{"Privacy", false}, Case{"Politique de confidentialité des données", true}}) {
        writeAsset("strings_test", std::string("\"GENERAL_OPTIONS_PRIVACY\" = \"") + c.text + "\";\n");
        BQLocalization::clearStrings();
        BQLocalization::loadStrings("strings_test");
        BQMainMenuLayer* menu = BQMainMenuLayer::create();
        ASSERT_NE(menu, nullptr);
        engine::Label* label = menu->getPrivacyLabel();
        ASSERT_NE(label, nullptr);
        const Vec2 button = menu->getPrivacyButton()->getPosition();
        EXPECT_FLOAT_EQ(label->getPosition().y, button.y - (c.boxed ? 13.0f : 23.0f)) << c.text;
        EXPECT_FLOAT_EQ(label->getPosition().x, button.x + 2.0f);
        if (c.boxed) {
            EXPECT_EQ(label->getDimensions().width, 150.0f);
            EXPECT_EQ(label->getDimensions().height, 45.0f);
            EXPECT_EQ(label->getOverflow(), engine::Label::Overflow::SHRINK);
            EXPECT_EQ(label->getChildrenCount(), 0u) << "no highlight";
        } else {
            EXPECT_LE(label->getContentSize().width, 150.0f);
            EXPECT_EQ(label->getChildrenCount(), 1u) << "the highlight";
        }
    }
    BQLocalization::clearStrings();
}

TEST_F(BQMainMenuLayerGLTest, WithoutAcceptedPrivacyOnlyThePrivacyButtonComes)
{
    for (bool accepted : {false, true}) {
        BQGameSave::getInstance()->setAcceptedPrivacyPolicy(accepted);
        BQMainMenuLayer* menu = runTitle();
        const Vec2 privacy = menu->getPrivacyButton()->getPosition();
        const Vec2 news = menu->getNewsButton()->getPosition();
        bqtest::stepSeconds(2.0f);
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
            EXPECT_FLOAT_EQ(menu->getNewsButton()->getPosition().y, news.y - 150.0f);
            EXPECT_EQ(menu->getNewsButton()->getOpacity(), 255);
            EXPECT_EQ(menu->getNewsAlert()->getOpacity(), 0) << "no news";
        }
    }
}

TEST_F(BQMainMenuLayerGLTest, ForcedNewsOpensThePanelWhenTheNewsButtonArrivesWithoutBadge)
{
    BQGameSave::getInstance()->setAcceptedPrivacyPolicy(true);
    engine::UserDefault::getInstance()->setIntegerForKey("sessionsCount", 3);
    answerNews("SW_force_show: True\r\nSW_refresh_id: 9\r\n");
    ASSERT_TRUE(BQNewsChecker::getInstance()->forceShowNews());
    BQMainMenuLayer* menu = runTitle(1.7f);
    EXPECT_EQ(menu->getNewsView(), nullptr) << "the news button is still on its way";
    bqtest::stepSeconds(0.1f);
    ASSERT_NE(menu->getNewsView(), nullptr);
    EXPECT_EQ(menu->getNewsView()->getParent(), menu);
    EXPECT_EQ(menu->getNewsView()->getLocalZOrder(), 5);
    const Vec2 news = menu->getNewsButton()->getPosition();
    bqtest::stepSeconds(12.0f);
    EXPECT_EQ(menu->getNewsButton()->getPosition(), news) << "no bobbing";
    EXPECT_EQ(menu->getNewsAlert()->getOpacity(), 0) << "no badge";
}

TEST_F(BQMainMenuLayerGLTest, NewNewsShowsTheBadgeAndBobsTheNewsButton)
{
    BQGameSave::getInstance()->setAcceptedPrivacyPolicy(true);
    answerNews("SW_refresh_id: 9\r\n");
    ASSERT_TRUE(BQNewsChecker::getInstance()->hasNewNews());
    BQMainMenuLayer* menu = runTitle(1.8f);
    EXPECT_EQ(menu->getNewsView(), nullptr);
    const Vec2 news = menu->getNewsButton()->getPosition();
    bqtest::stepSeconds(1.3f);
    EXPECT_EQ(menu->getNewsAlert()->getOpacity(), 255);
    bool moved = false;
    for (int step = 0; step < 700 && !moved; ++step) {
        bqtest::stepSeconds(1.0f / 60.0f);
        moved = menu->getNewsButton()->getPosition() != news;
    }
    EXPECT_TRUE(moved) << "the news button bobs";
}

TEST_F(BQMainMenuLayerGLTest, StartActsOnceAndLogsThePendingEventOnlyWhenSet)
{
    for (const std::string pending : {"", "age_consent_adult"}) {
        BQGameAnalytics::destroyInstance();
        BQMainMenuLayer* menu = runTitle(2.5f);
        menu->setPendingAnalyticsEvent(pending);
        const size_t before = BQGameAnalytics::getInstance()->getEvents().size();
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
            for (engine::Node* child : title->getChildren()) count += child->getLocalZOrder() == 10 ? 1 : 0;
            return count;
        };
        EXPECT_EQ(doors(), 0) << "the door waits 0.5 s";
        bqtest::stepSeconds(0.4f);
        EXPECT_EQ(doors(), 1) << "one door for two taps";
    }
}

TEST_F(BQMainMenuLayerGLTest, TheNewsPanelKeepsTheNewsPageAndOpensOtherAddressesOutside)
{
    setenv("BQ7_NEWS_URL", "http://127.0.0.1:9/promonews/news/", 1);
    BQMainMenuLayer* menu = runTitle(0.5f);
    menu->onNewsButton();
    BQMainMenuNewsView* view = menu->getNewsView();
    ASSERT_NE(view, nullptr);
    const std::string url = view->getNewsUrl();
    EXPECT_EQ(url, BQNewsChecker::getInstance()->getNewsUrl());
    EXPECT_TRUE(view->shouldStartLoading(nullptr, url));
    EXPECT_FALSE(view->shouldStartLoading(nullptr, url + "&page=2"));
    EXPECT_FALSE(view->shouldStartLoading(nullptr, "https://elsewhere.example/"));
    const auto& calls = platform().getCalls();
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
    view->onPageFailed(view->getWebView(), url);
    view->onPageLoaded(view->getWebView(), url);
    EXPECT_FALSE(view->getWebView()->isVisible());
    EXPECT_FALSE(view->getLoadingArrow()->isVisible());
    ASSERT_NE(view->getChildByName("news_error"), nullptr);
    EXPECT_EQ(view->getChildByName("news_error")->getPosition(), Vec2(0.0f, 0.0f)) << "at the panel's centre";

    // Done closes it: 0.15 s up and away, and the menu forgets it.
    view->retain();
    bqtest::tapScreenPoint(middleOf(view->getDoneButton()));
    EXPECT_EQ(menu->getNewsView(), nullptr);
    bqtest::stepSeconds(0.2f);
    EXPECT_EQ(view->getParent(), nullptr);
    view->release();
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
    bqtest::stepSeconds(0.6f);
    EXPECT_FALSE(menu->isRemoteConfigApplied()) << "Start does nothing under the version alert";

    // The news panel open: the back key closes it and asks nothing.
    menu->onNewsButton();
    ASSERT_NE(menu->getNewsView(), nullptr);
    pressBack();
    EXPECT_EQ(menu->getNewsView(), nullptr);
    EXPECT_EQ(title->getCurrentAlert(), nullptr);
    // Twice: the quit question opens, then closes.
    pressBack();
    ASSERT_NE(title->getCurrentAlert(), nullptr);
    pressBack();
    EXPECT_EQ(title->getCurrentAlert(), nullptr);
}

} // namespace
