/*
 * Gives level objects their shared life: settings applied at init, sounds, a retained target,
 * removal notices, a trace and self-repeating chains. init registers the object with the running
 * level and then reads the settings in a fixed order; cleanup undoes the registration and stops
 * the looping sounds. The target is retained while the owner is a plain pointer, so the owner
 * depends on onTargetRemoved to be cleared. Delayed sounds and chain turns are actions of the
 * object and end when its actions are dropped.
 */
#include "game/objects/BQCommonObject.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQSceneServices.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/objects/BQCommonObjectTrace.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <utility>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// The common init's draws only change how an object looks: they must not shift the gameplay sequence.
constexpr BQRandom::Stream kLooks = BQRandom::Stream::Presentation;

// Integers and strings do not count: a "scale" of 2 stored as an integer leaves the scale alone,
// while 2.0 sets it.
bool isReal(const Value& value)
{
    return value.getType() == Value::Type::FLOAT || value.getType() == Value::Type::DOUBLE;
}

const ValueMap* mapAt(const ValueMap& settings, const std::string& key)
{
    const Value& value = BQUtils::getValue(settings, key);
    // Points into the settings themselves, so the result is valid only while that map lives
    // unchanged.
    return value.getType() == Value::Type::MAP ? &value.asValueMap() : nullptr;
}

} // namespace

BQCommonObject* BQCommonObject::create(const ValueMap& settings, const Vec2& position, BQTarget* target,
                                       BQUnit* owner)
{
    return createBasicInstance<BQCommonObject>(settings, position, target, owner);
}

BQCommonObject::~BQCommonObject()
{
    if (_target != nullptr) _target->release();
}

bool BQCommonObject::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    // The settings are moved away here; from this line on they are read from _settings.
    if (!BQGameObject::init(std::move(settings), position)) return false;
    listenForRemovals();
    // Read before loadLevelSettings, so that an override finds the level already set.
    _level = BQUtils::getInt(_settings, "level", 1);
    loadLevelSettings();
    setTarget(target);
    _owner = owner;
    applyFlips();
    applyTransform();
    // Last, when the level, target and owner are in place.
    if (const ValueMap* initSound = mapAt(_settings, "init_sound")) playSounds(*initSound);
    return true;
}

void BQCommonObject::listenForRemovals()
{
    BQSceneServices* scene = BQSceneServices::getRunning();
    if (scene == nullptr) {
        // Logged once for the whole process, not once per object.
        static bool logged = false;
        if (!logged) engine::log("BQCommonObject: no level runs: level objects made now hear of no removals");
        logged = true;
        return;
    }
    scene->addTargetListener(this);
    _listening = true;
}

void BQCommonObject::applyFlips()
{
    // Sets both ways: without the key the flip is cleared, before the random flips below may set
    // it.
    flipX(BQUtils::getValue(_settings, "flipped_x").asBool());
    setFlippedY(BQUtils::getValue(_settings, "flipped_y").asBool());
    // A random flip never clears a flip the settings asked for.
    if (BQUtils::getValue(_settings, "random_flipped_x").asBool() && BQUtils::randomSign(kLooks) == 1) flipX(true);
    if (BQUtils::getValue(_settings, "random_flipped_y").asBool() && BQUtils::randomSign(kLooks) == 1) {
        setFlippedY(true);
    }
}

void BQCommonObject::applyTransform()
{
    const Value& rotationType = BQUtils::getValue(_settings, "rotation_type");
    if (rotationType.getType() != Value::Type::NONE) {
        if (rotationType.asInt() == 0) {
            // Between -80 and -100 degrees: a draw of 0.5 gives -80 - 10 = -90.
            setRotation(-80.0f - 20.0f * BQUtils::random01(kLooks));
        } else if (rotationType.asInt() == 1) {
            setRotation(BQUtils::getValue(_settings, "rotation_value").asFloat());
        }
    }
    // Kinds keep maps and lists under "scale" for their own effects: only a real number is a scale here.
    const Value& scale = BQUtils::getValue(_settings, "scale");
    if (isReal(scale)) setScale(scale.asFloat());
    const Value& randomScale = BQUtils::getValue(_settings, "random_object_scale");
    // Replaces the fixed scale above instead of multiplying it; the draw runs between the given
    // number and 1.
    if (isReal(randomScale)) setScale(BQUtils::randomUniform(randomScale.asFloat(), 1.0f, kLooks));
    const Value& opacity = BQUtils::getValue(_settings, "opacity");
    // Keeps the low byte: 255 stays 255, while 256 becomes 0 and 300 becomes 44.
    if (opacity.getType() != Value::Type::NONE) setOpacity(static_cast<std::uint8_t>(opacity.asInt() & 0xFF));
    if (const ValueMap* skew = mapAt(_settings, "skew")) {
        setSkewX(BQUtils::getValue(*skew, "x").asFloat());
        setSkewY(BQUtils::getValue(*skew, "y").asFloat());
    }
}

void BQCommonObject::setTarget(BQTarget* target)
{
    if (target == _target) return;
    // Retained before the old target is released, so a release that sets off other releases cannot
    // take the new target along.
    if (target != nullptr) target->retain();
    if (_target != nullptr) _target->release();
    _target = target;
}

std::string BQCommonObject::getKey() const
{
    return BQUtils::getValue(_settings, "key").asString();
}

// --- Sounds ---

void BQCommonObject::playSounds(const ValueMap& description)
{
    // A list wins over an "id" in the same map. Entries are played through this same method, so
    // one may hold its own delay or a further list.
    const Value& sounds = BQUtils::getValue(description, "sounds");
    if (sounds.getType() != Value::Type::NONE) {
        for (const Value& entry : sounds.asValueVector()) {
            if (entry.getType() == Value::Type::MAP) playSounds(entry.asValueMap());
        }
        return;
    }
    const Value& id = BQUtils::getValue(description, "id");
    if (id.getType() == Value::Type::NONE) return;
    const std::string name = id.asString();
    const bool loop = BQUtils::getValue(description, "loop").asBool();
    const Value& delay = BQUtils::getValue(description, "delay");
    if (delay.getType() != Value::Type::NONE) {
        // An action of the object: cleaning the object up before the delay ends silences it.
        runAction(BQUtils::delayedCallback([this, name, loop] { playSound(name, loop); }, delay.asFloat()));
        return;
    }
    playSound(name, loop);
}

void BQCommonObject::playSound(const std::string& name, bool loop)
{
    const int audioId = BQGameSoundEngine::getInstance()->playSound(name);
    // A negative id means no sound started, so there is nothing to stop later.
    if (loop && audioId >= 0) _loopSoundIds.push_back(audioId);
}

void BQCommonObject::stopLoopSound()
{
    // The list is taken over first and the member emptied, so a second call finds nothing to stop.
    const std::vector<int> ids = std::move(_loopSoundIds);
    _loopSoundIds.clear();
    for (int id : ids) BQGameSoundEngine::getInstance()->stopSound(id);
}

// --- Life in the level ---

void BQCommonObject::onEnter()
{
    BQGameObject::onEnter();
    // Entering again without a clean-up, as after a change of parent, adds no second "created".
    if (_traced) return;
    _traced = true;
    BQCommonObjectTrace::record(this, "created");
}

void BQCommonObject::cleanup()
{
    stopLoopSound();
    BQGameObject::cleanup();
    // The flag makes a repeated clean-up harmless: the listener is taken off once, and not at all
    // if none was registered.
    if (_listening) {
        _listening = false;
        if (BQSceneServices* scene = BQSceneServices::getRunning()) scene->removeTargetListener(this);
    }
    if (_traced) BQCommonObjectTrace::record(this, "removed");
    // Reset so that an object put back into a level after its clean-up is traced as created again.
    _traced = false;
}

void BQCommonObject::onTargetRemoved(BQGameObject* object)
{
    BQGameObject::onTargetRemoved(object);
    // Passed on for whatever object left, because the target may refer to it even when this object
    // does not.
    if (_target != nullptr) _target->onUnitRemoved(object);
    if (_owner == object) _owner = nullptr;
}

bool BQCommonObject::placeOrDiscard(BQCommonObject* object, engine::Node* parent, int zOrder, const std::string& caller)
{
    if (object == nullptr) return false;
    if (parent != nullptr) {
        parent->addChild(object, zOrder);
        return true;
    }
    engine::log("ERROR: %s: no layer for the level object \"%s\" (layer \"%s\"), discarded", caller.c_str(),
                object->getKey().c_str(), BQUtils::getValue(object->getSettings(), "layer").asString().c_str());
    object->cleanup();
    return false;
}

BQCommonObject* BQCommonObject::placeEffect(const ValueMap& description, const Vec2& point, const std::string& layer,
                                            const std::string& caller)
{
    // The resolve step works on a copy, so the caller's description stays as it was.
    ValueMap copy = description;
    const ValueMap settings = BQGameSettings::getInstance()->resolveCommonSettings(copy, _level);
    BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(settings, point, nullptr, nullptr);
    return placeOrDiscard(object, BQUtils::getGameplayLayer(layer), 0, caller) ? object : nullptr;
}

// --- Chains ---

void BQCommonObject::restartChain(int chain, const std::function<void()>& turn)
{
    // The frame number tells a repeat in the same pass from a new one: a chain that turned in
    // frame 500 and asks again in frame 500 is put off, and turns in 501. Chains with different
    // numbers do not hold each other up.
    const unsigned int frame = engine::Director::getInstance()->getTotalFrames();
    const auto last = _chainTurnFrames.find(chain);
    if (last != _chainTurnFrames.end() && last->second == frame) {
        // Any wait above 0 ends in the next frame's pass at the earliest.
        runAction(BQUtils::delayedCallback([this, chain, turn] { restartChain(chain, turn); }, 1e-6f));
        return;
    }
    // Stored before the turn, since turn may ask for a restart before it returns and must then be
    // seen as the same frame.
    _chainTurnFrames[chain] = frame;
    turn();
}

Vec2 BQCommonObject::pointSetting(const std::string& key) const
{
    return BQUtils::getVec2(_settings, key);
}

engine::ActionInterval* BQCommonObject::animateStep(const std::string& name, bool reverse)
{
    return BQUtils::createAnimateStep(this, name, getKey(), reverse);
}

void BQCommonObject::loopStep(const std::string& name)
{
    engine::ActionInterval* animate = animateStep(name);
    // Repeating a step of no time would have no progress to wait for.
    if (animate->getDuration() > 0.0f) runAction(engine::RepeatForever::create(animate));
}

// --- Names ---

std::string BQCommonObject::className(const BQCommonObject* object)
{
    // typeid on the dereferenced object gives its run-time class, not BQCommonObject; a null
    // object would throw.
    const char* mangled = typeid(*object).name();
    int status = 0;
    // The demangled name is allocated with malloc, hence free as the deleter; if demangling fails,
    // the raw name is returned.
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && readable != nullptr ? std::string(readable.get()) : std::string(mangled);
}
