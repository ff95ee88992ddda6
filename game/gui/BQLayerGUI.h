// BQLayerGUI: the level's screen-space interface layer: the heads-up display, the pause button, the info
// panel, the hero portrait, the boss's health bar and the power controller, and the one place through which
// the level shows, hides, pauses and feeds them.
#pragma once

#include "engine/scene/Layer.h"

#include <string>

class BQGameHud;
class BQGameInfo;
class BQGameObject;
class BQGamePause;
class BQHeroPortrait;
class BQPowerController;

class BQLayerGUI : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(BQLayerGUI)
    ~BQLayerGUI() override;

    // The layer with its HUD, pause button and info panel, all out of view.
    bool init() override;
    void update(float /*dt*/) override {}

    virtual BQPowerController* getPowerController() const { return _powerController; }
    // Retains the new controller, releases the old one.
    virtual void setPowerController(BQPowerController* controller);
    void createPowerController();
    // Every power's remaining cooldown shortened by the seconds.
    void reducePowerCooldowns(int seconds);

    int getGold() const;
    void addGold(int amount);
    int getLives() const;
    void addLives(int delta);
    void setWaveText(const std::string& text);
    // The object the info panel shows, or none; it hears that it was deselected, then the new one (the same
    // one again, too) that it was selected.
    void selectObject(BQGameObject* object);
    BQGameObject* getSelectedObject() const;

    // The hero's portrait, added to the layer; the layer slides and pauses the last one given.
    void setHeroPortrait(BQHeroPortrait* portrait);
    BQHeroPortrait* getHeroPortrait() const { return _heroPortrait; }
    // The tutorial shuts the portrait's door and opens it, sending the hero to the point.
    void lockHeroPortrait();
    void unlockHeroPortrait(const engine::Vec2& movePoint);

    // The boss's bar, added to the layer; it shows 100 points below where it was made, at once when asked.
    void setHealthBarBoss(engine::Node* bar, bool show);
    // The bar leaves the interface (its boss has left the level); when it was the one shown, no bar shows.
    void removeHealthBarBoss(engine::Node* bar);
    engine::Node* getHealthBarBoss() const { return _bossBar; }
    const engine::Vec2& getHealthBarBossShownPosition() const { return _bossBarShownPosition; }
    // Slides in over 0.25 s, out to 100 points above over 0.2 s; nothing without a bar or while the same
    // slide runs.
    void showHealthBarBoss();
    void hideHealthBarBoss();

    // In this order: HUD, pause button, boss bar, hero portrait, the two power buttons, the notification
    // buttons.
    void showAll();
    // In this order: HUD, pause button, hero portrait, boss bar, the selection dropped, the two power
    // buttons, the notification buttons.
    void hideAll();
    void showHeroAndPowers();
    // The selection is dropped as well.
    void hideHeroAndPowers();
    void showHud();
    void showPauseButton();
    // The hero portrait and the power buttons stop and go on with the level.
    void pauseGUI();
    void resumeGUI();

    BQGameHud* getHud() const { return _hud; }
    // Cutscenes may overlap: they count themselves in and out, so that one cover stays up while any runs and
    // the interface comes back with the last. Each answers the count after it.
    int addRunningCutscene() { return ++_runningCutscenes; }
    int removeRunningCutscene() { return _runningCutscenes > 0 ? --_runningCutscenes : 0; }
    int getRunningCutscenes() const { return _runningCutscenes; }
    BQGamePause* getPauseButton() const { return _pauseButton; }
    BQGameInfo* getInfoPanel() const { return _info; }

private:
    BQLayerGUI() = default;

    BQGameHud* _hud = nullptr;
    BQGamePause* _pauseButton = nullptr;
    BQPowerController* _powerController = nullptr;
    BQGameInfo* _info = nullptr;
    BQHeroPortrait* _heroPortrait = nullptr;
    engine::Node* _bossBar = nullptr;
    engine::Vec2 _bossBarShownPosition;
    bool _bossBarShowing = false;
    bool _bossBarHiding = false;
    int _runningCutscenes = 0;
};
