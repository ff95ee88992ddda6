// engine::ui::LayoutComponent: keeps its owner node's size and position tied to the parent's content size.
#pragma once

#include "engine/foundation/Vec2.h"
#include "engine/scene/Component.h"

namespace engine {
namespace ui {

class LayoutComponent : public Component {
public:
    // The name under which a node files its layout component.
    static constexpr const char* kComponentName = "__ui_layout";

    // Named "__ui_layout"; null when it cannot be made, else autoreleased.
    ENGINE_CREATE_FUNC(LayoutComponent)

    // Sets both percent-width and percent-height modes.
    void setUsingPercentContentSize(bool usingPercent);
    // setPercentWidth(percent.x), then setPercentHeight(percent.y).
    void setPercentContentSize(const Vec2& percent);
    // Stores the fraction; in percent-width mode with a parent, resizes the owner's width and refreshes the
    // horizontal margins.
    void setPercentWidth(float percentWidth);
    // The same with heights and the vertical margins.
    void setPercentHeight(float percentHeight);
    // Left and right margins from the owner's box inside its parent; nothing without a parent.
    void refreshHorizontalMargin();
    // Bottom and top margins likewise.
    void refreshVerticalMargin();
    // Places and sizes the owner against its parent, then refreshes the owner's children; nothing when not
    // active or without a parent.
    void refreshLayout();

protected:
    LayoutComponent();

    // 0 none, 1 left, 2 right, 3 centre.
    int _horizontalEdge = 0;
    // 0 none, 1 bottom, 2 top, 3 centre.
    int _verticalEdge = 0;
    float _leftMargin = 0.0f;
    float _rightMargin = 0.0f;
    float _bottomMargin = 0.0f;
    float _topMargin = 0.0f;
    bool _usingPositionPercentX = false;
    float _positionPercentX = 0.0f;
    bool _usingPositionPercentY = false;
    float _positionPercentY = 0.0f;
    bool _usingStretchWidth = false;
    bool _usingStretchHeight = false;
    float _percentWidth = 0.0f;
    bool _usingPercentWidth = false;
    float _percentHeight = 0.0f;
    bool _usingPercentHeight = false;
    // Refreshing is on.
    bool _actived = true;
    // Only the percentage modes apply.
    bool _isPercentOnly = false;

private:
    // The owner's parent, or null when there is no owner or it has no parent.
    Node* ownerParent() const;
};

} // namespace ui
} // namespace engine
