/*
 * Finds an overheated machine, claims it and works on it for a number of loops while a ray plays.
 * A completed run ends in finish, which tells the machine's overheat skill that it is repaired; a
 * cancel or abort makes that skill explode instead. Every ending must also clear the
 * being-repaired mark and drop the ray, which this skill retains itself. The machine is reached
 * through _fixedTarget, so these steps depend on when that target is let go.
 */
#include "game/skills/BQSkillUnitRepair.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/progress/BQGameAchievements.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitOverheat.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

BQSkillUnitRepair::~BQSkillUnitRepair()
{
    if (_ray != nullptr) _ray->release();
}

bool BQSkillUnitRepair::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _repairDelay = BQUtils::getValue(_settings, "action_time").asFloat();
    _repairSound = BQUtils::getValue(_settings, "sound_repair").asValueMap();
    _repairsDone = 0;
    return true;
}

BQUnit* BQSkillUnitRepair::machine() const
{
    return _fixedTarget != nullptr ? _fixedTarget->getUnit() : nullptr;
}

BQSkillUnitOverheat* BQSkillUnitRepair::machineSkill() const
{
    BQUnit* unit = machine();
    return unit != nullptr ? dynamic_cast<BQSkillUnitOverheat*>(unit->getSkill("overheat")) : nullptr;
}

bool BQSkillUnitRepair::isValidTarget(BQUnit* unit)
{
    if (_owner == nullptr || !BQSkillUnitAnimation::isValidTarget(unit)) return false;
    // The being-repaired mark keeps two repairers from choosing the same machine.
    if (!unit->isOverheated() || unit->isBeingRepaired()) return false;
    if (dynamic_cast<BQSkillUnitOverheat*>(unit->getSkill("overheat")) == nullptr) return false;
    const float range = static_cast<float>(BQUtils::getValue(_settings, "range").asInt());
    return BQUtils::isInRangeBand(unit->getPosition(), _owner->getPosition(), 0.0f, range);
}

// Takes the first machine that fits in the scene's order, not the nearest, and stores it as the
// fixed target.
bool BQSkillUnitRepair::findMachine()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return false;
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    for (BQUnit* unit : scene->getUnits(army)) {
        if (!unit->isRemoved() && isValidTarget(unit)) {
            setFixedTarget(BQTarget::create(unit));
            return true;
        }
    }
    clearFoundTargets();
    return false;
}

bool BQSkillUnitRepair::canExecute()
{
    if (!BQSkill::canExecute()) return false;
    if (_ownerUnit != nullptr && _ownerUnit->isInMelee()) return false;
    // Comes last because it changes the fixed target.
    return findMachine();
}

void BQSkillUnitRepair::start()
{
    BQUnit* unit = machine();
    BQSkillUnitOverheat* overheat = machineSkill();
    if (overheat != nullptr) {
        // The machine's overheat skill decides how many loops the repair takes, and this is set
        // before the base start begins the animation.
        setLoopTime(overheat->getRepairLoopTimes());
        // Stopped so that the machine does not blow up while it is being worked on.
        overheat->stopExplosionTimer();
    }
    BQSkillUnitAnimation::start();
    if (_owner == nullptr || unit == nullptr) return;
    unit->setBeingRepaired(true);
    BQSkillTrace::recordOn(this, "repair", unit);
    _owner->runAction(BQUtils::delayedCallback(bindCallback([this] { startRay(); }), _repairDelay));
    playSounds(_repairSound);
}

void BQSkillUnitRepair::startRay()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // The delay may end after the target was let go; then no ray is made.
    if (scene == nullptr || _fixedTarget == nullptr) return;
    const Value& setting = BQUtils::getValue(_settings, "ray_offset");
    Vec2 offset = setting.getType() == Value::Type::MAP ? BQUtils::getVec2(setting.asValueMap()) : Vec2();
    // An offset of (12, 30) becomes (-12, 30) for a flipped owner, so the ray leaves from the
    // mirrored side.
    if (_owner->isFlippedX()) offset.x = -offset.x;
    BQBullet* ray = BQBulletFactory::getInstance()->create(BQUtils::getValue(_settings, "ray").asValueMap(),
                                                           _owner->getFloorPosition() + offset, _fixedTarget, _owner, _level);
    if (ray == nullptr) return;
    ray->retain();
    // endRay sets _ray to null, so the old ray must go before the new one is stored.
    endRay();
    _ray = ray;
    scene->addToTop(ray, 0);
}

void BQSkillUnitRepair::endRay()
{
    if (_ray == nullptr) return;
    BQBullet* ray = _ray;
    // Cleared before the ray plays out, so a nested call finds nothing and the ray is released
    // just once.
    _ray = nullptr;
    if (ray->getParent() != nullptr) ray->playOutAnimation();
    ray->release();
}

void BQSkillUnitRepair::playActionAnimation()
{
    // Once the loops are done the ray ends before the next animation is chosen.
    if (_loopCount == _loopTime) endRay();
    BQSkillUnitAnimation::playActionAnimation();
}

void BQSkillUnitRepair::releaseMachine()
{
    if (BQUnit* unit = machine()) unit->setBeingRepaired(false);
}

void BQSkillUnitRepair::finish()
{
    // The finish may hand the turn on and let go of the target: the machine is kept until it is through.
    BQTarget* target = _fixedTarget;
    if (target != nullptr) target->retain();
    BQSkillUnitAnimation::finish();
    // Read from the kept target, because machine() may by now give another unit or none.
    BQUnit* unit = target != nullptr ? target->getUnit() : nullptr;
    if (unit != nullptr) {
        BQSkillUnitOverheat* overheat = dynamic_cast<BQSkillUnitOverheat*>(unit->getSkill("overheat"));
        // A machine that is no longer overheated is not counted or reported as repaired, but its
        // mark is still cleared below.
        if (unit->isOverheated() && overheat != nullptr) {
            ++_repairsDone;
            overheat->onRepaired();
        }
        unit->setBeingRepaired(false);
    }
    endRay();
    if (target != nullptr) target->release();
}

void BQSkillUnitRepair::explodeTarget()
{
    if (BQSkillUnitOverheat* overheat = machineSkill()) overheat->explode();
}

// The machine is dealt with before the base cancel, while _fixedTarget still leads to it.
void BQSkillUnitRepair::onCanceled()
{
    explodeTarget();
    releaseMachine();
    endRay();
    BQSkillUnitAnimation::onCanceled();
}

// Does not go through finish, which would report the broken-off work as a completed repair.
bool BQSkillUnitRepair::tryAbort()
{
    if (_owner == nullptr) return true;
    _owner->setCurrentSkill(nullptr);
    if (!_owner->startNextQueuedSkill()) _owner->onSkillFinished();
    explodeTarget();
    releaseMachine();
    endRay();
    return true;
}

bool BQSkillUnitRepair::forceCancel()
{
    // Noted before the base cancel, which may change the current skill. Cancelling a repair that
    // is not running leaves the machine alone.
    const bool running = _owner != nullptr && _owner->getCurrentSkill() == this;
    const bool cancelled = BQSkillUnitAnimation::forceCancel();
    // A typed cancel of the running repair already blew the machine up; explode acts once either way.
    if (cancelled && running) {
        explodeTarget();
        releaseMachine();
        endRay();
    }
    return cancelled;
}

bool BQSkillUnitRepair::onDeath(bool byAttack)
{
    const Value& achievement = BQUtils::getValue(_settings, "achievement_no_repair");
    // Progress is added only if this skill completed no repair since init; a single one rules it
    // out.
    if (achievement.getType() != Value::Type::NONE && _repairsDone == 0) {
        BQGameAchievements::getInstance()->addProgress(achievement, 1);
    }
    return BQSkillUnitAnimation::onDeath(byAttack);
}
