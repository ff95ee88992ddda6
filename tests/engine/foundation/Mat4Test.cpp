/*
 * Checks the 4x4 matrix against values worked out by hand, element by element in stored order,
 * where the first four floats are the first column and elements 12 to 14 the translation. Many
 * builders are handed a matrix filled with marker values, so an element left unwritten, or written
 * despite bad input, shows up. Computed values get a small tolerance, while refused input,
 * aliasing and matching overloads are compared bit by bit. The decomposition tests build their
 * matrices with the same builders and multiply that earlier tests check alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/foundation/Mat4.h"

using engine::Mat4;
using engine::Quaternion;
using engine::Vec3;
using engine::Vec4;

namespace {

const float kPi = 3.14159265358979f;

// The array is taken by reference to exactly 16 floats, so an array of another length does not
// compile. A tolerance of 0 asks for equal values, though 0 and -0 still count as equal.
void expectMatNear(const Mat4& actual, const float (&expected)[16], float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected[i], tolerance) << "element " << i;
    }
}

// Stricter than a tolerance of 0: it also tells 0 from -0. It suits results that must be untouched
// or come from the very same arithmetic.
void expectSameBits(const Mat4& a, const Mat4& b)
{
    EXPECT_EQ(std::memcmp(a.m, b.m, sizeof(a.m)), 0);
}

// A matrix whose every element is distinct, to see what a builder overwrites.
Mat4 sentinel()
{
    float values[16];
    // The values run from 100 to 115, far from what the builders are expected to write, so a
    // leftover cannot pass for a result.
    for (int i = 0; i < 16; ++i) {
        values[i] = 100.0f + static_cast<float>(i);
    }
    return Mat4(values);
}

// Quaternions q and -q are the same rotation.
void expectSameRotation(const Quaternion& a, const Quaternion& b)
{
    // A negative dot product means the two lie on opposite sides, so b is negated first: (0, 0, 0,
    // 1) against (0, 0, 0, -1) gives -1 and then matches.
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    const float sign = dot < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, sign * b.x, 1e-5f);
    EXPECT_NEAR(a.y, sign * b.y, 1e-5f);
    EXPECT_NEAR(a.z, sign * b.z, 1e-5f);
    EXPECT_NEAR(a.w, sign * b.w, 1e-5f);
}

Mat4 scaling(float x, float y, float z)
{
    return Mat4(x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1);
}

} // namespace

TEST(Mat4, ConstructorsAndLayout)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    expectMatNear(Mat4(), identity, 0.0f);
    expectMatNear(Mat4::IDENTITY, identity, 0.0f);

    // Row by row in, column-major stored.
    const Mat4 rows(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // The 2 given second belongs to row 0, column 1, and so is stored at index 4.
    const float columns[16] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
    expectMatNear(rows, columns, 0.0f);

    // The array constructor takes the stored order as it is and does not transpose.
    expectMatNear(Mat4(columns), columns, 0.0f);
}

TEST(Mat4, CreatePerspectiveKnownValues)
{
    Mat4 m = sentinel();
    Mat4::createPerspective(90.0f, 2.0f, 1.0f, 3.0f, &m);
    // tan(45 degrees) = 1; depth terms -(1 + 3) / 2 and -2 * 3 * 1 / 2.
    const float expected[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0};
    expectMatNear(m, expected);

    Mat4::createPerspective(60.0f, 1.0f, 0.5f, 100.0f, &m);
    // Half of 60 degrees is pi / 6, and f is about 1.732. With an aspect of 1 it appears twice;
    // the depth terms are -(100 + 0.5) / 99.5 and -2 * 100 * 0.5 / 99.5.
    const float f = 1.0f / std::tan(kPi / 6);
    const float expected60[16] = {f, 0, 0, 0, 0, f, 0, 0, 0, 0, -100.5f / 99.5f, -1,
                                  0, 0, -100.0f / 99.5f, 0};
    expectMatNear(m, expected60);
}

TEST(Mat4, CreatePerspectiveDegenerateWritesNothing)
{
    struct Case {
        float fov, aspect, zNear, zFar;
    };
    // Half of 180 degrees has no tangent, and halves of 0 and 360 have a tangent of zero to divide
    // by. With pi rounded to float, the tangent for 360 is about 9e-8 instead of 0, so an exact
    // test for zero would miss it. A zero aspect and equal depth planes divide by zero as well.
    const Case cases[] = {
        {180.0f, 1.5f, 1.0f, 100.0f},
        {0.0f, 1.5f, 1.0f, 100.0f},
        {360.0f, 1.5f, 1.0f, 100.0f},
        {60.0f, 0.0f, 1.0f, 100.0f},
        {60.0f, 1.5f, 5.0f, 5.0f},
    };
    for (const Case& c : cases) {
        Mat4 m = sentinel();
        Mat4::createPerspective(c.fov, c.aspect, c.zNear, c.zFar, &m);
        SCOPED_TRACE(c.fov);
        expectSameBits(m, sentinel());
    }
}

TEST(Mat4, CreateOrthographicOffCenterKnownValues)
{
    Mat4 m = sentinel();
    Mat4::createOrthographicOffCenter(0.0f, 4.0f, 0.0f, 2.0f, -1.0f, 1.0f, &m);
    // The scales are 2 / 4, 2 / 2 and -2 / 2. The offsets are -(4 + 0) / 4 = -1, -(2 + 0) / 2 = -1
    // and 0 for the depth range centred on zero.
    const float expected[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    expectMatNear(m, expected);

    // The box's corners land on the corners of the unit cube.
    Vec4 corner(4.0f, 2.0f, -1.0f, 1.0f);
    m.transformVector(&corner);
    EXPECT_FLOAT_EQ(corner.x, 1.0f);
    EXPECT_FLOAT_EQ(corner.y, 1.0f);
    EXPECT_FLOAT_EQ(corner.z, 1.0f);
    EXPECT_FLOAT_EQ(corner.w, 1.0f);

    Mat4 offCenter;
    Mat4::createOrthographicOffCenter(-3.0f, 5.0f, 10.0f, 20.0f, 2.0f, 6.0f, &offCenter);
    // The box is 8 wide, 10 high and 4 deep: scales 2 / 8, 2 / 10 and -2 / 4, offsets -(5 - 3) / 8
    // = -0.25, -(20 + 10) / 10 = -3 and -(6 + 2) / 4 = -2.
    const float expected2[16] = {0.25f, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, -0.5f, 0, -0.25f, -3, -2, 1};
    expectMatNear(offCenter, expected2);
}

TEST(Mat4, CreateOrthographicOffCenterEmptyBoxWritesNothing)
{
    // Each box is flat in one direction only: width, height, then depth. A check left out for one
    // of them would divide by zero there.
    const float boxes[][6] = {
        {1, 1, 0, 2, -1, 1},
        {0, 4, 3, 3, -1, 1},
        {0, 4, 0, 2, 7, 7},
    };
    for (const auto& b : boxes) {
        Mat4 m = sentinel();
        Mat4::createOrthographicOffCenter(b[0], b[1], b[2], b[3], b[4], b[5], &m);
        expectSameBits(m, sentinel());
    }
}

TEST(Mat4, CreateLookAtKnownValues)
{
    Mat4 m = sentinel();
    // Eye on +x looking at the origin: view x is world -z, view z is world +x.
    Mat4::createLookAt(Vec3(3, 0, 0), Vec3(0, 0, 0), Vec3(0, 5, 0), &m);
    // The up vector has length 5, yet the axes come out with length 1. The -3 puts the world
    // origin three units in front of the eye, which looks along negative view z.
    const float expected[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -3, 1};
    expectMatNear(m, expected);

    Vec3 target;
    m.transformVector(0, 0, 0, 1, &target);
    EXPECT_NEAR(target.x, 0.0f, 1e-6f);
    EXPECT_NEAR(target.y, 0.0f, 1e-6f);
    EXPECT_NEAR(target.z, -3.0f, 1e-6f);

    Mat4 nine = sentinel();
    Mat4::createLookAt(3, 0, 0, 0, 0, 0, 0, 5, 0, &nine);
    expectSameBits(nine, m);

    Mat4 shifted;
    Mat4::createLookAt(Vec3(1, 2, 5), Vec3(1, 2, 0), Vec3(0, 1, 0), &shifted);
    // The eye already looks down world -z with y up, so nothing turns and only the negated eye
    // position remains.
    const float expectedShifted[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -5, 1};
    expectMatNear(shifted, expectedShifted);
}

TEST(Mat4, CreateRotationKnownValues)
{
    // The sine and cosine of 45 degrees, half the angle, so each quaternion built from h is a
    // quarter turn.
    const float h = std::sqrt(0.5f);
    Mat4 aboutZ = sentinel();
    Mat4::createRotation(Quaternion(0, 0, h, h), &aboutZ);
    const float expectedZ[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    expectMatNear(aboutZ, expectedZ);

    Mat4 aboutX;
    Mat4::createRotation(Quaternion(h, 0, 0, h), &aboutX);
    const float expectedX[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
    expectMatNear(aboutX, expectedX);

    // 120 degrees about (1, 1, 1) cycles the axes x -> y -> z.
    Mat4 cycle;
    Mat4::createRotation(Quaternion(Vec3(1, 1, 1), 2 * kPi / 3), &cycle);
    // The first column (0, 1, 0) is where x goes. The axis passed in has length sqrt(3), and the
    // result is still a pure rotation.
    const float expectedCycle[16] = {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    expectMatNear(cycle, expectedCycle);
}

TEST(Mat4, TranslationAndTransformVector)
{
    Mat4 t = sentinel();
    Mat4::createTranslation(1, 2, 3, &t);
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    expectMatNear(t, expected, 0.0f);

    Vec3 point;
    t.transformVector(10, 20, 30, 1, &point);
    EXPECT_EQ(point.x, 11.0f);
    EXPECT_EQ(point.y, 22.0f);
    EXPECT_EQ(point.z, 33.0f);

    // A direction is not moved.
    Vec3 direction;
    t.transformVector(Vec3(10, 20, 30), &direction);
    EXPECT_EQ(direction.x, 10.0f);
    EXPECT_EQ(direction.y, 20.0f);
    EXPECT_EQ(direction.z, 30.0f);

    const Mat4 general(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    Vec4 out;
    general.transformVector(Vec4(1, 0, -1, 2), &out);
    // Row 0 is (1, 2, 3, 4), and its product with (1, 0, -1, 2) is 1 + 0 - 3 + 8 = 6. Small whole
    // numbers are exact in a float, so no tolerance is needed.
    EXPECT_EQ(out.x, 1 - 3 + 8.0f);
    EXPECT_EQ(out.y, 5 - 7 + 16.0f);
    EXPECT_EQ(out.z, 9 - 11 + 24.0f);
    EXPECT_EQ(out.w, 13 - 15 + 32.0f);
}

TEST(Mat4, MultiplyOrderAndAliasing)
{
    Mat4 translate;
    Mat4::createTranslation(5, 0, 0, &translate);
    const Mat4 scale = scaling(2, 2, 2);

    // translate * scale: scale first, then move.
    Mat4 ts = translate;
    // The argument goes on the right: x = 1 * 2 + 5 = 7. The other order below gives (1 + 5) * 2 =
    // 12.
    ts.multiply(scale);
    Vec3 p;
    ts.transformVector(1, 1, 1, 1, &p);
    EXPECT_EQ(p.x, 7.0f);
    EXPECT_EQ(p.y, 2.0f);

    Mat4 st;
    Mat4::multiply(scale, translate, &st);
    st.transformVector(1, 1, 1, 1, &p);
    EXPECT_EQ(p.x, 12.0f);

    Mat4 aliased = scale;
    // The result overwrites the left operand, so no element may be stored while the old ones are
    // still needed.
    Mat4::multiply(aliased, translate, &aliased);
    expectSameBits(aliased, st);
}

TEST(Mat4, DeterminantAndTranspose)
{
    EXPECT_FLOAT_EQ(scaling(2, 3, 4).determinant(), 24.0f);
    EXPECT_FLOAT_EQ(Mat4(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1).determinant(), -1.0f);
    // Expanding along the last row gives 5 * 18 - 1 * 1 = 89. Here the element off the diagonal
    // counts too.
    EXPECT_FLOAT_EQ(Mat4(2, 1, 0, 0, 1, 3, 1, 0, 0, 1, 4, 1, 1, 0, 0, 5).determinant(), 89.0f);

    Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    m.transpose();
    const float expected[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    expectMatNear(m, expected, 0.0f);
}

TEST(Mat4, InverseOfGeneralMatrix)
{
    const Mat4 m(2, 1, 0, 0, 1, 3, 1, 0, 0, 1, 4, 1, 1, 0, 0, 5);
    Mat4 inv = m;
    ASSERT_TRUE(inv.inverse());
    Mat4 product;
    Mat4::multiply(m, inv, &product);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    expectMatNear(product, identity);
    // Both ways to invert must agree to the last bit, and getInversed leaves its own matrix alone.
    expectSameBits(m.getInversed(), inv);

    // The inverse of a translation moves back.
    Mat4 t;
    Mat4::createTranslation(1, -2, 3, &t);
    const float back[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 2, -3, 1};
    expectMatNear(t.getInversed(), back);
}

TEST(Mat4, InverseOfSingularMatrixLeavesItUnchanged)
{
    // Second column all zero.
    Mat4 singular(1, 0, 3, 4, 5, 0, 7, 8, 9, 0, 11, 12, 13, 0, 15, 16);
    const Mat4 before = singular;
    EXPECT_FALSE(singular.inverse());
    expectSameBits(singular, before);
    // getInversed returns no success flag: for a singular matrix it gives back an equal copy. A
    // caller who must know has to use inverse().
    expectSameBits(before.getInversed(), before);
}

TEST(Mat4, DecomposeRoundTrip)
{
    const Quaternion rotation(Vec3(1, 2, 3), 0.7f);
    Mat4 r;
    Mat4::createRotation(rotation, &r);
    Mat4 m;
    Mat4::createTranslation(4, 5, 6, &m);
    // The order is translation * rotation * scale. Each of the first three columns is then a
    // rotation axis times its scale, so its length gives the scale back.
    m.multiply(r);
    m.multiply(scaling(2, 3, 4));

    Vec3 scale;
    // All zeros is no rotation, so the comparison below fails if decompose leaves q unwritten.
    Quaternion q(0, 0, 0, 0);
    Vec3 translation;
    ASSERT_TRUE(m.decompose(&scale, &q, &translation));
    EXPECT_NEAR(scale.x, 2.0f, 1e-5f);
    EXPECT_NEAR(scale.y, 3.0f, 1e-5f);
    EXPECT_NEAR(scale.z, 4.0f, 1e-5f);
    expectSameRotation(q, rotation);
    EXPECT_EQ(translation.x, 4.0f);
    EXPECT_EQ(translation.y, 5.0f);
    EXPECT_EQ(translation.z, 6.0f);

    Vec3 onlyScale;
    m.getScale(&onlyScale);
    EXPECT_NEAR(onlyScale.y, 3.0f, 1e-5f);
    Quaternion onlyRotation;
    ASSERT_TRUE(m.getRotation(&onlyRotation));
    expectSameRotation(onlyRotation, rotation);
}

TEST(Mat4, DecomposeHalfTurnsUseEachDiagonalBranch)
{
    // Near a half turn the trace vanishes and the largest diagonal element picks the formula:
    // (3, 2, 1) leads with x, (1, 3, 2) with y, (1, 2, 3) with z.
    const Vec3 axes[] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1),
                         Vec3(3, 2, 1), Vec3(1, 3, 2), Vec3(1, 2, 3)};
    // At 0.0005 short of a half turn, w is about 0.00025, well above the 1e-5 tolerance, so a w
    // with the wrong sign relative to the axis part fails. The negative angle swaps that relation.
    const float angles[] = {kPi, kPi - 0.0005f, -(kPi - 0.0005f)};
    for (const Vec3& axis : axes) {
        for (float angle : angles) {
            SCOPED_TRACE(testing::Message() << axis.x << axis.y << axis.z << " " << angle);
            const Quaternion expected(axis, angle);
            Mat4 m;
            Mat4::createRotation(expected, &m);
            Quaternion q;
            ASSERT_TRUE(m.getRotation(&q));
            expectSameRotation(q, expected);
        }
    }
}

TEST(Mat4, DecomposeMirrorAndDegenerateScale)
{
    Vec3 scale;
    Quaternion q;
    ASSERT_TRUE(scaling(2, 3, -4).decompose(&scale, &q, nullptr));
    EXPECT_FLOAT_EQ(scale.z, -4.0f);
    expectSameRotation(q, Quaternion());

    Mat4 flat = scaling(0, 3, 4);
    // Element 12 is the x translation. It shows below that translation and scale are still written
    // when decompose returns false, which it does because a zero-length column gives no rotation
    // axis.
    flat.m[12] = 7.0f;
    Vec3 translation;
    EXPECT_FALSE(flat.decompose(&scale, &q, &translation));
    EXPECT_EQ(translation.x, 7.0f);
    EXPECT_EQ(scale.x, 0.0f);
    EXPECT_FALSE(flat.getRotation(&q));
    // Without a rotation the scale alone is fine.
    EXPECT_TRUE(flat.decompose(&scale, nullptr, nullptr));
}
