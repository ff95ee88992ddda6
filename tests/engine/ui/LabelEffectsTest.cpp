/*
 * Checks what text effects and font sources do to a label by drawing it and reading the pixels
 * back, alongside the state the label reports. The usual path is to build a label, redraw it, keep
 * a pixel summary as the baseline, turn an effect on, redraw and compare. The baseline has to be
 * copied before the second redraw, because both draws use the same framebuffer. Comparisons are
 * relative to that baseline or to the device's own output, not to stored images, so they do not
 * depend on exact glyph shapes.
 */
#include "engine/ui/Label.h"

#include "engine/platform/Device.h"
#include "engine/renderer/Texture2D.h"
#include "engine/ui/FontFNT.h"
#include "tests/engine/renderer/TextureCacheTestSupport.h"
#include "tests/engine/ui/LabelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using engine::Label;
using engine::LabelEffect;
using engine::LabelTestAccess;
using engine::RGBAByteColor;
using engine::Size;

// Bounds are inclusive, so ink from x = 3 to x = 7 is 7 - 3 + 1 = 5 wide. The start values are
// reversed so that the first pixel replaces all four. With no ink they stay reversed and
// subtracting them would overflow an int, which is why the sizes test count first.
struct InkBox {
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    int count = 0;
    int width() const { return count == 0 ? 0 : maxX - minX + 1; }
    int height() const { return count == 0 ? 0 : maxY - minY + 1; }
};

class LabelEffectsTest : public bqtest::LabelFixture {
protected:
    void TearDown() override
    {
        // Drops the cached bitmap font data while the base fixture is still up, so a later test
        // parses its own descriptor.
        engine::FontFNT::purgeCachedData();
        LabelFixture::TearDown();
    }

    void redraw(engine::Node* node)
    {
        // Without the clear, ink from the previous draw would stay and every bounding box would be
        // the union of both frames.
        glClear(GL_COLOR_BUFFER_BIT);
        draw(node);
    }

    // Scans the whole framebuffer and treats a pixel as ink when its low byte, the alpha, is not
    // zero. Colour plays no part, so black or faint pixels count too, and the clear must leave
    // alpha at zero for the box to mean anything.
    InkBox ink()
    {
        InkBox box;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if ((pixel(x, y) & 0xFF) == 0) continue;
                ++box.count;
                box.minX = std::min(box.minX, x);
                box.maxX = std::max(box.maxX, x);
                box.minY = std::min(box.minY, y);
                box.maxY = std::max(box.maxY, y);
            }
        }
        return box;
    }

    // Row by row from y = 0, so two frames compare equal only when every pixel has the same colour
    // and alpha at the same place.
    std::vector<uint32_t> frame()
    {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) pixels.push_back(pixel(x, y));
        }
        return pixels;
    }

    // Strongly red pixels with little green: shadow ink, never the white text.
    int redOnly()
    {
        int count = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t p = pixel(x, y);
                // Red is the top byte of a pixel and green the one below it. White text has full
                // green and fails the second test; pure red passes both.
                if ((p >> 24) > 0x60 && ((p >> 16) & 0xFF) < 0x30) ++count;
            }
        }
        return count;
    }

    // The size is set before the text, and the position leaves room on every side for effects that
    // grow the ink.
    Label* systemLabel(const std::string& text, float size = 20.0f)
    {
        Label* label = Label::create();
        label->setSystemFontSize(size);
        label->setString(text);
        label->setPosition(32, 32);
        return label;
    }
};

} // namespace

TEST_F(LabelEffectsTest, InitWithStringMatchesTheDevicesBitmap)
{
    // The device renders the same text with the same definition first, and its size and
    // premultiplied flag become the expected values, so the test holds whatever font the platform
    // picks.
    engine::FontDefinition definition;
    definition._fontSize = 18;
    definition._alignment = engine::TextHAlignment::LEFT;
    int width = 0, height = 0;
    bool premultiplied = false;
    const engine::Data pixels = engine::Device::getTextureDataForText("Hello", definition,
                                                                      engine::Device::TextAlign::TOP_LEFT, width,
                                                                      height, premultiplied);
    ASSERT_FALSE(pixels.isNull());

    auto* texture = new engine::Texture2D();
    ASSERT_TRUE(texture->initWithString("Hello", definition));
    EXPECT_NE(texture->getName(), 0u);
    EXPECT_EQ(texture->getPixelsWide(), width);
    EXPECT_EQ(texture->getPixelsHigh(), height);
    EXPECT_EQ(texture->getPixelFormat(), engine::Texture2D::PixelFormat::RGBA8888);
    EXPECT_EQ(texture->hasPremultipliedAlpha(), premultiplied);
    // Empty and null text are both refused with false. They come last so that the checks above see
    // the successful upload.
    EXPECT_FALSE(texture->initWithString("", definition));
    EXPECT_FALSE(texture->initWithString(nullptr, definition));
    texture->release();
}

// The first argument is the horizontal alignment and fills the low nibble, the second is the
// vertical one and fills the high nibble. Both map 0 to 1, 1 to 3 and 2 to 2, so (1, 2) gives
// 0x23.
TEST_F(LabelEffectsTest, AlignmentCodesFollowTheDevicesNibbles)
{
    EXPECT_EQ(engine::Texture2D::textAlignCode(1, 2), 0x23);
    EXPECT_EQ(engine::Texture2D::textAlignCode(2, 0), 0x12);
    EXPECT_EQ(engine::Texture2D::textAlignCode(0, 1), 0x31);
    // An unknown horizontal value falls back to the code for 2, but an unknown vertical value
    // makes the whole code 0.
    EXPECT_EQ(engine::Texture2D::textAlignCode(7, 1), 0x32);
    EXPECT_EQ(engine::Texture2D::textAlignCode(0, 3), 0);
    engine::FontDefinition definition;
    definition._fontSize = 12;
    // A vertical value outside the enum leads to code 0, and initWithString then fails instead of
    // rendering with a guessed alignment.
    definition._vertAlignment = static_cast<engine::TextVAlignment>(3);
    auto* texture = new engine::Texture2D();
    EXPECT_FALSE(texture->initWithString("A", definition));
    texture->release();
}

TEST_F(LabelEffectsTest, SystemFontLabelHasSizeAndDrawsInk)
{
    Label* label = systemLabel("Hi");
    EXPECT_EQ(label->getLabelType(), Label::LabelType::SYSTEM_FONT);
    const Size size = label->getContentSize();
    EXPECT_GT(size.width, 5.0f);
    EXPECT_GT(size.height, 5.0f);
    // System text is rendered as one bitmap, so there are no single letters to hand out as
    // sprites.
    EXPECT_EQ(label->getLetter(0), nullptr);
    redraw(label);
    EXPECT_GT(ink().count, 20);

    // An empty text renders nothing and sizes the label to zero.
    label->setString("");
    EXPECT_EQ(label->getContentSize().width, 0.0f);
}

TEST_F(LabelEffectsTest, SystemFontDefinitionCarriesTheOutlineAsStroke)
{
    Label* label = systemLabel("Hi");
    label->setTextColor(RGBAByteColor(10, 20, 30, 200));
    // Read before the outline is turned on, to show that the stroke comes from enableOutline and
    // not from a default.
    EXPECT_FALSE(label->getFontDefinition()._strokeEnabled);
    label->enableOutline(RGBAByteColor(255, 0, 0, 255), 2);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    const engine::FontDefinition definition = label->getFontDefinition();
    EXPECT_EQ(definition._fontSize, 20);
    // The text colour's alpha travels in its own field, and the stroke colour is RGB, so the
    // outline's alpha is not part of it.
    EXPECT_EQ(definition._fontAlpha, 200);
    EXPECT_TRUE(definition._strokeEnabled);
    EXPECT_EQ(definition._strokeSize, 2.0f);
    EXPECT_EQ(definition._strokeColor, engine::RGBByteColor(255, 0, 0));
    EXPECT_FALSE(definition._shadowEnabled);
}

TEST_F(LabelEffectsTest, OutlineGrowsTheInk)
{
    Label* label = makeLabel("Hi", 24.0f);
    label->setPosition(32, 32);
    redraw(label);
    const InkBox plain = ink();
    ASSERT_GT(plain.count, 20);

    // The default size without an outline on does nothing.
    label->enableOutline(RGBAByteColor(255, 0, 0, 255));
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);

    label->enableOutline(RGBAByteColor(255, 0, 0, 255), 2);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    EXPECT_EQ(label->getTTFConfig().outlineSize, 2);
    redraw(label);
    const InkBox outlined = ink();
    // The margin of 20 pixels keeps a few changed edge pixels from passing as an outline; the box
    // must also grow in both directions.
    EXPECT_GT(outlined.count, plain.count + 20);
    EXPECT_GT(outlined.width(), plain.width());
    EXPECT_GT(outlined.height(), plain.height());
}

TEST_F(LabelEffectsTest, SystemFontOutlineGrowsTheInk)
{
    Label* label = systemLabel("Hi");
    redraw(label);
    const InkBox plain = ink();
    ASSERT_GT(plain.count, 20);
    // A system label has no TrueType outline to switch on, so only the drawn result is compared
    // here.
    label->enableOutline(RGBAByteColor(255, 0, 0, 255), 3);
    redraw(label);
    EXPECT_GT(ink().count, plain.count + 20);
}

TEST_F(LabelEffectsTest, ShadowDrawsOffsetInkInTheShadowColour)
{
    Label* label = makeLabel("Hi", 24.0f);
    // Left of and above the usual 32, 32, which gives the shadow more room to the right and below
    // before it reaches the edge of the framebuffer.
    label->setPosition(28, 36);
    redraw(label);
    const InkBox plain = ink();
    // Proves that the plain text holds no red-only pixels, so those counted later can only come
    // from the shadow.
    EXPECT_EQ(redOnly(), 0);

    label->enableShadow(RGBAByteColor(255, 0, 0, 255), Size(5.0f, -5.0f), 0);
    EXPECT_TRUE(label->isShadowEnabled());
    redraw(label);
    EXPECT_GT(redOnly(), 20);
    const InkBox shadowed = ink();
    // With no blur the shadow is an exact copy moved by the offset. If the plain ink ends at x =
    // 40, the shadow ends at 45. Pixel y grows upwards like label y, so an offset of -5 lowers
    // minY by 5.
    EXPECT_EQ(shadowed.maxX, plain.maxX + 5);
    EXPECT_EQ(shadowed.minY, plain.minY - 5);
}

TEST_F(LabelEffectsTest, SystemFontShadowDrawsOffsetInkInTheShadowColour)
{
    Label* label = systemLabel("Hi");
    redraw(label);
    const InkBox plain = ink();
    // The same offset rule as for TrueType text, checked separately because the text arrives as a
    // ready bitmap.
    label->enableShadow(RGBAByteColor(255, 0, 0, 255), Size(4.0f, -4.0f), 0);
    redraw(label);
    EXPECT_GT(redOnly(), 10);
    const InkBox shadowed = ink();
    EXPECT_EQ(shadowed.maxX, plain.maxX + 4);
    EXPECT_EQ(shadowed.minY, plain.minY - 4);
}

TEST_F(LabelEffectsTest, UnderlineDrawsALineBelowTheText)
{
    Label* label = makeLabel("Hi", 24.0f);
    label->setPosition(32, 32);
    redraw(label);
    const InkBox plain = ink();
    label->enableUnderline();
    redraw(label);
    const InkBox underlined = ink();
    EXPECT_LT(underlined.minY, plain.minY);
    // The line runs under the whole text.
    const int lineY = underlined.minY;
    // Looks at a single pixel row, the lowest one with ink. One is added to the inclusive bounds
    // to make them end bounds, and two pixels are allowed to be missing at the ends of the line.
    EXPECT_GE(inkIn(plain.minX, lineY, plain.maxX + 1, lineY + 1), plain.width() - 2);
}

TEST_F(LabelEffectsTest, BoldAddsKerningOnceAndDisablingRestoresIt)
{
    Label* label = makeLabel("Hi", 24.0f);
    label->setAdditionalKerning(2.0f);
    label->enableBold();
    // The second call must be a no-op: bold adds 1 to the kerning, so 2 becomes 3, and a repeat
    // that added again would give 4 and break the restore below.
    label->enableBold();
    EXPECT_EQ(label->getAdditionalKerning(), 3.0f);
    // Bold is drawn with the help of the shadow, so the shadow flag follows it on and off.
    EXPECT_TRUE(label->isShadowEnabled());
    label->disableEffect(LabelEffect::BOLD);
    EXPECT_EQ(label->getAdditionalKerning(), 2.0f);
    EXPECT_FALSE(label->isShadowEnabled());
}

TEST_F(LabelEffectsTest, DisableEffectRestoresThePlainLook)
{
    Label* label = makeLabel("Hi", 24.0f);
    label->setPosition(32, 32);
    redraw(label);
    const std::vector<uint32_t> plain = frame();
    // Counted before any effect, so that a helper node left behind by an effect shows up as a
    // difference.
    const int children = static_cast<int>(label->getChildrenCount());

    label->enableOutline(RGBAByteColor(0, 255, 0, 255), 2);
    label->enableShadow(RGBAByteColor(255, 0, 0, 255), Size(3.0f, -3.0f), 0);
    label->enableUnderline();
    label->enableItalics();
    redraw(label);
    // Guards the final comparison: if the effects drew nothing, equal frames at the end would
    // prove nothing.
    EXPECT_NE(frame(), plain);

    label->disableEffect();
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
    EXPECT_EQ(static_cast<int>(label->getChildrenCount()), children);
    // Italics are made by skewing the node, and the skew has to return to exactly zero.
    EXPECT_EQ(label->getRotationSkewX(), 0.0f);
    redraw(label);
    EXPECT_EQ(frame(), plain);
}

TEST_F(LabelEffectsTest, GlowActsOnTrueTypeLabelsOnly)
{
    Label* label = systemLabel("Hi");
    // The request is ignored for a system font and leaves the effect type unchanged.
    label->enableGlow(RGBAByteColor(0, 0, 255, 255));
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);

    Label* ttf = makeLabel("Hi", 24.0f);
    ttf->enableGlow(RGBAByteColor(0, 0, 255, 255));
    EXPECT_EQ(ttf->getLabelEffectType(), LabelEffect::GLOW);
    // Glow needs a distance field atlas, so enabling it also switches the label's font
    // configuration.
    EXPECT_TRUE(ttf->getTTFConfig().distanceFieldEnabled);
    ttf->disableEffect(LabelEffect::GLOW);
    EXPECT_EQ(ttf->getLabelEffectType(), LabelEffect::NORMAL);
}

namespace {

// A printf format whose one %d is the nominal size, so any other percent sign added here must be
// doubled. The page size of 64 x 32 matches the PNG the tests write, and both glyph rectangles lie
// inside it.
const char* const kFnt =
    "info face=\"Test\" size=%d bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
    "padding=0,0,0,0 spacing=1,1\n"
    "common lineHeight=36 base=29 scaleW=64 scaleH=32 pages=1 packed=0\n"
    "page id=0 file=\"letters.png\"\n"
    "chars count=2\n"
    "char id=65    x=0   y=2  width=20 height=24 xoffset=1  yoffset=4 xadvance=21 page=0 chnl=15\n"
    "char id=86    x=20  y=3  width=19 height=25 xoffset=-1 yoffset=5 xadvance=18 page=0 chnl=15\n";

std::string fntText(int size)
{
    char buffer[1024];
    // Writes at most 1024 bytes with the terminator, so a longer descriptor would be cut off
    // without an error.
    std::snprintf(buffer, sizeof buffer, kFnt, size);
    return buffer;
}

} // namespace

TEST_F(LabelEffectsTest, BitmapFontLabelLaysOutWithTheFontsAdvances)
{
    asset("fonts/letters.png", bqtest::solidPng(64, 32));
    const std::string path = asset("fonts/test.fnt", fntText(32));
    Label* label = Label::create();
    ASSERT_TRUE(label->setBMFontFilePath(path));
    EXPECT_EQ(label->getLabelType(), Label::LabelType::BMFONT);
    EXPECT_EQ(label->getBMFontFilePath(), path);
    EXPECT_EQ(label->getRenderingFontSize(), 32.0f);
    label->setString("AAA");
    label->getContentSize();
    EXPECT_EQ(LabelTestAccess::quadCount(label), 3);
    // Both letters are the same glyph, so their offsets cancel and the difference is the pure
    // advance.
    EXPECT_FLOAT_EQ(LabelTestAccess::letterTopLeft(label, 1).x - LabelTestAccess::letterTopLeft(label, 0).x, 21.0f);
    EXPECT_FLOAT_EQ(LabelTestAccess::letterTopLeft(label, 2).x - LabelTestAccess::letterTopLeft(label, 1).x, 21.0f);

    // Half the nominal size halves the advances.
    ASSERT_TRUE(label->setBMFontFilePath(path, engine::Vec2(), 16.0f));
    label->getContentSize();
    // The scale is 16 / 32 = 0.5, and 21 * 0.5 = 10.5. The text set earlier survives loading the
    // font again.
    EXPECT_FLOAT_EQ(LabelTestAccess::letterTopLeft(label, 1).x - LabelTestAccess::letterTopLeft(label, 0).x, 10.5f);

    label->setPosition(32, 32);
    redraw(label);
    EXPECT_GT(ink().count, 20);
}

TEST_F(LabelEffectsTest, BitmapFontWithoutSizeIsNotScaled)
{
    asset("fonts/letters.png", bqtest::solidPng(64, 32));
    // A nominal size of 0 cannot serve as a divisor for the requested 16 points, so the glyphs
    // keep their own advance of 21.
    const std::string path = asset("fonts/nosize.fnt", fntText(0));
    Label* label = Label::create();
    ASSERT_TRUE(label->setBMFontFilePath(path, engine::Vec2(), 16.0f));
    label->setString("AA");
    label->getContentSize();
    EXPECT_FLOAT_EQ(LabelTestAccess::letterTopLeft(label, 1).x - LabelTestAccess::letterTopLeft(label, 0).x, 21.0f);
}

TEST_F(LabelEffectsTest, MissingBitmapFontResetsTheLabel)
{
    Label* label = Label::create();
    // The label starts with text, so the empty string at the end shows that the failed load reset
    // it.
    label->setString("A");
    EXPECT_FALSE(label->setBMFontFilePath("fonts/none.fnt"));
    EXPECT_EQ(label->getLabelType(), Label::LabelType::SYSTEM_FONT);
    EXPECT_EQ(label->getString(), "");
}
