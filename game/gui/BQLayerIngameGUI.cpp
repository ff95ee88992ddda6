#include "game/gui/BQLayerIngameGUI.h"

#include "game/gui/BQRange.h"

namespace {

BQRange* createRetained(const std::string& prefix)
{
    BQRange* range = BQRange::create(prefix);
    if (range != nullptr) range->retain();
    return range;
}

} // namespace

BQLayerIngameGUI::~BQLayerIngameGUI()
{
    for (BQRange* range : {_range, _secondRange, _rallyRange}) {
        if (range != nullptr) range->release();
    }
}

bool BQLayerIngameGUI::init()
{
    if (!engine::Layer::init()) return false;
    _range = createRetained("range");
    _secondRange = createRetained("range");
    _rallyRange = createRetained("rally");
    return true;
}

void BQLayerIngameGUI::showCircle(BQRange* circle, const engine::Vec2& position, int range, const std::string& prefix)
{
    if (circle == nullptr) return;
    circle->show(position, range, static_cast<int>(static_cast<float>(range) * 0.7f), this, prefix);
}

void BQLayerIngameGUI::showRange(const engine::Vec2& position, int range)
{
    showCircle(_range, position, range, "range");
}

void BQLayerIngameGUI::showSecondRange(const engine::Vec2& position, int range, const std::string& prefix)
{
    showCircle(_secondRange, position, range, prefix);
}

void BQLayerIngameGUI::showRallyRange(const engine::Vec2& position, int range)
{
    showCircle(_rallyRange, position, range, "rally");
}

void BQLayerIngameGUI::hideRanges()
{
    for (BQRange* range : {_range, _rallyRange, _secondRange}) {
        if (range != nullptr) range->hide();
    }
}

void BQLayerIngameGUI::showQuickMenu(BQGameObject* owner, const engine::Vec2& position, const engine::ValueMap& items)
{
    _quickMenuOwner = owner;
    _quickMenuPosition = position;
    _quickMenuItems = items;
    _quickMenuOnlyItem.clear();
}

void BQLayerIngameGUI::hideQuickMenu()
{
    _quickMenuOwner = nullptr;
    _quickMenuItems.clear();
    _quickMenuOnlyItem.clear();
}

void BQLayerIngameGUI::hideQuickMenuItem(const std::string& keepKey)
{
    if (_quickMenuOwner != nullptr) _quickMenuOnlyItem = keepKey;
}
