// engine::AffineTransform: the 2D form of a node transform, (x, y) -> (a x + c y + tx, b x + d y + ty).
#pragma once

#include "engine/foundation/Geometry.h"
#include "engine/foundation/Vec2.h"

namespace engine {

struct AffineTransform {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;
    float tx = 0.0f;
    float ty = 0.0f;
};

// Computed in double precision, rounded to float.
Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t);
// The axis-aligned box around the four transformed corners.
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t);
// t1 first, then t2.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
// A singular transform (zero determinant) comes back unchanged.
AffineTransform AffineTransformInvert(const AffineTransform& t);
// The 2D part of a column-major 4x4 matrix.
void GLToCGAffine(const float* m, AffineTransform* t);

} // namespace engine
