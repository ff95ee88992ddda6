// The page view: pages sized to the view, page turns by flicks and snaps after slow drags, the dot
// indicator, and the layout component's refresh of a page view.
#include "engine/ui/PageView.h"

#include "engine/foundation/ObjectFactory.h"
#include "engine/ui/LayoutComponent.h"
#include "tests/engine/ui/ScrollViewTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace ui {

namespace {

// Drives a paged view with scripted touches and a hand-advanced clock, then checks the page index
// and the inner container's offset. makePages builds the view, adds it to the scene and runs one
// frame, so the pages are laid out before a test jumps or drags. A touch sequence then ends in a
// page turn or a snap, and frames() must run long enough for that scroll to finish before
// positions are read. With pages 200 wide, page n rests at inner x = -200 * n.
const Vec2 kCentre(0.5f, 0.5f);

class PageViewTest : public bqtest::ScrollFixture {
protected:
    // A 200 x 200 page view at (100, 100) with five pages.
    PageView* makePages(int count = 5)
    {
        PageView* pages = PageView::create();
        // An ASSERT_ macro returns without a value, so a helper that returns a pointer has to use
        // EXPECT_ here.
        EXPECT_NE(pages, nullptr);
        pages->setContentSize(Size(200, 200));
        pages->setPosition(Vec2(100, 100));
        for (int i = 0; i < count; ++i) {
            Layout* page = Layout::create();
            page->setName("page" + std::to_string(i));
            pages->pushBackItem(page);
        }
        scene->addChild(pages);
        // The pages were created without a size; this frame's layout gives them the view's.
        bqtest::runFrames(1, 1.0f / 60);
        return pages;
    }
};

} // namespace

TEST_F(PageViewTest, PagesTakeTheViewsSizeAndTheViewStartsHorizontalWithoutBars)
{
    PageView* pages = makePages();
    EXPECT_EQ(pages->getDescription(), "PageView");
    EXPECT_EQ(pages->getDirection(), ScrollView::Direction::HORIZONTAL);
    EXPECT_EQ(pages->getMagneticType(), ListView::MagneticType::CENTER);
    EXPECT_FALSE(pages->isScrollBarEnabled());
    EXPECT_EQ(pages->getVerticalScrollBar(), nullptr);
    EXPECT_EQ(pages->getHorizontalScrollBar(), nullptr);
    for (Widget* page : pages->getItems()) EXPECT_TRUE(page->getContentSize().equals(Size(200, 200)));
    // Five pages side by side are 5 * 200 = 1000 wide and as high as the view.
    EXPECT_TRUE(pages->getInnerContainerSize().equals(Size(1000, 200)));
    EXPECT_EQ(pages->getCurrentPageIndex(), 0);

    // A new size reaches every page at the next layout.
    pages->setContentSize(Size(300, 150));
    bqtest::runFrames(1, 1.0f / 60);
    for (Widget* page : pages->getItems()) EXPECT_TRUE(page->getContentSize().equals(Size(300, 150)));

    const ObjectFactory::TypeInfo* info = ObjectFactory::getInstance()->findType("PageView");
    ASSERT_NE(info, nullptr);
    EXPECT_NE(dynamic_cast<PageView*>(info->createFunction()), nullptr);
}

TEST_F(PageViewTest, AFastFlickTurnsOnePageAndStopsAtTheLast)
{
    struct Case {
        ssize_t from;
        ssize_t to;
    };
    // Page 4 is the last of five, so a flick to the left from there has no page to turn to and
    // stays.
    for (const Case& c : {Case{2, 3}, Case{4, 4}}) {
        PageView* pages = makePages();
        pages->jumpToItem(c.from, kCentre, kCentre);
        // Stops here if the jump missed its page, since the flick's result is only meaningful from
        // a known start.
        ASSERT_EQ(pages->getCurrentPageIndex(), c.from);
        // 18 points to the left over 30 ms: 600 points per second.
        dragX(200, 250, 232, 2, 10);
        // The index already names the target when the drag ends, before the scroll has run; the
        // same check after 1.2 seconds shows the scroll did not change it.
        EXPECT_EQ(pages->getCurrentPageIndex(), c.to) << c.from;
        frames(1.2f);
        EXPECT_EQ(pages->getCurrentPageIndex(), c.to) << c.from;
        // Page 3 rests at -600. Page 4 rests at -800, which is also the furthest the content goes:
        // 200 - 1000.
        EXPECT_NEAR(pages->getInnerContainerPosition().x, -200.0f * float(c.to), 1e-3f) << c.from;
        // The next case puts its view at the same place, so this one has to leave the scene or it
        // would lie under the same touches.
        pages->removeFromParent();
    }

    // The same flick to the right turns back.
    PageView* pages = makePages();
    pages->jumpToItem(2, kCentre, kCentre);
    dragX(200, 150, 168, 2, 10);
    frames(1.2f);
    EXPECT_EQ(pages->getCurrentPageIndex(), 1);
}

TEST_F(PageViewTest, ASlowDragSnapsToTheNearerPage)
{
    struct Case {
        float travel;
        ssize_t page;
    };
    // After 120 points page 1 is 80 from the centre and page 0 is 120, so page 1 wins; after 80
    // points the distances are swapped and page 0 wins.
    for (const Case& c : {Case{120, 1}, Case{80, 0}}) {
        PageView* pages = makePages();
        // Six steps, then the finger rests before lifting: no speed at all.
        down(290, 200);
        for (int i = 1; i <= 6; ++i) {
            clockMs += 20;
            move(290 - c.travel * float(i) / 6.0f, 200);
        }
        clockMs += 600;
        up(290 - c.travel, 200);
        frames(1.2f);
        EXPECT_EQ(pages->getCurrentPageIndex(), c.page) << c.travel;
        EXPECT_NEAR(pages->getInnerContainerPosition().x, -200.0f * float(c.page), 1e-3f) << c.travel;
        pages->removeFromParent();
    }
}

TEST_F(PageViewTest, TheIndicatorHasADotPerPageAndMarksTheCurrentOne)
{
    PageView* pages = makePages(3);
    // Enabled after the pages were added, so the indicator has to pick up the three that already
    // exist.
    pages->setIndicatorEnabled(true);
    PageViewIndicator* indicator = pages->getIndicator();
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->getNumberOfPages(), 3);
    // Halfway along the scroll direction and 20 points from the bottom edge; a vertical view,
    // checked last, has it 20 points from the left edge and halfway up.
    EXPECT_TRUE(indicator->getPosition().equals(Vec2(100, 20)));
    // 32-point dots 23 apart, centred on the indicator's origin.
    EXPECT_FLOAT_EQ(indicator->getIndexNodes().at(0)->getPositionX(), -55.0f);
    // Neighbouring centres are 32 + 23 = 55 apart, so three dots lie at -55, 0 and 55.
    EXPECT_FLOAT_EQ(indicator->getIndexNodes().at(1)->getPositionX(), 0.0f);
    EXPECT_FLOAT_EQ(indicator->getIndexNodes().at(2)->getPositionX(), 55.0f);
    EXPECT_TRUE(indicator->getCurrentIndexNode()->isVisible());
    // The current page's ordinary dot is hidden because the marker takes its place; a jump must
    // show the old dot and hide the new one.
    EXPECT_FALSE(indicator->getIndexNodes().at(0)->isVisible());
    EXPECT_TRUE(indicator->getCurrentIndexNode()->getPosition().equals(indicator->getIndexNodes().at(0)->getPosition()));

    pages->jumpToItem(2, kCentre, kCentre);
    EXPECT_TRUE(indicator->getIndexNodes().at(0)->isVisible());
    EXPECT_FALSE(indicator->getIndexNodes().at(2)->isVisible());
    EXPECT_TRUE(indicator->getCurrentIndexNode()->getPosition().equals(indicator->getIndexNodes().at(2)->getPosition()));

    // Pages added or removed change the row.
    pages->pushBackItem(Layout::create());
    EXPECT_EQ(indicator->getNumberOfPages(), 4);
    pages->removeAllChildren();
    EXPECT_EQ(indicator->getNumberOfPages(), 0);
    // Without pages there is no dot for the marker to stand on, so it is hidden too.
    EXPECT_FALSE(indicator->getCurrentIndexNode()->isVisible());

    pages->setDirection(ScrollView::Direction::VERTICAL);
    EXPECT_TRUE(indicator->getPosition().equals(Vec2(20, 100)));
}

TEST_F(PageViewTest, TheLayoutComponentLaysOutAPageViewsPagesAtOnce)
{
    Layout* parent = Layout::create();
    parent->setContentSize(Size(800, 400));
    PageView* pages = PageView::create();
    for (int i = 0; i < 2; ++i) pages->pushBackItem(Layout::create());
    parent->addChild(pages);
    LayoutComponent* component = pages->getOrCreateLayoutComponent();
    ASSERT_NE(component, nullptr);
    // Half of the 800 x 400 parent is 400 x 200, and two pages of that width make the inner
    // container 800 wide.
    component->setUsingPercentContentSize(true);
    component->setPercentContentSize(Vec2(0.5f, 0.5f));
    component->refreshLayout();
    // No visit ran: the page view's own layout did it.
    EXPECT_TRUE(pages->getContentSize().equals(Size(400, 200)));
    for (Widget* page : pages->getItems()) EXPECT_TRUE(page->getContentSize().equals(Size(400, 200)));
    EXPECT_TRUE(pages->getInnerContainerSize().equals(Size(800, 200)));
}

} // namespace ui
} // namespace engine
