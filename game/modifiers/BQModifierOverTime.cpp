#include "game/modifiers/BQModifierOverTime.h"

#include "game/app/BQUtils.h"

bool BQModifierOverTime::init(BQGameObject* target, engine::ValueMap settings)
{
    // The ticks act on a unit: on anything else the kind would have nothing to work on.
    if (!acceptsUnitTarget(target, settings, "BQModifierOverTime")) return false;
    if (!BQModifier::init(target, std::move(settings))) return false;
    _tickTime = BQUtils::getValue(_settings, "tick_time").asFloat();
    _timeToNextTick = 0.0f;
    _rearm = true;
    return true;
}

void BQModifierOverTime::update()
{
    BQModifier::update();
    _timeToNextTick -= _lastStepTime;
    if (_timeToNextTick > 0.0f) return;
    onTick();
    if (_rearm) _timeToNextTick = _tickTime;
}
