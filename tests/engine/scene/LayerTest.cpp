/*
 * Checks how layers turn input into handler calls, and how colour and gradient layers fill their
 * rectangles. The input tests put a logging layer into a running scene, flip one of its switches,
 * send events through the director's dispatcher and compare the log with the handlers expected.
 * The drawing tests work at two levels: they read the stored corner colours and positions
 * directly, and they read pixels back after a draw. Each fixture's set-up calls its base set-up
 * first, because the director and drawing surface it goes on to use come from there.
 */
#include "engine/scene/Layer.h"

#include "engine/foundation/Acceleration.h"
#include "engine/foundation/EventAcceleration.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventKeyboard.h"
#include "engine/foundation/EventListenerAcceleration.h"
#include "engine/foundation/EventListenerKeyboard.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/EventTouch.h"
#include "engine/foundation/Touch.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SpriteTestSupport.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace engine {

// Reads a layer's stored corners, so that a test can compare exact floats instead of rounded
// pixels. The index is not checked; callers keep it between 0 and 3.
class LayerTestAccess {
public:
    static RGBAFloatColor corner(const LayerColor& layer, int i) { return layer._squareColors[i]; }
    static Vec2 vertex(const LayerColor& layer, int i) { return layer._squareVertices[i]; }
};

namespace {

using bqtest::rgba;

// Logs every handler call as "<handler>".
class RecordingLayer : public Layer {
public:
    // The autorelease pool owns the result until something else retains it, as the scene does when
    // the fixture adds the layer as a child.
    static RecordingLayer* create()
    {
        auto* layer = new RecordingLayer();
        layer->init();
        layer->autorelease();
        return layer;
    }

    bool onTouchBegan(Touch*, Event*) override { return note("touchBegan"); }
    void onTouchEnded(Touch*, Event*) override { note("touchEnded"); }
    void onTouchesBegan(const std::vector<Touch*>&, Event*) override { note("touchesBegan"); }
    void onTouchesEnded(const std::vector<Touch*>&, Event*) override { note("touchesEnded"); }
    void onKeyPressed(EventKeyboard::KeyCode, Event*) override { note("keyPressed"); }
    void onKeyReleased(EventKeyboard::KeyCode, Event*) override { note("keyReleased"); }
    // The reading is cut to a whole number to keep the log entry stable: an x of 3.0 is logged as
    // "acceleration3".
    void onAcceleration(Acceleration* acceleration, Event*) override
    {
        note("acceleration" + std::to_string(int(acceleration->x)));
    }

    std::vector<std::string> log;

private:
    // The result is always true, so onTouchBegan claims the touch. Without that claim a one-by-one
    // listener would not pass on the end of the touch, and tap() would log only "touchBegan".
    bool note(const std::string& entry)
    {
        log.push_back(entry);
        return true;
    }
};

// A layer in a running scene, so that its scene-graph listeners hear dispatched events.
class LayerListenerTest : public bqtest::GLTest {
protected:
    void SetUp() override
    {
        bqtest::GLTest::SetUp();
        director = Director::getInstance();
        auto* view = new bqtest::RecordingGLView(Size(64, 64));
        director->setOpenGLView(view);
        // Gives up the reference from new, which leaves the director to keep the view alive.
        view->release();
        Scene* scene = Scene::create();
        director->runWithScene(scene);
        // The frame runs before the layer is added, so the layer joins a scene that the director
        // has already taken up.
        bqtest::runFrames(1, 1.0f / 60);
        layer = RecordingLayer::create();
        scene->addChild(layer);
        touch = new Touch();
        touch->setTouchInfo(0, 10.0f, 20.0f);
    }

    // The fixture owns the touch it made with new, so it releases it here, before the base class
    // takes down the rest.
    void TearDown() override
    {
        touch->release();
        bqtest::GLTest::TearDown();
    }

    // The event lives on the stack and dispatch finishes within this call, so the handlers have
    // written to the log by the time it returns.
    void dispatchTouch(EventTouch::EventCode code)
    {
        EventTouch event;
        event.setEventCode(code);
        event.setTouches({touch});
        director->getEventDispatcher()->dispatchEvent(&event);
    }

    // Dispatches a touch that begins and ends; answers the handlers it reached.
    std::vector<std::string> tap()
    {
        layer->log.clear();
        dispatchTouch(EventTouch::EventCode::BEGAN);
        dispatchTouch(EventTouch::EventCode::ENDED);
        return layer->log;
    }

    Director* director = nullptr;
    RecordingLayer* layer = nullptr;
    Touch* touch = nullptr;
};

// The expected content size of 64 by 64 is the size of the view made in SetUp. The tap at the end
// shows that a layer without listeners hears nothing even though it is in the running scene.
TEST_F(LayerListenerTest, NewLayerHasNoListenersAndDefaultsToSwallowingAllAtOnce)
{
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_FALSE(layer->isKeyboardEnabled());
    EXPECT_FALSE(layer->isAccelerometerEnabled());
    EXPECT_EQ(layer->getTouchListener(), nullptr);
    EXPECT_EQ(layer->getKeyboardListener(), nullptr);
    EXPECT_EQ(layer->getAccelerationListener(), nullptr);
    EXPECT_EQ(layer->getTouchMode(), Layer::TouchMode::ALL_AT_ONCE);
    EXPECT_TRUE(layer->isSwallowsTouches());
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(layer->getAnchorPoint().equals(Vec2(0.5f, 0.5f)));
    EXPECT_TRUE(layer->getContentSize().equals(Size(64, 64)));
    EXPECT_TRUE(tap().empty());
}

// The listener is fetched again after every setter, because a change made while touch is enabled
// can put a different object in its place; an earlier pointer must not be used after that. The
// cast proves the kind of listener, and the tap proves which pair of handlers it calls.
TEST_F(LayerListenerTest, TouchListenerFollowsTheModeAndCallsTheVirtualHandlers)
{
    layer->setTouchEnabled(true);
    EventListener* allAtOnce = layer->getTouchListener();
    ASSERT_NE(allAtOnce, nullptr);
    EXPECT_EQ(allAtOnce->getListenerID(), EventListenerTouchAllAtOnce::LISTENER_ID);
    EXPECT_EQ(allAtOnce->getAssociatedNode(), layer);
    EXPECT_EQ(tap(), (std::vector<std::string>{"touchesBegan", "touchesEnded"}));

    layer->setTouchMode(Layer::TouchMode::ONE_BY_ONE);
    auto* oneByOne = dynamic_cast<EventListenerTouchOneByOne*>(layer->getTouchListener());
    ASSERT_NE(oneByOne, nullptr);
    EXPECT_TRUE(oneByOne->isSwallowTouches());
    EXPECT_EQ(oneByOne->getAssociatedNode(), layer);
    EXPECT_EQ(tap(), (std::vector<std::string>{"touchBegan", "touchEnded"}));

    layer->setSwallowsTouches(false);
    auto* replaced = dynamic_cast<EventListenerTouchOneByOne*>(layer->getTouchListener());
    ASSERT_NE(replaced, nullptr);
    EXPECT_FALSE(replaced->isSwallowTouches());

    layer->setTouchEnabled(false);
    EXPECT_EQ(layer->getTouchListener(), nullptr);
    EXPECT_TRUE(tap().empty());
}

// The stored values have to take effect later: the listener made on enabling is already one-by-one
// and does not swallow, with no further setter call.
TEST_F(LayerListenerTest, ModeAndSwallowChangesWhileDisabledOnlyStoreTheValue)
{
    layer->setTouchMode(Layer::TouchMode::ONE_BY_ONE);
    layer->setSwallowsTouches(false);
    EXPECT_EQ(layer->getTouchListener(), nullptr);
    EXPECT_TRUE(tap().empty());

    layer->setTouchEnabled(true);
    auto* listener = dynamic_cast<EventListenerTouchOneByOne*>(layer->getTouchListener());
    ASSERT_NE(listener, nullptr);
    EXPECT_FALSE(listener->isSwallowTouches());
    // Enabling twice keeps the one listener.
    layer->setTouchEnabled(true);
    EXPECT_EQ(layer->getTouchListener(), listener);
}

// Switches on through the keypad name and off through the keyboard name, so the two must act on
// the same state. The last dispatch comes after switching off, so the log has to stay at two
// entries.
TEST_F(LayerListenerTest, KeyboardAndKeypadShareOneListener)
{
    layer->setKeypadEnabled(true);
    EXPECT_TRUE(layer->isKeyboardEnabled());
    ASSERT_NE(layer->getKeyboardListener(), nullptr);
    EXPECT_EQ(layer->getKeyboardListener()->getListenerID(), EventListenerKeyboard::LISTENER_ID);

    EventKeyboard pressed(EventKeyboard::KeyCode::KEY_BACK, true);
    EventKeyboard released(EventKeyboard::KeyCode::KEY_BACK, false);
    director->getEventDispatcher()->dispatchEvent(&pressed);
    director->getEventDispatcher()->dispatchEvent(&released);
    EXPECT_EQ(layer->log, (std::vector<std::string>{"keyPressed", "keyReleased"}));

    layer->setKeyboardEnabled(false);
    EXPECT_FALSE(layer->isKeypadEnabled());
    EXPECT_EQ(layer->getKeyboardListener(), nullptr);
    director->getEventDispatcher()->dispatchEvent(&pressed);
    EXPECT_EQ(layer->log.size(), 2u);
}

// The same event is sent once while enabled and once after disabling. Only the first may be
// logged, which keeps the log at one entry.
TEST_F(LayerListenerTest, AccelerometerListenerDeliversReadings)
{
    layer->setAccelerometerEnabled(true);
    ASSERT_NE(layer->getAccelerationListener(), nullptr);
    EXPECT_EQ(layer->getAccelerationListener()->getListenerID(), EventListenerAcceleration::LISTENER_ID);
    EXPECT_EQ(layer->getAccelerationListener()->getAssociatedNode(), layer);

    Acceleration reading;
    reading.x = 3.0;
    EventAcceleration event(reading);
    director->getEventDispatcher()->dispatchEvent(&event);
    EXPECT_EQ(layer->log, std::vector<std::string>{"acceleration3"});

    layer->setAccelerometerEnabled(false);
    EXPECT_EQ(layer->getAccelerationListener(), nullptr);
    director->getEventDispatcher()->dispatchEvent(&event);
    EXPECT_EQ(layer->log.size(), 1u);
}

// Calls the handler directly with no event, so this tests the base class's own answer rather than
// the override in RecordingLayer.
TEST_F(LayerListenerTest, PlainLayerClaimsEveryTouch)
{
    Layer* plain = Layer::create();
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->onTouchBegan(touch, nullptr));
}

TEST(LayerDescriptionTest, EachKindNamesItselfWithItsTag)
{
    Layer* layer = Layer::create();
    LayerColor* color = LayerColor::create();
    LayerGradient* gradient = LayerGradient::create();
    layer->setTag(7);
    color->setTag(-1);
    gradient->setTag(42);
    EXPECT_EQ(layer->getDescription(), "<Layer | Tag = 7>");
    EXPECT_EQ(color->getDescription(), "<LayerColor | Tag = -1>");
    EXPECT_EQ(gradient->getDescription(), "<LayerGradient | Tag = 42>");
    // This test has no fixture to clean up after it, so it empties the pool itself. The three
    // layer pointers must not be used after this.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// ---- colour layers ----

bool near(uint32_t actual, uint32_t expected, int tolerance)
{
    for (int shift = 8; shift <= 24; shift += 8) {
        const int a = int((actual >> shift) & 0xFF);
        const int e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) return false;
    }
    return true;
}

// Eight digits and the terminator fit in the 16 characters. Leading zeros are kept, so the
// channels line up in a failure message.
std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", value);
    return text;
}

// The small margin absorbs float rounding, since the layer may reach a value such as 1/3 by other
// steps than the test does. The label tells which corner failed when this is called in a loop.
void expectColor(const RGBAFloatColor& actual, const RGBAFloatColor& expected, const std::string& label)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-5f) << label;
    EXPECT_NEAR(actual.g, expected.g, 1e-5f) << label;
    EXPECT_NEAR(actual.b, expected.b, 1e-5f) << label;
    EXPECT_NEAR(actual.a, expected.a, 1e-5f) << label;
}

class LayerColorTest : public bqtest::SpriteFixture {
protected:
    void SetUp() override
    {
        bqtest::SpriteFixture::SetUp();
        // Layers created without a size take the window size, so this must be set before a test
        // creates one.
        director->setWinSizeFromView(Size(kWidth, kHeight));
        // The white background makes an untouched pixel easy to tell from a filled one, and gives
        // blending a known colour to work on.
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The default tolerance allows for rounding to bytes: half intensity is 127.5 and may be read
    // back as 127 or 128.
    void expectPixel(int x, int y, uint32_t expected, int tolerance = 2)
    {
        const uint32_t actual = pixel(x, y);
        EXPECT_TRUE(near(actual, expected, tolerance))
            << "at (" << x << ", " << y << "): " << hex(actual) << " expected " << hex(expected);
    }
};

TEST_F(LayerColorTest, InitialisationSetsBlendColourAndRectangle)
{
    LayerColor* layer = LayerColor::create(RGBAByteColor(10, 20, 30, 128), 20, 10);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_EQ(layer->getColor(), RGBByteColor(10, 20, 30));
    EXPECT_EQ(layer->getOpacity(), 128);
    EXPECT_TRUE(layer->getContentSize().equals(Size(20, 10)));
    // Corners run bottom left, bottom right, top left, top right; the gradient tests index by the
    // same order. The colours are not multiplied by the opacity, so red stays 10/255 at opacity
    // 128, in keeping with the non-premultiplied blend function.
    const Vec2 corners[] = {Vec2(0, 0), Vec2(20, 0), Vec2(0, 10), Vec2(20, 10)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(LayerTestAccess::vertex(*layer, i).equals(corners[i])) << i;
        expectColor(LayerTestAccess::corner(*layer, i), RGBAFloatColor(10 / 255.f, 20 / 255.f, 30 / 255.f, 128 / 255.f),
                    "corner " + std::to_string(i));
    }
    // Without arguments the layer covers the window but is fully transparent, so it shows nothing
    // until its opacity is raised.
    LayerColor* plain = LayerColor::create();
    EXPECT_EQ(plain->getOpacity(), 0);
    EXPECT_TRUE(plain->getContentSize().equals(Size(kWidth, kHeight)));
}

TEST_F(LayerColorTest, FillsItsRectangleWithColourAndOpacity)
{
    struct Case {
        const char* name;
        RGBAByteColor color;
        Size size;     // zero: the window
        Vec2 position;
        GLubyte opacity;
        // An outside point with a negative x means there is nothing to check outside, as when the
        // layer covers the whole window.
        Vec2 inside, outside;
        uint32_t expected;
    };
    // Half black over white leaves 255 * (1 - 128/255) = 127 in each channel. The placed layer
    // covers x 10 to 25 and y 20 to 27; were it centred on its position it would start at x = 2
    // and also fill (9, 21), which must stay white.
    const Case cases[] = {
        {"window", RGBAByteColor(255, 0, 0, 255), Size(), Vec2(), 255, Vec2(62, 62), Vec2(-1, -1), rgba(255, 0, 0)},
        // White under half-transparent black.
        {"half black", RGBAByteColor(0, 0, 0, 128), Size(), Vec2(), 128, Vec2(1, 1), Vec2(-1, -1),
         rgba(127, 127, 127)},
        {"shrunk", RGBAByteColor(0, 0, 255, 255), Size(20, 10), Vec2(), 255, Vec2(19, 9), Vec2(21, 5),
         rgba(0, 0, 255)},
        {"shrunk top", RGBAByteColor(0, 0, 255, 255), Size(20, 10), Vec2(), 255, Vec2(5, 5), Vec2(5, 11),
         rgba(0, 0, 255)},
        // The anchor point is ignored: the position is the bottom left corner.
        {"placed", RGBAByteColor(0, 255, 0, 255), Size(16, 8), Vec2(10, 20), 255, Vec2(11, 21), Vec2(9, 21),
         rgba(0, 255, 0)},
        {"placed far", RGBAByteColor(0, 255, 0, 255), Size(16, 8), Vec2(10, 20), 255, Vec2(25, 27), Vec2(27, 27),
         rgba(0, 255, 0)},
        // A later opacity change recolours the corners.
        {"faded", RGBAByteColor(255, 0, 0, 255), Size(), Vec2(), 0, Vec2(30, 30), Vec2(-1, -1),
         rgba(255, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh background, or the previous case's pixels would show through and
        // around its layer.
        glClear(GL_COLOR_BUFFER_BIT);
        LayerColor* layer = LayerColor::create(c.color);
        if (c.size.width > 0) layer->setContentSize(c.size);
        layer->setPosition(c.position);
        // This replaces the alpha given at creation, so the opacity column decides the result:
        // "faded" starts at 255 and ends invisible.
        layer->setOpacity(c.opacity);
        draw(layer);
        expectPixel(int(c.inside.x), int(c.inside.y), c.expected);
        if (c.outside.x >= 0) expectPixel(int(c.outside.x), int(c.outside.y), rgba(255, 255, 255));
    }
}

// Adding opaque red to half blue keeps the blue: (255, 0, 128). Ordinary alpha blending would
// cover it and give (255, 0, 0), so the result tells the two apart.
TEST_F(LayerColorTest, BlendFunctionIsUsedWhenDrawing)
{
    glClearColor(0, 0, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    LayerColor* layer = LayerColor::create(RGBAByteColor(255, 0, 0, 255));
    layer->setBlendFunc(BlendFunc::ADDITIVE);
    draw(layer);
    expectPixel(32, 32, rgba(255, 0, 128));
}

// ---- gradients ----

struct GradientCase {
    const char* name;
    Vec2 vector;
    // t of corners 0 (0, 0), 1 (w, 0), 2 (0, h), 3 (w, h): 1 is the start colour, 0 the end colour.
    float t[4];
};

class LayerGradientTest : public LayerColorTest {};

TEST_F(LayerGradientTest, CornerColoursFollowTheVector)
{
    const float mid = 0.5f;
    // For the vector (2, 1) the width takes 2/3 of the range and the height 1/3. Starting from 1
    // at corner 0, that gives 1 - 2/3 = 1/3 at corner 1, 1 - 1/3 = 2/3 at corner 2 and 0 at corner
    // 3.
    const GradientCase cases[] = {
        {"default, start on top", Vec2(0, -1), {0, 0, 1, 1}},
        {"upwards", Vec2(0, 3), {1, 1, 0, 0}},
        {"diagonal", Vec2(1, 1), {1, mid, mid, 0}},
        // Compressed interpolation stretches any direction so that both colours are reached.
        {"horizontal", Vec2(1, 0), {1, 0, 1, 0}},
        {"steep", Vec2(2, 1), {1, 1.0f / 3, 2.0f / 3, 0}},
        {"zero vector draws the plain colour", Vec2(0, 0), {1, 1, 1, 1}},
    };
    const RGBAFloatColor start(1, 0, 0, 1);
    for (const GradientCase& c : cases) {
        SCOPED_TRACE(c.name);
        LayerGradient* layer =
            LayerGradient::create(RGBAByteColor(255, 0, 0, 255), RGBAByteColor(0, 0, 255, 51), c.vector);
        ASSERT_NE(layer, nullptr);
        EXPECT_TRUE(layer->isCompressedInterpolation());
        // The end colour's opacity of 51 is 51/255 = 0.2. At t = 1/3 the corner is therefore red
        // 1/3, blue 2/3 and alpha 1/3 + 2/3 * 0.2, about 0.47.
        for (int i = 0; i < 4; ++i) {
            // The zero vector keeps the layer's own colour, whose opacity is 255.
            const RGBAFloatColor expected(c.t[i], 0, 1 - c.t[i], c.t[i] + (1 - c.t[i]) * 0.2f);
            expectColor(LayerTestAccess::corner(*layer, i), c.vector.length() == 0 ? start : expected,
                        "corner " + std::to_string(i));
        }
    }
}

TEST_F(LayerGradientTest, StartAndEndOpacitiesApplyOnTopOfTheLayerOpacity)
{
    LayerGradient* layer = LayerGradient::create(RGBAByteColor(0, 255, 0, 255), RGBAByteColor(0, 0, 0, 0));
    EXPECT_EQ(layer->getOpacity(), 255);
    EXPECT_EQ(layer->getStartOpacity(), 255);
    EXPECT_EQ(layer->getEndOpacity(), 0);
    // Opacities multiply: 51/255 = 0.2 times the start opacity of 1 gives 0.2, while the end stays
    // at 0. The default vector points down, so the start colour is at the top corners until the
    // vector is turned.
    layer->setOpacity(51);
    expectColor(LayerTestAccess::corner(*layer, 2), RGBAFloatColor(0, 1, 0, 0.2f), "top");
    expectColor(LayerTestAccess::corner(*layer, 0), RGBAFloatColor(0, 0, 0, 0), "bottom");

    layer->setEndColor(RGBByteColor(255, 255, 255));
    layer->setVector(Vec2(0, 1));
    expectColor(LayerTestAccess::corner(*layer, 0), RGBAFloatColor(0, 1, 0, 0.2f), "bottom after turning");
    expectColor(LayerTestAccess::corner(*layer, 3), RGBAFloatColor(1, 1, 1, 0), "top after turning");
    layer->setStartColor(RGBByteColor(0, 0, 255));
    expectColor(LayerTestAccess::corner(*layer, 1), RGBAFloatColor(0, 0, 1, 0.2f), "new start colour");
}

TEST_F(LayerGradientTest, DrawsBothEndsAndTheMiddle)
{
    struct Case {
        const char* name;
        Vec2 vector;
        Vec2 start, middle, end;
    };
    // Pixel rows count from the bottom, so the downward gradient starts at y = 63. A pixel is
    // sampled at its centre, half a pixel in from the edge, so even the end pixels hold a little
    // of the other colour; this is why the tolerances are wider here.
    const Case cases[] = {
        {"vertical", Vec2(0, -1), Vec2(32, 63), Vec2(32, 32), Vec2(32, 0)},
        {"diagonal", Vec2(1, 1), Vec2(0, 0), Vec2(32, 32), Vec2(63, 63)},
    };
    glClearColor(0, 0, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT);
        LayerGradient* layer =
            LayerGradient::create(RGBAByteColor(255, 0, 0, 255), RGBAByteColor(0, 0, 255, 255), c.vector);
        draw(layer);
        expectPixel(int(c.start.x), int(c.start.y), rgba(255, 0, 0), 8);
        expectPixel(int(c.middle.x), int(c.middle.y), rgba(128, 0, 128), 6);
        expectPixel(int(c.end.x), int(c.end.y), rgba(0, 0, 255), 8);
    }
}

// The background is still white from SetUp, so black pixels prove that the layer was drawn and is
// opaque.
TEST_F(LayerGradientTest, DefaultGradientIsOpaqueBlack)
{
    LayerGradient* layer = LayerGradient::create();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getEndColor(), RGBByteColor::BLACK);
    EXPECT_TRUE(layer->getVector().equals(Vec2(0, -1)));
    draw(layer);
    expectPixel(5, 5, rgba(0, 0, 0));
    expectPixel(60, 60, rgba(0, 0, 0));
}

} // namespace
} // namespace engine
