/*
 * The settings choose one of three ways at init: a still frame, one animation repeated without
 * end, or a cycle that renews itself. In the cycle each round builds a fresh sequence of pause,
 * plays and a callback that starts the next round. An idle animation can fill the pause as a
 * separate tagged action, which the sequence stops before the main animation begins.
 */
#include "game/objects/BQCOWithForeverAnimation.h"

#include "engine/foundation/Vector.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr int kCycleChain = 0;
// Pauses, plays and phases only change how the scenery looks.
constexpr BQRandom::Stream kLooks = BQRandom::Stream::Presentation;

} // namespace

bool BQCOWithForeverAnimation::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    const Value& animations = BQUtils::getValue(_settings, "animations");
    if (animations.getType() != Value::Type::MAP) {
        if (BQUtils::hasValue(_settings, "single_frame")) {
            setSpriteFrame(BQUtils::getValue(_settings, "single_frame").asString());
        }
        return true;
    }
    initAnimations(animations.asValueMap());
    // The delays are looked up inside the "animations" map, not beside it; "max_delay" alone
    // decides for the cycle.
    if (BQUtils::hasValue(description(), "max_delay")) {
        // Without "idle_loop" the idle animation plays a single time, beside the first pause;
        // later pauses do not bring it back.
        if (BQUtils::getValue(_settings, "start_on_idle").asBool() && !BQUtils::getValue(_settings, "idle_loop").asBool()) {
            runAction(animateStep("idle"));
        }
        restartChain(kCycleChain, [this] { scheduleCycle(); });
        return true;
    }
    if (BQUtils::hasValue(_settings, "fadein")) {
        // The fade in has to start from an invisible object, or the scenery would flash up first.
        setOpacity(0);
        runAction(engine::FadeIn::create(BQUtils::getValue(_settings, "fadein").asFloat()));
    }
    // A play of no time is ended by the endless repeat, not restarted.
    runAction(engine::RepeatForever::create(createMainAnimation()));
    return true;
}

// Returns a reference into the settings, or to one shared empty map, so that callers can look up
// keys without testing the type first.
const ValueMap& BQCOWithForeverAnimation::description() const
{
    static const ValueMap none;
    const Value& animations = BQUtils::getValue(_settings, "animations");
    return animations.getType() == Value::Type::MAP ? animations.asValueMap() : none;
}

engine::ActionInterval* BQCOWithForeverAnimation::createMainAnimation()
{
    const std::string name =
        BQUtils::hasValue(_settings, "subtype") ? BQUtils::getValue(_settings, "subtype").asString() : "run";
    // If no shifted animation can be made, the ordinary one is used instead.
    if (BQUtils::getValue(description(), "random_shift").asBool()) {
        // Offset 0 starts at a frame drawn from the presentation stream.
        if (engine::ActionInterval* shifted = createShiftedAnimate(name, 0)) return shifted;
    }
    return animateStep(name);
}

float BQCOWithForeverAnimation::randomPause()
{
    // A "min_delay" of 2.7 counts as 2, while "max_delay" keeps its fraction: with 6.5 the pause
    // lies between 2 and 6.5 s.
    const int shortest = BQUtils::getValue(description(), "min_delay").asInt();
    const float longest = BQUtils::getValue(description(), "max_delay").asFloat();
    return BQUtils::randomUniform(static_cast<float>(shortest), longest, kLooks);
}

void BQCOWithForeverAnimation::scheduleCycle()
{
    engine::Vector<engine::FiniteTimeAction*> steps;
    steps.pushBack(engine::DelayTime::create(randomPause()));
    if (BQUtils::getValue(_settings, "start_on_idle").asBool() && BQUtils::getValue(_settings, "idle_loop").asBool()) {
        engine::RepeatForever* idle = engine::RepeatForever::create(animateStep("idle"));
        // The tag lets the callback below end this loop and nothing else. Left running, it would
        // go on setting frames against the main animation.
        idle->setTag(kIdleLoopTag);
        runAction(idle);
        steps.pushBack(engine::CallFunc::create([this] { stopActionByTag(kIdleLoopTag); }));
    }
    engine::ActionInterval* main = createMainAnimation();
    if (BQUtils::hasValue(_settings, "loop_min")) {
        // The number of plays is drawn anew in each cycle.
        const int plays = BQUtils::randomInt(BQUtils::getValue(_settings, "loop_min").asInt(),
                                             BQUtils::getValue(_settings, "loop_max").asInt(), kLooks);
        // A negative count turned into an unsigned one would become enormous, -1 giving
        // 4294967295, so it is raised to 0 first.
        steps.pushBack(engine::Repeat::create(main, static_cast<unsigned int>(std::max(plays, 0))));
    } else {
        steps.pushBack(main);
    }
    // A cycle of no time (no pause, a play of no time) turns once per frame, not for ever within one.
    steps.pushBack(engine::CallFunc::create([this] { restartChain(kCycleChain, [this] { scheduleCycle(); }); }));
    // The idle loop runs beside this sequence and not in it, because an endless action would never
    // let the next step begin.
    runAction(engine::Sequence::create(steps));
}
