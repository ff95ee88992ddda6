/*
 * Loads a prebuilt navigation mesh into Detour and steps its agents and obstacles frame by frame.
 * Loading reads the optional off-mesh links first, checks the navigation file's header and each
 * tile before Detour sees them, builds the mesh from the tile cache, and sets up the crowd last
 * because it needs the finished mesh. Afterwards agents and obstacles join with a reference held
 * by this object and a handle into the crowd or the tile cache, which is withdrawn before they
 * leave or Detour's objects are freed. The debug drawing reads the same state and changes none of
 * it.
 */
#include "engine/platform/NavMesh.h"

#include "engine/foundation/Data.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/platform/NavMeshAgent.h"
#include "engine/platform/NavMeshDebugDraw.h"
#include "engine/platform/NavMeshObstacle.h"
#include "engine/scene/Node.h"

#include <DebugDraw.h>
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourDebugDraw.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCacheBuilder.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <sstream>

namespace engine {

namespace {

// Upper limits on what a file may ask Detour to allocate. 65536 tiles need 16 bits of a reference,
// which leaves the tile cache 16 bits of salt.
constexpr int kMaxCacheTiles = 1 << 16;
constexpr int kMaxObstacles = 1 << 12;
// Size of the query's node pool; a path search that uses it up ends with a partial path.
constexpr int kMaxQueryNodes = 2048;

// Layers are stored uncompressed; the sizes are checked so bad data cannot overrun a buffer.
struct PassThroughCompressor : public dtTileCacheCompressor {
    // A plain copy never grows, so a buffer of the input's size is enough.
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override
    {
        if (bufferSize > maxCompressedSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(compressed, buffer, static_cast<size_t>(bufferSize));
        *compressedSize = bufferSize;
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                        const int maxBufferSize, int* bufferSize) override
    {
        // A negative size would turn into a huge count in the cast for memcpy, so it is refused
        // along with one that does not fit.
        if (compressedSize < 0 || compressedSize > maxBufferSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(buffer, compressed, static_cast<size_t>(compressedSize));
        *bufferSize = compressedSize;
        return DT_SUCCESS;
    }
};

// Walkable polygons get flag 1 (the default filter excludes flag 0) and the off-mesh links join each tile.
struct MeshProcess : public dtTileCacheMeshProcess {
    // Keeps a pointer, not a copy: the links must outlive this object, and tiles see whatever the
    // list holds when they are built.
    explicit MeshProcess(const NavMeshOffMeshConnections* offMesh) : _offMesh(offMesh) {}
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override
    {
        for (int i = 0; i < params->polyCount; ++i) {
            // The cache's walkable marker is turned into area 0; other area codes pass through
            // unchanged.
            if (polyAreas[i] == DT_TILECACHE_WALKABLE_AREA) polyAreas[i] = 0;
            polyFlags[i] = 1;
        }
        if (_offMesh->count() == 0) return;
        // Each tile is offered the whole list, and Detour stores a link with the tile its start
        // point lies in. The pointers aim into the vectors, so the list must not grow while a tile
        // is being built.
        params->offMeshConVerts = _offMesh->verts.data();
        params->offMeshConRad = _offMesh->radii.data();
        params->offMeshConDir = _offMesh->dirs.data();
        params->offMeshConAreas = _offMesh->areas.data();
        params->offMeshConFlags = _offMesh->flags.data();
        params->offMeshConUserID = _offMesh->ids.data();
        params->offMeshConCount = _offMesh->count();
    }
    const NavMeshOffMeshConnections* _offMesh;
};

size_t layerHeaderSize()
{
    // Rounds up to a multiple of 4, as Detour does when it places the grid behind the header: 53
    // would become 56, and 56 stays 56.
    return (sizeof(dtTileCacheLayerHeader) + 3) & ~static_cast<size_t>(3);
}

bool allFinite(const float* values, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) return false;
    }
    return true;
}

// Bits Detour gives an index of up to count entries in its 32-bit references.
int bitsFor(int count)
{
    // Finds the smallest power of two that holds the count: 1 needs 0 bits, 5 needs 3 and 4096
    // needs 12. Stopping at 31 keeps the shift within the width of the type.
    int bits = 0;
    while (bits < 31 && (1u << bits) < static_cast<unsigned>(count)) ++bits;
    return bits;
}

// Detour packs salt, tile and polygon into 32 bits and works out the salt with unsigned arithmetic: tile and
// polygon bits past 22 wrap it around instead of failing. At least 10 salt bits must remain.
constexpr int kMinSaltBits = 10;

// Detour turns world positions into tile coordinates by dividing by the tile side and walks every tile an
// obstacle or a query box covers: a vanishing side makes that billions of tiles, a far origin overflows them.
constexpr float kMinCellSize = 0.01f;
// A cell may be as small as 0.01 only if the tile has enough of them: 5 such cells make a side of
// 0.05, which is refused.
constexpr float kMinTileSide = 0.1f;
// Together with the smallest tile side this bounds tile coordinates to about 1000000 / 0.1 = 10
// million, which fits an int.
constexpr float kMaxCoordinate = 1.0e6f;
// The crowd searches around an agent over its radius: agents far larger than a tile make it walk many tiles.
constexpr float kMaxAgentTiles = 16.0f;

bool withinWorld(const float* values, int count)
{
    // NaN compares false and would pass this test, so callers must run allFinite on the values
    // first.
    for (int i = 0; i < count; ++i) {
        if (std::fabs(values[i]) > kMaxCoordinate) return false;
    }
    return true;
}

bool paramsAreSane(const NavMeshFileHeader& header)
{
    const dtTileCacheParams& cache = header.cacheParams;
    const dtNavMeshParams& mesh = header.meshParams;
    const float cacheFloats[] = {cache.cs, cache.ch, cache.walkableHeight, cache.walkableRadius, cache.walkableClimb,
                                 cache.maxSimplificationError};
    const float meshFloats[] = {mesh.tileWidth, mesh.tileHeight};
    // Finiteness comes first because the range checks below rely on ordinary comparisons.
    if (!allFinite(cache.orig, 3) || !allFinite(mesh.orig, 3) || !allFinite(cacheFloats, 6) ||
        !allFinite(meshFloats, 2))
        return false;
    // Width and height stop at 255 because a layer header stores each in one byte. maxPolys has no
    // upper limit here; the reference bits checked at the end bound it.
    const bool sizesOk = cache.width > 0 && cache.width <= 255 && cache.height > 0 && cache.height <= 255 &&
                         cache.cs > 0.0f && cache.ch > 0.0f && cache.maxTiles > 0 && cache.maxTiles <= kMaxCacheTiles &&
                         cache.maxObstacles > 0 && cache.maxObstacles <= kMaxObstacles && mesh.maxTiles > 0 &&
                         mesh.maxTiles <= kMaxCacheTiles && mesh.maxPolys > 0 && mesh.tileWidth > 0.0f &&
                         mesh.tileHeight > 0.0f;
    const bool scaleOk = cache.cs >= kMinCellSize && cache.ch >= kMinCellSize && cache.cs * cache.width >= kMinTileSide &&
                         cache.cs * cache.height >= kMinTileSide && mesh.tileWidth >= kMinTileSide &&
                         mesh.tileHeight >= kMinTileSide && withinWorld(cache.orig, 3) && withinWorld(mesh.orig, 3) &&
                         withinWorld(cacheFloats, 6) && withinWorld(meshFloats, 2);
    // The smallest of the four tile sides counts. If all are 0.3 * 48 = 14.4 units, an agent
    // measure may reach 16 * 14.4 = 230.4.
    const float agentLimit = kMaxAgentTiles * std::min({cache.cs * cache.width, cache.cs * cache.height,
                                                        mesh.tileWidth, mesh.tileHeight});
    // Zero is accepted for all three; initCrowd raises a zero radius to its own minimum.
    const bool agentOk = cache.walkableHeight >= 0.0f && cache.walkableRadius >= 0.0f && cache.walkableClimb >= 0.0f &&
                         cache.walkableHeight <= agentLimit && cache.walkableRadius <= agentLimit &&
                         cache.walkableClimb <= agentLimit;
    // 16384 tiles take 14 bits and 256 polygons take 8, which leaves exactly 10 for the salt;
    // doubling either count is refused. Tile cache references carry no polygon part, so only their
    // tile bits count.
    return sizesOk && scaleOk && agentOk && 32 - bitsFor(mesh.maxTiles) - bitsFor(mesh.maxPolys) >= kMinSaltBits &&
           32 - bitsFor(cache.maxTiles) >= kMinSaltBits;
}

// Detour walks a region's outline along the connection bits of its cells and trusts them: a bit that points out
// of the grid, to a cell without area, or to a neighbour that does not connect back, makes it read outside the
// layer or divide by zero. Recast only writes connections that hold both ways between walkable cells.
bool connectionsAreSane(const dtTileCacheLayerHeader& header, const unsigned char* areas, const unsigned char* cons)
{
    // Directions run -x, +y, +x, -y, so the opposite of a direction is two steps on, modulo 4:
    // direction 3 is answered by direction 1.
    static const int dx[4] = {-1, 0, 1, 0};
    static const int dy[4] = {0, 1, 0, -1};
    const int w = header.width;
    const int h = header.height;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int index = x + y * w;
            for (int dir = 0; dir < 4; ++dir) {
                // Only the low four bits link cells within the layer; the high four mark portals
                // to other tiles and are not examined.
                if ((cons[index] & (1 << dir)) == 0) continue;
                const int nx = x + dx[dir];
                const int ny = y + dy[dir];
                // The grid edge has to be tested before the neighbour's index is used to read
                // either array.
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) return false;
                const int neighbour = nx + ny * w;
                if (areas[index] == DT_TILECACHE_NULL_AREA || areas[neighbour] == DT_TILECACHE_NULL_AREA) return false;
                if ((cons[neighbour] & (1 << ((dir + 2) & 3))) == 0) return false;
            }
        }
    }
    return true;
}

// A tile must hold a layer header of this format whose grid fits exactly in the rest of the bytes, and whose
// bounds are finite and in order (Detour turns them into grid cells).
bool layerIsSane(const unsigned char* data, size_t size)
{
    if (size < layerHeaderSize()) return false;
    dtTileCacheLayerHeader header;
    // Tiles follow each other at arbitrary byte offsets, so the header is copied out instead of
    // being read through a cast pointer that might be misaligned.
    std::memcpy(&header, data, sizeof(header));
    if (header.magic != DT_TILECACHE_MAGIC || header.version != DT_TILECACHE_VERSION) return false;
    if (header.width == 0 || header.height == 0 || header.minx > header.maxx || header.miny > header.maxy ||
        header.maxx >= header.width || header.maxy >= header.height)
        return false;
    if (!allFinite(header.bmin, 3) || !allFinite(header.bmax, 3)) return false;
    for (int i = 0; i < 3; ++i) {
        if (header.bmin[i] > header.bmax[i]) return false;
    }
    // Heights, areas and connections take one byte per cell each, in that order. A 48x48 layer has
    // 2304 cells and needs 6912 bytes after the header; one byte more or less is refused.
    const size_t grid = static_cast<size_t>(header.width) * header.height;
    if (size != layerHeaderSize() + grid * 3) return false;
    // The exact size test above is what keeps reads of the second and third planes inside the
    // tile.
    return connectionsAreSane(header, data + layerHeaderSize() + grid, data + layerHeaderSize() + grid * 2);
}

unsigned int obstacleColor(unsigned char state)
{
    switch (state) {
    case DT_OBSTACLE_PROCESSING: return duRGBA(255, 255, 0, 128);
    case DT_OBSTACLE_PROCESSED: return duRGBA(255, 192, 0, 192);
    case DT_OBSTACLE_REMOVING: return duRGBA(220, 0, 0, 128);
    // Any other state gets alpha 0 and is therefore invisible.
    default: return duRGBA(0, 0, 0, 0);
    }
}

unsigned int agentColor(unsigned char targetState, int alpha)
{
    switch (targetState) {
    case DT_CROWDAGENT_TARGET_FAILED: return duRGBA(255, 32, 16, alpha);
    case DT_CROWDAGENT_TARGET_VALID: return duRGBA(220, 220, 220, alpha);
    case DT_CROWDAGENT_TARGET_REQUESTING:
    case DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE: return duRGBA(208, 192, 224, alpha);
    case DT_CROWDAGENT_TARGET_WAITING_FOR_PATH: return duRGBA(173, 109, 237, alpha);
    case DT_CROWDAGENT_TARGET_VELOCITY: return duRGBA(141, 237, 109, alpha);
    default: return duRGBA(220, 220, 220, alpha);
    }
}

} // namespace

NavMesh::NavMesh() = default;

NavMesh::~NavMesh()
{
    // Agents and obstacles may outlive this object through other references, so their handles are
    // withdrawn before the crowd and tile cache behind them are freed.
    for (NavMeshAgent* agent : _agentList) {
        if (agent == nullptr) continue;
        agent->setCrowd(nullptr, -1);
        agent->setNavMeshQuery(nullptr);
        agent->release();
    }
    for (NavMeshObstacle* obstacle : _obstacleList) {
        if (obstacle == nullptr) continue;
        obstacle->setTileCache(nullptr, 0);
        obstacle->release();
    }
    // The crowd and the query point into the mesh, so they go before it. Detour's free functions
    // accept null, which lets a load that stopped halfway be cleaned up here as well.
    dtFreeCrowd(_crowd);
    dtFreeNavMeshQuery(_navMeshQuery);
    dtFreeTileCache(_tileCache);
    dtFreeNavMesh(_navMesh);
}

NavMesh* NavMesh::create(const std::string& navFilePath, const std::string& geomFilePath)
{
    NavMesh* mesh = new (std::nothrow) NavMesh();
    if (mesh != nullptr && mesh->initWithFilePath(navFilePath, geomFilePath)) {
        // The caller gets an autoreleased object and must retain it to keep it; a failed load is
        // deleted at once and gives null.
        mesh->autorelease();
        return mesh;
    }
    delete mesh;
    return nullptr;
}

bool NavMesh::initWithFilePath(const std::string& navFilePath, const std::string& geomFilePath)
{
    // The tile cache stores raw pointers to these helpers, so they must exist before
    // loadNavMeshFile initialises it and stay for as long as it is used.
    _allocator.reset(new dtTileCacheAlloc());
    _compressor.reset(new PassThroughCompressor());
    _meshProcess.reset(new MeshProcess(&_offMesh));
    _debugDraw.reset(new NavMeshDebugDraw());
    // An empty path means no links, while a path that cannot be loaded fails the whole mesh. This
    // must precede the navigation file, since links are built into tiles as they are added.
    if (!geomFilePath.empty() && !loadGeomFile(geomFilePath)) return false;
    return loadNavMeshFile(navFilePath) && initCrowd();
}

bool NavMesh::loadGeomFile(const std::string& path)
{
    const std::string text = FileUtils::getInstance()->getStringFromFile(path);
    if (text.empty()) {
        log("NavMesh: cannot read geometry file %s", path.c_str());
        return false;
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Only lines that begin with "c " describe links; everything else in the geometry file is
        // skipped.
        if (line.size() < 2 || line[0] != 'c' || line[1] != ' ') continue;
        float v[7];
        int dir = 0, area = 0, flags = 0;
        std::istringstream fields(line.substr(2));
        // The order is start point, end point, radius, direction, area and flags. "c 0 0 0 5 0 0
        // 0.6 1 2 1" links x = 0 to x = 5 with radius 0.6 in both directions.
        if (!(fields >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5] >> v[6] >> dir >> area >> flags)) {
            log("NavMesh: malformed off-mesh connection in %s", path.c_str());
            return false;
        }
        if (_offMesh.count() >= kMaxOffMeshConnections) {
            log("NavMesh: more than %d off-mesh connections in %s", kMaxOffMeshConnections, path.c_str());
            return false;
        }
        // The arrays stay parallel: six coordinates and one entry in each of the others per link.
        // Detour and the debug drawing index them by link number.
        _offMesh.verts.insert(_offMesh.verts.end(), v, v + 6);
        _offMesh.radii.push_back(v[6]);
        _offMesh.dirs.push_back(static_cast<unsigned char>(dir));
        _offMesh.areas.push_back(static_cast<unsigned char>(area));
        _offMesh.flags.push_back(static_cast<unsigned short>(flags));
        _offMesh.ids.push_back(static_cast<unsigned int>(1000 + _offMesh.count()));
    }
    return true;
}

bool NavMesh::loadNavMeshFile(const std::string& path)
{
    const Data data = FileUtils::getInstance()->getDataFromFile(path);
    if (data.isNull()) {
        log("NavMesh: cannot read navigation file %s", path.c_str());
        return false;
    }
    const size_t size = static_cast<size_t>(data.getSize());
    NavMeshFileHeader header;
    if (size < sizeof(header)) {
        log("NavMesh: navigation file %s is truncated", path.c_str());
        return false;
    }
    // The header is taken over byte for byte, so the file must have the same field layout and byte
    // order as the running program.
    std::memcpy(&header, data.getBytes(), sizeof(header));
    if (header.magic != NavMeshFileHeader::kMagic || header.version != NavMeshFileHeader::kVersion) {
        log("NavMesh: %s is not a navigation file of this version", path.c_str());
        return false;
    }
    // The tile count is held against the cache's own capacity; a file with no tiles passes.
    if (header.tileCount < 0 || header.tileCount > header.cacheParams.maxTiles || !paramsAreSane(header)) {
        log("NavMesh: navigation file %s has invalid parameters", path.c_str());
        return false;
    }
    // The objects go straight into the members, so every failure below can simply return and leave
    // the freeing to the destructor.
    _navMesh = dtAllocNavMesh();
    _tileCache = dtAllocTileCache();
    _navMeshQuery = dtAllocNavMeshQuery();
    // The order matters: null checks come before any call, and the mesh is initialised before the
    // query that is tied to it.
    if (_navMesh == nullptr || _tileCache == nullptr || _navMeshQuery == nullptr ||
        dtStatusFailed(_navMesh->init(&header.meshParams)) ||
        dtStatusFailed(_tileCache->init(&header.cacheParams, _allocator.get(), _compressor.get(), _meshProcess.get())) ||
        dtStatusFailed(_navMeshQuery->init(_navMesh, kMaxQueryNodes))) {
        log("NavMesh: cannot set up the navigation mesh of %s", path.c_str());
        return false;
    }
    if (!addTiles(data.getBytes(), size, sizeof(header), header.tileCount)) {
        log("NavMesh: navigation file %s has a bad tile", path.c_str());
        return false;
    }
    return true;
}

bool NavMesh::addTiles(const unsigned char* bytes, size_t size, size_t offset, int tileCount)
{
    // Each record is an int byte count followed by that many bytes of one layer. Links and
    // obstacles aside, the file holds everything the mesh is built from.
    for (int i = 0; i < tileCount; ++i) {
        int tileSize = 0;
        // offset never passes size, so the subtraction cannot wrap; adding a size from the file to
        // offset instead could overflow.
        if (size - offset < sizeof(tileSize)) return false;
        std::memcpy(&tileSize, bytes + offset, sizeof(tileSize));
        offset += sizeof(tileSize);
        // With 100 bytes left, 4 go to the count and 96 remain, so a tile claiming 97 is refused.
        if (tileSize <= 0 || static_cast<size_t>(tileSize) > size - offset) return false;
        if (!layerIsSane(bytes + offset, static_cast<size_t>(tileSize))) return false;
        // The cache owns and frees the copy.
        auto* tile = static_cast<unsigned char*>(dtAlloc(static_cast<size_t>(tileSize), DT_ALLOC_PERM));
        if (tile == nullptr) return false;
        std::memcpy(tile, bytes + offset, static_cast<size_t>(tileSize));
        offset += static_cast<size_t>(tileSize);
        dtCompressedTileRef ref = 0;
        if (dtStatusFailed(_tileCache->addTile(tile, tileSize, DT_COMPRESSEDTILE_FREE_DATA, &ref))) {
            // A refused tile still belongs to this function; only a successful addTile hands it to
            // the cache.
            dtFree(tile);
            return false;
        }
        const dtTileCacheLayerHeader* header = _tileCache->getTileByRef(ref)->header;
        // This builds every layer the cache holds at the position, so a second layer at the same
        // coordinates builds the first one again.
        if (dtStatusFailed(_tileCache->buildNavMeshTilesAt(header->tx, header->ty, _navMesh))) return false;
    }
    return true;
}

bool NavMesh::initCrowd()
{
    _crowd = dtAllocCrowd();
    // The tile cache's walkable radius is the agent radius the mesh was built for.
    const float maxAgentRadius = std::max(_tileCache->getParams()->walkableRadius, 0.1f);
    // The crowd derives its search box for placing agents from this radius, and the 0.1 minimum
    // keeps that box from collapsing when the file gives 0.
    if (_crowd == nullptr || !_crowd->init(kMaxAgents, maxAgentRadius, _navMesh)) {
        log("NavMesh: cannot set up the crowd");
        return false;
    }
    return true;
}

// Order of a frame: pre-updates, obstacle changes, crowd movement, post-updates. The tile cache
// goes before the crowd so that agents steer on the mesh as already changed in this frame.
void NavMesh::update(float dt)
{
    for (NavMeshAgent* agent : _agentList) {
        if (agent != nullptr) agent->preUpdate(dt);
    }
    for (NavMeshObstacle* obstacle : _obstacleList) {
        if (obstacle != nullptr) obstacle->preUpdate(dt);
    }
    // One call rebuilds at most one tile, so an obstacle that touches several takes several frames
    // to cut them all.
    if (_tileCache != nullptr) _tileCache->update(dt, _navMesh);
    if (_crowd != nullptr) _crowd->update(dt, nullptr);
    for (NavMeshAgent* agent : _agentList) {
        if (agent != nullptr) agent->postUpdate(dt);
    }
    for (NavMeshObstacle* obstacle : _obstacleList) {
        if (obstacle != nullptr) obstacle->postUpdate(dt);
    }
}

void NavMesh::debugDraw(Renderer* renderer)
{
    // _debugDraw exists only after initWithFilePath has started, hence the null test.
    if (!_isDebugDrawEnabled || _debugDraw == nullptr) return;
    _debugDraw->clear();
    drawObjects();
    _debugDraw->draw(renderer);
}

void NavMesh::drawObjects()
{
    drawObstacles();
    // Depth writing is off for the translucent overlays that follow, so they do not hide one
    // another, and is restored at the end for later drawing.
    _debugDraw->depthMask(false);
    // The closed list colours the polygons visited by the query's latest search, which is why the
    // query is passed as well.
    duDebugDrawNavMeshWithClosedList(_debugDraw.get(), *_navMesh, *_navMeshQuery,
                                     DU_DRAWNAVMESH_OFFMESHCONS | DU_DRAWNAVMESH_CLOSEDLIST);
    drawAgents();
    drawOffMeshConnections();
    _debugDraw->depthMask(true);
}

void NavMesh::drawObstacles()
{
    for (NavMeshObstacle* obstacle : _obstacleList) {
        if (obstacle == nullptr) continue;
        const dtTileCacheObstacle* ob = _tileCache->getObstacleByRef(obstacle->getObstacleRef());
        // The reference may no longer name a live obstacle, for which the lookup gives null.
        if (ob == nullptr || ob->state == DT_OBSTACLE_EMPTY) continue;
        float bmin[3], bmax[3];
        _tileCache->getObstacleBounds(ob, bmin, bmax);
        const unsigned int color = obstacleColor(ob->state);
        duDebugDrawCylinder(_debugDraw.get(), bmin[0], bmin[1], bmin[2], bmax[0], bmax[1], bmax[2], color);
        duDebugDrawCylinderWire(_debugDraw.get(), bmin[0], bmin[1], bmin[2], bmax[0], bmax[1], bmax[2],
                                duDarkenCol(color), 2.0f);
    }
}

void NavMesh::drawAgents()
{
    duDebugDraw* dd = _debugDraw.get();
    // Two passes: all bodies first, then the rings and velocity arrows at head height, so that no
    // later body is drawn over an earlier agent's markers.
    for (NavMeshAgent* agent : _agentList) {
        if (agent == nullptr || agent->getAgentId() < 0) continue;
        const dtCrowdAgent* ag = _crowd->getAgent(agent->getAgentId());
        const float* p = ag->npos;
        const float r = agent->getRadius();
        const float h = agent->getHeight();
        duDebugDrawCircle(dd, p[0], p[1], p[2], r, duRGBA(0, 0, 0, 32), 2.0f);
        // The body is lifted by a tenth of the radius, 0.06 for a radius of 0.6, which keeps it
        // clear of the circle on the ground.
        duDebugDrawCylinder(dd, p[0] - r, p[1] + r * 0.1f, p[2] - r, p[0] + r, p[1] + h, p[2] + r,
                            agentColor(ag->targetState, 128));
    }
    for (NavMeshAgent* agent : _agentList) {
        if (agent == nullptr || agent->getAgentId() < 0) continue;
        const dtCrowdAgent* ag = _crowd->getAgent(agent->getAgentId());
        const float* p = ag->npos;
        const float* v = ag->vel;
        const float h = ag->params.height;
        duDebugDrawCircle(dd, p[0], p[1] + h, p[2], ag->params.radius, agentColor(ag->targetState, 192), 2.0f);
        // The arrow ends at position plus velocity, so its length is the distance covered in one
        // second.
        duDebugDrawArrow(dd, p[0], p[1] + h, p[2], p[0] + v[0], p[1] + h + v[1], p[2] + v[2], 0.0f, 0.4f,
                         duRGBA(0, 0, 0, 160), 1.0f);
    }
}

void NavMesh::drawOffMeshConnections()
{
    duDebugDraw* dd = _debugDraw.get();
    const unsigned int endColor = duRGBA(0, 0, 0, 64);
    const unsigned int arcColor = duRGBA(192, 0, 128, 192);
    // All vertices up to end() form one batch of lines and are taken in pairs; the circle and arc
    // helpers append to the same batch.
    dd->begin(DU_DRAW_LINES, 2.0f);
    for (int i = 0; i < _offMesh.count(); ++i) {
        const float* v = &_offMesh.verts[static_cast<size_t>(i) * 6];
        const float radius = _offMesh.radii[static_cast<size_t>(i)];
        dd->vertex(v[0], v[1], v[2], endColor);
        dd->vertex(v[0], v[1] + 0.2f, v[2], endColor);
        dd->vertex(v[3], v[4], v[5], endColor);
        dd->vertex(v[3], v[4] + 0.2f, v[5], endColor);
        duAppendCircle(dd, v[0], v[1] + 0.1f, v[2], radius, endColor);
        duAppendCircle(dd, v[3], v[4] + 0.1f, v[5], radius, endColor);
        // Bit 0 of the direction marks a two-way link. The arc then gets an arrowhead at both
        // ends, otherwise only at the end point.
        const bool bothWays = (_offMesh.dirs[static_cast<size_t>(i)] & 1) != 0;
        duAppendArc(dd, v[0], v[1], v[2], v[3], v[4], v[5], 0.25f, bothWays ? 0.6f : 0.0f, 0.6f, arcColor);
    }
    dd->end();
}

bool NavMesh::addNavMeshAgent(NavMeshAgent* agent)
{
    if (agent == nullptr || agent->getOwner() == nullptr || _crowd == nullptr) return false;
    // Adding an agent twice counts as success but changes nothing, so it has one crowd slot and
    // one reference.
    if (std::find(_agentList.begin(), _agentList.end(), agent) != _agentList.end()) return true;
    const Mat4 world = agent->getOwner()->getNodeToWorldTransform();
    // Elements 12 to 14 of the matrix are the translation, so the agent starts at its owner's
    // world position.
    const float position[3] = {world.m[12], world.m[13], world.m[14]};
    dtCrowdAgentParams params;
    agent->fillCrowdParams(&params);
    const int id = _crowd->addAgent(position, &params);
    if (id < 0) {
        log("NavMesh: the crowd is full (%d agents)", kMaxAgents);
        return false;
    }
    // Nothing is handed to the agent or retained until the crowd has accepted it, so a refusal
    // needs no undoing.
    agent->setCrowd(_crowd, id);
    agent->setNavMeshQuery(_navMeshQuery);
    agent->retain();
    _agentList.push_back(agent);
    return true;
}

void NavMesh::removeNavMeshAgent(NavMeshAgent* agent)
{
    auto it = std::find(_agentList.begin(), _agentList.end(), agent);
    if (agent == nullptr || it == _agentList.end()) return;
    // The crowd slot must be given up while the agent still knows its id, because setCrowd below
    // replaces it with -1.
    _crowd->removeAgent(agent->getAgentId());
    agent->setCrowd(nullptr, -1);
    agent->setNavMeshQuery(nullptr);
    _agentList.erase(it);
    // Release comes last because it may destroy the agent.
    agent->release();
}

bool NavMesh::addNavMeshObstacle(NavMeshObstacle* obstacle)
{
    if (obstacle == nullptr || obstacle->getOwner() == nullptr || _tileCache == nullptr) return false;
    if (std::find(_obstacleList.begin(), _obstacleList.end(), obstacle) != _obstacleList.end()) return true;
    const Mat4 world = obstacle->getOwner()->getNodeToWorldTransform();
    const float position[3] = {world.m[12], world.m[13], world.m[14]};
    dtObstacleRef ref = 0;
    // This only queues the obstacle; the mesh is cut during later updates. Detour refuses it when
    // its obstacle slots or its request queue are full.
    if (dtStatusFailed(_tileCache->addObstacle(position, obstacle->getRadius(), obstacle->getHeight(), &ref))) {
        log("NavMesh: the tile cache refused an obstacle");
        return false;
    }
    obstacle->setTileCache(_tileCache, ref);
    obstacle->retain();
    _obstacleList.push_back(obstacle);
    return true;
}

void NavMesh::removeNavMeshObstacle(NavMeshObstacle* obstacle)
{
    auto it = std::find(_obstacleList.begin(), _obstacleList.end(), obstacle);
    if (obstacle == nullptr || it == _obstacleList.end()) return;
    // The removal is queued too, so the mesh closes the hole in later updates, while the obstacle
    // is detached and leaves the debug drawing immediately.
    _tileCache->removeObstacle(obstacle->getObstacleRef());
    obstacle->setTileCache(nullptr, 0);
    _obstacleList.erase(it);
    obstacle->release();
}

} // namespace engine
