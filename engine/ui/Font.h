// engine::Font: the abstract font every label font kind derives from; each builds one glyph atlas.
#pragma once

#include "engine/foundation/Ref.h"

#include <string>

namespace engine {

class FontAtlas;

// Which glyphs a TrueType font renders when its atlas is made.
enum class GlyphCollection : int {
    DYNAMIC = 0,
    ASCII_BASIC = 1,
    LATIN1 = 2,
    CUSTOM = 3,
};

class Font : public Ref {
public:
    ~Font() override;

    // The font's atlas; the first call makes it and hands its creation reference to the caller.
    virtual FontAtlas* createFontAtlas() = 0;
    // Kerning before each letter, in pixels, as an array of outNumLetters ints the caller frees with
    // delete[]; null when the font has nothing to say.
    virtual int* getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const = 0;
    // Line height in pixels.
    virtual int getFontMaxHeight() const { return 0; }
};

} // namespace engine
