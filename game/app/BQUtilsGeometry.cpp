// BQUtils: range ellipses, points on ellipses, touch rectangles, anchors and the figure-eight hover.
#include "game/app/BQUtils.h"

#include "engine/foundation/MathUtil.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

#include <cmath>

using engine::Vec2;

namespace {

// Tests points against range ellipses, finds points on ellipses and fits touch areas and markers,
// all without stored state. A range is the full width of its ellipse, not a radius, and the range
// functions get the matching height from one helper before they hand over to the general ellipse
// functions. Heights come before widths in the parameter lists. The hover is the one part that
// acts on a node: an optional entry runs once, then a callback starts a loop that does not end.
constexpr float kRangeHeightFactor = 0.7f;
constexpr float kMarkerMargin = 40.0f;
constexpr double kPi = 3.14159265358979323846;

// The product is cut, not rounded: a width of 101 gives 70.7 and so a height of 70.
int rangeHeight(int width)
{
    return engine::truncateSaturated<int>(static_cast<float>(width) * kRangeHeightFactor);
}

// Both truncations happen before the test: a range of 199.9 gives 199 x 139. A range from the data may be anything.
bool isInRangeEllipse(const Vec2& point, const Vec2& centre, float range)
{
    const int width = engine::truncateSaturated<int>(range);
    return BQUtils::isInEllipse(point, rangeHeight(width), width, centre);
}

// Both control points share one x and mirror each other in y. With a zero end the curve returns to
// its start as a closed loop on the sx side, reaching 0.75 of sx: 75 for an sx of 100.
engine::BezierBy* loopHalf(float duration, const Vec2& end, float sx, float sy)
{
    engine::BezierConfig config;
    config.endPosition = end;
    config.controlPoint1 = Vec2(sx, sy);
    config.controlPoint2 = Vec2(sx, -sy);
    return engine::BezierBy::create(duration, config);
}

// Each half ends where it began, so repeating the pair does not drift. One full figure takes twice
// the duration.
void runLemniscateLoop(engine::Node* node, float duration, float sx, float sy)
{
    auto* figure = engine::Sequence::createWithTwoActions(loopHalf(duration, Vec2(), -sx, sy),
                                                          loopHalf(duration, Vec2(), sx, sy));
    node->runAction(engine::RepeatForever::create(figure));
}

} // namespace

// Scales the offset from the centre by the half axes, so the rim lies at 1 and counts as inside.
// For 200 x 140 around (0, 0), (50, 35) sums to 0.5 and is in, while (80, 56) sums to 1.28 and is
// out.
bool BQUtils::isInEllipse(const Vec2& point, int height, int width, const Vec2& centre)
{
    const float a = static_cast<float>(width * 0.5);
    const float b = static_cast<float>(height * 0.5);
    const float dx = static_cast<float>((static_cast<double>(point.x) - (static_cast<double>(centre.x) - a)) - a) / a;
    const float dy = static_cast<float>((static_cast<double>(point.y) - (static_cast<double>(centre.y) - b)) - b) / b;
    // A zero axis gives an infinite or NaN quotient, and neither passes.
    return static_cast<double>(dx) * dx + static_cast<double>(dy) * dy <= 1.0;
}

bool BQUtils::isInRange(const Vec2& point, int range, const Vec2& centre)
{
    return isInEllipse(point, rangeHeight(range), range, centre);
}

// The inner rim is excluded and the outer one included. For a band of 100 to 200, a point 50 to
// the right of the centre is out and one 100 to the right is in. A minimum of 0 or less leaves no
// hole.
bool BQUtils::isInRangeBand(const Vec2& point, const Vec2& centre, float minRange, float maxRange)
{
    if (minRange > 0.0f && isInRangeEllipse(point, centre, minRange)) return false;
    return isInRangeEllipse(point, centre, maxRange);
}

// Angle 0 is the point of lowest y, 90 the one of highest x. The angle is the ellipse's parameter,
// not the direction seen from the centre: 135 on 200 x 140 gives an offset of about (70.7, 49.5).
Vec2 BQUtils::getPointOnEllipse(int angle, int height, int width, const Vec2& centre)
{
    const float theta = static_cast<float>((angle - 90) * kPi / 180.0);
    return Vec2(centre.x + std::cos(theta) * static_cast<float>(width) / 2.0f,
                centre.y + std::sin(theta) * static_cast<float>(height) / 2.0f);
}

Vec2 BQUtils::getPointOnRangeEllipse(int angle, int range, const Vec2& centre)
{
    return getPointOnEllipse(angle, rangeHeight(range), range, centre);
}

// Treats the points as an endless line, so hits may lie beyond p1 or p2. Width 200, height 100 and
// the line y = 30 around (0, 0) give d = 2500 and t = 40, hence (80, 30) and (-80, 30). A tangent
// can yield the same point twice.
std::vector<Vec2> BQUtils::getLineEllipseIntersections(const Vec2& p1, const Vec2& p2, float height, float width,
                                                      const Vec2& centre)
{
    const float a = width / 2.0f;
    const float b = height / 2.0f;
    std::vector<Vec2> points;
    const auto keep = [&points, &centre](float x, float y) {
        // A line that misses takes the root of a negative number; the resulting NaN is what keeps
        // its points out of the list.
        if (!std::isnan(x) && !std::isnan(y)) points.emplace_back(x + centre.x, y + centre.y);
    };
    if (p1.x == p2.x) {
        // The slope form has no vertical lines: solve x = p1.x directly, upper point first.
        const float x = p1.x - centre.x;
        const float y = b * std::sqrt(1.0f - (x * x) / (a * a));
        keep(x, y);
        keep(x, -y);
        return points;
    }
    const float g = (p2.y - p1.y) / (p2.x - p1.x);
    const float k = (p1.y - centre.y) - (p1.x - centre.x) * g;
    const float d = b * b + a * a * g * g;
    const float t = std::sqrt(d - k * k);
    keep((-a * a * g * k + a * b * t) / d, (b * b * k + a * b * g * t) / d);
    keep((-a * a * g * k - a * b * t) / d, (b * b * k - a * b * g * t) / d);
    return points;
}

// The margins push each side outwards: corners at x 0 and 64 with left 10 and right 20 give x -10
// and width 94.
engine::Rect BQUtils::getTouchRect(engine::Sprite* sprite, float left, float right, float top, float bottom)
{
    const engine::V3F_C4B_T2F_Quad& quad = sprite->getQuad();
    const engine::Vec3& bl = quad.bl.vertices;
    const engine::Vec3& tr = quad.tr.vertices;
    return engine::Rect(bl.x - left, bl.y - bottom, tr.x - bl.x + left + right, tr.y - bl.y + top + bottom);
}

Vec2 BQUtils::getAnchorPointInPoints(engine::Node* node)
{
    const Vec2& anchor = node->getAnchorPoint();
    const engine::Size& size = node->getContentSize();
    return Vec2(anchor.x * size.width, anchor.y * size.height);
}

Vec2 BQUtils::getOffsetFromAnchor(engine::Node* node, const Vec2& offset)
{
    return getAnchorPointInPoints(node) + offset;
}

// Inverse of getOffsetFromAnchor: one adds the anchor's offset in points, the other takes it away.
Vec2 BQUtils::getPositionRelativeToAnchor(engine::Node* node, const Vec2& point)
{
    return point - getAnchorPointInPoints(node);
}

// Meant for points outside the rectangle. Above or below, x is kept where the margin allows;
// otherwise y is. In a 1024 x 768 rectangle at (0, 0), (500, 900) becomes (500, 728) and (1200,
// 300) becomes (984, 300).
Vec2 BQUtils::clampInsideRect(const Vec2& point, const engine::Rect& rect)
{
    const float m = kMarkerMargin;
    const float minX = rect.getMinX();
    const float maxX = rect.getMaxX();
    const float minY = rect.getMinY();
    const float maxY = rect.getMaxY();
    const float x = point.x;
    const float y = point.y;
    const bool between = minX < x && x < maxX;
    // The 40 compared with x or y is an absolute coordinate, equal to the margin for an origin of (0, 0).
    if (y > maxY || y <= minY) {
        const float edgeY = y > maxY ? maxY - m : minY + m;
        if (x < minX) return Vec2(minX + m, edgeY);
        if (between && x < 40.0f) return Vec2(40.0f, edgeY);
        if (between && x <= maxX - m) return Vec2(x, edgeY);
        return Vec2(maxX - m, edgeY);
    }
    const float edgeX = x < minX ? minX + m : maxX - m;
    if (y < 40.0f) return Vec2(edgeX, 40.0f);
    if (y <= maxY - m) return Vec2(edgeX, y);
    return Vec2(edgeX, maxY - m);
}

// Holds the end values outside x0 to x1, and needs x0 below x1, since the span is the divisor.
// From 10 to 20 with results 1 to 3, an x of 15 gives 2.
float BQUtils::interpolate(float x0, float x1, float y0, float y1, float x)
{
    if (x < x0) return y0;
    if (x > x1) return y1;
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

// Zero matches either sign, because the product is then 0.
bool BQUtils::haveSameSign(float a, float b)
{
    return a * b >= 0.0f;
}

void BQUtils::addBezierMovementLemniscate(float duration, bool withEntry, const Vec2& entryOffset, const Vec2& size,
                                          engine::Node* node)
{
    // The draws run in a fixed order, sign, x, then y; reordering them changes the figure a given
    // seed produces.
    const float sign = static_cast<float>(randomSign());
    float sx = size.x * sign;
    float sy = size.y * sign;
    // The remainder 0 to 20 is shifted to -10 to 10, so a size of 60 becomes 50 to 70 in
    // magnitude.
    sx += static_cast<float>(static_cast<int>(BQRandom::getInstance()->next() % 21) - 10);
    sy += static_cast<float>(static_cast<int>(BQRandom::getInstance()->next() % 21) - 10);

    // A callback starts the loop because an endless action cannot be a step of a sequence. Values
    // are captured by copy, as the callback runs after this method has returned.
    auto* startLoop = engine::CallFunc::create([node, duration, sx, sy] { runLemniscateLoop(node, duration, sx, sy); });
    if (!withEntry) {
        node->runAction(startLoop);
        return;
    }
    // Both halves move by entryOffset, so the loop begins at twice that offset: (0, -50) leaves
    // the node 100 lower.
    node->runAction(engine::Sequence::create(loopHalf(duration, entryOffset, -sx, sy),
                                             loopHalf(duration, entryOffset, sx, sy), startLoop, nullptr));
}
