// The colour types (three or four byte channels, four float channels) and the GL blend-factor pair.
#pragma once

#include <cstdint>

namespace engine {

struct RGBAByteColor;
struct RGBAFloatColor;

struct RGBByteColor {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;

    constexpr RGBByteColor() : r(0), g(0), b(0) {}
    // Integer arguments keep their low 8 bits.
    constexpr RGBByteColor(std::uint8_t rr, std::uint8_t gg, std::uint8_t bb) : r(rr), g(gg), b(bb) {}
    // Drops alpha.
    explicit RGBByteColor(const RGBAByteColor& color);
    // Each channel times 255, truncated, low 8 bits (0.5 gives 127).
    explicit RGBByteColor(const RGBAFloatColor& color);

    bool operator==(const RGBByteColor& right) const;
    bool operator!=(const RGBByteColor& right) const { return !(*this == right); }

    static const RGBByteColor WHITE;
    static const RGBByteColor YELLOW;
    static const RGBByteColor GREEN;
    static const RGBByteColor BLUE;
    static const RGBByteColor RED;
    static const RGBByteColor MAGENTA;
    static const RGBByteColor BLACK;
    static const RGBByteColor ORANGE;
    static const RGBByteColor GRAY;
};

struct RGBAByteColor {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
    std::uint8_t a;

    constexpr RGBAByteColor() : r(0), g(0), b(0), a(0) {}
    constexpr RGBAByteColor(std::uint8_t rr, std::uint8_t gg, std::uint8_t bb, std::uint8_t aa)
        : r(rr), g(gg), b(bb), a(aa)
    {
    }
    RGBAByteColor(const RGBByteColor& color, std::uint8_t alpha);
    // Each channel times 255, truncated, low 8 bits (0.5 gives 127).
    explicit RGBAByteColor(const RGBAFloatColor& color);

    bool operator==(const RGBAByteColor& right) const;
    bool operator!=(const RGBAByteColor& right) const { return !(*this == right); }
    // The float colour is converted to bytes first.
    bool operator==(const RGBAFloatColor& right) const;
    bool operator!=(const RGBAFloatColor& right) const { return !(*this == right); }

    static const RGBAByteColor WHITE;
    static const RGBAByteColor YELLOW;
    static const RGBAByteColor GREEN;
    static const RGBAByteColor BLUE;
    static const RGBAByteColor RED;
    static const RGBAByteColor MAGENTA;
    static const RGBAByteColor BLACK;
    static const RGBAByteColor ORANGE;
    static const RGBAByteColor GRAY;
};

struct RGBAFloatColor {
    float r;
    float g;
    float b;
    float a;

    constexpr RGBAFloatColor() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr RGBAFloatColor(float rr, float gg, float bb, float aa) : r(rr), g(gg), b(bb), a(aa) {}
    // Each byte channel divided by 255.
    RGBAFloatColor(const RGBByteColor& color, float alpha);

    // Each float compared exactly with the byte divided by 255.
    bool operator==(const RGBAByteColor& right) const;
    bool operator!=(const RGBAByteColor& right) const { return !(*this == right); }

    static const RGBAFloatColor WHITE;
    static const RGBAFloatColor YELLOW;
    static const RGBAFloatColor GREEN;
    static const RGBAFloatColor BLUE;
    static const RGBAFloatColor RED;
    static const RGBAFloatColor MAGENTA;
    static const RGBAFloatColor BLACK;
    static const RGBAFloatColor ORANGE;
    static const RGBAFloatColor GRAY;
};

// Source and destination GL blend factors; {GL_ONE, GL_ZERO} means blending off.
struct BlendFunc {
    std::uint32_t src;
    std::uint32_t dst;

    bool operator==(const BlendFunc& right) const { return src == right.src && dst == right.dst; }
    bool operator!=(const BlendFunc& right) const { return !(*this == right); }

    static const BlendFunc DISABLE;
    static const BlendFunc ALPHA_PREMULTIPLIED;
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    static const BlendFunc ADDITIVE;
};

} // namespace engine
