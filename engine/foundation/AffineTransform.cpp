/*
 * Applies, combines and inverts 2D affine transforms stored as six floats. All the functions share
 * one convention, x' = a*x + c*y + tx and y' = b*x + d*y + ty, so a change of sign or order in one
 * must be made in the others.
 */
#include "engine/foundation/AffineTransform.h"

#include <algorithm>

namespace engine {

Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t)
{
    // Summed in double and rounded to float once, at the end.
    const double x = static_cast<double>(t.a) * point.x + static_cast<double>(t.c) * point.y + t.tx;
    const double y = static_cast<double>(t.b) * point.x + static_cast<double>(t.d) * point.y + t.ty;
    return Vec2(static_cast<float>(x), static_cast<float>(y));
}

Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t)
{
    // A rotation can make any corner the extreme one, so all four are mapped and the result is
    // their upright bounding box, which may be larger than the turned shape.
    const Vec2 corners[4] = {
        PointApplyAffineTransform(Vec2(rect.getMinX(), rect.getMinY()), t),
        PointApplyAffineTransform(Vec2(rect.getMaxX(), rect.getMinY()), t),
        PointApplyAffineTransform(Vec2(rect.getMinX(), rect.getMaxY()), t),
        PointApplyAffineTransform(Vec2(rect.getMaxX(), rect.getMaxY()), t),
    };
    const float minX = std::min({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
    const float maxX = std::max({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
    const float minY = std::min({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    const float maxY = std::max({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// The result applies t1 first, then t2: moving by 1 and then scaling by 2 gives tx = 2.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2)
{
    return {t1.a * t2.a + t1.b * t2.c,
            t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,
            t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx,
            t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

AffineTransform AffineTransformInvert(const AffineTransform& t)
{
    const float determinant = t.a * t.d - t.b * t.c;
    // A transform that flattens the plane has no inverse and comes back unchanged.
    if (determinant == 0.0f) {
        return t;
    }
    const float k = 1.0f / determinant;
    return {t.d * k, -t.b * k, -t.c * k, t.a * k,
            k * (t.c * t.ty - t.d * t.tx), k * (t.b * t.tx - t.a * t.ty)};
}

// Reads a column-major 4x4 matrix: x axis at 0, y axis at 4, translation at 12. Everything about z
// is dropped.
void GLToCGAffine(const float* m, AffineTransform* t)
{
    *t = {m[0], m[1], m[4], m[5], m[12], m[13]};
}

} // namespace engine
