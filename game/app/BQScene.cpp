/*
 * Coming back to the foreground makes the scene request a cloud load.
 */
#include "game/app/BQScene.h"

#include "game/progress/BQGameSave.h"

void BQScene::onEnterForeground()
{
    BQGameSave::getInstance()->requestCloudLoad();
}
