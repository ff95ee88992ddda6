// BQGameplayScene: the scene in which one level is played: its layer stack, the fixed-step game loop and the
// update lists of the level's objects, lives, victory, defeat and pausing, and the services through which
// everything in the level reaches the rest of it.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Geometry.h"
#include "engine/foundation/Vector.h"
#include "game/app/BQLevelFonts.h"
#include "game/app/BQScene.h"
#include "game/app/bqDataPath.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQSceneServices.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace engine {
class Layer;
class LayerGradient;
class Node;
class ParticleSystemQuad;
}

class BQAStar;
class BQCommonObject;
class BQGameMenuPause;
class BQHeroPortrait;
class BQLayerBackground;
class BQLayerDecals;
class BQLayerEntities;
class BQLayerGUI;
class BQLayerIngameGUI;
class BQLayerTop;
class BQModifier;
class BQNotificationTooltipBase;
class BQPath;
class BQTarget;
class BQTower;
class BQUnit;
class PanZoomLayer;
class SWCoverLayer;

class BQGameplayScene : public BQScene, public BQSceneServices {
public:
    // The fixed step: the float nearest 0.016667, not exactly 1/60.
    static constexpr float kFixedStep = 0.016667f;

    // Null when the scene cannot be initialised.
    static BQGameplayScene* create(int level, bool withLoadingLayer);
    ~BQGameplayScene() override;

    // Builds the layers and the level once the entry transition has finished.
    void onEnterTransitionDidFinish() override;
    // May come from the cloud's thread: both only queue their work for the main thread.
    void addCloudAlert() override;
    void addVersionAlert() override;

    virtual bool init(int level, bool withLoadingLayer);
    virtual bool isTutorialLevel() const { return _tutorialLevel; }
    virtual void setTutorialLevel(bool tutorial) { _tutorialLevel = tutorial; }
    // The open pause menu, not owned; the menu sets and clears it.
    virtual BQGameMenuPause* getPauseMenu() const { return _pauseMenu; }
    virtual void setPauseMenu(BQGameMenuPause* menu) { _pauseMenu = menu; }
    virtual BQNotificationTooltipBase* getNotificationTooltip() const { return _notificationTooltip; }
    virtual void setNotificationTooltip(BQNotificationTooltipBase* tooltip) { _notificationTooltip = tooltip; }
    // The comic being shown, not owned.
    virtual engine::Node* getComic() const { return _comic; }
    virtual void setComic(engine::Node* comic) { _comic = comic; }
    // The level's entry of the comics' settings (empty without one).
    const engine::ValueMap& getComicSettings() const { return _comicSettings; }
    virtual bool isGameOver() const { return _gameOver; }
    virtual void setGameOver(bool gameOver) { _gameOver = gameOver; }

    // --- The loop ---

    // The per-frame callback: the pre-step list, the fixed steps, the post-step list.
    void update(float dt) override;
    void preStepUpdate(float dt);
    // Steps of kFixedStep while the accumulator holds more than one; victory is tested before each.
    void fixedStepUpdate(float dt);
    void postStepUpdate(float dt);
    bool isGameRunning() const { return _running; }
    float getStepAccumulator() const { return _accumulator; }

    // Update lists; adding retains, removing releases. Objects with an update priority other than 0 go to the
    // priority list, stepped first, highest priority first.
    void addFrameUpdateObject(BQGameObject* object) override;
    void removeFrameUpdateObject(BQGameObject* object) override;
    void addFixedUpdateObject(BQGameObject* object) override;
    void removeFixedUpdateObject(BQGameObject* object) override;
    void addLateUpdateObject(BQGameObject* object) override;
    void removeLateUpdateObject(BQGameObject* object) override;
    const engine::Vector<BQGameObject*>& getPriorityFixedUpdateObjects() const { return _priorityFixedObjects; }
    const engine::Vector<BQGameObject*>& getFixedUpdateObjects() const { return _fixedObjects; }

    // Listeners are retained while listed.
    void addTargetListener(BQGameObject* object) override;
    void removeTargetListener(BQGameObject* object) override;
    const engine::Vector<BQGameObject*>& getTargetListeners() const { return _targetListeners; }
    // Every listener hears of it in order, then the entity layer drops it from its level-event lists, then
    // the touch target (and a quick menu open for it closes).
    void notifyTargetRemoved(BQGameObject* object) override;
    void registerEntity(BQGameObject* object) override;
    void removeEntity(BQGameObject* object) override;
    // Hides the range circles and the markers, then opens the quick menu for the owner.
    void showQuickMenu(BQGameObject* owner, const engine::Vec2& position, const engine::ValueMap& items) override;

    // --- Waves and scripted spawners ---

    void startNextWave() override;
    // Every wave flag becomes inactive (a wave was launched).
    void disableWaveFlags() override;
    // The current wave's number from 1; 0 before the first wave.
    int getCurrentWaveNumber() const;
    bool isCurrentWaveFinished() const;
    // The wave manager runs again, or stops, where it was.
    void startWaves();
    void stopWaves();
    // Drops the next wave's pending flag delay or countdown.
    void cancelWaveCountdown();
    // The wave (from 1) a boss scene opens its fight with comes at once, its countdown dropped, unless it has
    // come already (on its timer, or called early); a level without it fights with no wave, logged as a
    // warning. Answers whether it was launched.
    bool startFightWave(int wave);
    // A boss scene armed for its trigger or playing keeps the level from being won until it lets go.
    void holdVictory(const void* holder);
    void releaseVictory(const void* holder);
    // The custom spawner controller drops its pending entries and queued spawns.
    void stopSpawnerController();
    void triggerSpawnerEvent(const std::string& name, bool stopFirst);
    // The player called the next wave early: the seconds left of the countdown, rounded, bring
    // ceiling(multiplier x seconds) gold and shorten every power's cooldown by as many seconds; answers the
    // gold, 0 (and nothing else) below 1 s.
    int rewardEarlyCall();

    // --- Wave flags ---

    // One flag per entry, in path order, from its "position", "pointPosition" and "waves_no_show".
    void addWaveFlags(const engine::ValueVector& flags);
    // The flag of every path the next wave sends enemies on takes them and shows for the duration; a path
    // without a flag is skipped (logged once per path).
    void showWaveFlags(float duration);
    // Every flag is dismissed (the wave was called).
    void resetWaveFlagTimers();
    // Every flag is deselected.
    void hideWaveFlags();
    // Every flag visible, active and glowing, for a tutorial step.
    void showAllWaveFlags();
    // What a second tap on the shown flag does, on the first active flag: the early-call reward, the next
    // wave, the flags dismissed. Refused, logged, when no flag is active.
    bool callWaveEarly();

    // --- Level life ---

    // The level begins: the tutorial on a tutorial level not yet viewed, else the interface slides in.
    void startLevel();
    // The level's first wave is still to come and brings no unit on any path (its subwaves left out at load).
    bool isFirstWaveWithoutUnits() const;
    void setIntroCutscene(bool introCutscene) { _introCutscene = introCutscene; }
    // Adds delta to the lives; at fewer than 1 (or forced) the level is lost and the defeat menu comes
    // after the delay. Nothing once the level is lost or won.
    void updateLives(int delta, float delay, bool forceDefeat);
    // Records the result, counts the victory and shows the end menu; nothing once the level is over.
    void onVictory();
    void showVictoryMenu();
    // 3 from 18 lives up, 1 below 6, else 2.
    int getStarsForLives() const;
    void setLastWaveLaunched() { _lastWaveLaunched = true; }
    bool isLastWaveLaunched() const { return _lastWaveLaunched; }
    // "current/total" on the HUD, the current wave never above the total.
    void refreshWaveCounter();
    // A tutorial step may refuse both unless forced.
    void pauseGame(bool force, bool pauseGUI);
    void resumeGame(bool force);
    // Nothing while a menu, tooltip, comic or cover is up, or once the level is over.
    void showPauseMenu();

    // --- What level loading hands the scene ---

    int getSouls() const { return _souls; }
    void setSouls(int souls) { _souls = souls; }
    // Kept and added to the scene at z -1, behind the map; one set before leaves the scene.
    void setBackgroundGradient(engine::LayerGradient* gradient);
    engine::LayerGradient* getBackgroundGradient() const { return _backgroundGradient; }
    // At the first wave every power becomes usable; on the tutorial level single powers open wave by wave.
    void refreshPowers();
    void notifyPowersOfWave(const std::string& powerKey);

    // --- Layers ---

    int getLevel() const { return _level; }
    // {"level": the level number}, to load the level again.
    engine::ValueMap getLevelParams() const;
    int getLevelGems() const { return _levelGems; }
    void addLevelGems(int gems) { _levelGems += gems; }
    int getGemsPerWave() const override { return _gemsPerWave; }
    void setGemsPerWave(int gems) { _gemsPerWave = gems; }
    float getEarlyCallGoldMultiplier() const { return _earlyCallGoldMultiplier; }
    engine::Layer* getMapContentLayer() const { return _mapContent; }
    BQLayerBackground* getBackgroundLayer() const { return _background; }
    BQLayerDecals* getDecalsLayer() const { return _decals; }
    BQLayerEntities* getEntitiesLayer() const { return _entities; }
    // The fonts the level's labels will ask for, prepared at its load and held while it lives.
    BQLevelFonts& getLevelFonts() { return _levelFonts; }
    BQLayerTop* getTopLayer() const { return _top; }
    BQLayerIngameGUI* getIngameGUILayer() const { return _ingameGUI; }
    BQLayerGUI* getGUILayer() const { return _gui; }
    PanZoomLayer* getCamera() const { return _camera; }
    // A layer by its settings name: "gameplay", "background", "decals", "entities" (or ""), "top" or
    // "bullets", "gui"; null for any other name and before the layers exist.
    engine::Node* getLayerByName(const std::string& name) const;
    // The map content layer's point in world coordinates.
    engine::Vec2 convertMapToWorld(const engine::Vec2& point) const;
    // The background's size; (0, 0) before the layers exist.
    engine::Size getBackgroundSize() const;

    // --- Level objects on the layers their settings name ("layer") ---

    // Added to its "layer", the entity layer when the settings name none.
    BQCommonObject* addCommonObject(const engine::ValueMap& settings, const engine::Vec2& position);
    // With a target and a source unit; added only when the settings name a layer.
    BQCommonObject* addCommonObject(const engine::ValueMap& settings, const engine::Vec2& position,
                                    BQTarget* target, BQUnit* unit);
    // One object per position, each moved on both axes by 0 or plus or minus the spread.
    engine::Vector<BQCommonObject*> addCommonObjectsScattered(const engine::ValueMap& settings,
                                                              const std::vector<engine::Vec2>& positions,
                                                              int spread);
    // The commons entry of the key at level 1, on the top layer or on the decals.
    BQCommonObject* addCommonObjectToTop(const engine::Vec2& position, const std::string& key);
    BQCommonObject* addCommonObjectToDecals(const engine::Vec2& position, const std::string& key);

    // --- Snow ---

    // Seconds of snowfall simulated at once when the snow is made.
    static constexpr float kSnowPreRun = 5.0f;
    // Builds the particle system of the settings, keeps it (replacing one made before) and adds it to the top
    // layer at z 1, already falling for kSnowPreRun; nothing when the settings make no system.
    void createSnowParticles(const engine::ValueMap& settings);
    engine::ParticleSystemQuad* getSnowParticles() const { return _snowParticles; }

    // --- Markers, selection, cover ---

    // Hides the range circles and clears the markers.
    void hideIndicators();
    // Removes every marker (a marker may take itself off the list meanwhile), then empties the list.
    void clearShowAffected();
    void addShowAffected(BQModifier* marker);
    void removeShowAffected(BQModifier* marker);
    const engine::Vector<BQModifier*>& getShowAffected() const { return _showAffected; }
    // Drops the camera's touches, closes the quick menu, empties the info panel and clears the touch target.
    void deselectAll();
    // A transparent cover over the interface layer, kept until removed.
    void addCoverLayer();
    void removeCoverLayer();
    SWCoverLayer* getCoverLayer() const { return _coverLayer; }

    // --- The entity layer's lists, queries and spawning ---

    void addEntity(BQGameObject* object, engine::Node* parent = nullptr);
    void refreshUnitArmy(BQUnit* unit);
    void unlistUnit(BQUnit* unit);
    void addToEntities(engine::Node* node, int zOrder);
    BQUnit* spawnUnit(const std::string& key, int army, const engine::Vec2& position, bool startSpawnSkill,
                      int walkDirection, const std::string& spawnSkillName, int level);
    BQUnit* spawnUnitOnPath(const BQPathSpawn& spawn) override;
    BQUnit* spawnUnitAtPosition(const std::string& key, int pathIndex, int subPathIndex, int nodeIndex, int army,
                                const engine::Vec2& position, int walkDirection) override;
    engine::Vector<BQUnit*> getUnits(int army) const;
    engine::Vector<BQTarget*> findUnits(int army, int maxCount, int searchType,
                                        const std::function<bool(BQUnit*)>& extraConditions) const;
    bool hasUnits(int army, int count, const std::function<bool(BQUnit*)>& extraConditions) const;
    void findUnitsAndRunMethod(int army, int count, const std::function<bool(BQUnit*)>& method,
                               const std::function<void(int)>& onFinished) const;
    BQTarget* findCrowdsOfUnits(int army, int count, bool findLargest,
                                const std::function<bool(BQUnit*)>& extraConditions,
                                const std::function<bool(BQUnit*, const engine::Vec2&)>& candidateConditions,
                                bool shuffle) const;
    engine::Vector<BQTower*> findTowers(int army, int maxCount, bool shuffle,
                                        const std::function<bool(BQTower*)>& extraConditions) const;
    bool hasTowers(int army, int count, const std::function<bool(BQTower*)>& extraConditions) const;
    void findTowersAndRunMethod(int army, int count, const engine::Vec2& nearPoint,
                                const std::function<bool(BQTower*)>& method, bool shuffle) const;
    void addTower(BQTower* tower);
    void removeTower(BQTower* tower);
    engine::Vector<BQTower*> getTowers() const;
    // By the maximum health of each target's unit (targets without one count as 0), ascending or not.
    static void sortTargetsByMaxHealth(engine::Vector<BQTarget*>& targets, bool ascending);
    BQUnit* findUnitAt(const engine::Vec2& point, int army, float range) const;
    BQTower* findTowerAt(const engine::Vec2& point) const;
    void doAreaDamage(const engine::Vec2& center, int range, int damageMin, int damageMax, int damageType, int army,
                      bool explodeKills, const engine::Value& modifier, int maxTargets, int armorPenetration,
                      BQUnit* excludedUnit, bool includeFlying,
                      const std::function<void(BQUnit*, int)>& onDamaged, int modifierLevel);
    // No explosions, modifier, exclusion or flying units; no limit of targets.
    void doAreaDamageSimple(const engine::Vec2& center, int range, int damageMin, int damageMax, int damageType,
                            int army);
    void killArmy(int army, bool includeSwapped);
    bool hasLivingEnemies() const;
    static int getOppositeArmy(int army);
    static int getTargetArmy(int army, int relation);
    bool isValidPosition(const engine::Vec2& /*point*/) const { return true; }
    BQUnit* getHero() const;
    float getHeroLevelFactor(int heroLevel) const;
    engine::Node* getObjectById(const std::string& id) const;
    void stopMusic();
    engine::Vector<BQCommonObject*> addTutorialEnemyGlows();

    // --- Paths, segments and the grid ---

    std::shared_ptr<BQPath> getPath(int pathIndex) const;
    engine::Vec2 getPathNodePosition(int pathIndex, int subPathIndex, int nodeIndex) const;
    bqDataPath findNearestPathNode(const engine::Vec2& point, float range, bool reverse, int trackNearest,
                                   bool ignoreIllegal, bool allowSecondary) const;
    std::vector<bqDataPath> findNearestPathNodes(const engine::Vec2& point, float range, bool reverse,
                                                 int trackNearest, int maxResults, bool ignoreIllegal,
                                                 bool allowSecondary) const;
    bqDataPath findNearestNodeOnPath(const engine::Vec2& point, int pathIndex, float range, bool reverse,
                                     int trackNearest, bool ignoreIllegal, bqDataPath& nearest, bool& nearestFound,
                                     bool allowSecondary) const;
    // Every legal node one by one: the first within range, else the nearest seen.
    bqDataPath findNearestPathPosition(const engine::Vec2& point, float range, bool reverse, int trackNearest,
                                       bool allowSecondary) const;
    bool isPathNodeIllegal(int pathIndex, int nodeIndex, bool allowSecondary) const;
    bool isPositionOnPath(const engine::Vec2& point) const;
    void advancePathNode(bqDataPath& position, int steps) const;
    engine::Vec2 getRandomPathPosition() const;
    bqDataPath getRandomPathNode() const;
    std::vector<bqDataPath> findFreeNodesAround(int count, int step, int pathIndex, int nodeIndex, int firstOffset,
                                                int largestOffset, bool allowSecondary) const;
    void activatePaths(const engine::ValueVector& pathIndices);
    bool isInIllegalSegment(int pathIndex, int nodeIndex) const;
    // Every path segment may take the unit in.
    void updatePathSegments(BQUnit* unit);
    // The grid cell under the point has terrain of the mask.
    bool isTerrainAt(const engine::Vec2& point, int terrainMask) const;
    BQAStar* getAStar() const;

    // --- The interface layers ---

    void addToGUI(engine::Node* node, int zOrder);
    void addToTop(engine::Node* node, int zOrder);
    void addToDecals(engine::Node* node, int zOrder = 0);
    void showGUI();
    void hideGUI();
    void showHud();
    void showPauseButton();
    void showHeroAndPowers();
    void hideHeroAndPowers();
    // A boss's health bar into the interface, shown at once when asked.
    void addBossHealthBar(engine::Node* bar, bool show);
    // The bar of a boss that leaves the level goes with it.
    void removeBossHealthBar(engine::Node* bar);
    // The hero's portrait into the interface; the tutorial shuts and opens its door.
    void setHeroPortrait(BQHeroPortrait* portrait);
    void lockHeroPortrait();
    void unlockHeroPortrait(const engine::Vec2& movePoint);
    int getGold() const;
    void addGold(int gold);
    // The object shown in the info panel, or none.
    void selectObject(BQGameObject* object);
    void hideQuickMenu();
    void hideQuickMenuItem(const std::string& keepKey);
    // The quick menu's item at the ring position glows and every other is locked (the tutorial's focus).
    void focusQuickMenuItem(int ringPosition);
    BQGameObject* getQuickMenuOwner() const;
    // What the quick menu does when the player confirms an item of the built tower on the level's holder of
    // that index: the price is the one the tower quotes (or the item's "override_cost"); refused (false, and a
    // log line) when no unblocked item offers the action, the tower does not allow it now or gold is short.
    bool confirmTowerAction(int holderIndex, const std::string& actionType, const std::string& actionKey);
    void showRange(const engine::Vec2& position, int range);
    void showRallyRange(const engine::Vec2& position, int range);
    void showRangeOfKind(const engine::Vec2& position, int range, const std::string& kind);

    // --- The camera ---

    // At once with a duration of 0, else eased.
    void moveCameraTo(const engine::Vec2& position, float duration);
    void moveCameraBy(const engine::Vec2& offset, float duration);
    void zoomCameraTo(bool stopRunning, float scale, float duration);
    engine::Vec2 getCameraPosition() const;
    // The camera ignores touches (dropping those it tracks) until unlocked.
    void lockCamera();
    void unlockCamera();
    void setPanBounds(const engine::Rect& bounds);

protected:
    BQGameplayScene();

private:
    void buildLayers();
    // What the level shows later and would otherwise make in a step of play: the end menus' fonts and flash
    // program, the achievement banners' fonts, and on a tutorial level what its tutorial shows.
    void prepareFirstUses();
    // Reads the level's comics; the intro comic shows when the level came through the doors in the campaign.
    bool addIntroComic();
    void onBackKey();
    void showVersionAlert();
    void showCloudAlert();
    void onAnimationFrame(void* userData);
    // The global configuration's counter + 1 (a missing one counts as 0).
    void incrementCounter(const char* key);
    void stepObjects(const engine::Vector<BQGameObject*>& list, float dt, void (BQGameObject::*step)(float));
    // Into the layer; without one the object is logged and cleaned up (null).
    BQCommonObject* placeCommonObject(BQCommonObject* object, engine::Node* layer, int zOrder, const char* caller);

    int _level = 0;
    engine::Layer* _mapContent = nullptr;
    BQLayerBackground* _background = nullptr;
    BQLayerDecals* _decals = nullptr;
    BQLayerEntities* _entities = nullptr;
    BQLevelFonts _levelFonts;
    BQLayerTop* _top = nullptr;
    BQLayerIngameGUI* _ingameGUI = nullptr;
    BQLayerGUI* _gui = nullptr;
    PanZoomLayer* _camera = nullptr;

    float _accumulator = 0.0f;
    bool _lastWaveLaunched = false;
    bool _running = false;
    bool _gameOver = false;
    bool _tutorialLevel = false;
    float _earlyCallGoldMultiplier = 1.0f;
    int _gemsPerWave = 0;
    int _levelGems = 0;
    bool _introAllowed = false;
    bool _introCutscene = false;
    engine::ValueMap _comicSettings;
    int _souls = 0;
    engine::LayerGradient* _backgroundGradient = nullptr;
    BQGameMenuPause* _pauseMenu = nullptr;
    BQNotificationTooltipBase* _notificationTooltip = nullptr;
    engine::Node* _comic = nullptr;
    SWCoverLayer* _coverLayer = nullptr;

    // Paths the next wave used that had no flag, already reported.
    std::set<int> _pathsWithoutFlag;
    engine::Vector<BQModifier*> _showAffected;
    engine::Vector<BQGameObject*> _targetListeners;
    engine::Vector<BQGameObject*> _fixedObjects;
    engine::Vector<BQGameObject*> _priorityFixedObjects;
    engine::Vector<BQGameObject*> _frameObjects;
    engine::Vector<BQGameObject*> _lateObjects;
    // Retained.
    engine::ParticleSystemQuad* _snowParticles = nullptr;
};
