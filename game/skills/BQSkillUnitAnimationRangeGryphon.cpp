/*
 * Keeps a rider's mount still during locked shooting. start halts the host before a locking shot,
 * and releaseMount puts it back on its path when canExecute sees the lock end or the skill is
 * canceled.
 */
#include "game/skills/BQSkillUnitAnimationRangeGryphon.h"

#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"

BQUnit* BQSkillUnitAnimationRangeGryphon::mount() const
{
    return _owner != nullptr ? dynamic_cast<BQUnit*>(_owner->getHost()) : nullptr;
}

void BQSkillUnitAnimationRangeGryphon::releaseMount()
{
    BQUnit* host = mount();
    if (host == nullptr) return;
    host->setWalkType(BQUnit::kPathWalker);
    host->resumeWalking(true);
}

bool BQSkillUnitAnimationRangeGryphon::canExecute()
{
    // The base test may clear _isLocked, so the earlier value is kept. Only a change from locked
    // to unlocked frees the mount, not every failed test.
    const bool wasLocked = _isLocked;
    const bool result = BQSkillUnitAnimationRange::canExecute();
    if (!result && wasLocked && !_isLocked) releaseMount();
    return result;
}

void BQSkillUnitAnimationRangeGryphon::start()
{
    // Under an existing lock the mount was already halted by the first shot.
    if (_shouldLockShooting && !_isLocked) {
        if (BQUnit* host = mount()) {
            host->stopMovement();
            host->setWalkType(BQUnit::kStanding);
        }
    }
    BQSkillUnitAnimationRange::start();
}

void BQSkillUnitAnimationRangeGryphon::onCanceled()
{
    if (mount() == nullptr) {
        BQSkillUnitAnimationRange::onCanceled();
        return;
    }
    releaseMount();
}

void BQSkillUnitAnimationRangeGryphon::chooseAngleAnimation()
{
    if (_ownerUnit == nullptr) return;
    switch (_ownerUnit->getFacing()) {
    case 0:
    case 3:
    case 4: _angleAnimation = "lateral"; break;
    case 1: _angleAnimation = "up"; break;
    case 2: _angleAnimation = "down"; break;
    // Any other facing keeps the name chosen before.
    default: break;
    }
}
