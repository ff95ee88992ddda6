/*
 * The strike is a chain of callbacks run by actions on the owner: start hides it, appear places it
 * beside the victim and sets off both killTarget and returnToOrigin, and arrive leads to finish.
 * The fixed target is checked again at each step that touches it, because time passes between
 * them. _origin, _wasAttached and _appeared carry what restoreAtOrigin needs to undo the move, on
 * the normal way home as well as on a cancel.
 */
#include "game/skills/BQSkillUnitMoveToTargetAndInstakill.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

bool BQSkillUnitMoveToTargetAndInstakill::canExecute()
{
    // The search comes second, so a failed base test costs no search.
    return BQSkill::canExecute() && findTargets();
}

bool BQSkillUnitMoveToTargetAndInstakill::isValidTarget(BQUnit* unit)
{
    if (!BQSkill::isValidTarget(unit) || _owner == nullptr) return false;
    return BQTarget::isAimInRangeBand(unit, _owner->getEffectivePosition(), 0.0f, static_cast<float>(getRange()));
}

void BQSkillUnitMoveToTargetAndInstakill::start()
{
    if (_ownerUnit == nullptr) return;
    _ownerUnit->deactivate(BQUtils::getValue(_settings, "do_zeroing").asBool());
    BQSkill::start();
    _appeared = false;
    // True when the owner stood free before the strike, whatever the name suggests;
    // restoreAtOrigin mounts it again only when this is false.
    _wasAttached = _ownerUnit->isFreeStanding();
    // Kept before any action runs, because appear overwrites the position.
    _origin = _owner->getPosition();
    engine::Vector<engine::FiniteTimeAction*> steps;
    const std::string move = BQUtils::getValue(_settings, "animation_move").asString();
    if (!move.empty()) steps.pushBack(createOwnerAnimate(move));
    steps.pushBack(engine::Hide::create());
    const Value& delay = BQUtils::getValue(_settings, "delay_to_appear");
    // The wait comes after Hide, so it passes with the owner out of sight; without the setting the
    // appear step follows at once.
    if (delay.getType() != Value::Type::NONE) steps.pushBack(engine::DelayTime::create(delay.asFloat()));
    steps.pushBack(engine::CallFunc::create(bindCallback([this] { appear(); })));
    _owner->runAction(engine::Sequence::create(steps));
}

void BQSkillUnitMoveToTargetAndInstakill::appear()
{
    BQTarget* target = getFixedTarget();
    // The target may have died during the move out and the wait. The owner has not been moved or
    // taken off its host yet, so showing it is enough and restoreAtOrigin is not needed.
    if (target == nullptr || !target->isAlive()) {
        _owner->setVisible(true);
        runOptionalAnimationThen("animation_appear_origin", [this] { finish(); });
        return;
    }
    BQUnit* victim = target->getUnit();
    BQModifierFactory::getInstance()->applyModifiers(victim, BQUtils::getValue(_levelSettings, "modifier"), 1, false,
                                                     BQArmy::kNoSource);
    // With "offset" 10 and a block x of 25 the gap is 35: a flipped victim at x 200 gets the owner
    // at 235, flipped too, and an unflipped one gets it at 165, unflipped.
    const float gap = static_cast<float>(BQUtils::getValue(_settings, "offset").asInt() + victim->getBlockXPosition());
    const Vec2 at = victim->getPosition();
    // It stands on the side the target faces, looking back at it.
    if (victim->isFlippedX()) {
        _owner->setPosition(Vec2(at.x + gap, at.y));
        _owner->flipX(true);
    } else {
        _owner->setPosition(Vec2(at.x - gap, at.y));
        _owner->flipX(false);
    }
    // A mounted owner has to leave its host to stand here; _appeared, set next, tells
    // restoreAtOrigin that there is something to undo.
    if (!_ownerUnit->isFreeStanding()) _ownerUnit->releaseFromHost();
    _appeared = true;
    _owner->setVisible(true);
    BQSkillTrace::recordOn(this, "appear", victim);
    const Value& sound = BQUtils::getValue(_settings, "sound_kill");
    if (sound.getType() == Value::Type::MAP) playSounds(sound.asValueMap());
    // The kill runs on its own timer beside the animation, and the way back is a separate
    // callback, so the owner returns even if killTarget finds nobody to kill.
    _owner->runAction(BQUtils::spawnWithDelayedCallback(
        createOwnerAnimate(BQUtils::getValue(_settings, "animation_appear").asString()),
        bindCallback([this] { returnToOrigin(); }), bindCallback([this] { killTarget(); }),
        BQUtils::getValue(_levelSettings, "kill_time").asFloat()));
}

void BQSkillUnitMoveToTargetAndInstakill::killTarget()
{
    BQTarget* target = getFixedTarget();
    // Something else may have killed the target since appear.
    if (target == nullptr || !target->isAlive()) return;
    BQSkillTrace::recordOn(this, "kill", target->getUnit());
    target->getUnit()->kill(true, true, BQUnit::DamageCallback());
}

void BQSkillUnitMoveToTargetAndInstakill::returnToOrigin()
{
    playSounds(_soundStart);
    engine::Vector<engine::FiniteTimeAction*> steps;
    const std::string back = BQUtils::getValue(_settings, "animation_return").asString();
    if (!back.empty()) steps.pushBack(createOwnerAnimate(back));
    steps.pushBack(engine::Hide::create());
    const Value& delay = BQUtils::getValue(_settings, "delay_to_appear");
    // The same setting is used on both trips: a value of 0.5 keeps the owner hidden for 0.5 on the
    // way out and again for 0.5 on the way back.
    if (delay.getType() != Value::Type::NONE) steps.pushBack(engine::DelayTime::create(delay.asFloat()));
    steps.pushBack(engine::CallFunc::create(bindCallback([this] { arrive(); })));
    _owner->runAction(engine::Sequence::create(steps));
}

void BQSkillUnitMoveToTargetAndInstakill::arrive()
{
    restoreAtOrigin();
    runOptionalAnimationThen("animation_appear_origin", [this] { finish(); });
}

void BQSkillUnitMoveToTargetAndInstakill::restoreAtOrigin()
{
    // Mounted again only if it was mounted at the start, did leave its host in appear, and still
    // has a host to go to.
    if (!_wasAttached && _appeared && _ownerUnit->getHost() != nullptr) _ownerUnit->mountOnHost();
    _owner->setPosition(_origin);
    _owner->setVisible(true);
}

void BQSkillUnitMoveToTargetAndInstakill::runOptionalAnimationThen(const char* key, const std::function<void()>& then)
{
    const std::string name = BQUtils::getValue(_settings, key).asString();
    if (name.empty()) {
        // Without a name the call runs right here, before this method returns, so callers must
        // have their own state settled first.
        then();
        return;
    }
    _owner->runAction(engine::Sequence::create(createOwnerAnimate(name),
                                               engine::CallFunc::create(bindCallback(then)), nullptr));
}

void BQSkillUnitMoveToTargetAndInstakill::finish()
{
    if (_owner == nullptr) return;
    // Pairs with the deactivate in start; the owner is in play again before the base class closes
    // the cast.
    if (_ownerUnit != nullptr) _ownerUnit->activate();
    _appeared = false;
    BQSkill::finish();
}

void BQSkillUnitMoveToTargetAndInstakill::onCanceled()
{
    if (_ownerUnit == nullptr) return;
    // A cancel may come while the owner is hidden or beside the victim; this shows it and puts it
    // back in both cases.
    restoreAtOrigin();
    _ownerUnit->activate();
    _appeared = false;
}
