// The items room: buying with gems (enabled at the price, grey below it, one more each time, every count
// refreshed), the equip button and the slot choice, the slots' tap and drag rules, the first visit's help, and
// a store without items.
#include "game/rooms/items/BQUIMapSpecialWeaponRoom.h"

#include "engine/foundation/FileUtils.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/ListView.h"
#include "game/app/BQGamePowerUps.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameSave.h"
#include "game/rooms/BQUIHelp.h"
#include "game/rooms/items/BQUIMapSpecialWeaponEquippedSlot.h"
#include "game/rooms/items/BQUIMapSpecialWeaponRoomScrollPortrait.h"
#include "tests/game/rooms/RoomsGLTest.h"
#include "tests/game/support/ScreenTouches.h"

#include <gtest/gtest.h>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

// These numbers are the item types the store and the portraits report for the string ids that
// writeItems() writes in the same order. They start at 1 because 0 is what getPowerUpAtPosition()
// gives for an empty slot.
constexpr int kBomb = 1;
constexpr int kDrill = 2;
constexpr int kFire = 3;
constexpr int kJuggernaut = 4;
// Red is in the top byte and alpha in the lowest. The three channels differ (240, 192, 48), so a
// pixel of this colour cannot be mistaken for the grey of a disabled button.
constexpr std::uint32_t kButtonColour = 0xF0C030FF;

// A test first calls writeItems(), then open(), because the store and the room are built from the
// settings file. After that it works through real touches and compares the room's widgets with the
// store and the save.
class BQUIMapSpecialWeaponRoomGLTest : public bqtest::RoomsGLTest {
protected:
    // The frames have to be in the cache before a room is opened, since its sprites are looked up
    // by these names. The sizes matter as well: touches are aimed at the middles of the nodes
    // built from them.
    void SetUp() override
    {
        bqtest::RoomsGLTest::SetUp();
        std::vector<bqtest::SheetFrame> frames = {
            {"items_power_info_window.png", 64, 48},
            {"description_items_portraits_0001.png", 234, 273},
            {"items_portraits_frame.png", 282, 321},
            {"items_power_buttons_0001.png", 200, 60, kButtonColour},
            {"items_power_buttons_0002.png", 200, 60},
            {"items_power_buttons_0003.png", 200, 60},
            {"items_portraits_gem.png", 30, 30},
            {"items_base_slot.png", 90, 90},
            {"items_power_dizezu_title_frame.png", 270, 40},
            {"towerselect_quickmenu_shadow.png", 200, 24},
            {"items_power_dizezu_portrait_0001.png", 84, 84},
            {"items_power_dizezu_frame_0001.png", 84, 84},
            {"items_power_dizezu_frame_glow.png", 84, 84},
            {"items_frame_white.png", 84, 84},
            {"items_portraits_shadow_select_bar.png", 40, 90},
            {"items_gems_container.png", 156, 44},
            {"items_shadow_dizezu.png", 36, 22},
            {"map_ui_common_scroll_background.png", 64, 64},
            {"portraits_small_states_0001.png", 80, 72},
            {"portraits_small_states_0003.png", 80, 72},
            {"item_small.png", 80, 72},
            {"item_equipped.png", 84, 84},
            {"description_item.png", 234, 273},
        };
        writeSheet("items.plist", "items.png", frames);
        // Writing the sheet only puts files on disk; this call makes the frames known by name.
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("items.plist");
    }

    // Bomb (10), drill mine (30), fire (0) and juggernaut (25), in that order.
    void writeItems(bool withItems = true)
    {
        ValueVector powers;
        const std::pair<const char*, int> items[] = {{"BQ7_POWER_UP_BOMB", 10},
                                                     {"BQ7_POWER_UP_DRILL_MINE", 30},
                                                     {"BQ7_POWER_UP_VALYRIAN_FIRE", 0},
                                                     {"BQ7_POWER_UP_JUGGERNAUT_REMOTE_CONTROL", 25}};
        for (const auto& [id, cost] : items) {
            // Without items the loop ends before the first entry, so the file still has its
            // "powers" list, only an empty one.
            if (!withItems) break;
            // All items share the same pictures, so tests tell them apart by type and not by
            // looks.
            powers.emplace_back(ValueMap{{"type", Value(id)}, {"cost", Value(cost)}, {"image", Value("item.png")},
                                         {"name_text", Value(std::string(id) + "_NAME")},
                                         {"room_portrait_small", Value("item_small.png")},
                                         {"equipped_icon", Value("item_equipped.png")}});
        }
        writeAssetPlist("metagame_settings.plist",
                        {{"power_ups", Value(ValueMap{{"powers", Value(powers)},
                                                      {"ui", Value(ValueMap{{"fx_buy", Value(ValueMap{})}})}})}});
    }

    // Bomb in slot 0, fire in slot 1, slot 2 empty.
    BQUIMapSpecialWeaponRoom* open(int gems, bool tipShown = true)
    {
        // Everything the room shows at its opening is set here, before openRoom(). The store's
        // slots, the gems and the tip flag would otherwise be those left by an earlier case.
        BQGamePowerUps* store = BQGamePowerUps::getInstance();
        store->setPowerUpSelected(kBomb, true, 0);
        store->setPowerUpSelected(kFire, true, 1);
        // addGems() takes a difference, so the wanted total minus the present one is added. With
        // 100 gems left over and 10 wanted it adds -90.
        BQGameProgress::getInstance()->addGems(gems - BQGameProgress::getInstance()->getGems());
        // With the tip marked as shown no help lies over the room, and the first tap of a test
        // reaches the room itself.
        BQGameSave::getInstance()->setShowedTipSpecialWeapons(tipShown);
        // Cleared after the setters above, so that a request seen later comes from the room or
        // from what the test did in it.
        BQGameSave::getInstance()->setSaveRequested(false);
        return openRoom<BQUIMapSpecialWeaponRoom>(map);
    }

    // Looks the portrait up by item type instead of by its place in the list, and skips widgets of
    // other classes. The result is null when the list holds no portrait of that item.
    BQUIMapSpecialWeaponRoomScrollPortrait* portraitOf(BQUIMapSpecialWeaponRoom* room, int item) const
    {
        for (engine::ui::Widget* widget : room->getItemList()->getItems()) {
            auto* portrait = dynamic_cast<BQUIMapSpecialWeaponRoomScrollPortrait*>(widget);
            if (portrait != nullptr && portrait->getPowerUpType() == item) return portrait;
        }
        return nullptr;
    }

    // The 0.3 s after the tap let the actions it started run before the test looks at the result.
    // Checks that need the state right at the release call tapScreenPoint() directly.
    void tapAt(const Vec2& point)
    {
        bqtest::tapScreenPoint(point);
        bqtest::stepSeconds(0.3f);
    }

    // The middle is worked out at the time of the call, so a node that has moved with its list
    // since the last tap is still hit.
    void tapItem(engine::Node* node) { tapAt(middleOf(node)); }

    // Presses at the first point, moves through the others and lets go at the last, so the release
    // itself adds no distance. It needs at least one point. The closing 0.5 s outlast the 0.2 s
    // flight of an icon, so the slots are at rest when it returns.
    void drag(const std::vector<Vec2>& points)
    {
        bqtest::touchScreen(bqtest::TouchPhase::Down, points.front());
        for (std::size_t i = 1; i < points.size(); ++i) {
            bqtest::stepSeconds(0.05f);
            bqtest::touchScreen(bqtest::TouchPhase::Move, points[i]);
        }
        bqtest::touchScreen(bqtest::TouchPhase::Up, points.back());
        bqtest::stepSeconds(0.5f);
    }

    // Null until open() has run: openRoom() fills it in, and the help test then reaches the
    // interface layer through it.
    BQMapScene* map = nullptr;
};

// Each case has exactly the price in gems. The drill mine goes from 30 gems to 0 and cannot be
// bought again, while the fire costs 0 and can. The bomb starts with 7 owned, so its count has to
// go on to 8.
TEST_F(BQUIMapSpecialWeaponRoomGLTest, GemsEqualToThePriceBuyOneAndLeaveNothingAndEveryCountFollows)
{
    // A price of 0 stays affordable with no gems left.
    const struct {
        int item;
        int gems;
        int owned;
        bool enabledAfter;
    } cases[] = {{kDrill, 30, 0, false}, {kBomb, 10, 7, false}, {kFire, 0, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        writeItems();
        // addPowerUpAmount() adds to what is there, so the expected owned + 1 needs a store that
        // starts without the item. The new store is also created after the settings were written.
        BQGamePowerUps::destroyInstance();
        BQGamePowerUps::getInstance()->addPowerUpAmount(c.item, c.owned);
        BQUIMapSpecialWeaponRoom* room = open(c.gems);
        ASSERT_NE(room, nullptr);
        tapItem(portraitOf(room, c.item));
        ASSERT_EQ(room->getSelectedPortrait()->getPowerUpType(), c.item);
        EXPECT_TRUE(room->getBuyButton()->isEnabled());
        // The log begins only after the item was selected, and the sounds are cleared at the same
        // point, so both hold just what the purchase causes.
        bqtest::EventLog events({"bq_event_buy_item", "on_gems_change"});
        sounds->played.clear();
        tapItem(room->getBuyButton());
        EXPECT_EQ(BQGamePowerUps::getInstance()->getPowerUpAmount(c.item), c.owned + 1);
        EXPECT_EQ(BQGameProgress::getInstance()->getGems(), 0);
        // The order counts: the gems are reported as changed before the item is reported as
        // bought.
        EXPECT_EQ(events.posted(), (std::vector<std::string>{"on_gems_change", "bq_event_buy_item"}));
        EXPECT_EQ(countPlayed("hero_skill_confirm"), 1);
        EXPECT_EQ(room->getBuyButton()->isEnabled(), c.enabledAfter);
        // The same number is expected in the info window, on the portrait's badge and, for the
        // bomb, in its slot. A purchase that refreshed only one of them would fail here.
        const std::string count = std::to_string(c.owned + 1);
        EXPECT_EQ(room->getCountLabel()->getString(), count);
        EXPECT_EQ(portraitOf(room, c.item)->getCountLabel()->getString(), count);
        EXPECT_TRUE(portraitOf(room, c.item)->getCountLabel()->isVisible());
        EXPECT_EQ(room->getGemsLabel()->getString(), "0");
        EXPECT_TRUE(BQGameSave::getInstance()->isSaveRequested());
        // open() puts the bomb in slot 0, so its count shows there too: 7 becomes 8.
        if (c.item == kBomb) {
            EXPECT_EQ(room->getSlots().at(0)->getCountLabel()->getString(), count);
        }
        // Left out for the fire, whose button stays enabled at a price of 0 and would buy a second
        // one.
        if (!c.enabledAfter) {
            tapItem(room->getBuyButton());
            EXPECT_EQ(BQGamePowerUps::getInstance()->getPowerUpAmount(c.item), c.owned + 1) << "grey buys nothing";
        }
    }
}

// The drill mine costs 30 and there are 29 gems, one below the limit that the test before this one
// meets exactly.
TEST_F(BQUIMapSpecialWeaponRoomGLTest, OneGemShortGreysTheButtonAndItsPressesBuyNothing)
{
    writeItems();
    BQUIMapSpecialWeaponRoom* room = open(29);
    ASSERT_NE(room, nullptr);
    tapItem(portraitOf(room, kDrill));
    EXPECT_FALSE(room->getBuyButton()->isEnabled());
    EXPECT_FALSE(portraitOf(room, kDrill)->getCountLabel()->isVisible()) << "no badge at 0";
    tapItem(room->getBuyButton());
    EXPECT_EQ(BQGamePowerUps::getInstance()->getPowerUpAmount(kDrill), 0);
    EXPECT_EQ(BQGameProgress::getInstance()->getGems(), 29);

    // The same 29 gems cover the bomb's price of 10, so the button follows the selected item and
    // does not stay grey.
    tapItem(portraitOf(room, kBomb));
    EXPECT_TRUE(room->getBuyButton()->isEnabled());

    // Drawn last: the drawing leaves the view's matrices for the test's small frame.
    engine::ui::Button* buy = room->getBuyButton();
    // The title and the gem icon could cover the middle of the button, where the pixel is read, so
    // both are taken away first.
    buy->setTitleText("");
    room->getGemIcon()->setVisible(false);
    // Puts the button's middle on the pixel (32, 32) that is read after the drawing.
    buy->setPosition(Vec2(32.0f, 32.0f));
    drawNode(buy);
    EXPECT_EQ(pixel(32, 32), kButtonColour) << "an affordable item's button keeps its colour";
    // Selected by a direct call and not by a tap, because drawNode() has left matrices that no
    // longer fit the room's touches.
    portraitOf(room, kDrill)->select(false);
    EXPECT_FALSE(buy->isEnabled());
    // The selection may have written the title again, so it is emptied once more before the second
    // reading.
    buy->setTitleText("");
    drawNode(buy);
    const std::uint32_t grey = pixel(32, 32);
    // Splits the pixel into its channels. The enabled button gives 240, 192 and 48; grey means
    // three equal values, and the check above 0 rules out a frame in which nothing was drawn.
    const int r = static_cast<int>(grey >> 24), g = static_cast<int>((grey >> 16) & 0xFF),
              b = static_cast<int>((grey >> 8) & 0xFF);
    EXPECT_EQ(r, g);
    EXPECT_EQ(g, b);
    EXPECT_GT(r, 0) << "the button is drawn, in grey";
}

TEST_F(BQUIMapSpecialWeaponRoomGLTest, AnEquippedItemShowsEquippedAndTheChoiceEquipsTheSelectedItem)
{
    writeItems();
    BQUIMapSpecialWeaponRoom* room = open(0);
    ASSERT_NE(room, nullptr);
    // Nothing was tapped yet: the room opens with the first item of the list selected, and open()
    // has that one in slot 0.
    EXPECT_EQ(room->getSelectedPortrait()->getPowerUpType(), kBomb);
    EXPECT_EQ(room->getEquipButton()->getTitleText(), "BUTTON_EQUIPPED");
    tapItem(room->getEquipButton());
    EXPECT_FALSE(room->isChoosingSlot()) << "an equipped item's button does nothing";

    tapItem(portraitOf(room, kJuggernaut));
    EXPECT_EQ(room->getEquipButton()->getTitleText(), "BUTTON_EQUIP");
    tapItem(room->getEquipButton());
    ASSERT_TRUE(room->isChoosingSlot());
    EXPECT_TRUE(room->getDarkOverlay()->isVisible());
    // A portrait, the info window and Done only end the choice.
    for (engine::Node* node : {static_cast<engine::Node*>(portraitOf(room, kDrill)), room->getInfoWindow(),
                               static_cast<engine::Node*>(room->getDoneButton())}) {
        // While a slot is being chosen, a tap on any of these is used up by ending the choice. The
        // portrait does not select the drill mine and Done does not close the room.
        tapItem(node);
        EXPECT_FALSE(room->isChoosingSlot());
        EXPECT_FALSE(room->isClosing());
        EXPECT_EQ(room->getSelectedPortrait()->getPowerUpType(), kJuggernaut);
        // Starts the choice again for the next node; after the last one it stays open for the tap
        // on slot 2 below.
        tapItem(room->getEquipButton());
        ASSERT_TRUE(room->isChoosingSlot());
    }
    tapItem(room->getSlots().at(2));
    EXPECT_FALSE(room->isChoosingSlot());
    // The store and the slot's own widget are checked separately, since each keeps the item for
    // itself.
    EXPECT_EQ(BQGamePowerUps::getInstance()->getPowerUpAtPosition(2), kJuggernaut);
    EXPECT_EQ(room->getSlots().at(2)->getEquippedItem(), kJuggernaut);
    EXPECT_EQ(room->getEquipButton()->getTitleText(), "BUTTON_EQUIPPED");
    EXPECT_TRUE(room->getSlots().at(2)->getWhiteFrame()->isVisible());

    // Over the bomb in slot 0 the selected item takes its place and the bomb leaves.
    tapItem(portraitOf(room, kDrill));
    tapItem(room->getEquipButton());
    tapItem(room->getSlots().at(0));
    EXPECT_EQ(BQGamePowerUps::getInstance()->getPowerUpAtPosition(0), kDrill);
    // Slot 0 was the bomb's only slot, so once the drill mine is there the bomb is equipped
    // nowhere.
    EXPECT_FALSE(room->isItemEquipped(kBomb));
}

TEST_F(BQUIMapSpecialWeaponRoomGLTest, ADragOfTheItemListSelectsNothingAndAShortOneSelects)
{
    writeItems();
    BQUIMapSpecialWeaponRoom* room = open(0);
    ASSERT_NE(room, nullptr);
    // The test proves something only if another item than the juggernaut is selected at first,
    // which the next check makes sure of.
    const int shown = room->getSelectedPortrait()->getPowerUpType();
    ASSERT_NE(shown, kJuggernaut);
    engine::ui::ListView* list = room->getItemList();
    BQUIMapSpecialWeaponRoomScrollPortrait* juggernaut = portraitOf(room, kJuggernaut);
    ASSERT_NE(juggernaut, nullptr);
    // The limit is 30 points, still a tap at exactly 30. The 31 come first because they must leave
    // the selection alone; the 30 then change it.
    for (float moved : {31.0f, 30.0f}) {
        // Measured anew in each pass, because the pass before has moved the list.
        const Vec2 point = middleOf(juggernaut);
        bqtest::touchScreen(bqtest::TouchPhase::Down, point);
        // The container is moved by hand between press and release, so the list has travelled
        // exactly the wanted distance, without a scroll gesture that could change it.
        list->getInnerContainer()->setPosition(list->getInnerContainerPosition() + Vec2(moved, 0.0f));
        bqtest::touchScreen(bqtest::TouchPhase::Up, point + Vec2(moved, 0.0f));
        bqtest::stepSeconds(1.0f);
        EXPECT_EQ(room->getSelectedPortrait()->getPowerUpType(), moved > 30.0f ? shown : kJuggernaut) << moved;
    }
}

TEST_F(BQUIMapSpecialWeaponRoomGLTest, AReleaseOnAPortraitSelectsItOnlyWhileTheRoomIsNotClosing)
{
    writeItems();
    BQUIMapSpecialWeaponRoom* room = open(0);
    ASSERT_NE(room, nullptr);
    const int shown = room->getSelectedPortrait()->getPowerUpType();
    ASSERT_NE(shown, kJuggernaut);
    BQUIMapSpecialWeaponRoomScrollPortrait* juggernaut = portraitOf(room, kJuggernaut);
    ASSERT_NE(juggernaut, nullptr);
    // Closing starts between the press and the release; the open case shows the same touch is a tap.
    for (bool closing : {true, false}) {
        // The closing pass runs first, as it has to leave the selection as it was. The second pass
        // then selects the juggernaut with the same press and release.
        const Vec2 point = middleOf(juggernaut);
        // The press is made in an open room in both passes, so only the state at the release can
        // make the difference.
        room->setClosing(false);
        bqtest::touchScreen(bqtest::TouchPhase::Down, point);
        room->setClosing(closing);
        bqtest::touchScreen(bqtest::TouchPhase::Up, point);
        bqtest::stepSeconds(1.0f);
        EXPECT_EQ(room->getSelectedPortrait()->getPowerUpType(), closing ? shown : kJuggernaut) << closing;
    }
}

TEST_F(BQUIMapSpecialWeaponRoomGLTest, ATapOnASlotSelectsItsItemAndTenPointsIsStillATap)
{
    writeItems();
    BQUIMapSpecialWeaponRoom* room = open(0);
    ASSERT_NE(room, nullptr);
    BQUIMapSpecialWeaponEquippedSlot* fire = room->getSlots().at(1);
    // Kept for both drags: the icon is back in its slot when the second one starts.
    const Vec2 start = middleOf(fire);
    // The test view's scale moves a finger's points by a thousandth: 9.99 stands for 10.
    drag({start, start + Vec2(9.99f, 0.0f)});
    EXPECT_FALSE(fire->isDragging());
    EXPECT_EQ(room->getSelectedPortrait()->getPowerUpType(), kFire);
    EXPECT_EQ(BQGamePowerUps::getInstance()->getPowerUpAtPosition(1), kFire);
    EXPECT_FALSE(room->isBusy());
    tapItem(room->getSlots().at(2));
    EXPECT_EQ(room->getSelectedPortrait()->getPowerUpType(), kFire) << "an empty slot takes no tap";

    // 11 points drag the icon; let go over its own slot, it flies back and selects nothing.
    tapItem(portraitOf(room, kBomb));
    // With the bomb selected, a drag wrongly taken for a tap would show as a change to the fire.
    ASSERT_EQ(room->getSelectedPortrait()->getPowerUpType(), kBomb);
    drag({start, start + Vec2(11.0f, 0.0f)});
    EXPECT_EQ(room->getSelectedPortrait()->getPowerUpType(), kBomb);
    EXPECT_EQ(BQGamePowerUps::getInstance()->getPowerUpAtPosition(1), kFire);
    EXPECT_TRUE(fire->getIcon()->isVisible());
}

TEST_F(BQUIMapSpecialWeaponRoomGLTest, ADropGoesToTheNearerSlotAtEqualDistanceToTheFirstAndNeverToItsOwn)
{
    writeItems();
    BQUIMapSpecialWeaponRoom* room = open(0);
    ASSERT_NE(room, nullptr);
    engine::Node* base = room->getEquippedBase();
    const auto& slots = room->getSlots();
    // dropTarget() takes a point on the screen, while the slots' positions are relative to their
    // base, so each point is converted.
    auto screen = [base](const Vec2& local) { return base->convertToWorldSpace(local); };
    const Vec2 s0 = slots.at(0)->getPosition(), s1 = slots.at(1)->getPosition();
    // Over 70 points from both slots, as they stand more than 140 apart.
    const Vec2 middle01 = (s0 + s1) * 0.5f;
    // The slots stand over 140 points apart; slot 2 is moved 100 points under slot 0 so that a point 50 points
    // from both is within reach of both.
    slots.at(2)->setPosition(s0 + Vec2(0.0f, -100.0f));
    const Vec2 s2 = slots.at(2)->getPosition();
    struct Case {
        const char* name;
        // kFire + 100 is in no slot, so no slot is skipped as the item's own and slot 1 may be
        // found although the fire is there.
        int item;
        Vec2 point;
        int expected; // -1: none
    } cases[] = {
        {"nearer to slot 1", kFire + 100, s1 + Vec2(-20.0f, 0.0f), 1},
        {"own slot skipped", kBomb, s0, -1},
        {"own slot skipped for the farther one", kBomb, s0 + Vec2(0.0f, -40.0f), 2},
        {"out of reach", kBomb, middle01, -1},
        {"equal to slots 0 and 2", kFire, (s0 + s2) * 0.5f, 0},
        {"nearer to slot 2", kFire, s0 + Vec2(0.0f, -51.0f), 2},
    };
    for (const Case& c : cases) {
        // With slot 2 at 100 points under slot 0, a bomb dropped 40 under slot 0 skips that one
        // and finds slot 2 at 60 points. At 50 points from both, the fire goes to slot 0, the
        // first; at 51 from slot 0 and 49 from slot 2 it goes to slot 2.
        BQUIMapSpecialWeaponEquippedSlot* found = room->dropTarget(c.item, screen(c.point));
        if (c.expected < 0) {
            EXPECT_EQ(found, nullptr) << c.name;
        } else {
            EXPECT_EQ(found, slots.at(c.expected)) << c.name;
        }
    }
}

TEST_F(BQUIMapSpecialWeaponRoomGLTest, DraggingSwapsTwoSlotsAndAMissFliesBackKeepingTheRoomBusy)
{
    writeItems();
    BQUIMapSpecialWeaponRoom* room = open(0);
    ASSERT_NE(room, nullptr);
    BQUIMapSpecialWeaponEquippedSlot* bomb = room->getSlots().at(0);
    BQUIMapSpecialWeaponEquippedSlot* fire = room->getSlots().at(1);
    const Vec2 from = middleOf(bomb), to = middleOf(fire);
    // The first move of 20 points passes the 10 points of a tap and starts the drag; the later
    // ones carry the icon to the other slot.
    drag({from, from + Vec2(20.0f, 0.0f), (from + to) * 0.5f, to});
    EXPECT_EQ(BQGamePowerUps::getInstance()->getPowerUpAtPosition(0), kFire);
    EXPECT_EQ(BQGamePowerUps::getInstance()->getPowerUpAtPosition(1), kBomb);
    EXPECT_TRUE(bomb->getIcon()->isVisible());
    EXPECT_TRUE(fire->getIcon()->isVisible());

    // Onto the empty slot 2: the item moves and its slot is left empty.
    drag({middleOf(fire), middleOf(fire) + Vec2(0.0f, -20.0f), middleOf(room->getSlots().at(2))});
    EXPECT_EQ(BQGamePowerUps::getInstance()->getPowerUpAtPosition(2), kBomb);
    EXPECT_EQ(BQGamePowerUps::getInstance()->getPowerUpAtPosition(1), 0);

    // A miss: the icon flies back in 0.2 s and the slot takes no touch until it lands.
    BQUIMapSpecialWeaponEquippedSlot* slot = room->getSlots().at(2);
    // The touches are sent one by one here, because drag() waits 0.5 s at its end and the flight
    // would be over before the checks.
    const Vec2 start = middleOf(slot);
    bqtest::touchScreen(bqtest::TouchPhase::Down, start);
    bqtest::stepSeconds(0.05f);
    bqtest::touchScreen(bqtest::TouchPhase::Move, start + Vec2(300.0f, 0.0f));
    bqtest::touchScreen(bqtest::TouchPhase::Up, start + Vec2(300.0f, 0.0f));
    EXPECT_TRUE(room->isBusy());
    EXPECT_TRUE(slot->isArriving());
    EXPECT_FALSE(slot->getIcon()->isVisible());
    // Tapped without the wait of tapAt(), so the press falls within the 0.2 s of the flight.
    bqtest::tapScreenPoint(start);
    EXPECT_FALSE(room->isSlotTouchActive()) << "the busy slot claimed nothing";
    // 0.25 s is just over the flight's 0.2 s. The icon is back and the store still has the bomb in
    // slot 2.
    bqtest::stepSeconds(0.25f);
    EXPECT_FALSE(room->isBusy());
    EXPECT_TRUE(slot->getIcon()->isVisible());
    EXPECT_EQ(BQGamePowerUps::getInstance()->getPowerUpAtPosition(2), kBomb);
}

// A swap needs a slot for both items. The juggernaut has none, so the bomb must keep its place and
// the call reports the error.
TEST_F(BQUIMapSpecialWeaponRoomGLTest, ASwapWithoutASlotForAnItemChangesNothing)
{
    writeItems();
    BQUIMapSpecialWeaponRoom* room = open(0);
    ASSERT_NE(room, nullptr);
    // Must exist before the call, since it only catches what is printed while it is there.
    bqtest::CaptureStdout out;
    room->swapEquippedItems(kJuggernaut, kBomb);
    EXPECT_EQ(BQGamePowerUps::getInstance()->getPowerUpAtPosition(0), kBomb);
    EXPECT_FALSE(room->isItemEquipped(kJuggernaut));
    EXPECT_NE(out.finish().find("ERROR: BQUIMapSpecialWeaponRoom: no slots to swap"), std::string::npos);
}

TEST_F(BQUIMapSpecialWeaponRoomGLTest, TheFirstOpeningShowsTheHelpAndClosingSavesAndLeaves)
{
    writeItems();
    BQUIMapSpecialWeaponRoom* room = open(0, false);
    ASSERT_NE(room, nullptr);
    // The opening itself marks the tip as shown and asks for a save; open() had cleared both.
    EXPECT_TRUE(BQGameSave::getInstance()->getShowedTipSpecialWeapons());
    EXPECT_TRUE(BQGameSave::getInstance()->isSaveRequested());
    BQUIHelp* help = nullptr;
    // The help is a child of the map's interface layer and not of the room, so it is searched for
    // there.
    for (engine::Node* child : map->getUILayer()->getChildren()) {
        if (auto* found = dynamic_cast<BQUIHelp*>(child)) help = found;
    }
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->getType(), 3);
    EXPECT_EQ(help->getLocalZOrder(), 10);
    // The tap in the corner sends the help away, and the extra half second lets it leave before
    // Done is tapped.
    tapAt(Vec2(20, 20));
    bqtest::stepSeconds(0.5f);

    // Closing takes the room out of its parent, which could free it. This reference keeps it valid
    // for the checks and is given back at the end.
    room->retain();
    // With the old file gone, a file found after the closing was written by it.
    engine::FileUtils::getInstance()->removeFile(writablePath() + "save_data.plist");
    bqtest::EventLog events({"bq_menu_hide"});
    tapItem(room->getDoneButton());
    EXPECT_EQ(events.posted(), std::vector<std::string>{"bq_menu_hide"});
    // Waits for writes still under way, so the file is complete when it is looked for.
    BQGameSave::getInstance()->finishWrites();
    EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist(writablePath() + "save_data.plist"));
    // The menu flag is cleared as soon as the closing starts, while the room is still leaving;
    // only after the 1.5 s is it out of its parent.
    EXPECT_FALSE(map->isMenuOpen());
    EXPECT_TRUE(room->isClosing());
    bqtest::stepSeconds(1.5f);
    EXPECT_EQ(room->getParent(), nullptr);
    room->release();
}

TEST_F(BQUIMapSpecialWeaponRoomGLTest, AStoreWithoutItemsLeavesTheInfoWindowEmptyAndBothButtonsOff)
{
    writeItems(false);
    // The 100 gems make sure that the missing item, and not a lack of gems, keeps the buy button
    // off.
    BQUIMapSpecialWeaponRoom* room = open(100);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->getSelectedPortrait(), nullptr);
    EXPECT_EQ(room->getNameLabel()->getString(), "");
    EXPECT_FALSE(room->getBuyButton()->isEnabled());
    EXPECT_FALSE(room->isEquipEnabled());
    // Both buttons are pressed although they are off: no gem may be spent and no slot choice may
    // start without a selected item.
    tapItem(room->getBuyButton());
    tapItem(room->getEquipButton());
    EXPECT_FALSE(room->isChoosingSlot());
    EXPECT_EQ(BQGameProgress::getInstance()->getGems(), 100);
}

} // namespace
