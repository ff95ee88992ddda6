// engine::ui::LayoutManager and its kinds: place a layout's widget children in a vertical line, a horizontal
// line or by relative rules, following each child's layout parameter.
#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Vector.h"
#include "engine/ui/Widget.h"

namespace engine {
namespace ui {

class LayoutProtocol;
class RelativeLayoutParameter;

class LayoutManager : public Ref {
public:
    ~LayoutManager() override = default;
    LayoutManager(const LayoutManager&) = delete;
    LayoutManager& operator=(const LayoutManager&) = delete;

    // Moves the layout's children; a null layout does nothing.
    virtual void doLayout(LayoutProtocol* layout) = 0;

protected:
    LayoutManager() = default;
};

// Top to bottom; children without a linear parameter are skipped.
class LinearVerticalLayoutManager : public LayoutManager {
public:
    // Autoreleased; null on failure.
    static LinearVerticalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

protected:
    LinearVerticalLayoutManager() = default;
};

// Left to right; children without a linear parameter are skipped.
class LinearHorizontalLayoutManager : public LayoutManager {
public:
    // Autoreleased; null on failure.
    static LinearHorizontalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

protected:
    LinearHorizontalLayoutManager() = default;
};

// By the alignment rule of each child's relative parameter, against the layout or a named sibling.
class RelativeLayoutManager : public LayoutManager {
public:
    // Autoreleased; null on failure.
    static RelativeLayoutManager* create();
    // As many passes as widgets; a widget whose sibling is never placed keeps its position.
    void doLayout(LayoutProtocol* layout) override;

protected:
    RelativeLayoutManager() = default;

    // Collects the widget children that carry a relative parameter, clearing their placed flags.
    void getAllWidgets(LayoutProtocol* layout);
    // The collected widget whose parameter's own name is the given widget's relative-to name; null when none.
    Widget* getRelativeWidget(Widget* widget);
    // Places `_widget` by its rule without margins; false when its sibling is not placed yet.
    bool calculateFinalPositionWithRelativeWidget(LayoutProtocol* layout);
    // Applies `_widget`'s margin as its rule says.
    void calculateFinalPositionWithRelativeAlign();

    long _unlayoutChildCount = 0;
    // Retained during doLayout only.
    Vector<Widget*> _widgetChildren;
    // Not owned.
    Widget* _widget = nullptr;
    float _finalPositionX = 0.0f;
    float _finalPositionY = 0.0f;
    // Not owned: the parameter of the last widget found by name.
    RelativeLayoutParameter* _relativeWidgetLP = nullptr;
};

} // namespace ui
} // namespace engine
