// BQQuickMenu: the ring menu of a tower or holder; so far it keeps the tooltip its owner last asked it to
// show, with the texts and the four stat values, for the tooltip widget to draw.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/scene/Node.h"

class BQQuickMenu : public engine::Node {
public:
    ENGINE_CREATE_FUNC(BQQuickMenu)

    // The item's tooltip settings ("title_text", "main_text", "bottom_text" with localisation keys) and the
    // values of its stat slots, in order damage, cooldown, armor, health.
    void showTooltip(const engine::ValueMap& item, const engine::ValueVector& arguments);
    bool isTooltipShown() const { return _tooltipShown; }
    const engine::ValueMap& getTooltipItem() const { return _tooltipItem; }
    const engine::ValueVector& getTooltipArguments() const { return _tooltipArguments; }

private:
    BQQuickMenu() = default;

    bool _tooltipShown = false;
    engine::ValueMap _tooltipItem;
    engine::ValueVector _tooltipArguments;
};
