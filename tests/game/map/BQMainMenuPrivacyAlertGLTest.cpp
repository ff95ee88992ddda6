// The title's privacy and age dialog with the clock at 15 March 2024: the month and year shown at first, the
// drop-downs' items, the refusal and its shake, minor and adult answers against the consent age, what the save
// then holds, and the drop-out that gives the menu its buttons.
#include "game/map/BQMainMenuPrivacyAlert.h"

#include "engine/foundation/FileUtils.h"
#include "engine/ui/Button.h"
#include "game/app/BQClock.h"
#include "game/map/BQListView.h"
#include "game/map/BQMainMenuLayer.h"
#include "game/map/SWCoverLayer.h"
#include "game/progress/BQGameSave.h"
#include "game/progress/UserAgeConsent.h"
#include "tests/game/map/MapGLTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

// 15 March 2024, noon, UTC.
constexpr std::int64_t kMarch15 = 1710504000000;

// Each test gets its own scene with the main menu already in it, then drives the dialog by calling
// its handlers or by tapping, moves time on with stepSeconds, and checks the outcome in the
// dialog, the menu, the recorded platform calls and the save file on disk.
class BQMainMenuPrivacyAlertGLTest : public bqtest::MapGLTest {
protected:
    void SetUp() override
    {
        MapGLTest::SetUp();
        setenv("TZ", "UTC", 1);
        // The expected "03" and "2024", and the 2024 that choose() counts from, all hang on this
        // value. Noon on the 15th falls in March in every time zone. Changing the date means
        // changing those numbers too.
        _wallMillis = kMarch15;
        writeSheet("privacy.plist", "privacy.png",
                   {{"privacy_container.png", 700, 480},
                    {"privacy_warning_header.png", 300, 40},
                    {"privacy_division_bar.png", 600, 6},
                    {"privacy_age_month_box.png", 110, 45},
                    {"privacy_age_year_box.png", 130, 45},
                    {"privacy_age_confirm_button.png", 220, 60},
                    {"privacy_privacy&terms_button.png", 240, 50},
                    // The menu under it.
                    {"main_menu_layers_start_buttons.png", 360, 130},
                    {"main_menu_layers_logo.png", 420, 170},
                    {"main_menu_more_games.png", 86, 86},
                    {"main_menu_news.png", 86, 86},
                    {"main_menu_news_alert.png", 30, 30},
                    {"privacy_policies_icon.png", 86, 86},
                    {"map_news_button_base.png", 250, 40},
                    {"option_menu_ingame_base_header.png", 290, 44},
                    {"map_levelselect_playbutton.png", 200, 60}});
        // The frames go into the cache before the menu below and the dialog in open() are created,
        // so both can find them by name.
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("privacy.plist");
        if (engine::Director::getInstance()->getOpenGLView() == nullptr) {
            useView(new bqtest::RecordingGLView(engine::Size(1024, 768)));
        }
        scene = engine::Scene::create();
        runScene(scene);
        menu = BQMainMenuLayer::create();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use the menu
        // without checking it again.
        ASSERT_NE(menu, nullptr);
        scene->addChild(menu, 2);
    }

    // Puts the dialog above the menu (order 5 over 2), links the two, and lets 0.3 s pass before
    // handing it back. A failed creation returns null, so callers assert on the result before
    // using it.
    BQMainMenuPrivacyAlert* open()
    {
        BQMainMenuPrivacyAlert* alert = BQMainMenuPrivacyAlert::create();
        if (alert == nullptr) return nullptr;
        scene->addChild(alert, 5);
        alert->setMainMenuLayer(menu);
        bqtest::stepSeconds(0.3f);
        return alert;
    }

    static engine::ui::Button* item(BQListView* list, std::size_t index)
    {
        // The cast is unchecked: it relies on both drop-downs holding nothing but buttons.
        return static_cast<engine::ui::Button*>(list->getItems().at(static_cast<ssize_t>(index)));
    }

    // Picks the month and year through the drop-downs, as the player does.
    void choose(BQMainMenuPrivacyAlert* alert, int month, int year)
    {
        alert->onMonthButton();
        // A failed ASSERT in a helper leaves only the helper; the calling test runs on with no
        // date picked.
        ASSERT_TRUE(alert->getMonthList()->isVisible());
        alert->onMonthItem(item(alert->getMonthList(), static_cast<std::size_t>(month - 1)));
        alert->onYearButton();
        // Years run downwards from 2024, so the index is the distance from it: 2024 is item 0 and
        // 2007 is item 17. Only 1924 to 2024 are valid here, just as months must be 1 to 12.
        alert->onYearItem(item(alert->getYearList(), static_cast<std::size_t>(2024 - year)));
        EXPECT_FALSE(alert->getMonthList()->isVisible());
        EXPECT_FALSE(alert->getYearList()->isVisible());
    }

    ValueMap savedFile() const
    {
        // Pending writes must be finished first, or the file read next could be missing or hold an
        // older state.
        BQGameSave::getInstance()->finishWrites();
        return engine::FileUtils::getInstance()->getValueMapFromFile(writablePath() + "save_data.plist");
    }

    // Both pointers are plain references that the fixture never releases; the menu is a child of
    // the scene.
    engine::Scene* scene = nullptr;
    BQMainMenuLayer* menu = nullptr;
};

TEST_F(BQMainMenuPrivacyAlertGLTest, TheCurrentMonthIsShownAndRefusedWithAShakeThatSavesNothing)
{
    BQMainMenuPrivacyAlert* alert = open();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getMonthButton()->getTitleText(), "03");
    EXPECT_EQ(alert->getYearButton()->getTitleText(), "2024");
    EXPECT_EQ(alert->getCover()->getOpacity(), 180);
    // 12 months, 101 years from this year down.
    ASSERT_EQ(alert->getMonthList()->getItems().size(), 12);
    EXPECT_EQ(item(alert->getMonthList(), 0)->getTitleText(), "01");
    EXPECT_EQ(item(alert->getMonthList(), 11)->getTitleText(), "12");
    ASSERT_EQ(alert->getYearList()->getItems().size(), 101);
    EXPECT_EQ(item(alert->getYearList(), 0)->getTitleText(), "2024");
    EXPECT_EQ(item(alert->getYearList(), 100)->getTitleText(), "1924");
    EXPECT_FALSE(alert->getMonthList()->isVisible());
    EXPECT_EQ(alert->getYearList()->getInertiaFactor(), 0.5f);

    // The resting places are read before the refusal, as the shake moves the buttons away from
    // them.
    const Vec2 month = alert->getMonthButton()->getPosition();
    const Vec2 year = alert->getYearButton()->getPosition();
    alert->onConfirm();
    bqtest::stepSeconds(0.25f);
    EXPECT_NE(alert->getMonthButton()->getPositionX(), month.x) << "shaking";
    EXPECT_NE(alert->getYearButton()->getPositionX(), year.x);
    // Together with the 0.25 s above this makes 0.6 s, just past the shake's 0.5 s, so the buttons
    // must be exactly back.
    bqtest::stepSeconds(0.35f);
    EXPECT_EQ(alert->getMonthButton()->getPosition(), month) << "back in place 0.5 s later";
    EXPECT_EQ(alert->getYearButton()->getPosition(), year);
    EXPECT_FALSE(alert->isClosing());
    // -1 stands for no stored year: the refused date has not reached the consent record.
    EXPECT_EQ(UserAgeConsent::getInstance()->getUserYear(), -1);
    EXPECT_TRUE(savedFile().empty()) << "nothing saved";

    // The month before is taken.
    choose(alert, 2, 2024);
    // The same dialog is used again, which shows that a refusal does not block a later valid
    // answer.
    alert->onConfirm();
    EXPECT_TRUE(alert->isClosing());
}

// Both rows run in one test on the same menu and save, so the adult pass starts with the minor's
// answer stored and must overwrite it. Baselines are therefore taken anew in each pass.
TEST_F(BQMainMenuPrivacyAlertGLTest, AValidDateClassifiesSavesAndGivesTheMenuItsButtons)
{
    struct Row {
        int year;
        bool minor;
    };
    // Consent age 16: born February 2008 counts as 16, under the age (equality counts); 2007 is an adult.
    for (const Row& row : {Row{2008, true}, Row{2007, false}}) {
        SCOPED_TRACE(row.year);
        UserAgeConsent::getInstance()->setDefaultConsentAge(16);
        BQMainMenuPrivacyAlert* alert = open();
        ASSERT_NE(alert, nullptr);
        // Dropping out removes the dialog from its parent. This extra reference keeps it alive so
        // that its parent can still be read afterwards, and the release below balances it.
        alert->retain();
        choose(alert, 2, row.year);
        // Only calls made after this point count. Without the mark, the adult pass would also find
        // the deletion recorded in the minor pass.
        const std::size_t calls = platform().getCalls().size();
        ASSERT_NE(menu->getPrivacyButton(), nullptr);
        const float privacyY = menu->getPrivacyButton()->getPositionY();
        alert->onConfirm();
        EXPECT_EQ(menu->getPendingAnalyticsEvent(), row.minor ? "age_consent_minor" : "age_consent_adult");
        EXPECT_TRUE(menu->isRemoteConfigApplied());
        EXPECT_EQ(BQGameSave::getInstance()->getAcceptedPrivacyPolicy(), !row.minor);
        bool deleted = false;
        for (std::size_t k = calls; k < platform().getCalls().size(); ++k) {
            deleted = deleted || platform().getCalls()[k] == "installation deleted";
        }
        EXPECT_EQ(deleted, row.minor) << "a minor's messaging token goes";
        const ValueMap saved = savedFile();
        const ValueMap consent = saved.at("user_age_consent").asValueMap();
        EXPECT_EQ(consent.at("user_month").asInt(), 2);
        EXPECT_EQ(consent.at("user_year").asInt(), row.year);
        EXPECT_EQ(saved.at("accepted_privacy_policy").asBool(), !row.minor);
        bqtest::stepSeconds(0.15f);
        EXPECT_EQ(alert->getParent(), nullptr) << "dropped out";
        alert->release();
        // The menu's buttons come 0.25 s later, over 0.5 s.
        bqtest::stepSeconds(0.2f);
        // Only 0.2 s of the 0.25 s delay has passed, so the button must not have moved yet.
        EXPECT_NEAR(menu->getPrivacyButton()->getPositionY(), privacyY, 1e-3f);
        // That makes 0.9 s since the drop-out was seen, beyond the 0.75 s that delay and movement
        // take together.
        bqtest::stepSeconds(0.7f);
        EXPECT_NEAR(menu->getPrivacyButton()->getPositionY(), privacyY + 225.0f, 1e-3f);
        // Opened again, the stored answer is shown.
        BQMainMenuPrivacyAlert* again = open();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->getMonthButton()->getTitleText(), "02");
        EXPECT_EQ(again->getYearButton()->getTitleText(), std::to_string(row.year));
        // Without this the next pass would open its dialog over this one.
        again->removeFromParent();
    }
}

// The privacy and terms buttons open their pages and leave the dialog open.
TEST_F(BQMainMenuPrivacyAlertGLTest, ThePrivacyAndTermsButtonsOpenTheirPagesAndKeepTheDialog)
{
    BQMainMenuPrivacyAlert* alert = open();
    ASSERT_NE(alert, nullptr);
    const std::size_t calls = platform().getCalls().size();
    // Real taps on the screen, not handler calls, so the buttons must also be reachable where they
    // are drawn.
    bqtest::tapScreenPoint(middleOf(alert->getPrivacyButton()));
    bqtest::tapScreenPoint(middleOf(alert->getTermsButton()));
    bqtest::stepSeconds(0.2f);
    std::vector<std::string> opened;
    for (std::size_t k = calls; k < platform().getCalls().size(); ++k) {
        // rfind limited to position 0 is a prefix test: it matches only calls that begin with
        // "open ".
        if (platform().getCalls()[k].rfind("open ", 0) == 0) opened.push_back(platform().getCalls()[k]);
    }
    // This has to be fatal, as the next lines index both entries. Their order follows the taps,
    // privacy first.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[0].find("PrivacyPolicy"), std::string::npos) << opened[0];
    EXPECT_NE(opened[1].find("TermsOfService"), std::string::npos) << opened[1];
    EXPECT_FALSE(alert->isClosing());
    EXPECT_EQ(alert->getParent(), scene);
}

} // namespace
