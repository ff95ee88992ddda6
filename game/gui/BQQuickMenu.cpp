#include "game/gui/BQQuickMenu.h"

void BQQuickMenu::showTooltip(const engine::ValueMap& item, const engine::ValueVector& arguments)
{
    _tooltipShown = true;
    _tooltipItem = item;
    _tooltipArguments = arguments;
}
