// BQLayerGUI: the level's screen-space interface layer: the heads-up display and the power controller, and
// the one place through which the level shows, hides, pauses and feeds them.
#pragma once

#include "engine/scene/Layer.h"

#include <string>

class BQGameHud;
class BQGameObject;
class BQPowerController;

class BQLayerGUI : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(BQLayerGUI)
    ~BQLayerGUI() override;

    // The layer with its HUD.
    bool init() override;

    virtual BQPowerController* getPowerController() const { return _powerController; }
    // Retains the new controller, releases the old one.
    virtual void setPowerController(BQPowerController* controller);
    void createPowerController();

    int getGold() const;
    void addGold(int amount);
    int getLives() const;
    void addLives(int delta);
    void setWaveText(const std::string& text);
    // The object the info panel shows (retained), or none; it hears that it was deselected, then the new one
    // that it was selected.
    void selectObject(BQGameObject* object);
    BQGameObject* getSelectedObject() const { return _selected; }
    // The HUD and the power buttons in, or out (out also empties the info panel).
    void showAll();
    void hideAll();
    void showHud();
    void pauseGUI();
    void resumeGUI();

    BQGameHud* getHud() const { return _hud; }

private:
    BQLayerGUI() = default;

    BQGameHud* _hud = nullptr;
    BQPowerController* _powerController = nullptr;
    BQGameObject* _selected = nullptr;
};
