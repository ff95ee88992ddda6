// BQGameObject's visuals: building the animation set of each kind, playing, showing frames, mirroring,
// carrying children, shader state, levitation and the touch test.
#include "game/gameplay/BQGameObject.h"

#include "engine/foundation/Event.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Touch.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Animate.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQAnimateByLayers.h"
#include "game/gameplay/BQAnimateWithCallback.h"
#include "game/gameplay/BQExoSkeletonAnimate.h"
#include "game/gameplay/BQExoSkeletonCache.h"
#include "game/gameplay/BQExoSkeletonData.h"
#include "game/gameplay/BQExoSkeletonNode.h"
#include "game/gameplay/BQNodeAnimatedByLayers.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// These values index _touchInsets in isTouchInsideVisual, so their order must match the order in
// which the insets are stored.
enum TouchSide { kLeft = 0, kRight = 1, kUp = 2, kDown = 3 };

// A drag this long (points) from where the touch began is no tap.
constexpr float kDragLimit = 30.0f;
// Joined to the full animation name to form the key under which createShiftedAnimate records the
// layer set it adds.
const char* const kShiftedSuffix = "Shifted";

// The part after the last underscore, or the whole name.
std::string shortName(const std::string& name)
{
    // "hero_idle_run" gives "run", a name without an underscore stays whole, and one that ends in
    // an underscore gives an empty string. Different names can share a last part, and the two
    // branches of loadAnimations settle such a clash differently.
    const std::size_t underscore = name.rfind('_');
    return underscore == std::string::npos ? name : name.substr(underscore + 1);
}

// The file's "animations" map when it was loaded and holds any; null otherwise.
const ValueMap* loadedAnimations(const std::string& file, const ValueMap*& fileMap)
{
    // fileMap is set as soon as the file's entry proves to be a map, so it can be set even when
    // the result is null. Callers must go by the result and read fileMap only when that is not
    // null.
    const ValueMap& files = BQGameSettings::animationFileMaps();
    const auto entry = files.find(file);
    if (entry == files.end() || entry->second.getType() != Value::Type::MAP) return nullptr;
    fileMap = &entry->second.asValueMap();
    const Value& animations = BQUtils::getValue(*fileMap, "animations");
    if (animations.getType() != Value::Type::MAP || animations.asValueMap().empty()) return nullptr;
    return &animations.asValueMap();
}

} // namespace

// --- Building the set ---

void BQGameObject::createAnimations()
{
    // With this kind the object counts as a plain sprite: flipX, the shader calls and the touch
    // test then work on the object itself. It stays so until initAnimations runs, here or later.
    _animationKind = kNoAnimation;
    if (BQUtils::getValue(_settings, "create_animations_on_init").asBool()) {
        initAnimations(BQUtils::getValue(_settings, "animations").asValueMap());
    }
}

// The first matching key decides the kind, so "without_animation" beats a file, a file beats
// layers, and "exoskeleton_key" counts only when none of those apply. A description with none of
// these keys is read as a list of sprite animations. The loader that is chosen sets
// _animationKind.
void BQGameObject::initAnimations(const ValueMap& description)
{
    // The loaders add to the maps and lists without emptying them, so the old set has to go first
    // or its names would still be found.
    clearAnimations();
    if (BQUtils::getValue(description, "without_animation").asBool()) {
        _animationKind = kWithoutAnimation;
    } else if (BQUtils::hasValue(description, "animations_file")) {
        loadAnimations(BQUtils::getValue(description, "animations_file").asString());
    } else if (BQUtils::getValue(description, "has_layers").asBool()) {
        loadLayeredItems(description);
    } else if (!BQUtils::hasValue(description, "exoskeleton_key")) {
        loadSpriteAnimationItems(description);
    } else {
        createExoSkeleton(BQUtils::getValue(description, "exoskeleton_key").asString());
    }
}

// _layeredNode and _skeletonNode are children of the holder and are not retained here, so they
// must be nulled together with it. _animationKind is left as it was; initAnimations sets it next.
void BQGameObject::clearAnimations()
{
    if (_holderNode != nullptr) _holderNode->removeFromParentAndCleanup(true);
    _holderNode = nullptr;
    _layeredNode = nullptr;
    _skeletonNode = nullptr;
    // Gives back the one reference that storeSpriteAnimation took for each entry.
    for (auto& animation : _spriteAnimations) animation.second->release();
    _spriteAnimations.clear();
    _layerSetIndices.clear();
    _disabledTouchLayers.clear();
}

// The object has one holder at a time: a previous one is removed along with the node inside it.
// The given node's position is then relative to the holder, which is what lets startLevitation
// move it without moving the object.
void BQGameObject::addHolderNode(engine::Node* node, bool cascadeOpacity)
{
    if (_holderNode != nullptr) _holderNode->removeFromParentAndCleanup(true);
    _holderNode = engine::Node::create();
    _holderNode->setCascadeOpacityEnabled(cascadeOpacity);
    addChild(_holderNode);
    _holderNode->addChild(node);
}

// A set's place in the list is its index in the layered node, and _layerSetIndices refers to sets
// by that number, so the list must reach the node in the order in which the callers counted it. If
// the node can't be created, _layeredNode stays null and the playing methods return null.
void BQGameObject::setLayeredSets(const std::vector<std::vector<engine::Animation*>>& sets, bool cascadeOpacity)
{
    BQNodeAnimatedByLayers* layered = BQNodeAnimatedByLayers::create();
    if (layered == nullptr) return;
    // Opacity passes down one level at a time, so the holder and the layered node both need the
    // flag before a fade on the holder can reach the layers.
    if (cascadeOpacity) layered->setCascadeOpacityEnabled(true);
    layered->initWithAnimationSets(sets, getAnchorPoint());
    addHolderNode(layered, cascadeOpacity);
    _layeredNode = layered;
}

// Takes a reference of its own, so the animation outlives its removal from the cache. A null
// animation is logged and leaves whatever the key already held.
void BQGameObject::storeSpriteAnimation(const std::string& key, engine::Animation* animation)
{
    if (animation == nullptr) {
        engine::log("ERROR: BQGameObject: no cached animation for \"%s\" of \"%s\"", key.c_str(), getName().c_str());
        return;
    }
    // The new animation is retained before the old one is released, because both may be the same
    // object; releasing first could destroy it. A new key starts out as null in the map, hence the
    // check before the release.
    animation->retain();
    engine::Animation*& stored = _spriteAnimations[key];
    if (stored != nullptr) stored->release();
    stored = animation;
}

void BQGameObject::loadAnimations(const std::string& file)
{
    // Set before anything can fail: if the file is missing, the object is a sprite kind with no
    // animations, and lookups by name simply find nothing.
    _animationKind = kSpriteAnimations;
    const ValueMap* fileMap = nullptr;
    const ValueMap* animations = loadedAnimations(file, fileMap);
    if (animations == nullptr) {
        engine::log("ERROR: BQGameObject::loadAnimations: %s is not loaded or has no animations", file.c_str());
        return;
    }
    // The first entry decides for the whole file, so layered and plain entries can't be mixed.
    // Calling begin() is valid because loadedAnimations returns null for an empty map.
    const bool layered = BQUtils::hasValue(animations->begin()->second.asValueMap(), "layerStart");
    if (!layered) {
        engine::AnimationCache* cache = engine::AnimationCache::getInstance();
        // The cache is asked by the full name, but the animation is stored under the short one.
        // When two entries share a short name, the later one replaces the earlier.
        for (const auto& entry : *animations) storeSpriteAnimation(shortName(entry.first), cache->getAnimation(entry.first));
        return;
    }
    _animationKind = kLayered;
    for (const Value& layer : BQUtils::getValue(*fileMap, "disabledTouchLayers").asValueVector()) {
        _disabledTouchLayers.push_back(layer.asInt());
    }
    std::vector<std::vector<engine::Animation*>> sets;
    // A set is added even when its short name is taken, which keeps indices and sets in step. If
    // "a_run" comes first and "b_run" second, they become sets 0 and 1, and "run" leads to 0.
    for (const auto& entry : *animations) {
        const ValueMap& description = entry.second.asValueMap();
        sets.push_back(BQUtils::getAnimations(entry.first, BQUtils::getValue(description, "layerStart").asInt(),
                                              BQUtils::getValue(description, "layerEnd").asInt()));
        // The first entry of a short name keeps it.
        _layerSetIndices.emplace(shortName(entry.first), static_cast<int>(sets.size()) - 1);
    }
    setLayeredSets(sets, true);
}

// One layer range serves all the items, whereas loadAnimations reads a range for each entry. Names
// come from each item's "key" as written, without shortening.
void BQGameObject::loadLayeredItems(const ValueMap& description)
{
    _animationKind = kLayered;
    const int first = BQUtils::getValue(description, "layers_init").asInt();
    const int last = BQUtils::getValue(description, "layers_end").asInt();
    std::vector<std::vector<engine::Animation*>> sets;
    for (const Value& value : BQUtils::getValue(description, "items").asValueVector()) {
        const ValueMap& item = value.asValueMap();
        if (!BQUtils::hasValue(item, "name") || !BQUtils::hasValue(item, "key")) {
            engine::log("ERROR: BQGameObject::loadLayeredItems: an item of \"%s\" has no name or key, skipped",
                        getName().c_str());
            // A skipped item adds no set, so indices count accepted items only: if the second of
            // three is skipped, the third gets index 1.
            continue;
        }
        sets.push_back(BQUtils::getAnimations(BQUtils::getValue(item, "name").asString(), first, last));
        // A repeated key moves to the later set, unlike in loadAnimations, where the first entry
        // keeps the name.
        _layerSetIndices[BQUtils::getValue(item, "key").asString()] = static_cast<int>(sets.size()) - 1;
    }
    // This path leaves opacity uncascaded: an opacity on the holder does not reach the layers.
    setLayeredSets(sets, false);
}

// "name" finds the animation in the cache and "key" is what the game later plays it by. An
// animation that is not in the cache is logged by storeSpriteAnimation and the rest still load.
void BQGameObject::loadSpriteAnimationItems(const ValueMap& description)
{
    _animationKind = kSpriteAnimations;
    engine::AnimationCache* cache = engine::AnimationCache::getInstance();
    for (const Value& value : BQUtils::getValue(description, "items").asValueVector()) {
        const ValueMap& item = value.asValueMap();
        if (!BQUtils::hasValue(item, "key") || !BQUtils::hasValue(item, "name")) {
            engine::log("ERROR: BQGameObject::loadSpriteAnimationItems: an item of \"%s\" has no key or name, skipped",
                        getName().c_str());
            continue;
        }
        storeSpriteAnimation(BQUtils::getValue(item, "key").asString(),
                             cache->getAnimation(BQUtils::getValue(item, "name").asString()));
    }
}

// The kind is set even if the skeleton can't be built. _skeletonNode is then null, so code that
// handles this kind has to check the node as well as the kind.
void BQGameObject::createExoSkeleton(const std::string& key)
{
    _animationKind = kSkeleton;
    BQExoSkeletonDataAsset* asset = BQExoSkeletonCache::getInstance()->getAsset(key);
    // Without an asset no pose is created, so one test below covers a missing asset, a failed
    // creation and a failed init.
    BQExoSkeletonData* pose = asset != nullptr ? BQExoSkeletonData::create() : nullptr;
    if (pose == nullptr || !pose->initWithAsset(asset)) {
        engine::log("ERROR: BQGameObject::createExoSkeleton: no skeleton %s", key.c_str());
        return;
    }
    BQExoSkeletonNode* node = BQExoSkeletonNode::create(pose);
    if (node == nullptr) return;
    addHolderNode(node, true);
    _skeletonNode = node;
}

// --- Playing ---

int BQGameObject::findLayerSet(const std::string& name) const
{
    // Returns -1 for an unknown name, since 0 is a valid set.
    const auto entry = _layerSetIndices.find(name);
    return entry != _layerSetIndices.end() ? entry->second : -1;
}

// The result is borrowed: the map's reference keeps it alive until clearAnimations or a
// replacement under the same key. A caller that keeps it longer must retain it.
engine::Animation* BQGameObject::findSpriteAnimation(const std::string& name) const
{
    const auto entry = _spriteAnimations.find(name);
    return entry != _spriteAnimations.end() ? entry->second : nullptr;
}

engine::ActionInterval* BQGameObject::createAnimate(const std::string& name)
{
    return createAnimateWithCallbacks(name, {});
}

// The lookup uses the name with _animationSuffix added and does not fall back to the bare name:
// "run" with the suffix "_b" looks for "run_b" alone. The result is null when the animation or its
// node is missing, so check it before running the action.
engine::ActionInterval* BQGameObject::createAnimateWithCallbacks(const std::string& name,
                                                                 const FrameCallbacks& callbacks)
{
    const std::string full = name + _animationSuffix;
    if (_animationKind == kSkeleton) {
        BQExoSkeletonAnimate* animate = _skeletonNode != nullptr ? BQExoSkeletonAnimate::create() : nullptr;
        return animate != nullptr ? animate->initWithAnimationAndCallbacks(full, _skeletonNode, callbacks, 0) : nullptr;
    }
    if (_animationKind == kSpriteAnimations) {
        engine::Animation* animation = findSpriteAnimation(full);
        if (animation == nullptr) return nullptr;
        if (callbacks.empty()) return engine::Animate::create(animation);
        return BQAnimateWithCallback::create(animation, callbacks);
    }
    if (_animationKind == kLayered) {
        const int set = findLayerSet(full);
        BQAnimateByLayers* animate = set >= 0 && _layeredNode != nullptr ? BQAnimateByLayers::create() : nullptr;
        if (animate == nullptr || !animate->initWithAnimationSetAndCallbacks(set, _layeredNode, callbacks)) return nullptr;
        return animate;
    }
    return nullptr;
}

// Each kind starts late in its own way: a skeleton action takes the start frame directly, a sprite
// action plays a clone cut from that frame, and a layered object gets an additional set in its
// layered node.
engine::ActionInterval* BQGameObject::createShiftedAnimate(const std::string& name, int startFrame)
{
    const std::string full = name + _animationSuffix;
    if (_animationKind == kSkeleton) {
        BQExoSkeletonAnimate* animate = _skeletonNode != nullptr ? BQExoSkeletonAnimate::create() : nullptr;
        return animate != nullptr ? animate->initWithAnimation(full, _skeletonNode, startFrame) : nullptr;
    }
    if (_animationKind == kSpriteAnimations) {
        engine::Animation* animation = findSpriteAnimation(full);
        return animation != nullptr ? engine::Animate::create(BQUtils::cloneAnimationFromFrame(animation, startFrame))
                                    : nullptr;
    }
    if (_animationKind == kLayered) {
        const int set = findLayerSet(full);
        if (set < 0 || _layeredNode == nullptr) return nullptr;
        const int shifted = _layeredNode->addShiftedAnimationSet(set, startFrame);
        if (shifted < 0) return nullptr;
        // emplace does not overwrite, so after several calls the name still leads to the first
        // shifted set. The returned action is unaffected, as it uses the new index directly.
        _layerSetIndices.emplace(full + kShiftedSuffix, shifted);
        BQAnimateByLayers* animate = BQAnimateByLayers::create();
        if (animate == nullptr || !animate->initWithAnimationSet(shifted, _layeredNode)) return nullptr;
        return animate;
    }
    return nullptr;
}

// Searches the same tables as createAnimate, suffix included. Objects of the two kinds without
// animations get false.
bool BQGameObject::hasAnimation(const std::string& name)
{
    const std::string full = name + _animationSuffix;
    switch (_animationKind) {
    case kSpriteAnimations: return findSpriteAnimation(full) != nullptr;
    case kLayered: return findLayerSet(full) >= 0;
    case kSkeleton: return _skeletonNode != nullptr && _skeletonNode->getData()->findAnimationIndex(full) >= 0;
    default: return false;
    }
}

// Looks only among the sprite animations, which the layered and skeleton loaders do not fill.
engine::Animation* BQGameObject::getAnimation(const std::string& name)
{
    return findSpriteAnimation(name + _animationSuffix);
}

// Shows a single frame without running an action. The suffix applies here too, so the frame comes
// from the same variant that createAnimate would play.
void BQGameObject::setAnimationFrame(const std::string& name, int frameIndex)
{
    const std::string full = name + _animationSuffix;
    if (_animationKind == kLayered && _layeredNode != nullptr) {
        const int set = findLayerSet(full);
        if (set < 0) {
            engine::log("ERROR: BQGameObject::setAnimationFrame: \"%s\" has no animation %s", getName().c_str(), full.c_str());
            return;
        }
        _layeredNode->showFrame(frameIndex, set);
    } else if (_animationKind == kSkeleton && _skeletonNode != nullptr) {
        const int animation = _skeletonNode->getData()->findAnimationIndex(full);
        if (animation < 0) {
            engine::log("ERROR: BQGameObject::setAnimationFrame: \"%s\" has no animation %s", getName().c_str(), full.c_str());
            return;
        }
        _skeletonNode->showFrame(frameIndex, animation);
    } else if (_animationKind == kSpriteAnimations) {
        BQUtils::setSpriteFrameFromAnimation(this, findSpriteAnimation(full), frameIndex);
    }
}

// --- Mirroring, children, layers ---

bool BQGameObject::isFlippedX() const
{
    // The mirrored state lives in the node that draws the object. If that node was never built,
    // the sprite's own flag answers.
    if (_animationKind == kSkeleton && _skeletonNode != nullptr) return _skeletonNode->isFlippedX();
    if (_animationKind == kLayered && _layeredNode != nullptr) return _layeredNode->isFlippedX();
    return engine::Sprite::isFlippedX();
}

// Units are paired with their settings by index, and the loop stops at the shorter list, so _units
// must keep the order of the "units" entries.
void BQGameObject::flipX(bool flipped)
{
    // Units are toggled, not set, so they may be touched only on a real change: a second
    // flipX(true) would otherwise turn them back. This comparison must also come before the
    // object's own flag is changed below.
    if (flipped != isFlippedX()) {
        const ValueVector& entries = BQUtils::getValue(getUnitsSettings(), "units").asValueVector();
        for (std::size_t i = 0; i < entries.size() && i < _units.size(); ++i) {
            const ValueMap& entry = entries[i].asValueMap();
            const Value& mirrored = BQUtils::getValue(entry, "position_flipped");
            // A unit without a mirrored position keeps both its place and its facing.
            if (mirrored.getType() == Value::Type::NONE) continue;
            BQUnit* unit = _units[i];
            const Value& place = flipped ? mirrored : BQUtils::getValue(entry, "position");
            unit->setPosition(BQUtils::getVec2(place.asValueMap()));
            // Toggling keeps a unit's facing relative to its owner: one that looked the opposite
            // way still does after the flip.
            unit->flipX(!unit->isFlippedX());
        }
    }
    if (_animationKind == kSpriteAnimations || _animationKind == kNoAnimation) {
        setFlippedX(flipped);
    } else if (_animationKind == kLayered && _layeredNode != nullptr) {
        _layeredNode->setFlippedX(flipped);
    } else if (_animationKind == kSkeleton && _skeletonNode != nullptr) {
        _skeletonNode->setFlippedX(flipped);
    }
}

// Children added to this node follow the levitation of a layered object, but they also leave the
// scene with the holder when clearAnimations runs. For the other kinds, or when the node is
// missing, the object itself is the parent.
engine::Node* BQGameObject::getAnimationNode()
{
    if (_animationKind == kLayered && _layeredNode != nullptr) return _layeredNode;
    if (_animationKind == kSkeleton && _skeletonNode != nullptr) return _skeletonNode;
    return this;
}

void BQGameObject::addChildToAnimation(engine::Node* node)
{
    getAnimationNode()->addChild(node);
}

// The index is a position in the layered node's layer list, the same numbering that
// _disabledTouchLayers uses. Objects without a layered node ignore the call silently; a bad index
// is logged.
void BQGameObject::setLayerVisible(int layerIndex, bool visible)
{
    if (_layeredNode == nullptr) return;
    const engine::Vector<engine::Sprite*>& layers = _layeredNode->getLayers();
    if (layerIndex < 0 || layerIndex >= static_cast<int>(layers.size())) {
        engine::log("ERROR: BQGameObject::setLayerVisible: \"%s\" has no layer %d", getName().c_str(), layerIndex);
        return;
    }
    layers.at(layerIndex)->setVisible(visible);
}

void BQGameObject::setLayersVisible(const ValueVector& layerIndices, bool visible)
{
    for (const Value& index : layerIndices) setLayerVisible(index.asInt(), visible);
}

// --- Shader state ---

void BQGameObject::setAnimationProgramState(engine::GLProgramState* state)
{
    // One state object is shared by the layers and passed on to the units, so a uniform set on it
    // later shows on all of them. A skeleton object skips its own node but still passes the state
    // to its units.
    if (_animationKind == kLayered) {
        if (_layeredNode != nullptr) {
            for (engine::Sprite* layer : _layeredNode->getLayers()) layer->setGLProgramState(state);
        }
    } else if (_animationKind != kSkeleton) {
        setGLProgramState(state);
    }
    // Loops over a copy, so a change to the unit list during the calls does not upset the
    // iteration. Each unit applies the state through its own method and so handles its own layers.
    const engine::Vector<BQUnit*> units = getUnits();
    for (BQUnit* unit : units) unit->setAnimationProgramState(state);
}

// Nodes without a state are skipped. When several nodes share one state, apply runs on it once for
// each node, so it should be something that can be repeated, such as setting a value.
void BQGameObject::forEachAnimationState(const std::function<void(engine::GLProgramState*)>& apply)
{
    const auto applyTo = [&apply](engine::Node* node) {
        if (engine::GLProgramState* state = node->getGLProgramState()) apply(state);
    };
    if (_animationKind == kLayered) {
        if (_layeredNode != nullptr) {
            for (engine::Sprite* layer : _layeredNode->getLayers()) applyTo(layer);
        }
    } else if (_animationKind != kSkeleton) {
        applyTo(this);
    }
    // The units' own nodes, whatever their kind: their overrides are not asked.
    for (BQUnit* unit : _units) applyTo(unit);
}

void BQGameObject::setAnimationUniformFloat(const std::string& name, float value)
{
    // Capturing by reference is fine because forEachAnimationState calls the function before it
    // returns and does not keep it.
    forEachAnimationState([&](engine::GLProgramState* state) { state->setUniformFloat(name, value); });
}

void BQGameObject::setAnimationUniformVec3(const std::string& name, const engine::Vec3& value)
{
    forEachAnimationState([&](engine::GLProgramState* state) { state->setUniformVec3(name, value); });
}

// --- Levitation ---

void BQGameObject::startLevitation(const Vec2& offsetA, const Vec2& offsetB, float duration)
{
    // MoveTo takes positions, not steps, so both offsets are measured from the holder's origin.
    // The first leg starts wherever the node is; after that it swings between the two points. Each
    // leg lasts the given duration, so 1.5 means a full cycle of 3 seconds. The action has no end
    // of its own: it runs until it is stopped on the layered node or the node is removed with
    // cleanup.
    if (_layeredNode == nullptr) return;
    _layeredNode->runAction(engine::RepeatForever::create(
        engine::Sequence::create(engine::EaseInOut::create(engine::MoveTo::create(duration, offsetA), 2.0f),
                                 engine::EaseInOut::create(engine::MoveTo::create(duration, offsetB), 2.0f),
                                 nullptr)));
}

// --- Touch ---

bool BQGameObject::isTouchInside(engine::Touch* touch, engine::Event* event, bool stopPropagation, bool refuseDrags,
                                 float margin)
{
    // The limit itself already counts as a drag: from (100, 100) to (118, 124) is exactly 30 and
    // is refused. Only the distance between start and current point counts, not the path between
    // them.
    if (refuseDrags && touch->getStartLocation().distance(touch->getLocation()) >= kDragLimit) return false;
    if (!isTouchInsideVisual(touch, margin)) return false;
    // The copy keeps the loop valid if a skill adds or removes skills while it responds. A hit
    // notifies the skills on each call, so use isTouchInsideVisual for a test without side
    // effects.
    const engine::Vector<BQSkill*> skills = _skills;
    for (BQSkill* skill : skills) skill->onOwnerTouched();
    // Propagation stops only after a hit, so a touch that missed can still reach other listeners.
    if (stopPropagation && event != nullptr) event->stopPropagation();
    return true;
}

bool BQGameObject::isTouchInsideVisual(engine::Touch* touch, float margin)
{
    // The margin is added to each side's own inset: an inset of 10 with a margin of 5 passes 15
    // on. The skeleton branch uses neither and goes by the mesh box alone.
    const float left = _touchInsets[kLeft] + margin;
    const float right = _touchInsets[kRight] + margin;
    const float up = _touchInsets[kUp] + margin;
    const float down = _touchInsets[kDown] + margin;
    if (_animationKind == kSkeleton) {
        // The mesh box is in the skeleton node's own space, mirrored with it.
        return _skeletonNode != nullptr &&
               _skeletonNode->getMeshBox().containsPoint(_skeletonNode->convertTouchToNodeSpace(touch));
    }
    if (_animationKind == kLayered) {
        if (_layeredNode == nullptr) return false;
        const engine::Vector<engine::Sprite*>& layers = _layeredNode->getLayers();
        // The touch is converted into each layer's own space, and one hit is enough. With four
        // layers and 0 and 2 disabled, only 1 and 3 are tested.
        for (ssize_t l = 0; l < layers.size(); ++l) {
            if (std::find(_disabledTouchLayers.begin(), _disabledTouchLayers.end(), l) != _disabledTouchLayers.end()) {
                continue;
            }
            engine::Sprite* layer = layers.at(l);
            if (BQUtils::getTouchRect(layer, left, right, up, down).containsPoint(layer->convertTouchToNodeSpace(touch))) {
                return true;
            }
        }
        return false;
    }
    // Reached by the remaining kinds, including objects without animations, whose touch area comes
    // from the object's own sprite.
    return BQUtils::getTouchRect(this, left, right, up, down).containsPoint(convertTouchToNodeSpace(touch));
}
