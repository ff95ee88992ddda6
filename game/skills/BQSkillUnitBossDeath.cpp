/*
 * Ends the fight when the owner dies, by acting on the gameplay scene; without a scene or an owner
 * it just answers true.
 */
#include "game/skills/BQSkillUnitBossDeath.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"

bool BQSkillUnitBossDeath::onDeath(bool /*byAttack*/)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return true;
    scene->killArmy(_owner->getArmyType(), true);
    scene->stopSpawnerController();
    const engine::Value& delay = BQUtils::getValue(_settings, "win_level_delay");
    if (delay.getType() != engine::Value::Type::NONE) {
        scene->stopWaves();
        // Runs on the scene and captures nothing else, so the victory does not depend on the dead
        // boss.
        scene->runAction(BQUtils::delayedCallback([scene] { scene->onVictory(); }, delay.asFloat()));
    }
    return true;
}
