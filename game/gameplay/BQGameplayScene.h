// BQGameplayScene: the scene in which one level is played: its layer stack, the fixed-step game loop and the
// update lists of the level's objects, lives, victory, defeat and pausing.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "game/app/BQScene.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQSceneServices.h"

namespace engine {
class Layer;
class Node;
}

class BQGameMenuPause;
class BQLayerBackground;
class BQLayerDecals;
class BQLayerEntities;
class BQLayerGUI;
class BQLayerIngameGUI;
class BQLayerTop;
class BQNotificationTooltipBase;
class PanZoomLayer;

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

    void addTargetListener(BQGameObject* object) override;
    void removeTargetListener(BQGameObject* object) override;
    const engine::Vector<BQGameObject*>& getTargetListeners() const { return _targetListeners; }
    // Every listener hears of it in order, then the touch target.
    void notifyTargetRemoved(BQGameObject* object) override;
    void registerEntity(BQGameObject* object) override;
    void removeEntity(BQGameObject* object) override;
    void showQuickMenu(BQGameObject* owner, const engine::Vec2& position, const engine::ValueMap& items) override;

    // --- Level life ---

    // The level begins: the tutorial on a tutorial level not yet viewed, else the interface slides in.
    void startLevel();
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

    // --- Layers and the services this scene has so far ---

    int getLevel() const { return _level; }
    int getLevelGems() const { return _levelGems; }
    void addLevelGems(int gems) { _levelGems += gems; }
    float getEarlyCallGoldMultiplier() const { return _earlyCallGoldMultiplier; }
    engine::Layer* getMapContentLayer() const { return _mapContent; }
    BQLayerBackground* getBackgroundLayer() const { return _background; }
    BQLayerDecals* getDecalsLayer() const { return _decals; }
    BQLayerEntities* getEntitiesLayer() const { return _entities; }
    BQLayerTop* getTopLayer() const { return _top; }
    BQLayerIngameGUI* getIngameGUILayer() const { return _ingameGUI; }
    BQLayerGUI* getGUILayer() const { return _gui; }
    PanZoomLayer* getCamera() const { return _camera; }
    engine::Node* getCoverLayer() const { return _coverLayer; }
    void addToGUI(engine::Node* node, int zOrder);
    void addToTop(engine::Node* node, int zOrder);
    void showGUI();
    void hideGUI();
    int getGold() const;
    void addGold(int gold);
    void moveCameraTo(const engine::Vec2& position, float duration);
    // Drops the camera's touches, clears the touch target.
    void deselectAll();
    // Hides the range circles.
    void hideIndicators();
    void hideQuickMenu() {}

protected:
    BQGameplayScene();

private:
    void buildLayers();
    void onBackKey();
    void showVersionAlert();
    void showCloudAlert();
    void onAnimationFrame(void* userData);
    // The global configuration's counter + 1 (a missing one counts as 0).
    void incrementCounter(const char* key);
    void stepObjects(const engine::Vector<BQGameObject*>& list, float dt, void (BQGameObject::*step)(float));

    int _level = 0;
    engine::Layer* _mapContent = nullptr;
    BQLayerBackground* _background = nullptr;
    BQLayerDecals* _decals = nullptr;
    BQLayerEntities* _entities = nullptr;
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
    BQGameMenuPause* _pauseMenu = nullptr;
    BQNotificationTooltipBase* _notificationTooltip = nullptr;
    engine::Node* _comic = nullptr;
    engine::Node* _coverLayer = nullptr;

    engine::Vector<BQGameObject*> _targetListeners;
    engine::Vector<BQGameObject*> _fixedObjects;
    engine::Vector<BQGameObject*> _priorityFixedObjects;
    engine::Vector<BQGameObject*> _frameObjects;
    engine::Vector<BQGameObject*> _lateObjects;
};
