// BQLayerEntities: the level's entity layer, which holds the level's entities, runs the level's own fixed and
// frame steps, tells the level's objects of its events and answers the level's questions about them, its paths
// and its ground.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "engine/scene/Layer.h"
#include "game/app/bqDataPath.h"
#include "game/entities/BQHolderCache.h"
#include "game/gameplay/BQAStar.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQPath.h"
#include "game/gameplay/BQPathSegmentController.h"

#include <memory>
#include <string>
#include <vector>

class BQLayerEntities : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(BQLayerEntities)

    ~BQLayerEntities() override;

    // --- The level's grid search ---

    virtual BQAStar* getAStar() const { return _aStar; }
    // Retains the new search and releases the old one; the same one changes nothing.
    virtual void setAStar(BQAStar* aStar);

    // --- Paths and nodes; a path position is (path, sub-path, node), (-1, -1, -1) for none ---

    // Appended under the next path index.
    void addPath(const std::shared_ptr<BQPath>& path);
    // Null, logged, for an index the level lacks.
    std::shared_ptr<BQPath> getPath(int pathIndex) const;
    int getPathCount() const { return static_cast<int>(_paths.size()); }
    // (0, 0), logged, for a node the level lacks.
    engine::Vec2 getPathNodePosition(int pathIndex, int subPathIndex, int nodeIndex) const;
    // A node the game may not place anything on: a missing or inactive path, a secondary one unless allowed,
    // the first two and last two nodes, the path's protected margins, an illegal segment.
    bool isPathNodeIllegal(int pathIndex, int nodeIndex, bool allowSecondary) const;
    bool isSegmentNodeIllegal(int pathIndex, int nodeIndex) const;
    // Moves the node by the steps, backing off one node at a time (and one step less) from illegal nodes.
    void advancePathNode(bqDataPath& position, int steps) const;

    // The first node of the path within range, scanning sub-paths 0, 1, 2 from the first node (the last when
    // reverse) and skipping ahead over far nodes; with trackNearest > 0 the nearest node seen is kept in
    // nearest (nearestFound telling whether there is one).
    bqDataPath findNearestNodeOnPath(const engine::Vec2& point, int pathIndex, float range, bool reverse,
                                     int trackNearest, bool ignoreIllegal, bqDataPath& nearest, bool& nearestFound,
                                     bool allowSecondary) const;
    // One node within range per path, in path order, up to maxResults (0: no limit); when no path has one,
    // the nearest node seen alone (with trackNearest > 0).
    std::vector<bqDataPath> findNearestPathNodes(const engine::Vec2& point, float range, bool reverse,
                                                 int trackNearest, int maxResults, bool ignoreIllegal,
                                                 bool allowSecondary) const;
    bqDataPath findNearestPathNode(const engine::Vec2& point, float range, bool reverse, int trackNearest,
                                   bool ignoreIllegal, bool allowSecondary) const;
    // Every legal node one by one: the first within range, else the nearest seen (trackNearest > 0).
    bqDataPath findPathNodeInRange(const engine::Vec2& point, float range, bool reverse, int trackNearest,
                                   bool allowSecondary) const;
    // Up to count legal positions at growing offsets ahead of and behind the node, on sub-paths 0, 1, 2 in
    // turn; a direction that meets an illegal node is given up, and offsets past a positive largest offset end
    // the search.
    std::vector<bqDataPath> findFreeNodesAround(int count, int step, int pathIndex, int nodeIndex, int firstOffset,
                                                int largestOffset, bool allowSecondary) const;
    // A legal node (secondary paths allowed) drawn from the gameplay stream; none when the level has none.
    bqDataPath getRandomPathNode() const;
    // Its position; (0, 0) when the level has no legal node.
    engine::Vec2 getRandomPathPosition() const;

    // The walkable half-width at a node: 0 in an illegal segment, else from the level's "paths_width" (40
    // when it has no entry for the path).
    float getPathWidth(int pathIndex, int nodeIndex) const;
    void setPathsWidth(const engine::ValueMap& pathsWidth) { _pathsWidth = pathsWidth; }
    const engine::ValueMap& getPathsWidth() const { return _pathsWidth; }
    // Within the width of a centre-line node of an active, not secondary path.
    bool isPositionOnPath(const engine::Vec2& point) const;
    // The grid cell under the point has terrain of the mask; nothing is walkable without a grid.
    bool isPositionWalkable(const engine::Vec2& point, int terrainMask) const;
    bool isValidPosition(const engine::Vec2& /*point*/) const { return true; }
    // Each listed path index (indices the level lacks are logged and skipped).
    void activatePaths(const engine::ValueVector& pathIndices);
    void deactivatePaths(const engine::ValueVector& pathIndices);

    BQPathSegmentController& getPathSegmentController() { return _pathSegmentController; }
    const BQPathSegmentController& getPathSegmentController() const { return _pathSegmentController; }

    // --- Holder caches ---

    void addHolderCache(BQHolderCache* cache);
    const engine::Vector<BQHolderCache*>& getHolderCaches() const { return _holderCaches; }
    // The cache whose position is exactly the point, or null.
    BQHolderCache* getHolderCacheAt(const engine::Vec2& point) const;

    static constexpr float kDefaultPathWidth = 40.0f;
    // Consecutive path nodes lie about this far apart; node scans skip ahead by it.
    static constexpr float kNodeSpacing = 7.0f;

    // --- The level's steps and events ---

    // The level's work of one fixed step (0.016667 s) and of one frame.
    void fixedUpdate(float dt);
    void frameUpdate(float dt);

    // An enemy is still listed.
    bool hasEnemiesLeft();
    // The wave manager's current wave index + 1 (0 before the first wave), and the waves that count.
    int getCurrentWaveNumber() const;
    int getCountedWaves() const;

    // Keeping the screen on waits for the first wave; letting it sleep always works.
    void setScreenAwake(bool awake);
    void playPreBattleMusic();
    // "on_level_start" to the objects that asked for it, in order.
    void sendLevelStart();
    // Progress 1 to the level's win achievements (one id or a list), when it has any.
    void grantWinAchievements();

private:
    BQLayerEntities() = default;

    void setPathsActive(const engine::ValueVector& pathIndices, bool active, const char* caller);

    std::vector<std::shared_ptr<BQPath>> _paths;
    BQPathSegmentController _pathSegmentController;
    engine::ValueMap _pathsWidth;
    engine::Vector<BQHolderCache*> _holderCaches;
    BQAStar* _aStar = nullptr;
    engine::Vector<BQGameObject*> _onLevelStartObjects;
    std::string _preBattleMusic;
    engine::Value _achievementsOnWin;
};
