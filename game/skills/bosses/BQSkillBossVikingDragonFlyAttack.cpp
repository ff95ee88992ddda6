/*
 * Drives an attack as a chain of callbacks on the rider's mount. start asks for the take-off and
 * waits; the flying event leads to onDragonFlying, then arrive, loopStep, flyBack and at last
 * finish. _waitingForFlight guards the step before the flight and _attacking the steps after it,
 * so a callback that comes after a cancel does nothing. The steps share the retained
 * _flightTarget, and dragon() is asked again in each one because the mount can die in between.
 */
#include "game/skills/bosses/BQSkillBossVikingDragonFlyAttack.h"

#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQUnitBossViking.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

const Vec2 BQSkillBossVikingDragonFlyAttack::kLeftPerch(465.0f, 470.0f);
const Vec2 BQSkillBossVikingDragonFlyAttack::kRightPerch(515.0f, 470.0f);

// The target stays retained after finish and onCanceled; the last one is let go here.
BQSkillBossVikingDragonFlyAttack::~BQSkillBossVikingDragonFlyAttack()
{
    if (_flightTarget != nullptr) _flightTarget->release();
}

bool BQSkillBossVikingDragonFlyAttack::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    resetAttack();
    auto* listener = engine::EventListenerCustom::create("bq_event_boss_viking_flying",
                                                         [this](engine::EventCustom*) { onDragonFlying(); });
    _owner->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, _owner);
    setEventListener(listener);
    return true;
}

void BQSkillBossVikingDragonFlyAttack::resetAttack()
{
    _waitingForFlight = false;
    _loopsLeft = kLoops;
    _projectileFired = false;
}

BQUnitBossViking* BQSkillBossVikingDragonFlyAttack::dragon() const
{
    auto* mount = _owner != nullptr ? dynamic_cast<BQUnitBossViking*>(_owner->getHost()) : nullptr;
    // A dead or removed mount counts as none, so callers need only the null test.
    if (mount == nullptr || mount->isRemoved() || mount->isDead()) return nullptr;
    return mount;
}

bool BQSkillBossVikingDragonFlyAttack::canExecute()
{
    // The target search runs only once the base conditions hold.
    return BQSkill::canExecute() && findTargets();
}

void BQSkillBossVikingDragonFlyAttack::start()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQLayerEntities* entities = scene != nullptr ? scene->getEntitiesLayer() : nullptr;
    // True once the last wave is out and no enemy lives; a missing entities layer counts as no
    // enemies.
    const bool levelEnding = scene != nullptr && scene->isLastWaveLaunched() &&
                             (entities == nullptr || !entities->hasLivingEnemies());
    BQUnitBossViking* mount = dragon();
    if (levelEnding || mount == nullptr) {
        BQSkillTrace::record(this, "stays");
        // The base start was not reached, so no attack is running and there is nothing to finish.
        resetCooldown();
        return;
    }
    BQSkill::start();
    if (_flightTarget != nullptr) _flightTarget->release();
    _flightTarget = _fixedTarget;
    if (_flightTarget != nullptr) _flightTarget->retain();
    _attacking = true;
    // Set before takeOff, so that the event is heard even if it is sent during that call.
    _waitingForFlight = true;
    mount->takeOff();
}

void BQSkillBossVikingDragonFlyAttack::updateCustom()
{
    if (!_waitingForFlight || dragon() != nullptr) return;
    BQSkillTrace::record(this, "dragon gone");
    finish();
}

void BQSkillBossVikingDragonFlyAttack::onDragonFlying()
{
    // The event carries no sender check: a take-off this skill did not ask for is ignored here.
    // Clearing the flag next lets one take-off start one flight only.
    if (!_waitingForFlight || _owner == nullptr) return;
    _waitingForFlight = false;
    BQUnitBossViking* mount = dragon();
    if (mount == nullptr || _flightTarget == nullptr) {
        finish();
        return;
    }
    BQSkillTrace::record(this, "flight");
    _targetPoint = _flightTarget->getAveragePosition();
    const Vec2 rider = _owner->getFloorPosition();
    // Measured to the target, not to the stopping point: a target 400 away on the same height
    // gives 400 / 200 = 2 s, and the dragon stops 100 beside it.
    const float distance = rider.distance(_targetPoint);
    // The dragon stops short of the target on the side it comes from.
    const Vec2 destination =
        _targetPoint + Vec2(_flightTarget->getAveragePosition().x > rider.x ? -kStandOff : kStandOff, 0.0f);
    // Mirrored when heading left. With the rider at x 465 and a target at 800, the destination is
    // 700 and the dragon stays unmirrored.
    mount->flipX(destination.x <= rider.x);
    engine::Node* schedule = _owner->getScheduleNode();
    schedule->stopAllActions();
    // The action runs on the rider's schedule node but moves the dragon, so whatever stops that
    // node's actions stops the flight too.
    schedule->runAction(engine::TargetedAction::create(
        mount, engine::Sequence::create(engine::MoveTo::create(distance / kOutSpeed, destination),
                                        engine::CallFunc::create(bindCallback([this] { arrive(); })), nullptr)));
}

void BQSkillBossVikingDragonFlyAttack::arrive()
{
    BQUnitBossViking* mount = dragon();
    if (!_attacking || mount == nullptr) return;
    BQSkillTrace::record(this, "arrival");
    // The side is judged again on arrival, because the target or the rider may have moved during
    // the flight.
    mount->flipX(!(_flightTarget->getFloorPosition().x > _owner->getFloorPosition().x));
    mount->playPartsAnimation(BQUtils::getValue(_settings, "animation_in").asString(),
                              bindCallback([this] { loopStep(); }));
}

void BQSkillBossVikingDragonFlyAttack::loopStep()
{
    BQUnitBossViking* mount = dragon();
    if (!_attacking || mount == nullptr) return;
    // Called once after "animation_in" and once after each loop: with _loopsLeft at 4, 3, 2 and 1
    // it plays a loop, and the fifth call, at 0, plays the way out.
    if (_loopsLeft == 0) {
        mount->playPartsAnimation(BQUtils::getValue(_settings, "animation_out").asString(),
                                  bindCallback([this] { flyBack(); }));
        return;
    }
    mount->playPartsAnimation(BQUtils::getValue(_settings, "animation_loop").asString(),
                              bindCallback([this] { loopStep(); }));
    // The shot belongs to the first loop. The flag is set even when fire makes no bullet, so a
    // failed shot is not tried again.
    if (!_projectileFired) {
        fire();
        _projectileFired = true;
    }
    --_loopsLeft;
}

void BQSkillBossVikingDragonFlyAttack::fire()
{
    // A local copy: the offset added below must not end up in the level settings.
    ValueMap bullet = BQUtils::getValue(_levelSettings, "proyectile").asValueMap();
    const char* offsetKey = _owner->isFlippedX() ? "shoot_position_flipped" : "shoot_position";
    const Value& offset = BQUtils::getValue(_settings, offsetKey);
    bullet["shoot_position"] = offset;
    // An offset that is not a map counts as zero, and the bullet starts at the rider's floor
    // position.
    const Vec2 from =
        _owner->getFloorPosition() + (offset.getType() == Value::Type::MAP ? BQUtils::getVec2(offset.asValueMap()) : Vec2());
    BQBullet* shot = BQBulletFactory::getInstance()->create(bullet, from, _flightTarget, _owner, _level);
    if (shot == nullptr) {
        engine::log("ERROR: skill %s: its \"proyectile\" makes no bullet", getId().c_str());
        return;
    }
    BQSkillTrace::recordOn(this, "shot", _flightTarget->getUnit());
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addToTop(shot, 0);
}

void BQSkillBossVikingDragonFlyAttack::flyBack()
{
    BQUnitBossViking* mount = dragon();
    if (!_attacking || mount == nullptr) return;
    BQSkillTrace::record(this, "return");
    mount->playWalkAnimation();
    // A dragon at x 600 returns to the right perch and lands mirrored; one at exactly 490 takes
    // the left perch.
    const bool right = mount->getPositionX() > kPerchSplitX;
    const Vec2 perch = right ? kRightPerch : kLeftPerch;
    mount->flipX(right);
    const float distance = _owner->getFloorPosition().distance(perch);
    mount->runAction(engine::Sequence::create(engine::MoveTo::create(distance / kReturnSpeed, perch),
                                              engine::CallFunc::create(bindCallback([mount] { mount->land(); })),
                                              nullptr));
    // The 5 s count from the start of the flight back, not from the landing.
    mount->getScheduleNode()->runAction(
        BQUtils::delayedCallback(bindCallback([this] { finish(); }), kFinishAfterReturn));
}

void BQSkillBossVikingDragonFlyAttack::finish()
{
    // Read before it is cleared, since the last line needs to know whether an attack was still
    // running.
    const bool attacking = _attacking;
    _attacking = false;
    resetAttack();
    // A return timed out after a cancel must not end whatever the rider does now.
    if (attacking) BQSkill::finish();
}

void BQSkillBossVikingDragonFlyAttack::onCanceled()
{
    _attacking = false;
    resetAttack();
}
