/*
 * Replaces a long walk to the rally point by a jump. doMovement decides whether the point is far
 * enough, deactivates the unit and runs one action sequence on the owner; the last step of that
 * sequence calls arrive, which activates the unit again and finishes the skill. The unit therefore
 * stays inactive for as long as the sequence runs.
 */
#include "game/skills/BQSkillUnitTeleport.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

bool BQSkillUnitTeleport::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    if (_ownerUnit != nullptr) _ownerUnit->setMovementSkill(this);
    _duration = BQUtils::getFloat(_settings, "teleport_duration", 0.0f);
    _minDistance = BQUtils::getInt(_settings, "min_distance", 0);
    _facing = BQUtils::getBool(_settings, "facing", false);
    _doZeroing = BQUtils::getBool(_settings, "do_zeroing", true);
    _hideShadow = BQUtils::getBool(_settings, "hide_shadow", false);
    return true;
}

bool BQSkillUnitTeleport::doMovement(const Vec2& /*point*/)
{
    if (_ownerUnit == nullptr || _level == 0) return false;
    const Vec2 rally = _ownerUnit->getRallyPoint();
    // With a "min_distance" of 100 a rally point 80 away is refused, and one exactly 100 away is
    // accepted.
    if (_owner->getPosition().distance(rally) < static_cast<float>(_minDistance)) return false;
    _ownerUnit->deactivate(_doZeroing);
    start();
    _owner->removeAllModifiers();
    _ownerUnit->stopAnimations();
    _ownerUnit->setDestination(rally);
    _ownerUnit->clearRoute();
    if (_facing) {
        _ownerUnit->setFacing(BQUnit::kFacingNone);
        // Only a rally point at a smaller x flips the owner here.
        if (_owner->getPositionX() > rally.x) _owner->flipX(true);
    }
    if (_hideShadow && _ownerUnit->getShadow() != nullptr) _ownerUnit->getShadow()->setVisible(false);
    // Copied by value into both sound callbacks, which run after this method has returned.
    const ValueMap sound = BQUtils::getValue(_settings, "sound_teleport").getType() == Value::Type::MAP
                               ? BQUtils::getValue(_settings, "sound_teleport").asValueMap()
                               : ValueMap();
    auto call = [this](std::function<void()> function) { return engine::CallFunc::create(bindCallback(std::move(function))); };
    // The order carries the effect: the position changes only while the owner is hidden.
    // placeObject reads the position when its step runs, so "object_out" appears at the old place
    // and "object_in" at the rally point.
    _owner->runAction(engine::Sequence::create(
        call([this, sound] { playSounds(sound); }), call([this] { placeObject("object_out"); }),
        createOwnerAnimate("teleportOut"), engine::Hide::create(),
        call([this, rally] { _owner->setPosition(rally); }), engine::DelayTime::create(_duration),
        engine::Show::create(), call([this, sound] { playSounds(sound); }), call([this] { placeObject("object_in"); }),
        createOwnerAnimate("teleportIn"), call([this] { arrive(); }), nullptr));
    return true;
}

void BQSkillUnitTeleport::placeObject(const char* key)
{
    const Value& config = BQUtils::getValue(_settings, key);
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (config.getType() != Value::Type::MAP || scene == nullptr) return;
    // The flip is written into a copy, so the settings stay as they were for the next teleport.
    ValueMap copy = config.asValueMap();
    copy["flipped_x"] = Value(_owner->isFlippedX());
    scene->addCommonObject(copy, _owner->getPosition());
}

void BQSkillUnitTeleport::arrive()
{
    if (_hideShadow) _ownerUnit->showShadow();
    _ownerUnit->activate();
    BQSkillTrace::record(this, "arrive");
    finish();
    // Already there: a later return to the rally point does not move it.
    if (_owner != nullptr) _owner->setMoveTarget(_owner->getPosition());
}
