/*
 * Finds the level services by a run-time cast of a scene. The node's own scene decides when there
 * is one; a null or sceneless node gets the running scene.
 */
#include "game/gameplay/BQSceneServices.h"

#include "engine/foundation/Director.h"
#include "engine/scene/Scene.h"

BQSceneServices* BQSceneServices::getRunning()
{
    return dynamic_cast<BQSceneServices*>(engine::Director::getInstance()->getRunningScene());
}

BQSceneServices* BQSceneServices::getFor(const engine::Node* node)
{
    engine::Scene* scene = node != nullptr ? node->getScene() : nullptr;
    if (scene == nullptr) return getRunning();
    return dynamic_cast<BQSceneServices*>(scene);
}
