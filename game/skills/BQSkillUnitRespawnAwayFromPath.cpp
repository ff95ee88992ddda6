/*
 * Walks a unit from where it appeared to its path. start has planReturn choose the nearest node
 * and disable the unit, then each updateCustom moves it towards that point until it arrives and
 * finish ends the skill. On the way, checkProximity may enable the unit before it arrives.
 */
#include "game/skills/BQSkillUnitRespawnAwayFromPath.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQTarget.h"

namespace {

constexpr float kProximity = 40.0f;

} // namespace

bool BQSkillUnitRespawnAwayFromPath::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    // The walk goes on while the unit is out of play.
    _runsWhileOwnerDisabled = true;
    if (_ownerUnit != nullptr) {
        _ownerUnit->setSpawnEntrySkill(this);
        _ownerUnit->setWalkAnimationPrefix(BQUtils::getValue(_settings, "anim_walk_prefix").asString());
    }
    return true;
}

bool BQSkillUnitRespawnAwayFromPath::canExecute()
{
    return _ownerUnit == nullptr || !_ownerUnit->isDead();
}

void BQSkillUnitRespawnAwayFromPath::start()
{
    if (_owner == nullptr) return;
    BQSkill::start();
    planReturn();
    if (_ownerUnit == nullptr) return;
    // Both options come after planReturn, since facing needs the return point it has just stored.
    if (BQUtils::getBool(_settings, "can_be_targetted_inmediately", false)) _ownerUnit->setInPathMargin(false);
    if (BQUtils::getBool(_settings, "force_facing", false)) _ownerUnit->faceTowards(_returnPoint, true);
}

void BQSkillUnitRespawnAwayFromPath::planReturn()
{
    if (_ownerUnit == nullptr) return;
    // The unit left its path: the search binds it to the nearest node.
    _ownerUnit->setReturnToPathPending(true);
    _ownerUnit->returnToPath(25, 0, true, 50, false, false);
    // Read only after returnToPath, which has bound the unit to the node whose position is wanted
    // here.
    _returnPoint = _ownerUnit->getCurrentNodePosition();
    _ownerUnit->setEnabled(false);
}

void BQSkillUnitRespawnAwayFromPath::updateCustom()
{
    if (_owner == nullptr) return;
    _owner->moveTowards(_returnPoint, 0.0f);
    // Arrival ends the step before the proximity check, so nothing more is done for a finished
    // walk.
    if (_owner->hasArrived(_returnPoint)) {
        finish();
        return;
    }
    if (BQUtils::getBool(_settings, "check_proximity", true)) checkProximity();
}

void BQSkillUnitRespawnAwayFromPath::checkProximity()
{
    if (_ownerUnit == nullptr || _ownerUnit->isEnabled()) return;
    const engine::Vec2 ahead = _ownerUnit->getPathPositionAhead(false, BQTarget::kLookAhead);
    // Measured to a point further along the path, not to the return point. The limit itself is
    // excluded: at 39 the unit is enabled, at 40 it is not yet. Once it is enabled, the test above
    // ends the checks.
    if (_ownerUnit->getPosition().distance(ahead) < kProximity) {
        _ownerUnit->setEnabled(true);
    }
}

void BQSkillUnitRespawnAwayFromPath::finish()
{
    // Arrival and abort both pass through here, so the entry walk does not stay on the unit
    // afterwards.
    if (_ownerUnit != nullptr) _ownerUnit->setWalkAnimationPrefix("");
    BQSkill::finish();
}

bool BQSkillUnitRespawnAwayFromPath::tryAbort()
{
    finish();
    return true;
}
