// The tower room: the action button's title scale and locked numbers, the fifth slot's unlock sequence and the
// first visit's help, the portrait list's drag, the skill and attribute balloons, equip mode and its dim
// overlay, equipping by a tap, the slots' drag rules and swaps, and DONE.
#include "game/rooms/towers/BQUIMapTowerRoom.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/ListView.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/progress/BQGameAnalytics.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameSave.h"
#include "game/rooms/BQUIMapInfoItem.h"
#include "game/rooms/BQUIHelp.h"
#include "game/rooms/towers/BQUIMapTowerEquippedSlot.h"
#include "game/rooms/towers/BQUIMapTowerRoomScrollPortrait.h"
#include "game/rooms/towers/BQUIMapTowerRoomUnlockController.h"
#include "tests/game/rooms/RoomsGLTest.h"
#include "tests/game/support/ScreenTouches.h"

#include <gtest/gtest.h>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

// These numbers serve twice: as indexes into kKeys, and as the tower numbers the store and the
// room use, because writeTowers lists the groups in this same order. Reordering one side without
// the other would make the tests equip and look for the wrong tower.
constexpr int kArchers = 0;
constexpr int kOrcs = 1;
constexpr int kRockets = 2;
constexpr int kAcolytes = 3;
constexpr int kGoblirangs = 4;
constexpr int kKnights = 5;
const char* const kKeys[] = {"BQ7_TOWER_SHADOW_ARCHERS", "BQ7_TOWER_ORC_DENTS", "BQ7_TOWER_ROCKET_RIDERS",
                             "BQ7_TOWER_INFERNAL_ACOLYTE", "BQ7_TOWER_GOBLIRANGS", "BQ7_TOWER_DARK_KNIGHTS"};

ValueMap xy(float x, float y)
{
    return ValueMap{{"x", Value(x)}, {"y", Value(y)}};
}

// Builds one tower kind's settings entry. Its texts, texture and sound are all made from the key,
// so a test can tell from a label or a played sound which tower it belongs to, as with
// "BQ7_TOWER_ORC_DENTS_NAME".
Value group(int index)
{
    const std::string key = kKeys[index];
    ValueVector stats;
    for (int i = 0; i < 3; ++i) {
        // The three bars get different values, 20, 40 and 60.
        stats.emplace_back(ValueMap{{"icon", Value("stat_icon.png")}, {"percentage", Value(20 * (i + 1))}});
    }
    ValueVector skills;
    for (int i = 0; i < 2; ++i) {
        skills.emplace_back(ValueMap{{"icon", Value("info_icon_a.png")},
                                     {"text_name", Value(key + "_SKILL")},
                                     {"text_description", Value(key + "_SKILL_TEXT")}});
    }
    ValueMap fields{{"type", Value(key)},
                    {"towers", Value(ValueVector{Value(key + "_1")})},
                    {"texture", Value(key + ".png")},
                    {"room_portrait_small", Value("portrait_small.png")},
                    {"room_portrait_large", Value("portrait_large.png")},
                    {"text_name", Value(key + "_NAME")},
                    {"text_description", Value(key + "_DESCRIPTION")},
                    {"skills", Value(skills)},
                    {"stats", Value(stats)},
                    {"equipped_icon", Value("equipped_icon.png")},
                    {"sound", Value(key + "_sound")}};
    // The archers alone carry an attribute. Going from them to the orcs therefore takes the room's
    // special items from one to none, which shows that the old ones are dismissed.
    if (index == kArchers) {
        fields["special"] = Value(ValueVector{Value(ValueMap{{"icon", Value("info_icon_b.png")}, {"text", Value("S")}})});
    }
    return Value(fields);
}

class BQUIMapTowerRoomGLTest : public bqtest::RoomsGLTest {
protected:
    // The order matters: the base fixture is set up first, then each file is written before the
    // call that loads it. The string table has lines for TOWER_LOCKED and EQUIP but none for
    // EQUIPPED, so the tests expect that key itself as the title of an equipped tower.
    void SetUp() override
    {
        bqtest::RoomsGLTest::SetUp();
        // The info window's colour is given here because the overlay test reads it back from a
        // drawn pixel. Changing it means changing the expected value there too.
        writeSheet("towerroom.plist", "towerroom.png",
                   {{"heroroom_info_window.png", 64, 48, 0x463028FF},
                    {"heroroom_portraits_big_frame.png", 262, 384},
                    {"towerselect_portraits_big_0001.png", 248, 360},
                    {"map_ui_common_portraits_big_button_0001.png", 220, 58},
                    {"map_ui_common_portraits_big_button_0002.png", 220, 58},
                    {"map_ui_common_portraits_big_button_0003.png", 220, 58},
                    {"map_ui_common_scroll_background.png", 64, 64},
                    {"portraits_small_states_0001.png", 88, 78},
                    {"portraits_small_states_0002.png", 88, 78},
                    {"portraits_small_states_0003.png", 88, 78},
                    {"portraits_small_states_0004.png", 88, 78},
                    {"portraits_small_new.png", 60, 24},
                    {"portrait_small.png", 88, 78},
                    {"portrait_large.png", 248, 360},
                    {"stat_icon.png", 32, 32},
                    {"towerselect_stats_icons_0001.png", 32, 32},
                    {"towerselect_stats_icons_0002.png", 32, 32},
                    {"towerselect_stats_icons_0003.png", 32, 32},
                    {"towerselect_stats_bar_background.png", 160, 22},
                    {"towerselect_stats_bar.png", 150, 10},
                    {"towerselect_powers_base_detail.png", 330, 90},
                    {"towerselect_powers_shadow.png", 80, 20},
                    {"towerselect_quickmenu_shadow.png", 300, 40},
                    {"items_power_dizezu_title_frame.png", 260, 34},
                    {"towerselect_quickmenu__ring.png", 280, 280},
                    {"towerselect_quickmenu_icon_blank.png", 90, 90},
                    {"towerselect_quickmenu_icons_glow.png", 104, 104},
                    {"towerselect_quickmenu_icons_white.png", 90, 90},
                    {"towerselect_quickmenu_unlock_padlock.png", 40, 44},
                    {"towerselect_quickmenu_unlock_glow.png", 120, 120},
                    {"towerselect_portraits_small_unlock_glow.png", 86, 74},
                    {"towerselect_portraits_big_unlock_buttonglow.png", 214, 50},
                    {"equipped_icon.png", 90, 90, 0x2050C0FF}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("towerroom.plist");
        writeAsset("Localized_en", "\"TOWER_LOCKED\" = \"Stage %i\";\n\"EQUIP\" = \"Equip\";\n");
        BQLocalization::loadStrings("Localized_en");
    }

    // Six kinds, listed in their groups' order; the first reward opens four, the 24th the knights, the
    // second the goblirangs; the fifth slot opens with the second.
    void writeTowers(bool knightsUnlocked)
    {
        // There are 24 entries so that the knights' unlock can sit at the last index, 23. Counted
        // from one this is reward 24, the number that the locked title turns into "Stage 21".
        ValueVector rewards(24, Value(ValueMap{}));
        rewards[0] = Value(ValueMap{{"tower_unlocks", Value(ValueVector{Value(kKeys[0]), Value(kKeys[1]),
                                                                        Value(kKeys[2]), Value(kKeys[3])})}});
        rewards[1] = Value(ValueMap{{"tower_unlocks", Value(ValueVector{Value(kKeys[kGoblirangs])})},
                                    {"unlock_quickmenu_bottom", Value(true)}});
        rewards[23] = Value(ValueMap{{"tower_unlocks", Value(ValueVector{Value(kKeys[kKnights])})}});
        ValueVector positions;
        // The goblirangs are left out of the positions though their group is still written. The
        // knights are thus fifth in this list but keep tower number 5, so a mix-up of list
        // position and tower number would show.
        for (int index : {kArchers, kOrcs, kRockets, kAcolytes, kKnights}) positions.emplace_back(kKeys[index]);
        ValueVector groups;
        for (int index = 0; index < 6; ++index) groups.push_back(group(index));
        const ValueMap ui{{"positions", Value(positions)},
                          {"stat_positions", Value(ValueVector{Value(xy(40, 105)), Value(xy(40, 70)), Value(xy(40, 35))})},
                          {"skill_icon_positions", Value(ValueVector{Value(xy(713, 235)), Value(xy(813, 235))})},
                          {"fx_unlock", Value(ValueMap{{"type", Value("fx_unlock")}})}};
        writeAssetPlist("metagame_settings.plist",
                        {{"towers", Value(ValueMap{{"tower_groups", Value(groups)}, {"ui", Value(ui)}})},
                         {"level_rewards", Value(ValueMap{{"rewards", Value(rewards)}})}});
        // Dropped once the new settings are on disk, so that the next getInstance starts a fresh
        // store instead of handing back the one built for an earlier test.
        BQTowerMetagameData::destroyInstance();
        BQGameProgress::getInstance()->refreshLevelRewards(knightsUnlocked ? 23 : 1);
        BQTowerMetagameData* store = BQTowerMetagameData::getInstance();
        store->clearSelection();
        // Slot n holds tower n for 0 to 3, and the fifth slot stays empty. Several tests lean on
        // this: the room opens showing the archers, and an untouched line-up is checked as slot
        // equal to tower.
        for (int slot = 0; slot < 4; ++slot) store->setTowerSelected(slot, true, slot);
        // Cleared after the selections above, so that a save request raised by them can't satisfy
        // a later check that the room asked for one.
        BQGameSave::getInstance()->setSaveRequested(false);
    }

    // The defaults describe a returning player, who gets neither the help nor the unlock sequence.
    // Both flags have to be set before the room is made, since it decides on opening what to play:
    // a false tip flag brings the help, and with the knights unlocked and the second flag false
    // too, the sequence runs instead.
    BQUIMapTowerRoom* open(bool tipShown = true, bool unlockShown = true)
    {
        BQGameSave::getInstance()->setShowedTipTowerRoom(tipShown);
        BQGameSave::getInstance()->setUnlockTowerShowed(unlockShown);
        return openRoom<BQUIMapTowerRoom>(map);
    }

    // Searches by the slot's own position, 0 to 4, so tests don't depend on the order of getSlots.
    // Gives null when no slot has that position.
    static BQUIMapTowerEquippedSlot* slotAt(BQUIMapTowerRoom* room, int position)
    {
        for (BQUIMapTowerEquippedSlot* slot : room->getSlots()) {
            if (slot->getSlotPosition() == position) return slot;
        }
        return nullptr;
    }

    // Each tap also advances the clock by 0.2 s, which lets short reactions finish. Tests that
    // count seconds have to include it, and those that check a shorter time use tapScreenPoint
    // directly.
    void tap(const Vec2& point)
    {
        bqtest::tapScreenPoint(point);
        bqtest::stepSeconds(0.2f);
    }

    // Down on the slot, moved by the offset in steps, lifted there.
    void drag(BQUIMapTowerEquippedSlot* slot, const Vec2& to)
    {
        // Read once, before the finger goes down, because a dragged slot may move and its middle
        // would then no longer be the starting point.
        const Vec2 from = middleOf(slot);
        bqtest::touchScreen(bqtest::TouchPhase::Down, from);
        for (int step = 1; step <= 4; ++step) {
            // The path is covered in quarters with a frame after each: a drag of 10 points passes
            // 2.5, 5, 7.5 and 10. A single jump would not exercise the moves in between.
            bqtest::touchScreen(bqtest::TouchPhase::Move, from + (to - from) * (step / 4.0f));
            bqtest::stepSeconds(1.0f / 60.0f);
        }
        // No time is stepped after the lift, so the caller can still see the state right at the
        // release, such as a flight that has just begun.
        bqtest::touchScreen(bqtest::TouchPhase::Up, to);
    }

    // Event names in the order they arrive, filled by the listeners that record adds. Comparing
    // the whole vector checks order and repeats at once.
    std::vector<std::string> posted;
    // Null until open hands it to openRoom, which fills it in. Tests may use it only after that
    // call.
    BQMapScene* map = nullptr;

    // Call it before open when the events may come during the opening, since earlier ones are not
    // caught. The lambda keeps the bare pointer to the name, so callers must pass string literals
    // or other text that outlives the listener.
    void record(std::initializer_list<const char*> events)
    {
        for (const char* name : events) {
            auto* listener = engine::EventListenerCustom::create(
                name, [this, name](engine::EventCustom*) { posted.emplace_back(name); });
            engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        }
    }
};

TEST_F(BQUIMapTowerRoomGLTest, TheTitleShrinksWhenOneTextIsWiderThan160)
{
    struct Case {
        float equipped, equip, locked, scale;
    };
    // Each of the first three cases pushes one text just over the limit, so every argument is
    // proved to count by itself. The fourth fixes the edge: at exactly 160 the title keeps its
    // full size.
    const Case cases[] = {{161, 10, 10, 0.8f}, {10, 161, 10, 0.8f}, {10, 10, 161, 0.8f},
                          {160, 160, 160, 1.0f}, {0, 0, 0, 1.0f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(BQUIMapTowerRoom::titleScaleFor(c.equipped, c.equip, c.locked), c.scale)
            << c.equipped << " " << c.equip << " " << c.locked;
    }
}

TEST_F(BQUIMapTowerRoomGLTest, ALockedTowerShowsItsRewardNumberThreeLessAbove22)
{
    struct Case {
        int entry;
        const char* shown;
    };
    // 24 lies above 22 and loses three, giving 21. 22 is the last number shown as it is, and 12
    // stands for the ordinary case below it.
    for (const Case& c : {Case{24, "Stage 21"}, Case{12, "Stage 12"}, Case{22, "Stage 22"}}) {
        EXPECT_EQ(BQUIMapTowerRoom::lockedTitle("Stage %i", c.entry), c.shown) << c.entry;
    }
    // Only the number's placeholder is replaced, whether written %i or %d. The %s and %n come out
    // untouched, so a bad translation can't make the title read arguments that don't exist.
    EXPECT_EQ(BQUIMapTowerRoom::lockedTitle("%s %n %d", 24), "%s %n 21") << "the table is never a format";

    writeTowers(false);
    BQUIMapTowerRoom* room = open();
    ASSERT_NE(room, nullptr);
    BQUIMapTowerRoomScrollPortrait* knights = room->getPortraitOfTower(kKnights);
    ASSERT_NE(knights, nullptr);
    EXPECT_NE(knights->getLockOverlay(), nullptr);
    // A locked tower can still be picked and looked at. What the lock takes away is the action:
    // the button shows the stage and is disabled.
    tap(middleOf(knights));
    EXPECT_EQ(room->getSelectedPortrait(), knights);
    EXPECT_EQ(room->getActionButton()->getTitleText(), "Stage 21");
    EXPECT_FALSE(room->getActionButton()->isEnabled());
    tap(middleOf(room->getPortraitOfTower(kArchers)));
    EXPECT_EQ(room->getActionButton()->getTitleText(), "EQUIPPED");
    EXPECT_EQ(room->getSpecialItems().size(), 1u);
    tap(middleOf(room->getPortraitOfTower(kOrcs)));
    EXPECT_TRUE(room->getSpecialItems().empty()) << "the previous tower's attributes are dismissed";
    EXPECT_EQ(room->getSkillItems().size(), 2u);
    EXPECT_EQ(room->getNameLabel()->getString(), "BQ7_TOWER_ORC_DENTS_NAME");
}

TEST_F(BQUIMapTowerRoomGLTest, TheFirstVisitAddsTheHelpOnceAndSetsTheTipFlag)
{
    writeTowers(false);
    // Only the tip flag is false, which singles out the help. The unlock flag stays true so that
    // the sequence can't take its place.
    BQUIMapTowerRoom* room = open(false);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(BQGameAnalytics::getInstance()->getEvents(), std::vector<std::string>{"open_tower_room"});
    int helps = 0;
    // The help is added to the map's UI layer, not to the room, so it is counted among that
    // layer's children.
    for (engine::Node* child : map->getUILayer()->getChildren()) {
        if (auto* help = dynamic_cast<BQUIHelp*>(child)) {
            ++helps;
            EXPECT_EQ(help->getType(), 0);
        }
    }
    EXPECT_EQ(helps, 1);
    // The room sets the flag itself and asks for a save, which keeps the help from coming back on
    // the next visit.
    EXPECT_TRUE(BQGameSave::getInstance()->getShowedTipTowerRoom());
    EXPECT_TRUE(BQGameSave::getInstance()->isSaveRequested());
    EXPECT_FALSE(room->isUnlockTutorial());
}

TEST_F(BQUIMapTowerRoomGLTest, TheKnightsUnlockedPlayTheSequenceInsteadOfTheHelp)
{
    writeTowers(true);
    // Marked as new before the room opens, so that the badge would be due at once. Its absence
    // further down then shows that the sequence is holding it back.
    BQTowerMetagameData::getInstance()->setTowerNew(kKnights);
    record({"unlock_tower_slot", "on_tower_room_show_text", "set_new_slot"});
    BQUIMapTowerRoom* room = open(false, false);
    ASSERT_NE(room, nullptr);
    EXPECT_TRUE(room->isUnlockTutorial());
    for (engine::Node* child : map->getUILayer()->getChildren()) EXPECT_EQ(dynamic_cast<BQUIHelp*>(child), nullptr);
    EXPECT_EQ(room->getNameLabel()->getOpacity(), 40);
    BQUIMapTowerEquippedSlot* fifth = slotAt(room, 4);
    ASSERT_NE(fifth, nullptr);
    EXPECT_TRUE(fifth->isLocked());
    BQUIMapTowerRoomScrollPortrait* knights = room->getPortraitOfTower(kKnights);
    EXPECT_EQ(knights->getNewBadge(), nullptr) << "the badge waits for its event";

    // Taps during the sequence are swallowed.
    tap(middleOf(room->getPortraitOfTower(kOrcs)));
    EXPECT_EQ(room->getSelectedPortrait()->getTower(), kArchers);

    // The tap above has already used 0.2 s, so with these 1.6 s the running total of 2.3 s leaves
    // 0.5 s for the opening. Adding a tap earlier in this test would shift all the times that
    // follow.
    bqtest::stepSeconds(1.6f); // 2.3 s
    EXPECT_EQ(posted, std::vector<std::string>{"unlock_tower_slot"});
    EXPECT_FALSE(fifth->isLocked());
    // The flag is already set by the time of the first event, well before the sequence ends, so
    // leaving the room midway does not play it again.
    EXPECT_TRUE(BQGameSave::getInstance()->getUnlockTowerShowed());
    bqtest::stepSeconds(2.5f); // 4.8 s
    EXPECT_EQ(room->getNameLabel()->getOpacity(), 255);
    bqtest::stepSeconds(1.2f); // 6 s
    EXPECT_EQ(posted, (std::vector<std::string>{"unlock_tower_slot", "on_tower_room_show_text", "set_new_slot"}));
    EXPECT_NE(knights->getNewBadge(), nullptr);
    EXPECT_NE(knights->getUnlockGlow(), nullptr);
    // The controller is a child of the room while it runs. A leftover one could go on swallowing
    // taps, and the equip steps below depend on taps getting through.
    for (engine::Node* child : room->getChildren()) {
        EXPECT_EQ(dynamic_cast<BQUIMapTowerRoomUnlockController*>(child), nullptr) << "gone after its last event";
    }

    // The knights' button glows; a tap on the empty fifth slot in equip mode equips them there.
    tap(middleOf(knights));
    ASSERT_NE(room->getButtonGlow(), nullptr);
    EXPECT_TRUE(room->getButtonGlow()->isVisible());
    tap(middleOf(room->getActionButton()));
    EXPECT_TRUE(room->isEquipMode());
    tap(middleOf(fifth));
    EXPECT_EQ(BQTowerMetagameData::getInstance()->getTowerAtPosition(4), kKnights);
    EXPECT_FALSE(room->isEquipMode());
}

TEST_F(BQUIMapTowerRoomGLTest, ATapOnEmptyRoomSpaceLeavesEquipModeAndPortraitsIgnoreTapsMeanwhile)
{
    writeTowers(false);
    BQUIMapTowerRoom* room = open();
    ASSERT_NE(room, nullptr);
    tap(middleOf(room->getPortraitOfTower(kKnights)));
    // The first four towers start out equipped and the knights are locked, so one has to be taken
    // out to get a tower that can be equipped. The change goes straight to the store, and the tap
    // that follows makes the room show the acolytes with the button enabled.
    BQTowerMetagameData::getInstance()->setTowerSelected(kAcolytes, false, 3);
    tap(middleOf(room->getPortraitOfTower(kAcolytes)));
    ASSERT_TRUE(room->getActionButton()->isEnabled());
    tap(middleOf(room->getActionButton()));
    ASSERT_TRUE(room->isEquipMode());
    EXPECT_TRUE(room->getDimOverlay()->isVisible());
    EXPECT_EQ(room->getDimOverlay()->getOpacity(), 125);

    // The portrait takes no tap; the slot cover over the list does and ends the mode.
    tap(middleOf(room->getPortraitOfTower(kOrcs)));
    EXPECT_EQ(room->getSelectedPortrait()->getTower(), kAcolytes);
    EXPECT_FALSE(room->isEquipMode());

    tap(middleOf(room->getActionButton()));
    ASSERT_TRUE(room->isEquipMode());
    // The plain tap is used because the helper's 0.2 s would hide a fade that is too slow. 0.11 s
    // is just past the 0.1 s the overlay needs.
    bqtest::tapScreenPoint(Vec2(560, 120));
    bqtest::stepSeconds(0.11f);
    EXPECT_FALSE(room->isEquipMode());
    EXPECT_FALSE(room->getDimOverlay()->isVisible()) << "faded out in 0.1 s";
    for (BQUIMapTowerEquippedSlot* slot : room->getSlots()) EXPECT_FALSE(slot->getGlow()->isVisible());
    // The same portrait that ignored a tap during equip mode takes it now, so the block is lifted
    // along with the mode.
    tap(middleOf(room->getPortraitOfTower(kOrcs)));
    EXPECT_EQ(room->getSelectedPortrait()->getTower(), kOrcs);
}

TEST_F(BQUIMapTowerRoomGLTest, ADragOfThePortraitListShowsNoTowerAndAShortOneSelects)
{
    writeTowers(false);
    BQUIMapTowerRoom* room = open();
    ASSERT_NE(room, nullptr);
    ASSERT_EQ(room->getSelectedPortrait()->getTower(), kArchers);
    engine::ui::ListView* list = room->getPortraitList();
    BQUIMapTowerRoomScrollPortrait* knights = room->getPortraitOfTower(kKnights);
    ASSERT_NE(knights, nullptr);
    // The limit is 30 points, and 30 itself still counts as a tap. The longer move has to come
    // first: it must leave the archers shown, which could not be seen once the shorter one had
    // selected the knights.
    for (float moved : {31.0f, 30.0f}) {
        const Vec2 point = middleOf(knights);
        bqtest::touchScreen(bqtest::TouchPhase::Down, point);
        // The list is moved by hand between press and lift, by the same amount as the finger. This
        // makes the distance exact, free of any scrolling behaviour of the list's own.
        list->getInnerContainer()->setPosition(list->getInnerContainerPosition() + Vec2(moved, 0.0f));
        bqtest::touchScreen(bqtest::TouchPhase::Up, point + Vec2(moved, 0.0f));
        // Gives the list time to settle, since the next round measures the portrait's middle
        // afresh.
        bqtest::stepSeconds(1.0f);
        EXPECT_EQ(room->getSelectedPortrait()->getTower(), moved > 30.0f ? kArchers : kKnights) << moved;
    }
}

// The skill and attribute icons: a skill's balloon opens above the powers panel and dims the tower's texts;
// an attribute's opens beside its icon, closes the skill's at once and leaves the texts dimmed; a second tap
// closes it and brings them back.
TEST_F(BQUIMapTowerRoomGLTest, SkillAndAttributeBalloonsOpenInTheirPlacesAndTheTextsDimWhileASkillsIsOpen)
{
    writeTowers(false);
    // The two events mark the dimming of the tower's texts and their return. Going from a skill to
    // an attribute must post neither, or the texts would flicker between the two balloons.
    record({"on_tower_skill_selected", "on_tower_room_show_text"});
    BQUIMapTowerRoom* room = open();
    ASSERT_NE(room, nullptr);
    ASSERT_EQ(room->getSelectedPortrait()->getTower(), kArchers);
    ASSERT_EQ(room->getSkillItems().size(), 2u);
    ASSERT_EQ(room->getSpecialItems().size(), 1u);
    BQUIMapInfoItem* skill = room->getSkillItems().at(1);
    BQUIMapInfoItem* special = room->getSpecialItems().at(0);

    tap(middleOf(skill));
    ASSERT_NE(skill->getBalloon(), nullptr);
    EXPECT_EQ(skill->getBalloon()->getPosition(), Vec2(816, 315)) << "the same place for every skill";
    EXPECT_EQ(skill->getBalloon()->getParent(), room);
    EXPECT_EQ(posted, std::vector<std::string>{"on_tower_skill_selected"});
    EXPECT_EQ(room->getNameLabel()->getOpacity(), 40);
    EXPECT_EQ(room->getDescriptionLabel()->getOpacity(), 40);

    tap(middleOf(special));
    EXPECT_EQ(skill->getBalloon(), nullptr) << "closed at once by the other group";
    EXPECT_FALSE(skill->isSelected());
    ASSERT_NE(special->getBalloon(), nullptr);
    EXPECT_EQ(special->getBalloon()->getPosition(), special->getPosition() + Vec2(40, 0));
    EXPECT_EQ(posted, std::vector<std::string>{"on_tower_skill_selected"}) << "no event on the way";
    EXPECT_EQ(room->getNameLabel()->getOpacity(), 40) << "still dimmed";

    tap(middleOf(special));
    // Together with the tap's own 0.2 s this gives the balloon 0.4 s to close, unlike the skill's,
    // which had to be gone straight after the tap on the other group.
    bqtest::stepSeconds(0.2f);
    EXPECT_EQ(special->getBalloon(), nullptr);
    EXPECT_EQ(posted, (std::vector<std::string>{"on_tower_skill_selected", "on_tower_room_show_text"}));
    EXPECT_EQ(room->getNameLabel()->getOpacity(), 255);
    EXPECT_EQ(room->getDescriptionLabel()->getOpacity(), 255);
}

TEST_F(BQUIMapTowerRoomGLTest, TheEquipModeOverlayDarkensTheRoomTo130Of255)
{
    writeTowers(false);
    BQUIMapTowerRoom* room = open();
    ASSERT_NE(room, nullptr);
    // The info window's middle drawn at the view's middle; the clipped list cannot be drawn on its own here.
    auto drawRoom = [this, room] {
        const Vec2 home = room->getPosition();
        // The window's middle is (304, 70) away from the room's middle at (512, 384). That offset
        // is scaled and subtracted from (32, 32): at scale 1 the room would go to (-272, -38).
        // Reading pixel (32, 32) then hits the window.
        room->setPosition(Vec2(32.0f, 32.0f) - (Vec2(816.0f, 454.0f) - Vec2(512.0f, 384.0f)) * room->getScale());
        room->getPortraitList()->setVisible(false);
        drawNode(room);
        room->getPortraitList()->setVisible(true);
        // Put back after each drawing, so that equip mode is entered with the room in its usual
        // place and the second drawing starts from the same state as the first.
        room->setPosition(home);
        return pixel(32, 32);
    };
    const std::uint32_t before = drawRoom();
    room->enterEquipMode();
    bqtest::stepSeconds(0.2f);
    const std::uint32_t after = drawRoom();
    EXPECT_EQ(before, 0x463028FFu) << "the window's colour";
    // Red, green and blue are compared and alpha is left out. An overlay of opacity 125 lets 130
    // of 255 through, so 70, 48 and 40 become 35, 24 and 20, with 2 allowed for rounding in the
    // blend.
    for (int shift : {24, 16, 8}) {
        const int was = static_cast<int>((before >> shift) & 0xFF);
        const int now = static_cast<int>((after >> shift) & 0xFF);
        EXPECT_NEAR(now, was * 130 / 255, 2) << "channel " << shift << " was " << was;
    }
}

TEST_F(BQUIMapTowerRoomGLTest, AnOccupiedSlotTappedInEquipModeTakesTheShownTower)
{
    writeTowers(true);
    BQUIMapTowerRoom* room = open();
    ASSERT_NE(room, nullptr);
    BQTowerMetagameData* store = BQTowerMetagameData::getInstance();
    tap(middleOf(room->getPortraitOfTower(kKnights)));
    tap(middleOf(room->getActionButton()));
    ASSERT_TRUE(room->isEquipMode());
    // Emptied just before the equipping tap, so that the counts below don't include sounds from
    // choosing the portrait or entering the mode.
    sounds->played.clear();
    BQUIMapTowerEquippedSlot* second = slotAt(room, 1);
    tap(middleOf(second));
    // The slot's former tower is dropped from the selection, not moved elsewhere. The equipped
    // marks on both portraits have to follow, which is checked below.
    EXPECT_FALSE(store->isTowerSelected(kOrcs));
    EXPECT_TRUE(store->isTowerSelected(kKnights));
    EXPECT_EQ(store->getTowerAtPosition(1), kKnights);
    EXPECT_TRUE(BQGameSave::getInstance()->isSaveRequested());
    EXPECT_TRUE(second->getWhite()->isVisible()) << "the 0.666 s flash";
    EXPECT_TRUE(room->getPortraitFlash()->isVisible());
    EXPECT_EQ(countPlayed("BQ7_TOWER_DARK_KNIGHTS_sound"), 1);
    EXPECT_EQ(countPlayed("hero_select"), 1);
    EXPECT_TRUE(room->getPortraitOfTower(kKnights)->getEquippedMark()->isVisible());
    EXPECT_FALSE(room->getPortraitOfTower(kOrcs)->getEquippedMark()->isVisible());
    // The tap took 0.2 s, so the total is now 0.8 s, past the 0.666 s of the flash.
    bqtest::stepSeconds(0.6f);
    EXPECT_FALSE(second->getWhite()->isVisible());
}

TEST_F(BQUIMapTowerRoomGLTest, AShortMoveIsATapAndAFarDropFliesBack)
{
    writeTowers(false);
    BQUIMapTowerRoom* room = open();
    ASSERT_NE(room, nullptr);
    BQUIMapTowerEquippedSlot* rockets = slotAt(room, 2);
    ASSERT_EQ(rockets->getTower(), kRockets);

    // Ten points is still a tap: it shows the slot's tower.
    drag(rockets, middleOf(rockets) + Vec2(10, 0));
    bqtest::stepSeconds(0.2f);
    EXPECT_FALSE(rockets->isDragging());
    EXPECT_EQ(room->getSelectedPortrait()->getTower(), kRockets);

    sounds->played.clear();
    // Two hundred points down is clear of the other slots, so nothing can take the tower and it
    // has to return.
    drag(rockets, middleOf(rockets) + Vec2(0, -200));
    EXPECT_EQ(countPlayed("balloon_in"), 1);
    // Checked with no time stepped since the lift. The slot itself is hidden during the flight and
    // comes back when it ends.
    EXPECT_TRUE(rockets->isAnimating());
    EXPECT_FALSE(rockets->isVisible());
    bqtest::stepSeconds(0.25f);
    EXPECT_FALSE(rockets->isAnimating());
    EXPECT_TRUE(rockets->isVisible());
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(BQTowerMetagameData::getInstance()->getTowerAtPosition(slot), slot);
}

TEST_F(BQUIMapTowerRoomGLTest, EmptyAndLockedSlotsNeverGrowNorSwap)
{
    writeTowers(false);
    // Taken out before the room opens, which makes slot 1 empty. With slot 4 locked, the loop
    // covers both kinds of slot that must refuse a drop.
    BQTowerMetagameData::getInstance()->setTowerSelected(kOrcs, false, 1);
    BQUIMapTowerRoom* room = open();
    ASSERT_NE(room, nullptr);
    BQUIMapTowerEquippedSlot* archers = slotAt(room, 0);
    for (int target : {1, 4}) {
        BQUIMapTowerEquippedSlot* other = slotAt(room, target);
        const Vec2 from = middleOf(archers);
        bqtest::touchScreen(bqtest::TouchPhase::Down, from);
        bqtest::touchScreen(bqtest::TouchPhase::Move, from + Vec2(20, 0));
        bqtest::touchScreen(bqtest::TouchPhase::Move, middleOf(other));
        // Time for an enlargement to play if one had wrongly begun, so that the scale of 1 is not
        // just the first frame of a growing slot.
        bqtest::stepSeconds(0.2f);
        EXPECT_FALSE(other->isTargetScaled()) << target;
        EXPECT_FLOAT_EQ(other->getScale(), 1.0f) << target;
        bqtest::touchScreen(bqtest::TouchPhase::Up, middleOf(other));
        bqtest::stepSeconds(0.3f);
        EXPECT_EQ(BQTowerMetagameData::getInstance()->getTowerAtPosition(0), kArchers) << target;
        // -1 stands for no tower, so the refused drop left nothing behind in the target.
        EXPECT_EQ(other->getTower(), -1) << target;
    }
}

TEST_F(BQUIMapTowerRoomGLTest, ADropOnAnOccupiedSlotSwapsWithCrossingFlightsAndKeepsBothMarks)
{
    writeTowers(false);
    BQUIMapTowerRoom* room = open();
    ASSERT_NE(room, nullptr);
    BQUIMapTowerEquippedSlot* archers = slotAt(room, 0);
    BQUIMapTowerEquippedSlot* acolytes = slotAt(room, 3);
    const Vec2 from = middleOf(archers);
    bqtest::touchScreen(bqtest::TouchPhase::Down, from);
    bqtest::touchScreen(bqtest::TouchPhase::Move, from + Vec2(20, 0));
    // Five points off the middle on both axes: a drop counts without hitting the centre exactly.
    bqtest::touchScreen(bqtest::TouchPhase::Move, middleOf(acolytes) + Vec2(5, 5));
    bqtest::stepSeconds(0.2f);
    EXPECT_TRUE(acolytes->isTargetScaled());
    bqtest::touchScreen(bqtest::TouchPhase::Up, middleOf(acolytes) + Vec2(5, 5));
    BQTowerMetagameData* store = BQTowerMetagameData::getInstance();
    // The store is read before any time passes, so the swap is made at the release and the flights
    // merely show it. Leaving the room during the animation can't lose it.
    EXPECT_EQ(store->getTowerAtPosition(0), kAcolytes);
    EXPECT_EQ(store->getTowerAtPosition(3), kArchers);
    EXPECT_TRUE(archers->isAnimating());
    EXPECT_TRUE(acolytes->isAnimating());
    bqtest::stepSeconds(0.4f);
    EXPECT_FALSE(archers->isAnimating());
    EXPECT_TRUE(acolytes->isVisible());
    // Both towers are still equipped after changing places, so neither portrait may lose its mark,
    // as could happen if the swap were treated as a removal followed by an addition.
    EXPECT_TRUE(room->getPortraitOfTower(kArchers)->getEquippedMark()->isVisible());
    EXPECT_TRUE(room->getPortraitOfTower(kAcolytes)->getEquippedMark()->isVisible());

    // The next drag over the same slot enlarges it again.
    bqtest::touchScreen(bqtest::TouchPhase::Down, middleOf(archers));
    bqtest::touchScreen(bqtest::TouchPhase::Move, middleOf(archers) + Vec2(20, 0));
    bqtest::touchScreen(bqtest::TouchPhase::Move, middleOf(acolytes));
    EXPECT_TRUE(acolytes->isTargetScaled());
    // Lifts the finger so that no touch is left open when the test ends.
    bqtest::touchScreen(bqtest::TouchPhase::Up, middleOf(acolytes));
}

TEST_F(BQUIMapTowerRoomGLTest, DonePostsTheHideEventOnceAndTheRoomLeaves)
{
    writeTowers(false);
    record({"bq_menu_hide"});
    BQUIMapTowerRoom* room = open();
    ASSERT_NE(room, nullptr);
    // Held by the test because the room is taken out of the tree after the fade and could be freed
    // then, while getParent is still to be called on it. The release at the end balances this.
    room->retain();
    tap(middleOf(room->getDoneButton()));
    // The room is still on screen during its fade, so a second tap can reach the button. It must
    // not post the event again.
    tap(middleOf(room->getDoneButton()));
    EXPECT_EQ(posted, std::vector<std::string>{"bq_menu_hide"});
    // The map lets go of the menu at once, while the room's node stays until the fade is over.
    // These are two separate steps, checked before and after the wait.
    EXPECT_EQ(map->getCurrentMenu(), nullptr);
    EXPECT_FALSE(map->isMenuOpen());
    bqtest::stepSeconds(0.5f);
    EXPECT_EQ(room->getParent(), nullptr) << "removed after the backdrop's fade";
    EXPECT_FALSE(map->getRoomWasOpened());
    room->release();
}

} // namespace
