/*
 * Moves the dragon between ground and flight by driving the body, its animation node, the front,
 * the rider and the shadow together. Taking off chains the "toFly" clip, the walk, a timed rise
 * and an event. Landing runs a node move, a shadow scale and a sideways step side by side, timed
 * from the same three constants so that they end together. The height is moved on the animation
 * node, the sideways step on the unit itself.
 */
#include "game/entities/BQUnitBossViking.h"

#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/Scheduler.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"

#include <algorithm>

using engine::Value;
using engine::Vec2;

namespace {

const char* const kLandingShiftKey = "bq_viking_landing_shift";
constexpr float kBounceDown = 0.166f;
constexpr float kBounceUp = 0.322f;

// The landing's step along the facing after t seconds: +5 while it bounces down, back to 0 as it bounces
// up, then 25 over the last stretch.
float landingShiftAt(float t)
{
    // The stretches join without a jump: 5 at 0.166 s, 0 at 0.488 s and 25 at 1.166 s, where the
    // minimum then holds it.
    if (t < kBounceDown) return 5.0f * t / kBounceDown;
    t -= kBounceDown;
    if (t < kBounceUp) return 5.0f - 5.0f * t / kBounceUp;
    t -= kBounceUp;
    return 25.0f * std::min(1.0f, t / BQUnitBossViking::kRiseSeconds);
}

} // namespace

void BQUnitBossViking::playSettingsSound(const char* key)
{
    // A missing sound, or an id that is not a string, plays nothing.
    const Value& sound = BQUtils::getValue(_settings, key);
    if (sound.getType() != Value::Type::MAP) return;
    const Value& id = BQUtils::getValue(sound.asValueMap(), "id");
    if (id.getType() == Value::Type::STRING) BQGameSoundEngine::getInstance()->playSound(id.asString());
}

engine::Node* BQUnitBossViking::ownAnimationNode()
{
    // Null when the unit draws itself, so that callers do not move the unit in place of a separate
    // node.
    engine::Node* node = getAnimationNode();
    return node != this ? node : nullptr;
}

void BQUnitBossViking::playWalkAnimation()
{
    playSettingsSound("sound_flying");
    BQUnitGryphon::playWalkAnimation();
}

void BQUnitBossViking::playIdleAnimation()
{
    // Calls the BQUnit version rather than the gryphon's, then starts the rider and the front
    // itself.
    BQUnit::playIdleAnimation();
    hideShadowOnDeath();
    if (BQUnit* rider = getRider()) rider->playIdleAnimation();
    playFrontIdle();
}

void BQUnitBossViking::playDeathAnimation()
{
    if (_frontObject != nullptr) _frontObject->setVisible(false);
    if (BQUnit* rider = getRider()) rider->setVisible(false);
    BQUnit::playDeathAnimation();
}

void BQUnitBossViking::stopParts()
{
    if (BQUnit* rider = getRider()) rider->stopAnimations();
    if (_frontObject != nullptr) _frontObject->stopAllActions();
    BQUnit::stopAnimations();
    if (engine::Node* node = ownAnimationNode()) node->stopAllActions();
}

void BQUnitBossViking::playOnRiderAndFront(const std::string& name)
{
    // A piece without a clip of this name is passed over; the other one still plays.
    if (BQUnit* rider = getRider()) {
        if (engine::ActionInterval* animate = rider->createAnimate(name)) rider->runAction(animate);
    }
    if (_frontObject == nullptr) return;
    if (engine::ActionInterval* animate = _frontObject->createAnimate(name)) _frontObject->runAction(animate);
}

void BQUnitBossViking::takeOff()
{
    playSettingsSound("sound_takeoff");
    stopParts();
    playOnRiderAndFront("toFly");
    // The walk stops the body's actions, so the rise is started from the same call.
    engine::CallFunc* up = engine::CallFunc::create([this] {
        playWalkAnimation();
        onTakeOffAnimationEnd();
    });
    engine::ActionInterval* toFly = createAnimate("toFly");
    // Without a "toFly" clip the callback runs alone, so the walk and the rise still follow.
    if (toFly == nullptr) {
        runAction(up);
        return;
    }
    runAction(engine::Sequence::create(toFly, up, nullptr));
}

void BQUnitBossViking::onTakeOffAnimationEnd()
{
    if (_shadow != nullptr) {
        _shadow->setVisible(true);
        _shadow->runAction(engine::ScaleTo::create(kRiseSeconds, 1.0f));
    }
    const float height = BQUtils::getValue(_settings, "height").asFloat();
    engine::CallFunc* reached = engine::CallFunc::create([this] { onFlyingHeightReached(); });
    if (engine::Node* node = ownAnimationNode()) {
        node->runAction(engine::Sequence::create(engine::MoveBy::create(kRiseSeconds, Vec2(0.0f, height)), reached,
                                                 nullptr));
    } else {
        // A body drawn by the unit itself has no node to raise; it still reaches its height in time.
        getScheduler()->schedule([this](float) { onFlyingHeightReached(); }, this, 0.0f, 0, kRiseSeconds,
                                 !isRunning(), "bq_viking_height_reached");
    }
}

void BQUnitBossViking::onFlyingHeightReached()
{
    // Runs before the event, so listeners hear of the flight only once levitation has been
    // started.
    startLevitate();
    getEventDispatcher()->dispatchCustomEvent("bq_event_boss_viking_flying");
}

void BQUnitBossViking::land()
{
    playSettingsSound("sound_landing");
    stopParts();
    if (_shadow != nullptr) {
        // A take-off cut short may leave the shadow part-way through its scaling; the bounce has
        // to start from 1.
        _shadow->stopAllActions();
        _shadow->setScale(1.0f);
        _shadow->runAction(engine::Sequence::create(engine::ScaleTo::create(kBounceDown, 1.2f),
                                                    engine::ScaleTo::create(kBounceUp, 1.0f),
                                                    engine::ScaleTo::create(kRiseSeconds, 2.0f), nullptr));
    }
    if (BQUnit* rider = getRider()) rider->setPosition(Vec2(0.0f, -45.0f));
    if (engine::Node* node = ownAnimationNode()) {
        // Read after stopParts has halted the node, so a landing begun during the rise still ends
        // at (0, 0): the two bounce moves cancel out and the last one undoes start. From (0, 120),
        // y goes to 85, back to 120, then to 0.
        const Vec2 start = node->getPosition();
        node->runAction(engine::Sequence::create(engine::MoveBy::create(kBounceDown, Vec2(0.0f, -35.0f)),
                                                 engine::MoveBy::create(kBounceUp, Vec2(0.0f, 35.0f)),
                                                 engine::MoveBy::create(kRiseSeconds, Vec2(0.0f, 0.0f) - start), nullptr));
    }
    // The step along the facing is a timer: the idle that follows "outFly" stops the body's actions.
    _landingElapsed = 0.0f;
    _landingShiftApplied = 0.0f;
    // Taken once for the whole landing, so a flip on the way does not reverse the step.
    _landingDirection = isFlippedX() ? -1.0f : 1.0f;
    // A landing begun while the last one is still stepping replaces its timer and counts from zero
    // again.
    getScheduler()->unschedule(kLandingShiftKey, this);
    getScheduler()->schedule([this](float dt) { stepLandingShift(dt); }, this, 0.0f, !isRunning(), kLandingShiftKey);
    playOnRiderAndFront("outFly");
    engine::CallFunc* idle = engine::CallFunc::create([this] { playIdleAnimation(); });
    engine::ActionInterval* outFly = createAnimate("outFly");
    // With no "outFly" clip the idle starts at once, while the step timer still runs its full
    // time.
    runAction(outFly != nullptr ? static_cast<engine::Action*>(engine::Sequence::create(outFly, idle, nullptr))
                                : static_cast<engine::Action*>(idle));
}

void BQUnitBossViking::stepLandingShift(float dt)
{
    _landingElapsed += dt;
    const float shift = landingShiftAt(_landingElapsed);
    // Adds only the change since the last call, which keeps moves made elsewhere meanwhile. A
    // shift falling from 5 to 3 takes the unit 2 points back against its facing.
    setPositionX(getPositionX() + _landingDirection * (shift - _landingShiftApplied));
    _landingShiftApplied = shift;
    // A long frame may pass the end time; the shift is capped at 25 by then, so the timer can stop
    // here.
    if (_landingElapsed >= kBounceDown + kBounceUp + kRiseSeconds) getScheduler()->unschedule(kLandingShiftKey, this);
}

void BQUnitBossViking::playPartsAnimation(const std::string& name, std::function<void()> callback)
{
    stopParts();
    playOnRiderAndFront(name);
    // The callback is copied into the action because it runs after this method has returned; an
    // empty one is allowed.
    engine::CallFunc* done = engine::CallFunc::create([callback] {
        if (callback) callback();
    });
    engine::ActionInterval* animate = createAnimate(name);
    // The body alone decides when the callback comes: without a clip for it, the callback does not
    // wait for the rider or the front.
    runAction(animate != nullptr ? static_cast<engine::Action*>(engine::Sequence::create(animate, done, nullptr))
                                 : static_cast<engine::Action*>(done));
}
