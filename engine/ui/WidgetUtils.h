// engine::ui::WidgetUtils: static helpers for layout components and cap insets.
#pragma once

#include "engine/foundation/Geometry.h"

namespace engine {

class Node;

namespace ui {

class WidgetUtils {
public:
    WidgetUtils() = delete;

    // While layouts are active (always, in this engine): refreshes the layout component of every child of
    // root that has one and a parent. Nothing for a null root.
    static void doLayout(Node* root);
    // The insets kept inside an image of the given size: an axis wider than the image collapses to a
    // one-point centre line (zero for an empty image).
    static Rect restrictCapInsetRect(const Rect& capInsets, const Size& textureSize);
};

} // namespace ui
} // namespace engine
