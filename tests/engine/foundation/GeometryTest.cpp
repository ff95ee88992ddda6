/*
 * Checks the engine's plain geometry values: size arithmetic, rectangle bounds, parsing of
 * brace-delimited text and 2D affine transforms. The tests share no state and can run in any
 * order. Exact comparison is used where the results are representable in float, and a tolerance
 * where rounding can enter. The parsing tests pair accepted texts with malformed ones, which must
 * give zeros, and the transform tests compare combined operations with the same steps done one at
 * a time or with hand-computed numbers.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/foundation/AffineTransform.h"
#include "engine/foundation/Geometry.h"
#include "engine/foundation/Mat4.h"

using engine::AffineTransform;
using engine::Rect;
using engine::Size;
using engine::Vec2;

namespace {

// EXPECT_FLOAT_EQ tolerates 4 float steps. A failure is reported at these lines and not at the
// caller's, so a caller that loops over cases should add a SCOPED_TRACE.
void expectRect(const Rect& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

} // namespace

TEST(Size, ArithmeticAndAssignment)
{
    // The operators return new sizes, so s must still be 3 by 4 for each calculation until the
    // assignment further down.
    Size s(3.0f, 4.0f);
    const Size sum = s + Size(1.0f, 2.0f);
    EXPECT_EQ(sum.width, 4.0f);
    EXPECT_EQ(sum.height, 6.0f);
    const Size diff = s - Size(1.0f, 2.0f);
    EXPECT_EQ(diff.width, 2.0f);
    EXPECT_EQ(diff.height, 2.0f);
    const Size scaled = s * 2.0f;
    EXPECT_EQ(scaled.width, 6.0f);
    EXPECT_EQ(scaled.height, 8.0f);
    const Size halved = s / 2.0f;
    EXPECT_EQ(halved.width, 1.5f);
    EXPECT_EQ(halved.height, 2.0f);

    // Assigning a Vec2 takes x as the width and y as the height.
    s = Vec2(7.0f, 9.0f);
    EXPECT_EQ(s.width, 7.0f);
    EXPECT_EQ(s.height, 9.0f);
    s.setSize(1.0f, 2.0f);
    EXPECT_EQ(s.width, 1.0f);
    EXPECT_EQ(s.height, 2.0f);
    EXPECT_EQ(Size().width + Size::ZERO.height, 0.0f);
}

TEST(Size, DivisionByZeroKeepsTheSize)
{
    // Plain float division would give infinities here; the expected answer is the undivided size.
    const Size s = Size(3.0f, 4.0f) / 0.0f;
    EXPECT_EQ(s.width, 3.0f);
    EXPECT_EQ(s.height, 4.0f);
}

TEST(Size, EqualsIsStrictlyWithinEpsilon)
{
    EXPECT_TRUE(Size(1.0f, 2.0f).equals(Size(1.0f, 2.0f)));
    // A difference of half FLT_EPSILON passes and one of exactly FLT_EPSILON fails. Measuring from
    // 0 keeps these differences exact; near larger values they would be lost in rounding.
    EXPECT_TRUE(Size(0.0f, 0.0f).equals(Size(FLT_EPSILON / 2, 0.0f)));
    EXPECT_FALSE(Size(0.0f, 0.0f).equals(Size(0.0f, FLT_EPSILON)));
}

TEST(Rect, GettersSetAndEquals)
{
    Rect r(1.0f, 2.0f, 10.0f, 20.0f);
    EXPECT_EQ(r.getMinX(), 1.0f);
    // 1 + 10 / 2 = 6: the middle is measured from the origin, not from 0.
    EXPECT_EQ(r.getMidX(), 6.0f);
    EXPECT_EQ(r.getMaxX(), 11.0f);
    EXPECT_EQ(r.getMinY(), 2.0f);
    EXPECT_EQ(r.getMidY(), 12.0f);
    EXPECT_EQ(r.getMaxY(), 22.0f);
    EXPECT_TRUE(r.equals(Rect(Vec2(1.0f, 2.0f), Size(10.0f, 20.0f))));
    // One differing field, in the size here and in the origin below, is enough to make rectangles
    // unequal; 0.001 is far above FLT_EPSILON.
    EXPECT_FALSE(r.equals(Rect(1.0f, 2.0f, 10.0f, 20.001f)));
    EXPECT_FALSE(r.equals(Rect(1.001f, 2.0f, 10.0f, 20.0f)));
    r.setRect(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(r.equals(Rect::ZERO));
    EXPECT_TRUE(Rect().equals(Rect::ZERO));
}

TEST(Rect, ContainsPointIncludesEveryEdgeAndCorner)
{
    const Rect r(1.5f, -2.0f, 10.25f, 4.0f);
    // Minimum, middle and maximum on both axes give 9 points: 1.5, 6.625 and 11.75 across, -2, 0
    // and 2 up. The bounds are therefore closed on all four sides.
    const float xs[] = {r.getMinX(), r.getMidX(), r.getMaxX()};
    const float ys[] = {r.getMinY(), r.getMidY(), r.getMaxY()};
    for (float x : xs) {
        for (float y : ys) {
            EXPECT_TRUE(r.containsPoint(Vec2(x, y))) << x << "," << y;
        }
    }
}

TEST(Rect, ContainsPointRejectsOneFloatStepOutside)
{
    const Rect r(1.5f, -2.0f, 10.25f, 4.0f);
    const float inf = std::numeric_limits<float>::infinity();
    // nextafter gives the neighbouring float, the smallest possible miss. The first four points
    // leave by one edge each and the fifth by a corner. The NaN points matter because comparisons
    // with NaN are false: a check written as "not left of, not right of" would accept them.
    const Vec2 outside[] = {
        Vec2(std::nextafter(r.getMinX(), -inf), r.getMidY()),
        Vec2(std::nextafter(r.getMaxX(), inf), r.getMidY()),
        Vec2(r.getMidX(), std::nextafter(r.getMinY(), -inf)),
        Vec2(r.getMidX(), std::nextafter(r.getMaxY(), inf)),
        Vec2(std::nextafter(r.getMaxX(), inf), std::nextafter(r.getMaxY(), inf)),
        Vec2(std::nanf(""), r.getMidY()),
        Vec2(r.getMidX(), std::nanf("")),
    };
    for (const Vec2& p : outside) {
        EXPECT_FALSE(r.containsPoint(p)) << p.x << "," << p.y;
    }
}

TEST(Rect, NegativeSizeContainsNothing)
{
    EXPECT_FALSE(Rect(0.0f, 0.0f, -5.0f, 5.0f).containsPoint(Vec2(0.0f, 0.0f)));
    // This point would be inside if the rectangle were normalised to span -5 to 0. It is not: no x
    // is both at least 0 and at most -5.
    EXPECT_FALSE(Rect(0.0f, 0.0f, -5.0f, 5.0f).containsPoint(Vec2(-1.0f, 1.0f)));
    EXPECT_FALSE(Rect(0.0f, 0.0f, 5.0f, -5.0f).containsPoint(Vec2(1.0f, -1.0f)));
    // An empty rectangle still holds its single point.
    EXPECT_TRUE(Rect::ZERO.containsPoint(Vec2(0.0f, 0.0f)));
}

TEST(Geometry, SplitWithFormAcceptsExactlyTwoParts)
{
    std::vector<std::string> parts;
    ASSERT_TRUE(engine::splitWithForm("{ 1.5 , 2 }", parts));
    ASSERT_EQ(parts.size(), 2u);
    // The spaces around a number stay in the parts; trimming is left to whoever reads the number.
    EXPECT_EQ(parts[0], " 1.5 ");
    EXPECT_EQ(parts[1], " 2 ");

    // Covers empty parts, a wrong count, missing or reversed braces and a nested opening brace.
    const char* bad[] = {"", "{}", "{1,2,3}", "{1,}", "{,2}", "{1}", "1,2", "}1,2{", "{{1,2}", "{1,2"};
    for (const char* text : bad) {
        std::vector<std::string> out;
        EXPECT_FALSE(engine::splitWithForm(text, out)) << text;
    }
}

TEST(Geometry, PointAndSizeFromString)
{
    struct Case {
        const char* text;
        float x;
        float y;
    };
    // Text outside the braces is ignored, and a number ends at its first unusable character, so
    // "5x" gives 5 and "abc" or "-" gives 0. The row with 0.123456789 expects 0.1234567: the float
    // nearest to the full text lies about 12 steps away, beyond the 4 allowed, so decimals after
    // the seventh must be cut off, not rounded. The value -12345678901 does not fit a 32-bit
    // integer.
    const Case cases[] = {
        {"{1,2}", 1.0f, 2.0f},
        {"{ 1.5 , 2 }", 1.5f, 2.0f},
        {"{-3.25,4e2}", -3.25f, 400.0f},
        {"{abc,2}", 0.0f, 2.0f},
        {"{0.123456789,1}", 0.1234567f, 1.0f},
        {"x{7,8}y", 7.0f, 8.0f},
        // Whole numbers, the form of nearly every sprite sheet's, and their neighbours.
        {"{+5,007}", 5.0f, 7.0f},
        {"{123456789,-987654321}", 123456789.0f, -987654321.0f},
        {"{1234567890,-12345678901}", 1234567890.0f, -12345678901.0f},
        {"{ 5,6 }", 5.0f, 6.0f},
        {"{5x,-}", 5.0f, 0.0f},
        {"{0x10,1e1}", 16.0f, 10.0f},
        // Malformed texts give zero.
        {"", 0.0f, 0.0f},
        {"{1,2,3}", 0.0f, 0.0f},
        {"{1,}", 0.0f, 0.0f},
        {"{,2}", 0.0f, 0.0f},
        {"1,2", 0.0f, 0.0f},
    };
    // The same text goes through both parsers, which must agree, with x as width and y as height.
    for (const Case& c : cases) {
        const Vec2 p = engine::PointFromString(c.text);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.text;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.text;
        const Size s = engine::SizeFromString(c.text);
        EXPECT_FLOAT_EQ(s.width, c.x) << c.text;
        EXPECT_FLOAT_EQ(s.height, c.y) << c.text;
    }
}

TEST(Geometry, NumbersBeyondFloatRangeBecomeInfinite)
{
    // -0 and 0 compare equal, so the sign bit is the way to tell them apart.
    const Vec2 zeros = engine::PointFromString("{-0,0}");
    EXPECT_TRUE(std::signbit(zeros.x)) << "a negative zero keeps its sign, as atof gives it";
    EXPECT_FALSE(std::signbit(zeros.y));
    // 1e300 fits a double but exceeds the largest float, about 3.4e38, so narrowing gives an
    // infinity with the sign kept.
    const Vec2 p = engine::PointFromString("{1e300,-1e300}");
    EXPECT_TRUE(std::isinf(p.x) && p.x > 0) << p.x;
    EXPECT_TRUE(std::isinf(p.y) && p.y < 0) << p.y;
}

TEST(Geometry, RectFromString)
{
    struct Case {
        const char* text;
        float x, y, w, h;
    };
    // One bad half spoils the whole: "{{1,2},{3}}" gives a zero origin too, although its first
    // pair is well formed. Spaces between the braces and text after the last brace do no harm.
    const Case cases[] = {
        {"{{0,0},{10,20}}", 0, 0, 10, 20},
        {"{{1.5,-2},{3,4}}", 1.5f, -2, 3, 4},
        {"{ {1,2} , {3,4} }", 1, 2, 3, 4},
        {"{{1,2},{3,4}} trailing", 1, 2, 3, 4},
        // Malformed: zero rectangle.
        {"", 0, 0, 0, 0},
        {"{0,0},{10,20}", 0, 0, 0, 0},
        {"{{1,2},{3}}", 0, 0, 0, 0},
        {"{{1,2,3},{4,5}}", 0, 0, 0, 0},
        {"{{1,2}{3,4}}", 0, 0, 0, 0},
        {"{{1,2},{,4}}", 0, 0, 0, 0},
        {"}}}{{1,2},{3,4}}", 0, 0, 0, 0},
        {"{1,2},{3,4}}", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        expectRect(engine::RectFromString(c.text), c.x, c.y, c.w, c.h);
    }
}

TEST(AffineTransform, PointApplyUsesDoublePrecision)
{
    // The fields are a, b, c, d, tx, ty, with x' = a*x + c*y + tx and y' = b*x + d*y + ty. The
    // point (2, 1) goes to (4 - 1 + 5, 2 + 3 - 6) = (8, -1).
    const AffineTransform t{2.0f, 1.0f, -1.0f, 3.0f, 5.0f, -6.0f};
    const Vec2 p = engine::PointApplyAffineTransform(Vec2(2.0f, 1.0f), t);
    EXPECT_FLOAT_EQ(p.x, 2 * 2 - 1 * 1 + 5.0f);
    EXPECT_FLOAT_EQ(p.y, 1 * 2 + 3 * 1 - 6.0f);

    // In float, 1e8 + 1 rounds back to 1e8 and the sum would be 0.
    const AffineTransform cancel{1.0f, 0.0f, 1.0f, 1.0f, -1e8f, 0.0f};
    EXPECT_EQ(engine::PointApplyAffineTransform(Vec2(1e8f, 1.0f), cancel).x, 1.0f);
}

TEST(AffineTransform, RectApplyBoundsTheTransformedCorners)
{
    // A quarter turn counter-clockwise.
    const AffineTransform turn{0.0f, 1.0f, -1.0f, 0.0f, 0.0f, 0.0f};
    expectRect(engine::RectApplyAffineTransform(Rect(0, 0, 2, 1), turn), -1, 0, 1, 2);

    // x' = 10 - 2x sends the edges 1 and 4 to 8 and 2, so the old right edge becomes the new left
    // one. The result has to come from the minimum and maximum of the corners: x 2, width 6.
    const AffineTransform flipAndMove{-2.0f, 0.0f, 0.0f, 1.0f, 10.0f, 5.0f};
    expectRect(engine::RectApplyAffineTransform(Rect(1, 1, 3, 2), flipAndMove), 2, 6, 6, 2);
}

TEST(AffineTransform, ConcatAppliesFirstThenSecond)
{
    // These two do not commute, so a swapped order shows: (1, 2) goes through t1 to (4, 4.5) and
    // through t2 to (-5.75, 20), whereas t2 first would end at x = -12.
    const AffineTransform t1{2.0f, 0.5f, -1.0f, 3.0f, 4.0f, -2.0f};
    const AffineTransform t2{0.0f, 1.0f, -1.5f, 2.0f, 1.0f, 7.0f};
    const AffineTransform both = engine::AffineTransformConcat(t1, t2);
    const Vec2 points[] = {Vec2(0, 0), Vec2(1, 2), Vec2(-3, 0.5f)};
    for (const Vec2& p : points) {
        const Vec2 stepwise = engine::PointApplyAffineTransform(
            engine::PointApplyAffineTransform(p, t1), t2);
        const Vec2 once = engine::PointApplyAffineTransform(p, both);
        EXPECT_FLOAT_EQ(once.x, stepwise.x);
        EXPECT_FLOAT_EQ(once.y, stepwise.y);
    }
}

TEST(AffineTransform, InvertUndoesTheTransform)
{
    const AffineTransform t{2.0f, 0.5f, -1.0f, 3.0f, 4.0f, -2.0f};
    const AffineTransform inverse = engine::AffineTransformInvert(t);
    const AffineTransform id = engine::AffineTransformConcat(t, inverse);
    // The determinant is 2*3 - 0.5*(-1) = 6.5, whose reciprocal is not exact in float. A fixed
    // tolerance suits the expected zeros, where one relative to the value would allow almost
    // nothing.
    EXPECT_NEAR(id.a, 1.0f, 1e-6f);
    EXPECT_NEAR(id.b, 0.0f, 1e-6f);
    EXPECT_NEAR(id.c, 0.0f, 1e-6f);
    EXPECT_NEAR(id.d, 1.0f, 1e-6f);
    EXPECT_NEAR(id.tx, 0.0f, 1e-6f);
    EXPECT_NEAR(id.ty, 0.0f, 1e-6f);
}

TEST(AffineTransform, InvertOfSingularReturnsItUnchanged)
{
    // The determinant is 1*4 - 2*2 = 0, so there is no inverse, and the input comes back instead
    // of infinities.
    const AffineTransform singular{1.0f, 2.0f, 2.0f, 4.0f, 3.0f, 5.0f};
    const AffineTransform out = engine::AffineTransformInvert(singular);
    EXPECT_EQ(out.a, 1.0f);
    EXPECT_EQ(out.b, 2.0f);
    EXPECT_EQ(out.c, 2.0f);
    EXPECT_EQ(out.d, 4.0f);
    EXPECT_EQ(out.tx, 3.0f);
    EXPECT_EQ(out.ty, 5.0f);
}

TEST(AffineTransform, GLToCGAffineTakesThe2DPart)
{
    // Sixteen different numbers expose a wrong index. Reading the arguments as rows of four, a, c
    // and tx come from the first row (1, 2, 4) and b, d and ty from the second (5, 6, 8); the
    // third column and the last two rows are dropped.
    const engine::Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    AffineTransform t;
    engine::GLToCGAffine(m.m, &t);
    EXPECT_EQ(t.a, 1.0f);
    EXPECT_EQ(t.b, 5.0f);
    EXPECT_EQ(t.c, 2.0f);
    EXPECT_EQ(t.d, 6.0f);
    EXPECT_EQ(t.tx, 4.0f);
    EXPECT_EQ(t.ty, 8.0f);
}
