/*
 * Replaces the owning unit with a new one at the same path node, position and army, then removes
 * the owner. The order matters: the spawn reads its place from the egg, so the egg must go last.
 */
#include "engine/scene/ActionInterval.h"
#include "game/skills/BQSkillHatchEggPassive.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

bool BQSkillHatchEggPassive::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _type = kUntyped;
    return true;
}

void BQSkillHatchEggPassive::start()
{
    BQUnit* egg = _ownerUnit;
    if (egg == nullptr) return;
    // The base start runs before the scene is looked up, so without a scene the skill has started
    // but the egg stays.
    BQSkill::start();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    // The removal lets go of this skill: it is kept through the hatch.
    retain();
    BQUnit* hatched = scene->spawnUnitOnPath(BQPathSpawn("velociraptor", egg->getPathIndex(), egg->getSubPathIndex(),
            egg->getNodeIndex()).inArmy(egg->getArmyType()).standingAt(egg->getPosition()).startingSkill("egg_spawn"));
    if (hatched != nullptr) {
        hatched->setInPathMargin(false);
        BQSkillTrace::recordOn(this, "hatch", hatched);
    }
    egg->removeUnit(false);
    // Must stay the last statement, since it may free this skill.
    release();
}
