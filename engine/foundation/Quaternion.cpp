/*
 * Turns an axis and an angle into a rotation quaternion and rescales quaternions to unit length.
 */
#include "engine/foundation/Quaternion.h"

#include <cmath>

namespace engine {

namespace {
constexpr float kQuaternionTolerance = 1e-6f;
}

Quaternion::Quaternion(const Vec3& axis, float angle)
{
    createWithAxisAngle(axis, angle, this);
}

void Quaternion::createWithAxisAngle(const Vec3& axis, float angle, Quaternion* dst)
{
    // Sine and cosine take half the angle, so a turn of pi about z gives about (0, 0, 1, 0).
    const float half = angle * 0.5f;
    const float s = std::sin(half);
    const Vec3 n = axis.getNormalized();
    dst->x = n.x * s;
    dst->y = n.y * s;
    dst->z = n.z * s;
    dst->w = std::cos(half);
}

void Quaternion::normalize()
{
    float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f) {
        return;
    }
    n = std::sqrt(n);
    // n is the length by now; dividing by one this small would magnify rounding noise.
    if (n < kQuaternionTolerance) {
        return;
    }
    n = 1.0f / n;
    x *= n;
    y *= n;
    z *= n;
    w *= n;
}

} // namespace engine
