// BQWaveFlag: the flag at a path's entrance before a wave: it counts down to the wave, tells what comes on its
// path, and calls the wave early on a second tap.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/gameplay/BQGameObject.h"

#include <map>
#include <string>
#include <vector>

namespace engine {
class EventListenerTouchOneByOne;
class ProgressTimer;
class Sprite;
}

class BQUITooltip;

class BQWaveFlag : public BQGameObject {
public:
    // Null when the flag cannot be made.
    static BQWaveFlag* create();

    BQWaveFlag();
    ~BQWaveFlag() override;

    // Hidden and inactive, with its direction arrow, flying mark, countdown ring, pulse, glow, touch listener
    // and off-screen alert.
    bool init() override;

    virtual bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    virtual BQGameObject* getAlert() const { return _alert; }
    // Retains the new alert, then releases the old one.
    virtual void setAlert(BQGameObject* alert);
    virtual BQGameObject* getAlertArrow() const { return _alertArrow; }
    virtual void setAlertArrow(BQGameObject* arrow) { _alertArrow = arrow; }

    // The waves it is not shown for (counted from 1), its place, and the point its arrow turns towards.
    void setup(const engine::ValueVector& hiddenWaves, const engine::Vec2& position, const engine::Vec2& directionPoint);
    // The coming wave's enemies on its path; the tooltip follows, and the path's arrows are made.
    void setWaveData(const std::map<std::string, int>& enemies, int pathIndex);
    // While the level loads, for the enemies the flag's first showing lists: a tooltip with those texts, off the
    // scene, so that its fonts and letters are drawn into their atlases behind the loading picture and not when
    // the first wave's flags come. Kept until the flag's own tooltip holds them.
    void prepareTooltip(const std::map<std::string, int>& enemies);
    // Shows and counts down over the duration, then dismisses itself; a duration of 0 keeps the ring full and
    // never ends. Nothing for a wave it is hidden for.
    void show(float duration);
    // The countdown is over or the wave was called: inactive, deselected, grown and faded out.
    void dismiss();
    // The selection ends; the countdown goes on.
    void deselect();
    // What the second tap does: the early-call reward (its gold shown at the point when there is any), the next
    // wave, every flag dismissed, the tutorial told.
    void callWave(const engine::Vec2& feedbackPosition);
    void setActive(bool active) { _active = active; }
    bool isActive() const { return _active; }
    bool isFlagSelected() const { return _flagSelected; }
    void setGlowVisible(bool visible);

    // Any enemy of the map is a flying unit.
    bool hasFlyingEnemies() const;
    // "title_text", "main_text" (the enemies listed) and "bottom_text" from the "tooltip_wave" settings.
    engine::ValueMap buildTooltipTexts() const;
    engine::ValueMap buildTooltipTexts(const std::map<std::string, int>& enemies) const;
    // The flag's point in the interface layer, moved 145 points towards the middle horizontally and 82 points
    // vertically.
    engine::Vec2 getTooltipPosition() const;
    void updateTooltip();
    // An endless pulse between 1.1 and 0.9.
    void runPulse();

    // After the fixed steps: the off-screen alert follows the flag while it is active and outside the screen.
    void lateUpdate(float dt) override;

    const std::vector<int>& getHiddenWaves() const { return _hiddenWaves; }
    const std::map<std::string, int>& getEnemies() const { return _enemies; }
    int getPathIndex() const { return _pathIndex; }
    BQUITooltip* getTooltip() const { return _tooltip; }
    float getTooltipScale() const { return _tooltipScale; }
    engine::ProgressTimer* getCountdownRing() const { return _ring; }
    engine::Sprite* getDirectionArrow() const { return _directionArrow; }
    engine::Sprite* getFlyingMark() const { return _flyingMark; }
    engine::Sprite* getGlow() const { return _glow; }
    engine::EventListenerTouchOneByOne* getTouchListener() const { return _touchListener; }

private:
    // The flag's position in the interface layer's space, where its tooltip and alert live.
    engine::Vec2 getPositionInInterface() const;
    // A hidden tooltip of the wave style with the texts.
    BQUITooltip* makeTooltip(const engine::ValueMap& texts, const engine::Vec2& position,
                             const engine::Vec2& arrowTarget) const;

    engine::EventListenerTouchOneByOne* _touchListener = nullptr;
    BQGameObject* _alert = nullptr;
    // A child of the alert.
    BQGameObject* _alertArrow = nullptr;
    bool _active = false;
    bool _flagSelected = false;
    std::map<std::string, int> _enemies;
    engine::ProgressTimer* _ring = nullptr;
    engine::Sprite* _directionArrow = nullptr;
    engine::Sprite* _flyingMark = nullptr;
    // Retained: it lives in the interface layer.
    BQUITooltip* _tooltip = nullptr;
    // Retained, never in the scene: prepareTooltip's.
    BQUITooltip* _preparedTooltip = nullptr;
    float _tooltipScale = 1.0f;
    engine::Sprite* _glow = nullptr;
    std::vector<int> _hiddenWaves;
    int _pathIndex = -1;
};
