// Shared set-up for the label tests: fonts, a renderer with an orthographic view, and access to layout results.
#pragma once

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Mat4.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/ui/FontAtlas.h"
#include "engine/ui/Label.h"
#include "tests/engine/scene/SpriteTestSupport.h"
#include "tests/engine/ui/FontTestSupport.h"

#include <GLES2/gl2.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>
#include <vector>

namespace engine {

// Reads the label's layout results.
class LabelTestAccess {
public:
    // A label can have several batch nodes, so the quads of all their atlases are added up.
    static int quadCount(const Label* label)
    {
        int count = 0;
        for (SpriteBatchNode* batchNode : label->_batchNodes) {
            count += static_cast<int>(batchNode->getTextureAtlas()->getTotalQuads());
        }
        return count;
    }
    static const std::vector<float>& linesWidth(const Label* label) { return label->_linesWidth; }
    static float textDesiredHeight(const Label* label) { return label->_textDesiredHeight; }
    // Reads the flag as it stands and does not run a layout, so a test can see whether a setter
    // has marked the label.
    static bool contentDirty(const Label* label) { return label->_contentDirty; }
    static int lineOf(const Label* label, int index) { return label->_lettersInfo.at(index).lineIndex; }
    // A negative atlas index marks a letter without a quad. An index outside the stored letters
    // throws, because at() checks the range.
    static bool hasQuad(const Label* label, int index) { return label->_lettersInfo.at(index).atlasIndex >= 0; }
    // Top-left of the letter's glyph cell after alignment, in the label's space.
    static Vec2 letterTopLeft(const Label* label, int index)
    {
        const auto& info = label->_lettersInfo.at(index);
        // The x offset belongs to the letter's line, while the y offset is shared by the whole
        // label. A letter at x 5 on a line moved by 12 ends up at 17. The values are those of the
        // last layout, so run one first.
        return Vec2(info.positionX + label->_linesOffsetX.at(info.lineIndex), info.positionY + label->_letterOffsetY);
    }
};

} // namespace engine

namespace bqtest {

// Advances, kerning and line height straight from FreeType, as a check independent of the atlas.
class FreeTypeMetrics {
public:
    // The measuring methods rely on an opened face, so the path has to name a font FreeType can
    // load.
    FreeTypeMetrics(const std::string& path, float size)
    {
        if (FT_Init_FreeType(&_library) != 0) return;
        if (FT_New_Face(_library, path.c_str(), 0, &_face) != 0) return;
        // FreeType takes sizes in 64ths of a point, so 20 becomes 1280. At 72 dpi one point is one
        // pixel.
        const FT_F26Dot6 charSize = FT_F26Dot6(size * 64.0f);
        FT_Set_Char_Size(_face, charSize, charSize, 72, 72);
    }
    ~FreeTypeMetrics()
    {
        // The face goes first because closing the library also frees the faces opened from it. The
        // null checks cover a constructor that returned early.
        if (_face != nullptr) FT_Done_Face(_face);
        if (_library != nullptr) FT_Done_FreeType(_library);
    }
    // A copy would share the raw handles and free them a second time.
    FreeTypeMetrics(const FreeTypeMetrics&) = delete;
    FreeTypeMetrics& operator=(const FreeTypeMetrics&) = delete;

    int advance(char32_t letter) const
    {
        // Load flags can change the hinted advance, so altering them can break the exact width
        // comparison.
        if (FT_Load_Char(_face, letter, FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT) != 0) return 0;
        return int(_face->glyph->metrics.horiAdvance >> 6);
    }
    int kerning(char32_t left, char32_t right) const
    {
        // Starts at zero, so a failed lookup counts as no kerning. A result of -64 means one pixel
        // closer.
        FT_Vector delta{};
        FT_Get_Kerning(_face, FT_Get_Char_Index(_face, left), FT_Get_Char_Index(_face, right), FT_KERNING_DEFAULT,
                       &delta);
        return int(delta.x >> 6);
    }
    // Pen advance over the whole text, kerning included.
    int width(const std::u32string& text) const
    {
        int total = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            total += advance(text[i]);
            // Kerning lies between neighbours, so "To." adds three advances and two kernings.
            if (i + 1 < text.size()) total += kerning(text[i], text[i + 1]);
        }
        return total;
    }
    // The descender is negative below the baseline, so subtracting it adds. With 1216 and -320 the
    // result is 1536 / 64 = 24.
    int lineHeight() const { return int((_face->size->metrics.ascender - _face->size->metrics.descender) >> 6); }

private:
    FT_Library _library = nullptr;
    FT_Face _face = nullptr;
};

class LabelFixture : public FontFixture {
protected:
    void SetUp() override
    {
        FontFixture::SetUp();
        director = engine::Director::getInstance();
        renderer = startDrawing(director, kWidth, kHeight);
    }

    void TearDown() override
    {
        // The renderer and the pooled nodes go before the base fixture takes down what they were
        // built on.
        renderer.reset();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        FontFixture::TearDown();
    }

    engine::Label* makeLabel(const std::string& text, float size = 20.0f, const engine::Size& box = engine::Size::ZERO)
    {
        return engine::Label::createWithTTF(text, kFontName, size, box);
    }

    void draw(engine::Node* node) { drawNode(renderer.get(), node); }

    // Pixels with some alpha inside [x0, x1) x [y0, y1).
    int inkIn(int x0, int y0, int x1, int y1)
    {
        // The end coordinates are exclusive, so passing the surface's width and height covers it
        // exactly. Alpha is the lowest byte of a pixel.
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) count += (pixel(x, y) & 0xFF) != 0 ? 1 : 0;
        }
        return count;
    }

    engine::Director* director = nullptr;
    std::unique_ptr<engine::Renderer> renderer;
};

} // namespace bqtest
