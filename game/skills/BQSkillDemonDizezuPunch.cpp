#include "game/skills/BQSkillDemonDizezuPunch.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/skills/BQSkillDarurGuardMelee.h"
#include "game/skills/BQSkillTrace.h"

using engine::Vec2;

void BQSkillDemonDizezuPunch::start()
{
    _savedDestination = Vec2();
    _victim = nullptr;
    if (_ownerUnit == nullptr) return;
    BQUnit* opponent = _ownerUnit->getOpponent();
    // Engaged: paired with an opponent, on the way to its melee spot or there (arrived: the pair's engaged flag).
    if (_ownerUnit->isInMelee() && opponent != nullptr && !opponent->isDead()) {
        bool interrupted = false;
        auto* guard = dynamic_cast<BQSkillDarurGuardMelee*>(opponent->getCurrentSkill());
        if (guard != nullptr && guard->isInterruptible()) {
            guard->interrupt();
            interrupted = true;
            if (BQSkillTrace::isOn()) BQSkillTrace::recordOn(this, "interrupt", opponent);
        }
        _victim = opponent;
        // Not held when interrupted: its release then leaves its walk as it is.
        _victimWalkType = opponent->getWalkType();
        if (!_ownerUnit->isEngaged()) _savedDestination = _ownerUnit->getMeleeSpot();
        _ownerUnit->setReturnToPathPending(true);
        if (interrupted) {
            BQSkillUnitAnimation::start();
            return;
        }
    } else {
        _ownerUnit->setReturnToPathPending(true);
        BQGameplayScene* scene = BQUtils::getGameplayScene();
        if (opponent == nullptr && scene != nullptr) {
            engine::Vector<BQTarget*> found =
                scene->findUnits(BQGameplayScene::getTargetArmy(_ownerUnit->getArmyType(), _targetArmy), _maxTargets,
                                 _searchType, [this](BQUnit* unit) { return isMegaKnightTarget(unit); });
            if (!found.empty()) _victim = found.front()->getUnit();
        }
    }
    if (_victim != nullptr) holdVictim();
    BQSkillUnitAnimation::start();
}

void BQSkillDemonDizezuPunch::holdVictim()
{
    _victim->setEnabled(false);
    _victim->cancelAllSkills(true);
    _victim->stopMovement();
    _victim->playIdleAnimation();
    _victimWalkType = _victim->getWalkType();
    _victim->setWalkType(BQUnit::kStanding);
    if (BQSkillTrace::isOn()) BQSkillTrace::recordOn(this, "hold", _victim);
}

bool BQSkillDemonDizezuPunch::isMegaKnightTarget(BQUnit* unit)
{
    return unit != nullptr && unit->getName() == "mega_knight" &&
           BQSkillUnitAnimationMultipleTargetOnArea::isValidTarget(unit);
}

void BQSkillDemonDizezuPunch::releaseVictim()
{
    // Holding disabled the victim, so its enabled flag cannot tell whether it is still in play.
    if (_victim == nullptr || _victim->isRemoved() || _victim->isDead()) return;
    // Back to the walk it had: a knight posted by a tower made a path walker would stand in the path's margin,
    // out of every search, the demon's block included.
    _victim->setWalkType(_victimWalkType);
    _victim->setEnabled(true);
    if (BQSkillTrace::isOn()) BQSkillTrace::recordOn(this, "release", _victim);
    _victim = nullptr;
}

void BQSkillDemonDizezuPunch::execAction()
{
    releaseVictim();
    BQSkillUnitAnimationMultipleTargetOnArea::execAction();
}

void BQSkillDemonDizezuPunch::finish()
{
    // A punch that ends without landing (its animation shorter than its action time) must not leave the
    // victim held for good.
    releaseVictim();
    BQSkillUnitAnimationMultipleTargetOnArea::finish();
    if (_ownerUnit == nullptr || _savedDestination == Vec2()) return;
    _ownerUnit->setDestination(_savedDestination);
    _ownerUnit->playWalkAnimation();
}

void BQSkillDemonDizezuPunch::onCanceled()
{
    BQSkillUnitAnimationMultipleTargetOnArea::onCanceled();
    releaseVictim();
}

void BQSkillDemonDizezuPunch::onObjectRemoved(BQGameObject* object)
{
    if (object == _victim) _victim = nullptr;
    BQSkillUnitAnimationMultipleTargetOnArea::onObjectRemoved(object);
}
