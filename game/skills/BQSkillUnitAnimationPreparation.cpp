/*
 * Keeps its owner in a ready loop and fires from it on a timer. canExecute() sets _busy,
 * playActionAnimation() starts the loop and clears it, and updateCustom() may then start a shot,
 * which sets _busy again until its animation returns to the loop. A move order or an abort leads
 * to playEndAndFinish(), where _ending keeps the end animation from restarting. Shots and facing
 * checks start only while _busy is false.
 */
#include "game/skills/BQSkillUnitAnimationPreparation.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"

using engine::ValueMap;

namespace {

constexpr float kFacePeriod = 5.0f;
constexpr float kPathSearchRange = 500.0f;

} // namespace

bool BQSkillUnitAnimationPreparation::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUnitAnimationRange::init(owner, std::move(settings))) return false;
    _busy = false;
    _shootInterval = BQUtils::getValue(_settings, "cooldown_shoot").asFloat();
    // The timer starts full, so the first shot has to wait a whole interval of ticks as well.
    _shootTimer = _shootInterval;
    _facePeriod = kFacePeriod;
    _faceTimer = _facePeriod;
    return true;
}

void BQSkillUnitAnimationPreparation::tickCooldown()
{
    // The cooldown is reset, not paused: a short walk near its end costs the owner all the waiting
    // done so far.
    if (_ownerUnit != nullptr && (_ownerUnit->isMoving() || _ownerUnit->isFighting(false))) {
        resetCooldown();
        return;
    }
    BQSkill::tickCooldown();
}

bool BQSkillUnitAnimationPreparation::canExecute()
{
    // Calls BQSkill directly, past the range class, so neither a target nor its lock plays a part
    // in getting ready.
    if (!BQSkill::canExecute()) return false;
    // Set until the loop starts, so updateCustom() cannot fire over the opening animation.
    _busy = true;
    _ending = false;
    faceTowardsPathStart();
    return true;
}

void BQSkillUnitAnimationPreparation::faceTowardsPathStart()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (_owner != nullptr && scene != nullptr) {
        const bqDataPath node = scene->findNearestPathNode(_owner->getPosition(), kPathSearchRange, false, 0, false, false);
        // Turns one way only: a flipped owner at x 300 whose path starts at x 500 is unflipped,
        // while one whose path starts at x 100 stays as it is.
        if (BQUtils::isValidPathNode(node) && _owner->isFlippedX() &&
            scene->getPathNodePosition(node.pathIndex, node.subPathIndex, 0).x > _owner->getPositionX()) {
            _owner->flipX(false);
        }
    }
    _faceTimer = _facePeriod;
}

void BQSkillUnitAnimationPreparation::playActionAnimation()
{
    if (_owner == nullptr) return;
    if (engine::ActionInterval* loop = _owner->createAnimate(BQUtils::getValue(_settings, "animation_loop").asString())) {
        _owner->runAction(engine::RepeatForever::create(loop));
    }
    // Cleared even when no loop animation could be made, or no shot would ever start.
    _busy = false;
}

void BQSkillUnitAnimationPreparation::updateCustom()
{
    // The timers run through the shot animations too, so shots come "cooldown_shoot" apart from start to start.
    _shootTimer -= _deltaTime;
    _faceTimer -= _deltaTime;
    if (_busy) return;
    // Without a target the timer stays below zero, so the search is repeated on each update and
    // the shot starts as soon as one is found.
    if (_shootTimer < 0.0f && findTargets()) {
        playShootAnimation();
        return;
    }
    if (_faceTimer < 0.0f) faceTowardsPathStart();
}

void BQSkillUnitAnimationPreparation::playShootAnimation()
{
    if (_owner == nullptr) return;
    // Ends the endless loop, and with it any extra shot still waiting as an action on the owner;
    // the extra-shot index therefore starts again from 0.
    _owner->stopAllActions();
    _busy = true;
    _extraProjectileIndex = 0;
    // Restarted at the shot's start. With an interval of 1.5 s and an animation of 2 s, the timer
    // stands at about -0.5 when the loop returns, and the next shot may follow at once.
    _shootTimer = _shootInterval;
    _faceTimer = _facePeriod;
    const std::string name = BQUtils::getValue(_settings, "animation_shoot").asString();
    auto backToLoop = bindCallback([this] { playActionAnimation(); });
    if (BQUtils::hasValue(_settings, "action_time")) {
        _owner->runAction(BQUtils::spawnWithDelayedCallback(createOwnerAnimate(name), backToLoop,
                                                            bindCallback([this] { act(); }), _actionTime));
    } else {
        _owner->runAction(BQUtils::sequenceWithCallback(createOwnerAnimateWithAction(name), backToLoop));
    }
    faceTarget();
}

void BQSkillUnitAnimationPreparation::playEndAndFinish()
{
    // Asked again while ending (an engaging enemy asks every step), the end animation plays on.
    if (_owner == nullptr || _ending) return;
    _owner->stopAllActions();
    // No shot starts over the end animation.
    _busy = true;
    _ending = true;
    _owner->runAction(BQUtils::sequenceWithCallback(createOwnerAnimate(BQUtils::getValue(_settings, "animation_end").asString()),
                                                    bindCallback([this] { finish(); })));
}

void BQSkillUnitAnimationPreparation::finish()
{
    _busy = false;
    _ending = false;
    BQSkillUnitAnimation::finish();
}

bool BQSkillUnitAnimationPreparation::tryAbort()
{
    playEndAndFinish();
    // The answer is false although the ending has begun: the skill finishes only when the callback
    // after the end animation runs.
    return false;
}

bool BQSkillUnitAnimationPreparation::preventsMoving()
{
    // Only a running preparation holds its owner back.
    if (_owner == nullptr || _owner->getCurrentSkill() != this) return BQSkillUnitAnimationRange::preventsMoving();
    playEndAndFinish();
    return true;
}
