/*
 * Builds, combines, inverts and takes apart 4x4 float matrices. Elements are stored column after
 * column: column i starts at m[i * 4] and the translation sits in m[12] to m[14]. The projection
 * builders leave the destination untouched when their input would divide by zero. Scale and
 * rotation queries share decompose, while the determinant and the inverse share one set of 2x2
 * minors. Products, transposition and vector transforms are handed to MathUtil, often with the
 * same matrix as source and destination.
 */
#include "engine/foundation/Mat4.h"

#include <cmath>
#include <cstring>

#include "engine/foundation/MathUtil.h"

namespace engine {

namespace {
// Smallest axis length or determinant that is divided by. The reciprocal of 2e-37 is 5e36, still
// within float range; much smaller values would overflow to infinity.
constexpr float kMinScale = 2e-37f;
constexpr float kTolerance = 1e-6f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kHalfPi = 1.5707964f;

void setZero(Mat4* dst)
{
    std::memset(dst->m, 0, sizeof(dst->m));
}

// Column i of the upper 3x3.
Vec3 column(const Mat4& mat, int i)
{
    return Vec3(mat.m[i * 4], mat.m[i * 4 + 1], mat.m[i * 4 + 2]);
}

// Quaternion of an orthonormal 3x3 given by its columns xa, ya, za.
Quaternion quaternionFromAxes(const Vec3& xa, const Vec3& ya, const Vec3& za)
{
    Quaternion q;
    // For a rotation this sum equals 4 * w * w. Identity gives 4, so s is 0.25 and w is 1.
    const float trace = xa.x + ya.y + za.z + 1.0f;
    if (trace > kTolerance) {
        const float s = 0.5f / std::sqrt(trace);
        q.w = 0.25f / s;
        q.x = (ya.z - za.y) * s;
        q.y = (za.x - xa.z) * s;
        q.z = (xa.y - ya.x) * s;
    } else if (xa.x > ya.y && xa.x > za.z) {
        const float s = 0.5f / std::sqrt(1.0f + xa.x - ya.y - za.z);
        q.w = (ya.z - za.y) * s;
        q.x = 0.25f / s;
        q.y = (xa.y + ya.x) * s;
        q.z = (za.x + xa.z) * s;
    } else if (ya.y > za.z) {
        const float s = 0.5f / std::sqrt(1.0f + ya.y - xa.x - za.z);
        q.w = (za.x - xa.z) * s;
        q.x = (xa.y + ya.x) * s;
        q.y = 0.25f / s;
        q.z = (za.y + ya.z) * s;
    } else {
        // Also takes ties between y and z; the sum under the root stays well above zero because
        // za.z is the largest diagonal element, or equal to it.
        const float s = 0.5f / std::sqrt(1.0f + za.z - xa.x - ya.y);
        q.w = (xa.y - ya.x) * s;
        q.x = (za.x + xa.z) * s;
        q.y = (za.y + ya.z) * s;
        q.z = 0.25f / s;
    }
    return q;
}

// The 2x2 minors of the first two (a) and last two (b) columns, which the determinant and the inverse share.
struct Minors {
    // Each group runs through the row pairs 01, 02, 03, 12, 13, 23, so a3 uses rows 1 and 2 of the
    // first two columns. Both users depend on this order.
    explicit Minors(const float* m)
        : a0(m[0] * m[5] - m[1] * m[4]), a1(m[0] * m[6] - m[2] * m[4]), a2(m[0] * m[7] - m[3] * m[4]),
          a3(m[1] * m[6] - m[2] * m[5]), a4(m[1] * m[7] - m[3] * m[5]), a5(m[2] * m[7] - m[3] * m[6]),
          b0(m[8] * m[13] - m[9] * m[12]), b1(m[8] * m[14] - m[10] * m[12]), b2(m[8] * m[15] - m[11] * m[12]),
          b3(m[9] * m[14] - m[10] * m[13]), b4(m[9] * m[15] - m[11] * m[13]), b5(m[10] * m[15] - m[11] * m[14])
    {
    }
    // Pairs each minor with the one from the two remaining rows: a0 (rows 0, 1) goes with b5 (rows
    // 2, 3).
    float determinant() const { return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0; }

    const float a0, a1, a2, a3, a4, a5;
    const float b0, b1, b2, b3, b4, b5;
};

} // namespace

const Mat4 Mat4::IDENTITY = Mat4();

// Expects 16 floats in storage order, column after column.
Mat4::Mat4(const float* mat)
{
    std::memcpy(m, mat, sizeof(m));
}

// The field of view is the full vertical angle in degrees.
void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNearPlane,
                             float zFarPlane, Mat4* dst)
{
    const float halfFieldOfView = fieldOfView * kDegreesToRadians * 0.5f;
    // Catches multiples of 180 degrees, where the half angle's tangent is zero or unbounded.
    if (std::fabs(std::fmod(halfFieldOfView, kHalfPi)) < kTolerance) {
        return;
    }
    if (aspectRatio == 0.0f || zFarPlane == zNearPlane) {
        return;
    }
    // A 90 degree view gives 1 / tan(45 degrees) = 1; smaller angles give larger values and so
    // magnify.
    const float focal = 1.0f / std::tan(halfFieldOfView);
    const float depth = zFarPlane - zNearPlane;
    setZero(dst);
    dst->m[0] = (1.0f / aspectRatio) * focal;
    dst->m[5] = focal;
    // With m[14], maps the near plane to -1 and the far plane to 1 after the divide by w. For
    // planes 1 and 3, m[10] is -2 and m[14] is -3: z = -3 gives 6 - 3 = 3, over w = 3.
    dst->m[10] = -(zNearPlane + zFarPlane) / depth;
    // Makes w equal to -z, the distance in front of the camera; m[15] must stay zero for this.
    dst->m[11] = -1.0f;
    dst->m[14] = -2.0f * zFarPlane * zNearPlane / depth;
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top,
                                       float zNearPlane, float zFarPlane, Mat4* dst)
{
    if (left == right || bottom == top || zNearPlane == zFarPlane) {
        return;
    }
    setZero(dst);
    // With m[12], maps left to -1 and right to 1: for 0 to 800 the scale is 0.0025 and the offset
    // -1.
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    dst->m[10] = 2.0f / (zNearPlane - zFarPlane);
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (top + bottom) / (bottom - top);
    dst->m[14] = (zNearPlane + zFarPlane) / (zNearPlane - zFarPlane);
    dst->m[15] = 1.0f;
}

void Mat4::createLookAt(const Vec3& eyePosition, const Vec3& targetPosition, const Vec3& up,
                        Mat4* dst)
{
    const Vec3 upv = up.getNormalized();
    // Points from the target back to the eye, since the camera looks along its negative z axis.
    const Vec3 zaxis = (eyePosition - targetPosition).getNormalized();
    Vec3 xaxis;
    Vec3::cross(upv, zaxis, &xaxis);
    // Needed because up is seldom perpendicular to the view, which makes the cross product shorter
    // than 1. An up parallel to the view gives no usable axis.
    xaxis.normalize();
    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    // The axes go in as rows, the transpose of the camera's own rotation and therefore its
    // inverse.
    dst->m[0] = xaxis.x;
    dst->m[1] = yaxis.x;
    dst->m[2] = zaxis.x;
    dst->m[3] = 0.0f;
    dst->m[4] = xaxis.y;
    dst->m[5] = yaxis.y;
    dst->m[6] = zaxis.y;
    dst->m[7] = 0.0f;
    dst->m[8] = xaxis.z;
    dst->m[9] = yaxis.z;
    dst->m[10] = zaxis.z;
    dst->m[11] = 0.0f;
    // Moves the eye to the origin: from (0, 0, 10) looking at the origin, m[14] is -10, so the
    // target lies 10 units ahead.
    dst->m[12] = -Vec3::dot(xaxis, eyePosition);
    dst->m[13] = -Vec3::dot(yaxis, eyePosition);
    dst->m[14] = -Vec3::dot(zaxis, eyePosition);
    dst->m[15] = 1.0f;
}

void Mat4::createLookAt(float eyePositionX, float eyePositionY, float eyePositionZ,
                        float targetPositionX, float targetPositionY, float targetPositionZ,
                        float upX, float upY, float upZ, Mat4* dst)
{
    createLookAt(Vec3(eyePositionX, eyePositionY, eyePositionZ),
                 Vec3(targetPositionX, targetPositionY, targetPositionZ), Vec3(upX, upY, upZ),
                 dst);
}

// Expects a unit quaternion; other lengths do not give a pure rotation. A quarter turn about z has
// z = w = 0.7071, so zz2 and wz2 are 1 and the first row is 0, -1, 0.
void Mat4::createRotation(const Quaternion& q, Mat4* dst)
{
    const float x2 = q.x + q.x;
    const float y2 = q.y + q.y;
    const float z2 = q.z + q.z;
    const float xx2 = q.x * x2;
    const float yy2 = q.y * y2;
    const float zz2 = q.z * z2;
    const float xy2 = q.x * y2;
    const float xz2 = q.x * z2;
    const float yz2 = q.y * z2;
    const float wx2 = q.w * x2;
    const float wy2 = q.w * y2;
    const float wz2 = q.w * z2;

    *dst = Mat4(1.0f - yy2 - zz2, xy2 - wz2, xz2 + wy2, 0.0f,
                xy2 + wz2, 1.0f - xx2 - zz2, yz2 - wx2, 0.0f,
                xz2 - wy2, yz2 + wx2, 1.0f - xx2 - yy2, 0.0f,
                0.0f, 0.0f, 0.0f, 1.0f);
}

// Any output may be null. Translation and scale are written even when the result is false, which
// happens only if a rotation is wanted and an axis has almost no length.
bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const
{
    if (translation) {
        *translation = Vec3(m[12], m[13], m[14]);
    }
    if (!scale && !rotation) {
        return true;
    }

    Vec3 xaxis = column(*this, 0);
    Vec3 yaxis = column(*this, 1);
    Vec3 zaxis = column(*this, 2);
    // The scale is the length of each column, so shear is not separated out.
    const float scaleX = std::sqrt(Vec3::dot(xaxis, xaxis));
    const float scaleY = std::sqrt(Vec3::dot(yaxis, yaxis));
    float scaleZ = std::sqrt(Vec3::dot(zaxis, zaxis));
    // A mirroring matrix is read as a negative z scale.
    if (determinant() < 0.0f) {
        // For example, a scale of (-2, 1, 1) comes back as (2, 1, -1) with a half turn about y.
        scaleZ = -scaleZ;
    }
    if (scale) {
        *scale = Vec3(scaleX, scaleY, scaleZ);
    }
    if (!rotation) {
        return true;
    }

    if (scaleX < kMinScale || scaleY < kMinScale || std::fabs(scaleZ) < kMinScale) {
        return false;
    }
    xaxis *= 1.0f / scaleX;
    yaxis *= 1.0f / scaleY;
    // A negative scaleZ also reverses this axis, turning the mirrored set into the proper rotation
    // quaternionFromAxes needs.
    zaxis *= 1.0f / scaleZ;
    *rotation = quaternionFromAxes(xaxis, yaxis, zaxis);
    return true;
}

void Mat4::getScale(Vec3* scale) const
{
    decompose(scale, nullptr, nullptr);
}

// On false the rotation is left as it was.
bool Mat4::getRotation(Quaternion* rotation) const
{
    return decompose(nullptr, rotation, nullptr);
}

float Mat4::determinant() const
{
    return Minors(m).determinant();
}

// Divides the adjugate by the determinant. Returns false and leaves the matrix unchanged when the
// determinant is too close to zero.
bool Mat4::inverse()
{
    const Minors minors(m);
    const float a0 = minors.a0, a1 = minors.a1, a2 = minors.a2, a3 = minors.a3, a4 = minors.a4, a5 = minors.a5;
    const float b0 = minors.b0, b1 = minors.b1, b2 = minors.b2, b3 = minors.b3, b4 = minors.b4, b5 = minors.b5;
    const float det = minors.determinant();
    if (std::fabs(det) <= kMinScale) {
        return false;
    }

    // Built apart from m because every element still needs the old values. For a uniform scale of
    // 2, the first is 2 * 2 = 4 and the determinant 8, giving 0.5.
    const float adjugate[16] = {
        m[5] * b5 - m[6] * b4 + m[7] * b3,
        -m[1] * b5 + m[2] * b4 - m[3] * b3,
        m[13] * a5 - m[14] * a4 + m[15] * a3,
        -m[9] * a5 + m[10] * a4 - m[11] * a3,
        -m[4] * b5 + m[6] * b2 - m[7] * b1,
        m[0] * b5 - m[2] * b2 + m[3] * b1,
        -m[12] * a5 + m[14] * a2 - m[15] * a1,
        m[8] * a5 - m[10] * a2 + m[11] * a1,
        m[4] * b4 - m[5] * b2 + m[7] * b0,
        -m[0] * b4 + m[1] * b2 - m[3] * b0,
        m[12] * a4 - m[13] * a2 + m[15] * a0,
        -m[8] * a4 + m[9] * a2 - m[11] * a0,
        -m[4] * b3 + m[5] * b1 - m[6] * b0,
        m[0] * b3 - m[1] * b1 + m[2] * b0,
        -m[12] * a3 + m[13] * a1 - m[14] * a0,
        m[8] * a3 - m[9] * a1 + m[10] * a0,
    };
    MathUtil::multiplyMatrix(adjugate, 1.0f / det, m);
    return true;
}

// A matrix that cannot be inverted comes back as an unchanged copy, with no sign of failure.
Mat4 Mat4::getInversed() const
{
    Mat4 mat(*this);
    mat.inverse();
    return mat;
}

void Mat4::transpose()
{
    MathUtil::transposeMatrix(m, m);
}

void Mat4::multiply(const Mat4& mat)
{
    // The destination is also the left operand, so MathUtil::multiplyMatrix must allow that
    // overlap.
    multiply(*this, mat, this);
}

void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* dst)
{
    MathUtil::multiplyMatrix(m1.m, m2.m, dst->m);
}

// A w of 1 includes the translation and 0 leaves it out. The resulting w is dropped without
// dividing by it.
void Mat4::transformVector(float x, float y, float z, float w, Vec3* dst) const
{
    float out[3];
    MathUtil::transformVec4(m, x, y, z, w, out);
    *dst = Vec3(out[0], out[1], out[2]);
}

void Mat4::transformVector(const Vec3& vector, Vec3* dst) const
{
    // Treats the vector as a direction: with w = 0 the translation has no effect.
    transformVector(vector.x, vector.y, vector.z, 0.0f, dst);
}

void Mat4::transformVector(Vec4* vector) const
{
    // Source and destination are the same object, which works because the overload copies its
    // input first and writes the result last.
    transformVector(*vector, vector);
}

void Mat4::transformVector(const Vec4& vector, Vec4* dst) const
{
    const float in[4] = {vector.x, vector.y, vector.z, vector.w};
    float out[4];
    MathUtil::transformVec4(m, in, out);
    *dst = Vec4(out[0], out[1], out[2], out[3]);
}

} // namespace engine
