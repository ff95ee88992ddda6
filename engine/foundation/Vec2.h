// engine::Vec2: a 2D point or vector of floats, with the distance, angle and line tests the scene code needs.
#pragma once

namespace engine {

class Vec2 {
public:
    float x;
    float y;

    constexpr Vec2() : x(0.0f), y(0.0f) {}
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}

    Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
    Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
    Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    Vec2& operator+=(const Vec2& v);
    Vec2& operator-=(const Vec2& v);
    Vec2& operator*=(float s);
    // Exact comparison; use equals() for the tolerant one.
    bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vec2& v) const { return !(*this == v); }

    // Euclidean distance to another point.
    float distance(const Vec2& other) const;
    // Euclidean length.
    float length() const;
    // Scales to length 1 in place; a unit or (near) zero vector is left as it is.
    void normalize();
    Vec2 getNormalized() const;
    // Both components within the float epsilon.
    bool equals(const Vec2& other) const;
    // Signed angle in radians, counter-clockwise from this vector to the other; tiny angles give 0.
    float getAngle(const Vec2& other) const;
    // This point turned counter-clockwise about the pivot by the angle in radians.
    Vec2 rotateByAngle(const Vec2& pivot, float angle) const;

    // Whether the infinite lines A-B and C-D meet; S and T (when given) receive the positions on A-B
    // and C-D. False for degenerate or parallel lines, which leave S and T untouched.
    static bool isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D,
                                float* S = nullptr, float* T = nullptr);
};

} // namespace engine
