// The rooms' info icons: a tap toggles the balloon, the group closes silently and the other group with a
// sound, a tap during the fade keeps the fading balloon, dismiss removes at once, leaving the scene breaks the
// items' mutual hold, and the passive-skill icon's balloon.
#include "game/rooms/BQUIMapInfoItem.h"

#include "engine/ui/Label.h"
#include "game/rooms/heroes/BQUIMapInfoItemHeroRoomPassiveSkill.h"
#include "tests/game/rooms/RoomsGLTest.h"

#include <gtest/gtest.h>

namespace {

using engine::Value;
using engine::ValueMap;
using engine::Vec2;
using Item = BQUIMapInfoItemHeroRoomPassiveSkill;

// Puts four icons on the running map, two to a group, taps them by their screen middle and
// compares what follows through three views: the item's getters, the events an EventLog records
// and the sounds the fixture collects. SetUp leaves the groups linked, nothing tapped and the
// sound list empty. A closed balloon can stay on the panel while it fades, so the tests advance
// time with stepSeconds and look both at getBalloon and at the panel's children.
const std::vector<std::string> kInfoEvents = {"on_map_info_selected", "on_tower_room_show_text",
                                              "on_hero_passive_skill_selected"};

// The description is made from the name, so item 0, named SKILL_0, must show SKILL_0_TEXT in its
// balloon.
ValueMap configuration(const std::string& icon, const std::string& name)
{
    return ValueMap{{"icon", Value(icon)},
                    {"icon_selected", Value("info_icon_selected.png")},
                    {"texts", Value(ValueMap{{"name", Value(name)}, {"description", Value(name + "_TEXT")}})}};
}

class BQUIMapInfoItemGLTest : public bqtest::RoomsGLTest {
protected:
    void SetUp() override
    {
        bqtest::RoomsGLTest::SetUp();
        runMap();
        panel = engine::Node::create();
        BQMapScene::getRunning()->addChild(panel, 50);
        // Two groups of two, as a room lays out two panels of icons.
        for (int i = 0; i < 4; ++i) {
            Item* item = Item::create();
            item->setConfiguration(configuration(i % 2 == 0 ? "info_icon_a.png" : "info_icon_b.png",
                                                 "SKILL_" + std::to_string(i)));
            // Icons 40 wide stand 100 apart, at x 150, 250, 350 and 450, so a tap in the middle of
            // one lies outside the next.
            item->setPosition(Vec2(150.0f + 100.0f * i, 200.0f));
            panel->addChild(item, 1);
            items.push_back(item);
        }
        // Built after all four items exist. An item is named in its own group's list too: item 0
        // is in first, which goes to items 0 and 1 as their group and to items 2 and 3 as the
        // other group, four lists in all.
        const BQUIMapInfoItem::ItemList first{items[0], items[1]}, second{items[2], items[3]};
        for (int i = 0; i < 4; ++i) {
            items[i]->setGroupItems(i < 2 ? first : second);
            items[i]->setOtherGroupItems(i < 2 ? second : first);
        }
        sounds->played.clear();
    }

    void tap(BQUIMapInfoItem* item) { bqtest::tapScreenPoint(middleOf(item)); }

    engine::Node* panel = nullptr;
    std::vector<Item*> items;
};

TEST_F(BQUIMapInfoItemGLTest, ATapOpensTheBalloonAndASecondTapFadesItOutWithItsEventAndSound)
{
    bqtest::EventLog events(kInfoEvents);
    tap(items[0]);
    ASSERT_TRUE(items[0]->isSelected());
    EXPECT_TRUE(items[0]->getSelectedOverlay()->isVisible());
    engine::Node* balloon = items[0]->getBalloon();
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(balloon->getParent(), panel) << "beside the item, not in it";
    EXPECT_EQ(balloon->getLocalZOrder(), 3);
    // The item stands at (150, 200), so the balloon belongs 48 to its left and 100 below it.
    EXPECT_EQ(balloon->getPosition(), Vec2(102, 100));
    auto* tooltip = dynamic_cast<BQUITooltip*>(balloon);
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(tooltip->getTitleLabel()->getString(), "SKILL_0");
    EXPECT_EQ(tooltip->getMainLabel()->getString(), "SKILL_0_TEXT");
    EXPECT_EQ(events.posted(), (std::vector<std::string>{"on_hero_passive_skill_selected", "on_map_info_selected"}));
    EXPECT_EQ(sounds->played, std::vector<std::string>{"balloon_in"});

    tap(items[0]);
    EXPECT_FALSE(items[0]->isSelected());
    EXPECT_FALSE(items[0]->getSelectedOverlay()->isVisible());
    EXPECT_EQ(events.posted().back(), "on_tower_room_show_text");
    EXPECT_EQ(sounds->played, (std::vector<std::string>{"balloon_in", "balloon_out"})) << "no balloon_in on closing";
    // The two steps bracket the end of the fade: after 0.15 s the balloon is still a child of the
    // panel, after 0.18 s in all the item has let go of it.
    bqtest::stepSeconds(0.15f);
    EXPECT_EQ(items[0]->getBalloon(), balloon) << "still fading";
    EXPECT_EQ(balloon->getParent(), panel);
    bqtest::stepSeconds(0.03f);
    EXPECT_EQ(items[0]->getBalloon(), nullptr);
    EXPECT_TRUE(tooltipsOf(panel).empty());
}

TEST_F(BQUIMapInfoItemGLTest, ASiblingClosesSilentlyAndTheOtherGroupWithASound)
{
    tap(items[0]);
    sounds->played.clear();
    {
        bqtest::EventLog events(kInfoEvents);
        tap(items[1]);
        EXPECT_FALSE(items[0]->isSelected());
        EXPECT_EQ(items[0]->getBalloon(), nullptr) << "removed at once";
        EXPECT_TRUE(items[1]->isSelected());
        EXPECT_EQ(tooltipsOf(panel).size(), 1u);
        EXPECT_EQ(sounds->played, std::vector<std::string>{"balloon_in"});
        // Closing within the group is silent in events as well as in sounds.
        EXPECT_EQ(std::count(events.posted().begin(), events.posted().end(), "on_tower_room_show_text"), 0);
    }
    sounds->played.clear();
    tap(items[2]);
    EXPECT_FALSE(items[1]->isSelected());
    EXPECT_EQ(items[1]->getBalloon(), nullptr);
    EXPECT_TRUE(items[2]->isSelected());
    EXPECT_EQ(sounds->played, (std::vector<std::string>{"balloon_out", "balloon_in"}));
    EXPECT_EQ(tooltipsOf(panel).size(), 1u);
}

TEST_F(BQUIMapInfoItemGLTest, ATapDuringTheFadeSelectsWithoutANewBalloonAndDismissRemovesAtOnce)
{
    tap(items[0]);
    tap(items[0]);
    engine::Node* fading = items[0]->getBalloon();
    ASSERT_NE(fading, nullptr);
    bqtest::stepSeconds(0.05f);
    // Selection and balloon are separate here: the tap selects the item again but the fade runs
    // on, so after 0.25 s of steps the item is selected and has no balloon.
    tap(items[0]);
    EXPECT_TRUE(items[0]->isSelected());
    EXPECT_EQ(items[0]->getBalloon(), fading) << "no second balloon";
    EXPECT_EQ(tooltipsOf(panel).size(), 1u);
    bqtest::stepSeconds(0.2f);
    EXPECT_TRUE(items[0]->isSelected());
    EXPECT_EQ(items[0]->getBalloon(), nullptr);
    EXPECT_TRUE(tooltipsOf(panel).empty());

    // A deselect without a balloon is silent.
    sounds->played.clear();
    items[0]->deselect(false, true);
    EXPECT_TRUE(sounds->played.empty());

    tap(items[3]);
    sounds->played.clear();
    bqtest::EventLog events(kInfoEvents);
    // dismiss takes the item off the panel, which gives up its hold, so this one keeps the item
    // alive for the checks until the release below.
    items[3]->retain();
    items[3]->dismiss();
    EXPECT_EQ(items[3]->getParent(), nullptr);
    EXPECT_EQ(items[3]->getBalloon(), nullptr);
    EXPECT_TRUE(tooltipsOf(panel).empty());
    EXPECT_TRUE(items[3]->getGroupItems().empty());
    EXPECT_TRUE(items[3]->getOtherGroupItems().empty());
    EXPECT_TRUE(sounds->played.empty());
    EXPECT_TRUE(events.posted().empty());
    items[3]->release();
}

TEST_F(BQUIMapInfoItemGLTest, LeavingTheSceneEmptiesTheListsSoTheItemsHoldNoOtherItem)
{
    std::vector<unsigned int> before;
    for (Item* item : items) before.push_back(item->getReferenceCount());
    // The panel is kept alive so that its children, the items, can still be read after it has left
    // the scene; the release at the end gives them up.
    panel->retain();
    panel->removeFromParentAndCleanup(true);
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_TRUE(items[i]->getGroupItems().empty());
        EXPECT_TRUE(items[i]->getOtherGroupItems().empty());
        // Each was named by four lists: two group lists and two other-group lists.
        EXPECT_EQ(items[i]->getReferenceCount(), before[i] - 4u);
    }
    panel->release();
}

} // namespace
