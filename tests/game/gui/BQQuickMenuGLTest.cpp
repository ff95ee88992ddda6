// The quick menu with a test owner: its items per opening, the camera keeping the ring on screen, where the
// tooltip goes, the ghost, what closing keeps and drops, and the tutorial's hooks.
#include "game/gui/BQQuickMenu.h"

#include "engine/foundation/Director.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Label.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/gui/BQGameTutorial.h"
#include "game/gui/BQLayerIngameGUI.h"
#include "game/gui/BQQuickMenuItem.h"
#include "game/gui/BQRange.h"
#include "game/gui/BQUITooltip.h"
#include "tests/game/gui/QuickMenuGLTest.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Runs the quick menu with a test owner that answers the menu's questions and records the actions
// it is told to do. A typical case places an owner at a screen point, opens the menu with a list
// of item settings, taps items, steps frames, and then reads the menu, the owner and the scene.
// The menu has six items that each opening fills in list order, so an item's index and its ring
// position are separate numbers. An item with a confirm image needs two taps. The open state and
// the owner change at once, while scale, visibility and camera movement need stepped frames.
class BQQuickMenuGLTest : public bqtest::QuickMenuGLTest {
protected:
    // Zoomed in, so the camera has room to pan every way.
    void zoomIn()
    {
        scene->getCamera()->setScale(2.0f);
        // The position goes through the clamp again after the scaling, so a test starts from a
        // place the camera accepts at scale 2. Otherwise a later move could include a correction
        // that has nothing to do with the ring.
        scene->getCamera()->setPositionClamped(scene->getCamera()->getPosition());
    }

    // An owner whose level position shows at the screen point.
    bqtest::QuickMenuOwner* ownerAt(const Vec2& screen)
    {
        // The conversion uses the layer's transform at the moment of the call, so any zoom or
        // camera placement has to come before it. Moving the camera afterwards leaves the owner at
        // another screen point.
        const Vec2 level = scene->getMapContentLayer()->convertToNodeSpace(screen);
        bqtest::QuickMenuOwner* owner = bqtest::QuickMenuOwner::place(level);
        // An ASSERT would not compile here, because it returns without a value and this function
        // must return a pointer.
        EXPECT_NE(owner, nullptr);
        return owner;
    }

    // An item that previews the tower "open_tower" on a first tap and builds it on the second.
    static ValueMap buildItem(int position)
    {
        // The confirm image is what makes the item wait for a second tap, and the ghost image
        // names the frame that stands in for the owner in between.
        return item("upgrade_tower", "open_tower", position,
                    {{"image_confirm", Value("confirm_a.png")}, {"ghost_image", Value("ghost_a.png")}});
    }

    std::vector<bool> visibleItems() const
    {
        // The flags come in item order, which is the order of the settings list and not the order
        // around the ring.
        std::vector<bool> shown;
        for (BQQuickMenuItem* entry : menu->getItems()) shown.push_back(entry->isVisible());
        return shown;
    }

    // The index counts items as listed in the settings. An item listed second may sit at ring
    // position 0, as in the tutorial test.
    BQQuickMenuItem* itemAt(int index) const { return menu->getItems().at(static_cast<std::size_t>(index)); }
};

TEST_F(BQQuickMenuGLTest, OpeningSetsUpTheListedItemsHidesTheRestAndIgnoresExtras)
{
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(menu->getItems().size(), 6);
    bqtest::QuickMenuOwner* owner = ownerAt(Vec2(512, 384));
    // The menu is shown directly and read before any frame is stepped, so the starting scale of
    // the animation can still be seen.
    menu->show(owner, owner->getPosition(), menuSettings({item("upgrade_skill", "a", 0), item("sell_tower", "holder", 1)}));
    EXPECT_TRUE(menu->isOpen());
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FLOAT_EQ(menu->getScale(), 0.6f * menu->getMenuScale()) << "the open animation starts small";
    EXPECT_EQ(sounds->played, (std::vector<std::string>{"selection_sound"}));
    step(10);
    EXPECT_FLOAT_EQ(menu->getScale(), menu->getMenuScale());
    EXPECT_EQ(menu->getOwner(), owner);
    EXPECT_EQ(visibleItems(), (std::vector<bool>{true, true, false, false, false, false}));
    // Here index and ring position are both 1, so the item must stand at that entry of the ring
    // table.
    EXPECT_EQ(itemAt(1)->getPosition(), BQQuickMenuItem::getRingPosition(1));

    // Eight settings meet six items. The ring positions run from 2 to 9 and the keys from s0 to
    // s7, so the items end up with positions 2 to 7 and keys s0 to s5, and the last two settings
    // are dropped.
    std::vector<ValueMap> eight;
    for (int i = 0; i < 8; ++i) eight.push_back(item("upgrade_skill", "s" + std::to_string(i), i + 2));
    open(owner, eight);
    EXPECT_EQ(visibleItems(), std::vector<bool>(6, true));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(itemAt(i)->getPositionIndex(), i + 2);
        EXPECT_EQ(itemAt(i)->getSettings().at("action_key").asString(), "s" + std::to_string(i));
    }
}

TEST_F(BQQuickMenuGLTest, ARingNearAScreenEdgeAsksTheCameraToBringItInside)
{
    // The ring's centre is kept 150 points from each edge of the 1024 by 768 screen. From x 100
    // the move is 150 - 100 = 50, and from x 1000 it is 874 - 1000 = -126. From y 700 it is 618 -
    // 700 = -82. The point (150, 150) lies exactly on both margins and causes no move.
    const struct {
        Vec2 screen;
        Vec2 move;
    } cases[] = {{{100, 400}, {50, 0}},  {{1000, 400}, {-126, 0}}, {{500, 100}, {0, 50}},
                 {{500, 700}, {0, -82}}, {{150, 150}, {0, 0}},      {{500, 400}, {0, 0}}};
    zoomIn();
    for (const auto& c : cases) {
        bqtest::QuickMenuOwner* owner = ownerAt(c.screen);
        // Read after the owner is placed and before the menu opens, so the difference holds just
        // the movement the opening caused.
        const Vec2 before = scene->getCamera()->getPosition();
        open(owner, {item("sell_tower", "holder", 0)});
        // The camera glides to its target, so enough frames must pass before its position is
        // final.
        step(50);
        const Vec2 moved = scene->getCamera()->getPosition() - before;
        EXPECT_NEAR(moved.x, c.move.x, 0.01f) << c.screen.x << "," << c.screen.y;
        EXPECT_NEAR(moved.y, c.move.y, 0.01f) << c.screen.x << "," << c.screen.y;
        // The next case converts its screen point through the camera, so the camera goes back to
        // where this case began.
        scene->getCamera()->setPosition(before);
    }
}

TEST_F(BQQuickMenuGLTest, OnAnIPhoneWithASafeAreaTheMarginIs185)
{
    // The device name and the safe-area view are both in place before the check below. The final 1
    // makes setenv replace a value that is already set.
    setenv("BQ_DEVICE_NAME", "iPhone10,3", 1);
    bqtest::SafeAreaGLView::attach(engine::Size(1024, 768), engine::Rect(44, 21, 936, 747));
    // A fatal check, since the distance expected below means nothing if the device is not
    // recognised.
    ASSERT_TRUE(BQUtils::isIPhoneWithSafeArea());
    zoomIn();
    bqtest::QuickMenuOwner* owner = ownerAt(Vec2(100, 400));
    const Vec2 before = scene->getCamera()->getPosition();
    open(owner, {item("sell_tower", "holder", 0)});
    step(50);
    // The owner shows at x 100 and the margin is 185, so the camera moves 185 - 100 = 85. With the
    // ordinary margin of 150 it would move 50.
    EXPECT_NEAR(scene->getCamera()->getPosition().x - before.x, 85.0f, 0.01f);
}

TEST_F(BQQuickMenuGLTest, TheTooltipGoesBesideTheOutermostItemTowardsTheMiddleAtLeast208Away)
{
    // The offset is the outermost item's ring x, minus 88, with 155 taken off on the left or added
    // on the right. A result nearer than 208 is pushed out to 208 on the same side. An owner at x
    // 800 is right of the middle and gets the tooltip on its left, and one at x 200 gets it on its
    // right.
    const struct {
        float screenX;
        int first;
        int second;
        float offset;
    } cases[] = {
        {800, 0, 1, -208},  // 39 - 88 - 155 = -204: too near
        {800, 2, 3, -233},  // 10 - 88 - 155
        {200, 0, 1, 208},   // 136 - 88 + 155 = 203: too near
        {200, 2, 3, 232},   // 165 - 88 + 155
    };
    for (const auto& c : cases) {
        bqtest::QuickMenuOwner* owner = ownerAt(Vec2(c.screenX, 300));
        open(owner, {item("upgrade_skill", "a", c.first), item("upgrade_skill", "b", c.second)});
        EXPECT_EQ(menu->getTooltipPosition(155, 208), owner->getPosition() + Vec2(c.offset, 0)) << c.screenX;
    }

    bqtest::QuickMenuOwner* owner = ownerAt(Vec2(800, 300));
    // Ring positions 0 and 1 on the right half repeat the first case above, so the tooltip that a
    // real tap brings up must also land at -208.
    open(owner, {buildItem(0), item("sell_tower", "holder", 1)});
    tapItem(itemAt(0));
    BQUITooltip* tooltip = menu->getTooltip();
    ASSERT_NE(tooltip, nullptr);
    EXPECT_TRUE(menu->isTooltipShown());
    EXPECT_EQ(tooltip->getParent(), scene->getIngameGUILayer());
    EXPECT_EQ(tooltip->getLocalZOrder(), 1);
    EXPECT_EQ(tooltip->getPosition(), owner->getPosition() + Vec2(-208, 0));
    // The item's tooltip settings carry the key OPEN_TOWER_TITLE, and the label shows the text
    // found for that key.
    EXPECT_EQ(tooltip->getTitleLabel()->getString(), "Open tower") << "the tower's own title";
    EXPECT_EQ(tooltip->getMainLabel()->getString(), "Shoots");
}

TEST_F(BQQuickMenuGLTest, TheTooltipIsMadeOnceAndReTexted)
{
    bqtest::QuickMenuOwner* owner = ownerAt(Vec2(300, 300));
    // The sale gets a confirm image too, so its first tap chooses it and asks for a tooltip
    // instead of selling at once.
    open(owner, {buildItem(0), item("sell_tower", "holder", 1, {{"image_confirm", Value("confirm_a.png")}})});
    tapItem(itemAt(0));
    BQUITooltip* first = menu->getTooltip();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->getContentNode()->isVisible()) << "the tower's stat lines";
    tapItem(itemAt(1));
    // The same node is reused, so whatever the tower's tooltip switched on has to be switched off
    // again for the sale, as the stat lines show.
    EXPECT_EQ(menu->getTooltip(), first);
    EXPECT_EQ(first->getTitleLabel()->getString(), "SELL_TITLE");
    EXPECT_FALSE(first->getContentNode()->isVisible()) << "the sale has no stat lines";
    // One set of tooltip settings reached the owner for each of the two taps, even though just one
    // tooltip node exists.
    EXPECT_EQ(owner->tooltips.size(), 2u);
}

TEST_F(BQQuickMenuGLTest, TheGhostStandsInForTheOwnerUntilTheMenuCloses)
{
    bqtest::QuickMenuOwner* owner = ownerAt(Vec2(400, 300));
    open(owner, {buildItem(0), item("sell_tower", "holder", 1)});
    tapItem(itemAt(0));
    BQGameObject* ghost = menu->getGhost();
    ASSERT_NE(ghost, nullptr);
    EXPECT_FALSE(owner->isVisible());
    EXPECT_TRUE(showsFrame(ghost, "ghost_a.png"));
    EXPECT_EQ(ghost->getOpacity(), 190);
    EXPECT_EQ(ghost->getAnchorPoint(), Vec2(0.5f, 0.1f));
    // The ghost stands 5 points above the owner's own position, in the entities layer with the
    // level's objects and not inside the menu.
    EXPECT_EQ(ghost->getPosition(), owner->getPosition() + Vec2(0, 5));
    EXPECT_EQ(ghost->getParent(), static_cast<engine::Node*>(scene->getEntitiesLayer()));
    EXPECT_EQ(platform().getCrashValues().at("ghost_image_filename"), "ghost_a.png");

    menu->hide();
    EXPECT_EQ(menu->getGhost(), nullptr);
    // Closing both forgets the ghost and takes it out of the entities layer. Clearing the pointer
    // alone would leave the picture standing in the level beside the owner that is shown again.
    EXPECT_EQ(ghost->getParent(), nullptr);
    EXPECT_TRUE(owner->isVisible());
}

TEST_F(BQQuickMenuGLTest, AGhostOfATowerTheSettingsDoNotKnowIsNotShown)
{
    bqtest::QuickMenuOwner* owner = ownerAt(Vec2(400, 300));
    // The always_enabled setting lifts the tower lock, so the tap gets as far as looking for the
    // ghost's tower.
    open(owner, {item("upgrade_tower", "no_such_tower", 0,
                      {{"image_confirm", Value("confirm_a.png")}, {"ghost_image", Value("ghost_a.png")},
                       {"always_enabled", Value(true)}})});
    bqtest::CaptureStdout capture;
    tapItem(itemAt(0));
    EXPECT_NE(capture.finish().find("ERROR: BQQuickMenu::showGhost: no tower \"no_such_tower\""), std::string::npos);
    // The failed lookup happens before the owner is hidden, so the spot does not end up empty.
    EXPECT_EQ(menu->getGhost(), nullptr);
    EXPECT_TRUE(owner->isVisible());
    EXPECT_TRUE(itemAt(0)->isConfirming()) << "the item is still chosen";
}

TEST_F(BQQuickMenuGLTest, SellingClosesWithoutShowingTheSoldTowerEvenWithAGhost)
{
    bqtest::QuickMenuOwner* owner = ownerAt(Vec2(400, 300));
    // The action below takes the owner out of its parent, which may drop the last reference. The
    // test holds one of its own because it still reads the owner afterwards, and gives it back at
    // the end.
    owner->retain();
    // The owner is replaced on its spot: it leaves the level while it acts.
    owner->onAction = [this, owner](const std::string&) {
        // The scene is told first, which makes the menu let go of the owner while its action is
        // still running. The menu must cope with having no owner when the action returns.
        scene->notifyTargetRemoved(owner);
        owner->removeFromParent();
    };
    open(owner, {buildItem(0), item("sell_tower", "holder", 1)});
    tapItem(itemAt(0));
    ASSERT_NE(menu->getGhost(), nullptr);
    // The sale has no confirm image, so this one tap acts although the other item is still waiting
    // for its second tap.
    tapItem(itemAt(1));
    EXPECT_EQ(owner->actions, (std::vector<std::string>{"sell_tower holder 0"}));
    // The ghost had hidden the owner. Closing normally shows it again, but here the menu has
    // already let go of it, so the sold tower does not flash up.
    EXPECT_FALSE(owner->isVisible());
    EXPECT_EQ(menu->getGhost(), nullptr);
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(menu->getOwner(), nullptr);
    step(10);
    EXPECT_FALSE(menu->isVisible());
    owner->release();
}

TEST_F(BQQuickMenuGLTest, BuildingDropsTheOwnerBeforeClosing)
{
    bqtest::QuickMenuOwner* owner = ownerAt(Vec2(400, 300));
    // The owner's answers are looked up by action type and key joined with a space. The cost of
    // 100 comes back as the last word of the recorded action.
    owner->infos["upgrade_tower open_tower"] = ValueMap{{"cost", Value(100)}};
    open(owner, {buildItem(0)});
    tapItem(itemAt(0));
    // The first tap chose the item and put up the ghost. This second one builds.
    tapItem(itemAt(0));
    EXPECT_EQ(owner->actions, (std::vector<std::string>{"upgrade_tower open_tower 100"}));
    EXPECT_EQ(menu->getOwner(), nullptr);
    EXPECT_FALSE(owner->isVisible()) << "the ghost's place is taken by the new tower, not the old one";
    EXPECT_EQ(menu->getGhost(), nullptr);
}

TEST_F(BQQuickMenuGLTest, ARallyMoveKeepsTheIndicatorsAndOtherActionsHideThem)
{
    const struct {
        const char* type;
        bool rangeKept;
    } cases[] = {{"move_rally", true}, {"upgrade_skill", false}, {"change_power", false}};
    for (const auto& c : cases) {
        bqtest::QuickMenuOwner* owner = ownerAt(Vec2(400, 300));
        // The range is shown before the opening, so the check after the tap tells whether closing
        // took it away.
        scene->showRange(owner->getPosition(), 120);
        open(owner, {item(c.type, "k", 0)});
        // The rally case runs first. Finding the flag true again in the next case shows that each
        // opening resets it and one rally move does not affect later menus.
        EXPECT_TRUE(menu->hidesIndicatorsOnClose());
        tapItem(itemAt(0));
        EXPECT_FALSE(menu->isOpen()) << c.type;
        // A range that is not on display has no parent, so having one means the indicator was
        // kept.
        EXPECT_EQ(scene->getIngameGUILayer()->getRange()->getParent() != nullptr, c.rangeKept) << c.type;
        // The rally case leaves its range on display, so it is cleared before the next one.
        scene->hideIndicators();
    }
}

TEST_F(BQQuickMenuGLTest, AnItemThatDoesNotCloseBuysAndShowsItsNextLevelWithTheTooltipHidden)
{
    bqtest::QuickMenuOwner* owner = ownerAt(Vec2(400, 300));
    owner->infos["upgrade_skill aim"] = ValueMap{{"cost", Value(30)}, {"max_level", Value(3)}, {"current_level", Value(1)}};
    // The owner's answers change only when the action runs. The item can show level 2 only if the
    // menu asks again after the purchase.
    owner->onAction = [owner](const std::string&) {
        owner->infos["upgrade_skill aim"]["current_level"] = Value(2);
        owner->infos["upgrade_skill aim"]["cost"] = Value(45);
    };
    // The confirm image gives the item its two taps, and the tooltip key is needed because a skill
    // without one has no tooltip to show.
    open(owner, {item("upgrade_skill", "aim", 0,
                      {{"close_on_action", Value(false)}, {"image_confirm", Value("confirm_a.png")},
                       {"tooltip_key", Value("AIM")}})});
    tapItem(itemAt(0));
    ASSERT_TRUE(menu->isTooltipShown());
    tapItem(itemAt(0));
    // The purchase is made at 30, the cost before the action, and not at the 45 that the next
    // level costs.
    EXPECT_EQ(owner->actions, (std::vector<std::string>{"upgrade_skill aim 30"}));
    EXPECT_TRUE(menu->isOpen());
    EXPECT_EQ(menu->getOwner(), owner);
    // The menu stays open but the tooltip needs some frames to go away.
    step(20);
    EXPECT_FALSE(menu->isTooltipShown());
    EXPECT_EQ(itemAt(0)->getCurrentLevel(), 2);
    EXPECT_FALSE(itemAt(0)->isConfirming());
}

TEST_F(BQQuickMenuGLTest, RemovingTheOwnerClosesTheMenu)
{
    bqtest::QuickMenuOwner* owner = ownerAt(Vec2(400, 300));
    open(owner, {item("sell_tower", "holder", 0)});
    // Removing some other object must not close the menu, so the removed target has to be compared
    // with the owner.
    scene->notifyTargetRemoved(bqtest::QuickMenuOwner::place(Vec2(10, 10)));
    EXPECT_TRUE(menu->isOpen()) << "another object";
    scene->notifyTargetRemoved(owner);
    EXPECT_EQ(menu->getOwner(), nullptr);
    EXPECT_FALSE(menu->isOpen());
    // The menu counts as closed at once, but stays visible until its closing animation has run.
    step(10);
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(BQQuickMenuGLTest, OpeningElsewhereSetsEveryItemUpAgainAndGivesBackTheLastOwner)
{
    bqtest::QuickMenuOwner* first = ownerAt(Vec2(400, 300));
    open(first, {buildItem(0), item("sell_tower", "holder", 1), item("upgrade_skill", "aim", 2)});
    // Leaves an item waiting for its second tap, a ghost on display and the first owner hidden,
    // which is all state the next opening has to undo.
    tapItem(itemAt(0));
    ASSERT_FALSE(first->isVisible());

    bqtest::QuickMenuOwner* second = ownerAt(Vec2(600, 400));
    // The menu is shown for the second owner without being closed first. Fewer items are listed
    // than before, so the third one has to be hidden again.
    menu->show(second, second->getPosition(), menuSettings({item("change_power", "p", 4, {{"image", Value("icon_b.png")}}),
                                                            item("move_rally", "", 5)}));
    EXPECT_FLOAT_EQ(menu->getScale(), 0.6f * menu->getMenuScale()) << "the open animation plays again";
    EXPECT_EQ(menu->getPosition(), second->getPosition());
    EXPECT_EQ(menu->getOwner(), second);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(menu->getGhost(), nullptr);
    EXPECT_EQ(visibleItems(), (std::vector<bool>{true, true, false, false, false, false}));
    EXPECT_FALSE(itemAt(0)->isConfirming());
    // Item 0 last showed its confirm image, so seeing the new icon proves that the old choice was
    // dropped.
    EXPECT_TRUE(showsFrame(itemAt(0)->getIcon(), "icon_b.png"));
    EXPECT_EQ(itemAt(1)->getPositionIndex(), 5);
    step(20);
    EXPECT_FALSE(menu->isTooltipShown());
}

TEST_F(BQQuickMenuGLTest, TheTutorialFocusesTheFirstRingPositionAndLocksEveryOtherItem)
{
    // Opening the menu at step 1 moves the tutorial on to step 2, and closing it without an action
    // takes it back to 1.
    BQGameTutorial::getInstance()->setStep(1);
    bqtest::QuickMenuOwner* owner = ownerAt(Vec2(400, 300));
    // The item for ring position 0 is listed second on purpose. Picking the focus by list index
    // would light up the wrong one.
    open(owner, {item("upgrade_skill", "a", 1), item("upgrade_skill", "b", 0)});
    EXPECT_EQ(BQGameTutorial::getInstance()->getCurrentStep(), 2);
    EXPECT_TRUE(itemAt(1)->getTutorialGlow()->isVisible()) << "ring position 0";
    EXPECT_FALSE(itemAt(1)->isTutorialLocked());
    EXPECT_TRUE(itemAt(0)->isTutorialLocked());
    EXPECT_FALSE(itemAt(0)->getTutorialGlow()->isVisible());
    tapItem(itemAt(0));
    EXPECT_TRUE(owner->actions.empty()) << "a locked item";
    EXPECT_TRUE(menu->isOpen());
    menu->hide();
    EXPECT_EQ(BQGameTutorial::getInstance()->getCurrentStep(), 1) << "closed without building";

    // With the step at -1 the opening focuses nothing, so a lock or glow seen now would be left
    // over from the last opening.
    BQGameTutorial::getInstance()->setStep(-1);
    open(owner, {item("upgrade_skill", "a", 1), item("upgrade_skill", "b", 0)});
    EXPECT_FALSE(itemAt(0)->isTutorialLocked()) << "set-up clears the lock";
    EXPECT_FALSE(itemAt(1)->getTutorialGlow()->isVisible());
    // The argument is a ring position. Position 1 belongs to the item listed first, so item 0
    // glows and item 1 is locked.
    menu->focusItem(1);
    EXPECT_TRUE(itemAt(0)->getTutorialGlow()->isVisible());
    EXPECT_TRUE(itemAt(1)->isTutorialLocked());
    tapItem(itemAt(0));
    EXPECT_EQ(owner->actions, (std::vector<std::string>{"upgrade_skill a 0"}));
}

TEST_F(BQQuickMenuGLTest, AClosedMenuLeavesItsItemsAlone)
{
    bqtest::QuickMenuOwner* owner = ownerAt(Vec2(400, 300));
    owner->infos["upgrade_skill a"] = ValueMap{{"cost", Value(100)}};
    open(owner, {item("upgrade_skill", "a", 0)});
    menu->hide();
    step(10);
    // With the menu open, gold 0 against a cost of 100 would turn the item off at the next frame.
    setGold(0);
    step(2);
    EXPECT_TRUE(itemAt(0)->isItemEnabled()) << "no owner: no per-frame look";
    // The item still counts as enabled, so it is the closed menu and not the item's look that
    // stops this tap.
    tapItem(itemAt(0));
    EXPECT_TRUE(owner->actions.empty());
}

} // namespace
