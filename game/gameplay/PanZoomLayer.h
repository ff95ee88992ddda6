// PanZoomLayer: the camera of the level and of the world map, a transparent layer that pans its content with
// one finger (with a fling), pinch-zooms it with two and keeps every position inside its pan bounds.
#pragma once

#include "engine/foundation/Geometry.h"
#include "engine/foundation/Touch.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "engine/scene/Layer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class EventListenerTouchAllAtOnce;
}

class PanZoomLayer : public engine::LayerColor {
public:
    ENGINE_CREATE_FUNC(PanZoomLayer)

    bool init() override;
    void onEnter() override;
    void onExit() override;
    // The fling: slows while a finger rests, glides and decays while none does; skipped in slow frames.
    void update(float dt) override;
    void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesCancelled(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    // Move actions come through here: z as given, x and y clamped.
    void setPosition3D(const engine::Vec3& position) override;
    // Every scale setter keeps the scale within its limits, applies it to both axes and re-clamps the position.
    void setScale(float scale) override;
    void setScaleX(float scale) override;
    void setScaleY(float scale) override;

    // Sets the position, then keeps the view inside the pan bounds.
    virtual void setPositionClamped(const engine::Vec2& position);
    // The level's camera placement: the top or bottom of the vertical range, else its middle moved by y.
    virtual void placeCamera(const engine::Vec2& point, bool top, bool bottom);
    // The inverse of the middle placement; zero without bounds.
    virtual engine::Vec2 getCameraOffset();

    // The zero rectangle leaves the camera unbounded.
    void setPanBounds(const engine::Rect& bounds) { _panBounds = bounds; }
    const engine::Rect& getPanBounds() const { return _panBounds; }
    void setMaxScale(float scale) { _maxScale = scale; }
    void setMinScale(float scale) { _minScale = scale; }
    float getMaxScale() const { return _maxScale; }
    float getMinScale() const { return _minScale; }
    // Drops the held touches and ignores new ones until enabled again.
    void disableTouches();
    void enableTouches() { _touchesDisabled = false; }
    void clearTouches() { _touches.clear(); }
    const engine::Vector<engine::Touch*>& getTouches() const { return _touches; }

    // Eased moves and zoom (rate 2); a move of duration 0 is immediate.
    void moveTo(const engine::Vec2& position, float duration);
    void moveBy(const engine::Vec2& offset, float duration);
    void zoomTo(bool stopRunning, float scale, float duration);
    // The camera position that shows a named side of the map (names of the level scripts); 0 on an axis
    // whose name is unknown.
    engine::Vec2 getPosShowing(const std::string& horizontal, const std::string& vertical);

    double getFlingSpeed() const { return _flingSpeed; }
    const engine::Vec2& getFlingDirection() const { return _flingDirection; }

private:
    PanZoomLayer() = default;
    void pinch(engine::Touch* first, engine::Touch* second);
    void drag(engine::Touch* touch);
    // The lowest and highest y of the clamped range (the middle placement's reference).
    float lowY() const;
    float highY() const;

    engine::Vector<engine::Touch*> _touches;
    engine::Vec2 _flingDirection;
    engine::Vec2 _lastMoveStep;
    double _flingSpeed = 0.0;
    std::int64_t _touchStartMillis = 0;
    engine::Rect _panBounds;
    float _maxScale = 8.0f;
    float _minScale = 0.1f;
    bool _touchesDisabled = false;
    engine::EventListenerTouchAllAtOnce* _listener = nullptr;
};
