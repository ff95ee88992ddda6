// BQUtils: animation files (frame animations and skeletal assets, with their includes), frame sequences
// and the small action builders the game objects use.
#include "game/app/BQUtils.h"

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Animate.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQGameSettings.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQExoSkeletonCache.h"
#include "game/gameplay/BQExoSkeletonDataAsset.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>

using engine::Animation;
using engine::AnimationCache;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// Seconds per frame, about 30 frames a second: a 30-frame sequence lasts 0.99 s. Single-frame
// animations and numbered sequences both take it.
constexpr float kFrameDelay = 0.033f;
const char* const kSkeletalSuffix = "_animations.plist";

// "%s%d": a layer's prefix, or a layer's animation name.
std::string withNumber(const std::string& text, int number)
{
    // No separator goes in between, so "walk" and 2 give "walk2". Loading, unloading and
    // getAnimations all build layer names here, which keeps the cache keys they use identical.
    return text + std::to_string(number);
}

// The settings of one frame animation as read from its file. fromIndex and toIndex both 0, which
// is also what absent keys give, mark a single picture when the entry is not layered. The layer
// bounds count only when layered is true, and both ends are included.
struct FrameEntry {
    std::string prefix;
    int fromIndex = 0;
    int toIndex = 0;
    bool layered = false;
    int layerStart = 0;
    int layerEnd = 0;
};

// Loading and unloading both read entries through this function, so they agree on which are
// layered and therefore on which cache names belong to them.
FrameEntry readEntry(const ValueMap& entry)
{
    FrameEntry read;
    read.prefix = BQUtils::getValue(entry, "prefix").asString();
    read.fromIndex = BQUtils::getValue(entry, "fromIndex").asInt();
    read.toIndex = BQUtils::getValue(entry, "toIndex").asInt();
    // Both bounds must be present; one alone leaves the entry unlayered. The test is for presence
    // and not for a value above 0, so layers numbered from 0 work.
    read.layered = BQUtils::hasValue(entry, "layerStart") && BQUtils::hasValue(entry, "layerEnd");
    read.layerStart = BQUtils::getValue(entry, "layerStart").asInt();
    read.layerEnd = BQUtils::getValue(entry, "layerEnd").asInt();
    return read;
}

// The sprite frame named exactly by the prefix, as a one-frame animation.
Animation* createSingleFrameAnimation(const std::string& name)
{
    Animation* animation = Animation::create();
    animation->setDelayPerUnit(kFrameDelay);
    // A missing picture leaves the animation empty rather than null. The caller can go on using
    // the pointer, and cacheAnimation then turns the empty animation away.
    if (engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name)) {
        animation->addSpriteFrame(frame);
    } else {
        engine::log("ERROR: sprite frame %s not found", name.c_str());
    }
    return animation;
}

// Each event's config becomes the user info of the frame at its position; the gameplay scene plays the
// sound it names when the frame shows.
void applySoundEvents(Animation* animation, const ValueMap& entry, const std::string& name)
{
    const Value& sounds = BQUtils::getValue(entry, "sounds");
    if (sounds.getType() != Value::Type::VECTOR) return;
    const auto& frames = animation->getFrames();
    for (const Value& event : sounds.asValueVector()) {
        const ValueMap& description = event.asValueMap();
        // The number is a position in the animation counted from 0, not the number in the
        // picture's file name: in a sequence starting at 0010 with no frame missing, position 2 is
        // picture 0012.
        const int frame = BQUtils::getValue(description, "frame").asInt();
        // An animation without frames refuses every event here, since its size is 0. One bad event
        // is skipped and the rest of the list still applies.
        if (frame < 0 || frame >= static_cast<int>(frames.size())) {
            engine::log("ERROR: animation %s: sound event at frame %d outside its %d frames, skipped", name.c_str(),
                        frame, static_cast<int>(frames.size()));
            continue;
        }
        frames.at(frame)->setUserInfo(BQUtils::getValue(description, "config").asValueMap());
    }
}

// Keeps animations without frames out of the cache, so a later lookup of the name finds nothing
// instead of an animation with nothing to show. In a layered entry only the empty layer is
// dropped; the others keep their own numbers.
void cacheAnimation(Animation* animation, const std::string& name)
{
    if (animation->getFrames().empty()) {
        engine::log("ERROR: animation %s has no frames, not cached", name.c_str());
        return;
    }
    AnimationCache::getInstance()->addAnimation(animation, name);
}

// Turns one entry into cached animations. A plain entry gives one, under its own name. A layered
// entry gives one per layer: name "walk", prefix "hero" and layers 1 to 3 give "walk1", "walk2"
// and "walk3", made from pictures such as hero1_0000.png. A layerEnd below layerStart caches
// nothing.
void loadFrameAnimation(const std::string& name, const ValueMap& entry)
{
    const FrameEntry read = readEntry(entry);
    if (!read.layered) {
        // With both indices 0 the prefix is taken as the complete picture name, without number or
        // ".png" added. This applies to unlayered entries only: a layered one with 0 and 0 looks
        // for prefix, layer and "_0000.png".
        Animation* animation = read.fromIndex == 0 && read.toIndex == 0
                                   ? createSingleFrameAnimation(read.prefix)
                                   : BQUtils::createFrameSequenceAnimation(read.prefix, read.fromIndex, read.toIndex);
        applySoundEvents(animation, entry, name);
        cacheAnimation(animation, name);
        return;
    }
    const std::vector<Animation*> layers =
        BQUtils::createLayeredAnimations(read.prefix, read.layerStart, read.layerEnd, read.fromIndex, read.toIndex);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        // The list starts at position 0 but names follow the layer's number: with layerStart 3,
        // position 0 becomes name3.
        const std::string layerName = withNumber(name, read.layerStart + static_cast<int>(i));
        // Only the first layer carries the events; putting them on each layer would attach the
        // same sound several times.
        if (i == 0) applySoundEvents(layers[i], entry, layerName);
        cacheAnimation(layers[i], layerName);
    }
}

// The result points into the given map, so it is valid only while that map lives. Null means the
// file has no dictionary of includes.
const ValueMap* includesOf(const ValueMap& file)
{
    const Value& includes = BQUtils::getValue(file, "includes");
    return includes.getType() == Value::Type::MAP ? &includes.asValueMap() : nullptr;
}

// Answers false only when the file cannot be located; map is then left untouched.
bool readAnimationFile(const std::string& file, ValueMap& map)
{
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(file);
    if (path.empty()) {
        engine::log("ERROR: animation file %s not found", file.c_str());
        return false;
    }
    map = files->getValueMapFromFile(path);
    return true;
}

// Hands visit the map of the file, then of each of its includes, depth first. A file that includes
// itself, directly or further down, would recurse for ever: the chain of files being visited is kept
// and a repeat is cut.
void walkAnimationFile(const std::string& file, std::vector<std::string>& chain,
                       const std::function<void(const std::string&, const ValueMap&)>& visit)
{
    // The chain holds only the files now being visited, from the first file down to the one whose
    // include is being followed. If A includes B and B includes A, the second A is cut. If B and C
    // both include D, D is visited twice, because B's branch has ended by then. A match means the
    // chain is not empty, so back() below is valid and names the including file.
    if (std::find(chain.begin(), chain.end(), file) != chain.end()) {
        engine::log("ERROR: animation file %s includes itself (through %s), include cut", file.c_str(),
                    chain.back().c_str());
        return;
    }
    ValueMap map;
    if (!readAnimationFile(file, map)) return;
    chain.push_back(file);
    // The file's own content is handled before its includes are opened.
    visit(file, map);
    if (const ValueMap* includes = includesOf(map)) {
        // The file names are the keys of the dictionary; the values are not used.
        for (const auto& include : *includes) walkAnimationFile(include.first, chain, visit);
    }
    // Takes the file off again, so that a later sibling may include it without being taken for a
    // loop.
    chain.pop_back();
}

} // namespace

// The walk supplies each file's name and map, and the function passed to it decides what to do
// with them. A "parts" key marks a skeletal file; anything else is treated as a set of frame
// animations under "animations".
void BQUtils::loadAnimationFile(const std::string& file)
{
    std::vector<std::string> chain;
    walkAnimationFile(file, chain, [](const std::string& name, const ValueMap& map) {
        // The map is recorded before its content is loaded, so the record exists even when the
        // skeletal asset is refused.
        BQGameSettings::animationFileMaps()[name] = Value(map);
        if (hasValue(map, "parts")) {
            loadSkeletalAnimation(map, getSkeletalAnimationName(name));
        } else {
            loadFrameAnimations(getValue(map, "animations").asValueMap());
        }
    });
}

// Follows the same walk and the same "parts" test as loading. The names to remove come from the
// files as they read now, not from the maps recorded at load time.
void BQUtils::unloadAnimationFile(const std::string& file)
{
    std::vector<std::string> chain;
    walkAnimationFile(file, chain, [](const std::string& name, const ValueMap& map) {
        if (hasValue(map, "parts")) {
            BQExoSkeletonCache::getInstance()->removeAsset(getSkeletalAnimationName(name));
        } else {
            unloadFrameAnimations(getValue(map, "animations").asValueMap());
        }
    });
}

// An entry that is not a dictionary is logged and passed over, so the remaining animations still
// load.
void BQUtils::loadFrameAnimations(const ValueMap& animations)
{
    for (const auto& entry : animations) {
        if (entry.second.getType() != Value::Type::MAP) {
            engine::log("ERROR: animation %s is not a dictionary, skipped", entry.first.c_str());
            continue;
        }
        loadFrameAnimation(entry.first, entry.second.asValueMap());
    }
}

void BQUtils::unloadFrameAnimations(const ValueMap& animations)
{
    AnimationCache* cache = AnimationCache::getInstance();
    for (const auto& entry : animations) {
        // The entry is read again because the cache name depends on it: an unlayered "walk" was
        // stored as "walk", while one with layers 1 to 3 was stored as "walk1" to "walk3", with
        // nothing under "walk" itself.
        const FrameEntry read = readEntry(entry.second.asValueMap());
        if (!read.layered) {
            cache->removeAnimation(entry.first);
            continue;
        }
        for (int layer = read.layerStart; layer <= read.layerEnd; ++layer) {
            cache->removeAnimation(withNumber(entry.first, layer));
        }
    }
}

// "boss_animations.plist" gives "boss", and a folder in front is kept. Without the suffix, find
// answers npos and substr then returns the whole text. Loading and unloading both take their cache
// key from here, so it must give the same answer for both.
std::string BQUtils::getSkeletalAnimationName(const std::string& file)
{
    return file.substr(0, file.find(kSkeletalSuffix));
}

bool BQUtils::loadSkeletalAnimation(const ValueMap& file, const std::string& name)
{
    BQExoSkeletonDataAsset* asset = BQExoSkeletonDataAsset::create();
    // The asset is filled before it is put in the cache, so no half-read asset can be found under
    // the name.
    if (asset == nullptr || !asset->loadFromValueMap(file)) {
        engine::log("ERROR: skeletal animation %s not loaded", name.c_str());
        return false;
    }
    BQExoSkeletonCache::getInstance()->addAsset(asset, name);
    return true;
}

// Prefix "run" with indices 1 to 12 asks for run_0001.png up to run_0012.png, 12 frames. The
// result is never left out for missing pictures: with none found it is an animation without
// frames, which callers have to allow for.
Animation* BQUtils::createFrameSequenceAnimation(const std::string& prefix, int fromIndex, int toIndex)
{
    Animation* animation = Animation::create();
    animation->setDelayPerUnit(kFrameDelay);
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    // Both ends are included, hence the + 1; equal indices give one frame.
    const int count = std::abs(toIndex - fromIndex) + 1;
    char name[512];
    for (int i = 0; i < count; ++i) {
        // Numbers are padded to at least four digits. snprintf cuts a name that does not fit the
        // buffer and still terminates it.
        std::snprintf(name, sizeof(name), "%s_%04d.png", prefix.c_str(), fromIndex + i);
        // A null frame would be drawn as nothing at best: leave it out.
        if (engine::SpriteFrame* frame = frames->getSpriteFrameByName(name)) {
            animation->addSpriteFrame(frame);
        } else {
            engine::log("ERROR: sprite frame %s not found", name);
        }
    }
    return animation;
}

std::vector<Animation*> BQUtils::createLayeredAnimations(const std::string& prefix, int layerStart, int layerEnd,
                                                         int fromIndex, int toIndex)
{
    std::vector<Animation*> layers;
    for (int layer = layerStart; layer <= layerEnd; ++layer) {
        // One element is added per layer even if its pictures are missing, so position i in the
        // list always stands for layer layerStart + i; loadFrameAnimation relies on this.
        layers.push_back(createFrameSequenceAnimation(withNumber(prefix, layer), fromIndex, toIndex));
    }
    return layers;
}

std::vector<Animation*> BQUtils::getAnimations(const std::string& name, int first, int last)
{
    std::vector<Animation*> animations;
    // A missing animation keeps its place as null, so positions still match numbers.
    // retainFrameLists and releaseFrameLists skip such nulls.
    for (int n = first; n <= last; ++n) animations.push_back(AnimationCache::getInstance()->getAnimation(withNumber(name, n)));
    return animations;
}

// Used to begin the same animation at a different point: four frames with start 2 play as 2, 3, 0,
// 1. The animation passed in keeps its own order. Null gives null.
Animation* BQUtils::cloneAnimationFromFrame(Animation* animation, int start)
{
    if (animation == nullptr) return nullptr;
    Animation* copy = animation->clone();
    const int count = static_cast<int>(animation->getFrames().size());
    if (count == 0) {
        // No frame to start from (and a modulo by zero below).
        engine::log("ERROR: cloneAnimationFromFrame: the animation has no frames");
        return copy;
    }
    if (start == 0) {
        // The draw comes from the presentation stream, which leaves the gameplay stream's sequence
        // undisturbed. A single frame needs no draw.
        start = count != 1 ? randomInt(0, count - 1, BQRandom::Stream::Presentation) : 0;
    } else {
        // The remainder of a negative number is negative in C++, so count is added before the
        // second modulo: with 8 frames, -1 becomes 7 and 10 becomes 2. Passing 8 itself gives a
        // fixed start at frame 0, which 0 cannot do as it asks for a random one.
        start = ((start % count) + count) % count;
    }
    engine::Vector<engine::AnimationFrame*> frames;
    for (int i = 0; i < count; ++i) {
        // Frames are cloned so that the copy does not share frame objects with the source, which
        // may be a cached animation used elsewhere.
        frames.pushBack(animation->getFrames().at((start + i) % count)->clone());
    }
    copy->setFrames(frames);
    return copy;
}

void BQUtils::setSpriteFrameFromAnimation(engine::Sprite* sprite, Animation* animation, int frameIndex)
{
    // A null argument or an index outside the frames leaves the sprite with the picture it had.
    if (sprite == nullptr || animation == nullptr || frameIndex < 0 ||
        frameIndex >= static_cast<int>(animation->getFrames().size())) {
        engine::log("ERROR: setSpriteFrameFromAnimation: no frame %d", frameIndex);
        return;
    }
    sprite->setSpriteFrame(animation->getFrames().at(frameIndex)->getSpriteFrame());
}

// An animation that appears twice is retained twice. Each call therefore needs one
// releaseFrameLists call with the same content, or the counts no longer balance.
void BQUtils::retainFrameLists(const std::vector<std::vector<Animation*>>& lists)
{
    for (const auto& list : lists) {
        for (Animation* animation : list) {
            if (animation != nullptr) animation->retain();
        }
    }
}

void BQUtils::releaseFrameLists(const std::vector<std::vector<Animation*>>& lists)
{
    for (const auto& list : lists) {
        for (Animation* animation : list) {
            if (animation != nullptr) animation->release();
        }
    }
}

// Looks the name up in the shared cache directly, while createAnimateStep and
// animationSequenceWithCallback ask the object for its own animation.
engine::Animate* BQUtils::createAnimate(const std::string& animationName)
{
    return engine::Animate::create(AnimationCache::getInstance()->getAnimation(animationName));
}

engine::Sequence* BQUtils::sequenceWithCallback(engine::FiniteTimeAction* action, const std::function<void()>& callback)
{
    return engine::Sequence::createWithTwoActions(action, engine::CallFunc::create(callback));
}

// The object must not be null. If none of the names has an animation, the sequence holds only the
// call, so the callback still runs.
engine::Sequence* BQUtils::animationSequenceWithCallback(const ValueVector& names, const std::function<void()>& callback,
                                                        BQGameObject* object)
{
    engine::Vector<engine::FiniteTimeAction*> actions;
    for (const Value& name : names) {
        engine::FiniteTimeAction* animate = object->createAnimate(name.asString());
        if (animate == nullptr) {
            engine::log("ERROR: animationSequenceWithCallback: \"%s\" has no animation %s", object->getName().c_str(),
                        name.asString().c_str());
            continue;
        }
        actions.pushBack(animate);
    }
    actions.pushBack(engine::CallFunc::create(callback));
    return engine::Sequence::create(actions);
}

// Unlike a plain createAnimate, this never passes on a null for a missing or irreversible
// animation, so callers can put the result straight into a sequence. The object must not be null.
engine::ActionInterval* BQUtils::createAnimateStep(BQGameObject* object, const std::string& name, const std::string& key,
                                                  bool reverse)
{
    engine::ActionInterval* animate = object->createAnimate(name);
    // Whenever animate ends up null, problem has been set, either here or after the reversal, so
    // the log line below has a text to print.
    const char* problem = animate == nullptr ? "has no animation" : nullptr;
    if (animate != nullptr && reverse) {
        animate = animate->reverse();
        if (animate == nullptr) problem = "cannot play backwards the animation";
    }
    if (animate != nullptr) return animate;
    // The set lives as long as the program and is shared by all calls. emplace reports true only
    // for a new pair, so a step rebuilt over and over logs its problem once.
    static std::set<std::pair<std::string, std::string>> logged;
    if (logged.emplace(key, name).second) engine::log("ERROR: %s %s %s", key.c_str(), problem, name.c_str());
    return engine::DelayTime::create(0.0f);
}

// Both branches start together: with a 2 s action and a delay of 0.5, callbackB runs at 0.5 s and
// callbackA at 2 s. The whole lasts as long as the longer branch.
engine::Spawn* BQUtils::spawnWithDelayedCallback(engine::FiniteTimeAction* action,
                                                 const std::function<void()>& callbackA,
                                                 const std::function<void()>& callbackB, float delay)
{
    return engine::Spawn::createWithTwoActions(sequenceWithCallback(action, callbackA), delayedCallback(callbackB, delay));
}

engine::Sequence* BQUtils::delayedCallback(const std::function<void()>& callback, float seconds)
{
    return sequenceWithCallback(engine::DelayTime::create(seconds), callback);
}

engine::DrawNode* BQUtils::createDebugRect(const engine::Vec2& position, const engine::Vec2& farCorner,
                                           const engine::RGBAFloatColor& color)
{
    engine::DrawNode* node = engine::DrawNode::create(2.0f);
    if (node == nullptr) return nullptr;
    // The rectangle is drawn in the node's own coordinates, so farCorner is an offset from
    // position and not a second point in the parent: position (100, 50) with farCorner (30, 20)
    // reaches (130, 70).
    node->drawSolidRect(engine::Vec2(0.0f, 0.0f), farCorner, color);
    node->setPosition(position);
    return node;
}

engine::DrawNode* BQUtils::showDebugRect(const engine::Vec2& position, const engine::Vec2& farCorner,
                                         const engine::RGBAFloatColor& color, float seconds)
{
    engine::DrawNode* node = createDebugRect(position, farCorner, color);
    if (node == nullptr) return nullptr;
    node->setCascadeOpacityEnabled(true);
    // After the delay the node takes itself out of its parent, so a caller that wants to use the
    // pointer beyond that time has to retain it.
    node->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(seconds),
                                                           engine::RemoveSelf::create(true)));
    return node;
}
