/*
 * Answers the owner's death with a delayed callback that reads the life count only when it fires,
 * so lives gained or lost during the wait are counted in.
 */
#include "game/skills/BQSkillDefeatOnDeath.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQLayerGUI.h"

bool BQSkillDefeatOnDeath::onDeath(bool /*byAttack*/)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || isBeforeItsWave()) return true;
    scene->runAction(BQUtils::delayedCallback([scene] {
        BQLayerGUI* gui = scene->getGUILayer();
        if (gui != nullptr) scene->updateLives(-gui->getLives(), 0.0f, false);
    }, BQUtils::getValue(_settings, "delay").asFloat()));
    return true;
}
