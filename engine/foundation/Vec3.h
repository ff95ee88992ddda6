// engine::Vec3: a 3D point or vector of floats (positions, rotation angles, directions).
#pragma once

namespace engine {

class Vec3 {
public:
    float x;
    float y;
    float z;

    constexpr Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}

    Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    Vec3 operator-() const { return Vec3(-x, -y, -z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    Vec3& operator+=(const Vec3& v);
    Vec3& operator-=(const Vec3& v);
    Vec3& operator*=(float s);

    float dot(const Vec3& other) const { return dot(*this, other); }
    static float dot(const Vec3& a, const Vec3& b);
    // dst = a x b (right-handed); dst may alias a or b.
    static void cross(const Vec3& a, const Vec3& b, Vec3* dst);
    // dst = a - b.
    static void subtract(const Vec3& a, const Vec3& b, Vec3* dst);

    // Scales to length 1 in place; a unit or (near) zero vector is left as it is.
    void normalize();
    Vec3 getNormalized() const;
};

} // namespace engine
