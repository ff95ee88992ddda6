// The rooms' first-visit help: its cover in the interface layer, the balloons of each type after 0.3 s, taps
// that do nothing before them or during the close, the close's event per type, the closing room's
// "bq_menu_hide", and the types that cannot be made.
#include "game/rooms/BQUIHelp.h"

#include "engine/ui/Label.h"
#include "game/map/SWCoverLayer.h"
#include "tests/game/rooms/RoomsGLTest.h"

#include <gtest/gtest.h>

namespace {

using engine::Vec2;

// The events the log listens for; types 2 and 3 are expected to post neither of them.
const std::vector<std::string> kEvents = {"on_tower_room_show_text", "on_hero_passive_skill_selected"};

class BQUIHelpGLTest : public bqtest::RoomsGLTest {
protected:
    // Returns null for a type that create refuses, and then adds nothing to the layer. The map
    // must be running already.
    BQUIHelp* open(bqUIHelpType type)
    {
        BQUIHelp* help = BQUIHelp::create(type);
        if (help != nullptr) map->addChildToUILayer(help, 10);
        return help;
    }

    // Looks at direct children only, so a node nested deeper does not count.
    bool inInterface(engine::Node* node) const
    {
        for (engine::Node* child : map->getUILayer()->getChildren()) {
            if (child == node) return true;
        }
        return false;
    }

    // Set by each test through runMap before anything is opened.
    BQMapScene* map = nullptr;
};

TEST_F(BQUIHelpGLTest, EachTypeShowsItsBalloonsAfterADelayAndPostsItsEventOnceWhenTapped)
{
    map = runMap();
    struct Case {
        bqUIHelpType type;
        std::size_t balloons;
        int z;
        std::vector<std::string> posted;
        const char* firstBody;
    };
    // Type 0 is the only one whose balloons lie at z-order 4, and only types 0 and 1 announce
    // their closing.
    const Case cases[] = {
        {0, 4, 4, {"on_tower_room_show_text"}, "UI_HELP_TOWER_ROOM_POWERS"},
        {1, 4, 3, {"on_hero_passive_skill_selected"}, "UI_HELP_HERO_ROOM_SKILLS"},
        {2, 2, 3, {}, "UI_HELP_UPGRADES_ROOM_SOULS"},
        {3, 3, 3, {}, "UI_HELP_SPECIAL_WEAPONS_ROOM_ITEM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        // A fresh log for each type, so events of the previous one do not count.
        bqtest::EventLog events(kEvents);
        BQUIHelp* help = open(c.type);
        ASSERT_NE(help, nullptr);
        // Closing takes the help and its cover out of the scene; the extra references keep both
        // alive for the getParent checks after that.
        help->retain();
        SWCoverLayer* cover = help->getHelpCover();
        ASSERT_NE(cover, nullptr);
        cover->retain();
        EXPECT_TRUE(inInterface(cover));
        EXPECT_EQ(cover->getLocalZOrder(), 5);
        EXPECT_EQ(cover->getOpacity(), 90);

        // 0.25 s is still short of the 0.3 s delay; the 0.06 s step further down brings the total
        // to 0.31 s, just past it.
        bqtest::stepSeconds(0.25f);
        bqtest::tapScreenPoint(Vec2(20, 20));
        EXPECT_TRUE(tooltipsOf(help).empty());
        EXPECT_TRUE(help->isBusy()) << "a tap before the balloons does nothing";
        bqtest::stepSeconds(0.06f);
        const std::vector<BQUITooltip*> balloons = tooltipsOf(help);
        ASSERT_EQ(balloons.size(), c.balloons);
        EXPECT_EQ(balloons[0]->getLocalZOrder(), c.z);
        EXPECT_EQ(balloons[0]->getMainLabel()->getString(), c.firstBody);
        EXPECT_EQ(balloons[0]->getMainLabel()->getTTFConfig().fontFilePath, "fonts/Comic_Book.ttf")
            << "drawn in the rooms' font, not the system's";
        EXPECT_FALSE(help->isBusy());
        EXPECT_TRUE(events.posted().empty());

        bqtest::tapScreenPoint(Vec2(20, 20));
        EXPECT_EQ(events.posted(), c.posted);
        // The help is already closing, so neither this second tap nor the room's event may post
        // again.
        bqtest::tapScreenPoint(Vec2(20, 20));
        engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("bq_menu_hide");
        EXPECT_EQ(events.posted(), c.posted) << "closing happens once";
        // Gives the closing time to finish, after which both nodes must have left their parents.
        bqtest::stepSeconds(0.31f);
        EXPECT_EQ(help->getParent(), nullptr);
        EXPECT_EQ(cover->getParent(), nullptr);
        cover->release();
        help->release();
    }
}

TEST_F(BQUIHelpGLTest, TheClosingRoomClosesTheHelpOnlyOnceItsBalloonsAreShown)
{
    map = runMap();
    bqtest::EventLog events(kEvents);
    BQUIHelp* help = open(1);
    ASSERT_NE(help, nullptr);
    help->retain();
    auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    // Sent before any time has passed, so no balloon is up yet and the help must survive it.
    dispatcher->dispatchCustomEvent("bq_menu_hide");
    bqtest::stepSeconds(0.31f);
    EXPECT_EQ(tooltipsOf(help).size(), 4u);
    EXPECT_NE(help->getParent(), nullptr) << "the early close was ignored";
    // The same event now arrives with the balloons shown, and this time it starts the closing and
    // posts the event of type 1.
    dispatcher->dispatchCustomEvent("bq_menu_hide");
    EXPECT_EQ(events.posted(), std::vector<std::string>{"on_hero_passive_skill_selected"});
    bqtest::stepSeconds(0.31f);
    EXPECT_EQ(help->getParent(), nullptr);
    help->release();
}

TEST_F(BQUIHelpGLTest, ATypeOutsideTheFourIsRefused)
{
    map = runMap();
    const std::size_t before = map->getUILayer()->getChildrenCount();
    // -1 and 4 lie directly on either side of the valid range 0 to 3.
    for (bqUIHelpType type : {-1, 4, 99}) {
        EXPECT_EQ(BQUIHelp::create(type), nullptr) << type;
    }
    // Comparing the child count shows that a refused create leaves nothing in the interface layer.
    EXPECT_EQ(map->getUILayer()->getChildrenCount(), before) << "no cover left behind";
}

} // namespace
