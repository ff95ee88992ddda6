/*
 * Does 3D vector arithmetic in place through the operators and normalize(), while dot() returns
 * its value and cross() and subtract() write through a dst that must not be null.
 */
#include "engine/foundation/Vec3.h"

#include <cmath>

#include "engine/foundation/MathUtil.h"

namespace engine {

namespace {
// Below this length a vector has no usable direction.
constexpr float kMinNormalizeLength = 2e-37f;
}

Vec3& Vec3::operator+=(const Vec3& v)
{
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
}

Vec3& Vec3::operator-=(const Vec3& v)
{
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
}

Vec3& Vec3::operator*=(float s)
{
    x *= s;
    y *= s;
    z *= s;
    return *this;
}

float Vec3::dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void Vec3::cross(const Vec3& a, const Vec3& b, Vec3* dst)
{
    // Both operands are copied to arrays and the result lands in out first, so *dst is written
    // only after a and b have been read.
    const float av[3] = {a.x, a.y, a.z};
    const float bv[3] = {b.x, b.y, b.z};
    float out[3];
    MathUtil::crossVec3(av, bv, out);
    *dst = Vec3(out[0], out[1], out[2]);
}

void Vec3::subtract(const Vec3& a, const Vec3& b, Vec3* dst)
{
    *dst = a - b;
}

void Vec3::normalize()
{
    float n = x * x + y * y + z * z;
    if (n == 1.0f) {
        return;
    }
    n = std::sqrt(n);
    // Stops the zero vector here, before the division below.
    if (n < kMinNormalizeLength) {
        return;
    }
    n = 1.0f / n;
    x *= n;
    y *= n;
    z *= n;
}

Vec3 Vec3::getNormalized() const
{
    Vec3 v(*this);
    v.normalize();
    return v;
}

} // namespace engine
