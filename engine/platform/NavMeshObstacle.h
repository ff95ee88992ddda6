// engine::NavMeshObstacle: a node component that ties its owner to a cylinder obstacle of a navigation mesh's tile cache.
#pragma once

#include "engine/scene/Component.h"

class dtTileCache;

namespace engine {

class NavMeshObstacle : public Component {
public:
    enum SyncFlag { NODE_TO_OBSTACLE = 1, OBSTACLE_TO_NODE = 2, NODE_AND_OBSTACLE = 3 };

    static NavMeshObstacle* create(float radius, float height);

    bool initWith(float radius, float height);

    // Called by the navigation mesh around the tile cache's update.
    void preUpdate(float delta);
    void postUpdate(float delta);
    // Re-adds the obstacle when the owner moved on all three axes or the size changed.
    void syncToObstacle();
    // Obstacle's position and size onto the owner and the component.
    void syncToNode();

    void setRadius(float radius) { _radius = radius; }
    void setHeight(float height) { _height = height; }
    float getRadius() const { return _radius; }
    float getHeight() const { return _height; }
    void setSyncFlag(int flag) { _syncFlag = flag; }
    int getSyncFlag() const { return _syncFlag; }
    // 0 while the obstacle is not in a tile cache.
    unsigned int getObstacleRef() const { return _obstacleID; }

    // The navigation mesh attaches and detaches the obstacle with this.
    void setTileCache(dtTileCache* tileCache, unsigned int obstacleRef);

protected:
    NavMeshObstacle();

private:
    float _radius = 0.0f;
    float _height = 0.0f;
    int _syncFlag = NODE_TO_OBSTACLE;
    unsigned int _obstacleID = 0;
    dtTileCache* _tileCache = nullptr;
};

} // namespace engine
