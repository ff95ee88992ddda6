/*
 * Runs a tower's shot as a timed sequence: tower animation, shooter animation, extra objects,
 * sounds and the action itself. start gives each run a number, and the delayed callbacks carry it
 * so that one left from an earlier run cannot finish the current one. The end comes from the
 * tower's animation, from the shooter's, from the action, or from playOutAnimation, depending on
 * the settings. endRunAnimation and actRun settle between them which of animation and action comes
 * last, so a short animation does not cut off the action.
 */
#include "game/skills/BQSkillTowerSimpleAnimation.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQTowerUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;

bool BQSkillTowerSimpleAnimation::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _actionTime = BQUtils::getValue(_settings, "action_time").asFloat();
    _shooterAsEnd = BQUtils::getValue(_settings, "shooter_as_end").asBool();
    _soundSuffix = BQUtils::getValue(_settings, "sound_sufix").asValueMap();
    // Suffix and start sound begin neutral: with an empty suffix, start plays the plain animation
    // name and _soundStart.
    _animationSuffix.clear();
    _playsStartSound = false;
    return true;
}

void BQSkillTowerSimpleAnimation::start()
{
    BQSkill::start();
    if (_owner == nullptr) return;
    // Incremented before use, so runs count from 1 and 0 can stand for "no run" in
    // _finishAtActionRun.
    const unsigned int run = ++_run;

    const bool hasStartAnimation = BQUtils::hasValue(_settings, "animation_start");
    const bool actsOnFinish = BQUtils::getValue(_settings, "exec_action_on_finish").asBool();
    if (hasStartAnimation) {
        engine::FiniteTimeAction* animate =
            createOwnerAnimate(BQUtils::getValue(_settings, "animation_start").asString() + _animationSuffix);
        // With _shooterAsEnd the tower's animation is only shown; ending the run is left to the
        // shooter or to playOutAnimation.
        if (_shooterAsEnd) {
            _owner->runAction(animate);
        } else {
            _owner->runAction(engine::Sequence::createWithTwoActions(
                animate, engine::CallFunc::create(bindCallback([this, run] { endRunAnimation(run); }))));
        }
    }
    if (!hasStartAnimation && !_shooterAsEnd) {
        // No animation of the tower ends this run: it ends at its action, or it would hold the tower for good.
        if (!_loggedNoStartAnimation) {
            _loggedNoStartAnimation = true;
            engine::log("skill %s of \"%s\": no \"animation_start\"; its runs end at their action (%g s)",
                        getId().c_str(), _owner->getName().c_str(), static_cast<double>(getActionTime()));
        }
        // No separate action is scheduled in this mode, so the run is finished directly at the
        // action time.
        if (actsOnFinish) {
            _owner->runAction(BQUtils::delayedCallback(bindCallback([this, run] { finishRun(run); }), getActionTime()));
        } else {
            // Tells actRun to finish this run as soon as it has acted.
            _finishAtActionRun = run;
        }
    }
    if (!actsOnFinish) {
        _owner->runAction(BQUtils::delayedCallback(bindCallback([this, run] { actRun(run); }), getActionTime()));
    }
    playShooterAnimation();
    castObjects();
    // A non-empty suffix selects the suffixed sound set along with the suffixed animation name.
    playSounds(_animationSuffix.empty() ? _soundStart : _soundSuffix);

    // Only a plain shooter animation calls endRunAnimation by itself. An in-and-out one holds its
    // last frame, and a missing one ends nothing, so those runs depend on playOutAnimation and get
    // the watchdog.
    const bool shooterEnds = _ownerTower != nullptr && _ownerTower->hasShooters() &&
                             BQUtils::hasValue(_settings, "animation_shooter") &&
                             !BQUtils::getValue(_settings, "animation_shooter_inout").asBool();
    if (_shooterAsEnd && !shooterEnds) armOutWatchdog(run, getActionTime());
}

void BQSkillTowerSimpleAnimation::armOutWatchdog(unsigned int run, float actionTime)
{
    if (_owner == nullptr) return;
    engine::Node* node = _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : _owner;
    node->runAction(BQUtils::delayedCallback(bindCallback([this, run] {
        // Nothing is left to do if a newer run has begun or the owner has moved on to another
        // skill.
        if (run != _run || _owner->getCurrentSkill() != this) return;
        if (!_loggedOutWatchdog) {
            _loggedOutWatchdog = true;
            engine::log("skill %s of \"%s\": no warning ended the shot, ended %g s after its action", getId().c_str(),
                        _owner->getName().c_str(), static_cast<double>(kOutWatchdogSeconds));
        }
        playOutAnimation();
    }), actionTime + kOutWatchdogSeconds));
}

void BQSkillTowerSimpleAnimation::playShooterAnimation()
{
    if (_ownerTower == nullptr || !_ownerTower->hasShooters() || !BQUtils::hasValue(_settings, "animation_shooter")) {
        return;
    }
    BQTowerUnit* shooter = _ownerTower->getCurrentShooter();
    std::string name = BQUtils::getValue(_settings, "animation_shooter").asString();
    const bool inOut = BQUtils::getValue(_settings, "animation_shooter_inout").asBool();
    if (BQUtils::getValue(_settings, "animation_shooter_updown").asBool()) {
        const bool below = isTargetBelow(shooter);
        // The parts are appended in a fixed order, so "shoot" becomes "shootDownIn" for a lower
        // target with in-and-out, or "shootUp" for a higher one without it.
        name += below ? (inOut ? "DownIn" : "Down") : (inOut ? "UpIn" : "Up");
        shooter->setFacingDown(below);
    } else if (inOut) {
        name += "In";
    }
    // The previous sequence may still hold its closing idle call, which would put the shooter back
    // to idle in the middle of this shot.
    shooter->stopAllActions();
    shooter->setIdle(false);
    BQSkillTrace::recordShooter(this, _ownerTower->getCurrentShooterIndex(), name);
    engine::FiniteTimeAction* animate = BQUtils::createAnimateStep(shooter, name, getId());
    engine::CallFunc* idle = engine::CallFunc::create([shooter] { shooter->playIdleAnimation(); });
    if (!_shooterAsEnd) {
        shooter->runAction(engine::Sequence::createWithTwoActions(animate, idle));
    } else if (inOut) {
        // Holds its last frame until playOutAnimation.
        shooter->runAction(animate);
    } else {
        const unsigned int run = _run;
        // The run is ended before the idle pose starts; endRunAnimation may put that end off until
        // the action has happened.
        shooter->runAction(engine::Sequence::create(
            animate, engine::CallFunc::create(bindCallback([this, run] { endRunAnimation(run); })), idle, nullptr));
    }
    shooter->flipX(isTargetLeft(shooter));
}

void BQSkillTowerSimpleAnimation::playOutAnimation()
{
    // _outRun lets the closing animation start once per run, so the regular call and the watchdog
    // cannot both play it.
    if (_owner == nullptr || _owner->getCurrentSkill() != this || _outRun == _run) return;
    _outRun = _run;
    const unsigned int run = _run;
    if (_ownerTower == nullptr || !_ownerTower->hasShooters() || !BQUtils::hasValue(_settings, "animation_shooter")) {
        // With no shooter animation to close, the run ends at once.
        finish();
        return;
    }
    BQTowerUnit* shooter = _ownerTower->getCurrentShooter();
    std::string name = BQUtils::getValue(_settings, "animation_shooter").asString();
    if (BQUtils::getValue(_settings, "animation_shooter_updown").asBool()) {
        // The direction is worked out again here, so it follows where the target is now and not
        // where it was at the start.
        name += isTargetBelow(shooter) ? "DownOut" : "UpOut";
    } else {
        name += "Out";
    }
    // Cuts off the opening animation if it is still playing, so the two do not run together on one
    // shooter.
    shooter->stopAllActions();
    BQSkillTrace::recordShooter(this, _ownerTower->getCurrentShooterIndex(), name);
    shooter->runAction(engine::Sequence::create(BQUtils::createAnimateStep(shooter, name, getId()),
                                                engine::CallFunc::create(bindCallback([this, run] { finishRun(run); })),
                                                engine::CallFunc::create([shooter] { shooter->playIdleAnimation(); }),
                                                nullptr));
}

BQTarget* BQSkillTowerSimpleAnimation::getAimTarget() const
{
    // Every count but 1 keeps its search's targets in the list ("max_targets" 0 means all of them).
    if (_maxTargets != 1) return _targets.empty() ? nullptr : _targets.front();
    return _fixedTarget;
}

bool BQSkillTowerSimpleAnimation::isTargetBelow(BQTowerUnit* shooter)
{
    BQTarget* target = getAimTarget();
    if (target == nullptr || _owner == nullptr || shooter == nullptr) return false;
    // The shooter's position is relative to the tower, so the two heights are added: a tower at
    // 300 with a shooter at 40 gives 340, and a target hit at 320 counts as below. Equal heights
    // count as above, as does a missing target.
    return _owner->getPositionY() + shooter->getPositionY() > target->getHitPosition().y;
}

bool BQSkillTowerSimpleAnimation::isTargetLeft(BQTowerUnit* shooter)
{
    // Shooters that do not turn when shooting are reported as not left, so playShooterAnimation
    // leaves them unmirrored.
    if (shooter == nullptr || !shooter->isFlipOnShoot()) return false;
    BQTarget* target = getAimTarget();
    if (target == nullptr || _owner == nullptr) return false;
    return _owner->getPositionX() > target->getHitPosition().x;
}

void BQSkillTowerSimpleAnimation::finishRun(unsigned int run)
{
    // The run must be both the owner's current skill and the latest one; late callbacks fail one
    // of these tests and do nothing.
    if (_owner != nullptr && _owner->getCurrentSkill() == this && run == _run) finish();
}

void BQSkillTowerSimpleAnimation::endRunAnimation(unsigned int run)
{
    // The action is still due if this run has not acted yet and the settings give it a timer of
    // its own.
    const bool actionDue = _actedRun != run && !BQUtils::getValue(_settings, "exec_action_on_finish").asBool();
    if (!actionDue || _owner == nullptr || _owner->getCurrentSkill() != this || run != _run) {
        finishRun(run);
        return;
    }
    if (!_loggedShortAnimation) {
        _loggedShortAnimation = true;
        engine::log("ERROR: skill %s of \"%s\": its animation ends before its action time (%g s); the run ends at "
                    "its action", getId().c_str(), _owner->getName().c_str(), static_cast<double>(getActionTime()));
    }
    // Hands the end over to actRun: an animation of 0.4 s with an action time of 0.6 s ends the
    // run at 0.6 s, after the action.
    _finishAtActionRun = run;
}

void BQSkillTowerSimpleAnimation::actRun(unsigned int run)
{
    // Noted before acting, so an animation that ends later finds the action done and finishes the
    // run directly.
    _actedRun = run;
    act();
    // Usually the animation is still playing at this point and ends the run itself.
    if (_finishAtActionRun != run) return;
    _finishAtActionRun = 0;
    finishRun(run);
}

void BQSkillTowerSimpleAnimation::castObjects()
{
    for (const Value& entry : BQUtils::getValue(_settings, "cast_objects").asValueVector()) {
        // A description names its common template by "type", as every effect a skill makes does.
        ValueMap description = entry.asValueMap();
        ValueMap config = BQGameSettings::getInstance()->resolveCommonSettings(description, _level);
        // The offset is relative to the tower. As a child of the owner the object uses it as it
        // stands; in a layer the tower's position has to be added.
        const engine::Vec2 offset = BQUtils::getVec2(BQUtils::getValue(config, "position").asValueMap());
        // The entry itself says where the object goes (its template's layer does not). In a layer the
        // position is still taken from the tower: a shot's flash belongs at its tower, not at the level's corner.
        const bool inLayer = BQUtils::hasValue(description, "layer");
        // A tower at (400, 300) with an offset of (10, 50) gives (410, 350) in a layer and (10,
        // 50) as the owner's child.
        const engine::Vec2 position = inLayer ? _owner->getPosition() + offset : offset;
        // Read before the object takes the settings over (one copy less per cast).
        const std::string key = BQUtils::getValue(config, "key").asString();
        const int z = BQUtils::getValue(config, "z").asInt();
        BQCommonObject* object =
            BQCommonObjectFactory::getInstance()->create(std::move(config), position, nullptr, nullptr);
        if (object == nullptr) {
            engine::log("ERROR: skill %s: the cast object \"%s\" could not be made", getId().c_str(), key.c_str());
            // One failed entry is logged and skipped, and the remaining objects are still cast.
            continue;
        }
        if (inLayer) {
            BQCommonObject::placeOrDiscard(object, BQUtils::getGameplayLayer(BQUtils::getValue(description, "layer").asString()), 0,
                                           "BQSkillTowerSimpleAnimation::castObjects");
        } else {
            BQCommonObject::placeOrDiscard(object, _owner, z, "BQSkillTowerSimpleAnimation::castObjects");
        }
    }
}
