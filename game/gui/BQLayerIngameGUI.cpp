/*
 * Keeps the map-space helpers of a level: one quick menu, three reusable range circles and a list
 * of wave flags. The menu and circles are made when the layer has finished entering, and calls
 * before that do nothing. The circles are not children from the start; each show call passes this
 * layer along for them to use. The wave flags are addressed by path index, which is simply their
 * place in the list, so they must be added in path order.
 */
#include "game/gui/BQLayerIngameGUI.h"

#include "engine/foundation/Log.h"
#include "game/gameplay/BQWaveFlag.h"
#include "game/gui/BQQuickMenu.h"
#include "game/gui/BQRange.h"

namespace {

// Retains the new object, releases the old one; the same object is left alone.
template <typename T>
void swapRetained(T*& slot, T* value)
{
    // Without this test the same object would be retained and released for nothing. The retain
    // then comes before the release, so the new object cannot die with the old one.
    if (value == slot) return;
    if (value != nullptr) value->retain();
    if (slot != nullptr) slot->release();
    slot = value;
}

} // namespace

BQLayerIngameGUI::~BQLayerIngameGUI()
{
    // Balances the retain taken by swapRetained; the menu's place as a child is a separate hold on
    // it.
    if (_quickMenu != nullptr) _quickMenu->release();
    for (BQRange* range : {_range, _secondRange, _rallyRange}) {
        if (range != nullptr) range->release();
    }
}

bool BQLayerIngameGUI::init()
{
    return engine::Layer::init();
}

void BQLayerIngameGUI::onEnterTransitionDidFinish()
{
    engine::Layer::onEnterTransitionDidFinish();
    // Entering again (the layer moved) keeps what the first entry made.
    if (_quickMenu == nullptr) {
        // Goes through the setter so that the menu is retained, which the destructor's release
        // relies on. A failed creation leaves the slot null, and the next entry tries again.
        setQuickMenu(BQQuickMenu::create());
        if (_quickMenu != nullptr) addChild(_quickMenu, 1);
    }
    if (_range == nullptr) setRange(BQRange::create("range"));
    if (_secondRange == nullptr) setSecondRange(BQRange::create("range"));
    if (_rallyRange == nullptr) setRallyRange(BQRange::create("rally"));
}

void BQLayerIngameGUI::setQuickMenu(BQQuickMenu* menu)
{
    swapRetained(_quickMenu, menu);
}

void BQLayerIngameGUI::setRange(BQRange* range)
{
    swapRetained(_range, range);
}

void BQLayerIngameGUI::setSecondRange(BQRange* range)
{
    swapRetained(_secondRange, range);
}

void BQLayerIngameGUI::setRallyRange(BQRange* range)
{
    swapRetained(_rallyRange, range);
}

void BQLayerIngameGUI::showCircle(BQRange* circle, const engine::Vec2& position, int range, const std::string& prefix)
{
    // The circle is still null before the layer has entered, or when it could not be made.
    if (circle == nullptr) return;
    // The height is cut, not rounded: a range of 155 gives 108.5 and so a circle 155 by 108.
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
    if (_quickMenu != nullptr) _quickMenu->show(owner, position, items);
}

void BQLayerIngameGUI::hideQuickMenu()
{
    if (_quickMenu != nullptr) _quickMenu->hide();
}

void BQLayerIngameGUI::hideQuickMenuItem(const std::string& keepKey)
{
    // Needs a menu that has an owner; with none there are no items to choose between.
    if (_quickMenu != nullptr && _quickMenu->getOwner() != nullptr) _quickMenu->hideItemsExcept(keepKey);
}

void BQLayerIngameGUI::focusQuickMenuItem(int ringPosition)
{
    if (_quickMenu != nullptr) _quickMenu->focusItem(ringPosition);
}

BQGameObject* BQLayerIngameGUI::getQuickMenuOwner() const
{
    // Being open is tested as well as the owner, because a closing menu may still hold its owner.
    return _quickMenu != nullptr && _quickMenu->isOpen() ? _quickMenu->getOwner() : nullptr;
}

// --- Wave flags ---

BQWaveFlag* BQLayerIngameGUI::addWaveFlag(const engine::Vec2& position, const engine::Vec2& directionPoint,
                                          const engine::ValueVector& hiddenWaves)
{
    BQWaveFlag* flag = BQWaveFlag::create();
    // On failure nothing is appended, and the size logged is the index the flag would have had.
    if (flag == nullptr) {
        engine::log("ERROR: BQLayerIngameGUI::addWaveFlag: no flag for path %zd", _waveFlags.size());
        return nullptr;
    }
    // Set up before it joins the list and the tree, so that neither holds a flag without its
    // position and waves.
    flag->setup(hiddenWaves, position, directionPoint);
    _waveFlags.pushBack(flag);
    addChild(flag);
    return flag;
}

BQWaveFlag* BQLayerIngameGUI::getWaveFlag(int pathIndex) const
{
    // The size is cast to int to keep the comparison signed. With two flags, indexes 0 and 1 are
    // valid, while -1 and 2 give null.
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
    // The loop walks a copy, so the list itself may change while a flag is being dismissed.
    const engine::Vector<BQWaveFlag*> flags = _waveFlags;
    for (BQWaveFlag* flag : flags) flag->dismiss();
}

void BQLayerIngameGUI::hideWaveFlags()
{
    const engine::Vector<BQWaveFlag*> flags = _waveFlags;
    // Only deselects, again over a copy; visibility is the business of setWaveFlagsInvisible.
    for (BQWaveFlag* flag : flags) flag->deselect();
}

void BQLayerIngameGUI::setWaveFlagsInvisible()
{
    // The active state is kept, but getActiveWaveFlag passes over these flags until they are
    // visible again.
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
    // Visibility and glow are not set here, so this is not the full reverse of activateWaveFlags.
    for (BQWaveFlag* flag : _waveFlags) flag->setActive(false);
}

BQWaveFlag* BQLayerIngameGUI::getActiveWaveFlag() const
{
    for (BQWaveFlag* flag : _waveFlags) {
        // Both conditions count, since the methods above change them separately. The list order
        // decides, so the lowest path index wins.
        if (flag->isActive() && flag->isVisible()) return flag;
    }
    return nullptr;
}
