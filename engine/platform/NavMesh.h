// engine::NavMesh: a navigation mesh with its tile cache of obstacles and crowd of agents, stepped with the scene.
#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Vec3.h"

#include <DetourNavMesh.h>
#include <DetourTileCache.h>

#include <memory>
#include <string>
#include <vector>

class dtCrowd;
class dtNavMesh;
class dtNavMeshQuery;
class dtTileCache;
struct dtTileCacheAlloc;
struct dtTileCacheCompressor;
struct dtTileCacheMeshProcess;

namespace engine {

class NavMeshAgent;
class NavMeshDebugDraw;
class NavMeshObstacle;
class Renderer;

// Off-mesh links read from the geometry file.
struct NavMeshOffMeshConnections {
    std::vector<float> verts;            // start and end point, six floats each
    std::vector<float> radii;
    std::vector<unsigned char> dirs;     // bit 0 = both ways
    std::vector<unsigned char> areas;
    std::vector<unsigned short> flags;
    std::vector<unsigned int> ids;
    int count() const { return static_cast<int>(radii.size()); }
};

// Navigation file: this header, then per tile an int byte count and an uncompressed tile-cache layer.
struct NavMeshFileHeader {
    static constexpr int kMagic = 'N' << 24 | 'M' << 16 | 'T' << 8 | 'C';
    static constexpr int kVersion = 1;
    int magic;
    int version;
    int tileCount;
    dtNavMeshParams meshParams;
    dtTileCacheParams cacheParams;
};

class NavMesh : public Ref {
public:
    // Crowd capacity: agents past it are refused.
    static constexpr int kMaxAgents = 128;
    static constexpr int kMaxOffMeshConnections = 256;

    // The mesh from a tile-cache file and its geometry file (off-mesh connections; "" for none);
    // null, with a log line, when either cannot be read or is malformed.
    static NavMesh* create(const std::string& navFilePath, const std::string& geomFilePath);

    ~NavMesh() override;
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    bool initWithFilePath(const std::string& navFilePath, const std::string& geomFilePath);

    // Agents and obstacles before and after the tile cache and the crowd advance by dt.
    void update(float dt);

    // When enabled: refills the debug drawer and queues its render command; otherwise nothing.
    void debugDraw(Renderer* renderer);
    void setDebugDrawEnable(bool enabled) { _isDebugDrawEnabled = enabled; }
    bool isDebugDrawEnabled() const { return _isDebugDrawEnabled; }
    NavMeshDebugDraw* getDebugDrawer() const { return _debugDraw.get(); }

    // Puts the agent into the crowd at its owner's world position; false when it has no owner or the crowd is full.
    bool addNavMeshAgent(NavMeshAgent* agent);
    void removeNavMeshAgent(NavMeshAgent* agent);
    // Adds a cylinder obstacle at its owner's world position; false when it has no owner or the cache refuses it.
    bool addNavMeshObstacle(NavMeshObstacle* obstacle);
    void removeNavMeshObstacle(NavMeshObstacle* obstacle);

    dtNavMesh* getDetourNavMesh() const { return _navMesh; }
    dtNavMeshQuery* getNavMeshQuery() const { return _navMeshQuery; }
    dtTileCache* getTileCache() const { return _tileCache; }
    dtCrowd* getCrowd() const { return _crowd; }
    const NavMeshOffMeshConnections& getOffMeshConnections() const { return _offMesh; }
    const std::vector<NavMeshAgent*>& getAgents() const { return _agentList; }
    const std::vector<NavMeshObstacle*>& getObstacles() const { return _obstacleList; }

protected:
    NavMesh();

private:
    bool loadGeomFile(const std::string& path);
    bool loadNavMeshFile(const std::string& path);
    bool addTiles(const unsigned char* bytes, size_t size, size_t offset, int tileCount);
    bool initCrowd();
    void drawObjects();
    void drawObstacles();
    void drawAgents();
    void drawOffMeshConnections();

    NavMeshOffMeshConnections _offMesh;
    std::unique_ptr<dtTileCacheAlloc> _allocator;
    std::unique_ptr<dtTileCacheCompressor> _compressor;
    std::unique_ptr<dtTileCacheMeshProcess> _meshProcess;
    dtNavMesh* _navMesh = nullptr;
    dtNavMeshQuery* _navMeshQuery = nullptr;
    dtTileCache* _tileCache = nullptr;
    dtCrowd* _crowd = nullptr;
    // Retained; entries may be null and are then skipped.
    std::vector<NavMeshAgent*> _agentList;
    std::vector<NavMeshObstacle*> _obstacleList;
    std::unique_ptr<NavMeshDebugDraw> _debugDraw;
    bool _isDebugDrawEnabled = false;
};

} // namespace engine
