// engine::Quaternion: a rotation in 3D as (x, y, z, w), the identity by default.
#pragma once

#include "engine/foundation/Vec3.h"

namespace engine {

class Quaternion {
public:
    float x;
    float y;
    float z;
    float w;

    constexpr Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    // Rotation by the angle (radians) about the axis; the axis need not be unit length.
    Quaternion(const Vec3& axis, float angle);

    static void createWithAxisAngle(const Vec3& axis, float angle, Quaternion* dst);

    // Scales to unit length; a unit or (near) zero quaternion is left as it is.
    void normalize();
};

} // namespace engine
