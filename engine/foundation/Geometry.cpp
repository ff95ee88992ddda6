/*
 * Compares sizes and rectangles, and turns brace-and-comma text into points, sizes and rectangles.
 * The parsers share one path: splitForm finds the two parts of a pair as pointers into the
 * caller's text, and readNumber makes a float of each part. RectFromString first cuts its text
 * between the two inner pairs and runs that path on both halves. The pointers hold only while the
 * source string stays alive and unchanged, so splitWithForm copies the parts out.
 */
#include "engine/foundation/Geometry.h"

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cmath>
#include <limits>
#include <string>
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
    // Negative zero compares equal to zero and takes this branch too.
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
    // The tolerance is absolute. From 1 upward neighbouring floats lie at least FLT_EPSILON apart,
    // so there only identical values pass. Two equal infinities do not pass, because their
    // difference is NaN.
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
    // NaN fails both comparisons and goes through the cast as NaN.
    if (value > FLT_MAX) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -FLT_MAX) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

// A stretch of a text.
struct Span {
    const char* begin;
    const char* end;
};

// A number as utils::atof reads it. Sprite sheets hold thousands of whole numbers: those are read here, exactly as
// atof would, without a copy of the text.
float readNumber(const Span& text)
{
    const char* at = text.begin;
    const bool negative = at != text.end && *at == '-';
    if (at != text.end && (*at == '-' || *at == '+')) ++at;
    const std::ptrdiff_t digits = text.end - at;
    // Nine digits at most, since 999999999 still fits a 32-bit long.
    if (digits > 0 && digits <= 9 && std::all_of(at, text.end, [](char c) { return c >= '0' && c <= '9'; })) {
        long whole = 0;
        for (; at != text.end; ++at) whole = whole * 10 + (*at - '0');
        // The sign is applied in double, so "-0" keeps its negative zero, which an integer would
        // lose.
        return narrowToFloat(negative ? -static_cast<double>(whole) : static_cast<double>(whole));
    }
    // The rest, such as "1.5" or a ten-digit number, needs the copy because atof expects a
    // terminated string.
    return narrowToFloat(utils::atof(std::string(text.begin, text.end).c_str()));
}

// The two parts of "{a,b}" in a text, as splitWithForm finds them; false when the form is not there.
bool splitForm(const char* begin, const char* end, Span& first, Span& second)
{
    const char* left = std::find(begin, end, '{');
    const char* right = std::find(begin, end, '}');
    // Text outside the braces is ignored: "a{1,2}b" gives "1" and "2".
    if (left == end || right == end || left > right) return false;
    const char* inner = left + 1;
    if (inner == right || std::find(inner, right, '{') != right) return false;
    const char* comma = std::find(inner, right, ',');
    if (comma == right || std::find(comma + 1, right, ',') != right) return false;
    first = Span{inner, comma};
    second = Span{comma + 1, right};
    // The spans are already written when an empty part, as in "{,2}", makes this false, so callers
    // must check the result first.
    return first.begin != first.end && second.begin != second.end;
}

bool splitForm(const std::string& text, Span& first, Span& second)
{
    return splitForm(text.data(), text.data() + text.size(), first, second);
}

} // namespace

bool splitWithForm(const std::string& content, std::vector<std::string>& strs)
{
    Span first{};
    Span second{};
    // A text without the form leaves strs as it was.
    if (!splitForm(content, first, second)) return false;
    strs.clear();
    strs.emplace_back(first.begin, first.end);
    strs.emplace_back(second.begin, second.end);
    return true;
}

Vec2 PointFromString(const std::string& str)
{
    Span x{};
    Span y{};
    if (!splitForm(str, x, y)) return Vec2();
    return Vec2(readNumber(x), readNumber(y));
}

Size SizeFromString(const std::string& str)
{
    Span width{};
    Span height{};
    if (!splitForm(str, width, height)) return Size::ZERO;
    return Size(readNumber(width), readNumber(height));
}

Rect RectFromString(const std::string& str)
{
    const char* const begin = str.data();
    const char* const end = begin + str.size();
    // The third closing brace ends the outer pair.
    const char* left = std::find(begin, end, '{');
    const char* right = std::find(begin, end, '}');
    for (int i = 0; i < 2 && right != end; ++i) right = std::find(right + 1, end, '}');
    if (left == end || right == end || left > right) return Rect::ZERO;
    const char* const content = left + 1;
    // In "{{1,2},{3,4}}" this finds the brace after 2, and the search from there finds the comma
    // behind it, passing over the one inside the first pair. The halves are "{1,2}" and "{3,4}".
    const char* split = std::find(content, right, '}');
    if (split != right) split = std::find(split, right, ',');
    if (split == right) return Rect::ZERO;
    Span x{};
    Span y{};
    Span width{};
    Span height{};
    if (!splitForm(content, split, x, y) || !splitForm(split + 1, right, width, height)) return Rect::ZERO;
    return Rect(readNumber(x), readNumber(y), readNumber(width), readNumber(height));
}

} // namespace engine
