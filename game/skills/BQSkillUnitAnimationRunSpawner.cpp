/*
 * Lets the level's spawner controller run a spawn through a unit's animation. init registers the
 * skill with the controller; setSpawnTrigger stores the callback with its batch and asks the owner
 * to start; execAction then hands the batch to the callback. canExecute always refuses, so the
 * skill depends on that request.
 */
#include "game/skills/BQSkillUnitAnimationRunSpawner.h"

#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQMegaGenericSpawnerController.h"
#include "game/skills/BQSkillTrace.h"

bool BQSkillUnitAnimationRunSpawner::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkillUnitAnimation::init(owner, std::move(settings))) return false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQLayerEntities* entities = scene != nullptr ? scene->getEntitiesLayer() : nullptr;
    BQMegaGenericSpawnerController* controller = entities != nullptr ? entities->getCustomSpawnerController() : nullptr;
    if (controller != nullptr) {
        controller->addSkill(this);
    } else {
        // A missing controller is logged but doesn't fail init; the skill then exists without
        // being registered.
        engine::log("ERROR: BQSkillUnitAnimationRunSpawner %s: the level has no custom spawners", getId().c_str());
    }
    setManualOnly();
    _spawnerKey = BQUtils::getValue(_settings, "spawner_key").asString();
    return true;
}

void BQSkillUnitAnimationRunSpawner::setSpawnTrigger(const Trigger& trigger, const engine::ValueMap& batch)
{
    // Callback and batch must be in place before the request, since execAction reads both and the
    // skill may start at once.
    _spawnCallback = trigger;
    _spawnParams = batch;
    if (_owner != nullptr) _owner->startOrQueueSkill(this);
}

void BQSkillUnitAnimationRunSpawner::execAction()
{
    if (!_spawnCallback) return;
    BQSkillTrace::record(this, "perform");
    _spawnCallback(_spawnParams);
}
