/*
 * Pins down the values, conversions and comparisons of the byte and float colour types, and the GL
 * factors behind the BlendFunc constants. Most tests loop over a local table of inputs and
 * expected channels, with expectBytes checking all four byte channels at once. The rules that
 * matter are that floats become bytes by truncation without clamping, and that a mixed comparison
 * is done in the form of its left operand.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <limits>

#include "engine/foundation/Color.h"

using engine::BlendFunc;
using engine::RGBAByteColor;
using engine::RGBAFloatColor;
using engine::RGBByteColor;

namespace {

// One colour in its three forms, followed by the channels expected of the byte forms (r, g, b) and
// of the float form (fr, fg, fb). Alpha has no column because named colours are opaque.
struct NamedColor {
    const char* name;
    RGBByteColor rgb;
    RGBAByteColor rgba;
    RGBAFloatColor rgbaFloat;
    int r, g, b;
    float fr, fg, fb;
};

void expectBytes(const RGBAByteColor& c, int r, int g, int b, int a)
{
    EXPECT_EQ(c.r, r);
    EXPECT_EQ(c.g, g);
    EXPECT_EQ(c.b, b);
    EXPECT_EQ(c.a, a);
}

} // namespace

TEST(Color, Defaults)
{
    const RGBByteColor rgb;
    EXPECT_EQ(rgb, RGBByteColor::BLACK);
    // Default alpha is 0, unlike the named constants, whose alpha is 255.
    expectBytes(RGBAByteColor(), 0, 0, 0, 0);
    const RGBAFloatColor f;
    EXPECT_EQ(f.r + f.g + f.b + f.a, 0.0f);
}

TEST(Color, NamedConstants)
{
    const NamedColor table[] = {
        {"WHITE", RGBByteColor::WHITE, RGBAByteColor::WHITE, RGBAFloatColor::WHITE, 255, 255, 255, 1, 1, 1},
        {"YELLOW", RGBByteColor::YELLOW, RGBAByteColor::YELLOW, RGBAFloatColor::YELLOW, 255, 255, 0, 1, 1, 0},
        {"GREEN", RGBByteColor::GREEN, RGBAByteColor::GREEN, RGBAFloatColor::GREEN, 0, 255, 0, 0, 1, 0},
        {"BLUE", RGBByteColor::BLUE, RGBAByteColor::BLUE, RGBAFloatColor::BLUE, 0, 0, 255, 0, 0, 1},
        {"RED", RGBByteColor::RED, RGBAByteColor::RED, RGBAFloatColor::RED, 255, 0, 0, 1, 0, 0},
        {"MAGENTA", RGBByteColor::MAGENTA, RGBAByteColor::MAGENTA, RGBAFloatColor::MAGENTA, 255, 0, 255, 1, 0, 1},
        {"BLACK", RGBByteColor::BLACK, RGBAByteColor::BLACK, RGBAFloatColor::BLACK, 0, 0, 0, 0, 0, 0},
        {"ORANGE", RGBByteColor::ORANGE, RGBAByteColor::ORANGE, RGBAFloatColor::ORANGE, 255, 127, 0, 1, 0.5f, 0},
        {"GRAY", RGBByteColor::GRAY, RGBAByteColor::GRAY, RGBAFloatColor::GRAY, 166, 166, 166, 0.65f, 0.65f, 0.65f},
    };
    for (const NamedColor& c : table) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rgb.r, c.r);
        EXPECT_EQ(c.rgb.g, c.g);
        EXPECT_EQ(c.rgb.b, c.b);
        expectBytes(c.rgba, c.r, c.g, c.b, 255);
        EXPECT_EQ(c.rgbaFloat.r, c.fr);
        EXPECT_EQ(c.rgbaFloat.g, c.fg);
        EXPECT_EQ(c.rgbaFloat.b, c.fb);
        EXPECT_EQ(c.rgbaFloat.a, 1.0f);
    }
    // Byte and float forms of GRAY are distinct values: 0.65 * 255 truncates to 165.
    EXPECT_NE(RGBAByteColor::GRAY, RGBAFloatColor::GRAY);
    // ORANGE survives the conversion: 0.5 * 255 is 127.5, which truncates to the 127 of the byte
    // constant.
    EXPECT_EQ(RGBAByteColor::ORANGE, RGBAFloatColor::ORANGE);
}

TEST(Color, FloatToByteTruncatesAndKeepsLowBits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float in;
        int out;
    };
    // Truncation shows in 0.999, where 254.745 becomes 254. Values out of range wrap instead of
    // clamping, so 2.0 gives 254 and not 255. C++ does not define a cast of NaN or infinity to an
    // integer, so the 0 expected for them is not a language guarantee.
    const Case cases[] = {
        {1.0f, 255}, {0.5f, 127}, {0.0f, 0}, {0.65f, 165}, {0.999f, 254},
        {0.2f, 51}, {2.0f, 254},  // 510 keeps its low 8 bits
        {-0.5f, 129},             // -127 as a byte
        {nan, 0}, {inf, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const RGBAFloatColor f(c.in, c.in, c.in, c.in);
        expectBytes(RGBAByteColor(f), c.out, c.out, c.out, c.out);
        const RGBByteColor rgb(f);
        EXPECT_EQ(rgb.r, c.out);
        EXPECT_EQ(rgb.b, c.out);
    }
}

TEST(Color, ConversionsBetweenForms)
{
    const RGBByteColor dropped(RGBAByteColor(10, 20, 30, 40));
    EXPECT_EQ(dropped, RGBByteColor(10, 20, 30));

    expectBytes(RGBAByteColor(RGBByteColor(10, 20, 30), 99), 10, 20, 30, 99);

    // Bytes are divided by 255 while alpha is taken as given. 51 / 255 has no exact float value,
    // so green is compared with a small tolerance.
    const RGBAFloatColor f(RGBByteColor(255, 51, 0), 0.25f);
    EXPECT_EQ(f.r, 1.0f);
    EXPECT_FLOAT_EQ(f.g, 0.2f);
    EXPECT_EQ(f.b, 0.0f);
    EXPECT_EQ(f.a, 0.25f);

    int wide = 300;
    int negative = -1;
    // Integer arguments keep their low 8 bits: 300 is 256 + 44, 556 is 2 * 256 + 44, and -1
    // becomes 255.
    const RGBByteColor low(wide, 256 + wide, negative);
    EXPECT_EQ(low.r, 44);
    EXPECT_EQ(low.g, 44);
    EXPECT_EQ(low.b, 255);
}

TEST(Color, ByteComparisons)
{
    EXPECT_TRUE(RGBByteColor(1, 2, 3) == RGBByteColor(1, 2, 3));
    EXPECT_FALSE(RGBByteColor(1, 2, 3) == RGBByteColor(1, 2, 4));
    EXPECT_TRUE(RGBByteColor(1, 2, 3) != RGBByteColor(0, 2, 3));

    const RGBAByteColor base(1, 2, 3, 4);
    EXPECT_FALSE(base != RGBAByteColor(1, 2, 3, 4));
    // Each entry differs from base in exactly one channel, so a comparison that skipped a channel
    // would fail here.
    const RGBAByteColor differing[] = {
        RGBAByteColor(9, 2, 3, 4), RGBAByteColor(1, 9, 3, 4),
        RGBAByteColor(1, 2, 9, 4), RGBAByteColor(1, 2, 3, 9),
    };
    for (const RGBAByteColor& other : differing) {
        EXPECT_TRUE(base != other);
        EXPECT_FALSE(base == other);
    }
}

TEST(Color, MixedComparisonsDependOnTheLeftSide)
{
    // Bytes against floats: the floats are truncated to bytes first.
    EXPECT_TRUE(RGBAByteColor(127, 255, 0, 255) == RGBAFloatColor(0.5f, 1.0f, 0.0f, 1.0f));
    // Only alpha differs, 254 against 255, which shows that alpha takes part.
    EXPECT_TRUE(RGBAByteColor(127, 255, 0, 254) != RGBAFloatColor(0.5f, 1.0f, 0.0f, 1.0f));
    // Floats against bytes: exact comparison with byte / 255.
    EXPECT_FALSE(RGBAFloatColor(0.5f, 1.0f, 0.0f, 1.0f) == RGBAByteColor(127, 255, 0, 255));
    // 127 / 255 is about 0.498, not 0.5, so swapping the operands of the first comparison turns
    // equal into unequal.
    EXPECT_TRUE(RGBAFloatColor(0.5f, 1.0f, 0.0f, 1.0f) != RGBAByteColor(127, 255, 0, 255));
    // Writing the same division here gives the identical float, which exact comparison needs.
    EXPECT_TRUE(RGBAFloatColor(51 / 255.0f, 1.0f, 0.0f, 1.0f) == RGBAByteColor(51, 255, 0, 255));
    EXPECT_TRUE(RGBAFloatColor::RED == RGBAByteColor::RED);
}

TEST(BlendFunc, NamedConstants)
{
    struct Case {
        BlendFunc value;
        GLenum src;
        GLenum dst;
    };
    // The result is source * src + destination * dst. DISABLE therefore replaces the destination,
    // and the premultiplied form uses GL_ONE because its colour already contains alpha.
    const Case cases[] = {
        {BlendFunc::DISABLE, GL_ONE, GL_ZERO},
        {BlendFunc::ALPHA_PREMULTIPLIED, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
        {BlendFunc::ALPHA_NON_PREMULTIPLIED, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {BlendFunc::ADDITIVE, GL_SRC_ALPHA, GL_ONE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.src, c.src);
        EXPECT_EQ(c.value.dst, c.dst);
        // The extra parentheses keep the macro from splitting its argument at the comma inside the
        // braces.
        EXPECT_TRUE(c.value == (BlendFunc{c.src, c.dst}));
    }
    EXPECT_TRUE(BlendFunc::DISABLE != BlendFunc::ADDITIVE);
    // These two share GL_SRC_ALPHA as src, so only dst can tell them apart.
    EXPECT_TRUE(BlendFunc::ADDITIVE != BlendFunc::ALPHA_NON_PREMULTIPLIED);
}
