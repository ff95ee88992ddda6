#include "engine/foundation/Geometry.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/foundation/StringUtils.h"

namespace engine {

const Size Size::ZERO = Size();
const Rect Rect::ZERO = Rect();

Size& Size::operator=(const Vec2& point)
{
    width = point.x;
    height = point.y;
    return *this;
}

Size Size::operator/(float a) const
{
    if (a == 0.0f) {
        return *this;
    }
    return Size(width / a, height / a);
}

void Size::setSize(float w, float h)
{
    width = w;
    height = h;
}

bool Size::equals(const Size& target) const
{
    return std::fabs(width - target.width) < FLT_EPSILON &&
           std::fabs(height - target.height) < FLT_EPSILON;
}

void Rect::setRect(float x, float y, float width, float height)
{
    origin = Vec2(x, y);
    size.setSize(width, height);
}

bool Rect::equals(const Rect& rect) const
{
    return origin.equals(rect.origin) && size.equals(rect.size);
}

bool Rect::containsPoint(const Vec2& point) const
{
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() &&
           point.y <= getMaxY();
}

namespace {

// Values beyond the float range become infinities instead of an undefined conversion.
float narrowToFloat(double value)
{
    if (value > FLT_MAX) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -FLT_MAX) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

float readNumber(const std::string& text)
{
    return narrowToFloat(utils::atof(text.c_str()));
}

} // namespace

bool splitWithForm(const std::string& content, std::vector<std::string>& strs)
{
    if (content.empty()) {
        return false;
    }
    const size_t left = content.find('{');
    const size_t right = content.find('}');
    if (left == std::string::npos || right == std::string::npos || left > right) {
        return false;
    }
    const std::string inner = content.substr(left + 1, right - left - 1);
    if (inner.empty() || inner.find('{') != std::string::npos) {
        return false;
    }
    const size_t comma = inner.find(',');
    if (comma == std::string::npos || inner.find(',', comma + 1) != std::string::npos) {
        return false;
    }
    std::string first = inner.substr(0, comma);
    std::string second = inner.substr(comma + 1);
    if (first.empty() || second.empty()) {
        return false;
    }
    strs.clear();
    strs.push_back(std::move(first));
    strs.push_back(std::move(second));
    return true;
}

Vec2 PointFromString(const std::string& str)
{
    std::vector<std::string> parts;
    if (!splitWithForm(str, parts)) {
        return Vec2();
    }
    return Vec2(readNumber(parts[0]), readNumber(parts[1]));
}

Size SizeFromString(const std::string& str)
{
    std::vector<std::string> parts;
    if (!splitWithForm(str, parts)) {
        return Size::ZERO;
    }
    return Size(readNumber(parts[0]), readNumber(parts[1]));
}

Rect RectFromString(const std::string& str)
{
    // The third closing brace ends the outer pair.
    const size_t left = str.find('{');
    size_t right = str.find('}');
    for (int i = 0; i < 2 && right != std::string::npos; ++i) {
        right = str.find('}', right + 1);
    }
    if (left == std::string::npos || right == std::string::npos || left > right) {
        return Rect::ZERO;
    }
    const std::string content = str.substr(left + 1, right - left - 1);

    size_t split = content.find('}');
    if (split != std::string::npos) {
        split = content.find(',', split);
    }
    if (split == std::string::npos) {
        return Rect::ZERO;
    }
    std::vector<std::string> point;
    std::vector<std::string> size;
    if (!splitWithForm(content.substr(0, split), point) ||
        !splitWithForm(content.substr(split + 1), size)) {
        return Rect::ZERO;
    }
    return Rect(readNumber(point[0]), readNumber(point[1]), readNumber(size[0]),
                readNumber(size[1]));
}

} // namespace engine
