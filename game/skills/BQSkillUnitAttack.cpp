/*
 * Flies the owner to one target and lets it strike there until the target is lost. start picks the
 * target, updateCustom brings the owner up to it and begins the first blow, and then the callbacks
 * set by execAction carry the fight: onAttackHit deals the damage, onAttackAnimationEnd strikes
 * again or lets go. Letting go clears the fixed target, which the next updateCustom answers with
 * finish. These steps share _attacking, the fixed target and one hit effect; finish and onCanceled
 * both give the owner its movement back and remove the effect.
 */
#include "game/skills/BQSkillUnitAttack.h"

#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQMovementFactory.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitFollowParent.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kEaseRate = 2.0f;

Vec2 offsetOf(const ValueMap& map, const char* key)
{
    const Value& value = BQUtils::getValue(map, key);
    return value.getType() == Value::Type::MAP ? BQUtils::getVec2(value.asValueMap()) : Vec2();
}

} // namespace

BQSkillUnitAttack::~BQSkillUnitAttack()
{
    // Drops the reference taken in onAttackHit; taking the effect off the owner is the work of
    // removeHitObject.
    if (_hitObject != nullptr) _hitObject->release();
}

bool BQSkillUnitAttack::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, settings)) return false;
    _damageType = BQUtils::getValue(_settings, "damage_type").asInt();
    _ignoreArmorPoints = BQUtils::getValue(_settings, "ignore_armor_points").asInt();
    const Value& sound = BQUtils::getValue(_settings, "attack_sound");
    _attackSound = sound.getType() == Value::Type::MAP ? sound.asValueMap() : ValueMap();
    _attacking = false;
    return true;
}

void BQSkillUnitAttack::loadLevelData()
{
    BQSkill::loadLevelData();
    if (BQUtils::hasValue(_settings, "damage")) {
        // Equal bounds make the random draw in onAttackHit come out as this one number.
        _damageMin = _damageMax = BQUtils::getIntForLevel(_level, BQUtils::getValue(_settings, "damage"));
    } else {
        _damageMin = BQUtils::getIntForLevel(_level, BQUtils::getValue(_settings, "damage_min"));
        _damageMax = BQUtils::getIntForLevel(_level, BQUtils::getValue(_settings, "damage_max"));
    }
}

bool BQSkillUnitAttack::canExecute()
{
    // The search comes last, so it is not made while the base conditions fail; start then chooses
    // among _targets.
    return BQSkill::canExecute() && findTargets();
}

bool BQSkillUnitAttack::isValidTarget(BQUnit* unit)
{
    if (_owner == nullptr || !BQSkill::isValidTarget(unit)) return false;
    return BQUtils::isInRangeBand(unit->getFloorPosition(), _owner->getEffectivePosition(), 0.0f,
                                  static_cast<float>(BQUtils::getValue(_settings, "range").asInt()));
}

BQUnit* BQSkillUnitAttack::getTargetUnit() const
{
    return _fixedTarget != nullptr ? _fixedTarget->getUnit() : nullptr;
}

bool BQSkillUnitAttack::isHoldingTarget() const
{
    return _owner != nullptr && _owner->getCurrentSkill() == this && getTargetUnit() != nullptr;
}

Vec2 BQSkillUnitAttack::getClingPoint() const
{
    BQUnit* target = getTargetUnit();
    return target != nullptr ? target->getHeadPosition() + offsetOf(_settings, "offset") : Vec2();
}

void BQSkillUnitAttack::start()
{
    if (_owner == nullptr) return;
    BQSkillTrace::record(this, "start");
    _owner->setCurrentSkill(this);
    resetCooldown();
    const Value& movement = BQUtils::getValue(_settings, "move_type");
    if (movement.getType() == Value::Type::MAP) {
        // Replaces the owner's own movement for the length of the skill; release builds the own
        // one again from the owner's settings.
        _owner->setMovement(BQMovementFactory::getInstance()->create(_owner, movement.asValueMap()));
    }
    const Vec2 from = _owner->getFloorPosition();
    for (BQTarget* listed : _targets) {
        // Keeps the nearest by strict comparison, so of two equally near targets the earlier
        // stays: with distances 80, 50 and 50 the second is taken. A target that was fixed before
        // the loop takes part in the comparison too.
        if (_fixedTarget == nullptr ||
            from.distance(listed->getFloorPosition()) < from.distance(_fixedTarget->getFloorPosition())) {
            setFixedTarget(listed);
        }
    }
}

void BQSkillUnitAttack::updateCustom()
{
    if (_owner == nullptr) return;
    BQUnit* target = getTargetUnit();
    const float range = static_cast<float>(BQUtils::getValue(_settings, "range").asInt());
    // The test of target comes first because it also covers a null _fixedTarget, which the next
    // test reads through.
    if (target == nullptr || !_fixedTarget->isAlive() || !target->canBeTargeted() ||
        !BQUtils::isInRangeBand(target->getFloorPosition(), _owner->getEffectivePosition(), 0.0f, range)) {
        finish();
        return;
    }
    if (_attacking) {
        // While striking, the owner is set on the cling point at each update, so it goes along
        // when the target moves.
        _owner->setPosition(getClingPoint());
        return;
    }
    const float reach = static_cast<float>(BQUtils::getValue(_settings, "range_to_attack").asInt());
    if (BQUtils::isInRangeBand(_owner->getPosition(), target->getHeadPosition(), 0.0f, reach)) {
        act();
        // From here on the branch above holds the owner to the target, and further blows come from
        // onAttackAnimationEnd instead of this distance test.
        _attacking = true;
        return;
    }
    _owner->moveTowards(getClingPoint(), target->getHeadOffset().y + offsetOf(_settings, "offset").y);
    if (_ownerUnit != nullptr) _ownerUnit->updateShadowPosition();
}

void BQSkillUnitAttack::faceTargetAndHit()
{
    BQUnit* target = getTargetUnit();
    if (_owner == nullptr || target == nullptr) return;
    // Ends what is left of the previous blow, so its animation, callbacks and lunge do not run
    // beside the new ones; execAction must call this before it starts its own actions.
    _owner->stopAllActions();
    const ValueMap hit = BQUtils::getValue(_settings, "hit").getType() == Value::Type::MAP
                             ? BQUtils::getValue(_settings, "hit").asValueMap()
                             : ValueMap();
    // Acts only when the side changes, so the effect is not moved again with every blow. An equal
    // x counts as the target being on the right, which leaves the owner unflipped.
    if (_owner->getPositionX() > target->getPositionX() && !_owner->isFlippedX()) {
        _owner->flipX(true);
        if (_hitObject != nullptr) {
            _hitObject->setPosition(BQUtils::getOffsetFromAnchor(_owner, offsetOf(hit, "position_flipped")));
        }
    } else if (_owner->getPositionX() <= target->getPositionX() && _owner->isFlippedX()) {
        _owner->flipX(false);
        if (_hitObject != nullptr) _hitObject->setPosition(BQUtils::getOffsetFromAnchor(_owner, offsetOf(hit, "position")));
    }
}

void BQSkillUnitAttack::execAction()
{
    BQUnit* target = getTargetUnit();
    if (_owner == nullptr || target == nullptr) return;
    faceTargetAndHit();
    playSounds(_attackSound);
    const float actionTime = BQUtils::getValue(_settings, "action_time").asFloat();
    engine::FiniteTimeAction* attack = createOwnerAnimate(BQUtils::getValue(_settings, "animation_attack").asString());
    // Without an animation the length is 0, and the way back below takes no time.
    const float total = attack != nullptr ? attack->getDuration() : 0.0f;
    _owner->runAction(BQUtils::spawnWithDelayedCallback(attack, bindCallback([this] { onAttackAnimationEnd(); }),
                                                        bindCallback([this] { onAttackHit(); }), actionTime));
    const Vec2 back = _owner->getPosition();
    // The lunge reaches the head at the moment the blow falls and uses the rest of the animation
    // to return: with a length of 1.0 and an action time of 0.4 it takes 0.4 s out and 0.6 s back.
    // An action time beyond the length would give a negative time, hence the max with 0.
    _owner->runAction(engine::Sequence::create(
        engine::EaseOut::create(engine::MoveTo::create(actionTime, target->getHeadPosition()), kEaseRate),
        engine::EaseIn::create(engine::MoveTo::create(std::max(0.0f, total - actionTime), back), kEaseRate), nullptr));
}

void BQSkillUnitAttack::onAttackHit()
{
    if (!isHoldingTarget()) return;
    BQSkillUnitFollowParent* follow = _owner->getFollowParentSkill();
    // A follower's experience goes to its parent, multiplier times level, so 2.0 at level 3 gives
    // 6; a follower without a parent earns none. This comes before the test for a living target,
    // so it does not depend on the damage being dealt.
    if (follow != nullptr) {
        BQUnit* parent = follow->getParentUnit();
        if (parent != nullptr && _xpMultiplier > 0.0f) parent->addExperience(getId(), _xpMultiplier * static_cast<float>(_level));
    } else {
        grantExperience();
    }
    // Stays red when the target is no longer alive or names no blood type.
    std::string colour = "red";
    BQUnit* target = getTargetUnit();
    if (_fixedTarget->isAlive()) {
        if (!target->getBloodType().empty()) colour = target->getBloodType();
        BQSkillTrace::recordOn(this, "struck", target);
        target->receiveDamage(BQUtils::randomInt(_damageMin, _damageMax), _damageType, _ignoreArmorPoints,
                              [this](BQUnit* unit, int damage) { onOwnerDamaged(unit, damage); });
    }
    const Value& hit = BQUtils::getValue(_settings, "hit");
    // One effect serves the whole hold: later blows find it in place and stop here.
    if (hit.getType() != Value::Type::MAP || _hitObject != nullptr || _owner == nullptr) return;
    // The colour is written into a copy, so the skill's settings keep no trace of this target.
    ValueMap copy = hit.asValueMap();
    copy["subtype"] = Value(colour);
    copy["subtype_default"] = Value("red");
    const Vec2 place = offsetOf(copy, _owner->isFlippedX() ? "position_flipped" : "position");
    const ValueMap description = BQGameSettings::getInstance()->resolveCommonSettings(copy, _level);
    _hitObject = BQCommonObjectFactory::getInstance()->create(description, BQUtils::getOffsetFromAnchor(_owner, place),
                                                              nullptr, nullptr);
    if (_hitObject == nullptr) return;
    // The skill's own reference beside the one the owner has for its child; it keeps the pointer
    // valid for faceTargetAndHit and is given back in removeHitObject or the destructor.
    _hitObject->retain();
    _owner->addChild(_hitObject);
}

void BQSkillUnitAttack::onAttackAnimationEnd()
{
    if (!isHoldingTarget()) return;
    BQUnit* target = getTargetUnit();
    const float range = static_cast<float>(BQUtils::getValue(_settings, "range").asInt());
    if (!target->isDead() && target->isActive() &&
        BQUtils::isInRangeBand(target->getFloorPosition(), _owner->getEffectivePosition(), 0.0f, range)) {
        // _attacking stays true, so the owner keeps clinging between two blows.
        act();
        return;
    }
    // Lets go without calling finish: with no target left, the next updateCustom does that.
    _attacking = false;
    if (_ownerUnit != nullptr) _ownerUnit->playWalkAnimation();
    setFixedTarget(nullptr);
    removeHitObject();
}

void BQSkillUnitAttack::release()
{
    if (_owner == nullptr) return;
    if (BQUtils::hasValue(_settings, "move_type")) {
        const Value& own = BQUtils::getValue(_owner->getSettings(), "move_type");
        // An owner whose settings describe no movement is left with none.
        _owner->setMovement(own.getType() == Value::Type::MAP
                                ? BQMovementFactory::getInstance()->create(_owner, own.asValueMap())
                                : nullptr);
    }
    if (BQSkillUnitFollowParent* follow = _owner->getFollowParentSkill()) follow->startReturning();
    _attacking = false;
    setFixedTarget(nullptr);
}

void BQSkillUnitAttack::finish()
{
    // Runs before the base finish, so the movement, the parent's follower and the target are
    // settled by the time the base closes the skill.
    release();
    BQSkill::finish();
    removeHitObject();
}

void BQSkillUnitAttack::onCanceled()
{
    release();
    removeHitObject();
}

void BQSkillUnitAttack::removeHitObject()
{
    if (_hitObject == nullptr) return;
    _hitObject->removeFromParentAndCleanup(true);
    _hitObject->release();
    // Cleared so that a second call does nothing and the next hold can make a new effect.
    _hitObject = nullptr;
}
