/*
 * Holds a unit still through three counters kept on the unit: stuns, pauses and wobbles. Init
 * reads the options and calls applyStun, which raises the counters this stun uses and starts an
 * effect when its counter stood at 0. Remove calls releaseStun, which lowers the same counters and
 * ends an effect when its counter is back at 0. The options must not change in between, since the
 * release reads them again to know which counters to lower.
 */
#include "game/modifiers/BQModifierStun.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/ActionManager.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/modifiers/BQModifierLevitate.h"

#include <algorithm>

namespace {

constexpr float kWobbleLeanAngle = 2.5f;
constexpr float kWobbleLeanTime = 0.333f;
constexpr float kWobbleSwingAngle = 5.0f;
constexpr float kWobbleSwingTime = 0.666f;

} // namespace

bool BQModifierStun::init(BQGameObject* target, engine::ValueMap settings)
{
    // The counters and poses belong to units: on anything else there is nothing to stop.
    if (!acceptsUnitTarget(target, settings, "BQModifierStun")) return false;
    if (!BQModifier::init(target, std::move(settings))) return false;
    _rotateUnit = BQUtils::getBool(_settings, "rotate_unit", true);
    _pauseUnit = BQUtils::getBool(_settings, "pause_unit", false);
    _firstFrameWalk = BQUtils::getBool(_settings, "first_frame_walk", false);
    // Virtual, so a derived stun runs its own version here; the options are read first because
    // that version may overrule them.
    applyStun();
    return true;
}

void BQModifierStun::remove()
{
    if (isRemoved()) return;
    releaseStun();
    BQModifier::remove();
}

void BQModifierStun::applyStun()
{
    // The flag pairs one raise of the counters with one lowering, so a repeated call cannot count
    // this stun twice.
    if (_stunApplied) return;
    _stunApplied = true;
    // The facing goes with the movement; the pose wants the one from before the stun.
    const int facing = _unit->getFacing();
    const int stuns = _unit->getStunCount();
    _unit->setStunCount(stuns + 1);
    if (stuns == 0) stopUnit();
    if (_pauseUnit) {
        const int pauses = _unit->getPauseCount();
        _unit->setPauseCount(pauses + 1);
        if (pauses == 0) {
            // Set before the pause, so that this is the pose that freezes.
            if (_firstFrameWalk) _unit->walkAnimationForDirection(facing);
            _unit->pause();
        }
    } else if (stuns == 0) {
        // Only the first stun sets the idle pose; a later one leaves the current pose alone, which
        // a pausing stun may have frozen.
        _unit->playIdleAnimation();
    }
    if (_rotateUnit) {
        const int wobbles = _unit->getWobbleCount();
        _unit->setWobbleCount(wobbles + 1);
        // A pose played since stops every action on the unit, the wobble too: it starts again.
        engine::ActionManager* actions = _unit->getActionManager();
        if (wobbles == 0 || actions == nullptr || actions->getActionByTag(kWobbleTag, _unit) == nullptr) {
            startWobble();
        }
    }
}

void BQModifierStun::stopUnit()
{
    if (_unit->getBlockType() != 1 && !_unit->isFighting(false)) _unit->stopFighting();
    _unit->setEnabled(false);
    _unit->cancelAllSkills(true);
    _unit->stopMovement();
}

void BQModifierStun::startWobble()
{
    BQUnit* unit = _unit;
    // From 0 the lean goes to 2.5 degrees, then the swing goes to -2.5 and back to 2.5, an even
    // sway about upright. The lean stays outside the endless loop because repeating it would add
    // 2.5 degrees each round.
    auto* lean = engine::Sequence::createWithTwoActions(
        engine::RotateBy::create(kWobbleLeanTime, kWobbleLeanAngle), engine::CallFunc::create([unit]() {
            // The callback captures the unit and not this stun, because the wobble goes on for
            // other stuns after the one that started it has left.
            auto* swing = engine::RepeatForever::create(
                engine::Sequence::createWithTwoActions(engine::RotateBy::create(kWobbleSwingTime, -kWobbleSwingAngle),
                                                       engine::RotateBy::create(kWobbleSwingTime, kWobbleSwingAngle)));
            swing->setTag(kWobbleTag);
            unit->runAction(swing);
        }));
    // The lean needs the tag too: a release within its 0.333 s must remove it, or its callback
    // would still start the endless swing.
    lean->setTag(kWobbleTag);
    _unit->runAction(lean);
}

float BQModifierStun::restingRotation() const
{
    float rotation = 0.0f;
    for (BQModifier* modifier : _unit->getModifiers()) {
        if (auto* levitate = dynamic_cast<BQModifierLevitate*>(modifier)) rotation += levitate->getTilt();
    }
    return rotation;
}

void BQModifierStun::releaseStun()
{
    if (!_stunApplied) return;
    _stunApplied = false;
    const int stuns = std::max(0, _unit->getStunCount() - 1);
    _unit->setStunCount(stuns);
    if (_rotateUnit) {
        const int wobbles = std::max(0, _unit->getWobbleCount() - 1);
        _unit->setWobbleCount(wobbles);
        // Stopping the actions leaves the unit at whatever angle the sway had reached, so the
        // rotation is set outright afterwards.
        if (wobbles == 0) {
            if (engine::ActionManager* actions = _unit->getActionManager()) {
                actions->removeAllActionsByTag(kWobbleTag, _unit);
            }
            // A unit afloat keeps its flight's tilt; one on the ground stands upright.
            _unit->setRotation(restingRotation());
        }
    }
    if (_pauseUnit) {
        const int pauses = std::max(0, _unit->getPauseCount() - 1);
        _unit->setPauseCount(pauses);
        if (pauses == 0) _unit->resume();
    }
    if (stuns == 0) _unit->enableWhenFree();
}
