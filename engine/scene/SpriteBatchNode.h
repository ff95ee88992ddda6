// engine::SpriteBatchNode: draws its sprite children and their sprite descendants of one texture with one command.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/renderer/BatchCommand.h"
#include "engine/scene/Node.h"
#include "engine/scene/TextureProtocol.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Sprite;
class Texture2D;
class TextureAtlas;

class SpriteBatchNode : public Node, public TextureProtocol {
public:
    // Room for this many quads when a capacity of 0 or less is asked for.
    static constexpr ssize_t DEFAULT_CAPACITY = 29;

    // Autoreleased; null for a null texture or when the atlas cannot be made.
    static SpriteBatchNode* createWithTexture(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY);
    // The texture loaded through the director's texture cache; null when it cannot be loaded.
    static SpriteBatchNode* create(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);

    // Releases the atlas; the sprites are left as they are.
    ~SpriteBatchNode() override;
    SpriteBatchNode(const SpriteBatchNode&) = delete;
    SpriteBatchNode& operator=(const SpriteBatchNode&) = delete;

    // An empty texture with the default capacity.
    bool init() override;
    // False for a null texture or when the atlas cannot be made.
    virtual bool initWithTexture(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY);
    virtual bool initWithFile(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);

    // The atlas's texture.
    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // Retains the new atlas and releases the old one.
    void setTextureAtlas(TextureAtlas* textureAtlas);

    // Grows the atlas to hold at least n quads.
    void reserveCapacity(ssize_t newCapacity);
    // Places a sprite and its sprite subtree at the end of the atlas.
    virtual void appendChild(Sprite* sprite);
    // Puts a sprite's quad into slot index without making it a child; a negative index is refused.
    virtual void insertQuadFromSprite(Sprite* sprite, ssize_t index);
    // Takes a sprite and its subtree out of the atlas; the sprites leave batch mode.
    virtual void removeSpriteFromAtlas(Sprite* sprite);
    // Marks the children for sorting.
    void reorderBatch(bool reorder) { _reorderChildDirty = reorder; }

    // "<SpriteBatchNode | tag = %d>".
    std::string getDescription() const override;

    // Sorts, then draws the atlas; the children are never visited.
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    using Node::visit;
    // Refreshes the children's quads and queues one batch command; nothing for an empty atlas.
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    using Node::draw;

    // Only sprites of the atlas's texture are added, and only when the atlas can grow to hold them.
    using Node::addChild;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    // Nothing when the child already has that z order.
    void reorderChild(Node* child, int localZOrder) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // Sorts the children and then puts the atlas slots in drawing order.
    void sortAllChildren() override;

protected:
    friend class Sprite;
    friend class SpriteBatchNodeTestAccess;

    SpriteBatchNode() = default;

    // (capacity * 4 + 4) / 3, held to the atlas's limit; false when the atlas cannot grow.
    bool increaseAtlasCapacity();
    // Whether child may join this batch: a sprite of the atlas's texture whose subtree the atlas can hold.
    // A refusal logs a line naming the caller.
    bool canBatch(Node* child, const char* caller) const;
    void updateBlendFunc();
    // Gives a sprite and its subtree consecutive slots from index on, in drawing order.
    void updateAtlasIndex(Sprite* sprite, ssize_t* index);
    void assignSlot(Sprite* sprite, ssize_t* index);
    void swap(ssize_t oldIndex, ssize_t newIndex);
    // A slot that both the descendants and the atlas's quads in use cover.
    bool isSlotInUse(ssize_t index) const;

    TextureAtlas* _textureAtlas = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand _batchCommand;
    // Not retained: the tree holds the sprites.
    std::vector<Sprite*> _descendants;
};

} // namespace engine
