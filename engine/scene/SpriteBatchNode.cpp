/*
 * Draws a whole subtree of sprites that share one texture through a single batch command, with one
 * quad per sprite in a texture atlas. Adding a child checks its subtree, attaches it and appends
 * its quads; removing one takes the quads out again and closes the gaps. _descendants runs
 * parallel to the atlas: the sprite at position i owns quad i and stores i as its atlas index, so
 * code that moves one must move the others. New sprites go at the end, and visit later sorts the
 * children and swaps slots into drawing order before draw refreshes the quads and queues the
 * command.
 */
#include "engine/scene/SpriteBatchNode.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/StringUtils.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <new>
#include <utility>

namespace engine {

namespace {

// Sprites in the subtree, the node included; -1 when any node in it is not a sprite of the texture.
ssize_t countBatchableSprites(Node* node, const Texture2D* texture)
{
    auto* sprite = dynamic_cast<Sprite*>(node);
    if (sprite == nullptr || sprite->getTexture() != texture) return -1;
    // Counts the node itself, then adds each child's subtree: a sprite with two children, one of
    // which has a child of its own, gives 1 + 1 + 2 = 4. A valid result is therefore at least 1,
    // which leaves -1 free to mean failure at any depth.
    ssize_t count = 1;
    for (Node* child : node->getChildren()) {
        const ssize_t inChild = countBatchableSprites(child, texture);
        if (inChild < 0) return -1;
        count += inChild;
    }
    return count;
}

} // namespace

// ---- creation ----

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, ssize_t capacity)
{
    auto* batch = new (std::nothrow) SpriteBatchNode();
    if (batch == nullptr) return nullptr;
    if (!batch->initWithTexture(texture, capacity)) {
        delete batch;
        return nullptr;
    }
    batch->autorelease();
    return batch;
}

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, ssize_t capacity)
{
    auto* batch = new (std::nothrow) SpriteBatchNode();
    if (batch == nullptr) return nullptr;
    if (!batch->initWithFile(fileImage, capacity)) {
        delete batch;
        return nullptr;
    }
    batch->autorelease();
    return batch;
}

SpriteBatchNode::~SpriteBatchNode()
{
    if (_textureAtlas != nullptr) _textureAtlas->release();
}

bool SpriteBatchNode::init()
{
    // Starts from a new, empty texture. The capacity of 0 makes initWithTexture fall back to
    // DEFAULT_CAPACITY.
    auto* texture = new (std::nothrow) Texture2D();
    if (texture == nullptr) return false;
    texture->autorelease();
    return initWithTexture(texture, 0);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, ssize_t capacity)
{
    if (texture == nullptr) return false;
    _blendFunc = texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    if (capacity <= 0) capacity = DEFAULT_CAPACITY;
    auto* atlas = new (std::nothrow) TextureAtlas();
    if (atlas == nullptr) return false;
    if (!atlas->initWithTexture(texture, capacity)) {
        // Drops the only reference, which frees the atlas.
        atlas->release();
        return false;
    }
    // Must come before updateBlendFunc, which reads the texture through the atlas. setTextureAtlas
    // takes its own reference, so the one from new is released right after and the node is left as
    // the holder.
    setTextureAtlas(atlas);
    atlas->release();
    updateBlendFunc();
    _children.reserve(capacity);
    _descendants.reserve(static_cast<std::size_t>(capacity));
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR,
                                                                   texture));
    return true;
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, ssize_t capacity)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // A missing cache gives a null texture, which initWithTexture turns down, so create then
    // deletes the node and returns null.
    Texture2D* texture = cache != nullptr ? cache->addImage(fileImage) : nullptr;
    return initWithTexture(texture, capacity);
}

// ---- texture, blending and atlas ----

Texture2D* SpriteBatchNode::getTexture() const
{
    return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
}

void SpriteBatchNode::setTexture(Texture2D* texture)
{
    if (_textureAtlas == nullptr) return;
    _textureAtlas->setTexture(texture);
    // The new texture may store its alpha differently, so the blend function is chosen again,
    // replacing whatever was set before.
    updateBlendFunc();
}

void SpriteBatchNode::updateBlendFunc()
{
    const Texture2D* texture = getTexture();
    const bool premultiplied = texture != nullptr && texture->hasPremultipliedAlpha();
    _blendFunc = premultiplied ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

void SpriteBatchNode::setTextureAtlas(TextureAtlas* textureAtlas)
{
    if (textureAtlas == _textureAtlas) return;
    // Retains the new atlas before releasing the old one, so that an object reachable only through
    // the old atlas is not freed in between.
    if (textureAtlas != nullptr) textureAtlas->retain();
    if (_textureAtlas != nullptr) _textureAtlas->release();
    _textureAtlas = textureAtlas;
}

void SpriteBatchNode::reserveCapacity(ssize_t newCapacity)
{
    // Only ever grows: a request at or below the present capacity does nothing.
    if (_textureAtlas == nullptr || _textureAtlas->getCapacity() >= newCapacity) return;
    (void)_textureAtlas->resizeCapacity(newCapacity);
}

bool SpriteBatchNode::increaseAtlasCapacity()
{
    if (_textureAtlas == nullptr) return false;
    // Grows by about a third, rounded so that the smallest sizes still move: 0 becomes 1, 1
    // becomes 2, 29 becomes (116 + 4) / 3 = 40.
    const ssize_t capacity = _textureAtlas->getCapacity();
    // Held to the limit so that the last third before it can still be used.
    const ssize_t grown = std::min<ssize_t>((capacity * 4 + 4) / 3, TextureAtlas::MAX_CAPACITY);
    // At the limit the clamped value equals the capacity. Returning false here is what ends the
    // growth loop in insertQuadFromSprite.
    if (grown <= capacity) return false;
    return _textureAtlas->resizeCapacity(grown);
}

std::string SpriteBatchNode::getDescription() const
{
    return StringUtils::format("<SpriteBatchNode | tag = %d>", _tag);
}

// ---- children ----

bool SpriteBatchNode::canBatch(Node* child, const char* caller) const
{
    if (child == nullptr) {
        log("%s: the child is null; not added", caller);
        return false;
    }
    if (child->getParent() != nullptr) {
        log("%s: the child already has a parent; remove it first. Not added", caller);
        return false;
    }
    // Looks at the whole subtree before anything is attached, because appendChild places every
    // descendant as well. A pass also proves that the child is a Sprite, which the static_cast in
    // the addChild overloads depends on.
    const ssize_t sprites = countBatchableSprites(child, getTexture());
    if (sprites < 0) {
        log("%s: only sprites of the batch node's texture can be batched; not added", caller);
        return false;
    }
    const ssize_t inUse = _textureAtlas != nullptr ? _textureAtlas->getTotalQuads() : 0;
    // The subtree is taken whole or not at all: with 10 slots left below the limit, a sprite with
    // 10 descendants needs 11 and is refused.
    if (_textureAtlas == nullptr || inUse + sprites > TextureAtlas::MAX_CAPACITY) {
        log("%s: %zd more quads do not fit the batch node's atlas (%zd in use); not added", caller, sprites, inUse);
        return false;
    }
    return true;
}

void SpriteBatchNode::addChild(Node* child, int localZOrder)
{
    if (!canBatch(child, "SpriteBatchNode::addChild")) return;
    Node::addChild(child, localZOrder);
    appendChild(static_cast<Sprite*>(child));
}

void SpriteBatchNode::addChild(Node* child, int localZOrder, int tag)
{
    if (!canBatch(child, "SpriteBatchNode::addChild")) return;
    Node::addChild(child, localZOrder, tag);
    appendChild(static_cast<Sprite*>(child));
}

void SpriteBatchNode::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (!canBatch(child, "SpriteBatchNode::addChild")) return;
    Node::addChild(child, localZOrder, name);
    appendChild(static_cast<Sprite*>(child));
}

void SpriteBatchNode::reorderChild(Node* child, int localZOrder)
{
    if (child == nullptr || child->getLocalZOrder() == localZOrder) return;
    Node::reorderChild(child, localZOrder);
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup)
{
    // Someone else's node has no quads here to remove.
    if (child == nullptr || child->getParent() != this) return;
    // The quads go first, while the child and its own children are certain to be alive;
    // Node::removeChild may drop the last reference.
    if (auto* sprite = dynamic_cast<Sprite*>(child)) removeSpriteFromAtlas(sprite);
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // Detaches nested sprites as well as direct children, and does so before the base class lets
    // go of them. The list and the atlas are then emptied together to keep them parallel.
    for (Sprite* sprite : _descendants) sprite->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(cleanup);
    _descendants.clear();
    if (_textureAtlas != nullptr) _textureAtlas->removeAllQuads();
}

// ---- atlas slots ----

void SpriteBatchNode::appendChild(Sprite* sprite)
{
    if (sprite == nullptr || _textureAtlas == nullptr) return;
    if (_textureAtlas->getTotalQuads() == _textureAtlas->getCapacity() && !increaseAtlasCapacity()) {
        log("SpriteBatchNode::appendChild: the atlas cannot grow beyond %lld quads; sprite not placed",
            static_cast<long long>(_textureAtlas->getCapacity()));
        return;
    }
    // The sprite takes the last slot whatever its z order, so the next sortAllChildren has to move
    // it to its proper place.
    _reorderChildDirty = true;
    sprite->setBatchNode(this);
    // The quad inserted below only fills the slot; the dirty mark makes the sprite's
    // updateTransform write it again with its place in the batch.
    sprite->setDirty(true);
    _descendants.push_back(sprite);
    const auto index = static_cast<ssize_t>(_descendants.size()) - 1;
    sprite->setAtlasIndex(index);
    const V3F_C4B_T2F_Quad quad = sprite->getQuad();
    _textureAtlas->insertQuad(&quad, index);
    // Places the parent first and then each child's subtree. A child that is not a sprite becomes
    // null in the cast and is skipped by the check at the top.
    for (Node* child : sprite->getChildren()) appendChild(dynamic_cast<Sprite*>(child));
}

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index)
{
    if (sprite == nullptr || _textureAtlas == nullptr) return;
    if (index < 0) {
        log("SpriteBatchNode::insertQuadFromSprite: atlas index %zd is negative; not inserted", index);
        return;
    }
    // Needs both a capacity above the index and one free slot. For index 45 and capacity 29 it
    // grows twice, to 40 and then to 54.
    while (index >= _textureAtlas->getCapacity() || _textureAtlas->getTotalQuads() == _textureAtlas->getCapacity()) {
        if (!increaseAtlasCapacity()) {
            log("SpriteBatchNode::insertQuadFromSprite: the atlas cannot grow to hold slot %zd; not inserted", index);
            return;
        }
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    const V3F_C4B_T2F_Quad quad = sprite->getQuad();
    // The slot must exist before updateTransform runs, since the dirty sprite writes its quad into
    // that slot.
    _textureAtlas->insertQuad(&quad, index);
    sprite->setDirty(true);
    sprite->updateTransform();
}

void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite)
{
    if (sprite == nullptr) return;
    // Uses the atlas index before the sprite is detached, so that leaving the batch cannot affect
    // which quad is removed.
    if (_textureAtlas != nullptr) _textureAtlas->removeQuadAtIndex(sprite->getAtlasIndex());
    sprite->setBatchNode(nullptr);
    const auto found = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (found != _descendants.end()) {
        // Removing a quad moves the later ones down by one, and their sprites must follow: when
        // slot 2 of 0 to 4 goes, the sprites at 3 and 4 become 2 and 3.
        for (auto later = found + 1; later != _descendants.end(); ++later) {
            (*later)->setAtlasIndex((*later)->getAtlasIndex() - 1);
        }
        _descendants.erase(found);
    }
    // Children are handled after the shift, so the index each one holds already matches the
    // shortened atlas.
    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) removeSpriteFromAtlas(childSprite);
    }
}

// ---- sorting ----

void SpriteBatchNode::sortAllChildren()
{
    if (!_reorderChildDirty) return;
    // Sorting has to finish at each level before slots are numbered, because updateAtlasIndex
    // relies on children being in ascending z order.
    Node::sortAllChildren();
    if (!_children.empty()) {
        for (Node* child : _children) child->sortAllChildren();
        // One counter runs through all the subtrees, so each begins at the slot after the previous
        // one's last.
        ssize_t index = 0;
        for (Node* child : _children) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) updateAtlasIndex(sprite, &index);
        }
    }
    _reorderChildDirty = false;
}

// Walks the subtree in drawing order and hands out consecutive slots. With children at z -1, 0 and
// 2 and the counter at 5, the first child gets 5, the sprite 6 and the other two 7 and 8.
void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, ssize_t* index)
{
    const Vector<Node*>& children = sprite->getChildren();
    if (children.empty()) {
        assignSlot(sprite, index);
        return;
    }
    // Children below z 0 come before their parent's quad, the others after it.
    bool placed = false;
    if (children.at(0)->getLocalZOrder() >= 0) {
        assignSlot(sprite, index);
        placed = true;
    }
    for (Node* child : children) {
        if (!placed && child->getLocalZOrder() >= 0) {
            assignSlot(sprite, index);
            placed = true;
        }
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) updateAtlasIndex(childSprite, index);
    }
    // Reached with the sprite unplaced when all its children are below z 0; it then takes the slot
    // after them.
    if (!placed) assignSlot(sprite, index);
}

void SpriteBatchNode::assignSlot(Sprite* sprite, ssize_t* index)
{
    // Slots below the counter are already final, so each swap only disturbs later ones. To turn A,
    // B, C into C, A, B, C swaps with A, giving C, B, A, and then A swaps with B.
    const ssize_t oldIndex = sprite->getAtlasIndex();
    if (oldIndex != *index) {
        if (isSlotInUse(oldIndex) && isSlotInUse(*index)) {
            sprite->setAtlasIndex(*index);
            swap(oldIndex, *index);
        } else {
            log("SpriteBatchNode: atlas slot %zd or %zd is out of range; sprite left in place", oldIndex, *index);
        }
    }
    ++*index;
}

bool SpriteBatchNode::isSlotInUse(ssize_t index) const
{
    // Checks the list and the atlas separately, because swap indexes both without any bounds check
    // of its own.
    return index >= 0 && index < static_cast<ssize_t>(_descendants.size()) && _textureAtlas != nullptr &&
           index < _textureAtlas->getTotalQuads();
}

void SpriteBatchNode::swap(ssize_t oldIndex, ssize_t newIndex)
{
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    std::swap(quads[oldIndex], quads[newIndex]);
    const auto oldSlot = static_cast<std::size_t>(oldIndex);
    const auto newSlot = static_cast<std::size_t>(newIndex);
    // Before the list entries are exchanged, newSlot still holds the displaced sprite, which is
    // given the old index here. The moving sprite's index was set by assignSlot.
    _descendants[newSlot]->setAtlasIndex(oldIndex);
    std::swap(_descendants[oldSlot], _descendants[newSlot]);
}

// ---- visit and draw ----

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags)
{
    if (!_visible) return;
    // Comes before draw so that the quads are in their final order when the command is queued. The
    // children are not visited one by one, as their quads are drawn from the atlas.
    sortAllChildren();
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (!isVisitableByVisitingCamera()) return;
    _director->pushMatrix(MatrixStackType::MODELVIEW);
    _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);
    draw(renderer, _modelViewTransform, flags);
    _director->popMatrix(MatrixStackType::MODELVIEW);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags)
{
    if (renderer == nullptr || _textureAtlas == nullptr || _textureAtlas->getTotalQuads() == 0) return;
    // Lets dirty sprites write their quads into the atlas before the command that draws it is
    // queued.
    for (Node* child : _children) child->updateTransform();
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform, flags);
    // The renderer receives the address of the command, which is why it is a member and not a
    // local variable.
    renderer->addCommand(&_batchCommand);
}

} // namespace engine
