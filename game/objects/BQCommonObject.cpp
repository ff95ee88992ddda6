#include "game/objects/BQCommonObject.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQSceneServices.h"
#include "game/gameplay/BQTarget.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

bool isReal(const Value& value)
{
    return value.getType() == Value::Type::FLOAT || value.getType() == Value::Type::DOUBLE;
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
    if (!BQGameObject::init(std::move(settings), position)) return false;
    if (BQSceneServices* scene = BQSceneServices::getRunning()) scene->addTargetListener(this);
    _level = BQUtils::getInt(_settings, "level", 1);
    loadLevelSettings();
    setTarget(target);
    _owner = owner;
    applyFlips();
    applyTransform();
    const Value& initSound = BQUtils::getValue(_settings, "init_sound");
    if (initSound.getType() != Value::Type::NONE) playSounds(initSound.asValueMap());
    return true;
}

void BQCommonObject::applyFlips()
{
    flipX(BQUtils::getValue(_settings, "flipped_x").asBool());
    setFlippedY(BQUtils::getValue(_settings, "flipped_y").asBool());
    // A random flip never clears a flip the settings asked for.
    if (BQUtils::getValue(_settings, "random_flipped_x").asBool() && BQUtils::randomSign() == 1) flipX(true);
    if (BQUtils::getValue(_settings, "random_flipped_y").asBool() && BQUtils::randomSign() == 1) setFlippedY(true);
}

void BQCommonObject::applyTransform()
{
    const Value& rotationType = BQUtils::getValue(_settings, "rotation_type");
    if (rotationType.getType() != Value::Type::NONE) {
        if (rotationType.asInt() == 0) {
            setRotation(-80.0f - 20.0f * BQUtils::random01());
        } else if (rotationType.asInt() == 1) {
            setRotation(BQUtils::getValue(_settings, "rotation_value").asFloat());
        }
    }
    // Kinds keep maps and lists under "scale" for their own effects: only a real number is a scale here.
    const Value& scale = BQUtils::getValue(_settings, "scale");
    if (isReal(scale)) setScale(scale.asFloat());
    const Value& randomScale = BQUtils::getValue(_settings, "random_object_scale");
    if (isReal(randomScale)) setScale(BQUtils::randomUniform(randomScale.asFloat(), 1.0f));
    const Value& opacity = BQUtils::getValue(_settings, "opacity");
    if (opacity.getType() != Value::Type::NONE) setOpacity(static_cast<std::uint8_t>(opacity.asInt() & 0xFF));
    const Value& skew = BQUtils::getValue(_settings, "skew");
    if (skew.getType() != Value::Type::NONE) {
        setSkewX(BQUtils::getValue(skew.asValueMap(), "x").asFloat());
        setSkewY(BQUtils::getValue(skew.asValueMap(), "y").asFloat());
    }
}

void BQCommonObject::setTarget(BQTarget* target)
{
    if (target == _target) return;
    if (target != nullptr) target->retain();
    if (_target != nullptr) _target->release();
    _target = target;
}

void BQCommonObject::playSounds(const ValueMap& description)
{
    const Value& sounds = BQUtils::getValue(description, "sounds");
    if (sounds.getType() != Value::Type::NONE) {
        for (const Value& entry : sounds.asValueVector()) playSounds(entry.asValueMap());
        return;
    }
    const Value& id = BQUtils::getValue(description, "id");
    if (id.getType() == Value::Type::NONE) return;
    const std::string name = id.asString();
    const Value& delay = BQUtils::getValue(description, "delay");
    if (delay.getType() != Value::Type::NONE) {
        // An action of the object: cleaning the object up before the delay ends silences it.
        runAction(engine::Sequence::create(
            engine::DelayTime::create(delay.asFloat()),
            engine::CallFunc::create([name] { BQGameSoundEngine::getInstance()->playSoundForCallback(name); }), nullptr));
        return;
    }
    _loopSoundId = BQGameSoundEngine::getInstance()->playSound(name);
    if (!BQUtils::getValue(description, "loop").asBool()) _loopSoundId = -1;
}

void BQCommonObject::stopLoopSound()
{
    if (_loopSoundId >= 0) BQGameSoundEngine::getInstance()->stopSound(_loopSoundId);
    _loopSoundId = -1;
}

void BQCommonObject::cleanup()
{
    stopLoopSound();
    BQGameObject::cleanup();
    if (BQSceneServices* scene = BQSceneServices::getRunning()) scene->removeTargetListener(this);
}

void BQCommonObject::onTargetRemoved(BQGameObject* object)
{
    BQGameObject::onTargetRemoved(object);
    if (_target != nullptr) _target->onUnitRemoved(object);
    if (_owner == object) _owner = nullptr;
}
