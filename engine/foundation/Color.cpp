/*
 * Converts colours between byte channels and float channels, compares them, and defines the named
 * colours and blend pairs. Float to byte goes through floatToByte, which wraps out-of-range values
 * instead of clamping them; byte to float is a division by 255. Mixed comparisons convert the
 * right-hand colour to the left-hand type, so the answer can depend on which one stands on the
 * left.
 */
#include "engine/foundation/Color.h"

#include <GLES2/gl2.h>

#include <cmath>

namespace engine {

namespace {

// channel * 255 truncated toward zero, keeping the low 8 bits of the integer; NaN and
// infinities give 0 rather than an undefined conversion.
std::uint8_t floatToByte(float channel)
{
    const double truncated = std::trunc(static_cast<double>(channel * 255.0f));
    if (!std::isfinite(truncated)) {
        return 0;
    }
    // Wraps rather than clamps: a channel of 1.5 gives 382.5, truncated to 382, and leaves 126.
    double low = std::fmod(truncated, 256.0);
    // fmod keeps the sign of its dividend: a channel of -0.5 arrives as -127 and becomes 129,
    // within the range where the cast is defined.
    if (low < 0.0) {
        low += 256.0;
    }
    return static_cast<std::uint8_t>(low);
}

float byteToFloat(std::uint8_t channel)
{
    return channel / 255.0f;
}

} // namespace

RGBByteColor::RGBByteColor(const RGBAByteColor& color) : r(color.r), g(color.g), b(color.b) {}

RGBByteColor::RGBByteColor(const RGBAFloatColor& color)
    : r(floatToByte(color.r)), g(floatToByte(color.g)), b(floatToByte(color.b))
{
}

bool RGBByteColor::operator==(const RGBByteColor& right) const
{
    return r == right.r && g == right.g && b == right.b;
}

RGBAByteColor::RGBAByteColor(const RGBByteColor& color, std::uint8_t alpha)
    : r(color.r), g(color.g), b(color.b), a(alpha)
{
}

RGBAByteColor::RGBAByteColor(const RGBAFloatColor& color)
    : r(floatToByte(color.r)), g(floatToByte(color.g)), b(floatToByte(color.b)),
      a(floatToByte(color.a))
{
}

bool RGBAByteColor::operator==(const RGBAByteColor& right) const
{
    return r == right.r && g == right.g && b == right.b && a == right.a;
}

bool RGBAByteColor::operator==(const RGBAFloatColor& right) const
{
    // Many floats share one byte: 0.5 scales to 127.5 and truncates to 127, so it equals byte 127
    // here.
    return *this == RGBAByteColor(right);
}

RGBAFloatColor::RGBAFloatColor(const RGBByteColor& color, float alpha)
    : r(byteToFloat(color.r)), g(byteToFloat(color.g)), b(byteToFloat(color.b)), a(alpha)
{
}

bool RGBAFloatColor::operator==(const RGBAByteColor& right) const
{
    // Nothing is rounded: byte 127 becomes about 0.498, so a channel of 0.5 differs from it here.
    return r == byteToFloat(right.r) && g == byteToFloat(right.g) && b == byteToFloat(right.b) &&
           a == byteToFloat(right.a);
}

// The constexpr constructors make these colours constant-initialised, so static initialisers
// elsewhere can already read them.
const RGBByteColor RGBByteColor::WHITE(255, 255, 255);
const RGBByteColor RGBByteColor::YELLOW(255, 255, 0);
const RGBByteColor RGBByteColor::GREEN(0, 255, 0);
const RGBByteColor RGBByteColor::BLUE(0, 0, 255);
const RGBByteColor RGBByteColor::RED(255, 0, 0);
const RGBByteColor RGBByteColor::MAGENTA(255, 0, 255);
const RGBByteColor RGBByteColor::BLACK(0, 0, 0);
const RGBByteColor RGBByteColor::ORANGE(255, 127, 0);
const RGBByteColor RGBByteColor::GRAY(166, 166, 166);

const RGBAByteColor RGBAByteColor::WHITE(255, 255, 255, 255);
const RGBAByteColor RGBAByteColor::YELLOW(255, 255, 0, 255);
const RGBAByteColor RGBAByteColor::GREEN(0, 255, 0, 255);
const RGBAByteColor RGBAByteColor::BLUE(0, 0, 255, 255);
const RGBAByteColor RGBAByteColor::RED(255, 0, 0, 255);
const RGBAByteColor RGBAByteColor::MAGENTA(255, 0, 255, 255);
const RGBAByteColor RGBAByteColor::BLACK(0, 0, 0, 255);
const RGBAByteColor RGBAByteColor::ORANGE(255, 127, 0, 255);
const RGBAByteColor RGBAByteColor::GRAY(166, 166, 166, 255);

const RGBAFloatColor RGBAFloatColor::WHITE(1.0f, 1.0f, 1.0f, 1.0f);
const RGBAFloatColor RGBAFloatColor::YELLOW(1.0f, 1.0f, 0.0f, 1.0f);
const RGBAFloatColor RGBAFloatColor::GREEN(0.0f, 1.0f, 0.0f, 1.0f);
const RGBAFloatColor RGBAFloatColor::BLUE(0.0f, 0.0f, 1.0f, 1.0f);
const RGBAFloatColor RGBAFloatColor::RED(1.0f, 0.0f, 0.0f, 1.0f);
const RGBAFloatColor RGBAFloatColor::MAGENTA(1.0f, 0.0f, 1.0f, 1.0f);
const RGBAFloatColor RGBAFloatColor::BLACK(0.0f, 0.0f, 0.0f, 1.0f);
const RGBAFloatColor RGBAFloatColor::ORANGE(1.0f, 0.5f, 0.0f, 1.0f);
// 0.65 * 255 is 165.75, so converting this to bytes gives 165, one below the byte GRAY.
const RGBAFloatColor RGBAFloatColor::GRAY(0.65f, 0.65f, 0.65f, 1.0f);

// Source times one plus destination times zero: the source simply replaces what was there.
const BlendFunc BlendFunc::DISABLE = {GL_ONE, GL_ZERO};
// The source colour already carries its alpha, so only the destination is scaled.
const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
const BlendFunc BlendFunc::ADDITIVE = {GL_SRC_ALPHA, GL_ONE};

} // namespace engine
