/*
 * Schedules one spawn per sub-path, each with its own random delay. spawnOnSubpath does the path
 * search when its delay ends, reading the stored target point, then creates the unit, ties it to
 * the path and adds it to the scene.
 */
#include "game/skills/heroes/BQSkillUltimateHeroJacko.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillUnitSpawn.h"

void BQSkillUltimateHeroJacko::startUltimate()
{
    if (_owner == nullptr) return;
    engine::Node* node = _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : _owner;
    for (int subPath = 0; subPath < kSubPaths; ++subPath) {
        node->runAction(BQUtils::delayedCallback(bindCallback([this, subPath] { spawnOnSubpath(subPath); }),
                                                 BQUtils::randomUniform(0.0f, kMaxDelay)));
    }
}

void BQSkillUltimateHeroJacko::spawnOnSubpath(int subPath)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    const bqDataPath node = scene->findNearestPathNode(_targetPoint, 10.0f, false, 25, false, false);
    // The unit is set one node lower than the one found, so node 0 has no place for it and is
    // refused; node 12 gives 11.
    if (node.pathIndex < 0 || node.nodeIndex < 1) {
        engine::log("ERROR: ultimate %s: no path node near (%.1f, %.1f)", getId().c_str(), _targetPoint.x,
                    _targetPoint.y);
        return;
    }
    const std::string key = BQUtils::getValue(_settings, "unit").asString();
    BQUnit* unit = BQUnitFactory::getInstance()->createUnit(
        key, scene->getPathNodePosition(node.pathIndex, subPath, node.nodeIndex), nullptr, 1, 0, 1, 1);
    if (unit == nullptr) {
        engine::log("ERROR: ultimate %s: no unit \"%s\"", getId().c_str(), key.c_str());
        return;
    }
    unit->setPositionwithData({node.pathIndex, subPath, node.nodeIndex - 1});
    // It keeps the node it was given rather than searching for the nearest.
    unit->setReturnToPathPending(false);
    unit->returnToPath(25, 0, false, 50, false, false);
    scene->addEntity(unit);
    // A unit that has a "spawn" skill of this type starts it at once, after joining the scene;
    // others simply walk on without it.
    if (auto* spawn = dynamic_cast<BQSkillUnitSpawn*>(unit->getSkill("spawn"))) spawn->start();
}
