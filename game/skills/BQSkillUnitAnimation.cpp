/*
 * Turns a skill's settings into actions run on its owner. The start picks an animation name and an
 * action time, then hands over to a plain form that plays once or to a loop form, and both
 * schedule the act and the finish as callbacks. Counted loops chain cycle after cycle until the
 * count is reached; timed loops repeat endlessly until a timer closes them. The direction key,
 * action time and loop count are shared members, so they must be set before the loop helpers read
 * them.
 */
#include "game/skills/BQSkillUnitAnimation.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQTarget.h"

#include <cmath>

using engine::Value;
using engine::ValueMap;

namespace {

constexpr double kPi = 3.14159265358979323846;

// "animation_random" when it lists at least one entry, else null.
const engine::ValueVector* randomAnimations(const ValueMap& settings)
{
    // The returned pointer leads into the settings themselves, so it is good only while they stay
    // unchanged.
    const Value& random = BQUtils::getValue(settings, "animation_random");
    if (random.getType() != Value::Type::VECTOR || random.asValueVector().empty()) return nullptr;
    return &random.asValueVector();
}

} // namespace

bool BQSkillUnitAnimation::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _actionTime = BQUtils::getValue(_settings, "action_time").asFloat();
    _actionFrame = BQUtils::getValue(_settings, "action_frame").asInt();
    _firstTimeAnimation = BQUtils::getValue(_settings, "animation_first_time").asString();
    // The working copy is emptied once it has played; this second copy is what cancel, death and
    // the moving question restore it from.
    _firstTimeAnimationSaved = _firstTimeAnimation;
    _endAnimation = BQUtils::getValue(_settings, "animation_end").asString();
    _keySuffix.clear();
    _randomAnimationIndex = -1;
    _sides = BQUtils::getValue(_settings, "sides").asValueVector();
    // With no sides the index is -1; the start checks both bounds again because the setter takes
    // any number.
    _sideIndex = _sides.empty() ? -1 : 0;
    _loopEndOnLostTarget = BQUtils::getValue(_settings, "loop_end_on_lost_target").asBool();
    // A random pick out of nothing cannot be made: the skill plays its plain keys instead.
    if (BQUtils::hasValue(_settings, "animation_random") && randomAnimations(_settings) == nullptr) {
        engine::log("ERROR: skill %s of \"%s\": \"animation_random\" lists no animation, ignored", getId().c_str(),
                    _owner->getName().c_str());
    }
    return true;
}

void BQSkillUnitAnimation::loadLevelData()
{
    BQSkill::loadLevelData();
    _loopTime = BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "loop_time"));
    _loopDuration = BQUtils::getFloatForLevel(_level, BQUtils::getValue(_levelSettings, "loop_duration"));
}

void BQSkillUnitAnimation::start()
{
    BQSkill::start();
    if (_owner == nullptr) return;
    // A suffix of "_2" makes these "animation_start_2" and "action_time_2". It must be set before
    // the start and lasts one run, since the finish clears it.
    const std::string startKey = "animation_start" + _keySuffix;
    const std::string actionKey = "action_time" + _keySuffix;
    std::string startName;
    bool loops = false;
    const Value& angles = BQUtils::getValue(_settings, "angle_animation");
    const engine::ValueVector* randoms = randomAnimations(_settings);

    // The order is the priority: a direction table beats a random list, which beats the idle
    // animation, which beats the plain keys.
    if (angles.getType() == Value::Type::MAP) {
        chooseAngleAnimation();
        std::string entryKey = _angleAnimation;
        if (!_sides.empty() && _sideIndex >= 0 && _sideIndex < static_cast<int>(_sides.size())) {
            // The side is appended to the direction, so "up" with a side "_b" looks up the entry
            // "up_b".
            entryKey += _sides[static_cast<std::size_t>(_sideIndex)].asString();
        }
        const ValueMap& entry = BQUtils::getValue(angles.asValueMap(), entryKey).asValueMap();
        startName = BQUtils::getValue(entry, startKey).asString();
        if (BQUtils::hasValue(entry, "action_time")) _actionTime = BQUtils::getValue(entry, "action_time").asFloat();
        loops = BQUtils::hasValue(entry, "animation_loop");
    } else if (randoms != nullptr) {
        // The list is known to hold an entry here, so the upper bound cannot fall below 0; three
        // entries give the bounds 0 and 2.
        _randomAnimationIndex = BQUtils::randomInt(0, static_cast<int>(randoms->size()) - 1);
        const ValueMap& entry = (*randoms)[static_cast<std::size_t>(_randomAnimationIndex)].asValueMap();
        startName = BQUtils::getValue(entry, startKey).asString();
        _actionTime = BQUtils::getValue(entry, actionKey).asFloat();
    } else if (BQUtils::getValue(_settings, "use_idle_animation").asBool()) {
        if (_ownerUnit != nullptr) _ownerUnit->playIdleAnimation();
        // The start name stays empty, which is how the loop form recognises that there is no start
        // animation to wait for.
        loops = true;
    } else {
        startName = BQUtils::getValue(_settings, startKey).asString();
        loops = BQUtils::hasValue(_settings, "animation_loop");
    }

    if (loops) {
        runLoopForm(startName);
    } else {
        runPlainForm(startName, actionKey);
    }
    faceTarget();

    const std::string parentAnimation = BQUtils::getValue(_settings, "run_parent_animation").asString();
    BQGameObject* host = _owner->getHost();
    if (!parentAnimation.empty() && host != nullptr) {
        // The host's running actions are stopped first so that two animations do not drive it
        // together; this happens even when the name yields no animation.
        host->stopAllActions();
        if (engine::ActionInterval* animate = host->createAnimate(parentAnimation)) host->runAction(animate);
    }
}

void BQSkillUnitAnimation::runLoopForm(const std::string& startName)
{
    // The count must restart with each run. A finished run of 3 cycles leaves it at 4, and the
    // equality test in playActionAnimation would then never meet 3 again.
    _loopCount = 0;
    auto act = bindCallback([this] { BQSkill::act(); });
    if (startName.empty()) {
        // Without a duration the cycles are counted, and each cycle brings its own act; with one,
        // the act is scheduled once beside the loop.
        if (_loopDuration <= 0.0f) {
            playActionAnimation();
        } else if (BQUtils::getValue(_settings, "use_idle_animation").asBool()) {
            // The idle animation goes on; the skill acts and ends on its own time.
            _owner->runAction(BQUtils::delayedCallback(act, _actionTime));
            // The empty name lets playFinalAnimation finish without stopping the owner's actions.
            // With an action time of 0.5 and a duration of 2, the act comes at 0.5 seconds and the
            // finish at 2.
            _owner->runAction(BQUtils::delayedCallback(bindCallback([this] { playFinalAnimation(std::string()); }),
                                                       _loopDuration));
        } else {
            playEndAnimation();
            _owner->runAction(BQUtils::delayedCallback(act, _actionTime));
        }
        return;
    }
    _owner->setAnimationFrame(startName, 0);
    // The action time counts from the beginning of the start animation, while the loop and its
    // duration begin only when that animation ends. A start animation of 1 second and a duration
    // of 3 put the closing at 4 seconds.
    if (_loopDuration > 0.0f) {
        _owner->runAction(BQUtils::spawnWithDelayedCallback(createOwnerAnimate(startName),
                                                            bindCallback([this] { playEndAnimation(); }), act, _actionTime));
    } else if (BQUtils::getValue(_settings, "on_loop_waiting").asBool()) {
        // This form schedules no finish of its own: the loop goes on until something outside
        // closes it, for instance through playOutAnimation.
        _owner->runAction(BQUtils::spawnWithDelayedCallback(createOwnerAnimate(startName),
                                                            bindCallback([this] { playLoopAnimation(); }), act, _actionTime));
    } else {
        // No act is scheduled here, because every counted cycle that follows schedules its own.
        _owner->runAction(BQUtils::sequenceWithCallback(createOwnerAnimate(startName),
                                                        bindCallback([this] { playActionAnimation(); })));
    }
}

void BQSkillUnitAnimation::runPlainForm(const std::string& startName, const std::string& actionKey)
{
    engine::Vector<engine::FiniteTimeAction*> actions;
    if (!_firstTimeAnimation.empty()) {
        _owner->setAnimationFrame(_firstTimeAnimation, 0);
        engine::FiniteTimeAction* first = createOwnerAnimate(_firstTimeAnimation);
        actions.pushBack(first);
        _firstTimeAnimation.clear();
        // The opening's length is added to the cooldown so that it does not use it up: 5 seconds
        // left and an opening of 1.2 make 6.2.
        _remainingCooldown += first->getDuration();
    }
    // The saved name is tested because the working one has just been cleared. Testing that one
    // would replace the opening's first frame with the action animation's.
    if (_firstTimeAnimationSaved.empty() && !startName.empty()) _owner->setAnimationFrame(startName, 0);
    auto finishCall = bindCallback([this] { finish(); });
    // The top-level keys decide: a time found only in a direction entry still plays by frame.
    if (BQUtils::hasValue(_settings, actionKey) || randomAnimations(_settings) != nullptr) {
        // The action time counts from the beginning of this animation, not of the opening: after
        // an opening of 1.2 seconds, a time of 0.4 acts at 1.6. The finish waits for the
        // animation's end.
        actions.pushBack(BQUtils::spawnWithDelayedCallback(createOwnerAnimate(startName), finishCall,
                                                           bindCallback([this] { BQSkill::act(); }), _actionTime));
    } else {
        actions.pushBack(BQUtils::sequenceWithCallback(createOwnerAnimateWithAction(startName), finishCall));
    }
    _owner->runAction(engine::Sequence::create(actions));
}

engine::FiniteTimeAction* BQSkillUnitAnimation::createOwnerAnimateWithAction(const std::string& name)
{
    auto act = bindCallback([this] { BQSkill::act(); });
    BQGameObject::FrameCallbacks callbacks{{_actionFrame, [act](engine::Node*, int) { act(); }}};
    // When no animation with callbacks can be made, the fallback carries no act, so the run still
    // goes on to its end but the skill does nothing.
    if (engine::ActionInterval* animate = _owner->createAnimateWithCallbacks(name, callbacks)) return animate;
    return createOwnerAnimate(name);
}

void BQSkillUnitAnimation::finish()
{
    _keySuffix.clear();
    _randomAnimationIndex = -1;
    BQSkill::finish();
}

std::string BQSkillUnitAnimation::getLoopName() const
{
    const Value& angles = BQUtils::getValue(_settings, "angle_animation");
    // The entry is found by the direction chosen at the start, so this name is meaningful only
    // after chooseAngleAnimation has run.
    if (angles.getType() == Value::Type::MAP) {
        const ValueMap& entry = BQUtils::getValue(angles.asValueMap(), _angleAnimation).asValueMap();
        return BQUtils::getValue(entry, "animation_loop").asString();
    }
    return BQUtils::getValue(_settings, "animation_loop").asString();
}

std::string BQSkillUnitAnimation::getEndName() const
{
    const Value& angles = BQUtils::getValue(_settings, "angle_animation");
    if (angles.getType() == Value::Type::MAP) {
        const ValueMap& entry = BQUtils::getValue(angles.asValueMap(), _angleAnimation).asValueMap();
        return BQUtils::getValue(entry, "animation_end").asString();
    }
    return BQUtils::getValue(_settings, "animation_end").asString();
}

void BQSkillUnitAnimation::playActionAnimation()
{
    if (_owner == nullptr) return;
    const std::string loopName = getLoopName();
    const std::string endName = getEndName();
    // The count is tested before a cycle plays: with 2 cycles, the calls at 0 and 1 play and the
    // call at 2 closes. As the test is for equality, a negative loop time never matches and the
    // loop runs until the target is lost or something else closes it.
    if (_loopCount == _loopTime || (_loopEndOnLostTarget && _targetLost)) {
        // Cleared here so that a loss noticed in this run does not end the next one at its first
        // cycle.
        _targetLost = false;
        ++_loopCount;
        playFinalAnimationWithoutStop(endName);
        return;
    }
    ++_loopCount;
    // The next cycle is decided only when this one ends, so a loop time changed in between counts
    // from the next test on.
    auto next = bindCallback([this] { playActionAnimation(); });
    if (BQUtils::hasValue(_settings, "action_time")) {
        _owner->runAction(BQUtils::spawnWithDelayedCallback(createOwnerAnimate(loopName), next,
                                                            bindCallback([this] { BQSkill::act(); }), _actionTime));
    } else {
        _owner->runAction(BQUtils::sequenceWithCallback(createOwnerAnimateWithAction(loopName), next));
    }
}

void BQSkillUnitAnimation::playFinalAnimationWithoutStop(const std::string& name)
{
    if (name.empty()) {
        finish();
        return;
    }
    _owner->runAction(BQUtils::sequenceWithCallback(createOwnerAnimate(name), bindCallback([this] { finish(); })));
}

void BQSkillUnitAnimation::playLoopAnimation()
{
    if (_owner == nullptr) return;
    // RepeatForever needs an action to repeat; without a loop animation the owner simply keeps the
    // frame it shows.
    if (engine::ActionInterval* loop = _owner->createAnimate(getLoopName())) {
        _owner->runAction(engine::RepeatForever::create(loop));
    }
}

void BQSkillUnitAnimation::playEndAnimation()
{
    if (_owner == nullptr) return;
    const std::string loopName = getLoopName();
    const std::string endName = getEndName();
    if (BQUtils::getValue(_settings, "single_frame_loop").asBool()) {
        _owner->setAnimationFrame(loopName, 0);
    } else {
        playLoopAnimation();
    }
    // The end name is captured by value because the local string is gone when the timer fires. The
    // timer runs beside the loop, which would never end by itself.
    _owner->runAction(BQUtils::delayedCallback(bindCallback([this, endName] { playFinalAnimation(endName); }),
                                               _loopDuration));
}

// The name is taken by value on purpose of lifetime: stopping the actions may release the very
// callback that holds the caller's string.
void BQSkillUnitAnimation::playFinalAnimation(std::string name)
{
    if (_owner == nullptr) return;
    if (name.empty()) {
        finish();
        return;
    }
    // This ends the endless loop, which would otherwise go on changing frames under the end
    // animation. An act still waiting on the owner is dropped too.
    _owner->stopAllActions();
    playFinalAnimationWithoutStop(name);
}

BQTarget* BQSkillUnitAnimation::getAimTarget() const
{
    // With a single target the list is not consulted, so the result is null when no target is
    // fixed.
    if (_maxTargets == 1) return _fixedTarget;
    return _targets.empty() ? nullptr : _targets.front();
}

void BQSkillUnitAnimation::faceTarget()
{
    if (!_flipTowardTarget || _owner == nullptr) return;
    // Unlike getAimTarget, this takes a fixed target whatever the maximum is, and turns to the
    // list only without one.
    BQTarget* target = _fixedTarget != nullptr ? _fixedTarget : (_targets.empty() ? nullptr : _targets.front());
    if (target == nullptr) return;
    _owner->flipX(target->getHitPosition().x <= _owner->getEffectivePosition().x);
}

std::string BQSkillUnitAnimation::angleKey(int degrees)
{
    // Both bounds are exclusive: 35 and 145 are "lateral" while 36 is "up", and 335 is "lateral"
    // while 334 is "down".
    if (degrees > 35 && degrees < 145) return "up";
    if (degrees > 210 && degrees < 335) return "down";
    return "lateral";
}

void BQSkillUnitAnimation::chooseAngleAnimation()
{
    BQTarget* target = getAimTarget();
    // Started without a target: the last direction stays.
    if (target == nullptr || _owner == nullptr) return;
    const engine::Vec2 from = _owner->getFloorPosition();
    const engine::Vec2 to = target->getFloorPosition();
    // The arc tangent gives -180 to 180, and negative angles are wrapped below. A target 10 to the
    // right with a y smaller by 10 gives -45, then 315, which the fixed table calls "down".
    int degrees = static_cast<int>(std::round(std::atan2(to.y - from.y, to.x - from.x) * 180.0 / kPi));
    if (degrees < 0) degrees += 360;
    const Value& table = BQUtils::getValue(_settings, "angles");
    if (table.getType() == Value::Type::VECTOR) {
        for (const Value& row : table.asValueVector()) {
            const ValueMap& entry = row.asValueMap();
            // Both ends are inclusive and the first matching row wins; when none matches, the
            // previous direction stays. A sector across 0 needs two rows, such as 335 to 359 and 0
            // to 35.
            if (BQUtils::getValue(entry, "from").asFloat() <= static_cast<float>(degrees) &&
                static_cast<float>(degrees) <= BQUtils::getValue(entry, "to").asFloat()) {
                _angleAnimation = BQUtils::getValue(entry, "animation").asString();
                break;
            }
        }
    } else {
        _angleAnimation = angleKey(degrees);
    }
    if (BQUtils::getValue(_settings, "set_last_angle").asBool() && _ownerUnit != nullptr) {
        _ownerUnit->setIdleAnimationSuffix(_angleAnimation == "up" ? "Up" : "");
    }
}

void BQSkillUnitAnimation::playOutAnimation()
{
    // A late call, after another skill has become current, must not stop that skill's actions.
    if (_owner == nullptr || _owner->getCurrentSkill() != this) return;
    auto closing = bindCallback([this] {
        _owner->stopAllActions();
        // The end name is read when the closing runs, not when it was requested.
        playFinalAnimationWithoutStop(getEndName());
    });
    if (BQUtils::hasValue(_settings, "delay_to_end")) {
        _owner->runAction(BQUtils::delayedCallback(closing, BQUtils::getValue(_settings, "delay_to_end").asFloat()));
    } else {
        closing();
    }
}

void BQSkillUnitAnimation::onCanceled()
{
    _firstTimeAnimation = _firstTimeAnimationSaved;
}

bool BQSkillUnitAnimation::onDeath(bool byAttack)
{
    _firstTimeAnimation = _firstTimeAnimationSaved;
    return BQSkill::onDeath(byAttack);
}

// This question has a side effect: asking it between two runs makes the opening play again in the
// next plain run, whatever the answer is.
bool BQSkillUnitAnimation::preventsMoving()
{
    _firstTimeAnimation = _firstTimeAnimationSaved;
    return BQSkill::preventsMoving();
}
