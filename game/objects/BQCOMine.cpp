/*
 * Waits unarmed until its start animation is over, then counts time in fixedUpdate until a unit
 * triggers it or its duration ends. Every way out leads to explode(), directly or at the end of
 * walkToTarget, and explode() removes the mine. The _armed flag is the gate: startLoop or a mine
 * without animations sets it, and walking or exploding clears it, so the checks cannot trigger a
 * second time.
 */
#include "game/objects/BQCOMine.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/Vector.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObjectTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// The turning only changes how the mine looks.
constexpr BQRandom::Stream kLooks = BQRandom::Stream::Presentation;

} // namespace

void BQCOMine::loadLevelSettings()
{
    BQCommonObject::loadLevelSettings();
    _damageArea = BQUtils::getValue(_settings, "damage_area").asInt();
    // Each bound falls back to "damage" when its own key is missing, so a mine with only "damage"
    // gets the same value for both and its damage does not vary.
    _damageMin = BQUtils::getIntForLevel(_level, BQUtils::getValueOrElse(_settings, "damage_min", "damage"));
    _damageMax = BQUtils::getIntForLevel(_level, BQUtils::getValueOrElse(_settings, "damage_max", "damage"));
}

bool BQCOMine::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    const Value& animations = BQUtils::getValue(_settings, "animations");
    if (animations.getType() == Value::Type::MAP) {
        initAnimations(animations.asValueMap());
        const ValueMap& names = animations.asValueMap();
        engine::Vector<engine::FiniteTimeAction*> steps;
        if (BQUtils::hasValue(names, "animation_start")) {
            const std::string start = names.at("animation_start").asString();
            if (hasAnimation(start)) setAnimationFrame(start, 0);
            steps.pushBack(animateStep(start));
        }
        if (BQUtils::hasValue(names, "animation_loop")) {
            const std::string loop = names.at("animation_loop").asString();
            if (hasAnimation(loop)) setAnimationFrame(loop, 0);
            // Arming is the last step of the sequence, so units can cross the mine unharmed while
            // "animation_start" plays.
            steps.pushBack(engine::CallFunc::create([this] { startLoop(); }));
        } else {
            engine::log("ERROR: BQCOMine \"%s\": its \"animations\" name no \"animation_loop\": never armed",
                        getKey().c_str());
        }
        // With neither name given there are no steps, and no sequence is built from an empty list.
        if (!steps.empty()) runAction(engine::Sequence::create(steps));
    } else {
        if (BQUtils::hasValue(_settings, "single_frame")) setSpriteFrame(_settings.at("single_frame").asString());
        _armed = true;
    }
    _tickTime = BQUtils::getFloat(_settings, "tick_time", 0.3f);
    _duration = BQUtils::getValue(_settings, "duration").asFloat();
    _army = BQUtils::getValue(_settings, "army").asInt();
    _damageType = BQUtils::getValue(_settings, "damage_type").asInt();
    _maxUnits = BQUtils::getValue(_settings, "max_units").asInt();
    _goToTarget = BQUtils::getValue(_settings, "got_to_target").asBool();
    _findArea = BQUtils::getValue(_settings, "find_area").asInt();
    _flipMin = BQUtils::getValue(_settings, "flip_cooldown_min").asFloat();
    _flipMax = BQUtils::getValue(_settings, "flip_cooldown_max").asFloat();
    _targetsFlying = BQUtils::getBool(_settings, "targets_flying_units", true);
    // Both bounds must be above 0 for the mine to turn at all; fixedUpdate repeats the same test
    // before it uses the timer.
    if (_flipMin > 0.0f && _flipMax > 0.0f) _flipTimer = BQUtils::randomUniform(_flipMin, _flipMax, kLooks);
    return true;
}

void BQCOMine::startLoop()
{
    _armed = true;
    // Ends the start sequence that called this, so only the loop is left running.
    stopAllActions();
    const ValueMap& names = BQUtils::getValue(_settings, "animations").asValueMap();
    runAction(engine::RepeatForever::create(animateStep(names.at("animation_loop").asString())));
}

void BQCOMine::fixedUpdate(float dt)
{
    // Neither the tick nor the duration counts before arming: a "duration" of 10 means 10 s after
    // the start animation.
    if (!_armed) return;
    _tickAccumulator += dt;
    _elapsed += dt;
    if (_tickAccumulator >= _tickTime) {
        // Set to 0 and not reduced by the tick time, so the excess is dropped. With a tick of 0.3
        // and steps of 0.25 the check comes at 0.5, 1.0 and so on, and the first one never comes
        // at the moment of arming.
        _tickAccumulator = 0.0f;
        BQGameplayScene* scene = BQUtils::getGameplayScene();
        const engine::Vector<BQTarget*> found =
            scene != nullptr ? scene->findUnits(_army, 1, 0, [this](BQUnit* unit) { return isValidTarget(unit); })
                             : engine::Vector<BQTarget*>();
        if (!found.empty()) {
            if (_goToTarget) {
                walkToTarget(found.front());
            } else {
                explode();
            }
            // Needed because explode() has removed the mine, or the walk has begun; going on could
            // set off the end of the duration in the same step.
            return;
        }
    }
    // A duration of 0 means no time limit. The trigger check stands first, so a unit found in the
    // last step still wins over the timeout.
    if (_duration > 0.0f && _elapsed >= _duration) {
        stopAllActions();
        explode();
        return;
    }
    if (_flipMin > 0.0f && _flipMax > 0.0f) {
        _flipTimer -= dt;
        if (_flipTimer < 0.0f) {
            flipX(!isFlippedX());
            _flipTimer = BQUtils::randomUniform(_flipMin, _flipMax, kLooks);
        }
    }
}

bool BQCOMine::isValidTarget(BQUnit* unit)
{
    if (unit->isDead()) return false;
    if (!_targetsFlying && unit->isFlying()) return false;
    // getFindArea() gives the damage area when "find_area" is 0 or less, so such a mine triggers
    // at the reach of its blast.
    return BQUtils::isInRange(unit->getPosition(), getFindArea(), getPosition());
}

void BQCOMine::walkToTarget(BQTarget* target)
{
    // Disarmed for the walk: fixedUpdate then looks for no other unit and the duration no longer
    // runs.
    _armed = false;
    stopAllActions();
    BQCommonObjectTrace::record(this, "triggered");
    const float speed = BQUtils::getValue(_settings, "speed").asFloat();
    // Written as a negation so that a NaN speed is caught along with 0 and negative ones, before
    // the division below.
    if (!(speed > 0.0f)) {
        engine::log("BQCOMine \"%s\": a walking mine with speed %g cannot walk: it explodes where it stands",
                    getKey().c_str(), speed);
        explode();
        return;
    }
    const ValueMap& names = BQUtils::getValue(_settings, "animations").asValueMap();
    if (BQUtils::hasValue(names, "animation_walk")) {
        runAction(engine::RepeatForever::create(animateStep(names.at("animation_walk").asString())));
    }
    // Where the unit stands now: the mine does not follow it.
    const Vec2 destination = target->getNodeFloorPosition();
    flipX(!(destination.x > getPositionX()));
    // A constant speed whatever the distance: 150 away at a speed of 60 takes 2.5 s. The walk
    // animation runs beside the move as a separate action.
    const float seconds = destination.distance(getPosition()) / speed;
    runAction(BQUtils::sequenceWithCallback(engine::MoveTo::create(seconds, destination), [this] { explode(); }));
}

void BQCOMine::explode()
{
    _armed = false;
    BQCommonObjectTrace::record(this, "exploded");
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        // The blast uses _damageArea, not the trigger area, and is not given _targetsFlying, which
        // only decides who sets the mine off.
        scene->doAreaDamage(getPosition(), _damageArea, _damageMin, _damageMax, _damageType, _army, true, Value(),
                            _maxUnits, 0, nullptr, true, nullptr, 1);
    }
    spawnHitAndDecal();
    // Has to stay last: the damage and the effects read the mine's position and settings, and
    // removal may free the mine.
    removeFromParentAndCleanup(true);
}

void BQCOMine::spawnHitAndDecal()
{
    // Both effects are optional, and each names its own "layer", so one can be left out without
    // touching the other.
    for (const char* key : {"hit", "decal"}) {
        const Value& description = BQUtils::getValue(_settings, key);
        if (description.getType() != Value::Type::MAP) continue;
        placeEffect(description.asValueMap(), getPosition(), BQUtils::getValue(description.asValueMap(), "layer").asString(),
                    "BQCOMine::spawnHitAndDecal");
    }
}
