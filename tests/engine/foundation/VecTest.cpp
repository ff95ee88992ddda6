/*
 * Pins down the numeric behaviour of the vector and quaternion types and of the matrix and vector
 * kernels that work on plain float arrays. It covers ordinary results, inputs too short to
 * normalise, and calls whose destination is also an input. Each test builds its own values and
 * shares nothing but the constant for pi, so the tests can run in any order. EXPECT_NEAR with an
 * absolute tolerance is used where rounding may leave a result slightly off zero, since a relative
 * comparison would then be too strict.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/foundation/MathUtil.h"
#include "engine/foundation/Quaternion.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vec3.h"
#include "engine/foundation/Vec4.h"

using engine::MathUtil;
using engine::Quaternion;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

namespace {
const float kPi = 3.14159265358979f;
}

TEST(Vec2, ArithmeticAndLengths)
{
    Vec2 v = Vec2(1.0f, 2.0f) + Vec2(3.0f, 5.0f);
    EXPECT_EQ(v, Vec2(4.0f, 7.0f));
    // (4, 7) minus (1, 3) leaves (3, 4), whose length is sqrt(9 + 16) = 5, so the length check has
    // a round answer.
    v -= Vec2(1.0f, 3.0f);
    EXPECT_EQ(v, Vec2(3.0f, 4.0f));
    EXPECT_FLOAT_EQ(v.length(), 5.0f);
    EXPECT_EQ(v * 2.0f, Vec2(6.0f, 8.0f));
    EXPECT_EQ(Vec2(1.0f, 1.0f) - Vec2(4.0f, 5.0f), Vec2(-3.0f, -4.0f));
    EXPECT_FLOAT_EQ(Vec2(1.0f, 1.0f).distance(Vec2(4.0f, 5.0f)), 5.0f);
    EXPECT_EQ(Vec2(), Vec2(0.0f, 0.0f));
}

TEST(Vec2, NormalizeCases)
{
    struct Case {
        Vec2 in;
        Vec2 expected;
    };
    const Case cases[] = {
        {Vec2(0.0f, 0.0f), Vec2(0.0f, 0.0f)},
        {Vec2(1.0f, 0.0f), Vec2(1.0f, 0.0f)},
        {Vec2(3.0f, 4.0f), Vec2(0.6f, 0.8f)},
        {Vec2(0.0f, -2.0f), Vec2(0.0f, -1.0f)},
        // Too short to have a direction: left as it is.
        {Vec2(1e-38f, 0.0f), Vec2(1e-38f, 0.0f)},
    };
    for (const Case& c : cases) {
        Vec2 v = c.in;
        v.normalize();
        EXPECT_FLOAT_EQ(v.x, c.expected.x) << c.in.x << "," << c.in.y;
        EXPECT_FLOAT_EQ(v.y, c.expected.y) << c.in.x << "," << c.in.y;
        const Vec2 copy = c.in.getNormalized();
        // The copying form must agree with the in-place one for each case, including the zero and
        // too-short vectors.
        EXPECT_EQ(copy, v);
    }
    Vec2 unit(1.0f, 0.0f);
    unit.normalize();
    EXPECT_EQ(unit, Vec2(1.0f, 0.0f));
}

TEST(Vec2, EqualsIsStrictlyWithinEpsilon)
{
    EXPECT_TRUE(Vec2(1.0f, 2.0f).equals(Vec2(1.0f, 2.0f)));
    EXPECT_TRUE(Vec2(0.0f, 0.0f).equals(Vec2(FLT_EPSILON / 2, -FLT_EPSILON / 2)));
    // A difference of exactly FLT_EPSILON already counts as unequal, so the comparison must be <
    // and not <=.
    EXPECT_FALSE(Vec2(0.0f, 0.0f).equals(Vec2(FLT_EPSILON, 0.0f)));
    EXPECT_FALSE(Vec2(0.0f, 0.0f).equals(Vec2(0.0f, -FLT_EPSILON)));
}

TEST(Vec2, GetAngleIsSignedCounterClockwise)
{
    struct Case {
        Vec2 a;
        Vec2 b;
        float expected;
    };
    // The angle runs from a to b, so swapping the two vectors flips the sign. The pair of lengths
    // 2 and 5 shows that length does not matter, and opposite vectors must give +pi, not -pi.
    const Case cases[] = {
        {Vec2(1.0f, 0.0f), Vec2(0.0f, 1.0f), kPi / 2},
        {Vec2(0.0f, 1.0f), Vec2(1.0f, 0.0f), -kPi / 2},
        {Vec2(2.0f, 0.0f), Vec2(0.0f, 5.0f), kPi / 2},
        {Vec2(1.0f, 0.0f), Vec2(-1.0f, 0.0f), kPi},
        {Vec2(1.0f, 1.0f), Vec2(-1.0f, 1.0f), kPi / 2},
        {Vec2(1.0f, 0.0f), Vec2(3.0f, 0.0f), 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.a.getAngle(c.b), c.expected, 1e-6f) << c.b.x << "," << c.b.y;
    }
    // A tiny angle is snapped to exactly zero.
    EXPECT_EQ(Vec2(1.0f, 0.0f).getAngle(Vec2(1.0f, 1e-8f)), 0.0f);
}

TEST(Vec2, RotateByAngleAboutPivot)
{
    // The offset from the pivot is (1, 0). A quarter turn makes it (0, 1), and adding the pivot
    // back gives (1, 2).
    const Vec2 quarter = Vec2(2.0f, 1.0f).rotateByAngle(Vec2(1.0f, 1.0f), kPi / 2);
    EXPECT_NEAR(quarter.x, 1.0f, 1e-6f);
    EXPECT_NEAR(quarter.y, 2.0f, 1e-6f);
    const Vec2 half = Vec2(2.0f, 1.0f).rotateByAngle(Vec2(0.0f, 0.0f), kPi);
    EXPECT_NEAR(half.x, -2.0f, 1e-6f);
    EXPECT_NEAR(half.y, -1.0f, 1e-6f);
}

TEST(Vec2, IsLineIntersectGivesPositionsOnBothLines)
{
    float s = -1.0f;
    float t = -1.0f;
    // The lines cross at (1, 0), halfway from A to B and halfway from C to D, so both positions
    // are 0.5.
    ASSERT_TRUE(Vec2::isLineIntersect(Vec2(0, 0), Vec2(2, 0), Vec2(1, -1), Vec2(1, 1), &s, &t));
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);

    // Infinite lines: the crossing may lie outside both segments.
    ASSERT_TRUE(Vec2::isLineIntersect(Vec2(0, 0), Vec2(1, 0), Vec2(2, 1), Vec2(2, 3), &s, &t));
    // The crossing is (2, 0): two lengths of AB from A, and half a length of CD before C, which
    // makes t negative.
    EXPECT_FLOAT_EQ(s, 2.0f);
    EXPECT_FLOAT_EQ(t, -0.5f);

    // The output pointers may be left out when only the yes or no answer is wanted.
    EXPECT_TRUE(Vec2::isLineIntersect(Vec2(0, 0), Vec2(1, 1), Vec2(0, 1), Vec2(1, 0)));
}

TEST(Vec2, IsLineIntersectRejectsParallelAndDegenerateLines)
{
    struct Case {
        Vec2 a, b, c, d;
    };
    // Collinear lines share all their points, so they have no single crossing and are refused like
    // parallel ones.
    const Case cases[] = {
        {Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), Vec2(1, 1)},  // parallel
        {Vec2(0, 0), Vec2(1, 1), Vec2(2, 2), Vec2(3, 3)},  // collinear
        {Vec2(1, 1), Vec2(1, 1), Vec2(0, 0), Vec2(0, 1)},  // A equals B
        {Vec2(0, 0), Vec2(0, 1), Vec2(2, 2), Vec2(2, 2)},  // C equals D
    };
    for (const Case& c : cases) {
        // Two different marker values show that a refused call leaves both outputs unwritten.
        float s = 42.0f;
        float t = 43.0f;
        EXPECT_FALSE(Vec2::isLineIntersect(c.a, c.b, c.c, c.d, &s, &t));
        EXPECT_EQ(s, 42.0f);
        EXPECT_EQ(t, 43.0f);
    }
}

TEST(Vec3, ArithmeticDotCrossSubtract)
{
    const Vec3 a(1.0f, 2.0f, 3.0f);
    const Vec3 b(4.0f, -5.0f, 6.0f);
    EXPECT_FLOAT_EQ(a.dot(b), 4.0f - 10.0f + 18.0f);
    EXPECT_FLOAT_EQ(Vec3::dot(a, b), 12.0f);

    Vec3 c;
    Vec3::cross(a, b, &c);
    EXPECT_FLOAT_EQ(c.x, 2.0f * 6.0f - 3.0f * -5.0f);
    EXPECT_FLOAT_EQ(c.y, 3.0f * 4.0f - 1.0f * 6.0f);
    EXPECT_FLOAT_EQ(c.z, 1.0f * -5.0f - 2.0f * 4.0f);

    Vec3 x(1.0f, 0.0f, 0.0f);
    // Storing x.x = 0 before z is computed would make z 0 * 1 - 0 * 0 = 0 instead of 1, so the
    // inputs must be read before dst is written.
    Vec3::cross(x, Vec3(0.0f, 1.0f, 0.0f), &x);  // dst aliasing an input
    EXPECT_FLOAT_EQ(x.x, 0.0f);
    EXPECT_FLOAT_EQ(x.y, 0.0f);
    EXPECT_FLOAT_EQ(x.z, 1.0f);

    Vec3 d;
    Vec3::subtract(a, b, &d);
    EXPECT_FLOAT_EQ(d.x, -3.0f);
    EXPECT_FLOAT_EQ(d.y, 7.0f);
    EXPECT_FLOAT_EQ(d.z, -3.0f);

    // Unary minus binds first: a + b is (5, -3, 9), negated (-5, 3, -9), then doubled.
    const Vec3 e = -(a + b) * 2.0f;
    EXPECT_FLOAT_EQ(e.x, -10.0f);
    EXPECT_FLOAT_EQ(e.y, 6.0f);
    EXPECT_FLOAT_EQ(e.z, -18.0f);
}

TEST(Vec3, NormalizeCases)
{
    // Dividing by a zero length would give NaN, so the zero vector has to stay as it is.
    Vec3 zero;
    zero.normalize();
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);

    const Vec3 n = Vec3(0.0f, 3.0f, -4.0f).getNormalized();
    EXPECT_FLOAT_EQ(n.x, 0.0f);
    EXPECT_FLOAT_EQ(n.y, 0.6f);
    EXPECT_FLOAT_EQ(n.z, -0.8f);
}

TEST(Vec4, DefaultIsZeroAndScaleMultipliesAll)
{
    Vec4 zero;
    EXPECT_EQ(zero.x + zero.y + zero.z + zero.w, 0.0f);
    Vec4 v(1.0f, -2.0f, 3.0f, 0.5f);
    v.scale(2.0f);
    EXPECT_EQ(v.x, 2.0f);
    EXPECT_EQ(v.y, -4.0f);
    EXPECT_EQ(v.z, 6.0f);
    EXPECT_EQ(v.w, 1.0f);
}

TEST(Quaternion, DefaultIsIdentityAndAxisAngleNormalizesAxis)
{
    const Quaternion id;
    EXPECT_EQ(id.x, 0.0f);
    EXPECT_EQ(id.y, 0.0f);
    EXPECT_EQ(id.z, 0.0f);
    EXPECT_EQ(id.w, 1.0f);

    // The axis has length 2 and must be normalised first. Then z = sin(pi / 4) = 0.7071; without
    // that step it would be 1.4142.
    const Quaternion q(Vec3(0.0f, 0.0f, 2.0f), kPi / 2);
    EXPECT_FLOAT_EQ(q.x, 0.0f);
    EXPECT_FLOAT_EQ(q.y, 0.0f);
    EXPECT_FLOAT_EQ(q.z, std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(q.w, std::sqrt(0.5f));

    Quaternion r;
    Quaternion::createWithAxisAngle(Vec3(3.0f, 0.0f, 0.0f), kPi, &r);
    EXPECT_FLOAT_EQ(r.x, 1.0f);
    EXPECT_NEAR(r.w, 0.0f, 1e-7f);
}

TEST(Quaternion, NormalizeCases)
{
    Quaternion q(0.0f, 0.0f, 0.0f, 2.0f);
    q.normalize();
    EXPECT_EQ(q.w, 1.0f);

    // The length is sqrt(1 + 4 + 4 + 16) = 5, so each component is divided by 5.
    Quaternion general(1.0f, 2.0f, 2.0f, 4.0f);
    general.normalize();
    EXPECT_FLOAT_EQ(general.x, 0.2f);
    EXPECT_FLOAT_EQ(general.y, 0.4f);
    EXPECT_FLOAT_EQ(general.z, 0.4f);
    EXPECT_FLOAT_EQ(general.w, 0.8f);

    // A length of 1e-7 counts as too small to normalise, so x must not be scaled up to 1.
    Quaternion tiny(1e-7f, 0.0f, 0.0f, 0.0f);
    tiny.normalize();
    EXPECT_EQ(tiny.x, 1e-7f);
}

TEST(MathUtil, MatrixKernelsAllowDstToAliasInputs)
{
    // Both matrices hold small whole numbers, so the sums are exact, and neither is symmetric, so
    // swapping rows and columns would show.
    float a[16];
    float b[16];
    for (int i = 0; i < 16; ++i) {
        a[i] = static_cast<float>(i + 1);
        b[i] = static_cast<float>((i * 7) % 5 - 2);
    }
    float expected[16];
    MathUtil::multiplyMatrix(a, b, expected);
    // Column-major product: (r, c) = sum over k of a(r, k) b(k, c).
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a[k * 4 + r] * b[c * 4 + k];
            }
            EXPECT_FLOAT_EQ(expected[c * 4 + r], sum);
        }
    }
    float aliased[16];
    std::copy(a, a + 16, aliased);
    MathUtil::multiplyMatrix(aliased, b, aliased);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(aliased[i], expected[i]);
    }

    float t[16];
    std::copy(a, a + 16, t);
    MathUtil::transposeMatrix(t, t);
    // Transposing swaps index c * 4 + r with r * 4 + c, so 1 pairs with 4 and 14 with 11.
    EXPECT_EQ(t[1], a[4]);
    EXPECT_EQ(t[4], a[1]);
    EXPECT_EQ(t[14], a[11]);

    float scaled[16];
    MathUtil::multiplyMatrix(a, 0.5f, scaled);
    EXPECT_EQ(scaled[15], 8.0f);
}

TEST(MathUtil, VectorKernels)
{
    // Column-major: the diagonal scales by 1, 2 and 3, and elements 12 to 14 hold the translation
    // (10, 20, 30).
    float m[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 10, 20, 30, 1};
    float v[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    MathUtil::transformVec4(m, v, v);
    EXPECT_EQ(v[0], 11.0f);
    EXPECT_EQ(v[1], 22.0f);
    EXPECT_EQ(v[2], 33.0f);
    EXPECT_EQ(v[3], 1.0f);

    float three[3];
    // With w = 0 the translation drops out. The destination has room for three floats, so this
    // overload must not write a fourth.
    MathUtil::transformVec4(m, 1.0f, 1.0f, 1.0f, 0.0f, three);
    EXPECT_EQ(three[0], 1.0f);
    EXPECT_EQ(three[1], 2.0f);
    EXPECT_EQ(three[2], 3.0f);

    float a[3] = {0.0f, 1.0f, 0.0f};
    const float b[3] = {0.0f, 0.0f, 1.0f};
    // Here dst is the first input. Storing a[0] = 1 too early would turn a[1] into 0 * 0 - 1 * 1 =
    // -1.
    MathUtil::crossVec3(a, b, a);
    EXPECT_EQ(a[0], 1.0f);
    EXPECT_EQ(a[1], 0.0f);
    EXPECT_EQ(a[2], 0.0f);
}
