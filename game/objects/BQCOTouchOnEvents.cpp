/*
 * Runs an endless cycle of wait, appear and leave, timed by action sequences. A tap does not
 * interrupt the showing: onTouch just sets _touched, and leave reads it when the event animation
 * ends, picking the ending and then queueing the next wait. The cycle stops when a tapped showing
 * removes the object. Random draws for place, side and pause come from the presentation stream.
 */
#include "game/objects/BQCOTouchOnEvents.h"

#include "engine/foundation/Vector.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr BQRandom::Stream kLooks = BQRandom::Stream::Presentation;
constexpr int kShowChain = 0;

} // namespace

BQCOTouchOnEvents::~BQCOTouchOnEvents() = default;

bool BQCOTouchOnEvents::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    setTouchEnabled(false);
    // Without "min_cooldown" both bounds take "cooldown", so the pause is fixed: a value of 3
    // gives 3 seconds each time.
    if (BQUtils::hasValue(_settings, "min_cooldown")) {
        _cooldownLow = BQUtils::getValue(_settings, "min_cooldown").asFloat();
        _cooldownHigh = BQUtils::getValue(_settings, "max_cooldown").asFloat();
    } else {
        _cooldownLow = _cooldownHigh = BQUtils::getValue(_settings, "cooldown").asFloat();
    }
    _touched = false;
    _eventAnimation = BQUtils::getValue(_settings, "animation_on_event").asString();
    _notTouchedAnimation = BQUtils::getValue(_settings, "animation_not_touch").asString();
    _endAnimation = BQUtils::getValue(_settings, "animation_end").asString();
    const Value& positions = BQUtils::getValue(_settings, "random_positions");
    if (positions.getType() == Value::Type::VECTOR) {
        for (const Value& entry : positions.asValueVector()) {
            // Entries that are not maps are skipped, so the list may be shorter than the setting;
            // an empty list leaves the object where it was placed.
            if (entry.getType() == Value::Type::MAP) _randomPositions.push_back(BQUtils::getVec2(entry.asValueMap()));
        }
    }
    _randomFlip = BQUtils::getValue(_settings, "random_flip").asBool();
    // Decides how it rests between showings: visible on the first frame of the event animation, or
    // hidden. leave tests the same setting.
    if (BQUtils::getValue(_settings, "set_first_frame_on_event").asBool()) {
        if (hasAnimation(_eventAnimation)) setAnimationFrame(_eventAnimation, 0);
    } else {
        setVisible(false);
    }
    // The first showing also waits for a pause.
    runAction(engine::Sequence::create(cooldownWait(), engine::CallFunc::create([this] { appear(); }), nullptr));
    return true;
}

engine::FiniteTimeAction* BQCOTouchOnEvents::cooldownWait() const
{
    return engine::DelayTime::create(BQUtils::randomUniform(_cooldownLow, _cooldownHigh, kLooks));
}

void BQCOTouchOnEvents::appear()
{
    if (!_randomPositions.empty()) {
        // The upper bound is a valid index: three places give a draw from 0 to 2.
        const int last = static_cast<int>(_randomPositions.size()) - 1;
        setPosition(_randomPositions[static_cast<std::size_t>(BQUtils::randomInt(0, last, kLooks))]);
    }
    if (_randomFlip) flipX(BQUtils::randomInt(0, 1, kLooks) != 0);
    setTouchEnabled(true);
    setVisible(true);
    engine::Vector<engine::FiniteTimeAction*> steps;
    // With no step for this animation the sequence goes straight to leave, which leaves no time
    // for a tap.
    if (engine::FiniteTimeAction* event = animationStep(_eventAnimation)) steps.pushBack(event);
    steps.pushBack(engine::CallFunc::create([this] { leave(); }));
    runAction(engine::Sequence::create(steps));
}

void BQCOTouchOnEvents::onTouch()
{
    // Several taps in one showing set the same flag, so they count as one.
    _touched = true;
}

void BQCOTouchOnEvents::leave()
{
    setTouchEnabled(false);
    engine::Vector<engine::FiniteTimeAction*> steps;
    if (_touched) {
        // Cleared here so that the next showing starts as untapped.
        _touched = false;
        playSoundEntries(BQUtils::getValue(_settings, "end_sound"));
        if (engine::FiniteTimeAction* end = animationStep(_endAnimation)) steps.pushBack(end);
        // Placed after the end animation, and before the removal below, as it needs the object.
        steps.pushBack(engine::CallFunc::create([this] { addAchievementProgressFromSettings("achievements_on_touch"); }));
        if (BQUtils::getValue(_settings, "remove_on_touch").asBool()) {
            steps.pushBack(engine::CallFunc::create([this] { removeFromParentAndCleanup(true); }));
            runAction(engine::Sequence::create(steps));
            // Returns before the hiding, the pause and the restart are added, so a removed object
            // queues no further showing.
            return;
        }
    } else if (engine::FiniteTimeAction* notTouched = animationStep(_notTouchedAnimation)) {
        steps.pushBack(notTouched);
    }
    // Hiding comes before the wait; after it, the object would stay in view through the pause.
    if (!BQUtils::getValue(_settings, "set_first_frame_on_event").asBool()) steps.pushBack(engine::Hide::create());
    // A new pause is drawn for each round.
    steps.pushBack(cooldownWait());
    // Showings of no length with no pause come once a frame.
    steps.pushBack(engine::CallFunc::create([this] { restartChain(kShowChain, [this] { appear(); }); }));
    runAction(engine::Sequence::create(steps));
}
