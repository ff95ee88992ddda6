// engine::FontFNT: the label font of a BMFont file, its letters cut from one pre-rendered page image.
#pragma once

#include "engine/foundation/Vec2.h"
#include "engine/ui/Font.h"

#include <string>

namespace engine {

class BMFontConfiguration;

// The configuration of a BMFont file, parsed once and cached by path until FontFNT::purgeCachedData; null when
// the file cannot be read. The cache holds the reference.
BMFontConfiguration* loadBMFontConfiguration(const std::string& fntFile);

class FontFNT : public Font {
public:
    // The cached configuration of the file with its page image loaded through the texture cache; null when
    // either is missing. The offset (pixels) shifts every letter's place on the page.
    static FontFNT* create(const std::string& fntFile, const Vec2& imageOffset = Vec2());
    // Releases every cached configuration.
    static void purgeCachedData();

    // Releases the configuration.
    ~FontFNT() override;
    FontFNT(const FontFNT&) = delete;
    FontFNT& operator=(const FontFNT&) = delete;

    // A new atlas over the page image (the caller owns its creation reference) with the letters below
    // U+10000; null when the file has no letters or line height, or the page image is gone.
    FontAtlas* createFontAtlas() override;
    // The file's kerning amount before each letter; null for an empty text.
    int* getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const override;
    // The "size" of the file's info line.
    int getNominalFontSize() const;
    int getFontMaxHeight() const override { return 0; }

private:
    // Retains the configuration; the offset in points.
    FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset);

    BMFontConfiguration* _configuration = nullptr;
    Vec2 _imageOffset;
    float _fontSize = 0.0f;
};

} // namespace engine
