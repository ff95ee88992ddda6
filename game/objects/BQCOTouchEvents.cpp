/*
 * Behaviour comes from the settings: how many taps lead to the event, which animations and sounds
 * answer them, and what is left afterwards. A tap raises _tapCounter, picks its animation and
 * closes taps; below _touchesForEvent the reaction plays and opens them again, and from there on
 * the end event plays and leaves them closed. The idle loop is stopped before either one and
 * restarted by its last step where the object goes on.
 */
#include "game/objects/BQCOTouchEvents.h"

#include "engine/foundation/Vector.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

BQCOTouchEvents::~BQCOTouchEvents() = default;

bool BQCOTouchEvents::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    _tapCounter = 0;
    // Without the setting the first tap is already the event, and no tap reaction plays.
    _touchesForEvent = BQUtils::hasValue(_settings, "touches_for_event")
                           ? BQUtils::getValue(_settings, "touches_for_event").asInt()
                           : 1;
    _endAnimation = BQUtils::getValue(_settings, "animation_on_end").asString();
    _idleAnimation = BQUtils::getValue(_settings, "animation_idle").asString();
    _removeOnEnd = BQUtils::getValue(_settings, "remove_on_end").asBool();
    _oneTimeEvent = BQUtils::getValue(_settings, "one_time_event").asBool();
    const float scale = BQUtils::getValue(_settings, "scale").asFloat();
    if (scale > 0.0f) setScale(scale);
    if (BQUtils::getValue(_settings, "flipped").asBool()) flipX(true);
    _currentTapAnimation = chooseTouchAnimation();
    if (!_idleAnimation.empty()) {
        if (engine::ActionInterval* idle = createShiftedAnimate(_idleAnimation, 0)) {
            runAction(engine::RepeatForever::create(idle));
        }
    }
    // The first frame of the first tap's animation serves as the resting look, with the end
    // animation's as the fallback.
    const std::string& shown = _currentTapAnimation.empty() ? _endAnimation : _currentTapAnimation;
    if (!shown.empty() && hasAnimation(shown)) setAnimationFrame(shown, 0);
    return true;
}

std::string BQCOTouchEvents::chooseTouchAnimation() const
{
    const Value& names = BQUtils::getValue(_settings, "animation_on_touch");
    if (names.getType() == Value::Type::STRING) return names.asString();
    if (names.getType() != Value::Type::VECTOR) return "";
    const engine::ValueVector& list = names.asValueVector();
    const int count = static_cast<int>(list.size());
    if (count < 1 || _tapCounter > count - 1) return "";
    // For a list of 3, counter 0 (at init) and tap 1 both give entry 0, tap 2 gives entry 1, and
    // from 3 on the result is empty, so such a tap has sounds but no animation.
    return list[static_cast<std::size_t>(std::max(_tapCounter - 1, 0))].asString();
}

void BQCOTouchEvents::onTouch()
{
    ++_tapCounter;
    _currentTapAnimation = chooseTouchAnimation();
    setTouchEnabled(false);
    if (_tapCounter < _touchesForEvent) {
        playTapReaction();
    } else {
        playEndEvent();
    }
}

void BQCOTouchEvents::loopIdle()
{
    if (engine::FiniteTimeAction* idle = animationStep(_idleAnimation)) {
        // The cast holds because the step comes from createAnimate, which returns an
        // ActionInterval.
        runAction(engine::RepeatForever::create(static_cast<engine::ActionInterval*>(idle)));
    }
}

void BQCOTouchEvents::playTapReaction()
{
    // An idle loop never ends by itself and would play over the tap animation. Without one,
    // running actions are left alone.
    if (!_idleAnimation.empty()) stopAllActions();
    const Value& perTap = BQUtils::getValue(_settings, "touch_sound_per_tap");
    if (perTap.getType() == Value::Type::VECTOR) {
        const engine::ValueVector& list = perTap.asValueVector();
        // onTouch has raised the counter to at least 1, so the subtraction can't wrap: tap 1 reads
        // entry 0. A tap past the end of the list gets only the common "touch_sound".
        const std::size_t index = static_cast<std::size_t>(_tapCounter - 1);
        if (index < list.size()) playSoundEntries(list[index]);
    }
    playSoundEntries(BQUtils::getValue(_settings, "touch_sound"));
    engine::Vector<engine::FiniteTimeAction*> steps;
    if (engine::FiniteTimeAction* tap = animationStep(_currentTapAnimation)) steps.pushBack(tap);
    // As the last step it waits for the tap animation; if there is none, it is the only step and
    // taps open again almost at once.
    steps.pushBack(engine::CallFunc::create([this] {
        setTouchEnabled(true);
        loopIdle();
    }));
    runAction(engine::Sequence::create(steps));
}

void BQCOTouchEvents::playEndEvent()
{
    if (!_idleAnimation.empty()) stopAllActions();
    playSoundEntries(BQUtils::getValue(_settings, "end_sound"));
    engine::Vector<engine::FiniteTimeAction*> steps;
    if (engine::FiniteTimeAction* end = animationStep(_endAnimation)) steps.pushBack(end);
    // Progress is added once the end animation is over, and before the removal, because it reads
    // this object's settings. An object that stays returns to its idle loop, unless
    // "one_time_event" leaves it as the end animation left it.
    steps.pushBack(engine::CallFunc::create([this] {
        addAchievementProgressFromSettings("achievements_on_touch");
        if (_removeOnEnd) {
            removeFromParentAndCleanup(true);
        } else if (!_oneTimeEvent) {
            loopIdle();
        }
    }));
    runAction(engine::Sequence::create(steps));
    // Reset as the event starts, not when it ends, so getTapCounter reads 0 while the end
    // animation plays.
    _tapCounter = 0;
}
