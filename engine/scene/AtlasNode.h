// engine::AtlasNode: draws a grid of equally sized items cut from one texture through an atlas of quads.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/scene/Node.h"
#include "engine/scene/TextureProtocol.h"

#include <sys/types.h>

#include <cstdint>

namespace engine {

class Texture2D;
class TextureAtlas;

class AtlasNode : public Node, public TextureProtocol {
public:
    // Autoreleased; null when initWithTexture fails.
    static AtlasNode* create(Texture2D* texture, int itemWidth, int itemHeight, int itemsToRender);

    // Releases the atlas.
    ~AtlasNode() override;
    AtlasNode(const AtlasNode&) = delete;
    AtlasNode& operator=(const AtlasNode&) = delete;

    // Items in points; room for itemsToRender quads. False for a null texture or when the atlas cannot be made.
    virtual bool initWithTexture(Texture2D* texture, int itemWidth, int itemHeight, int itemsToRender);

    // Kinds fill the atlas quads here; nothing in this kind.
    virtual void updateAtlasValues() {}
    // The atlas's texture.
    Texture2D* getTexture() const override;
    // Also follows the texture's alpha with the blend function and colour premultiplication.
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // Retains the new atlas and releases the old one.
    void setTextureAtlas(TextureAtlas* textureAtlas);
    ssize_t getQuadsToDraw() const { return _quadsToDraw; }
    // A count outside 0..the atlas capacity is refused with a log line.
    void setQuadsToDraw(ssize_t quadsToDraw);
    // Measure the texture in pixels instead of points from the next grid update on.
    void setIgnoreContentScaleFactor(bool ignore) { _ignoreContentScaleFactor = ignore; }

    // Queues the first quadsToDraw quads as one quad command; no culling.
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    using Node::draw;

    // With premultiplied alpha the colour is kept as set and stored multiplied by the opacity.
    const RGBByteColor& getColor() const override;
    void setColor(const RGBByteColor& color) override;
    void setOpacity(std::uint8_t opacity) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

protected:
    friend class AtlasNodeTestAccess;

    AtlasNode() = default;

    // The blend function for the texture's alpha, then colour premultiplication to match.
    void updateBlendFunc();
    // Items per row and column from the texture size and the item size.
    void updateItemGrid();

    std::int32_t _itemsPerRow = 0;
    std::int32_t _itemsPerColumn = 0;
    std::int32_t _itemWidth = 0;
    std::int32_t _itemHeight = 0;
    RGBByteColor _colorUnmodified = RGBByteColor(0, 0, 0);
    TextureAtlas* _textureAtlas = nullptr;
    bool _opacityModifyRGB = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    ssize_t _quadsToDraw = 0;
    bool _ignoreContentScaleFactor = false;
    QuadCommand _quadCommand;
};

} // namespace engine
