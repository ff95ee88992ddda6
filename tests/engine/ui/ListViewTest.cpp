// The list view: item margins by index, gravity, inner-container sizing, jumping and scrolling to items,
// magnetic snapping, item events, removal and cloning, and a scripted drag that replays alike.
#include "engine/ui/ListView.h"

#include "engine/foundation/ObjectFactory.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutParameter.h"
#include "tests/engine/ui/ScrollViewTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace engine {
namespace ui {

namespace {

// A list whose paddings a test can set (nothing else in the engine sets them).
class PaddedList : public ListView {
public:
    static PaddedList* make(float left, float top, float right, float bottom)
    {
        auto* list = new PaddedList();
        if (!list->init()) {
            delete list;
            return nullptr;
        }
        list->_leftPadding = left;
        list->_topPadding = top;
        list->_rightPadding = right;
        list->_bottomPadding = bottom;
        list->autorelease();
        return list;
    }
    bool layoutRequested() const { return _innerContainerDoLayoutDirty; }
};

Margin marginOf(Widget* item)
{
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter());
    return parameter != nullptr ? parameter->getMargin() : Margin(-1, -1, -1, -1);
}

::testing::AssertionResult marginIs(Widget* item, float l, float t, float r, float b)
{
    const Margin m = marginOf(item);
    if (m.left == l && m.top == t && m.right == r && m.bottom == b) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "margin (" << m.left << ", " << m.top << ", " << m.right << ", "
                                         << m.bottom << ")";
}

// A plain widget item of a fixed size.
Widget* item(float width, float height, const std::string& name = "")
{
    Layout* widget = Layout::create();
    widget->setContentSize(Size(width, height));
    widget->setName(name);
    return widget;
}

class ListViewTest : public bqtest::ScrollFixture {
protected:
    // A vertical 200 x 200 list at (100, 100) with count items of 200 x 50.
    ListView* makeList(int count, ListView* list = nullptr)
    {
        if (list == nullptr) list = ListView::create();
        list->setContentSize(Size(200, 200));
        list->setPosition(Vec2(100, 100));
        for (int i = 0; i < count; ++i) list->pushBackItem(item(200, 50, "item" + std::to_string(i)));
        scene->addChild(list);
        bqtest::runFrames(1, 1.0f / 60);
        return list;
    }

    // Where the item's centre is in the view's space.
    static float centreY(ListView* list, ssize_t index)
    {
        return list->calculateItemPositionWithAnchor(list->getItem(index), Vec2(0.5f, 0.5f)).y +
               list->getInnerContainerPosition().y;
    }
};

} // namespace

TEST_F(ListViewTest, MarginsFollowTheIndexAndThePaddings)
{
    struct Case {
        ScrollView::Direction direction;
        Margin first;
        Margin middle;
        Margin last;
    };
    // Paddings (1, 2, 3, 4), items margin 5.
    const Case cases[] = {
        {ScrollView::Direction::VERTICAL, Margin(1, 2, 3, 0), Margin(1, 5, 3, 0), Margin(1, 5, 3, 4)},
        {ScrollView::Direction::HORIZONTAL, Margin(1, 2, 0, 4), Margin(5, 2, 0, 4), Margin(5, 2, 3, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.direction));
        PaddedList* list = PaddedList::make(1, 2, 3, 4);
        list->setDirection(c.direction);
        list->setItemsMargin(5);
        for (int i = 0; i < 3; ++i) list->pushBackItem(item(40, 40));
        list->doLayout();
        const Margin* expected[] = {&c.first, &c.middle, &c.last};
        for (int i = 0; i < 3; ++i) {
            const Margin& m = *expected[i];
            EXPECT_TRUE(marginIs(list->getItem(i), m.left, m.top, m.right, m.bottom)) << i;
        }
        // A fourth item first gets the middle margin; the layout makes it the last.
        Widget* fourth = item(40, 40);
        list->pushBackItem(fourth);
        EXPECT_TRUE(marginIs(fourth, c.middle.left, c.middle.top, c.middle.right, c.middle.bottom));
        list->doLayout();
        EXPECT_TRUE(marginIs(fourth, c.last.left, c.last.top, c.last.right, c.last.bottom));
        EXPECT_TRUE(marginIs(list->getItem(2), c.middle.left, c.middle.top, c.middle.right, c.middle.bottom));
    }

    // A single item is the first one: top padding, no bottom padding.
    PaddedList* single = PaddedList::make(1, 2, 3, 4);
    single->pushBackItem(item(40, 40));
    single->doLayout();
    EXPECT_TRUE(marginIs(single->getItem(0), 1, 2, 3, 0));
}

TEST_F(ListViewTest, ItemsStackInOrderAndSizeTheInnerContainer)
{
    ListView* list = ListView::create();
    list->setItemsMargin(10);
    list->setGravity(ListView::Gravity::RIGHT);
    list->setContentSize(Size(200, 200));
    for (int i = 0; i < 4; ++i) list->pushBackItem(item(100, 50));
    list->doLayout();
    EXPECT_TRUE(list->getInnerContainerSize().equals(Size(200, 4 * 50 + 3 * 10)));
    // The first item at the top of the content, right-aligned by the gravity; the content top-aligned.
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, -30.0f);
    EXPECT_FLOAT_EQ(list->getItem(0)->getTopBoundary(), 230.0f);
    EXPECT_FLOAT_EQ(list->getItem(1)->getTopBoundary(), 170.0f);
    EXPECT_FLOAT_EQ(list->getItem(3)->getBottomBoundary(), 0.0f);
    EXPECT_FLOAT_EQ(list->getItem(2)->getRightBoundary(), 200.0f);
    EXPECT_EQ(list->getItem(2)->getLocalZOrder(), 2);

    // Unchanged settings ask for no layout; changed ones do.
    auto* padded = PaddedList::make(0, 0, 0, 0);
    padded->doLayout();
    padded->setGravity(ListView::Gravity::CENTER_VERTICAL);
    padded->setItemsMargin(0);
    EXPECT_FALSE(padded->layoutRequested());
    padded->setGravity(ListView::Gravity::LEFT);
    EXPECT_TRUE(padded->layoutRequested());
}

TEST_F(ListViewTest, JumpToTheLastItemEndsAtTheBottomBoundaryWithoutBounce)
{
    ListView* list = makeList(10);
    list->jumpToItem(9, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, 0.0f);
    list->jumpToItem(4, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(centreY(list, 4), 100.0f);

    // With bouncing the destination is kept even past the edge.
    list->setBounceEnabled(true);
    list->jumpToItem(9, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(centreY(list, 9), 100.0f);
}

TEST_F(ListViewTest, OutOfRangeRequestsDoNothing)
{
    ListView* list = makeList(3);
    const Vec2 before = list->getInnerContainerPosition();
    list->scrollToItem(-1, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    list->jumpToItem(3, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    EXPECT_FALSE(list->isAutoScrolling());
    EXPECT_EQ(list->getInnerContainerPosition(), before);
    EXPECT_EQ(list->getItem(3), nullptr);
    EXPECT_EQ(list->getItem(-1), nullptr);
    EXPECT_EQ(list->getIndex(nullptr), -1);
    list->setScrollDuration(0.25f);
    list->setScrollDuration(-1.0f);
    EXPECT_FLOAT_EQ(list->getScrollDuration(), 0.25f);
    EXPECT_EQ(ListView::create()->getCenterItemInCurrentView(), nullptr);
}

TEST_F(ListViewTest, ClosestItemIsFoundByHalvingOnTheEndDistances)
{
    ListView* list = makeList(5);
    list->doLayout();
    // Item centres (inner space): 225, 175, 125, 75, 25.
    EXPECT_EQ(list->getIndex(list->getClosestItemToPosition(Vec2(100, 180), Vec2(0.5f, 0.5f))), 1);
    EXPECT_EQ(list->getIndex(list->getClosestItemToPosition(Vec2(100, 60), Vec2(0.5f, 0.5f))), 3);
    // Half way between two centres the lower index wins.
    EXPECT_EQ(list->getIndex(list->getClosestItemToPosition(Vec2(100, 150), Vec2(0.5f, 0.5f))), 1);
    // The view's centre (150 in the top-aligned content) lies half way between items 1 and 2.
    EXPECT_EQ(list->getIndex(list->getCenterItemInCurrentView()), 1);
}

TEST_F(ListViewTest, CentreSnappingCentresAnItemAfterADragAndAFlick)
{
    ListView* list = makeList(10);
    list->setBounceEnabled(true);
    list->setMagneticType(ListView::MagneticType::CENTER);
    frames(1.1f);
    // Setting the type snaps at once: the view's centre lay half way between items 1 and 2, the lower wins.
    EXPECT_FLOAT_EQ(centreY(list, 1), 100.0f);

    // A slow drag (the finger rests before lifting) snaps to the nearest item.
    down(200, 150);
    for (int i = 1; i <= 4; ++i) {
        clockMs += 20;
        move(200, 150 + 20.0f * float(i));
    }
    clockMs += 600;
    up(200, 230);
    frames(1.1f);
    // 80 points up from item 1 centred: item 3 is 20 points away, item 2 is 30.
    EXPECT_NEAR(centreY(list, 3), 100.0f, 1e-3f);
    EXPECT_EQ(list->getIndex(list->getCenterItemInCurrentView()), 3);

    // A flick that stays inside the list ends with an item centred exactly.
    dragY(200, 150, 190, 4, 10);
    ASSERT_TRUE(list->isAutoScrolling());
    frames(3.0f);
    const ssize_t centre = list->getIndex(list->getCenterItemInCurrentView());
    EXPECT_GT(centre, 3);
    EXPECT_NEAR(centreY(list, centre), 100.0f, 1e-3f);
}

TEST_F(ListViewTest, CentreSnappingLeavesAFlickPastTheLastItemToTheBounceBack)
{
    ListView* list = makeList(10);
    list->setBounceEnabled(true);
    list->setMagneticType(ListView::MagneticType::CENTER);
    list->jumpToItem(8, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    // A fast flick upwards would carry the content far past the last item: no item is chosen for it.
    dragY(200, 110, 200, 3, 10);
    ASSERT_TRUE(list->isAutoScrolling());
    float highest = list->getInnerContainerPosition().y;
    for (int i = 0; i < 300 && list->isAutoScrolling(); ++i) {
        frames(1.0f / 60.0f);
        highest = std::max(highest, list->getInnerContainerPosition().y);
    }
    // It went past where the last item is centred, then came back to exactly there.
    const float lastCentred = list->calculateItemDestination(Vec2(0.5f, 0.5f), list->getItem(9), Vec2(0.5f, 0.5f)).y;
    EXPECT_GT(highest, lastCentred + 1.0f);
    EXPECT_NEAR(centreY(list, 9), 100.0f, 1e-3f);
}

TEST_F(ListViewTest, ItemEventsComeOnlyWhileTheItemIsHighlighted)
{
    ListView* list = makeList(0);
    std::vector<std::string> log;
    for (int i = 0; i < 6; ++i) {
        Button* button = Button::create();
        button->ignoreContentAdaptWithSize(false);
        button->setContentSize(Size(200, 50));
        list->pushBackItem(button);
    }
    list->addEventListener([&log, list](Ref*, ListView::EventType type) {
        log.push_back((type == ListView::EventType::ON_SELECTED_ITEM_START ? "start" : "end") +
                      std::to_string(list->getCurSelectedIndex()));
    });
    bqtest::runFrames(1, 1.0f / 60);

    // The second item spans y 200 to 250 on screen.
    down(200, 225);
    up(200, 225);
    EXPECT_EQ(log, (std::vector<std::string>{"start1", "end1"}));

    // Once the list takes the drag over, the release sends nothing.
    log.clear();
    dragY(200, 225, 280, 5, 16);
    EXPECT_EQ(log, (std::vector<std::string>{"start1"}));

    // Removing an item before the selected one moves the selection with it; removing it clears it.
    list->removeChild(list->getItem(0));
    EXPECT_EQ(list->getCurSelectedIndex(), 0);
    list->removeChild(list->getItem(0));
    EXPECT_EQ(list->getCurSelectedIndex(), -1);
    EXPECT_EQ(list->getItems().size(), 4);
    list->removeAllChildren();
    EXPECT_TRUE(list->getItems().empty());
}

TEST_F(ListViewTest, NonWidgetChildrenAreNotItemsAndTheFactoryKnowsTheKind)
{
    ListView* list = makeList(2);
    list->addChild(Node::create());
    EXPECT_EQ(list->getItems().size(), 2);
    EXPECT_EQ(list->getChildrenCount(), 3);
    const ObjectFactory::TypeInfo* info = ObjectFactory::getInstance()->findType("ListView");
    ASSERT_NE(info, nullptr);
    EXPECT_NE(dynamic_cast<ListView*>(info->createFunction()), nullptr);
    EXPECT_EQ(list->getDescription(), "ListView");
    EXPECT_EQ(list->getLayoutType(), Layout::Type::VERTICAL);
    list->setDirection(ScrollView::Direction::HORIZONTAL);
    EXPECT_EQ(list->getLayoutType(), Layout::Type::HORIZONTAL);
}

TEST_F(ListViewTest, CloneCopiesItemsMarginGravityAndModel)
{
    ListView* list = makeList(3);
    list->setItemsMargin(7);
    list->setGravity(ListView::Gravity::LEFT);
    list->setItemModel(item(10, 10));
    auto* copy = dynamic_cast<ListView*>(list->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getItems().size(), 3);
    EXPECT_FLOAT_EQ(copy->getItemsMargin(), 7.0f);
    EXPECT_NE(copy->getItemModel(), nullptr);
    EXPECT_EQ(copy->getItem(2)->getName(), "item2");
    EXPECT_EQ(copy->getItem(2)->getParent(), copy->getInnerContainer());
}

// Stands in for the level runner's check: a scripted drag over a list of sample items gives the same events
// and positions on every run, since touch time comes from the one input clock.
TEST_F(ListViewTest, AScriptedDragOverSampleItemsReportsTheSameEventsEveryRun)
{
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(BQ_TEST_FIXTURES "sprites/shapes.plist");
    ASSERT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName("panel.png"), nullptr);
    const auto run = [this] {
        clockMs = 5000;
        ListView* list = makeList(0);
        for (int i = 0; i < 12; ++i) {
            Button* sample = Button::create("panel.png", "", "", Button::TextureResType::PLIST);
            sample->setScale9Enabled(true);
            sample->ignoreContentAdaptWithSize(false);
            sample->setContentSize(Size(200, 50));
            list->pushBackItem(sample);
        }
        list->setBounceEnabled(true);
        list->setMagneticType(ListView::MagneticType::BOTH_END);
        bqtest::runFrames(1, 1.0f / 60);
        std::vector<std::string> record;
        list->ScrollView::addEventListener([&record, list](Ref*, ScrollView::EventType type) {
            record.push_back(std::to_string(int(type)) + "@" + std::to_string(list->getInnerContainerPosition().y));
        });
        list->addEventListener([&record, list](Ref*, ListView::EventType type) {
            record.push_back("item" + std::to_string(int(type)) + ":" + std::to_string(list->getCurSelectedIndex()));
        });
        dragY(200, 120, 280, 8, 12);
        frames(2.5f);
        dragY(200, 280, 110, 3, 9);
        frames(2.5f);
        list->removeFromParent();
        return record;
    };
    const std::vector<std::string> first = run();
    const std::vector<std::string> second = run();
    EXPECT_GT(first.size(), 20u);
    EXPECT_EQ(first, second);
    // The press began on the fourth item (screen y 100 to 150) and the drag took it over: a start, no end.
    EXPECT_EQ(first.front(), "item0:3");
    EXPECT_EQ(std::count(first.begin(), first.end(), "item1:3"), 0);
    SpriteFrameCache::destroyInstance();
}

} // namespace ui
} // namespace engine
