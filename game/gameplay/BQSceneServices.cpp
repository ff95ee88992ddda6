#include "game/gameplay/BQSceneServices.h"

#include "engine/foundation/Director.h"
#include "engine/scene/Scene.h"

BQSceneServices* BQSceneServices::getRunning()
{
    return dynamic_cast<BQSceneServices*>(engine::Director::getInstance()->getRunningScene());
}
