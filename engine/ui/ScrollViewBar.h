// engine::ui::ScrollViewBar: the thin rounded bar a scroll view shows along its right or bottom edge, as long as
// the visible share of the content, fading out shortly after scrolling stops.
#pragma once

#include "engine/scene/ProtectedNode.h"
#include "engine/ui/ScrollView.h"

#include <cstdint>

namespace engine {

class Sprite;

namespace ui {

class ScrollViewBar : public ProtectedNode {
public:
    // Null on failure, else autoreleased; direction is VERTICAL or HORIZONTAL.
    static ScrollViewBar* create(ScrollView* parent, ScrollView::Direction direction);

    bool init() override;
    void onEnter() override;
    // The auto-hide fade.
    void update(float deltaTime) override;
    // The stored opacity only: what is shown follows the auto-hide logic.
    void setOpacity(std::uint8_t opacity) override { _opacity = opacity; }
    std::uint8_t getOpacity() const override { return _opacity; }

    // Vertical: (distance from the right edge, free space at the ends); horizontal: the reverse pairing.
    void setPositionFromCorner(const Vec2& positionFromCorner);
    Vec2 getPositionFromCorner() const;
    void setWidth(float width);
    float getWidth() const;
    void setAutoHideEnabled(bool enabled);
    bool isAutoHideEnabled() const { return _autoHideEnabled; }
    void setAutoHideTime(float seconds) { _autoHideTime = seconds; }
    float getAutoHideTime() const { return _autoHideTime; }

    void onTouchBegan();
    void onTouchEnded();
    // After every move of the container, with how far it is past an edge.
    virtual void onScrolled(const Vec2& outOfBoundary);

protected:
    ScrollViewBar(ScrollView* parent, ScrollView::Direction direction);

    void updateLength(float length);
    void processAutoHide(float deltaTime);
    // What is shown, through the base's setter.
    void setDisplayedOpacity(std::uint8_t opacity) { ProtectedNode::setOpacity(opacity); }

    // Not owned: the view owns the bar.
    ScrollView* _parent = nullptr;
    ScrollView::Direction _direction = ScrollView::Direction::VERTICAL;
    Sprite* _upperHalfCircle = nullptr;
    Sprite* _lowerHalfCircle = nullptr;
    Sprite* _body = nullptr;
    std::uint8_t _opacity = 102;
    float _marginFromBoundary = 20.0f;
    float _marginForLength = 20.0f;
    bool _touching = false;
    bool _autoHideEnabled = true;
    float _autoHideTime = 0.2f;
    float _autoHideRemainingTime = 0.0f;
};

} // namespace ui
} // namespace engine
