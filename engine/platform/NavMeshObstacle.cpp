/*
 * Keeps an owner node and a cylinder obstacle of a Detour tile cache in step, in the direction the
 * sync flag selects. setTileCache supplies the cache and the obstacle's reference; from then on
 * preUpdate can push the owner's world position and the component's size into the cache, and
 * postUpdate can pull them back out. Both directions look the obstacle up by its reference and do
 * nothing without an owner, a cache or a live obstacle.
 */
#include "engine/platform/NavMeshObstacle.h"

#include "engine/foundation/Mat4.h"
#include "engine/scene/Node.h"

#include <DetourTileCache.h>

#include <new>

namespace engine {

NavMeshObstacle::NavMeshObstacle() = default;

NavMeshObstacle* NavMeshObstacle::create(float radius, float height)
{
    NavMeshObstacle* obstacle = new (std::nothrow) NavMeshObstacle();
    if (obstacle != nullptr && obstacle->initWith(radius, height)) {
        obstacle->autorelease();
        return obstacle;
    }
    delete obstacle;
    return nullptr;
}

bool NavMeshObstacle::initWith(float radius, float height)
{
    _radius = radius;
    _height = height;
    setName("NavMeshObstacle");
    return true;
}

void NavMeshObstacle::setTileCache(dtTileCache* tileCache, unsigned int obstacleRef)
{
    _tileCache = tileCache;
    // Without a cache the reference means nothing, so detaching resets it to 0 whatever was
    // passed.
    _obstacleID = tileCache != nullptr ? obstacleRef : 0;
}

void NavMeshObstacle::preUpdate(float /*delta*/)
{
    if ((_syncFlag & NODE_TO_OBSTACLE) != 0) syncToObstacle();
}

void NavMeshObstacle::postUpdate(float /*delta*/)
{
    if ((_syncFlag & OBSTACLE_TO_NODE) != 0) syncToNode();
}

void NavMeshObstacle::syncToObstacle()
{
    if (_owner == nullptr || _tileCache == nullptr) return;
    const dtTileCacheObstacle* obstacle = _tileCache->getObstacleByRef(_obstacleID);
    if (obstacle == nullptr) return;
    const Mat4 world = _owner->getNodeToWorldTransform();
    // Elements 12 to 14 are the translation of a column-major matrix.
    const float position[3] = {world.m[12], world.m[13], world.m[14]};
    const dtObstacleCylinder& cylinder = obstacle->cylinder;
    // A tile-cache obstacle cannot move: any change of position or size re-adds it.
    const bool moved = position[0] != cylinder.pos[0] || position[1] != cylinder.pos[1] ||
                       position[2] != cylinder.pos[2];
    // One differing axis is enough: an owner going from (1, 0, 2) to (1, 0, 3) is re-added.
    if (!moved && _radius == cylinder.radius && _height == cylinder.height) return;
    _tileCache->removeObstacle(_obstacleID);
    dtObstacleRef ref = 0;
    _tileCache->addObstacle(position, _radius, _height, &ref);
    // The re-added obstacle has a new reference, which later lookups must use.
    _obstacleID = ref;
}

void NavMeshObstacle::syncToNode()
{
    if (_owner == nullptr || _tileCache == nullptr) return;
    const dtTileCacheObstacle* obstacle = _tileCache->getObstacleByRef(_obstacleID);
    if (obstacle == nullptr) return;
    const dtObstacleCylinder& cylinder = obstacle->cylinder;
    Vec3 position(cylinder.pos[0], cylinder.pos[1], cylinder.pos[2]);
    // The cache holds world positions while a node's position is relative to its parent. The w of
    // 1 makes the parent's translation count.
    if (Node* parent = _owner->getParent()) {
        parent->getWorldToNodeTransform().transformVector(position.x, position.y, position.z, 1.0f, &position);
    }
    _owner->setPosition3D(position);
    _radius = cylinder.radius;
    _height = cylinder.height;
}

} // namespace engine
