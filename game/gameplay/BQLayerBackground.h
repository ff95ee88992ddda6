// BQLayerBackground: the stage picture under the level, and the taps that land on the map itself.
#pragma once

#include "engine/scene/Layer.h"

#include <vector>

namespace engine {
class EventListenerTouchAllAtOnce;
class Sprite;
}

class BQLayerBackground : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(BQLayerBackground)
    ~BQLayerBackground() override;

    // The stage frame of the running level ("Stage_%d.png") at the origin, and the tap listener.
    bool init() override;
    // A tap hands its map point to the touch target; a tap nobody waited for deselects everything.
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesCancelled(const std::vector<engine::Touch*>& touches, engine::Event* event) override;

    // Set by the camera while a touch pans the map, so that lifting it is no tap.
    void setDragged(bool dragged) { _dragged = dragged; }
    bool isDragged() const { return _dragged; }
    // Null when the stage frame is missing.
    engine::Sprite* getStageSprite() const { return _stage; }

private:
    BQLayerBackground() = default;

    engine::EventListenerTouchAllAtOnce* _listener = nullptr;
    engine::Sprite* _stage = nullptr;
    bool _dragged = false;
};
