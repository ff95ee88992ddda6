/*
 * Keeps a stack count in step with melee: a fighting tick below the cap swaps the old factor for
 * one with a further stack, and the first tick out of melee takes the factor off and clears the
 * count. The apply and remove hooks are left to subclasses and work with getFactor, which follows
 * _stacks, so the count may change only while no factor is on the unit.
 */
#include "game/modifiers/BQModifierOverTimeFighting.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"

#include <algorithm>

namespace {

constexpr float kRestingScale = 0.6f;
constexpr int kRestingOpacity = 125;
constexpr float kScaleRange = 0.4f;
constexpr float kStackTweenTime = 0.35f;
constexpr float kFullTweenTime = 0.5f;

} // namespace

bool BQModifierOverTimeFighting::init(BQGameObject* target, engine::ValueMap settings)
{
    if (!BQModifierOverTime::init(target, std::move(settings))) return false;
    _multiplierPerTick = BQUtils::getFloatForLevel(_level, BQUtils::getValue(_settings, "multiplier_per_tick"));
    _totalTicks = BQUtils::getIntForLevel(_level, BQUtils::getValue(_settings, "total_ticks"));
    resetStacks();
    return true;
}

void BQModifierOverTimeFighting::remove()
{
    if (isRemoved()) return;
    // Must come before the count is cleared: at 0 stacks getFactor gives 1, and dividing by that
    // would leave the old factor on the unit.
    if (_stacks > 0) removeMultiplier();
    _stacks = 0;
    BQModifierOverTime::remove();
}

void BQModifierOverTimeFighting::resetStacks()
{
    _stacks = 0;
    // A cap of 0 builds no stack: there is nothing to share out, and nothing to divide by.
    _scaleStep = _totalTicks > 0 ? kScaleRange / static_cast<float>(_totalTicks) : 0.0f;
    // Integer division: a cap of 10 gives 12 per stack, so ten steps from 125 end at 245, short of
    // 255.
    _opacityStep = _totalTicks > 0 ? kRestingOpacity / _totalTicks : 0;
    setEffectsScale(kRestingScale);
    setEffectsOpacity(kRestingOpacity);
    _stacking = false;
}

float BQModifierOverTimeFighting::getFactor() const
{
    // Linear, not compounding: 0.1 per tick at 3 stacks gives 1.3.
    return 1.0f + _multiplierPerTick * static_cast<float>(_stacks);
}

void BQModifierOverTimeFighting::onTick()
{
    if (!_unit->isFighting(false)) {
        // True only after a fighting tick, so the reset runs once per melee and not on each idle
        // tick.
        if (_stacking) {
            if (_stacks > 0) removeMultiplier();
            resetStacks();
        }
        // Ticks on every step until the next melee begins.
        _timeToNextTick = 0.0f;
        _rearm = false;
        return;
    }
    _stacking = true;
    _rearm = true;
    if (_stacks >= _totalTicks) return;
    // Taken off before the count moves: from 2 to 3 stacks at 0.1, 1.2 comes off and 1.3 goes on.
    if (_stacks > 0) removeMultiplier();
    ++_stacks;
    applyMultiplier();
    tweenEffects(kStackTweenTime, _opacityStep, _scaleStep, false);
    // Goes to the full values outright, since the rounded-down opacity steps may not reach 255.
    if (_stacks == _totalTicks) tweenEffects(kFullTweenTime, 0, 0.0f, true);
}

void BQModifierOverTimeFighting::tweenEffects(float duration, int opacityStep, float scaleStep, bool toFull)
{
    for (engine::Node* node : _effectNodes) {
        // Capped because the value is cast to 8 bits below, where 256 would wrap to 0.
        const int opacity = toFull ? 255 : std::min(255, node->getOpacity() + opacityStep);
        const float scale = toFull ? 1.0f : node->getScale() + scaleStep;
        node->runAction(engine::Spawn::createWithTwoActions(
            engine::FadeTo::create(duration, static_cast<std::uint8_t>(opacity)), engine::ScaleTo::create(duration, scale)));
    }
}
