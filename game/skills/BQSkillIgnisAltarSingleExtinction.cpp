/*
 * Narrows the inherited target test by how many path nodes the unit still has before it, looked up
 * in the scene's path data at each check.
 */
#include "game/skills/BQSkillIgnisAltarSingleExtinction.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQPath.h"

BQSkillIgnisAltarSingleExtinction::~BQSkillIgnisAltarSingleExtinction() = default;

bool BQSkillIgnisAltarSingleExtinction::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkillTowerSimpleAnimationRange::init(owner, std::move(settings))) return false;
    _minimumNodesToExit = BQUtils::getValue(_settings, "target_minimum_nodes_to_exit").asInt();
    return true;
}

bool BQSkillIgnisAltarSingleExtinction::isValidTarget(BQUnit* unit)
{
    if (!BQSkillTowerSimpleAnimationRange::isValidTarget(unit)) return false;
    // Zero or less switches the node check off, so units without a place on a path pass too.
    if (_minimumNodesToExit <= 0) return true;
    const bqDataPath place = unit->getDataPath(true, 0);
    if (!BQUtils::isValidPathNode(place)) return false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const std::shared_ptr<BQPath> path = scene != nullptr ? scene->getPath(place.pathIndex) : nullptr;
    const std::shared_ptr<BQPath::Nodes> nodes = path != nullptr ? path->getSubpath(place.subPathIndex) : nullptr;
    // No scene, path or subpath means the distance is unknown, and the unit is refused.
    if (nodes == nullptr) return false;
    // The unit's own node is counted: at index 15 of 20 nodes 5 remain, enough for a minimum of 5
    // but not 6.
    return static_cast<int>(nodes->size()) - place.nodeIndex >= _minimumNodesToExit;
}
