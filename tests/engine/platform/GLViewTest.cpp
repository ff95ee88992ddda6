/*
 * Checks how the base view lays a design area onto a frame, turns raw finger input into touch
 * events, and drives the GL viewport and scissor. The cases use a minimal subclass that intercepts
 * each touch event just before delivery and stores a copy of its contents, so they compare plain
 * records instead of live touches. Layout cases set the frame size before the design size, because
 * scales and viewport are computed when the design size is set. Touch slots are shared by the
 * whole process, so the subclass gives its slots back on destruction, and the slot numbers
 * expected by each case rely on that. The GL cases read the state back from the driver.
 */
#include "engine/platform/GLView.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventTouch.h"
#include "engine/foundation/Touch.h"
#include "engine/scene/Camera.h"
#include "tests/support/GLTest.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

using engine::Rect;
using engine::ResolutionPolicy;
using engine::Size;
using engine::Vec2;

// One recorded touch event: its phase and, per touch, the id, position and forces.
struct TouchRecord {
    engine::EventTouch::EventCode code;
    // Slot numbers as returned by the touch, counted from 0, not the identities the platform
    // passed in. The four vectors run in parallel: index i describes the same touch in each.
    std::vector<int> ids;
    // Design units with y down, already converted from frame pixels.
    std::vector<Vec2> points;
    std::vector<float> forces;
    std::vector<float> maxForces;
};

// The smallest back end. It records each touch event at the point where it goes to the dispatcher
// (the dispatcher's touch delivery is not there yet), or hands it on to a dispatcher of the test's own.
class BareGLView : public engine::GLView {
public:
    BareGLView() = default;
    // Seeds the design size directly, without a layout: scales, viewport and the director's window
    // are left alone.
    explicit BareGLView(const Size& designSize) { _designResolutionSize = designSize; }
    // The touch slots are the process's: the touches a view leaves held are cancelled, so the next view (the
    // next case in the same process) starts with every slot free.
    ~BareGLView() override
    {
        // Sends the final cancel into the records instead of the dispatcher, which a test may have
        // released by now.
        recording = true;
        const std::vector<float> xs(began.size(), 0.0f);
        const std::vector<float> ys(began.size(), 0.0f);
        // The list also holds identities that have ended or were refused; those are unknown to the
        // view by now and are skipped. Doing this here, in the subclass destructor, matters: the
        // virtual dispatch still reaches the override below, which it would not from the base
        // destructor.
        if (!began.empty()) GLView::handleTouchesCancel(static_cast<int>(began.size()), began.data(), xs.data(), ys.data());
    }
    void end() override {}
    void handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[]) override
    {
        // Noted before forwarding and without checking whether a slot was granted, so the
        // destructor's list can hold more identities than the view tracks, but misses none that
        // came through here.
        began.insert(began.end(), ids, ids + num);
        GLView::handleTouchesBegin(num, ids, xs, ys);
    }
    void swapBuffers() override {}

    // True stores events in the records; false passes them to the base class, which delivers
    // through the dispatcher below.
    bool recording = true;
    std::vector<TouchRecord> records;
    // Called with each began event, while its touches are alive.
    std::function<void(const std::vector<engine::Touch*>&)> onBegan;
    // Not owned. Null, the default, stands for a view with no dispatcher to deliver to.
    engine::EventDispatcher* dispatcher = nullptr;

protected:
    engine::EventDispatcher* getEventDispatcher() const override { return dispatcher; }
    // Every identity a touch began with.
    std::vector<intptr_t> began;

    // Copies values out of the touches rather than keeping pointers, because a slot drops its
    // reference when its touch ends and the touch may be gone when the test looks.
    void dispatchTouchEvent(engine::EventTouch* event) override
    {
        if (!recording) {
            GLView::dispatchTouchEvent(event);
            return;
        }
        TouchRecord r{event->getEventCode(), {}, {}, {}, {}};
        for (engine::Touch* touch : event->getTouches()) {
            r.ids.push_back(touch->getId());
            r.points.push_back(touch->getLocationInView());
            r.forces.push_back(touch->getCurrentForce());
            r.maxForces.push_back(touch->getMaxForce());
        }
        records.push_back(r);
        // Runs after the record is stored, and just in recording mode, so a callback is not called
        // while events go to a dispatcher.
        if (onBegan && event->getEventCode() == engine::EventTouch::EventCode::BEGAN) onBegan(event->getTouches());
    }
};

// The tolerance is absolute. From 1024 upward neighbouring floats lie more than 1e-4 apart, so
// large sides such as 1827 or 2436 must in effect match exactly, while small origins get some
// slack.
void expectRectNear(const Rect& actual, const Rect& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance);
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance);
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance);
}

// Input and expected result of one layout. The viewport is in frame pixels and may start at a
// negative origin when the design area overhangs the frame; the visible rectangle is in design
// units.
struct PolicyCase {
    const char* name;
    Size frame;
    ResolutionPolicy policy;
    float scaleX;
    float scaleY;
    // The design size after the layout, which can differ from the 1024 x 768 passed in. Matching
    // the width of a 2436 x 1125 frame gives scale 2436 / 1024 = 2.37890625, and 1125 / 2.37890625
    // = 472.9 becomes a height of 473.
    Size design;
    Rect viewport;
    Rect visible;
};

// Design 1024 x 768 laid onto various frames.
const PolicyCase kPolicyCases[] = {
    {"match width, 2732x2048", Size(2732, 2048), ResolutionPolicy::MATCH_WIDTH, 2.66796875f, 2.66796875f,
     Size(1024, 768), Rect(0, -0.5f, 2732, 2049), Rect(0, 0, 1024, 768)},
    {"match width, 2436x1125", Size(2436, 1125), ResolutionPolicy::MATCH_WIDTH, 2.37890625f, 2.37890625f,
     Size(1024, 473), Rect(0, -0.111328125f, 2436, 1125.22265625f), Rect(0, 0, 1024, 473)},
    {"match width, 1136x640", Size(1136, 640), ResolutionPolicy::MATCH_WIDTH, 1.109375f, 1.109375f,
     Size(1024, 577), Rect(0, -0.0546875f, 1136, 640.109375f), Rect(0, 0, 1024, 577)},
    {"fill crop, 2436x1125", Size(2436, 1125), ResolutionPolicy::FILL_CROP, 2.37890625f, 2.37890625f,
     Size(1024, 768), Rect(0, -351, 2436, 1827), Rect(0, 147.546798f, 1024, 472.906404f)},
    {"fit all, 2048x1536", Size(2048, 1536), ResolutionPolicy::FIT_ALL, 2, 2, Size(1024, 768),
     Rect(0, 0, 2048, 1536), Rect(0, 0, 1024, 768)},
    {"fit all, 2436x1125", Size(2436, 1125), ResolutionPolicy::FIT_ALL, 1.46484375f, 1.46484375f,
     Size(1024, 768), Rect(468, 0, 1500, 1125), Rect(0, 0, 1024, 768)},
    {"match height, 2436x1125", Size(2436, 1125), ResolutionPolicy::MATCH_HEIGHT, 1.46484375f, 1.46484375f,
     Size(1663, 768), Rect(-0.017578125f, 0, 2436.03515625f, 1125), Rect(0, 0, 1663, 768)},
    {"stretch, 2436x1125", Size(2436, 1125), ResolutionPolicy::STRETCH, 2.37890625f, 1.46484375f,
     Size(1024, 768), Rect(0, 0, 2436, 1125), Rect(0, 0, 1024, 768)},
    {"unset, 2436x1125", Size(2436, 1125), ResolutionPolicy::UNSET, 2.37890625f, 1.46484375f, Size(1024, 768),
     Rect(0, 0, 2436, 1125), Rect(0, 0, 1024, 768)},
};

// Under FILL_CROP the larger ratio wins: 768 * 2.37890625 = 1827 pixels of height on an 1125
// frame, so the viewport starts at (1125 - 1827) / 2 = -351 and 472.9 design units stay visible,
// starting at 147.5. FIT_ALL takes the smaller ratio, 1.46484375, and centres the 1500 pixel width
// at x = 468.
TEST(GLView, ResolutionPoliciesScaleAndPlaceTheDesignArea)
{
    for (const PolicyCase& c : kPolicyCases) {
        SCOPED_TRACE(c.name);
        BareGLView view;
        view.setFrameSize(c.frame.width, c.frame.height);
        view.setDesignResolutionSize(1024, 768, c.policy);

        EXPECT_EQ(view.getResolutionPolicy(), c.policy);
        EXPECT_FLOAT_EQ(view.getScaleX(), c.scaleX);
        EXPECT_FLOAT_EQ(view.getScaleY(), c.scaleY);
        EXPECT_TRUE(view.getDesignResolutionSize().equals(c.design));
        expectRectNear(view.getViewPortRect(), c.viewport);
        expectRectNear(view.getVisibleRect(), c.visible);
        // With no override in place, the safe area is the visible rectangle itself.
        expectRectNear(view.getSafeAreaRect(), c.visible);
        // The director's window follows the (possibly rewritten) design size.
        EXPECT_TRUE(engine::Director::getInstance()->getWinSize().equals(c.design));
    }
}

// A zero width or height rejects the whole call, the policy included, so the earlier layout with
// scale 2048 / 1024 = 2 survives.
TEST(GLView, ZeroDesignSideChangesNothing)
{
    for (const Size& design : {Size(0, 768), Size(1024, 0), Size(0, 0)}) {
        SCOPED_TRACE(testing::Message() << design.width << "x" << design.height);
        BareGLView view;
        view.setFrameSize(2048, 1536);
        view.setDesignResolutionSize(1024, 768, ResolutionPolicy::FIT_ALL);
        view.setDesignResolutionSize(design.width, design.height, ResolutionPolicy::STRETCH);
        EXPECT_TRUE(view.getDesignResolutionSize().equals(Size(1024, 768)));
        EXPECT_EQ(view.getResolutionPolicy(), ResolutionPolicy::FIT_ALL);
        EXPECT_EQ(view.getScaleX(), 2.0f);
        EXPECT_EQ(view.getScaleY(), 2.0f);
    }
}

// Without a frame the size and policy are kept, but scales, viewport and the director stay as they were.
TEST(GLView, DesignSizeWithoutFrameKeepsScalesAndViewport)
{
    // An unmistakable window size, put in the shared director first, so that an unwanted update
    // would show.
    engine::Director::getInstance()->setWinSizeFromView(Size(10, 10));
    BareGLView view;
    view.setDesignResolutionSize(1024, 768, ResolutionPolicy::MATCH_WIDTH);
    EXPECT_TRUE(view.getDesignResolutionSize().equals(Size(1024, 768)));
    EXPECT_EQ(view.getResolutionPolicy(), ResolutionPolicy::MATCH_WIDTH);
    EXPECT_EQ(view.getScaleX(), 1.0f);
    EXPECT_EQ(view.getScaleY(), 1.0f);
    EXPECT_TRUE(view.getViewPortRect().equals(Rect::ZERO));
    EXPECT_TRUE(engine::Director::getInstance()->getWinSize().equals(Size(10, 10)));
}

// The first frame size fills an empty design size; the second one finds it set and changes the
// frame alone.
TEST(GLView, FirstFrameSizeBecomesTheDesignSizeOnlyWhileItIsUnset)
{
    BareGLView view;
    EXPECT_EQ(view.getResolutionPolicy(), ResolutionPolicy::UNSET);
    view.setFrameSize(1136, 640);
    EXPECT_TRUE(view.getFrameSize().equals(Size(1136, 640)));
    EXPECT_TRUE(view.getDesignResolutionSize().equals(Size(1136, 640)));
    view.setFrameSize(2048, 1536);
    EXPECT_TRUE(view.getFrameSize().equals(Size(2048, 1536)));
    EXPECT_TRUE(view.getDesignResolutionSize().equals(Size(1136, 640)));
    // Setting the frame does not lay the design area out again.
    EXPECT_EQ(view.getScaleX(), 1.0f);
    EXPECT_TRUE(view.getViewPortRect().equals(Rect::ZERO));
}

// The view is given no frame; both rectangles must be built from the overridden virtual getters,
// not from stored layout values.
TEST(GLView, SafeAreaFollowsAnOverriddenVisibleArea)
{
    class CroppedGLView : public BareGLView {
    public:
        CroppedGLView() : BareGLView(Size(1024, 768)) {}
        Size getVisibleSize() const override { return Size(1024, 473); }
        Vec2 getVisibleOrigin() const override { return Vec2(0, 147.5f); }
    };
    CroppedGLView view;
    EXPECT_TRUE(view.getVisibleRect().equals(Rect(0, 147.5f, 1024, 473)));
    EXPECT_TRUE(view.getSafeAreaRect().equals(Rect(0, 147.5f, 1024, 473)));
}

// A 2436 x 1125 frame under FILL_CROP: scale 2.37890625, viewport origin (0, -351).
class GLViewTouchTest : public testing::Test {
protected:
    void SetUp() override
    {
        view.setFrameSize(2436, 1125);
        view.setDesignResolutionSize(1024, 768, ResolutionPolicy::FILL_CROP);
    }

    // The frame pixel that lands on the design point (x, y), y down.
    static float pixelX(float x) { return x * 2.37890625f; }
    // Inverse of the view's conversion, which subtracts the viewport origin and divides by the
    // scale. Design y 200 gives 475.78 - 351 = 124.78 pixels. The x version needs no offset
    // because the viewport starts at x = 0.
    static float pixelY(float y) { return y * 2.37890625f - 351.0f; }

    // Puts all the fingers down at one point in a single call, which yields at most one event
    // however many identities it carries.
    void begin(std::vector<intptr_t> ids)
    {
        std::vector<float> xs(ids.size(), pixelX(100)), ys(ids.size(), pixelY(200));
        view.handleTouchesBegin(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }
    // Takes raw frame pixels, unlike the begin helper, which converts from design units.
    void move(intptr_t id, float x, float y) { view.handleTouchesMove(1, &id, &x, &y); }
    void end(intptr_t id) { callOne(&engine::GLView::handleTouchesEnd, id); }
    void cancel(intptr_t id) { callOne(&engine::GLView::handleTouchesCancel, id); }
    // Shared by end and cancel, whose signatures match. The position is arbitrary, since the cases
    // using it check identities and phases.
    void callOne(void (engine::GLView::*phase)(int, const intptr_t[], const float[], const float[]), intptr_t id)
    {
        const float x = pixelX(1), y = pixelY(2);
        (view.*phase)(1, &id, &x, &y);
    }

    BareGLView view;
    std::vector<TouchRecord>& records = view.records;
};

TEST_F(GLViewTouchTest, PositionsArriveInDesignUnitsThroughEveryPhase)
{
    const intptr_t id = 0x7001;
    // The design centre lands on the frame centre: 512 * 2.37890625 = 1218 and 384 * 2.37890625 -
    // 351 = 562.5.
    const float x = pixelX(512), y = pixelY(384);
    view.handleTouchesBegin(1, &id, &x, &y);
    const float x2 = pixelX(256), y2 = pixelY(96);
    view.handleTouchesMove(1, &id, &x2, &y2);
    const float x3 = pixelX(10), y3 = pixelY(20);
    view.handleTouchesEnd(1, &id, &x3, &y3);

    ASSERT_EQ(records.size(), 3u);
    const Vec2 expected[] = {Vec2(512, 384), Vec2(256, 96), Vec2(10, 20)};
    const engine::EventTouch::EventCode codes[] = {engine::EventTouch::EventCode::BEGAN,
                                                   engine::EventTouch::EventCode::MOVED,
                                                   engine::EventTouch::EventCode::ENDED};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].code, codes[i]);
        // Asserted, not just expected, because the next lines index the first point.
        ASSERT_EQ(records[i].ids, std::vector<int>{0});
        EXPECT_NEAR(records[i].points[0].x, expected[i].x, 1e-3f);
        EXPECT_NEAR(records[i].points[0].y, expected[i].y, 1e-3f);
    }
}

// There are fifteen slots, 0 to 14. A finger that finds none free is dropped without disturbing
// the others in the same call.
TEST_F(GLViewTouchTest, SixteenthTouchIsRefusedForItsWholeLife)
{
    begin({100, 101, 102, 103, 104, 105, 106, 107, 108, 109});
    begin({110, 111, 112, 113, 114, 115});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].ids, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Five fit, the sixteenth (id 115) does not.
    EXPECT_EQ(records[1].ids, (std::vector<int>{10, 11, 12, 13, 14}));

    // Frees slot 3, so the silence that follows comes from the identity being untracked and not
    // from a lack of room.
    end(103);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].ids, std::vector<int>{3});

    // The refused finger stays untracked: no move, no end, even with a slot free now.
    move(115, 5, 5);
    end(115);
    EXPECT_EQ(records.size(), 3u);
}

TEST_F(GLViewTouchTest, LowestFreeSlotIsReused)
{
    begin({1, 2, 3, 4});
    end(3);
    cancel(2);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].code, engine::EventTouch::EventCode::ENDED);
    EXPECT_EQ(records[1].ids, std::vector<int>{2});
    EXPECT_EQ(records[2].code, engine::EventTouch::EventCode::CANCELLED);
    EXPECT_EQ(records[2].ids, std::vector<int>{1});

    // Identity 3 held slot 2 and identity 2 held slot 1. Slots 0 and 3 are still taken, so the
    // newcomers get 1, 2 and then 4.
    begin({40, 41, 42});
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[3].ids, (std::vector<int>{1, 2, 4}));
}

// The repeated finger keeps slot 0 and adds nothing to an event: alone it produces no event at
// all, and beside a new finger the event lists just the new one, in slot 1.
TEST_F(GLViewTouchTest, AlreadyTrackedIdentityGetsNoSecondTouch)
{
    begin({7});
    begin({7});
    EXPECT_EQ(records.size(), 1u);
    begin({7, 8});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].ids, std::vector<int>{1});
}

TEST_F(GLViewTouchTest, UnknownIdentitiesAreSkipped)
{
    begin({5});
    // The tracked identity sits between two unknown ones, so skipping the first must not stop the
    // search through the rest.
    const intptr_t ids[] = {99, 5, 98};
    const float xs[] = {0, pixelX(30), 0}, ys[] = {0, pixelY(40), 0};
    view.handleTouchesMove(3, ids, xs, ys);
    view.handleTouchesEnd(3, ids, xs, ys);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].ids, std::vector<int>{0});
    EXPECT_EQ(records[2].ids, std::vector<int>{0});

    // Only unknown identities: nothing is dispatched.
    move(5, 1, 1);
    // Identity 5 has already ended above, so it counts as unknown here too.
    end(5);
    cancel(98);
    EXPECT_EQ(records.size(), 3u);
}

TEST_F(GLViewTouchTest, MovesCarryForceOnlyWhenGiven)
{
    begin({1, 2});
    const intptr_t ids[] = {1, 2};
    const float xs[] = {10, 20}, ys[] = {10, 20};
    const float forces[] = {0.5f, 0.75f}, maxForces[] = {6.0f, 6.5f};
    view.handleTouchesMove(2, ids, xs, ys, forces, maxForces);
    // Null arrays mean no force data: the values from the previous move must not linger, and both
    // read 0.
    view.handleTouchesMove(2, ids, xs, ys, nullptr, nullptr);
    view.handleTouchesEnd(2, ids, xs, ys);

    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1].forces, (std::vector<float>{0.5f, 0.75f}));
    EXPECT_EQ(records[1].maxForces, (std::vector<float>{6.0f, 6.5f}));
    EXPECT_EQ(records[2].forces, (std::vector<float>{0, 0}));
    EXPECT_EQ(records[2].maxForces, (std::vector<float>{0, 0}));
    EXPECT_EQ(records[3].forces, (std::vector<float>{0, 0}));
}

// The slot owns its touch from began to ended; a listener that kept it holds the only reference after.
TEST_F(GLViewTouchTest, EndReleasesTheSlotsReference)
{
    engine::Touch* kept = nullptr;
    view.onBegan = [&kept](const std::vector<engine::Touch*>& touches) {
        kept = touches[0];
        // Keeps the touch alive past the end of its slot, so its count can still be read.
        kept->retain();
    };

    begin({9});
    ASSERT_NE(kept, nullptr);
    // One reference belongs to the slot and one to the callback's retain.
    EXPECT_EQ(kept->getReferenceCount(), 2u);
    end(9);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    // Gives up the last reference, balancing the retain in the callback.
    kept->release();
}

// Handed to a real dispatcher (with and without one) the touches stay tracked: the next finger takes
// the next slot.
TEST_F(GLViewTouchTest, TouchesAreTrackedWhateverTheDispatcher)
{
    auto* dispatcher = new engine::EventDispatcher();
    dispatcher->setEnabled(true);
    // Sends the next events down the base class path, first with a null dispatcher and then with a
    // real one.
    view.recording = false;
    begin({1});
    view.dispatcher = dispatcher;
    begin({2});
    end(2);
    view.recording = true;
    // Identity 1 still holds slot 0, and ending identity 2 freed slot 1, so this finger must land
    // in slot 1.
    begin({3});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].ids, std::vector<int>{1});
    dispatcher->release();
}

// FILL_CROP on 2436 x 1125: scale 2.37890625, viewport origin (0, -351).
class GLViewGLTest : public bqtest::GLTest {
protected:
    void SetUp() override
    {
        // Runs before the view is laid out, because setting the design size also sets the GL
        // viewport that the cases read.
        bqtest::GLTest::SetUp();
        view.setFrameSize(2436, 1125);
        view.setDesignResolutionSize(1024, 768, ResolutionPolicy::FILL_CROP);
    }
    BareGLView view;
};

// GL gets the full frame, not the layout rectangle (0, -351, 2436, 1827) that the view reports as
// its viewport.
TEST_F(GLViewGLTest, DesignResolutionSetsTheGLViewportToTheFrame)
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 2436);
    EXPECT_EQ(viewport[3], 1125);
}

// Pixel values are truncated toward zero, so a negative origin rounds up.
TEST_F(GLViewGLTest, ScissorInPointsIsSetInPixelsAndReadBackInPoints)
{
    view.setScissorInPoints(10, 20, 100, 50);
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 23);   // 23.789
    EXPECT_EQ(box[1], -303); // -303.42
    EXPECT_EQ(box[2], 237);  // 237.89
    EXPECT_EQ(box[3], 118);  // 118.95
    // Reading back does not restore the input, since the fractions were cut off: y = 20 returns as
    // 48 / 2.37890625 = 20.18 and the width 100 as 99.63.
    expectRectNear(view.getScissorRect(),
                   Rect(23 / 2.37890625f, (-303 + 351) / 2.37890625f, 237 / 2.37890625f, 118 / 2.37890625f));
}

// The state is switched through GL directly, behind the view's back, so an answer cached in the
// view would fail here.
TEST_F(GLViewGLTest, ScissorEnabledFollowsGL)
{
    glDisable(GL_SCISSOR_TEST);
    EXPECT_FALSE(view.isScissorEnabled());
    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(view.isScissorEnabled());
    glDisable(GL_SCISSOR_TEST);
}

// The cameras' default viewport, seen through a camera without a frame buffer applying it.
TEST_F(GLViewGLTest, ViewPortInPointsBecomesTheCamerasDefaultViewport)
{
    // Uses the same conversion and truncation as the scissor, hence the same four numbers.
    view.setViewPortInPoints(10, 20, 100, 50);
    engine::Camera* camera = engine::Camera::create();
    ASSERT_NE(camera, nullptr);
    camera->applyViewport();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 23);
    EXPECT_EQ(viewport[1], -303);
    EXPECT_EQ(viewport[2], 237);
    EXPECT_EQ(viewport[3], 118);
}

TEST(GLView, DefaultContextAttributesAreTheGames)
{
    const engine::GLContextAttrs& attrs = engine::GLView::getGLContextAttrs();
    const int expected[] = {8, 8, 8, 8, 24, 8, 0};
    // Copies the defaults out before the setter below replaces the attributes, which are static
    // and shared by every view.
    const int actual[] = {attrs.redBits,   attrs.greenBits,   attrs.blueBits,          attrs.alphaBits,
                          attrs.depthBits, attrs.stencilBits, attrs.multisamplingCount};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(actual[i], expected[i]) << i;
    engine::GLView::setGLContextAttrs({5, 6, 5, 0, 0, 0, 4});
    EXPECT_EQ(engine::GLView::getGLContextAttrs().greenBits, 6);
    EXPECT_EQ(engine::GLView::getGLContextAttrs().multisamplingCount, 4);
}

} // namespace
