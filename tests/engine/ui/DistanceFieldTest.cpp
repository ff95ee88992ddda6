#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/ui/FontFreeType.h"
#include "tests/engine/ui/LabelTestSupport.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::FontFreeType;

constexpr int kSpread = FontFreeType::DistanceMapSpread;

// A distance map copied out, with the sizes it must have.
struct Map {
    std::vector<int> texels;
    int width = 0;
    int height = 0;
    int at(int x, int y) const { return texels[size_t(y * width + x)]; }
};

Map distanceMapOf(const std::vector<unsigned char>& image, int width, int height)
{
    Map map;
    map.width = width + 2 * kSpread;
    map.height = height + 2 * kSpread;
    std::unique_ptr<unsigned char[]> out(FontFreeType::makeDistanceMap(image.data(), width, height));
    if (out != nullptr) map.texels.assign(out.get(), out.get() + map.width * map.height);
    return map;
}

// A width x height image, 0 outside and value inside [x0, x1) x [y0, y1).
std::vector<unsigned char> box(int width, int height, int x0, int y0, int x1, int y1, unsigned char value = 255)
{
    std::vector<unsigned char> image(size_t(width * height), 0);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) image[size_t(y * width + x)] = value;
    }
    return image;
}

// 128 moved by 16 per texel of signed distance (positive inside), clamped and truncated like the map.
int expectedLevel(double signedDistance)
{
    return int(std::clamp(128.0 + 16.0 * signedDistance, 0.0, 255.0));
}

TEST(DistanceFieldMap, HardSquareFollowsTheEuclideanDistanceAcrossAndDown)
{
    // An 8 x 8 square at 4 ... 11 of a 16 x 16 image; the line through input row (and column) 7.
    const Map map = distanceMapOf(box(16, 16, 4, 4, 12, 12), 16, 16);
    ASSERT_EQ(map.texels.size(), size_t(22 * 22));
    for (int c = 0; c < map.width; ++c) {
        const int x = c - kSpread;
        double expected = 0;
        if (x < 4) expected = -(4 - x - 0.5);        // outside, left of the square
        else if (x > 11) expected = -(x - 11 - 0.5); // outside, right of it
        else expected = std::min({x - 3, 12 - x, 4}) - 0.5; // inside: nearest of the sides
        SCOPED_TRACE("column " + std::to_string(c));
        EXPECT_EQ(map.at(c, 7 + kSpread), expectedLevel(expected)) << "across";
        EXPECT_EQ(map.at(7 + kSpread, c), expectedLevel(expected)) << "down";
    }
    // Below the mid value outside, above it inside, everywhere.
    for (int y = 0; y < map.height; ++y) {
        for (int x = 0; x < map.width; ++x) {
            const bool inside = x >= 4 + kSpread && x < 12 + kSpread && y >= 4 + kSpread && y < 12 + kSpread;
            if (inside) {
                EXPECT_GT(map.at(x, y), 128) << x << "," << y;
            } else {
                EXPECT_LT(map.at(x, y), 128) << x << "," << y;
            }
        }
    }
}

TEST(DistanceFieldMap, AntiAliasedStraightEdgeGivesItsSubPixelDistance)
{
    // A half plane whose edge column (or row) 7 has partial coverage; the edge texel lies 0.5 - coverage
    // outside the edge, whichever way the edge runs.
    for (int value : {5, 64, 128, 191, 250}) {
        const double coverage = value / 255.0;
        const int expected = expectedLevel(coverage - 0.5);
        std::vector<unsigned char> vertical = box(16, 16, 0, 0, 7, 16);
        std::vector<unsigned char> horizontal = box(16, 16, 0, 0, 16, 7);
        for (int i = 0; i < 16; ++i) {
            vertical[size_t(i * 16 + 7)] = static_cast<unsigned char>(value);
            horizontal[size_t(7 * 16 + i)] = static_cast<unsigned char>(value);
        }
        const Map across = distanceMapOf(vertical, 16, 16);
        const Map down = distanceMapOf(horizontal, 16, 16);
        ASSERT_FALSE(across.texels.empty());
        ASSERT_FALSE(down.texels.empty());
        for (int i = 2 + kSpread; i < 14 + kSpread; ++i) {
            EXPECT_EQ(across.at(7 + kSpread, i), expected) << "coverage " << value << " row " << i;
            EXPECT_EQ(down.at(i, 7 + kSpread), expected) << "coverage " << value << " column " << i;
        }
        // Monotone across the edge: one texel further out or in moves by 16.
        EXPECT_EQ(across.at(8 + kSpread, 8 + kSpread), expectedLevel(coverage - 1.5));
        EXPECT_EQ(across.at(6 + kSpread, 8 + kSpread), expectedLevel(coverage + 0.5));
    }
}

TEST(DistanceFieldMap, GlyphSmallerThanTheSpreadIsCentredAndSymmetric)
{
    // One covered texel: the spread reaches beyond it on every side by the same amount.
    const Map single = distanceMapOf({255}, 1, 1);
    ASSERT_EQ(single.texels.size(), size_t(7 * 7));
    EXPECT_EQ(single.at(3, 3), expectedLevel(0.5));
    EXPECT_EQ(single.at(2, 3), expectedLevel(-0.5));
    EXPECT_EQ(single.at(0, 3), expectedLevel(-2.5));
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
            EXPECT_EQ(single.at(x, y), single.at(6 - x, y)) << x << "," << y;
            EXPECT_EQ(single.at(x, y), single.at(x, 6 - y)) << x << "," << y;
            EXPECT_EQ(single.at(x, y), single.at(y, x)) << x << "," << y;
            if (x != 3 || y != 3) {
                EXPECT_LT(single.at(x, y), single.at(3, 3));
            }
        }
    }
    // A lit top-left texel of a 2 x 2 glyph sits spread texels in from the left and from the top.
    const Map corner = distanceMapOf({255, 0, 0, 0}, 2, 2);
    ASSERT_EQ(corner.texels.size(), size_t(8 * 8));
    EXPECT_EQ(*std::max_element(corner.texels.begin(), corner.texels.end()), corner.at(kSpread, kSpread));
    EXPECT_EQ(corner.at(kSpread, kSpread), expectedLevel(0.5));
}

TEST(DistanceFieldMap, EmptyAndLargeGlyphsReachTheEndsOfTheRange)
{
    const Map empty = distanceMapOf(std::vector<unsigned char>(5 * 3, 0), 5, 3);
    ASSERT_EQ(empty.texels.size(), size_t(11 * 9));
    EXPECT_TRUE(std::all_of(empty.texels.begin(), empty.texels.end(), [](int v) { return v == 0; }));

    const Map full = distanceMapOf(box(40, 40, 0, 0, 40, 40), 40, 40);
    ASSERT_EQ(full.texels.size(), size_t(46 * 46));
    // Depth d (1 = the border texel) lies d - 0.5 inside; 255 from depth 9 on.
    for (int depth = 1; depth <= 12; ++depth) {
        EXPECT_EQ(full.at(kSpread + depth - 1, 23), expectedLevel(depth - 0.5)) << "depth " << depth;
    }
    EXPECT_EQ(full.at(23, 23), 255);
    EXPECT_EQ(full.at(0, 23), expectedLevel(-2.5));
}

TEST(DistanceFieldMap, RefusesSizesWithoutTexelsOrBeyondItsOffsets)
{
    const unsigned char texel = 255;
    struct Case {
        const unsigned char* image;
        long width;
        long height;
    };
    const Case cases[] = {
        {&texel, 0, 1},        {&texel, 1, 0},      {&texel, -6, 1},       {&texel, 1, -7},
        {nullptr, 1, 1},       {&texel, LONG_MAX, 1}, {&texel, 1, LONG_MAX}, {&texel, 32767 - 5, 1},
        {&texel, 1, 40000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FontFreeType::makeDistanceMap(c.image, c.width, c.height), nullptr) << c.width << " x " << c.height;
    }
}

// ---- atlas pages and labels ----

class DistanceFieldLabel : public bqtest::LabelFixture {
protected:
    engine::Label* makeDistanceFieldLabel(const std::string& text, float size)
    {
        engine::Label* label = makeLabel(text, size);
        if (label == nullptr) return nullptr;
        const engine::TTFConfig config(bqtest::kFontName, size, engine::GlyphCollection::DYNAMIC, nullptr, true, 0);
        if (!label->setTTFConfig(config)) return nullptr;
        return label;
    }

    std::vector<int> pageTexels(engine::Texture2D* page, int u, int v, int width, int height)
    {
        return bqtest::readPageTexels(page, u, v, width, height);
    }

    // Rows of the framebuffer holding ink: first and last (bottom-up), or -1 when none.
    std::pair<int, int> inkRows()
    {
        int low = -1, high = -1;
        for (int y = 0; y < kHeight; ++y) {
            if (inkIn(0, y, kWidth, y + 1) == 0) continue;
            if (low < 0) low = y;
            high = y;
        }
        return {low, high};
    }
};

TEST_F(DistanceFieldLabel, AtlasStoresTheDistanceMapOfTheGlyphInItsCell)
{
    engine::Label* label = makeDistanceFieldLabel("O", 60.0f);
    ASSERT_NE(label, nullptr);
    engine::FontAtlas* atlas = label->getFontAtlas();
    ASSERT_NE(atlas, nullptr);
    auto* font = static_cast<FontFreeType*>(atlas->getFont());
    ASSERT_TRUE(font->isDistanceFieldEnabled());
    label->getContentSize(); // lays the letters out, which renders them into the atlas
    draw(label);
    engine::FontLetterDefinition d;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(U'O', d));

    long width = 0, height = 0;
    engine::Rect rect;
    int advance = 0;
    const unsigned char* glyph = font->getGlyphBitmap(U'O', width, height, rect, advance);
    ASSERT_NE(glyph, nullptr);
    const std::vector<unsigned char> coverage(glyph, glyph + width * height);
    const Map map = distanceMapOf(coverage, int(width), int(height));
    ASSERT_LE(map.width + 1, 64);
    ASSERT_LE(map.height + 1, 64);
    // The cell has room for the map: spread on each side of the glyph's box, plus the edge extend.
    EXPECT_EQ(d.width, rect.size.width + 2 * kSpread + 2);
    EXPECT_EQ(d.height, rect.size.height + 2 * kSpread + 2);

    const std::vector<int> page = pageTexels(atlas->getTexture(d.textureID), int(d.U), int(d.V), map.width + 1,
                                             map.height + 1);
    const int stride = map.width + 1;
    int stroke = 0, ring = 0;
    for (int y = 0; y <= map.height; ++y) {
        for (int x = 0; x <= map.width; ++x) {
            const int texel = page[size_t(y * stride + x)];
            if (x == 0 || y == 0) {
                ASSERT_EQ(texel, 0) << "edge extend at " << x << "," << y;
                continue;
            }
            ASSERT_NEAR(texel, map.at(x - 1, y - 1), 1) << "map texel " << x - 1 << "," << y - 1;
            // Compared with the coverage of the glyph the map was made from.
            const int gx = x - 1 - kSpread, gy = y - 1 - kSpread;
            const bool inGlyph = gx >= 0 && gy >= 0 && gx < width && gy < height;
            const int cover = inGlyph ? coverage[size_t(gy * width + gx)] : 0;
            if (cover == 255) {
                EXPECT_GT(texel, 128) << x << "," << y;
            }
            if (cover == 0) {
                EXPECT_LT(texel, 128) << x << "," << y;
            }
            if (cover > 96 && cover < 160) {
                EXPECT_NEAR(texel, 128, 12) << "ring edge at " << x << "," << y;
                ++ring;
            }
            stroke += texel >= 150 ? 1 : 0;
        }
    }
    EXPECT_GT(ring, 8);
    EXPECT_GT(stroke, 8);
    // Along the middle row: out, over the stroke, the hole, the stroke again and out.
    const int middle = 1 + map.height / 2;
    std::vector<int> row(page.begin() + middle * stride + 1, page.begin() + (middle + 1) * stride);
    int crossings = 0;
    for (size_t i = 1; i < row.size(); ++i) crossings += (row[i - 1] < 128) != (row[i] < 128) ? 1 : 0;
    EXPECT_EQ(crossings, 4);
    EXPECT_LT(row[row.size() / 2], 100) << "the hole of the O";
}

TEST_F(DistanceFieldLabel, DrawsInkThroughTheDistanceFieldProgramWhereThePlainLabelDoes)
{
    engine::Label* plain = makeLabel("O", 30.0f);
    ASSERT_NE(plain, nullptr);
    plain->setPosition(32, 32);
    draw(plain);
    const std::pair<int, int> plainRows = inkRows();
    const int plainInk = inkIn(0, 0, kWidth, kHeight);
    ASSERT_GT(plainInk, 20);

    glClear(GL_COLOR_BUFFER_BIT);
    engine::Label* field = makeDistanceFieldLabel("O", 30.0f);
    ASSERT_NE(field, nullptr);
    auto* cache = engine::GLProgramCache::getInstance();
    EXPECT_EQ(field->getGLProgram(),
              cache->getGLProgram(engine::GLProgram::SHADER_NAME_LABEL_DISTANCE_FIELD_NORMAL));
    field->setPosition(32, 32);
    draw(field);
    const int fieldInk = inkIn(0, 0, kWidth, kHeight);
    EXPECT_GT(fieldInk, plainInk / 2);
    EXPECT_LT(fieldInk, plainInk * 2);
    // The glyph is centred where the plain one is (the unhinted outline and the soft edge may grow it a
    // little), not shifted by the spread around it.
    const std::pair<int, int> fieldRows = inkRows();
    EXPECT_NEAR(fieldRows.first + fieldRows.second, plainRows.first + plainRows.second, 2)
        << "rows " << fieldRows.first << "-" << fieldRows.second << " against " << plainRows.first << "-"
        << plainRows.second;
    // The hole of the O stays empty.
    EXPECT_EQ(pixel(32, 32) & 0xFF, 0u);
}

} // namespace
