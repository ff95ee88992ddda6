// engine::ui::Scale9Sprite: a sprite cut by cap insets into a 3 x 3 grid whose corners keep their size when the
// sprite is stretched; also picks up the cap insets that a nine-patch image carries in its border.
#pragma once

#include "engine/foundation/Geometry.h"
#include "engine/foundation/Vec2.h"
#include "engine/scene/Sprite.h"

#include <string>

namespace engine {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;

namespace ui {

class Scale9Sprite : public Sprite {
public:
    enum class State : int {
        NORMAL = 0,
        GRAY = 1,
    };

    enum class RenderingType : int {
        SIMPLE = 0,
        SLICE = 1,
    };

    // An empty sliced sprite; null only when allocation or initialisation fails.
    static Scale9Sprite* create();
    // Null when the sprite-frame cache holds no frame of that name.
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets);
    // The same with zero insets (a centre third); logs a line when it fails.
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name);

    Scale9Sprite(const Scale9Sprite&) = delete;
    Scale9Sprite& operator=(const Scale9Sprite&) = delete;

    // Initialisers that take cap insets: the sprite's own initialiser, then the nine-slice set-up.
    // Cap insets are in points in the untrimmed image, origin top left; zero means a centre third.
    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& name, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, const Rect& capInsets);
    // rect, offset and originalSize in points; a zero rect stands for the whole of the sprite's texture.
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                      const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                   const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets);
    // Shows a new frame of the sprite's texture (values in points) with the given cap insets; always true.
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize, const Rect& capInsets);
    virtual void setSpriteFrame(SpriteFrame* frame, const Rect& capInsets);

    // The empty sprite with zero insets.
    bool init() override;
    // These keep the current inset distances across the new image.
    bool initWithSpriteFrameName(const std::string& name) override;
    bool initWithFile(const std::string& file) override;
    bool initWithFile(const std::string& file, const Rect& rect) override;

    using Sprite::init;
    using Sprite::initWithSpriteFrame;
    using Sprite::setSpriteFrame;

    // Stores the inset distances and, when sliced, cuts the sprite; oversized insets are repaired.
    void setCapInsets(const Rect& insets);
    // Simple stretches the whole image; sliced restores the slices from the stored distances.
    void setRenderingType(RenderingType type);
    // Re-applies the stored distances; only while sliced.
    void updateCapInset();
    void setScale9Enabled(bool enabled);
    // Normal draws the image as it is, gray through the grey-scale shader.
    void setState(State state);
    void setPreferredSize(const Size& size) { setContentSize(size); }
    // Keeps the last image.
    void resetRender() {}
    // Makes other show this image with these insets, mode, state and node properties.
    void copyTo(Scale9Sprite* other) const;

protected:
    friend class Scale9SpriteTestAccess;

    Scale9Sprite() = default;

    // Nine-patch cap insets registered on the texture win; otherwise the given ones apply.
    void setupSlice9(Texture2D* texture, const Rect& capInsets);
    // The stored distances as a rectangle of the current untrimmed size.
    Rect insetRect() const;
    bool isPolygon() const { return _renderMode == RenderMode::POLYGON; }

    bool _isPatch9 = false;
    float _insetLeft = 0.0f;
    float _insetRight = 0.0f;
    float _insetTop = 0.0f;
    float _insetBottom = 0.0f;
    State _brightState = State::NORMAL;
    RenderingType _renderingType = RenderingType::SLICE;
};

} // namespace ui
} // namespace engine
