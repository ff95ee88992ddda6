// BQLayerEntities: the level's entity layer, which holds the level's entities, runs the level's own fixed and
// frame steps, tells the level's objects of its events and answers the level's questions about them, its paths
// and its ground.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "engine/scene/Layer.h"
#include "game/app/BQArmy.h"
#include "game/app/bqDataPath.h"
#include "game/entities/BQHolderCache.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQAStar.h"
#include "game/gameplay/BQPathSpawn.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQPath.h"
#include "game/gameplay/BQPathSegmentController.h"
#include "game/gameplay/BQVisiblePathController.h"
#include "game/gameplay/BQWaveManager.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class BQCommonObject;
class BQLevelDataCheck;
class BQMegaGenericSpawnerController;
class BQTarget;

class BQLayerEntities : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(BQLayerEntities)

    using UnitCondition = std::function<bool(BQUnit*)>;
    // A crowd candidate and the position of the crowd's centre unit.
    using CrowdCondition = std::function<bool(BQUnit*, const engine::Vec2&)>;
    using TowerCondition = std::function<bool(BQTower*)>;
    using CountCallback = std::function<void(int)>;
    // The damaged unit and the damage it took.
    using DamageCallback = std::function<void(BQUnit*, int)>;

    // Search types of findUnits: list order, fewest nodes to the exit first, random, most nodes to the exit
    // first, most current health, most full health.
    enum SearchType : int {
        kSearchNormal = 0,
        kSearchCloseToExit = 1,
        kSearchRandom = 2,
        kSearchFarFromExit = 3,
        kSearchMostHealth = 4,
        kSearchMostFullHealth = 5
    };

    ~BQLayerEntities() override;

    // --- Loading a level ---

    // Builds the level from its data file and the mode file of the current game mode, once, before the
    // first step. A level without either file, "paths" or "waves" loads nothing (logged); other missing
    // required keys are logged and left out.
    void loadLevel(int level);
    bool isLevelLoaded() const { return _levelLoaded; }
    // "level5_data.plist" for level 5.
    static std::string getLevelDataFileName(int level);
    // The mode file of game mode 0, 1 or 2 ("level5_campaign.plist", "_heroic", "_iron"); "" for other modes.
    static std::string getLevelModeFileName(int level, int gameMode);
    // ((int)(gems x multiplier) rounded down to a multiple of 5) / waves; 0 without waves. A multiplier that is
    // not finite and positive counts as 1.
    static int getGemsPerWave(int gems, float multiplier, int waves);
    int getDefaultTerrain() const { return _defaultTerrain; }
    const std::string& getBattleMusic() const { return _battleMusic; }
    const std::string& getPreBattleMusic() const { return _preBattleMusic; }
    const engine::ValueVector& getAmbienceSounds() const { return _ambienceSounds; }
    const engine::Value& getAchievementsOnWin() const { return _achievementsOnWin; }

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
    // The tower standing on the level's holder entry of that index (built, upgraded or sold since), or null.
    BQTower* getTowerOnHolder(int holderIndex) const;

    static constexpr float kDefaultPathWidth = 40.0f;
    // Consecutive path nodes lie about this far apart; node scans skip ahead by it.
    static constexpr float kNodeSpacing = 7.0f;

    // --- Units and towers by army; queries walk a copy, so their conditions and methods may add or remove
    // entities (those added are not visited). A candidate is an active, targetable unit outside its path's
    // protected margins. Queries missing their required condition or method log "ERROR: " and find nothing. ---

    // The player's list (army 1); army 3 both lists, player's first, then shuffled; any other army the enemies.
    engine::Vector<BQUnit*> getUnits(int army) const;
    const engine::Vector<BQUnit*>& getAlliedUnits() const { return _alliedUnits; }
    const engine::Vector<BQUnit*>& getEnemyUnits() const { return _enemyUnits; }
    // Candidates passing the conditions, chosen and ordered by the search type; maxCount 0 means no limit.
    // Types 4 and 5 give one unit at most, and so do types 1 and 3 with maxCount 1.
    engine::Vector<BQTarget*> findUnits(int army, int maxCount, int searchType,
                                        const UnitCondition& extraConditions) const;
    // Count candidates passing the conditions reach count (so count 0 is never reached).
    bool hasUnits(int army, int count, const UnitCondition& extraConditions) const;
    // Calls method on candidates until count of them answered true (0: on all), then onFinished (if set)
    // with that number.
    void findUnitsAndRunMethod(int army, int count, const UnitCondition& method,
                               const CountCallback& onFinished) const;
    // A candidate with at least count - 1 other candidates near it (as candidateConditions says), its target
    // placed at the crowd's mean position: the first such crowd, or with findLargest the largest (ties keep
    // the earlier). Null when no crowd is that big.
    BQTarget* findCrowdsOfUnits(int army, int count, bool findLargest, const UnitCondition& extraConditions,
                                const CrowdCondition& candidateConditions, bool shuffle) const;
    static void sortUnitsByMaxHealth(engine::Vector<BQUnit*>& units, bool ascending);
    engine::Vector<BQUnit*> getUnitsWithModifier(int army, const std::string& modifierKey) const;
    // The first active, targetable unit whose hit position lies in the range ellipse around the point.
    BQUnit* findUnitAtPosition(const engine::Vec2& point, int army, float range) const;
    // Operational towers of the army passing the conditions, up to maxCount (0: no limit).
    engine::Vector<BQTower*> findTowers(int army, int maxCount, bool shuffle,
                                        const TowerCondition& extraConditions) const;
    bool hasTowers(int army, int count, const TowerCondition& extraConditions) const;
    // Operational towers of the army, nearest to nearPoint first unless it is (0, 0), shuffled after that
    // when asked; method is called until count of them answered true (0: on all).
    void findTowersAndRunMethod(int army, int count, const engine::Vec2& nearPoint, const TowerCondition& method,
                                bool shuffle) const;
    // The first operational tower within range 80 of the point.
    BQTower* findTowerAtPosition(const engine::Vec2& point) const;
    // Damage (an inclusive draw between the two, none when damageMax is 0) and the modifier to the army's
    // active, targetable, living units whose floor lies in the range ellipse; flying units only when asked;
    // exploding kills for non-bosses when asked; at most maxTargets units (negative: no limit).
    void doAreaDamage(const engine::Vec2& center, int range, int damageMin, int damageMax, int damageType, int army,
                      bool explodeKills, const engine::Value& modifier, int maxTargets, int armorPenetration,
                      BQUnit* excludedUnit, bool includeFlying, const DamageCallback& onDamaged, int modifierLevel);
    // Every living unit of the army dies (rewarded); with includeSwapped also the opposite army's units that
    // carry a "swap_army" modifier.
    void killArmy(int army, bool includeSwapped);
    bool hasLivingEnemies() const;
    static int getOppositeArmy(int army);
    // Relation 2: both armies (3); 1: the same army; any other: the opposite.
    static int getTargetArmy(int army, int relation);

    // Into the list of its army, and (unless it has a parent) under the parent or this layer. Only units
    // are listed; an army other than 0 or 1 is logged.
    void addEntity(BQGameObject* object, engine::Node* parent);
    // Into the list of its army only.
    void registerEntity(BQGameObject* object);
    // Out of its army's list and out of its parent, with clean-up.
    void removeEntity(BQGameObject* object);
    // Into the list of the army the unit has now, out of the other.
    void refreshUnitArmy(BQUnit* unit);
    // Out of both armies' lists while it stays in the layer (a figure a scene keeps hidden).
    void unlistUnit(BQUnit* unit);
    void addTower(BQTower* tower);
    void removeTower(BQTower* tower);
    engine::Vector<BQTower*> getTowers() const { return _towers; }

    // --- Spawning: null, with "ERROR: ", when the factory makes no unit or the path position does not exist ---

    // A unit of the key at the position, added to the level; the spawn skill of that id started when asked.
    BQUnit* spawnUnit(const std::string& key, int army, const engine::Vec2& position, bool startSpawnSkill,
                      int walkDirection, const std::string& spawnSkillName, int level);
    // A unit walking the sub-path from the node (at the given position, or the node's when (0, 0)), heading
    // for the next node.
    BQUnit* spawnUnitOnPath(const BQPathSpawn& spawn);
    // The same, placed at the position, with its "spawn" skill and its entry skill started.
    BQUnit* spawnUnitAtPosition(const std::string& key, int pathIndex, int subPathIndex, int nodeIndex, int army,
                                const engine::Vec2& position, int walkDirection);
    // The hero at the level's hero position, moved 103 points right on a tutorial level already viewed.
    BQUnit* spawnHero(const std::string& heroKey, int army);
    BQUnit* getHero() const { return _hero; }
    const engine::Vec2& getHeroPosition() const { return _heroPosition; }
    void setHeroPosition(const engine::Vec2& position) { _heroPosition = position; }
    // Every path segment may take the unit in.
    void updatePathSegments(BQUnit* unit);
    // A "tutorial_enemy_glow" level object at each living enemy, added to the level.
    engine::Vector<BQCommonObject*> createTutorialEnemyGlows();

    // --- Objects by id, hero level factor ---

    // Retained until replaced under the same id or the layer goes.
    void registerObjectId(const std::string& id, engine::Node* object);
    // Null for an id never registered.
    engine::Node* getObjectById(const std::string& id) const;
    int getHeroStageLevel() const { return _heroStageLevel; }
    void setHeroStageLevel(int level) { _heroStageLevel = level; }
    // 1 at the level's hero stage level; below it the heroes' bottom multiplier of the distance, above it the
    // top one.
    float getHeroLevelFactor(int heroLevel) const;

    // --- The level's steps and events ---

    // The level's work of one fixed step (0.016667 s) and of one frame.
    void fixedUpdate(float dt);
    void frameUpdate(float dt);

    // Draw order is the frame step's: objects lower on the screen over those above, not the z order.
    void sortAllChildren() override {}

    // An enemy is still listed, a boss scene holds the victory, or an object waiting for "on_no_more_enemies"
    // still holds the level (it is sent to them here, once). The first call starts the end-game check.
    bool hasEnemiesLeft();
    // A boss scene armed for its trigger or playing keeps the level from being won until it lets go; a holder
    // counts once however often it holds.
    void holdVictory(const void* holder) { _victoryHolders.insert(holder); }
    void releaseVictory(const void* holder) { _victoryHolders.erase(holder); }
    bool isVictoryHeld() const { return !_victoryHolders.empty(); }
    // One run of the end-game check: it schedules the next on the check node, 0.03 s later while living
    // enemies come and go, and the final check 5 s after two runs in a row found none.
    void checkEndGameConditions();
    // The wave manager's current wave index + 1 (0 before the first wave), and the waves that count.
    int getCurrentWaveNumber() const;
    int getCountedWaves() const;

    // --- Waves and scripted spawners ---

    // A new wave manager (replacing the old one) over the "waves" list, telling the scene of each launch and
    // of the last wave out; then the custom spawner controller of "custom_spawners" as a child, with a
    // generic spawner controller registered as "group1".
    void loadWaves(const engine::ValueVector& waves, const engine::ValueMap& customSpawners);
    BQWaveManager* getWaveManager() const { return _waveManager.get(); }
    void setWaveManager(std::unique_ptr<BQWaveManager> manager) { _waveManager = std::move(manager); }
    BQMegaGenericSpawnerController* getCustomSpawnerController() const { return _customSpawners; }
    // Added as a child, so that it takes part in the fixed step; one set before leaves the layer.
    void setCustomSpawnerController(BQMegaGenericSpawnerController* controller);
    // Waves left out of the wave counter.
    void setUncountedWaves(int waves) { _uncountedWaves = waves; }
    // Launches the next wave and runs the custom spawners' event of its number; with no wave left, nothing.
    void startNextWave();
    // (countdown left, countdown elapsed) of the next wave; (0, 0) without waves.
    std::pair<float, float> getTimeToNextWave() const;
    // The next wave's enemies on the path with their counts.
    std::map<std::string, int> getWaveSpawnInfo(int pathIndex) const;
    void triggerSpawnerEvent(const std::string& name, bool stopFirst);
    void stopSpawners();

    // --- The arrows a selected wave flag shows along its path ---

    void createPathArrows(int pathIndex) { _visiblePaths.createArrows(pathIndex); }
    // At the load, once the paths are in: every path's arrows made ahead of the flags that place them.
    void preparePathArrows() { _visiblePaths.prepareArrows(_paths); }
    void showPathArrows(int pathIndex) { _visiblePaths.showArrows(pathIndex); }
    void hidePathArrows() { _visiblePaths.hideArrows(); }
    BQVisiblePathController& getVisiblePathController() { return _visiblePaths; }

    // Keeping the screen on waits for the first wave; letting it sleep always works.
    void setScreenAwake(bool awake);
    void playPreBattleMusic();
    // Stops the music playing, then plays the battle music when the level has one.
    void playBattleMusic();
    void stopMusic();
    // "on_level_start" to the objects that asked for it, in order.
    void sendLevelStart();
    // "on_wave" to the objects that asked for it, in order.
    void sendOnWave();
    // "on_no_more_enemies" to the objects that asked for it, in order; it counts as sent from then on.
    void sendNoMoreEnemies();
    bool isNoMoreEnemiesSent() const { return _noMoreEnemiesSent; }
    // The object leaves the level-event lists.
    void removeFromLevelEvents(BQGameObject* object);
    // Progress 1 to the level's win achievements (one id or a list), when it has any.
    void grantWinAchievements();
    const engine::Vector<BQGameObject*>& getOnWaveObjects() const { return _onWaveObjects; }
    const engine::Vector<BQGameObject*>& getOnNoMoreEnemiesObjects() const { return _onNoMoreEnemiesObjects; }
    const engine::Vector<BQGameObject*>& getOnLevelStartObjects() const { return _onLevelStartObjects; }

private:
    BQLayerEntities() = default;

    // Loading steps, in the order loadLevel runs them.
    void loadPaths(const engine::ValueVector& paths);
    void loadLevelWaves(const engine::ValueMap& modeFile, const BQLevelDataCheck& check);
    void loadHolders(const engine::ValueVector& holders, const engine::ValueVector& overrides);
    void fillHolderCaches();
    void loadObjects(const engine::ValueVector& objects);
    BQGameObject* loadUnitObject(const engine::ValueMap& entry);
    BQGameObject* loadLevelObject(const engine::ValueMap& entry);
    void loadDefenseFlags(const engine::ValueMap& entry, bool coilsUpgrade);
    void applyPathsScale(const engine::ValueMap& pathsScale);
    void loadBackground(const engine::ValueMap& backColor);

    void stepAmbienceSounds(float dt);
    // Descending by (y - height), so objects nearer the viewer are drawn last.
    void sortChildrenByDepth();
    void updateOffscreenIndicators();
    void startEndGameCheck();
    void finalEndGameCheck();
    // Runs the check (or the final check) on the check node after the delay.
    void scheduleEndGameCheck(float delay, bool final);

    void setPathsActive(const engine::ValueVector& pathIndices, bool active, const char* caller);
    engine::Vector<BQUnit*>& listOfArmy(int army) { return BQArmy::isPlayerSide(army) ? _alliedUnits : _enemyUnits; }
    // The unit made on the path at the node, its path position set and the segments told; null when either
    // fails.
    BQUnit* createUnitOnPath(const std::string& key, int pathIndex, int subPathIndex, int nodeIndex, int army,
                             const engine::Vec2& position, int gems, int walkDirection);
    static void startSpawnSkill(BQUnit* unit, const std::string& id);
    // The copy a query walks: getUnits of the army, shuffled when asked.
    engine::Vector<BQUnit*> queryList(int army, bool shuffle) const;
    // Operational towers of the army.
    engine::Vector<BQTower*> operationalTowers(int army) const;

    std::vector<std::shared_ptr<BQPath>> _paths;
    engine::Vector<BQTower*> _towers;
    engine::Vector<BQUnit*> _alliedUnits;
    engine::Vector<BQUnit*> _enemyUnits;
    // Also in the allied list.
    BQUnit* _hero = nullptr;
    engine::Vec2 _heroPosition;
    int _heroStageLevel = 0;
    // Retained, so that an object removed from its layer, or never added to one, cannot dangle here.
    std::map<std::string, engine::Node*> _objectsById;
    BQPathSegmentController _pathSegmentController;
    BQVisiblePathController _visiblePaths;
    engine::ValueMap _pathsWidth;
    engine::Vector<BQHolderCache*> _holderCaches;
    // The position of each loaded holder entry by its index.
    std::map<int, engine::Vec2> _holderPositions;
    BQAStar* _aStar = nullptr;
    bool _levelLoaded = false;
    int _defaultTerrain = 0;
    engine::ValueVector _ambienceSounds;
    std::string _battleMusic;
    // Retained while listed.
    engine::Vector<BQGameObject*> _onWaveObjects;
    engine::Vector<BQGameObject*> _onNoMoreEnemiesObjects;
    engine::Vector<BQGameObject*> _onLevelStartObjects;
    std::string _preBattleMusic;
    bool _noMoreEnemiesSent = false;
    std::set<const void*> _victoryHolders;
    // Set when a check found no living enemy; the next check finding none too starts the final check.
    bool _endCheckArmed = false;
    // Retained; a child of the gameplay scene, where the end-game check's delays run.
    engine::Node* _endGameCheckNode = nullptr;
    engine::Value _achievementsOnWin;
    std::unique_ptr<BQWaveManager> _waveManager;
    // A child of the layer.
    BQMegaGenericSpawnerController* _customSpawners = nullptr;
    int _uncountedWaves = 0;
};
