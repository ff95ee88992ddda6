/*
 * Shows one frame of a layered animation by giving each layer sprite its own frame from the same
 * set. initWithAnimationSets fixes the number of sprites from the first set, and showFrame reads
 * the later sets, those from addShiftedAnimationSet included, against that number. The lists in
 * _animationSets are retained when they are stored and released when they are replaced or the node
 * is destroyed. No frame advances here on its own: the caller picks frame and set with each
 * showFrame call.
 */
#include "game/gameplay/BQNodeAnimatedByLayers.h"

#include "engine/foundation/Log.h"
#include "engine/scene/Animation.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"

#include <new>

BQNodeAnimatedByLayers* BQNodeAnimatedByLayers::create()
{
    auto* node = new (std::nothrow) BQNodeAnimatedByLayers();
    if (node == nullptr) return nullptr;
    if (!node->init()) {
        // The node is not in the autorelease pool yet, so a failed init has to delete it directly.
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

BQNodeAnimatedByLayers::~BQNodeAnimatedByLayers()
{
    BQUtils::releaseFrameLists(_animationSets);
}

void BQNodeAnimatedByLayers::initWithAnimationSets(const AnimationSets& sets, const engine::Vec2& anchorPoint)
{
    // Retained before the old lists are released, so an animation found in both old and new sets
    // keeps an owner throughout.
    BQUtils::retainFrameLists(sets);
    BQUtils::releaseFrameLists(_animationSets);
    _animationSets = sets;
    for (engine::Sprite* layer : _layers) layer->removeFromParent();
    _layers.clear();
    const std::size_t layerCount = sets.empty() ? 0 : sets.front().size();
    for (std::size_t l = 0; l < layerCount; ++l) {
        engine::Sprite* layer = engine::Sprite::create();
        if (layer == nullptr) continue;
        layer->setAnchorPoint(anchorPoint);
        addChild(layer);
        _layers.pushBack(layer);
    }
    // The flag describes the sprites, and these are new ones on which no flip has been set.
    _flipped = false;
}

void BQNodeAnimatedByLayers::showFrame(int frameIndex, int setIndex)
{
    if (setIndex < 0 || setIndex >= static_cast<int>(_animationSets.size())) {
        engine::log("ERROR: BQNodeAnimatedByLayers::showFrame: no animation set %d", setIndex);
        return;
    }
    const std::vector<engine::Animation*>& set = _animationSets[setIndex];
    for (ssize_t l = 0; l < _layers.size(); ++l) {
        // A set may have fewer animations than there are sprites. The missing ones count as null,
        // and the sprite keeps the picture it had.
        engine::Animation* animation = l < static_cast<ssize_t>(set.size()) ? set[l] : nullptr;
        if (animation == nullptr || frameIndex < 0 ||
            frameIndex >= static_cast<int>(animation->getFrames().size())) {
            // One flag serves the whole node, whatever the set, frame or layer, so a gap met on
            // every frame does not fill the log.
            if (!_loggedMissingLayer) {
                engine::log("ERROR: BQNodeAnimatedByLayers: set %d has no frame %d for layer %d, layer skipped",
                            setIndex, frameIndex, static_cast<int>(l));
                _loggedMissingLayer = true;
            }
            continue;
        }
        _layers.at(l)->setSpriteFrame(animation->getFrames().at(frameIndex)->getSpriteFrame());
    }
}

void BQNodeAnimatedByLayers::setFlippedX(bool flipped)
{
    for (engine::Sprite* layer : _layers) layer->setFlippedX(flipped);
    _flipped = flipped;
}

void BQNodeAnimatedByLayers::setLayersAnchorPoint(const engine::Vec2& anchorPoint)
{
    for (engine::Sprite* layer : _layers) layer->setAnchorPoint(anchorPoint);
}

int BQNodeAnimatedByLayers::addShiftedAnimationSet(int setIndex, int shift)
{
    if (setIndex < 0 || setIndex >= static_cast<int>(_animationSets.size())) {
        engine::log("ERROR: BQNodeAnimatedByLayers::addShiftedAnimationSet: no animation set %d", setIndex);
        return -1;
    }
    // This reference points into _animationSets, so it is read to the end before the push_back
    // below, which may move the sets.
    const std::vector<engine::Animation*>& set = _animationSets[setIndex];
    // The first animation's length sets the bounds of the draw: 8 frames give 0 and 7. A drawn 0
    // is a valid start, and the loop below then clones without shifting.
    if (shift == 0) {
        const engine::Animation* first = set.empty() ? nullptr : set.front();
        const int frames = first != nullptr ? static_cast<int>(first->getFrames().size()) : 0;
        // One draw for every layer, so the layers stay in step.
        shift = BQUtils::randomInt(0, frames - 1, BQRandom::Stream::Presentation);
    }
    std::vector<engine::Animation*> shifted;
    for (engine::Animation* animation : set) {
        engine::Animation* copy = nullptr;
        if (animation != nullptr) {
            // The cloning helper would draw a phase of its own for 0.
            copy = shift == 0 ? animation->clone() : BQUtils::cloneAnimationFromFrame(animation, shift);
        }
        // A null is stored too, so that element l still belongs to layer l.
        shifted.push_back(copy);
    }
    // Every stored set is released later through releaseFrameLists, so the new one needs its own
    // retain first.
    BQUtils::retainFrameLists({shifted});
    _animationSets.push_back(std::move(shifted));
    return static_cast<int>(_animationSets.size()) - 1;
}
