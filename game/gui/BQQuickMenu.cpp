/*
 * Runs one ring menu that is reused for whichever object it is opened on. show() fills the items
 * from the owner's settings and scales the ring in, an item's choice goes through onItemAction to
 * the owner, and hide() scales the ring out before onHidden drops the owner. The owner is a plain
 * pointer, kept valid by listening for removed targets. The tooltip and the ghost, a see-through
 * picture standing in for the hidden owner, live outside the menu's own node, so the menu retains
 * both and has to remove and release them itself.
 */
#include "game/gui/BQQuickMenu.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Layer.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQSceneServices.h"
#include "game/gui/BQGameTutorial.h"
#include "game/gui/BQLayerIngameGUI.h"
#include "game/gui/BQQuickMenuItem.h"
#include "game/gui/BQToolTipQuickMenu.h"
#include "game/gui/BQUITooltip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

constexpr float kClosedScale = 0.6f;
constexpr float kOpenTime = 0.12f;
constexpr float kCloseTime = 0.05f;
constexpr float kEdgeMargin = 150.0f;
constexpr float kSafeAreaEdgeMargin = 185.0f;
constexpr float kCameraTime = 0.75f;
constexpr float kTooltipGap = 155.0f;
constexpr float kTooltipMinimumOffset = 208.0f;
const engine::Size kTooltipSize(215.0f, 0.0f);
constexpr float kTooltipMargin = 11.0f;
constexpr float kTooltipTitleGap = 2.0f;
constexpr float kTooltipBottomGap = 4.0f;
constexpr std::uint8_t kGhostOpacity = 190;

bool isMap(const Value& value)
{
    return value.getType() == Value::Type::MAP;
}

// Level coordinates to the screen's, through the level's content layer; unchanged outside a level.
Vec2 toScreen(const Vec2& position)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    engine::Layer* content = scene != nullptr ? scene->getMapContentLayer() : nullptr;
    return content != nullptr ? content->convertToWorldSpace(position) : position;
}

// How far a coordinate must move to lie at least margin inside [0, size].
float pullInside(float value, float size, float margin)
{
    // With size 1024 and margin 150, a value of 100 gives 50, 1000 gives -126 and 500 gives 0. The
    // low edge is tested first, so it wins when the size is too small for both margins.
    if (value - margin <= 0.0f) return margin - value;
    if (value + margin > size) return size - value - margin;
    return 0.0f;
}

} // namespace

BQQuickMenu* BQQuickMenu::create()
{
    auto* menu = new (std::nothrow) BQQuickMenu();
    if (menu == nullptr) return nullptr;
    if (!menu->init()) {
        delete menu;
        return nullptr;
    }
    // The caller receives an autoreleased menu and has to add it to a parent or retain it.
    menu->autorelease();
    return menu;
}

BQQuickMenu::BQQuickMenu()
{
    _joinsLateUpdate = true;
}

BQQuickMenu::~BQQuickMenu()
{
    // The ghost sits among the scene's entities, not under this node, so destroying the menu would
    // not take it off the screen. The release balances the retain in showGhost.
    if (_ghost != nullptr) {
        if (_ghost->getParent() != nullptr) _ghost->removeFromParentAndCleanup(true);
        _ghost->release();
    }
    if (_tooltip != nullptr) {
        if (_tooltip->getParent() != nullptr) _tooltip->removeFromParentAndCleanup(true);
        _tooltip->release();
    }
}

bool BQQuickMenu::init()
{
    if (!BQGameObject::initEmpty()) return false;
    // Registering is what brings onTargetRemoved here, which clears the owner pointer when its
    // object leaves.
    if (BQSceneServices* scene = BQSceneServices::getRunning()) scene->addTargetListener(this);
    // Screens above 7 inches get a ring at 0.9; show, hide and the tooltip all work from this
    // scale.
    _menuScale = BQUtils::getScreenDiagonalInches() > 7.0f ? 0.9f : 1.0f;
    setSpriteFrame("gui_ring.png");
    for (int i = 0; i < kItemCount; ++i) {
        BQQuickMenuItem* item = BQQuickMenuItem::create(this);
        if (item == nullptr) return false;
        // The items are made once and held for the menu's life; later openings only set them up
        // again or hide them.
        _items.pushBack(item);
        addChild(item);
    }
    setVisible(false);
    return true;
}

void BQQuickMenu::cleanup()
{
    BQGameObject::cleanup();
    // Uses the scene found for this menu, which need not be the one running by now.
    if (BQSceneServices* scene = BQSceneServices::getFor(this)) scene->removeTargetListener(this);
}

// --- Opening and closing ---

void BQQuickMenu::show(BQGameObject* owner, const Vec2& position, const ValueMap& settings)
{
    // Opened on another object while a ghost stood in for the last one: that one shows again.
    removeGhost(true);
    if (_tooltip != nullptr) _tooltip->hide(true);
    // Set only after removeGhost, which shows whatever _owner points to and must still find the
    // previous object there.
    _owner = owner;
    setPosition(position);
    // Set afresh on each opening, because a "move_rally" action turns it off for the closing that
    // follows.
    _hideIndicatorsOnClose = true;
    const Value& itemsValue = BQUtils::getValue(settings, "items");
    const ValueVector& entries =
        itemsValue.getType() == Value::Type::VECTOR ? itemsValue.asValueVector() : engine::ValueVectorNull;
    std::size_t index = 0;
    for (BQQuickMenuItem* item : _items) {
        const std::size_t i = index++;
        // Entries and items pair up by index: three entries fill items 0 to 2 and hide the rest.
        // An entry that is not a map hides its own item without shifting the later ones.
        if (i < entries.size() && isMap(entries[i])) {
            item->setup(entries[i].asValueMap());
        } else {
            item->hide();
        }
    }
    BQGameSoundEngine::getInstance()->playSound("selection_sound");

    setVisible(true);
    keepOnScreen();
    // Also stops a closing still in progress, whose onHidden would otherwise hide the reopened
    // menu and clear its new owner.
    stopAllActions();
    // On a large screen the ring grows from 0.6 * 0.9 = 0.54 to 0.9, elsewhere from 0.6 to 1.
    setScale(kClosedScale * _menuScale);
    runAction(engine::EaseOut::create(engine::ScaleTo::create(kOpenTime, _menuScale), 2.0f));
    _open = true;
    BQGameTutorial::getInstance()->onQuickMenuShown();
}

void BQQuickMenu::keepOnScreen()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    engine::Layer* content = scene != nullptr ? scene->getMapContentLayer() : nullptr;
    if (content == nullptr) return;
    const float margin = BQUtils::isIPhoneWithSafeArea() ? kSafeAreaEdgeMargin : kEdgeMargin;
    const Vec2 screen = content->convertToWorldSpace(getPosition());
    const engine::Size& size = content->getContentSize();
    const Vec2 offset(pullInside(screen.x, size.width, margin), pullInside(screen.y, size.height, margin));
    // The camera is moved, not the menu, so the ring stays on its owner. Each axis is worked out
    // separately, and a menu already inside the margins causes no movement.
    if (offset.x != 0.0f || offset.y != 0.0f) scene->moveCameraBy(offset, kCameraTime);
}

void BQQuickMenu::hide()
{
    if (_tooltip != nullptr) _tooltip->hide(true);
    // The owner is gone when an upgrade or sale replaced it: only a remaining owner shows again.
    removeGhost(true);
    _open = false;
    stopAllActions();
    // The owner stays set until onHidden, 0.05 s later, so the items keep updating while the ring
    // shrinks.
    runAction(engine::Sequence::create(engine::ScaleTo::create(kCloseTime, kClosedScale * _menuScale),
                                       engine::CallFunc::create([this] { onHidden(); }), nullptr));
    if (_hideIndicatorsOnClose) {
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->hideIndicators();
    }
    BQGameTutorial::getInstance()->onQuickMenuHidden();
}

void BQQuickMenu::onHidden()
{
    setVisible(false);
    _owner = nullptr;
}

void BQQuickMenu::lateUpdate(float dt)
{
    BQGameObject::lateUpdate(dt);
    // A closed menu has no owner, so its items are left idle.
    if (_owner == nullptr) return;
    for (BQQuickMenuItem* item : _items) item->update(dt);
}

void BQQuickMenu::onTargetRemoved(BQGameObject* object)
{
    BQGameObject::onTargetRemoved(object);
    // The null test matters: a closed menu has a null _owner, which a null object would match.
    if (object == nullptr || object != _owner) return;
    // Cleared before hide(), so that removeGhost does not make the departing object visible again.
    _owner = nullptr;
    hide();
}

// --- Items ---

void BQQuickMenu::onItemAction(const std::string& actionType, const std::string& actionKey, bool close, int cost)
{
    // Copies and a reference: the action may replace the owner, whose settings the strings may live in.
    const std::string type = actionType;
    const std::string key = actionKey;
    if (BQGameObject* owner = _owner) {
        // The action may remove the owner from the level, so it is retained across the call. The
        // local pointer is needed too, since onTargetRemoved can clear _owner meanwhile.
        owner->retain();
        owner->onQuickMenuAction(type, key, cost);
        owner->release();
    }
    // The next hide() then leaves the indicators on screen.
    if (type == "move_rally") _hideIndicatorsOnClose = false;
    if (close) {
        // A sold or replaced tower must not reappear, and hide() would show it again if a ghost
        // were standing in for it.
        if (type == "sell_tower" || type == "upgrade_tower") _owner = nullptr;
        hide();
    } else if (type == "upgrade_skill" && _tooltip != nullptr) {
        // A skill upgrade that keeps the menu open closes only the tooltip.
        _tooltip->hide(true);
    }
}

void BQQuickMenu::resetItems()
{
    for (BQQuickMenuItem* item : _items) {
        if (item->isVisible() && !item->isBlocked()) item->leaveConfirm();
    }
}

void BQQuickMenu::dimOtherItems(BQQuickMenuItem* chosen)
{
    for (BQQuickMenuItem* item : _items) {
        if (item != chosen && item->isVisible() && !item->isBlocked()) item->showOffOverlay();
    }
}

void BQQuickMenu::focusItem(int ringPosition)
{
    for (BQQuickMenuItem* item : _items) {
        // Matches the item's place on the ring, not its index in the list. The others are locked
        // whether or not they are visible.
        if (item->getPositionIndex() == ringPosition) {
            item->startTutorialGlow();
        } else {
            item->setTutorialLocked(true);
        }
    }
}

void BQQuickMenu::hideItemsExcept(const std::string& actionKey)
{
    for (BQQuickMenuItem* item : _items) {
        if (item->isVisible() && BQUtils::getValue(item->getSettings(), "action_key").asString() != actionKey) {
            item->hide();
        }
    }
}

// --- Tooltip ---

void BQQuickMenu::fillTooltip(const std::string& actionType, const std::string& actionKey, ValueMap& settings)
{
    // The owner may edit the settings in place; without an owner they stay as passed.
    if (_owner != nullptr) _owner->fillQuickMenuTooltip(actionType, actionKey, this, settings);
}

void BQQuickMenu::showTooltip(const ValueMap& settings, const ValueVector& values)
{
    _tooltipSettings = settings;
    _tooltipValues = values;
    const Vec2 position = getTooltipPosition(kTooltipGap, kTooltipMinimumOffset);
    if (_tooltip != nullptr) {
        // The tooltip is made once and then refilled. If its content node could not be created
        // then, the cast gives null and only the texts change.
        if (auto* content = dynamic_cast<BQToolTipQuickMenu*>(_tooltip->getContentNode())) {
            content->setContent(settings, values);
        }
        _tooltip->setTexts(kTooltipSize, settings, kTooltipTitleGap, kTooltipBottomGap);
        _tooltip->setPosition(position);
        _tooltip->show(true);
        return;
    }
    BQToolTipQuickMenu* content = BQToolTipQuickMenu::create();
    if (content != nullptr) content->setContent(settings, values);
    _tooltip = BQUITooltip::create(position, "quickmenu_tooltip", kTooltipSize, Vec2(0.5f, 0.5f), settings, Vec2(),
                                   BQUITooltip::kIntroPop, content, kTooltipMargin, kTooltipMargin, kTooltipTitleGap,
                                   kTooltipBottomGap, true);
    if (_tooltip == nullptr) {
        engine::log("ERROR: BQQuickMenu::showTooltip: the tooltip could not be made");
        return;
    }
    // Keeps the tooltip alive between showings, even when there is no GUI layer to hold it; the
    // destructor releases it.
    _tooltip->retain();
    _tooltip->setScale(_menuScale);
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene != nullptr && scene->getIngameGUILayer() != nullptr) scene->getIngameGUILayer()->addChild(_tooltip, 1);
}

bool BQQuickMenu::isTooltipShown() const
{
    return _tooltip != nullptr && _tooltip->isVisible();
}

Vec2 BQQuickMenu::getTooltipPosition(float gap, float minimum) const
{
    const Vec2 screen = toScreen(getPosition());
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    const float half = getContentSize().width * 0.5f;
    // The tooltip goes toward the roomier side: left of a ring in the right half of the screen,
    // right of the others.
    const bool rightHalf = screen.x > visible.width * 0.5f;
    bool found = false;
    float edge = 0.0f;
    for (BQQuickMenuItem* item : _items) {
        if (!item->isVisible()) continue;
        const float x = item->getPositionX();
        // Finds the visible item farthest out on the tooltip's side: the smallest x for a ring in
        // the right half, else the largest.
        edge = !found ? x : rightHalf ? std::min(edge, x) : std::max(edge, x);
        found = true;
    }
    // Item positions count from the ring's left edge, so half its width is taken off. With a width
    // of 200, a leftmost item at 20 gives 20 - 100 - 155 = -235. On the other side a rightmost
    // item at 130 gives 185, which the minimum raises to 208.
    float offset = rightHalf ? edge - half - gap : edge - half + gap;
    if (std::fabs(offset) < minimum) offset = rightHalf ? -minimum : minimum;
    return getPosition() + Vec2(offset, 0.0f);
}

// --- Ghost ---

void BQQuickMenu::showGhost(const ValueMap& itemSettings)
{
    if (_owner == nullptr) return;
    // The owner stays hidden here, as a new ghost is about to take the old one's place.
    removeGhost(false);
    const std::string towerKey = BQUtils::getValue(itemSettings, "action_key").asString();
    const std::string image = BQUtils::getValue(itemSettings, "ghost_image").asString();
    const Value& towerValue = BQUtils::getValue(BQGameSettings::getInstance()->towersSettings, towerKey);
    if (!isMap(towerValue) || engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(image) == nullptr) {
        engine::log("ERROR: BQQuickMenu::showGhost: no tower \"%s\" or no ghost frame \"%s\"; no ghost shown",
                    towerKey.c_str(), image.c_str());
        // The previous ghost is already gone, so the owner has to show again or nothing would
        // stand on the spot.
        _owner->setVisible(true);
        return;
    }
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    _owner->setVisible(false);
    const ValueMap& tower = towerValue.asValueMap();
    const Value& anchor = BQUtils::getValue(tower, "anchor");
    const Value& offset = BQUtils::getValue(tower, "position_offset");
    BQUtils::setCrashReportValue("ghost_image_filename", image);
    _ghost = BQGameObject::create();
    if (_ghost == nullptr) return;
    _ghost->retain();
    _ghost->setSpriteFrame(image);
    _ghost->setOpacity(kGhostOpacity);
    _ghost->setAnchorPoint(isMap(anchor) ? BQUtils::getVec2(anchor.asValueMap()) : Vec2(0.5f, 0.5f));
    // An owner at 400, 300 with an offset of 0, 12 puts the ghost at 400, 312; without an offset
    // it stands on the owner's position.
    _ghost->setPosition(_owner->getPosition() + (isMap(offset) ? BQUtils::getVec2(offset.asValueMap()) : Vec2()));
    scene->addToEntities(_ghost, 0);
}

void BQQuickMenu::removeGhost(bool showOwner)
{
    if (_ghost == nullptr) return;
    // Reached only when a ghost existed, so an owner hidden for some other reason is left alone.
    if (showOwner && _owner != nullptr) _owner->setVisible(true);
    if (_ghost->getParent() != nullptr) _ghost->removeFromParentAndCleanup(true);
    _ghost->release();
    // Makes a repeated call do nothing, which show() and hide() rely on.
    _ghost = nullptr;
}
