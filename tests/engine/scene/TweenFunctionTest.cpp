/*
 * Checks easing curves against a table of inputs and expected outputs, then checks the points
 * where a curve switches formula. The table pairs a callable with one input and one result, so a
 * single parameterised test body serves all rows and a new curve needs only new rows. Curves that
 * take a rate are wrapped in lambdas that fix it, while the others are stored directly. Two
 * separate tests cover exact end values and the joins between bounce arcs, which a few table
 * samples could miss.
 */
#include "engine/scene/TweenFunction.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace engine {

namespace {

struct TweenCase {
    const char* name;
    std::function<float(float)> curve;
    float t;
    float expected;
};

// GoogleTest finds this operator through the parameter's namespace and uses it in failure
// messages; without it a failing row would be printed as raw bytes.
std::ostream& operator<<(std::ostream& out, const TweenCase& c)
{
    return out << c.name << " at " << c.t;
}

// Expected values worked out by hand from the curve definitions.
const TweenCase kCases[] = {
    {"easeInRate2", [](float t) { return easeIn(t, 2); }, 0.0f, 0.0f},
    {"easeInRate2", [](float t) { return easeIn(t, 2); }, 0.5f, 0.25f},
    {"easeInRate2", [](float t) { return easeIn(t, 2); }, 1.0f, 1.0f},
    {"easeInRate3", [](float t) { return easeIn(t, 3); }, 0.5f, 0.125f},
    {"easeOutRate2", [](float t) { return easeOut(t, 2); }, 0.0f, 0.0f},
    {"easeOutRate2", [](float t) { return easeOut(t, 2); }, 0.5f, 0.70710678f},
    {"easeOutRate2", [](float t) { return easeOut(t, 2); }, 1.0f, 1.0f},
    {"easeInOutRate2", [](float t) { return easeInOut(t, 2); }, 0.0f, 0.0f},
    {"easeInOutRate2", [](float t) { return easeInOut(t, 2); }, 0.25f, 0.125f},
    {"easeInOutRate2", [](float t) { return easeInOut(t, 2); }, 0.5f, 0.5f},
    {"easeInOutRate2", [](float t) { return easeInOut(t, 2); }, 0.75f, 0.875f},
    {"easeInOutRate2", [](float t) { return easeInOut(t, 2); }, 1.0f, 1.0f},
    {"easeInOutRate3", [](float t) { return easeInOut(t, 3); }, 0.25f, 0.0625f},
    {"expoEaseIn", expoEaseIn, 0.0f, 0.0f},
    {"expoEaseIn", expoEaseIn, 0.5f, 0.03125f - 0.001f},
    {"expoEaseIn", expoEaseIn, 1.0f, 0.999f},
    {"expoEaseOut", expoEaseOut, 0.0f, 0.0f},
    {"expoEaseOut", expoEaseOut, 0.5f, 0.96875f},
    {"expoEaseOut", expoEaseOut, 1.0f, 1.0f},
    {"backEaseIn", backEaseIn, 0.0f, 0.0f},
    {"backEaseIn", backEaseIn, 0.5f, -0.0876975f},
    {"backEaseIn", backEaseIn, 1.0f, 1.0f},
    {"backEaseOut", backEaseOut, 0.0f, 0.0f},
    {"backEaseOut", backEaseOut, 0.5f, 1.0876975f},
    {"backEaseOut", backEaseOut, 1.0f, 1.0f},
    {"bounceTimeFirstArc", bounceTime, 0.2f, 0.3025f},
    {"bounceTimeThirdArc", bounceTime, 0.85f, 0.94515625f},
    {"bounceEaseOut", bounceEaseOut, 0.0f, 0.0f},
    {"bounceEaseOut", bounceEaseOut, 0.5f, 0.765625f},
    {"bounceEaseOut", bounceEaseOut, 1.0f, 1.0f},
    {"bounceEaseIn", bounceEaseIn, 0.0f, 0.0f},
    {"bounceEaseIn", bounceEaseIn, 0.5f, 0.234375f},
    {"bounceEaseIn", bounceEaseIn, 1.0f, 1.0f},
    {"quinticEaseIn", quinticEaseIn, 0.0f, 0.0f},
    {"quinticEaseIn", quinticEaseIn, 0.5f, 0.03125f},
    {"quinticEaseIn", quinticEaseIn, 1.0f, 1.0f},
    {"quinticEaseOut", quinticEaseOut, 0.0f, 0.0f},
    {"quinticEaseOut", quinticEaseOut, 0.5f, 0.96875f},
    {"quinticEaseOut", quinticEaseOut, 1.0f, 1.0f},
    {"cubicEaseOut", cubicEaseOut, 0.0f, 0.0f},
    {"cubicEaseOut", cubicEaseOut, 0.5f, 0.875f},
    {"cubicEaseOut", cubicEaseOut, 1.0f, 1.0f},
};

} // namespace

class TweenFunctionTest : public ::testing::TestWithParam<TweenCase> {};

TEST_P(TweenFunctionTest, ValueMatchesTheHandComputedOne)
{
    const TweenCase& c = GetParam();
    // The tolerance is far below the 0.001 offset in the expoEaseIn rows, so dropping that offset
    // from the curve would fail here.
    EXPECT_NEAR(c.curve(c.t), c.expected, 2e-6f);
}

INSTANTIATE_TEST_SUITE_P(All, TweenFunctionTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TweenCase>& info) {
                             // Row names repeat, since a curve has several inputs, and GoogleTest
                             // needs unique test names. The index separates them: the first two
                             // rows become easeInRate2_0 and easeInRate2_1.
                             return std::string(info.param.name) + "_" + std::to_string(info.index);
                         });

TEST(TweenFunctionEdgeTest, ExponentialEndsAreExact)
{
    // The in-curve is pinned to 0 at the start and stops short of 1; the out-curve is pinned to 1.
    EXPECT_EQ(expoEaseIn(0.0f), 0.0f);
    // This is 2^0 - 0.001, the same form as the table's 2^-5 - 0.001 at 0.5.
    EXPECT_FLOAT_EQ(expoEaseIn(1.0f), 0.999f);
    // Without the pin, 1 - 2^-10 would give about 0.99902.
    EXPECT_EQ(expoEaseOut(1.0f), 1.0f);
}

TEST(TweenFunctionEdgeTest, BounceArcsMeetAtTheirBoundaries)
{
    // Each arc ends where the next begins: the curve does not jump.
    for (float edge : {1.0f / 2.75f, 2.0f / 2.75f, 2.5f / 2.75f}) {
        // A continuous curve still moves a little over the 1e-4 step. Taking the first arc as
        // 7.5625 * t * t, which gives the table's 0.3025 at 0.2, its slope at 1 / 2.75 is 5.5, so
        // the change is about 0.00055 and stays under 0.002.
        EXPECT_NEAR(bounceTime(edge - 1e-4f), bounceTime(edge), 2e-3f) << edge;
    }
    EXPECT_FLOAT_EQ(bounceTime(2.0f / 2.75f), 1.0f);
}

} // namespace engine
