// engine::Sprite: the node that shows a rectangle of a texture, as a quad, a polygon mesh or a nine-slice mesh.
#pragma once

#include "engine/foundation/Geometry.h"
#include "engine/foundation/Mat4.h"
#include "engine/renderer/TrianglesCommand.h"
#include "engine/renderer/VertexTypes.h"
#include "engine/scene/Node.h"
#include "engine/scene/PolygonInfo.h"
#include "engine/scene/TextureProtocol.h"

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace engine {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

class Sprite : public Node, public TextureProtocol {
public:
    enum class RenderMode : int {
        QUAD = 0,
        POLYGON = 1,
        SLICE9 = 2,
        QUAD_BATCHNODE = 3,
    };

    // An empty sprite on the white fallback texture.
    static Sprite* create();
    // Null for an empty name or an image that cannot be loaded.
    static Sprite* create(const std::string& fileName);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    // Null for a null frame.
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // Null when the sprite-frame cache holds no frame (or alias) of that name.
    static Sprite* createWithSpriteFrameName(const std::string& name);

    // Frees the slice arrays and releases the frame and the texture.
    ~Sprite() override;
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    virtual SpriteBatchNode* getBatchNode() const { return _batchNode; }
    // Enters (non-null) or leaves a batch node's atlas.
    virtual void setBatchNode(SpriteBatchNode* batchNode);
    // Loads the file through the texture cache and shows all of it.
    virtual void setTexture(const std::string& fileName);
    // Null stands for the cached 2 x 2 white texture; ignored while batched.
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override { return _texture; }
    // In points.
    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setVertexRect(const Rect& rect) { _rect = rect; }
    // Fractions of the texture rectangle, origin top left; (0, 0, 1, 1) is a plain quad. QUAD and SLICE9 only.
    virtual void setCenterRectNormalized(const Rect& rect);
    virtual Rect getCenterRectNormalized() const;
    // In points; ignored while the untrimmed size is zero.
    virtual void setCenterRect(const Rect& rect);
    virtual Rect getCenterRect() const;
    // An empty name does nothing; an unknown one shows nothing.
    virtual void setSpriteFrame(const std::string& name);
    virtual void setSpriteFrame(SpriteFrame* frame);
    virtual void setDisplayFrame(SpriteFrame* frame) { setSpriteFrame(frame); }
    // Whether the frame's rectangle, texture and offset are the ones shown.
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    // The frame last set, else a new one describing what is shown.
    virtual SpriteFrame* getSpriteFrame() const;
    virtual SpriteFrame* getDisplayFrame() const { return getSpriteFrame(); }
    virtual SpriteFrame* displayFrame() const { return getSpriteFrame(); }
    // Shows frame index of the cached animation of that name; an empty name does nothing, an unknown name
    // or an index outside its frames logs a line and changes nothing.
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex);
    virtual bool isDirty() const { return _dirty; }
    virtual void setDirty(bool dirty) { _dirty = dirty; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Mirroring without touching the transform.
    void setFlippedX(bool flippedX);
    bool isFlippedX() const { return _flippedX; }
    void setFlippedY(bool flippedY);
    bool isFlippedY() const { return _flippedY; }

    // Whether the texture rectangle is stretched to the content size; off centres it unscaled.
    void setStretchEnabled(bool enabled);
    bool isStretchEnabled() const { return _stretchEnabled; }

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas) { _textureAtlas = textureAtlas; }
    ssize_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(ssize_t atlasIndex) { _atlasIndex = atlasIndex; }
    // The quad and the mesh, written first if a change left them to be written.
    const V3F_C4B_T2F_Quad& getQuad() const
    {
        const_cast<Sprite*>(this)->refreshQuad();
        return _quad;
    }
    const PolygonInfo& getPolygonInfo() const
    {
        const_cast<Sprite*>(this)->refreshQuad();
        return _polyInfo;
    }

    // "<Sprite | Tag = %d, TextureID = %d>".
    std::string getDescription() const override;

    // Transform setters mark a batched sprite and its sprite subtree dirty.
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setPositionZ(float positionZ) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotationX) override;
    void setRotationSkewY(float rotationY) override;
    void setSkewX(float skewX) override;
    void setSkewY(float skewY) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setVisible(bool visible) override;
    void setIgnoreAnchorPointForPosition(bool ignore) override;
    // Also re-stretches the texture rectangle.
    void setContentSize(const Size& size) override;

    // While batched, children must be sprites of the batch node's texture; they join its atlas.
    using Node::addChild;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    // While batched, also marks the batch node for sorting.
    void reorderChild(Node* child, int localZOrder) override;
    // While batched, the child's quads leave the atlas first.
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // Batched sprites also sort their children's children.
    void sortAllChildren() override;

    // Queues one triangles command unless culled, batched or textureless.
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    using Node::draw;
    // Batched sprites write their quad into the atlas here when dirty.
    void updateTransform() override;

    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }
    void updateColor() override;

    bool init() override;
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithPolygon(const PolygonInfo& info);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* frame);
    virtual bool initWithSpriteFrameName(const std::string& name);
    virtual bool initWithFile(const std::string& fileName);
    virtual bool initWithFile(const std::string& fileName, const Rect& rect);

protected:
    friend class SpriteTestAccess;

    Sprite();

    // new, the given init, then autorelease; null (the sprite deleted) when the init fails.
    template <typename Init>
    static Sprite* createWith(Init&& init);

    // Texture coordinates of a rectangle in points, honouring rotation and the flips.
    virtual void setTextureCoords(const Rect& rect);
    virtual void setTextureCoords(const Rect& rect, V3F_C4B_T2F_Quad* outQuad);
    // Corner positions of a rectangle, shifted by the trim offset.
    virtual void setVertexCoords(const Rect& rect, V3F_C4B_T2F_Quad* outQuad);
    // The blend function and colour premultiplication that suit the texture's alpha.
    virtual void updateBlendFunc();
    virtual void setReorderChildDirtyRecursively();
    virtual void setDirtyRecursively(bool value);
    virtual void flipX();
    virtual void flipY();

    // The scale from the texture rectangle to the content size.
    void updateStretchFactor();
    // The quad or the nine-slice mesh for the current rectangle, size, flips and mode.
    void rebuildGeometry();
    void rebuildQuad();
    // A plain quad's rebuild waits until the quad is read: drawn, asked for, or before the mode changes. An
    // animation changes a sprite's frame more often than it is drawn, and through the null back end it never is.
    void refreshQuad()
    {
        if (!_quadStale) return;
        _quadStale = false;
        rebuildQuad();
    }
    void rebuildSlice9();
    // The nine texture and vertex rectangles of the slices, bottom-left first.
    void sliceTextureRects(Rect slices[9]) const;
    void sliceVertexRects(Rect slices[9]) const;
    // Index pattern of the 18 triangles over the 4 x 4 vertex grid.
    void writeSlice9Indices();
    void freeSlice9Arrays();
    // While batched, whether the child may join and, when it may, its place in the atlas.
    bool joinBatch(Node* child);
    // Transform setters share this: mark once per subtree until the next update.
    void markBatchDirty();
    // The quad's corners in the batch node's space, from transformToBatch.
    void writeBatchedPositions();
    // The cached 2 x 2 opaque white texture, made on first need.
    static Texture2D* whiteTexture();
    // The atlas texture while batched, else the sprite's own.
    Texture2D* coordinateTexture() const;

    TextureAtlas* _textureAtlas = nullptr;
    ssize_t _atlasIndex = -1;
    SpriteBatchNode* _batchNode = nullptr;
    bool _dirty = false;
    bool _recursiveDirty = false;
    bool _shouldBeHidden = false;
    Mat4 _transformToBatch;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Texture2D* _texture = nullptr;
    SpriteFrame* _spriteFrame = nullptr;
    TrianglesCommand _trianglesCommand;
    Rect _rect;
    bool _rectRotated = false;
    Rect _centerRectNormalized = Rect(0.0f, 0.0f, 1.0f, 1.0f);
    RenderMode _renderMode = RenderMode::QUAD;
    Vec2 _stretchFactor = Vec2(1.0f, 1.0f);
    Size _originalContentSize;
    Vec2 _offsetPosition;
    Vec2 _unflippedOffsetPositionFromCenter;
    V3F_C4B_T2F_Quad _quad;
    // A rebuild of the plain quad is due (see refreshQuad).
    bool _quadStale = false;
    V3F_C4B_T2F* _trianglesVertex = nullptr;
    unsigned short* _trianglesIndex = nullptr;
    PolygonInfo _polyInfo;
    bool _opacityModifyRGB = false;
    bool _flippedX = false;
    bool _flippedY = false;
    bool _insideBounds = true;
    std::string _fileName;
    int _fileType = 0;
    bool _stretchEnabled = true;
};

} // namespace engine
