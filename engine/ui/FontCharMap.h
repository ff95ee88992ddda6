// engine::FontCharMap: the label font of a character map, an image cut into equal cells in code order.
#pragma once

#include "engine/ui/Font.h"

#include <string>

namespace engine {

class Texture2D;

class FontCharMap : public Font {
public:
    // From a property list naming the image ("textureFilename", beside the list), "itemWidth",
    // "itemHeight" and "firstChar"; null when the image cannot be loaded or a cell size is not positive.
    static FontCharMap* create(const std::string& plistFile);
    // The image through the texture cache; null when it cannot be loaded or a cell size is not positive.
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight, int firstChar);
    // Null for a null texture or a cell size that is not positive.
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int firstChar);

    // Releases the texture.
    ~FontCharMap() override;
    FontCharMap(const FontCharMap&) = delete;
    FontCharMap& operator=(const FontCharMap&) = delete;

    // A new atlas over the image (the caller owns its creation reference): one definition per whole cell,
    // rows top first, codes counting up from the first character.
    FontAtlas* createFontAtlas() override;
    // No kerning.
    int* getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const override;
    int getFontMaxHeight() const override { return 0; }

private:
    // Retains the texture; sizes in the texture's pixels.
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int firstChar);

    Texture2D* _texture = nullptr;
    int _mapStartChar = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
};

} // namespace engine
