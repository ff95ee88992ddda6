/*
 * Runs a unit's flight as a chain of actions: startLevitation lifts it and takes it out of play,
 * floatStep repeats the bob, and land puts it back. On a living unit remove only sets _ending;
 * floatStep reads that at its next call and starts the descent, and land then does the base
 * removal. A dead or departed unit skips the descent. _floating and _shadowLifted record what is
 * still held, so that releaseHolds and returnShadow undo it only once.
 */
#include "game/modifiers/BQModifierLevitate.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/ActionManager.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQUnitHolds.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Times are in seconds, the rise and bob in points, the tilt in degrees; the last two are scales
// of the shadow.
constexpr float kRiseTime = 1.0f;
constexpr float kRise = 14.0f;
constexpr float kTilt = 30.0f;
constexpr float kBobHalfTime = 0.5f;
constexpr float kBob = 4.0f;
constexpr float kShadowAfloat = 1.15f;
constexpr float kShadowBobbed = 1.05f;

// The tag lets the clean-up pick the flight's actions out from others on the same node. The action
// is returned so that calls can be nested.
engine::Action* tagged(engine::Action* action)
{
    action->setTag(BQModifierLevitate::kFloatTag);
    return action;
}

// The unit's own actions are stopped by every pose it plays (a stun's idle among them): the flight runs on
// its schedule node, aimed at the unit, so that nothing but the landing ends it.
void runOnUnit(BQUnit* unit, engine::FiniteTimeAction* action)
{
    unit->getScheduleNode()->runAction(tagged(engine::TargetedAction::create(unit, action)));
}

} // namespace

BQModifierLevitate::~BQModifierLevitate()
{
    BQUnitHolds::forget(this);
}

bool BQModifierLevitate::init(BQGameObject* target, ValueMap settings)
{
    if (!acceptsUnitTarget(target, settings, "BQModifierLevitate")) return false;
    if (!BQModifier::init(target, std::move(settings))) return false;
    _pauseUnit = BQUtils::getValue(_settings, "pause_unit").asBool();
    _ending = false;
    startLevitation();
    return true;
}

void BQModifierLevitate::startLevitation()
{
    if (!_unit->isFighting(false)) _unit->stopFighting();
    _unit->setEnabled(false);
    _unit->cancelAllSkills(true);
    _unit->stopMovement();
    // Counted holds and an added share rather than saved values: what other modifiers change meanwhile is kept.
    BQUnitHolds::hold(_unit, BQUnitHolds::kBlockable, this);
    BQUnitHolds::hold(_unit, BQUnitHolds::kTargetable, this);
    // Example: with the steps at 0.5 the share is -1.5, and 1 + 0.5 - 1.5 gives a factor of 0.
    // Keeping the share lets releaseHolds add the same 1.5 back, whatever others added meanwhile.
    _damageSteps = -(1.0f + _unit->getDamageReceivedSteps());
    _unit->addDamageReceivedSteps(_damageSteps);
    _unit->setPauseCount(_unit->getPauseCount() + 1);
    // Out of play while afloat: a stun that ends meanwhile leaves it disabled.
    _unit->holdOutOfPlay();
    _floating = true;
    _descending = false;
    // The lean follows the way the unit is flipped; the descent turns by the opposite amount,
    // which brings the rotation back.
    _tilt = _unit->isFlippedX() ? kTilt : -kTilt;
    // Pausing the node would hold the lift's own actions too: a frozen pose is the stopped animation.
    if (_pauseUnit) {
        _unit->stopAnimations();
    } else {
        _unit->playIdleAnimation();
    }
    BQGameObject* shadow = _unit->getShadow();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (shadow != nullptr && scene != nullptr) {
        const Value& anchor = BQUtils::getValue(BQUtils::getValue(_unit->getSettings(), "shadow").asValueMap(), "anchor");
        shadow->setAnchorPoint(anchor.getType() == Value::Type::MAP ? BQUtils::getVec2(anchor.asValueMap())
                                                                   : _unit->getAnchorPoint());
        // Outside the unit the shadow needs the unit's own position, where as its child it sat at
        // an offset from it.
        shadow->setPosition(_unit->getPosition());
        // Held across the move, as leaving its parent could drop the last reference. As a child
        // the shadow would rise and tilt with the unit.
        shadow->retain();
        shadow->removeFromParentAndCleanup(false);
        scene->addToDecals(shadow);
        shadow->release();
        _shadowLifted = true;
        shadow->runAction(tagged(engine::ScaleTo::create(kRiseTime, kShadowAfloat)));
    }
    // All moves are relative, so they must add up to 0: 14 up, then 4 down and 4 up in each bob,
    // then 14 down.
    runOnUnit(_unit, engine::Sequence::createWithTwoActions(engine::MoveBy::create(kRiseTime, Vec2(0.0f, kRise)),
                                                            engine::CallFunc::create([this]() { floatStep(); })));
    runOnUnit(_unit, engine::RotateBy::create(kRiseTime, _tilt));
}

// Called at the end of the rise and of each bob, with the unit at full height. It queues its own
// next call until _ending is set, so a landing asked for early in a bob waits up to 1 s and then
// takes 1 s more.
void BQModifierLevitate::floatStep()
{
    BQGameObject* shadow = _shadowLifted ? _unit->getShadow() : nullptr;
    if (_ending) {
        _descending = true;
        runOnUnit(_unit, engine::Sequence::createWithTwoActions(engine::MoveBy::create(kRiseTime, Vec2(0.0f, -kRise)),
                                                                engine::CallFunc::create([this]() { land(); })));
        runOnUnit(_unit, engine::RotateBy::create(kRiseTime, -_tilt));
        if (shadow != nullptr) shadow->runAction(tagged(engine::ScaleTo::create(kRiseTime, 1.0f)));
        return;
    }
    runOnUnit(_unit, engine::Sequence::create(engine::MoveBy::create(kBobHalfTime, Vec2(0.0f, -kBob)),
                                              engine::MoveBy::create(kBobHalfTime, Vec2(0.0f, kBob)),
                                              engine::CallFunc::create([this]() { floatStep(); }), nullptr));
    // The shadow shrinks to 1.05 while the unit sinks and grows back to 1.15 as it rises, in step
    // with the bob.
    if (shadow != nullptr) {
        shadow->runAction(tagged(engine::Sequence::createWithTwoActions(engine::ScaleTo::create(kBobHalfTime, kShadowBobbed),
                                                                        engine::ScaleTo::create(kBobHalfTime, kShadowAfloat))));
    }
}

void BQModifierLevitate::land()
{
    if (isRemoved()) return;
    if (_unit->isDead()) {
        // It goes with the unit; its shadow stays with the unit rather than on the ground.
        returnShadow();
        return;
    }
    // The holds go first, so that the lift's own out-of-play share no longer counts when the unit
    // is asked to enable itself.
    releaseHolds();
    _unit->enableWhenFree();
    _unit->resumeWalking(false);
    returnShadow();
    _ending = false;
    // The base is called directly because this class's remove would only ask for another landing.
    BQModifier::remove();
}

void BQModifierLevitate::remove()
{
    if (isRemoved()) return;
    if (_unit == nullptr || (!_unit->isDead() && !_unit->isRemoved())) {
        // Nothing is given back yet: the modifier stays on the unit through the descent, and land
        // finishes the removal. Asking again before then changes nothing.
        _ending = true;
        return;
    }
    // Dying or leaving afloat: no landing will come.
    stopFloatActions();
    releaseHolds();
    returnShadow();
    BQModifier::remove();
}

void BQModifierLevitate::releaseHolds()
{
    // A second release would take another modifier's share out of the pause count.
    if (!_floating) return;
    _floating = false;
    BQUnitHolds::release(_unit, BQUnitHolds::kBlockable, this);
    BQUnitHolds::release(_unit, BQUnitHolds::kTargetable, this);
    _unit->addDamageReceivedSteps(-_damageSteps);
    _damageSteps = 0.0f;
    _unit->setPauseCount(std::max(0, _unit->getPauseCount() - 1));
    _unit->releaseOutOfPlay();
}

void BQModifierLevitate::returnShadow()
{
    BQGameObject* shadow = _unit->getShadow();
    if (!_shadowLifted || shadow == nullptr) return;
    _shadowLifted = false;
    // A scaling still running would go on changing the size after the reset below.
    if (engine::ActionManager* actions = shadow->getActionManager()) actions->removeAllActionsByTag(kFloatTag, shadow);
    shadow->setScale(1.0f);
    const Value& anchor = BQUtils::getValue(BQUtils::getValue(_unit->getSettings(), "shadow").asValueMap(), "anchor");
    // Without an "anchor" setting, a layered unit lends its own anchor and other kinds use zero;
    // the lift falls back on the unit's anchor for both.
    shadow->setAnchorPoint(anchor.getType() == Value::Type::MAP ? BQUtils::getVec2(anchor.asValueMap())
                           : _unit->getAnimationKind() == BQGameObject::kLayered ? _unit->getAnchorPoint()
                                                                                  : Vec2());
    shadow->setPosition(Vec2());
    // A "height" setting overrides the anchor and position just set: the shadow is centred and
    // offset from the unit's anchor.
    if (BQUtils::getValue(_unit->getSettings(), "height").getType() != Value::Type::NONE) {
        shadow->setAnchorPoint(Vec2(0.5f, 0.5f));
        shadow->setPosition(BQUtils::getOffsetFromAnchor(_unit, Vec2()));
    }
    shadow->retain();
    shadow->removeFromParentAndCleanup(false);
    _unit->addChild(shadow, -1);
    shadow->release();
}

// Only tagged actions are stopped, so others on the schedule node go on. The queued callbacks
// point at this modifier and must not run once it is gone.
void BQModifierLevitate::stopFloatActions()
{
    engine::Node* schedule = _unit->getScheduleNode();
    if (engine::ActionManager* actions = schedule->getActionManager()) actions->removeAllActionsByTag(kFloatTag, schedule);
}

// Gives 0 from the start of the descent, although the unit is still turning back during that
// second.
float BQModifierLevitate::getTilt() const
{
    return _floating && !_descending ? _tilt : 0.0f;
}
