/*
 * All parts of the effect are started during init as separate actions that run side by side, each
 * behind its own delay. The scaling and fading helpers start their actions and return how long
 * they count, without the delay to appear. From these times and the animation's length init works
 * out one moment for the removal, which is an action of its own too.
 */
#include "game/objects/BQCOWithAnimationScaleFadeOut.h"

#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// "factorX" or "factorY", with "factor" standing in for an absent one.
float factorOf(const ValueMap& step, const char* axisKey)
{
    if (BQUtils::hasValue(step, axisKey)) return BQUtils::getValue(step, axisKey).asFloat();
    return BQUtils::getValue(step, "factor").asFloat();
}

engine::ActionInterval* scaleOf(const ValueMap& step)
{
    return engine::ScaleTo::create(BQUtils::getValue(step, "duration").asFloat(), factorOf(step, "factorX"),
                                   factorOf(step, "factorY"));
}

// Every delayed part goes through here, so each is a separate action that waits for itself and
// holds up no other.
engine::Sequence* after(float seconds, engine::FiniteTimeAction* action)
{
    return engine::Sequence::createWithTwoActions(engine::DelayTime::create(seconds), action);
}

} // namespace

bool BQCOWithAnimationScaleFadeOut::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    const float appearDelay = BQUtils::getValue(_settings, "delay_to_appear").asFloat();
    float startTime = 0.0f;
    if (BQUtils::hasValue(_settings, "delay_to_appear")) {
        // Hidden until the delay is over. The first frame, the initial scale and the initial
        // opacity are set meanwhile, so the object is ready when it is shown.
        setVisible(false);
        runAction(after(appearDelay, engine::Show::create()));
        startTime = appearDelay;
    }
    const Value& animations = BQUtils::getValue(_settings, "animations");
    if (animations.getType() == Value::Type::MAP) {
        initAnimations(animations.asValueMap());
        const std::string name = BQUtils::hasValue(_settings, "subtype")
                                     ? BQUtils::getValue(_settings, "subtype").asString()
                                     : std::string("run");
        engine::ActionInterval* animate = animateStep(name);
        // The animation starts through a delayed action, so its first frame is put up now.
        if (hasAnimation(name)) setAnimationFrame(name, 0);
        runAction(after(appearDelay, animate));
        startTime += animate->getDuration();
    } else if (BQUtils::hasValue(_settings, "single_frame")) {
        setSpriteFrame(BQUtils::getValue(_settings, "single_frame").asString());
    }
    // Example: appearing after 1 s, with an animation of 0.8 s, a scale time of 1.2 s and a fade
    // time of 0.9 s, the object is removed after 1 + 0.8 + 1.2 = 3 s, while its last visible
    // change ends at 2.2 s.
    const float scaleTime = startScaling(appearDelay);
    const float fadeTime = startFading(appearDelay);
    // The animation's length counts on top of the longer of the two, although they run beside it.
    runAction(after(startTime + std::max(scaleTime, fadeTime), engine::RemoveSelf::create(true)));
    return true;
}

// "scale" is either one map, with a start value for each axis and an optional ease, or a list of
// steps. The result leaves out appearDelay because init has already counted it in its start time.
float BQCOWithAnimationScaleFadeOut::startScaling(float appearDelay)
{
    const Value& scale = BQUtils::getValue(_settings, "scale");
    if (scale.getType() == Value::Type::MAP) {
        const ValueMap& step = scale.asValueMap();
        setScaleX(BQUtils::getFloat(step, "initX", 1.0f));
        setScaleY(BQUtils::getFloat(step, "initY", 1.0f));
        engine::ActionInterval* action = scaleOf(step);
        if (BQUtils::getValue(step, "ease_out").asBool()) action = engine::EaseOut::create(action, 2.0f);
        const float delay = BQUtils::getValue(step, "delay").asFloat();
        runAction(after(delay + appearDelay, action));
        return delay + BQUtils::getValue(step, "duration").asFloat();
    }
    if (scale.getType() != Value::Type::VECTOR) return 0.0f;
    float total = 0.0f;
    for (const Value& entry : scale.asValueVector()) {
        if (entry.getType() != Value::Type::MAP) continue;
        const ValueMap& step = entry.asValueMap();
        // Takes effect at once, not when the step begins, so among several steps the last
        // "init_scale" is the one the object starts with.
        if (BQUtils::hasValue(step, "init_scale")) setScale(BQUtils::getValue(step, "init_scale").asFloat());
        const float delay = BQUtils::getValue(step, "delay").asFloat();
        // Every step counts from the same moment and runs beside the others, yet their times add up.
        runAction(after(delay + appearDelay, scaleOf(step)));
        // Steps of 0 + 0.5 s and 0.5 + 0.3 s give 1.3 s here, although both are over after 0.8 s.
        total += delay + BQUtils::getValue(step, "duration").asFloat();
    }
    return total;
}

// Only a map starts a fade; any other "fadeout" leaves the opacity alone and adds no time.
float BQCOWithAnimationScaleFadeOut::startFading(float appearDelay)
{
    const Value& fadeout = BQUtils::getValue(_settings, "fadeout");
    if (fadeout.getType() != Value::Type::MAP) return 0.0f;
    const ValueMap& fade = fadeout.asValueMap();
    // Set at once, ahead of the delay. The mask keeps the low eight bits, so 255 stays 255 but 300
    // becomes 44.
    setOpacity(static_cast<std::uint8_t>(BQUtils::getInt(fade, "init", 255) & 0xFF));
    const float delay = BQUtils::getValue(fade, "delay").asFloat();
    const float duration = BQUtils::getValue(fade, "duration").asFloat();
    runAction(after(delay + appearDelay, engine::FadeTo::create(
                                             duration, static_cast<std::uint8_t>(BQUtils::getValue(fade, "final").asInt() & 0xFF))));
    return delay + duration;
}
