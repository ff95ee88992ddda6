// engine::Size and engine::Rect, and the parsers of their brace-and-comma text forms.
#pragma once

#include <string>
#include <vector>

#include "engine/foundation/Vec2.h"

namespace engine {

class Size {
public:
    float width;
    float height;

    static const Size ZERO;

    constexpr Size() : width(0.0f), height(0.0f) {}
    constexpr Size(float w, float h) : width(w), height(h) {}

    // x becomes the width, y the height.
    Size& operator=(const Vec2& point);
    Size operator+(const Size& right) const { return Size(width + right.width, height + right.height); }
    Size operator-(const Size& right) const { return Size(width - right.width, height - right.height); }
    Size operator*(float a) const { return Size(width * a, height * a); }
    // Dividing by zero returns the size unchanged.
    Size operator/(float a) const;

    void setSize(float w, float h);
    // Both dimensions within the float epsilon.
    bool equals(const Size& target) const;
};

class Rect {
public:
    Vec2 origin;
    Size size;

    static const Rect ZERO;

    constexpr Rect() {}
    constexpr Rect(float x, float y, float width, float height)
        : origin(x, y), size(width, height)
    {
    }
    constexpr Rect(const Vec2& pos, const Size& dimension) : origin(pos), size(dimension) {}

    void setRect(float x, float y, float width, float height);
    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width / 2.0f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height / 2.0f; }
    float getMaxY() const { return origin.y + size.height; }
    // Origin and size within the float epsilon.
    bool equals(const Rect& rect) const;
    // Edges count as inside; NaN points and rectangles of negative size contain nothing.
    bool containsPoint(const Vec2& point) const;
};

// Splits "{a,b}" into its two non-empty parts; false for anything else.
bool splitWithForm(const std::string& content, std::vector<std::string>& strs);
// "{x,y}"; the zero point when malformed.
Vec2 PointFromString(const std::string& str);
// "{w,h}"; Size::ZERO when malformed.
Size SizeFromString(const std::string& str);
// "{{x,y},{w,h}}"; Rect::ZERO when malformed.
Rect RectFromString(const std::string& str);

} // namespace engine
