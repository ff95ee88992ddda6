/*
 * Checks the geometry a ProgressTimer builds from its sprite, the pixels it then draws, and the
 * action that animates its percentage. The fixture makes a timer over a plain red texture; a test
 * sets midpoint, change rate and percentage, then reads the vertex array or samples the
 * framebuffer. Vertices appear only once the percentage changes from the value already held, so
 * the order of the setter calls matters in these tests. Positions are in points with y pointing
 * up, and the 32 x 32 sprite puts its centre at (16, 16).
 */
#include "engine/scene/ProgressTimer.h"

#include "engine/scene/ActionProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/scene/SpriteTestSupport.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {

// Writes the flag directly, which rebuilds no vertices. It therefore has to be set before the
// setPercentage call whose geometry is to be checked.
class ProgressTimerTestAccess {
public:
    // No public operation reverses the sweep; the geometry for it is still part of the timer.
    static void setReverseDirection(ProgressTimer& timer, bool reverse) { timer._reverseDirection = reverse; }
};

} // namespace engine

namespace {

using bqtest::rgba;
using engine::ProgressFromTo;
using engine::ProgressTimer;
using engine::ProgressTimerTestAccess;
using engine::Sprite;
using engine::Vec2;
using Type = engine::ProgressTimer::Type;

using bqtest::texels::kClear;
using bqtest::texels::kRed;

class ProgressTimerTest : public bqtest::SpriteFixture {
protected:
    // A timer over a 32 x 32 red sprite, drawn from the viewport's origin.
    ProgressTimer* timer(Type type = Type::RADIAL, bool reverse = false)
    {
        // The pixel vector must hold width times height entries, here 32 * 32.
        Sprite* sprite = Sprite::createWithTexture(texture(32, 32, std::vector<uint32_t>(32 * 32, kRed), "red"));
        // A fatal ASSERT cannot be used here, because it returns without a value and this function
        // has to return a pointer.
        EXPECT_NE(sprite, nullptr);
        ProgressTimer* result = ProgressTimer::create(sprite);
        // With anchor and position both at zero, a vertex at (x, y) lands on the viewport pixel
        // (x, y), so the same numbers serve the vertex and the pixel checks.
        result->setAnchorPoint(Vec2(0, 0));
        result->setPosition(0, 0);
        result->setType(type);
        ProgressTimerTestAccess::setReverseDirection(*result, reverse);
        return result;
    }

    // Vertex positions in points, in order.
    static void expectPositions(const ProgressTimer* t, const std::vector<Vec2>& expected, const std::string& label)
    {
        // Stops before the loop can index past the vertex array. The fatal failure leaves only
        // this helper; the calling test goes on with its next case.
        ASSERT_EQ(t->getVertexDataCount(), int(expected.size())) << label;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(t->getVertexData()[i].vertices.x, expected[i].x, 1e-3f) << label << " vertex " << i;
            EXPECT_NEAR(t->getVertexData()[i].vertices.y, expected[i].y, 1e-3f) << label << " vertex " << i;
        }
    }
};

TEST_F(ProgressTimerTest, StartsAsAnEmptyCentredRadialTimer)
{
    // The sides differ, 32 by 16 making 512 pixels, so swapped width and height would be noticed.
    // The timer is created directly because the fixture's helper changes the anchor point that is
    // checked below.
    Sprite* sprite = Sprite::createWithTexture(texture(32, 16, std::vector<uint32_t>(512, kRed), "wide"));
    ProgressTimer* t = ProgressTimer::create(sprite);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getType(), Type::RADIAL);
    EXPECT_EQ(t->getMidpoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(t->getBarChangeRate(), Vec2(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(t->getPercentage(), 0.0f);
    EXPECT_EQ(t->getVertexDataCount(), 0);
    EXPECT_FALSE(t->isReverseDirection());
    EXPECT_EQ(t->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(t->getContentSize().width, 32.0f);
    EXPECT_FLOAT_EQ(t->getContentSize().height, 16.0f);
    EXPECT_NE(t->getGLProgramState(), nullptr);
}

TEST_F(ProgressTimerTest, PercentageAndMidpointAreClamped)
{
    ProgressTimer* t = timer();
    t->setPercentage(150.0f);
    EXPECT_FLOAT_EQ(t->getPercentage(), 100.0f);
    t->setPercentage(-5.0f);
    EXPECT_FLOAT_EQ(t->getPercentage(), 0.0f);
    // The components are clamped separately to 0..1: x goes from -1 to 0 and y from 2 to 1.
    t->setMidpoint(Vec2(-1.0f, 2.0f));
    EXPECT_EQ(t->getMidpoint(), Vec2(0.0f, 1.0f));
}

TEST_F(ProgressTimerTest, RadialVerticesSweepClockwiseFromTwelve)
{
    struct Case {
        float percentage;
        bool reverse;
        std::vector<Vec2> positions;
    };
    // The order is centre, top middle, the corners already passed, then the point where the sweep
    // meets the edge. At 25 percent the hand has turned 90 degrees, passing (32, 32) and stopping
    // at (32, 16), which gives four vertices; each further quarter adds one, up to seven at 100.
    // At 0 the start and end points coincide, so the triangle has no area. Reversed, the x
    // positions are mirrored about the centre.
    const Case cases[] = {
        {0, false, {{16, 16}, {16, 32}, {16, 32}}},
        {25, false, {{16, 16}, {16, 32}, {32, 32}, {32, 16}}},
        {50, false, {{16, 16}, {16, 32}, {32, 32}, {32, 0}, {16, 0}}},
        {75, false, {{16, 16}, {16, 32}, {32, 32}, {32, 0}, {0, 0}, {0, 16}}},
        {100, false, {{16, 16}, {16, 32}, {32, 32}, {32, 0}, {0, 0}, {0, 32}, {16, 32}}},
        {25, true, {{16, 16}, {16, 32}, {0, 32}, {0, 16}}},
    };
    for (const Case& c : cases) {
        ProgressTimer* t = timer(Type::RADIAL, c.reverse);
        // Reach the value from another one, so a cached vertex array is rewritten too.
        t->setPercentage(c.percentage == 0 ? 10.0f : 1.0f);
        // The detour matters most for 0: a fresh timer already stands there, and setting the value
        // it holds would leave the vertex array empty.
        t->setPercentage(c.percentage);
        expectPositions(t, c.positions, std::to_string(c.percentage) + (c.reverse ? " reversed" : ""));
    }
}

TEST_F(ProgressTimerTest, RadialTextureCoordinatesFollowTheUnitPoints)
{
    ProgressTimer* t = timer();
    t->setPercentage(25.0f);
    // Expected values come from the sprite's own quad, so the test does not depend on which way v
    // runs in the texture. At 25 percent vertex 3 is the middle of the right edge: u is that of
    // the right side and v is halfway between bottom and top.
    const engine::V3F_C4B_T2F_Quad& quad = t->getSprite()->getQuad();
    const engine::Tex2F hit = t->getVertexData()[3].texCoords;
    EXPECT_NEAR(hit.u, quad.tr.texCoords.u, 1e-5f);
    EXPECT_NEAR(hit.v, (quad.bl.texCoords.v + quad.tr.texCoords.v) / 2, 1e-5f);
    const engine::Tex2F centre = t->getVertexData()[0].texCoords;
    EXPECT_NEAR(centre.u, (quad.bl.texCoords.u + quad.tr.texCoords.u) / 2, 1e-5f);
}

TEST_F(ProgressTimerTest, BarGrowsFromTheMidpointAlongTheChangingAxes)
{
    struct Case {
        Vec2 midpoint;
        Vec2 rate;
        float percentage;
        bool reverse;
        std::vector<Vec2> positions;
    };
    // The rate selects the axes that shrink, and the midpoint the place that stays covered. With
    // rate (1, 0) and 25 percent the bar is 32 * 0.25 = 8 wide and keeps its full height; midpoint
    // x = 0 puts it at 0..8, and x = 1 at 24..32. With both axes changing, 50 percent gives a 16 x
    // 16 square from 8 to 24. Reversed, eight vertices describe the two areas beside the bar: an
    // empty one at x = 0 and the rest from 8 to 32.
    const Case cases[] = {
        {{0, 0.5f}, {1, 0}, 25, false, {{0, 32}, {0, 0}, {8, 32}, {8, 0}}},
        {{0.5f, 0}, {0, 1}, 50, false, {{0, 16}, {0, 0}, {32, 16}, {32, 0}}},
        {{0.5f, 0.5f}, {1, 1}, 50, false, {{8, 24}, {8, 8}, {24, 24}, {24, 8}}},
        {{1, 0.5f}, {1, 0}, 25, false, {{24, 32}, {24, 0}, {32, 32}, {32, 0}}},
        {{0, 0.5f}, {1, 0}, 25, true, {{0, 32}, {0, 0}, {0, 32}, {0, 0}, {8, 32}, {8, 0}, {32, 32}, {32, 0}}},
    };
    for (const Case& c : cases) {
        ProgressTimer* t = timer(Type::BAR, c.reverse);
        t->setMidpoint(c.midpoint);
        t->setBarChangeRate(c.rate);
        t->setPercentage(c.percentage);
        expectPositions(t, c.positions, "bar at " + std::to_string(c.percentage));
    }
}

TEST_F(ProgressTimerTest, MidpointAndChangeRateChangesRebuildTheDrawnGeometry)
{
    struct Case {
        Type type;
        Vec2 midpoint;
        Vec2 rate;
    };
    const Case cases[] = {
        {Type::BAR, {1, 0.5f}, {1, 0}},
        {Type::BAR, {0.5f, 0}, {0, 1}},
        {Type::RADIAL, {0.5f, 0.25f}, {1, 1}},
        {Type::RADIAL, {0.25f, 0.5f}, {1, 1}},
    };
    for (const Case& c : cases) {
        // Changed after the timer has drawn, and set up front: both must give the same geometry.
        ProgressTimer* changed = timer(c.type);
        changed->setMidpoint(Vec2(0, 0.5f));
        changed->setBarChangeRate(Vec2(1, 0));
        // This builds vertices for the old settings, so the two setters that follow have something
        // outdated to replace. No further setPercentage call comes after them.
        changed->setPercentage(30.0f);
        changed->setMidpoint(c.midpoint);
        changed->setBarChangeRate(c.rate);
        ProgressTimer* fresh = timer(c.type);
        fresh->setMidpoint(c.midpoint);
        fresh->setBarChangeRate(c.rate);
        fresh->setPercentage(30.0f);
        // The timer configured up front supplies the expected positions, so the cases need no
        // hand-computed vertices.
        std::vector<Vec2> expected;
        for (int i = 0; i < fresh->getVertexDataCount(); ++i) {
            expected.emplace_back(fresh->getVertexData()[i].vertices.x, fresh->getVertexData()[i].vertices.y);
        }
        expectPositions(changed, expected, "midpoint " + std::to_string(c.midpoint.x) + ", " +
                                               std::to_string(c.midpoint.y));
    }

    // What is drawn follows: the bar now grows from the right edge.
    glClear(GL_COLOR_BUFFER_BIT);
    ProgressTimer* bar = timer(Type::BAR);
    bar->setMidpoint(Vec2(0, 0.5f));
    bar->setBarChangeRate(Vec2(1, 0));
    bar->setPercentage(25.0f);
    // The bar is 8 wide, and moving the midpoint shifts it from 0..8 to 24..32. Hence x = 30 must
    // be red and x = 2 clear.
    bar->setMidpoint(Vec2(1, 0.5f));
    draw(bar);
    EXPECT_EQ(pixel(30, 16), kRed);
    EXPECT_EQ(pixel(2, 16), kClear);

    // A timer that has drawn nothing yet still waits for its percentage.
    ProgressTimer* idle = timer(Type::BAR);
    idle->setMidpoint(Vec2(1, 1));
    EXPECT_EQ(idle->getVertexDataCount(), 0);
}

TEST_F(ProgressTimerTest, TypeChangeDrawsNothingUntilThePercentageChanges)
{
    ProgressTimer* t = timer();
    t->setPercentage(50.0f);
    t->setType(Type::BAR);
    EXPECT_EQ(t->getVertexDataCount(), 0);
    draw(t);
    EXPECT_EQ(pixel(16, 16), kClear);
    // The type change dropped the vertices but kept the percentage at 50, so setting 50 again
    // counts as no change and builds nothing. Only a different value, such as 100 below, brings
    // the geometry back.
    t->setPercentage(50.0f);
    EXPECT_EQ(t->getVertexDataCount(), 0);
    t->setPercentage(100.0f);
    EXPECT_EQ(t->getVertexDataCount(), 4);
    draw(t);
    EXPECT_EQ(pixel(16, 16), kRed);
}

TEST_F(ProgressTimerTest, OpacityGoesToTheSpriteAndRecoloursTheVertices)
{
    ProgressTimer* t = timer();
    t->setPercentage(60.0f);
    t->setOpacity(128);
    EXPECT_EQ(t->getSprite()->getOpacity(), 128);
    EXPECT_EQ(t->getOpacity(), 128);
    t->setColor(engine::RGBByteColor(10, 20, 30));
    EXPECT_EQ(t->getColor().g, 20);
    // Read after both setters have run. Taking the colour from the sprite's quad keeps the check
    // valid whether or not the sprite scales its colour by the opacity.
    const engine::RGBAByteColor expected = t->getSprite()->getQuad().tl.colors;
    EXPECT_EQ(expected.a, 128);
    for (int i = 0; i < t->getVertexDataCount(); ++i) {
        const engine::RGBAByteColor c = t->getVertexData()[i].colors;
        EXPECT_TRUE(c.r == expected.r && c.g == expected.g && c.b == expected.b && c.a == expected.a) << i;
    }
}

TEST_F(ProgressTimerTest, ASpriteChangeRebuildsForTheNewSize)
{
    ProgressTimer* t = timer(Type::BAR);
    t->setPercentage(100.0f);
    Sprite* small = Sprite::createWithTexture(texture(8, 4, std::vector<uint32_t>(32, kRed), "small"));
    // The percentage stays at 100 and is not set again, so the 8 x 4 rectangle below must come
    // from the sprite change itself.
    t->setSprite(small);
    EXPECT_FLOAT_EQ(t->getContentSize().width, 8.0f);
    expectPositions(t, {{0, 4}, {0, 0}, {8, 4}, {8, 0}}, "new sprite");
}

TEST_F(ProgressTimerTest, DrawsOnlyTheSelectedPart)
{
    struct Case {
        Type type;
        bool reverse;
        float percentage;
        std::vector<std::pair<int, int>> red;
        std::vector<std::pair<int, int>> clear;
    };
    // The sample points sit close to the borders: (30, 17) is just above the centre line of the
    // radial quarter, and x = 6 and x = 10 lie on either side of the bar's edge at 8. (40, 40) is
    // outside the sprite altogether. The reversed bar swaps the expectations for the same kind of
    // points.
    const Case cases[] = {
        // Radial quarter: the top-right quadrant.
        {Type::RADIAL, false, 25, {{24, 24}, {30, 17}}, {{8, 24}, {24, 8}, {8, 8}, {40, 40}}},
        // Bar from the left edge, a quarter wide.
        {Type::BAR, false, 25, {{2, 16}, {6, 30}}, {{10, 16}, {24, 16}}},
        // Reversed, the bar shows what lies outside it.
        {Type::BAR, true, 25, {{10, 16}, {30, 2}}, {{2, 16}, {6, 30}}},
    };
    for (const Case& c : cases) {
        // Red pixels from the previous case would otherwise remain and spoil the checks for clear
        // ones.
        glClear(GL_COLOR_BUFFER_BIT);
        ProgressTimer* t = timer(c.type, c.reverse);
        if (c.type == Type::BAR) {
            t->setMidpoint(Vec2(0, 0.5f));
            t->setBarChangeRate(Vec2(1, 0));
        }
        t->setPercentage(c.percentage);
        draw(t);
        for (auto [x, y] : c.red) EXPECT_EQ(pixel(x, y), kRed) << x << ", " << y;
        for (auto [x, y] : c.clear) EXPECT_EQ(pixel(x, y), kClear) << x << ", " << y;
    }
}

TEST_F(ProgressTimerTest, ProgressFromToOnAnotherKindOfNodeLogsAndChangesNothing)
{
    Sprite* sprite = Sprite::createWithTexture(texture(4, 4, std::vector<uint32_t>(16, kRed), "plain"));
    ASSERT_NE(sprite, nullptr);
    const engine::Size size = sprite->getContentSize();
    ProgressFromTo* action = ProgressFromTo::create(1.0f, 0.0f, 100.0f);
    // Capturing begins before the action gets its target and ends after the last step, so the
    // message is found whichever of these calls prints it.
    bqtest::CaptureStdout captured;
    action->startWithTarget(sprite);
    // The steps add up to the duration of 1, so the action must run to its end even though it has
    // no timer to drive.
    action->step(0.0f);
    action->step(0.5f);
    action->step(0.5f);
    const std::string logged = captured.finish();
    EXPECT_NE(logged.find("ProgressFromTo: the target is not a progress timer"), std::string::npos) << logged;
    EXPECT_TRUE(action->isDone());
    EXPECT_TRUE(sprite->getContentSize().equals(size));
    EXPECT_EQ(sprite->getQuad().tl.colors.r, 255);
}

TEST_F(ProgressTimerTest, ProgressFromToDrivesThePercentage)
{
    struct Case {
        float duration;
        float from;
        float to;
        bool reversed;
        std::vector<std::pair<float, float>> steps; // dt, expected percentage after it
    };
    // The value is from + (to - from) * elapsed / duration. In the last case, 0.9 of 4 seconds
    // gives -50 + 200 * 0.225 = -5, shown as 0; 2.0 seconds gives 50; 3.1 seconds gives 105, shown
    // as 100. The reversed case starts at 80 and falls by 30 in each half second.
    const Case cases[] = {
        {2, 0, 100, false, {{0, 0}, {1, 50}, {1, 100}}},
        {1, 20, 80, true, {{0, 80}, {0.5f, 50}, {0.5f, 20}}},
        // Clamped by the timer: empty for the first quarter, full for the last.
        {4, -50, 150, false, {{0, 0}, {0.9f, 0}, {1.1f, 50}, {1.1f, 100}, {0.9f, 100}}},
    };
    for (const Case& c : cases) {
        ProgressTimer* t = timer(Type::BAR);
        ProgressFromTo* action = ProgressFromTo::create(c.duration, c.from, c.to);
        // The result replaces the pointer, since it is the returned action that runs from the end
        // value back to the start.
        if (c.reversed) action = action->reverse();
        EXPECT_FLOAT_EQ(action->getDuration(), c.duration);
        action->startWithTarget(t);
        for (auto [dt, expected] : c.steps) {
            action->step(dt);
            EXPECT_NEAR(t->getPercentage(), expected, 1e-3f) << "from " << c.from << " to " << c.to;
        }
        EXPECT_TRUE(action->isDone());
    }
    ProgressFromTo* copy = ProgressFromTo::create(3, 10, 30)->clone();
    ProgressTimer* t = timer(Type::BAR);
    copy->startWithTarget(t);
    copy->step(0);
    // Half of the 3 seconds gives 10 + 20 * 0.5 = 20, which shows that the clone kept duration,
    // start and end.
    copy->step(1.5f);
    EXPECT_NEAR(t->getPercentage(), 20.0f, 1e-3f);
}

} // namespace
