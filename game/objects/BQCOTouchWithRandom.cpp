/*
 * Alternates between an idle cycle that restarts itself and reactions to taps that interrupt it.
 * onTouch counts the tap, closes touch, stops the cycle and plays either the short reaction or the
 * event; both end by calling playIdleCycle. _eventDone tells that method whether to go on drawing
 * random pauses or to settle into a plain loop.
 */
#include "game/objects/BQCOTouchWithRandom.h"

#include "engine/foundation/Vector.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"

#include <cmath>

using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr BQRandom::Stream kLooks = BQRandom::Stream::Presentation;
constexpr int kIdleChain = 0;

} // namespace

BQCOTouchWithRandom::~BQCOTouchWithRandom() = default;

bool BQCOTouchWithRandom::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    _eventDone = false;
    _tapCounter = 0;
    _touchesForEvent = BQUtils::getValue(_settings, "touches_for_event").asInt();
    _randomAnimation = BQUtils::getValue(_settings, "animation_random").asString();
    _tapAnimation = BQUtils::getValue(_settings, "animation_on_touch").asString();
    _endAnimation = BQUtils::getValue(_settings, "animation_on_end").asString();
    _idleAnimation = BQUtils::getValue(_settings, "animation_idle").asString();
    _cooldownLow = BQUtils::getValue(_settings, "min_cooldown").asFloat();
    _cooldownHigh = BQUtils::getValue(_settings, "max_cooldown").asFloat();
    if (BQUtils::getValue(_settings, "flipped").asBool()) flipX(true);
    playIdleCycle();
    return true;
}

void BQCOTouchWithRandom::playIdleCycle()
{
    // Leaves one cycle at a time, whichever path led here.
    stopAllActions();
    engine::FiniteTimeAction* idle = animationStep(_idleAnimation);
    if (_eventDone) {
        // RepeatForever takes an interval action, hence the cast, which relies on the idle step
        // being one.
        if (idle != nullptr) runAction(engine::RepeatForever::create(static_cast<engine::ActionInterval*>(idle)));
        return;
    }
    const float pause = BQUtils::randomUniform(_cooldownLow, _cooldownHigh, kLooks);
    const float length = idle != nullptr ? idle->getDuration() : 0.0f;
    // Rounds the pause up to whole idle animations, so that none is cut: a pause of 5 seconds with
    // an idle of 2 gives 3 repeats, or 6 seconds. Without a length the count is 1, which also
    // avoids dividing by zero.
    _idleRepeats = length > 0.0f ? static_cast<int>(std::ceil(pause / length)) : 1;
    // A drawn pause of 0 would give no repeats; the idle still plays once.
    if (_idleRepeats < 2) _idleRepeats = 1;

    engine::Vector<engine::FiniteTimeAction*> steps;
    if (idle != nullptr) steps.pushBack(engine::Repeat::create(idle, static_cast<unsigned int>(_idleRepeats)));
    // A missing animation is left out of the sequence, so the cycle goes on with whatever steps
    // remain.
    if (engine::FiniteTimeAction* random = animationStep(_randomAnimation)) steps.pushBack(random);
    // A cycle of no length turns once a frame.
    steps.pushBack(engine::CallFunc::create([this] { restartChain(kIdleChain, [this] { playIdleCycle(); }); }));
    runAction(engine::Sequence::create(steps));
}

void BQCOTouchWithRandom::onTouch()
{
    ++_tapCounter;
    setTouchEnabled(false);
    stopAllActions();
    // With "touches_for_event" at 3, taps 1 and 2 play the reaction and the third the event. At 0
    // or 1 the first tap makes the event.
    if (_tapCounter < _touchesForEvent) {
        playTapReaction();
    } else {
        playEndEvent();
    }
}

void BQCOTouchWithRandom::playTapReaction()
{
    playSoundEntries(BQUtils::getValue(_settings, "touch_sound"));
    engine::Vector<engine::FiniteTimeAction*> steps;
    if (engine::FiniteTimeAction* tap = animationStep(_tapAnimation)) steps.pushBack(tap);
    steps.pushBack(engine::CallFunc::create([this] {
        // Touch was closed by onTouch and is opened here, after the reaction, so taps during it
        // are not counted.
        setTouchEnabled(true);
        playIdleCycle();
    }));
    runAction(engine::Sequence::create(steps));
}

void BQCOTouchWithRandom::playEndEvent()
{
    playSoundEntries(BQUtils::getValue(_settings, "end_sound"));
    _eventDone = true;
    const bool repeatable = !BQUtils::getValue(_settings, "one_time_event").asBool();
    // Stays set just for a one-time event; a repeatable one goes back to random cycles.
    if (repeatable) _eventDone = false;
    engine::Vector<engine::FiniteTimeAction*> steps;
    if (engine::FiniteTimeAction* end = animationStep(_endAnimation)) steps.pushBack(end);
    steps.pushBack(engine::CallFunc::create([this, repeatable] {
        addAchievementProgressFromSettings("achievements_on_touch");
        playIdleCycle();
        // After a one-time event touch stays closed, while the idle animation goes on.
        if (repeatable) setTouchEnabled(true);
    }));
    runAction(engine::Sequence::create(steps));
    // The next event needs the full number of taps again. Touch is closed until the sequence ends,
    // so no tap is lost by the reset.
    _tapCounter = 0;
}
