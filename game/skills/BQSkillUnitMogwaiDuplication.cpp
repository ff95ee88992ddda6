/*
 * Spawns a configured unit beside the owner, at its path node, while the owner carries the
 * modifier kModifierId. Each run is counted, and at the limit the skill turns itself into a dummy.
 */
#include "game/skills/BQSkillUnitMogwaiDuplication.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

bool BQSkillUnitMogwaiDuplication::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkillUnitAnimation::init(owner, std::move(settings))) return false;
    _duplicationCount = 0;
    return true;
}

bool BQSkillUnitMogwaiDuplication::canExecute()
{
    return BQSkillUnitAnimation::canExecute() && _owner != nullptr && _owner->hasModifier(kModifierId);
}

void BQSkillUnitMogwaiDuplication::execAction()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _ownerUnit == nullptr) return;
    // Counted before the spawn, so an attempt that yields no unit uses up a duplication too.
    ++_duplicationCount;
    // The copy takes another sub-path than the owner: from 0 it goes to 1 or 2, from any other to
    // 0.
    const int subPath = _ownerUnit->getSubPathIndex() == 0 ? BQUtils::randomInt(1, 2) : 0;
    BQUnit* copy = scene->spawnUnitOnPath(BQPathSpawn(BQUtils::getValue(_settings, "unit").asString(),
            _ownerUnit->getPathIndex(), subPath, _ownerUnit->getNodeIndex()).inArmy(_ownerUnit->getArmyType())
            .walking(_ownerUnit->getWalkDirection()).withoutGold());
    if (copy != nullptr) BQSkillTrace::recordOn(this, "copy", copy);
    if (_duplicationCount >= BQUtils::getValue(_settings, "number_of_duplications").asInt()) setDummy(true);
}
