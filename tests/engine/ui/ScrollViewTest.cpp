// The scroll view: children in the inner container, drags with and without bouncing, inertia and its
// braking, automatic scrolls, a child button's touch and its take-over, requests, events and cloning.
#include "engine/ui/ScrollView.h"

#include "engine/foundation/ObjectFactory.h"
#include "engine/platform/Device.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollViewBar.h"
#include "tests/engine/ui/ScrollViewTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace engine {
namespace ui {

namespace {

using Event = ScrollView::EventType;

// A named log entry per event, in order.
const char* const kEventNames[] = {"toTop",   "toBottom", "toLeft", "toRight", "scrolling", "bounceTop", "bounceBottom",
                                   "bounceLeft", "bounceRight", "moved", "began", "ended", "autoEnded"};

// Hears the legacy codes.
class LegacyTarget : public Ref {
public:
    void onEvent(Ref* /*sender*/, int code) { log->push_back("legacy" + std::to_string(code)); }
    std::vector<std::string>* log = nullptr;
};

class ScrollViewTest : public bqtest::ScrollFixture {
protected:
    // A vertical 200 x 200 view with its lower-left corner at (100, 100) and content of the given height.
    ScrollView* makeView(float innerHeight, bool bounce = false, ScrollView::Direction direction = ScrollView::Direction::VERTICAL)
    {
        ScrollView* view = ScrollView::create();
        EXPECT_NE(view, nullptr);
        view->setDirection(direction);
        view->setContentSize(Size(200, 200));
        view->setPosition(Vec2(100, 100));
        view->setInnerContainerSize(Size(direction == ScrollView::Direction::VERTICAL ? 200 : 600, innerHeight));
        view->setBounceEnabled(bounce);
        view->addEventListener([this](Ref*, Event type) {
            // Moves are counted apart: they come on every position change.
            if (type == Event::CONTAINER_MOVED) {
                ++moves;
            } else {
                events.push_back(kEventNames[int(type)]);
            }
        });
        scene->addChild(view);
        bqtest::runFrames(1, 1.0f / 60);
        return view;
    }

    std::vector<std::string> taken()
    {
        std::vector<std::string> result;
        result.swap(events);
        return result;
    }

    static float innerY(ScrollView* view) { return view->getInnerContainerPosition().y; }

    std::vector<std::string> events;
    int moves = 0;
};

bool contains(const std::vector<std::string>& log, const std::string& name)
{
    for (const std::string& entry : log) {
        if (entry == name) return true;
    }
    return false;
}

int count(const std::vector<std::string>& log, const std::string& name)
{
    int n = 0;
    for (const std::string& entry : log) n += entry == name ? 1 : 0;
    return n;
}

} // namespace

TEST_F(ScrollViewTest, ChildrenLiveInTheInnerContainerWhichStartsTopAligned)
{
    ScrollView* view = makeView(600);
    EXPECT_EQ(view->getDescription(), "ScrollView");
    EXPECT_TRUE(view->isClippingEnabled());
    EXPECT_TRUE(view->isTouchEnabled());
    Layout* inner = view->getInnerContainer();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getLocalZOrder(), 1);
    EXPECT_EQ(inner->getTag(), 1);
    EXPECT_FALSE(inner->isTouchEnabled());
    EXPECT_FLOAT_EQ(innerY(view), -400.0f);

    Node* child = Node::create();
    view->addChild(child, 3, 42);
    EXPECT_EQ(child->getParent(), inner);
    EXPECT_EQ(view->getChildByTag(42), child);
    EXPECT_EQ(view->getChildrenCount(), 1);
    EXPECT_EQ(view->getChildren().at(0), child);
    view->removeAllChildren();
    EXPECT_EQ(inner->getChildrenCount(), 0);

    // A smaller content is raised to the view's size.
    view->setInnerContainerSize(Size(50, 50));
    EXPECT_TRUE(view->getInnerContainerSize().equals(Size(200, 200)));

    for (const char* name : {"ScrollView", "Layout", "Button"}) {
        const ObjectFactory::TypeInfo* info = ObjectFactory::getInstance()->findType(name);
        ASSERT_NE(info, nullptr) << name;
    }
    Ref* made = ObjectFactory::getInstance()->findType("ScrollView")->createFunction();
    EXPECT_NE(dynamic_cast<ScrollView*>(made), nullptr);
}

TEST_F(ScrollViewTest, DragPastAnEdgeWithoutBounceStopsExactlyThereWithTheEdgeEvent)
{
    // 100 points of content below the view; the finger pushes it up by 180.
    ScrollView* view = makeView(300);
    view->setInertiaScrollEnabled(false);
    dragY(200, 110, 290, 6, 16);
    EXPECT_FLOAT_EQ(innerY(view), 0.0f);
    const std::vector<std::string> log = taken();
    EXPECT_EQ(log.front(), "began");
    EXPECT_EQ(count(log, "toBottom"), 1);
    EXPECT_FALSE(contains(log, "bounceBottom"));
    EXPECT_EQ(log.back(), "ended");
    // The steps after the edge moved nothing and reported nothing.
    EXPECT_EQ(count(log, "scrolling"), 4);
}

TEST_F(ScrollViewTest, DragPastTheTopWithBounceGoesAtHalfSpeedAndSpringsBackOverOneSecond)
{
    ScrollView* view = makeView(300, true);
    // Four steps of 10 points down from the top edge: the first in full, the rest halved.
    dragY(200, 250, 210, 4, 16, false);
    EXPECT_NEAR(innerY(view), -125.0f, 1e-2f);
    std::vector<std::string> log = taken();
    EXPECT_EQ(count(log, "bounceTop"), 4);
    clockMs += 16;
    up(200, 210);
    log = taken();
    EXPECT_EQ(log, (std::vector<std::string>{"ended"}));
    EXPECT_TRUE(view->isAutoScrolling());

    // Half way the quintic ease has covered 31/32 of the way.
    frames(0.5f);
    EXPECT_NEAR(innerY(view), -125.0f + 25.0f * (1.0f - 1.0f / 32.0f), 0.2f);
    frames(0.55f);
    EXPECT_FLOAT_EQ(innerY(view), -100.0f);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_EQ(count(taken(), "autoEnded"), 1);
}

TEST_F(ScrollViewTest, InertiaFollowsTheLastMovesUnlessTheFingerRested)
{
    struct Case {
        long long restMs;
        bool inertia;
    };
    for (const Case& c : {Case{16, true}, Case{400, true}, Case{500, false}}) {
        ScrollView* view = makeView(1200);
        view->jumpToTop();
        // Three moves of 10 points, 20 ms apart; then the finger stays put for the rest before lifting. The
        // history spans 60 ms plus the rest: from 440 ms of rest on it reaches half a second.
        down(200, 150);
        for (int i = 1; i <= 3; ++i) {
            clockMs += 20;
            move(200, 150 + 10.0f * float(i));
        }
        clockMs += c.restMs;
        up(200, 180);
        EXPECT_EQ(view->isAutoScrolling(), c.inertia) << c.restMs;
        if (c.inertia) {
            // 30 points over 60 ms plus the rest: 0.7 of a second's travel, eased out over its fourth root.
            const float speed = 30.0f / (float(60 + c.restMs) / 1000.0f);
            const float start = innerY(view);
            const float seconds = std::sqrt(std::sqrt(speed / 5.0f));
            frames(seconds + 0.1f);
            EXPECT_NEAR(innerY(view), start + 0.7f * speed, 0.05f) << c.restMs;
            EXPECT_FALSE(view->isAutoScrolling());
        }
        view->removeFromParent();
    }
}

TEST_F(ScrollViewTest, InertiaThatCrossesAnEdgeBrakesThenBouncesBack)
{
    ScrollView* view = makeView(300, true);
    view->jumpToBottom();
    view->jumpToPercentVertical(90);
    const float start = innerY(view);
    EXPECT_NEAR(start, -10.0f, 1e-3f);
    // 375 points per second upwards: 262.5 points of travel, far past the bottom edge 10 points away.
    view->startInertiaScroll(Vec2(0, 375));
    float highest = start;
    for (int i = 0; i < 300 && view->isAutoScrolling(); ++i) {
        frames(1.0f / 60.0f);
        highest = std::max(highest, innerY(view));
    }
    for (int i = 0; i < 300 && view->isAutoScrolling(); ++i) frames(1.0f / 60.0f);
    // Past the edge only a twentieth of the remaining travel is made (after the one frame that crossed it, at
    // most 8 points at this speed), then it springs back.
    EXPECT_GT(highest, 0.0f);
    EXPECT_LT(highest, 0.05f * 262.5f + 8.0f);
    EXPECT_FLOAT_EQ(innerY(view), 0.0f);
    const std::vector<std::string> log = taken();
    EXPECT_EQ(count(log, "autoEnded"), 2);
    EXPECT_TRUE(contains(log, "bounceBottom"));
}

TEST_F(ScrollViewTest, AutomaticScrollLeavingTheBoundariesStopsAtTheEdgeWithoutBounce)
{
    ScrollView* view = makeView(300);
    view->startInertiaScroll(Vec2(0, 375));
    frames(0.5f);
    EXPECT_FLOAT_EQ(innerY(view), 0.0f);
    EXPECT_FALSE(view->isAutoScrolling());
    const std::vector<std::string> log = taken();
    EXPECT_EQ(log, (std::vector<std::string>{"autoEnded"}));
    const int movesAtTheEdge = moves;
    frames(0.5f);
    EXPECT_EQ(moves, movesAtTheEdge);
}

TEST_F(ScrollViewTest, APressDuringAnAutomaticScrollStopsItWithoutTheEndEvent)
{
    ScrollView* view = makeView(1200);
    view->scrollToBottom(2.0f, true);
    frames(0.2f);
    ASSERT_TRUE(view->isAutoScrolling());
    const float y = innerY(view);
    down(200, 200);
    EXPECT_FALSE(view->isAutoScrolling());
    frames(0.2f);
    EXPECT_FLOAT_EQ(innerY(view), y);
    EXPECT_FALSE(contains(taken(), "autoEnded"));
    up(200, 200);
    // A release without movement scrolled nothing: no drag events either.
    EXPECT_TRUE(taken().empty());

    // Stopping explicitly does send it.
    view->scrollToTop(1.0f, false);
    view->stopAutoScroll();
    EXPECT_EQ(taken(), (std::vector<std::string>{"autoEnded"}));
}

TEST_F(ScrollViewTest, AChildButtonKeepsItsTouchUntilTheFingerTravelsSevenHundredSixtiethsOfAnInch)
{
    ScrollView* view = makeView(600);
    view->setInertiaScrollEnabled(false);
    Button* button = Button::create();
    button->ignoreContentAdaptWithSize(false);
    button->setContentSize(Size(100, 100));
    // The button sits in the visible top half of the content: view y 150 to 250 on screen.
    button->setPosition(Vec2(100, 500));
    int clicks = 0;
    button->addTouchEventListener([&clicks](Ref*, Widget::TouchEventType type) {
        if (type == Widget::TouchEventType::ENDED) ++clicks;
    });
    view->addChild(button);
    bqtest::runFrames(1, 1.0f / 60);

    const float threshold = 0.04375f * float(Device::getDPI());
    down(200, 200);
    EXPECT_TRUE(button->isHighlighted());
    // Sideways travel does not count in a vertical view.
    clockMs += 16;
    move(200 + threshold + 5, 200);
    EXPECT_TRUE(button->isHighlighted());
    clockMs += 16;
    move(200, 200 + threshold - 0.5f);
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_FLOAT_EQ(innerY(view), -400.0f);
    clockMs += 16;
    move(200, 200 + threshold + 1.0f);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_NEAR(innerY(view), -400.0f + 1.5f, 1e-2f);
    clockMs += 16;
    move(200, 230);
    EXPECT_FALSE(button->isHighlighted());
    clockMs += 16;
    up(200, 230);
    EXPECT_EQ(clicks, 0);
    // Only the travel after the take-over scrolled.
    EXPECT_NEAR(innerY(view), -400.0f + 30.0f - (threshold - 0.5f), 1e-2f);

    // A tap without travel still clicks.
    down(200, 200);
    up(200, 200);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollViewTest, RequestsReachEdgesCornersAndPercentages)
{
    ScrollView* vertical = makeView(600);
    vertical->jumpToPercentVertical(50);
    EXPECT_FLOAT_EQ(innerY(vertical), -200.0f);
    vertical->jumpToBottom();
    EXPECT_FLOAT_EQ(innerY(vertical), 0.0f);
    vertical->jumpToTop();
    EXPECT_FLOAT_EQ(innerY(vertical), -400.0f);
    // Corner and both-axis requests need both directions.
    vertical->jumpToBottomLeft();
    vertical->scrollToBottomRight(1.0f, true);
    vertical->jumpToPercentBothDirection(Vec2(50, 50));
    EXPECT_FLOAT_EQ(innerY(vertical), -400.0f);
    EXPECT_FALSE(vertical->isAutoScrolling());

    vertical->scrollToPercentVertical(100, 1.0f, false);
    frames(0.5f);
    EXPECT_NEAR(innerY(vertical), -200.0f, 6.0f);
    frames(0.6f);
    EXPECT_FLOAT_EQ(innerY(vertical), 0.0f);

    ScrollView* both = makeView(600, false, ScrollView::Direction::BOTH);
    both->jumpToPercentBothDirection(Vec2(100, 25));
    EXPECT_FLOAT_EQ(both->getInnerContainerPosition().x, -400.0f);
    EXPECT_FLOAT_EQ(both->getInnerContainerPosition().y, -300.0f);
    both->jumpToTopLeft();
    EXPECT_TRUE(both->getInnerContainerPosition().equals(Vec2(0, -400)));
    both->jumpToBottomRight();
    EXPECT_TRUE(both->getInnerContainerPosition().equals(Vec2(-400, 0)));
    // Requests never move the axis a view does not scroll.
    both->setDirection(ScrollView::Direction::VERTICAL);
    both->jumpToPercentHorizontal(0);
    EXPECT_FLOAT_EQ(both->getInnerContainerPosition().x, -400.0f);
}

TEST_F(ScrollViewTest, EventsReachTheLegacyTargetThenTheCallbacksAndUnchangedPositionsAreSilent)
{
    ScrollView* view = makeView(600);
    std::vector<std::string> order;
    LegacyTarget target;
    target.log = &order;
    view->setLegacyEventListener(&target, static_cast<ScrollView::LegacyEventSelector>(&LegacyTarget::onEvent));
    view->addEventListener([&order](Ref*, Event type) { order.push_back("typed" + std::to_string(int(type))); });
    view->addEventCallback([&order](Ref*, int type) { order.push_back("generic" + std::to_string(type)); });

    view->setInnerContainerPosition(view->getInnerContainerPosition());
    EXPECT_TRUE(order.empty());

    view->setInnerContainerPosition(Vec2(0, -300));
    // Moves have no legacy code.
    EXPECT_EQ(order, (std::vector<std::string>{"typed9", "generic9"}));
    order.clear();
    view->scrollToTop(0.1f, true);
    frames(0.2f);
    // The legacy code of the automatic scroll's end is 11, its event type 12.
    std::vector<std::string> ends;
    for (const std::string& entry : order) {
        if (entry != "typed9" && entry != "generic9") ends.push_back(entry);
    }
    EXPECT_EQ(ends, (std::vector<std::string>{"legacy11", "typed12", "generic12"}));
}

TEST_F(ScrollViewTest, LeavingTheSceneStopsTheDragAndTheAutomaticScrollWithTheirEvents)
{
    ScrollView* view = makeView(1200);
    dragY(200, 150, 200, 5, 16, false);
    view->retain();
    taken();
    view->removeFromParent();
    EXPECT_EQ(taken(), (std::vector<std::string>{"ended"}));
    EXPECT_FALSE(view->isScrolling());
    view->release();
}

TEST_F(ScrollViewTest, CloneCopiesDirectionContentBounceAndChildren)
{
    ScrollView* view = makeView(600, true, ScrollView::Direction::BOTH);
    view->jumpToPercentBothDirection(Vec2(50, 50));
    Button* child = Button::create();
    child->setName("child");
    view->addChild(child);
    auto* copy = dynamic_cast<ScrollView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDirection(), ScrollView::Direction::BOTH);
    EXPECT_TRUE(copy->isBounceEnabled());
    EXPECT_TRUE(copy->getInnerContainerSize().equals(Size(600, 600)));
    ASSERT_NE(copy->getChildByName("child"), nullptr);
    EXPECT_EQ(copy->getChildByName("child")->getParent(), copy->getInnerContainer());
    EXPECT_NE(copy->getVerticalScrollBar(), nullptr);
    EXPECT_NE(copy->getHorizontalScrollBar(), nullptr);
}

// ---- scroll bars ----

class ScrollViewBarTest : public ScrollViewTest {};

TEST_F(ScrollViewBarTest, LengthAndPositionFollowTheVisibleShareOfTheContent)
{
    ScrollView* view = makeView(400);
    ScrollViewBar* bar = view->getVerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(view->getHorizontalScrollBar(), nullptr);
    EXPECT_EQ(bar->getLocalZOrder(), 2);
    // Content twice the view: half of the 160-point travel; at the top the bar sits at the top of it.
    view->setInnerContainerPosition(view->getInnerContainerPosition());
    bar->onScrolled(view->getHowMuchOutOfBoundary());
    EXPECT_NEAR(bar->getPosition().x, 180.0f, 1e-3f);
    EXPECT_NEAR(bar->getPosition().y, 20.0f + (200.0f - 80.0f - 40.0f), 1e-3f);
    view->jumpToBottom();
    EXPECT_NEAR(bar->getPosition().y, 20.0f, 1e-3f);

    // Pulled 10 points past an edge: 200 more in the length's denominator and 10 in the position's.
    bar->onScrolled(Vec2(0, 10));
    const float length = 160.0f * 200.0f / (400.0f + 200.0f);
    const float ratio = 0.0f / (200.0f + 10.0f);
    EXPECT_NEAR(bar->getPosition().y, 20.0f + ratio * (200.0f - length - 40.0f), 1e-3f);

    // Content exactly the view's size: the whole travel, at the bottom.
    ScrollView* full = makeView(200);
    ScrollViewBar* fullBar = full->getVerticalScrollBar();
    fullBar->onScrolled(Vec2());
    EXPECT_NEAR(fullBar->getPosition().y, 20.0f, 1e-3f);
}

TEST_F(ScrollViewBarTest, TheBarShowsOnScrollHoldsWhilePressedAndFadesOverAFifthOfASecond)
{
    ScrollView* view = makeView(400);
    ScrollViewBar* bar = view->getVerticalScrollBar();
    bar->onScrolled(Vec2());
    bar->update(1.0f);
    EXPECT_EQ(bar->getDisplayedOpacity(), 0);
    // Releasing a bar that never showed leaves it hidden.
    bar->onTouchEnded();
    EXPECT_EQ(bar->getDisplayedOpacity(), 0);

    bar->onTouchBegan();
    bar->onScrolled(Vec2());
    EXPECT_EQ(bar->getDisplayedOpacity(), 102);
    bar->update(0.5f);
    EXPECT_EQ(bar->getDisplayedOpacity(), 102) << "held while the finger is down";
    bar->onTouchEnded();
    bar->update(0.1f);
    EXPECT_EQ(bar->getDisplayedOpacity(), 51);
    bar->update(0.1f);
    EXPECT_EQ(bar->getDisplayedOpacity(), 0);

    // The stored opacity shows only from the next scroll on.
    bar->setOpacity(200);
    EXPECT_EQ(bar->getOpacity(), 200);
    EXPECT_EQ(bar->getDisplayedOpacity(), 0);
    bar->onScrolled(Vec2());
    EXPECT_EQ(bar->getDisplayedOpacity(), 200);

    // Without auto-hide an idle bar stays shown.
    bar->update(1.0f);
    bar->setAutoHideEnabled(false);
    EXPECT_EQ(bar->getDisplayedOpacity(), 200);
}

TEST_F(ScrollViewBarTest, BarsFollowTheDirectionAndTheSwitch)
{
    ScrollView* view = makeView(400);
    view->setDirection(ScrollView::Direction::HORIZONTAL);
    EXPECT_EQ(view->getVerticalScrollBar(), nullptr);
    ASSERT_NE(view->getHorizontalScrollBar(), nullptr);
    EXPECT_FLOAT_EQ(view->getHorizontalScrollBar()->getRotation(), 90.0f);
    EXPECT_EQ(view->getHorizontalScrollBar()->getPositionFromCorner(), Vec2(20, 20));
    view->setScrollBarWidth(8);
    EXPECT_NEAR(view->getHorizontalScrollBar()->getWidth(), 8.0f, 1e-3f);
    view->setScrollBarEnabled(false);
    EXPECT_EQ(view->getHorizontalScrollBar(), nullptr);
    view->setDirection(ScrollView::Direction::BOTH);
    EXPECT_EQ(view->getVerticalScrollBar(), nullptr);
    view->setScrollBarEnabled(true);
    EXPECT_NE(view->getVerticalScrollBar(), nullptr);
    EXPECT_NE(view->getHorizontalScrollBar(), nullptr);
}

} // namespace ui
} // namespace engine
