// BQGameHud: the heads-up display of a level: the lives, gold and wave counters in the top-left corner.
#pragma once

#include "game/gameplay/BQGameObject.h"

#include <string>

namespace engine {
class Label;
}

class BQGameHud : public BQGameObject {
public:
    static BQGameHud* create();

    // Placed 100 points above its shown place, out of view, with the three labels.
    bool initEmpty() override;

    // Counters change without bound and show "%i".
    void addGold(int amount);
    void addLives(int delta);
    void setWaveText(const std::string& text);
    // Slides to the shown place in 0.25 s, eased out; a show while one runs does nothing.
    void show();
    // Slides from where it is to 100 points above the shown place in 0.2 s, eased in; a hide while one runs
    // does nothing.
    void hide();
    // The level's pause reaches what sits on the display (a boss stealing there, its effects, the gold label's
    // flashes); the display's own slide goes on, so that a hide or show started before still ends.
    void pauseContent();
    void resumeContent();
    // A slide runs; the last one started was a hide.
    bool isMoving() const { return _moving; }
    bool isHiding() const { return _hiding; }

    virtual int getGold() const { return _gold; }
    virtual void setGold(int gold) { _gold = gold; }
    virtual int getLives() const { return _lives; }
    virtual void setLives(int lives) { _lives = lives; }
    const engine::Vec2& getShownPosition() const { return _shownPosition; }
    engine::Label* getGoldLabel() const { return _goldLabel; }
    engine::Label* getLivesLabel() const { return _livesLabel; }
    engine::Label* getWaveLabel() const { return _waveLabel; }

private:
    int _gold = 0;
    int _lives = 0;
    engine::Label* _goldLabel = nullptr;
    engine::Label* _livesLabel = nullptr;
    engine::Label* _waveLabel = nullptr;
    engine::Vec2 _shownPosition;
    float _scale = 1.0f;
    bool _moving = false;
    bool _hiding = false;
};
