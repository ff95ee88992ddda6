// The achievements room: pages of three, the entries' states (progress bar and count, claimable, collected), the
// claim with its gems paid once, the indicators counting claimable entries out of view, the cover that does
// nothing, the close's single alert refresh, and the grey tinted icon of an entry in progress.
#include "game/rooms/upgrades/BQUIMapAchievementsRoom.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "game/app/BQGameResources.h"
#include "game/progress/BQGameAchievements.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameRemoteConfig.h"
#include "game/progress/BQGameSave.h"
#include "game/rooms/upgrades/BQUIMapAchievementsRoomScrollIcon.h"
#include "game/rooms/BQUIProgressBar.h"
#include "tests/game/rooms/RoomsGLTest.h"
#include "tests/game/support/ScreenTouches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

// Both are identifiers the achievements store knows, so entryFor can find their entries by index.
// A made-up FEAT_ identifier gives index -1 instead.
const char* const kSell = "BQ7_ACHIEVEMENT_SELL_TOWERS";
const char* const kHeroic = "BQ7_ACHIEVEMENT_HEROIC";
// The icon's colour: each channel far from the tinted grey.
constexpr std::uint32_t kIconColour = 0xD03C28FF;

class BQUIMapAchievementsRoomGLTest : public bqtest::RoomsGLTest {
protected:
    // The base set-up comes first. The sheet's frames have to be in the cache before a test
    // creates a room, since the entries are built from them.
    void SetUp() override
    {
        bqtest::RoomsGLTest::SetUp();
        writeSheet("achievements.plist", "achievements.png",
                   {{"achievements_base_0001.png", 390, 150},
                    {"achievements_base_0002.png", 390, 150},
                    {"achievements_base_0003.png", 390, 150},
                    {"achievements_base_white.png", 390, 150},
                    {"achievements_bar_background.png", 80, 7},
                    {"achievements_bar.png", 80, 5},
                    {"achievement_amount_indicator.png", 72, 72},
                    {"achievement_amount_indicator_left.png", 72, 72},
                    {"achievement_icon_0001.png", 84, 84, kIconColour}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("achievements.plist");
        BQGameResources::getInstance()->loadShaders();
    }

    // Definitions with the table's identifiers given first, then made-up ones up to the count; each needs 10 and
    // rewards 12 gems.
    void writeAchievements(int count, std::initializer_list<const char*> known = {})
    {
        // The known identifiers take the first places and i starts where they end. A count of 3
        // with two known ones adds just FEAT_2, and a count below the number of known ones adds
        // nothing and cuts nothing.
        ValueVector data;
        for (const char* id : known) data.emplace_back(definition(id));
        for (int i = static_cast<int>(data.size()); i < count; ++i) data.emplace_back(definition("FEAT_" + std::to_string(i)));
        writeAssetPlist("metagame_settings.plist",
                        {{"achievements", Value(ValueMap{{"data", Value(data)},
                                                         {"ui", Value(ValueMap{{"fx_claim", Value(ValueMap{})}})}})}});
    }

    // The numbers are chosen to show in the results: 3 of the 10 needed fills the bar to 0.3, and
    // a reward of 12 is no multiple of 5, so its rounding down to 10 can be seen.
    static ValueMap definition(const std::string& id)
    {
        return {{"id", Value(id)}, {"quantity_needed", Value(10)}, {"reward", Value(12)}, {"icon", Value(1)}};
    }

    // openRoom also fills in the fixture's map, which the closing test reads afterwards. Tests
    // that call BQUIMapAchievementsRoom::create themselves leave map null.
    BQUIMapAchievementsRoom* open()
    {
        return openRoom<BQUIMapAchievementsRoom>(map);
    }

    // The cast passes over a page's other children. Child order is kept, and the page test relies
    // on it to find the lowest entry at position 2.
    static std::vector<BQUIMapAchievementsRoomScrollIcon*> entriesOf(engine::ui::Widget* page)
    {
        std::vector<BQUIMapAchievementsRoomScrollIcon*> found;
        for (engine::Node* child : page->getChildren()) {
            if (auto* entry = dynamic_cast<BQUIMapAchievementsRoomScrollIcon*>(child)) found.push_back(entry);
        }
        return found;
    }

    // Matches on the store's index, not on the text, and returns the first hit or null. Use it
    // with identifiers the store knows: the made-up ones share index -1, so one of those would
    // match whichever unknown entry comes first.
    static BQUIMapAchievementsRoomScrollIcon* entryFor(BQUIMapAchievementsRoom* room, const char* id)
    {
        const int index = BQGameAchievements::getInstance()->getAchievementIndex(id);
        for (engine::ui::Widget* page : room->getList()->getItems()) {
            for (BQUIMapAchievementsRoomScrollIcon* entry : entriesOf(page)) {
                if (entry->getAchievementIndex() == index) return entry;
            }
        }
        return nullptr;
    }

    // Goes through a real screen touch, so the node's middle must be in view when this is called.
    // The 0.3 s lets the touch and what it starts play out before the checks.
    void tap(engine::Node* node)
    {
        bqtest::tapScreenPoint(middleOf(node));
        bqtest::stepSeconds(0.3f);
    }

    BQMapScene* map = nullptr;
};

// 75 entries fill 25 pages of three. 74 fill 24 pages and leave two entries, which still need a
// 25th page, so the page count has to round up.
TEST_F(BQUIMapAchievementsRoomGLTest, SeventyFiveMakeTwentyFivePagesAndSeventyFourLeaveTwoOnTheLast)
{
    struct Case {
        int count;
        std::size_t lastPage;
    };
    for (const Case& c : {Case{75, 3}, Case{74, 2}}) {
        writeAchievements(c.count);
        // The store is dropped after the new table is written, so nothing it held for the previous
        // count reaches the next room.
        BQGameAchievements::destroyInstance();
        BQUIMapAchievementsRoom* room = BQUIMapAchievementsRoom::create();
        ASSERT_NE(room, nullptr);
        const auto& pages = room->getList()->getItems();
        ASSERT_EQ(pages.size(), 25) << c.count;
        EXPECT_EQ(entriesOf(pages.at(0)).size(), 3u);
        EXPECT_EQ(entriesOf(pages.at(24)).size(), c.lastPage) << c.count;
        EXPECT_EQ(pages.at(0)->getContentSize().width, 400.0f);
        EXPECT_EQ(pages.at(0)->getContentSize().height, 480.0f);
        // 200 is half the page's width of 400. The third entry in child order has to be the bottom
        // one.
        EXPECT_EQ(entriesOf(pages.at(0))[2]->getPosition(), Vec2(200.0f, 92.0f)) << "top to bottom";
        // Unknown to the store: in progress at 0 of 1.
        EXPECT_EQ(entriesOf(pages.at(0))[0]->getAchievementIndex(), -1);
        EXPECT_EQ(entriesOf(pages.at(0))[0]->getProgressLabel()->getString(), "0/1");
        EXPECT_FALSE(entriesOf(pages.at(0))[0]->isClaimable());
    }
}

TEST_F(BQUIMapAchievementsRoomGLTest, AnEntryInProgressShowsItsBarAtOnceWithItsCountAndAGreyTintedIcon)
{
    // One made-up entry follows the two known ones and fills the page of three.
    writeAchievements(3, {kSell, kHeroic});
    // Progress is added before the room opens, so the entry has to come up with its bar already at
    // 3 / 10 and not wait for a later refresh.
    BQGameAchievements::getInstance()->addProgress(kSell, 3);
    BQUIMapAchievementsRoom* room = open();
    ASSERT_NE(room, nullptr);
    BQUIMapAchievementsRoomScrollIcon* sell = entryFor(room, kSell);
    ASSERT_NE(sell, nullptr);
    ASSERT_NE(sell->getProgressBar(), nullptr);
    EXPECT_FLOAT_EQ(sell->getProgressBar()->getFill()->getScaleX(), 0.3f);
    EXPECT_EQ(sell->getProgressLabel()->getString(), "3/10");
    EXPECT_EQ(sell->getAwardLabel()->getString(), "10") << "12 rounded down to a multiple of 5";
    EXPECT_FALSE(sell->isClaimable());
    BQUIMapAchievementsRoomScrollIcon* heroic = entryFor(room, kHeroic);
    EXPECT_FLOAT_EQ(heroic->getProgressBar()->getFill()->getScaleX(), 0.0f);

    // grey = 0.3 r + 0.59 g + 0.11 b, then 0.6 of the way to (0.26, 0.24, 0.23).
    engine::Sprite* icon = sell->getIcon();
    // Moves the icon over the pixel that is read back, clear of its place in the entry.
    icon->setPosition(Vec2(32.0f, 32.0f));
    drawNode(icon);
    const std::uint32_t drawn = pixel(32, 32);
    const float r = ((kIconColour >> 24) & 0xFF) / 255.0f;
    const float g = ((kIconColour >> 16) & 0xFF) / 255.0f;
    const float b = ((kIconColour >> 8) & 0xFF) / 255.0f;
    // The icon's 208, 60, 40 gives a grey of about 0.401. Mixed with the tint, the expected
    // channels are 81, 78 and 76, all far from the plain colour in red and blue, so an icon drawn
    // without the shader fails.
    const float grey = 0.3f * r + 0.59f * g + 0.11f * b;
    const float tint[3] = {0.26f, 0.24f, 0.23f};
    for (int channel = 0; channel < 3; ++channel) {
        const int expected = static_cast<int>(std::lround((0.4f * grey + 0.6f * tint[channel]) * 255.0f));
        // Red sits in the top byte, so the shifts are 24, 16 and 8 for red, green and blue. The
        // tolerance of 2 allows for rounding to whole steps in the drawing.
        const int got = static_cast<int>((drawn >> (24 - 8 * channel)) & 0xFF);
        EXPECT_NEAR(got, expected, 2) << "channel " << channel << " of " << std::hex << drawn;
    }
}

TEST_F(BQUIMapAchievementsRoomGLTest, AClaimPaysTheRoundedAwardOnceAndEndsCollected)
{
    struct Case {
        const char* multiplier;
        int gems;
    };
    // The reward of 12 pays 10 at a multiplier of 1. At 1.5 it pays 15, whether the rounding to a
    // multiple of 5 comes before the multiplication (10 to 15) or after it (18 to 15).
    for (const Case& c : {Case{"1", 10}, Case{"1.5", 15}}) {
        writeAssetPlist("BQ7/Bridge/remote_config.plist", {{"achievements_gems_multiplier", Value(c.multiplier)}});
        // The multiplier is put in force step by step: file written, old instance dropped, new one
        // made, queued main thread work run, fetched values applied. The room is created after all
        // of these, as its award label already shows the multiplied sum.
        BQGameRemoteConfig::destroyInstance();
        BQGameRemoteConfig::getInstance();
        bqtest::runMainThreadQueue();
        BQGameRemoteConfig::getInstance()->applyFetchedValues();
        writeAchievements(1, {kSell});
        BQGameAchievements::destroyInstance();
        BQGameAchievements::getInstance()->addProgress(kSell, 10);
        // The gems of the first case are still there in the second, so the payment is measured as
        // a difference.
        const int before = BQGameProgress::getInstance()->getGems();
        BQUIMapAchievementsRoom* room = BQUIMapAchievementsRoom::create();
        ASSERT_NE(room, nullptr);
        BQUIMapAchievementsRoomScrollIcon* sell = entryFor(room, kSell);
        ASSERT_TRUE(sell->isClaimable());
        EXPECT_EQ(sell->getBigAwardLabel()->getString(), std::to_string(c.gems));
        EXPECT_FALSE(sell->getNameLabel()->isVisible());
        EXPECT_EQ(sell->getProgressBar(), nullptr);
        EXPECT_GT(bqtest::runningActions(sell->getFlash()), 0) << "pulsing";

        // Only an ended touch claims.
        using Type = engine::ui::Widget::TouchEventType;
        // The events go straight to the entry because this room was created without a map to route
        // touches. The second ENDED meets a collected entry and must add neither gems nor a sound.
        for (Type type : {Type::BEGAN, Type::MOVED, Type::CANCELED, Type::ENDED, Type::ENDED}) {
            sell->onTouch(sell, type);
        }
        EXPECT_EQ(BQGameProgress::getInstance()->getGems() - before, c.gems) << c.multiplier;
        EXPECT_TRUE(BQGameAchievements::getInstance()->isAwardCollected(sell->getAchievementIndex()));
        EXPECT_FALSE(sell->isClaimable());
        EXPECT_TRUE(sell->getNameLabel()->isVisible());
        EXPECT_FALSE(sell->getBigAwardLabel()->isVisible());
        // The pulse changes the flash's opacity, so ending it must also put back 255, or the entry
        // would stay at whatever level the pulse had reached.
        EXPECT_EQ(sell->getFlash()->getOpacity(), 255);
        EXPECT_EQ(countPlayed("achievement_collect"), 1) << c.multiplier;
        EXPECT_TRUE(BQGameSave::getInstance()->isSaveRequested());
        // Emptied so that the next multiplier counts its own sound and not this one too.
        sounds->played.clear();
    }
}

TEST_F(BQUIMapAchievementsRoomGLTest, IndicatorsCountEntriesOutOfViewScrollToThemAndFadeOutAtZero)
{
    // Pages 0 and 1 show (two whole pages about the middle); claimable: two on page 4, one on page 6.
    std::vector<const char*> ids(21, nullptr);
    // With three entries to a page, the page is the index divided by 3: 12 and 13 fall on page 4,
    // 18 on page 6. writeAchievements puts known identifiers first, so this table is built by
    // hand.
    ids[12] = "BQ7_ACHIEVEMENT_SELL_TOWERS";
    ids[13] = "BQ7_ACHIEVEMENT_HEROIC";
    ids[18] = "BQ7_ACHIEVEMENT_IRON";
    ValueVector data;
    for (int i = 0; i < 21; ++i) data.emplace_back(definition(ids[i] != nullptr ? ids[i] : "FEAT_" + std::to_string(i)));
    writeAssetPlist("metagame_settings.plist",
                    {{"achievements", Value(ValueMap{{"data", Value(data)}, {"ui", Value(ValueMap{})}})}});
    // 10 is the whole quantity needed, so these three are claimable from the moment the room
    // opens.
    for (int i : {12, 13, 18}) BQGameAchievements::getInstance()->addProgress(ids[i], 10);
    BQUIMapAchievementsRoom* room = open();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->getRightCount(), 3) << "entries, not pages";
    EXPECT_EQ(room->getLeftCount(), 0);
    EXPECT_EQ(room->getFirstRightPage(), 4);
    EXPECT_TRUE(room->getRightIndicator()->isEnabled());
    EXPECT_EQ(room->getRightIndicator()->getTitleText(), "3");
    EXPECT_EQ(room->getRightIndicator()->getOpacity(), 255);
    EXPECT_FALSE(room->getLeftIndicator()->isEnabled());
    EXPECT_EQ(room->getLeftIndicator()->getOpacity(), 0);

    // The tap centres page 4: its two entries come into view, page 6's stays out.
    tap(room->getRightIndicator());
    // The scroll needs longer than the 0.3 s in tap. The counts below are right once the list has
    // come to rest.
    bqtest::stepSeconds(1.5f);
    EXPECT_EQ(room->getRightCount(), 1);
    EXPECT_EQ(room->getFirstRightPage(), 6);
    const engine::ui::Widget* page = room->getList()->getItems().at(4);
    // (200, 240) is the middle of a 400 by 480 page, and it must land on the screen's middle at x
    // 512, within a point.
    EXPECT_NEAR(page->convertToWorldSpace(Vec2(200.0f, 240.0f)).x, 512.0f, 1.0f);

    // Claiming the two leaves nothing on the left; claiming the last empties the right, which fades in 0.1 s.
    tap(entryFor(room, "BQ7_ACHIEVEMENT_SELL_TOWERS"));
    tap(entryFor(room, "BQ7_ACHIEVEMENT_HEROIC"));
    EXPECT_EQ(room->getLeftCount(), 0);
    tap(room->getRightIndicator());
    bqtest::stepSeconds(1.5f);
    EXPECT_EQ(room->getRightCount(), 0);
    EXPECT_EQ(room->getLeftCount(), 0) << "claimed";
    tap(entryFor(room, "BQ7_ACHIEVEMENT_IRON"));
    // Takes page 6 out of view again without a scroll. A claimed entry there must not bring the
    // right indicator back, which an unclaimed one would.
    room->getList()->jumpToLeft();
    bqtest::stepSeconds(0.1f);
    EXPECT_EQ(room->getRightCount(), 0);
    EXPECT_EQ(room->getLeftCount(), 0);
    EXPECT_FALSE(room->getRightIndicator()->isEnabled());
    EXPECT_EQ(room->getRightIndicator()->getOpacity(), 0);
}

TEST_F(BQUIMapAchievementsRoomGLTest, TheCoverDoesNothingAndDoneClosesWithOneAlertRefresh)
{
    writeAchievements(4);
    BQUIMapAchievementsRoom* room = open();
    ASSERT_NE(room, nullptr);
    bqtest::tapScreenPoint(Vec2(30.0f, 740.0f));
    bqtest::stepSeconds(0.5f);
    EXPECT_FALSE(room->isClosing());
    EXPECT_EQ(map->getCurrentMenu(), room);

    // Closing takes the room off its parent, so this reference keeps it alive for the getParent
    // check below. The release at the end pairs with it.
    room->retain();
    // The log starts once the room is open, so it holds what closing posts and nothing from the
    // opening.
    bqtest::EventLog events({"refresh_achievement_alert"});
    tap(room->getDoneButton());
    // The second tap falls on a room already closing and must not post the refresh again.
    tap(room->getDoneButton());
    EXPECT_EQ(events.posted().size(), 1u);
    EXPECT_FALSE(map->isMenuOpen());
    EXPECT_EQ(map->getCurrentMenu(), nullptr);
    // The map's menu state is cleared before the room itself has gone. The extra second lets the
    // closing finish and the room leave its parent.
    bqtest::stepSeconds(1.0f);
    EXPECT_EQ(room->getParent(), nullptr);
    room->release();
}

} // namespace
