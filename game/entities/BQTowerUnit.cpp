/*
 * Sets up a tower's standing figure from its settings, then picks its loop and its shot's starting
 * point by facing and mirroring. Both create overloads and the by-value init lead to the
 * shared-map init, which reads the shoot positions once. After that, getShootPosition works from
 * two changing inputs, _facingDown and the node's own flip.
 */
#include "game/entities/BQTowerUnit.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQCreateBasicInstance.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// The point under the key, or (0, 0) when it is not given.
Vec2 readPoint(const ValueMap& settings, const char* key)
{
    // A value that is not a map counts as not given, which getShootPosition takes as the signal to
    // fall back.
    const Value& point = BQUtils::getValue(settings, key);
    return point.getType() == Value::Type::MAP ? BQUtils::getVec2(point.asValueMap()) : Vec2();
}

} // namespace

BQTowerUnit* BQTowerUnit::create(const ValueMap& settings)
{
    return create(std::make_shared<const ValueMap>(settings));
}

BQTowerUnit* BQTowerUnit::create(std::shared_ptr<const ValueMap> settings)
{
    return createBasicInstance<BQTowerUnit>(std::move(settings));
}

bool BQTowerUnit::init(ValueMap settings)
{
    return init(std::make_shared<const ValueMap>(std::move(settings)));
}

bool BQTowerUnit::init(std::shared_ptr<const ValueMap> settings)
{
    // The argument is moved away here, so the reads below go through _settings.
    if (!BQGameObject::initShared(std::move(settings), engine::Vec2())) return false;
    initAnimations(BQUtils::getValue(_settings, "animations").asValueMap());
    playLoopAnimation("idleDown");
    _flipOnShoot = BQUtils::getValue(_settings, "flip_on_shoot").asBool();
    _shootPosition = readPoint(_settings, "shoot_position");
    _shootPositionFlipped = readPoint(_settings, "shoot_position_flipped");
    _shootPositionUp = readPoint(_settings, "shoot_position_up");
    _shootPositionUpFlipped = readPoint(_settings, "shoot_position_up_flipped");
    _isIdle = true;
    return true;
}

void BQTowerUnit::playIdleAnimation()
{
    stopAllActions();
    playLoopAnimation(_facingDown ? "idleDown" : "idleUp");
}

void BQTowerUnit::playLoopAnimation(const std::string& name)
{
    _isIdle = true;
    stopAllActions();
    // When no animation can be made for the name, the figure stays without a running action, yet
    // still counts as idle.
    if (engine::ActionInterval* animate = createAnimate(name)) runAction(engine::RepeatForever::create(animate));
}

Vec2 BQTowerUnit::getShootPosition() const
{
    const Vec2 none;
    if (!isFlippedX()) {
        if (_facingDown || _shootPositionUp == none) return _shootPosition;
        return _shootPositionUp;
    }
    // Example: mirrored and facing up, with just the plain and the mirrored down positions given,
    // the result is the plain _shootPosition, as the up branch does not try the mirrored down one.
    if (_facingDown) return _shootPositionFlipped == none ? _shootPosition : _shootPositionFlipped;
    if (_shootPositionUpFlipped != none) return _shootPositionUpFlipped;
    return _shootPositionUp == none ? _shootPosition : _shootPositionUp;
}
