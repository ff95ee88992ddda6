#include "game/gui/BQLayerIngameGUI.h"

#include "engine/foundation/Log.h"
#include "game/gameplay/BQWaveFlag.h"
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

// --- Wave flags ---

BQWaveFlag* BQLayerIngameGUI::addWaveFlag(const engine::Vec2& position, const engine::Vec2& directionPoint,
                                          const engine::ValueVector& hiddenWaves)
{
    BQWaveFlag* flag = BQWaveFlag::create();
    if (flag == nullptr) {
        engine::log("ERROR: BQLayerIngameGUI::addWaveFlag: no flag for path %zd", _waveFlags.size());
        return nullptr;
    }
    flag->setup(hiddenWaves, position, directionPoint);
    _waveFlags.pushBack(flag);
    addChild(flag);
    return flag;
}

BQWaveFlag* BQLayerIngameGUI::getWaveFlag(int pathIndex) const
{
    if (pathIndex < 0 || pathIndex >= static_cast<int>(_waveFlags.size())) return nullptr;
    return _waveFlags.at(pathIndex);
}

void BQLayerIngameGUI::setupWaveFlagData(int pathIndex, const std::map<std::string, int>& enemies)
{
    BQWaveFlag* flag = getWaveFlag(pathIndex);
    if (flag == nullptr) {
        engine::log("ERROR: BQLayerIngameGUI::setupWaveFlagData: path %d has no wave flag", pathIndex);
        return;
    }
    flag->setWaveData(enemies, pathIndex);
}

void BQLayerIngameGUI::showWaveFlag(int pathIndex, float duration)
{
    BQWaveFlag* flag = getWaveFlag(pathIndex);
    if (flag == nullptr) {
        engine::log("ERROR: BQLayerIngameGUI::showWaveFlag: path %d has no wave flag", pathIndex);
        return;
    }
    flag->show(duration);
}

void BQLayerIngameGUI::dismissWaveFlags()
{
    const engine::Vector<BQWaveFlag*> flags = _waveFlags;
    for (BQWaveFlag* flag : flags) flag->dismiss();
}

void BQLayerIngameGUI::hideWaveFlags()
{
    const engine::Vector<BQWaveFlag*> flags = _waveFlags;
    for (BQWaveFlag* flag : flags) flag->deselect();
}

void BQLayerIngameGUI::hideAllWaveFlags()
{
    for (BQWaveFlag* flag : _waveFlags) flag->setVisible(false);
}

void BQLayerIngameGUI::activateWaveFlags()
{
    for (BQWaveFlag* flag : _waveFlags) {
        flag->setVisible(true);
        flag->setActive(true);
        flag->setGlowVisible(true);
    }
}

void BQLayerIngameGUI::deactivateWaveFlags()
{
    for (BQWaveFlag* flag : _waveFlags) flag->setActive(false);
}

BQWaveFlag* BQLayerIngameGUI::getActiveWaveFlag() const
{
    for (BQWaveFlag* flag : _waveFlags) {
        if (flag->isActive() && flag->isVisible()) return flag;
    }
    return nullptr;
}
