/*
 * Runs the upgrades screen: groups of upgrade items over a backdrop, with a box of free points,
 * Done and Reset. init() builds everything once and leaves it hidden; show() then brings the
 * pieces in and hide() sends them out, detaching the screen without cleanup at the end. Both set
 * the busy flag, which makes Done and Reset ignore touches while things move. Each moving piece
 * has a stored home position, so an interrupted animation cannot shift it for good. One item at
 * most is selected, and refresh() brings items, Reset and points back in line with the stores.
 */
#include "game/rooms/upgrades/BQUIMapUpgrades.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQUIMapMenuBackground.h"
#include "game/map/BQUIUtils.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameSave.h"
#include "game/rooms/BQUIMapRoomSprites.h"
#include "game/rooms/BQUIHelp.h"
#include "game/rooms/upgrades/BQUIMapUpgradesItem.h"

#include <memory>
#include <new>
#include <string>

using engine::Vec2;

namespace {

constexpr int kGroupZ = 2;
constexpr int kHelpZ = 10;
constexpr int kHelpType = 2;
constexpr float kEaseRate = 2.0f;
// Every entrance is one move of kDrop and one of kSettle, 0.1666 seconds together. The end of the
// busy time in show() is worked out from the same two values.
constexpr float kDrop = 0.1166f;
constexpr float kSettle = 0.05f;
constexpr float kGroupGap = 0.033f;
constexpr float kOutlineWidth = 3;
const Vec2 kGroupShift(-20.0f, 0.0f);
const Vec2 kPointsBoxHome(117.0f, 137.0f);
const engine::RGBAByteColor kResetOutlineOn(205, 164, 255, 255);
const engine::RGBAByteColor kResetOutlineOff(118, 95, 155, 255);
// Used by both refreshResetLook() and the entrance in show(), so that fading in does not brighten
// a Reset that has nothing to refund.
constexpr std::uint8_t kResetOffOpacity = 140;

engine::ActionInterval* eased(engine::ActionInterval* action)
{
    // Starts fast and slows towards the end.
    return engine::EaseOut::create(action, kEaseRate);
}

// A control's entrance from 12 below: up 15 while fading in to the opacity, then back to its place.
engine::FiniteTimeAction* riseIn(float delay, const Vec2& home, std::uint8_t opacity)
{
    // Done, for example, starts 12 below its home, rises to 3 above it and settles back. The last
    // step moves to an absolute place, so the piece ends exactly at home whatever the relative
    // move added up to.
    return engine::Sequence::create(
        engine::DelayTime::create(delay),
        engine::Spawn::createWithTwoActions(eased(engine::MoveBy::create(kDrop, Vec2(0.0f, 15.0f))),
                                            eased(engine::FadeTo::create(kDrop, opacity))),
        engine::MoveTo::create(kSettle, home), nullptr);
}

// A piece leaving as the screen closes: a small bounce, then away while fading, then back home unseen.
void leave(engine::Node* node, const Vec2& home, float bounce, const Vec2& away)
{
    if (node == nullptr) return;
    // The moves below are relative, so a piece caught in the middle of its entrance is first
    // stopped and put back home; otherwise it would leave from the wrong place.
    node->stopAllActions();
    node->setPosition(home);
    // The first two moves cancel each other out, so the piece leaves from its home. The final jump
    // back happens at opacity 0 and takes about 0.108 seconds from the start to complete.
    node->runAction(engine::Sequence::create(
        eased(engine::MoveBy::create(0.016f, Vec2(0.0f, bounce))),
        eased(engine::MoveBy::create(0.016f, Vec2(0.0f, -bounce))),
        engine::Spawn::createWithTwoActions(eased(engine::MoveBy::create(0.066f, away)),
                                            eased(engine::FadeOut::create(0.066f))),
        engine::MoveTo::create(0.01f, home), nullptr));
}

void outlineTitle(engine::ui::Button* button, const engine::RGBAByteColor& colour)
{
    if (button != nullptr && button->getTitleRenderer() != nullptr) {
        button->getTitleRenderer()->enableOutline(colour, kOutlineWidth);
    }
}

} // namespace

// The screen is deleted directly if init() fails, as it is not yet autoreleased. On success the
// caller has to retain it or give it a parent.
BQUIMapUpgrades* BQUIMapUpgrades::create()
{
    auto* screen = new (std::nothrow) BQUIMapUpgrades();
    if (screen == nullptr) return nullptr;
    if (!screen->init()) {
        delete screen;
        return nullptr;
    }
    screen->autorelease();
    return screen;
}

bool BQUIMapUpgrades::init()
{
    if (!initMenu(false, 0)) return false;
    _menuBackground = BQUIMapMenuBackground::create();
    if (_menuBackground != nullptr) _menuBackground->setVisible(false);
    createControls();
    const engine::ValueMap settings = BQUtils::getMetagameSettings("upgrades").asValueMap();
    // The null group and the parent index of -1 mark these entries as the top level, for which
    // createItems() makes the groups.
    createItems(BQUtils::getValue(settings, "upgrades").asValueVector(),
                BQUtils::getValue(settings, "ui").asValueMap(), nullptr, -1);
    updatePointsLabel();
    finishMenu();
    setVisible(false);
    return true;
}

void BQUIMapUpgrades::createControls()
{
    _pointsBox = BQUIMapRoomSprites::sprite("upgrade_souls_box.png", this, kPointsBoxHome, 0, "BQUIMapUpgrades");
    // Lets the points label fade together with its box.
    _pointsBox->setCascadeOpacityEnabled(true);
    // The text is just a filler that updatePointsLabel() replaces before init() ends.
    _pointsLabel = BQUIUtils::createAlignedLabel("12", "fonts/Comic_Book.ttf", 30, engine::RGBByteColor(174, 235, 73),
                                                 Vec2(101.0f, 36.0f), engine::Size::ZERO, Vec2(0.5f, 0.5f),
                                                 engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP);
    if (_pointsLabel != nullptr) _pointsBox->addChild(_pointsLabel);

    using namespace std::placeholders;
    _doneButton = BQUIUtils::createCommonButton(BQLocalization::translate("BUTTON_DONE"), Vec2(907.0f, 141.0f),
                                                std::bind(&BQUIMapUpgrades::onDoneTouch, this, _1, _2));
    _resetButton = BQUIUtils::createCommonButton(BQLocalization::translate("BUTTON_RESET"), Vec2(727.0f, 141.0f),
                                                 std::bind(&BQUIMapUpgrades::onResetTouch, this, _1, _2));
    for (engine::ui::Button* button : {_doneButton, _resetButton}) {
        if (button != nullptr) addChild(button);
    }
    // Read back before any animation moves the buttons. show() and hide() work from these places
    // and not from the current ones.
    if (_doneButton != nullptr) _doneHome = _doneButton->getPosition();
    if (_resetButton != nullptr) _resetHome = _resetButton->getPosition();
    // Reset starts disabled while no upgrade is active. Its dimmed opacity is applied later, as
    // the target of its fade in show().
    if (_resetButton != nullptr && !BQGameUpgrades::getInstance()->hasActiveUpgrades()) {
        _resetButton->setEnabled(false);
        outlineTitle(_resetButton, kResetOutlineOff);
    }
}

// Walks the tree of upgrades depth first. Each top-level entry gets its own group node, and all
// its descendants are placed in that same group, each with the index of the upgrade directly above
// it. A top-level entry at (100, 50) gives a group at (80, 50) after the shift; its nested
// "upgrades" then go through the same loop with that group.
void BQUIMapUpgrades::createItems(const engine::ValueVector& entries, const engine::ValueMap& ui, engine::Node* group,
                                  int parentIndex)
{
    BQGameUpgrades* store = BQGameUpgrades::getInstance();
    for (const engine::Value& value : entries) {
        if (value.getType() != engine::Value::Type::MAP) continue;
        const engine::ValueMap& entry = value.asValueMap();
        const int index = store->getUpgradeIndex(BQUtils::getValue(entry, "upgrade_type").asString());
        engine::Node* itemGroup = group;
        if (parentIndex == -1) {
            itemGroup = engine::Node::create();
            itemGroup->setCascadeOpacityEnabled(true);
            const engine::ValueMap& at = BQUtils::getValue(entry, "group_position").asValueMap();
            itemGroup->setPosition(Vec2(BQUtils::getValue(at, "x").asFloat(), BQUtils::getValue(at, "y").asFloat()) +
                                   kGroupShift);
            addChild(itemGroup, kGroupZ);
            // The two lists grow together, as show() and hide() read both with one index.
            _groups.push_back(itemGroup);
            _groupHomes.push_back(itemGroup->getPosition());
        }
        BQUIMapUpgradesItem* item = BQUIMapUpgradesItem::create(this, entry, parentIndex, ui, itemGroup);
        if (item != nullptr) {
            // Items of every depth go into this one list, so refresh() reaches nested ones without
            // walking the tree.
            _items.pushBack(item);
            itemGroup->addChild(item);
        }
        const engine::Value& children = BQUtils::getValue(entry, "upgrades");
        if (children.getType() == engine::Value::Type::VECTOR) createItems(children.asValueVector(), ui, itemGroup, index);
    }
}

void BQUIMapUpgrades::updatePointsLabel()
{
    if (_pointsLabel != nullptr) {
        _pointsLabel->setString(std::to_string(BQGameProgress::getInstance()->getFreeUpgradePoints()));
    }
}

// Enabled state, opacity and outline change together here, so Reset looks as it behaves.
void BQUIMapUpgrades::refreshResetLook()
{
    if (_resetButton == nullptr) return;
    const bool active = BQGameUpgrades::getInstance()->hasActiveUpgrades();
    _resetButton->setEnabled(active);
    _resetButton->setOpacity(active ? 255 : kResetOffOpacity);
    outlineTitle(_resetButton, active ? kResetOutlineOn : kResetOutlineOff);
}

// Needed after a change to the upgrades, as when onResetTouch() has refunded them: the items,
// Reset and the points label do not follow the stores by themselves.
void BQUIMapUpgrades::refresh()
{
    for (BQUIMapUpgradesItem* item : _items) item->refreshState();
    refreshResetLook();
    updatePointsLabel();
}

// Both the font and the words depend on the localization, so both are set again. The fit comes
// last, once Reset has its final title.
void BQUIMapUpgrades::refreshTexts()
{
    const std::string font = BQLocalization::getFontPath("ObelixPro.ttf");
    const std::pair<engine::ui::Button*, const char*> titles[] = {{_doneButton, "BUTTON_DONE"},
                                                                 {_resetButton, "BUTTON_RESET"}};
    for (const auto& [button, key] : titles) {
        if (button == nullptr) continue;
        button->setTitleFontName(font);
        button->setTitleText(BQLocalization::translate(key));
    }
    if (_resetButton != nullptr) BQUIUtils::fitCommonButtonToTitle(_resetButton);
}

// The earlier item is deselected without animation, but choosing the same item again leaves it
// alone. Null clears the selection.
void BQUIMapUpgrades::setSelectedItem(BQUIMapUpgradesItem* item)
{
    if (_selectedItem != nullptr && _selectedItem != item) _selectedItem->deselect(false);
    _selectedItem = item;
}

void BQUIMapUpgrades::deselectSelected(bool animated)
{
    // The field is cleared before the item is told, so anything that looks at the selection during
    // deselect() finds none.
    BQUIMapUpgradesItem* selected = _selectedItem;
    _selectedItem = nullptr;
    if (selected != nullptr) selected->deselect(animated);
}

void BQUIMapUpgrades::onCoverTouch()
{
    deselectSelected(true);
}

void BQUIMapUpgrades::show()
{
    BQGameSave* save = BQGameSave::getInstance();
    // The tip is shown on the first visit, and the flag goes into the save so that later visits
    // skip it.
    if (!save->getShowedTipUpgrades()) {
        BQMapScene* map = BQMapScene::getRunning();
        BQUIHelp* help = map != nullptr ? BQUIHelp::create(kHelpType) : nullptr;
        if (help != nullptr) map->addChildToUILayer(help, kHelpZ);
        save->setShowedTipUpgrades(true);
        save->setSaveRequested(true);
    }
    // Lets hide() work again after an earlier closing.
    _closing = false;
    auto* background = dynamic_cast<BQUIMapMenuBackground*>(_menuBackground);
    if (background != nullptr) {
        // An earlier hide() left the backdrop invisible, so it is made whole again before its
        // intro plays.
        background->stopAllActions();
        background->setOpacity(255);
        background->setVisible(true);
    }
    // Stays set until the last control has settled, so a tap on Done or Reset cannot interrupt the
    // entrance.
    setBusy(true);
    setVisible(true);
    if (background != nullptr) background->playIntro();
    updatePointsLabel();

    // Groups start one after another, 0.033 seconds apart, and the controls follow 0.083 after the
    // last. With three groups these start at 0.049, 0.082 and 0.115, the controls at 0.198, and
    // the screen stops being busy at about 0.365.
    float delay = 0.016f;
    for (std::size_t i = 0; i < _groups.size(); ++i) {
        engine::Node* group = _groups[i];
        const Vec2 home = _groupHomes[i];
        group->stopAllActions();
        group->setOpacity(0);
        group->setPosition(home + Vec2(0.0f, 80.0f));
        delay += kGroupGap;
        // Starts 80 above home, falls 87 to land 7 below it, then settles back up.
        group->runAction(engine::Sequence::create(
            engine::DelayTime::create(delay),
            engine::Spawn::createWithTwoActions(eased(engine::MoveBy::create(kDrop, Vec2(0.0f, -87.0f))),
                                                eased(engine::FadeIn::create(kDrop))),
            engine::MoveTo::create(kSettle, home), nullptr));
    }
    const float controls = delay + 0.083f;
    if (_pointsBox != nullptr) {
        _pointsBox->stopAllActions();
        _pointsBox->setOpacity(0);
        _pointsBox->setPosition(Vec2(117.0f, 125.0f));
        _pointsBox->runAction(riseIn(controls, kPointsBoxHome, 255));
    }
    if (_doneButton != nullptr) {
        _doneButton->stopAllActions();
        _doneButton->setOpacity(0);
        _doneButton->setPosition(_doneHome - Vec2(0.0f, 12.0f));
        _doneButton->runAction(riseIn(controls, _doneHome, 255));
    }
    if (_resetButton != nullptr) {
        _resetButton->stopAllActions();
        _resetButton->setOpacity(0);
        _resetButton->setPosition(_resetHome - Vec2(0.0f, 12.0f));
        const std::uint8_t opacity = BQGameUpgrades::getInstance()->hasActiveUpgrades() ? 255 : kResetOffOpacity;
        // Reset has the same timing as the other controls, so the end of its entrance also ends
        // the busy time.
        _resetButton->runAction(engine::Sequence::createWithTwoActions(
            riseIn(controls, _resetHome, opacity), engine::CallFunc::create([this] { setBusy(false); })));
    } else {
        // Without Reset the screen itself waits just as long, or it would stay busy and ignore
        // Done.
        runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(controls + kDrop + kSettle),
                                                         engine::CallFunc::create([this] { setBusy(false); })));
    }
}

void BQUIMapUpgrades::hide()
{
    // A second call during or after closing does nothing until show() clears the flag.
    if (_closing) return;
    _closing = true;
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("bq_menu_hide");
    BQGameSave::getInstance()->save();
    // Nothing in hide() or onHideFinished() clears this; the next show() does when its entrance
    // ends.
    setBusy(true);
    deselectSelected(false);
    if (BQMapScene* map = BQMapScene::getRunning()) {
        map->hideUpgradesButtonAlert();
        map->setCurrentMenu(nullptr);
    }
    // Held until the fade's callback is gone, whether it ran or the map ended first.
    retain();
    // The deleter releases the reference taken above and does not delete the screen. Copies of the
    // callback share one count, so the release happens exactly once, when the last of them is
    // gone.
    std::shared_ptr<BQUIMapUpgrades> held(this, [](BQUIMapUpgrades* screen) { screen->release(); });
    if (auto* background = dynamic_cast<BQUIMapMenuBackground*>(_menuBackground)) {
        background->hide([held] { held->onHideFinished(); }, false);
    } else {
        onHideFinished();
    }
    // Runs even if onHideFinished() has already detached the screen, since held lives to the end
    // of this method. Groups leave upwards by 123 and the controls downwards by 46.
    for (std::size_t i = 0; i < _groups.size(); ++i) leave(_groups[i], _groupHomes[i], -6.0f, Vec2(0.0f, 123.0f));
    leave(_pointsBox, kPointsBoxHome, 4.0f, Vec2(0.0f, -46.0f));
    leave(_doneButton, _doneHome, 4.0f, Vec2(0.0f, -46.0f));
    leave(_resetButton, _resetHome, 4.0f, Vec2(0.0f, -46.0f));
}

// Needs the reference held by hide(): the removal may drop the parent's, and the backdrop field is
// still read afterwards. Removing without cleanup keeps the screen's state for another show().
void BQUIMapUpgrades::onHideFinished()
{
    if (BQMapScene* map = BQMapScene::getRunning()) map->setMenuOpen(false);
    setVisible(false);
    removeFromParentAndCleanup(false);
    if (_menuBackground != nullptr) _menuBackground->setVisible(false);
}

void BQUIMapUpgrades::onDoneTouch(engine::Ref* sender, engine::ui::Widget::TouchEventType type)
{
    auto* button = dynamic_cast<engine::ui::Widget*>(sender);
    if (button == nullptr || isBusy()) return;
    if (type == engine::ui::Widget::TouchEventType::BEGAN) BQUIUtils::onTouchBeganScale(button);
    if (type == engine::ui::Widget::TouchEventType::MOVED) BQUIUtils::onTouchMovedScale(button);
    if (type != engine::ui::Widget::TouchEventType::ENDED) return;
    // hide() comes before the press animation because it stops all actions on this button through
    // leave().
    hide();
    BQUIUtils::playPressAnimation(button, "generic_button", 1.0f);
}

void BQUIMapUpgrades::onResetTouch(engine::Ref* sender, engine::ui::Widget::TouchEventType type)
{
    auto* button = dynamic_cast<engine::ui::Widget*>(sender);
    if (button == nullptr || isBusy()) return;
    if (type == engine::ui::Widget::TouchEventType::BEGAN) BQUIUtils::onTouchBeganScale(button);
    if (type == engine::ui::Widget::TouchEventType::MOVED) BQUIUtils::onTouchMovedScale(button);
    if (type != engine::ui::Widget::TouchEventType::ENDED) return;
    // The refund comes first, so that refresh() reads the new state and can dim Reset and show the
    // points given back. The selection is dropped without animation before the items are
    // refreshed.
    BQGameUpgrades::getInstance()->refundAll();
    deselectSelected(false);
    refresh();
    BQUIUtils::playPressAnimation(button, "generic_button", 1.0f);
}
