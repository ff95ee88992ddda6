// BQGamePause: the level's pause button in the top-right corner of the safe area, which opens the pause menu.
#pragma once

#include "game/gameplay/BQGameObject.h"

namespace engine {
class Event;
class Touch;
}

class BQGamePause : public BQGameObject {
public:
    static BQGamePause* create();

    // Placed 100 points above its shown place, out of view, listening for touches.
    bool initEmpty() override;

    // Slides to the shown place in 0.25 s, eased out; a show while one runs does nothing.
    void show();
    // Slides to 75 points above the shown place in 0.2 s, eased in; a hide while one runs does nothing.
    void hide();

    // Only a touch on the button (widened by 5 points) while it is not sliding is taken.
    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    // Also for a cancelled touch: on the button it opens the pause menu.
    void onTouchEnded(engine::Touch* touch, engine::Event* event);

    const engine::Vec2& getShownPosition() const { return _shownPosition; }
    float getBaseScale() const { return _scale; }
    bool isShowing() const { return _showing; }
    bool isHiding() const { return _hiding; }

private:
    bool isHit(engine::Touch* touch, engine::Event* event);

    float _scale = 1.0f;
    engine::Vec2 _shownPosition;
    bool _showing = false;
    bool _hiding = false;
};
