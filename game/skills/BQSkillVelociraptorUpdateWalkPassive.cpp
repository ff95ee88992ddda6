/*
 * Asks the unit for the buff at each update but acts only when the answer changes. _fastWalk holds
 * the state last applied, so the sounds play once for each time the buff comes, and the walk is
 * not restarted at every step.
 */
#include "game/skills/BQSkillVelociraptorUpdateWalkPassive.h"

#include "game/entities/BQUnit.h"

using engine::ValueMap;

namespace {

const char* const kBuffId = "velociraptor_buff";
const char* const kFastPrefix = "fast";

} // namespace

bool BQSkillVelociraptorUpdateWalkPassive::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _type = kUntyped;
    _fastWalk = false;
    return true;
}

void BQSkillVelociraptorUpdateWalkPassive::update(float dt)
{
    BQSkill::update(dt);
    if (_ownerUnit == nullptr || _owner == nullptr) return;
    const bool buffed = _ownerUnit->hasModifier(kBuffId);
    if (buffed && !_fastWalk) {
        _fastWalk = true;
        _ownerUnit->setWalkAnimationPrefix(kFastPrefix);
        playSounds(_soundStart);
        refreshWalk();
    } else if (!buffed && _fastWalk) {
        _fastWalk = false;
        _ownerUnit->setWalkAnimationPrefix("");
        refreshWalk();
    }
}

void BQSkillVelociraptorUpdateWalkPassive::refreshWalk()
{
    // A standing or dead unit is left as it is, since playing the walk would replace the animation
    // it shows.
    if (_ownerUnit->isMoving() && !_ownerUnit->isDead()) _ownerUnit->playWalkAnimation();
}
