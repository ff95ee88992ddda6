/*
 * Implements the 2D vector arithmetic, length, angle and line-crossing maths. The compound
 * operators and normalize() work in place, while the const methods leave the vector alone and
 * answer new values. getAngle() goes through getNormalized(), which copies the vector and runs
 * normalize() on the copy.
 */
#include "engine/foundation/Vec2.h"

#include <cfloat>
#include <cmath>

namespace engine {

namespace {
// Below this length a vector has no usable direction.
constexpr float kMinNormalizeLength = 2e-37f;
}

Vec2& Vec2::operator+=(const Vec2& v)
{
    x += v.x;
    y += v.y;
    return *this;
}

Vec2& Vec2::operator-=(const Vec2& v)
{
    x -= v.x;
    y -= v.y;
    return *this;
}

Vec2& Vec2::operator*=(float s)
{
    x *= s;
    y *= s;
    return *this;
}

float Vec2::distance(const Vec2& other) const
{
    return (other - *this).length();
}

float Vec2::length() const
{
    return std::sqrt(x * x + y * y);
}

void Vec2::normalize()
{
    float n = x * x + y * y;
    if (n == 1.0f) {
        return;
    }
    n = std::sqrt(n);
    // Catches the zero vector, which would divide by zero below, and tiny ones: components near
    // 1e-25 already square to 0 in float.
    if (n < kMinNormalizeLength) {
        return;
    }
    n = 1.0f / n;
    x *= n;
    y *= n;
}

Vec2 Vec2::getNormalized() const
{
    Vec2 v(*this);
    v.normalize();
    return v;
}

bool Vec2::equals(const Vec2& other) const
{
    return std::fabs(x - other.x) < FLT_EPSILON && std::fabs(y - other.y) < FLT_EPSILON;
}

float Vec2::getAngle(const Vec2& other) const
{
    const Vec2 a = getNormalized();
    const Vec2 b = other.getNormalized();
    // Cross and dot product stand for sine and cosine: (1,0) to (0,1) gives 1 and 0, so atan2
    // answers pi/2.
    const float angle = std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
    if (std::fabs(angle) < FLT_EPSILON) {
        return 0.0f;
    }
    return angle;
}

Vec2 Vec2::rotateByAngle(const Vec2& pivot, float angle) const
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float dx = x - pivot.x;
    const float dy = y - pivot.y;
    return Vec2(pivot.x + c * dx - s * dy, pivot.y + s * dx + c * dy);
}

bool Vec2::isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D, float* S,
                           float* T)
{
    if (A == B || C == D) {
        return false;
    }
    const float denom = (B.x - A.x) * (D.y - C.y) - (D.x - C.x) * (B.y - A.y);
    if (denom == 0.0f) {
        return false;
    }
    // For A(0,0), B(2,0), C(1,-1), D(1,1) denom is 4 and both S and T are 2/4 = 0.5. Values
    // outside 0 to 1 lie beyond the segment's ends.
    if (S) {
        *S = ((D.x - C.x) * (A.y - C.y) - (A.x - C.x) * (D.y - C.y)) / denom;
    }
    if (T) {
        *T = ((B.x - A.x) * (A.y - C.y) - (A.x - C.x) * (B.y - A.y)) / denom;
    }
    return true;
}

} // namespace engine
