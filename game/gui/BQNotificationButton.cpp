/*
 * Builds a button from the settings of its name and kind, animates it, and turns a completed tap
 * into an open tooltip. The motion is a chain of node actions: the appearance ends by starting the
 * endless pulse, a press stops whatever runs, and slides carry their own tag so that they can be
 * replaced. A tap needs input allowed, no tooltip open and the level running; then openTooltip
 * raises the controller's tooltip flag and the button hands itself to removeButton. The controller
 * places the button and calls showOut and hideOut.
 */
#include "game/gui/BQNotificationButton.h"

#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gui/BQGameTutorial.h"
#include "game/gui/BQNotificationController.h"
#include "game/gui/BQNotificationTooltip.h"
#include "game/map/BQUIUtils.h"

#include <new>

using engine::Value;
using engine::ValueMap;

namespace {

constexpr float kSlideTime = 0.15f;
// A press stops every action, the slide too: the tag finds a slide that still runs.
constexpr int kSlideTag = 7301;
// Drawn in grey when the image cannot be used, so that the sprite still has a size.
const engine::Rect kPlaceholder(0.0f, 0.0f, 74.0f, 64.0f);
const engine::RGBByteColor kGrey(166, 166, 166);

// The "button_image" of the button's settings: the unit's "notification" map for a new enemy, else the
// tooltip settings entry of the name; "" (logged) when the entry is missing.
std::string buttonImage(const std::string& name, int kind)
{
    BQGameSettings* settings = BQGameSettings::getInstance();
    // Enemies and tips live in different tables, so the kind must match the name or the lookup
    // below ends in the logged empty result.
    const ValueMap& table = kind == BQNotificationController::kNewEnemy ? settings->unitsSettings
                                                                         : settings->tooltipSettings;
    const Value& entry = BQUtils::getValue(table, name);
    if (entry.getType() != Value::Type::MAP) {
        engine::log("ERROR: BQNotificationButton: no settings for %s", name.c_str());
        return "";
    }
    // A tip keeps "button_image" directly in its entry; a unit keeps it one level deeper, inside
    // "notification", which needs its own type check.
    if (kind != BQNotificationController::kNewEnemy) return BQUtils::getValue(entry.asValueMap(), "button_image").asString();
    const Value& notification = BQUtils::getValue(entry.asValueMap(), "notification");
    if (notification.getType() != Value::Type::MAP) {
        engine::log("ERROR: BQNotificationButton: %s has no notification", name.c_str());
        return "";
    }
    return BQUtils::getValue(notification.asValueMap(), "button_image").asString();
}

} // namespace

// Gives an autoreleased button: the caller has to add it to a parent or retain it before the pool
// drains. A failed init deletes the object here.
BQNotificationButton* BQNotificationButton::create(const std::string& name, int kind)
{
    auto* button = new (std::nothrow) BQNotificationButton();
    if (button == nullptr) return nullptr;
    if (!button->init(name, kind)) {
        delete button;
        return nullptr;
    }
    button->autorelease();
    return button;
}

bool BQNotificationButton::init(const std::string& name, int kind)
{
    if (!engine::Sprite::init()) return false;
    _notificationName = name;
    _kind = kind;
    _showing = false;
    _hiding = false;
    _currentMove = nullptr;
    // The scale at rest, to which the appearance and the pulse relate: an 8 inch screen gets 0.9,
    // one of exactly 7 inches still 1.0.
    _baseScale = BQUtils::getScreenDiagonalInches() > 7.0f ? 0.9f : 1.0f;
    const std::string image = buttonImage(name, kind);
    if (!image.empty() && engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(image) != nullptr) {
        setSpriteFrame(image);
    } else {
        // An empty name was already logged by buttonImage, so only a named but unloaded frame is
        // logged here.
        if (!image.empty()) engine::log("ERROR: BQNotificationButton: no frame %s", image.c_str());
        setTextureRect(kPlaceholder);
        setColor(kGrey);
        // BQNotificationController::addButton reads this and drops the button before it gets a
        // parent or a place in the column.
        _hasImage = false;
    }

    auto* listener = engine::EventListenerTouchOneByOne::create();
    // A touch that onTouchBegan accepts goes no further to the listeners behind the button; one it
    // refuses does.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](engine::Touch* touch, engine::Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);

    setScale(_baseScale);
    playAppearAnimation();
    return true;
}

// With a base scale of 0.9 the button grows from 0.72 to 0.945 while it fades in, 0.115 s, then
// settles at 0.9 in 0.0833 s. The pulse starts from the last step, so the two never scale the node
// at the same time.
void BQNotificationButton::playAppearAnimation()
{
    BQGameSoundEngine::getInstance()->playSound("show_notification");
    setOpacity(0);
    setScale(_baseScale * 0.8f);
    setCascadeOpacityEnabled(true);
    runAction(engine::Sequence::create(
        engine::Spawn::createWithTwoActions(
            engine::EaseOut::create(engine::ScaleTo::create(0.115f, _baseScale * 1.05f), 2.0f),
            engine::EaseOut::create(engine::FadeIn::create(0.115f), 2.0f)),
        engine::ScaleTo::create(0.0833f, _baseScale), engine::CallFunc::create([this] { startPulse(); }), nullptr));
}

void BQNotificationButton::startPulse()
{
    // Runs as an action of its own because a repeat without end has no finish; it lasts until the
    // node's actions are stopped.
    runAction(engine::RepeatForever::create(engine::Sequence::createWithTwoActions(
        engine::ScaleTo::create(0.5f, _baseScale * 1.05f), engine::ScaleTo::create(0.5f, _baseScale))));
}

// Tests the touch in the button's own space against its rectangle with no extra margin on the four
// sides.
bool BQNotificationButton::isInside(engine::Touch* touch)
{
    return BQUtils::getTouchRect(this, 0.0f, 0.0f, 0.0f, 0.0f).containsPoint(convertTouchToNodeSpace(touch));
}

bool BQNotificationButton::onTouchBegan(engine::Touch* touch, engine::Event* /*event*/)
{
    // Returning false here leaves the touch to others, and no moved or ended call follows for it.
    if (!BQGameTutorial::getInstance()->isInputEnabled()) return false;
    if (!isInside(touch)) return false;
    BQUIUtils::pressScale(this, true, 1.0f);
    return true;
}

void BQNotificationButton::onTouchMoved(engine::Touch* touch, engine::Event* /*event*/)
{
    // Both refer to scale 1 and stop the pulse for good.
    if (isInside(touch)) {
        BQUIUtils::pressScale(this, true, 1.0f);
    } else {
        BQUIUtils::releaseScale(this, true, 1.0f);
    }
}

void BQNotificationButton::onTouchEnded(engine::Touch* touch, engine::Event* /*event*/)
{
    // Asked again because the tutorial may have blocked input while the finger was down; lifting
    // the finger outside the button cancels the tap.
    if (!BQGameTutorial::getInstance()->isInputEnabled() || !isInside(touch)) return;
    BQNotificationController* controller = BQNotificationController::getInstance();
    if (controller->isTooltipOpen()) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || !scene->isGameRunning()) return;
    BQUIUtils::playPressAnimation(this, "generic_button", 1.0f);
    // Opening comes first: once a tooltip shows, its flag makes another tap return above during
    // the 0.2 s the button stays on screen.
    openTooltip();
    controller->removeButton(this);
}

void BQNotificationButton::openTooltip()
{
    BQNotificationController* controller = BQNotificationController::getInstance();
    if (controller->isTooltipOpen()) return;
    BQNotificationTooltipBase* tooltip = nullptr;
    // For a new enemy the name is the unit's key in the settings; a tip has its own class for each
    // of the three known names.
    if (_kind == BQNotificationController::kNewEnemy) {
        tooltip = BQNotificationTooltip::create(_notificationName);
    } else if (_notificationName == "tooltip_notification_tip_1") {
        tooltip = BQNotificationTooltipTip1::create();
    } else if (_notificationName == "tooltip_notification_tip_2") {
        tooltip = BQNotificationTooltipTip2::create();
    } else if (_notificationName == "tooltip_notification_tip_3") {
        tooltip = BQNotificationTooltipTip3::create();
    } else {
        engine::log("ERROR: BQNotificationButton: no tooltip for the tip %s", _notificationName.c_str());
    }
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // The flag is raised only after a tooltip was really added to a scene; otherwise it would
    // block later taps with nothing on screen.
    if (tooltip == nullptr || scene == nullptr) return;
    scene->addToGUI(tooltip, 0);
    scene->setNotificationTooltip(tooltip);
    controller->setTooltipOpen(true);
}

void BQNotificationButton::showOut(const engine::Vec2& position)
{
    if (_showing) return;
    slide(position, true);
}

void BQNotificationButton::hideOut(const engine::Vec2& position)
{
    if (_hiding) return;
    slide(position, false);
}

void BQNotificationButton::slide(const engine::Vec2& position, bool show)
{
    // The two flags are opposites during a slide and both false at rest, so a repeated call in the
    // same direction is ignored while the opposite one takes over.
    _showing = show;
    _hiding = !show;
    // Stopped by tag and not through the pointer, which may be stale after a press has stopped all
    // actions; with no such action running there is nothing to stop.
    if (_currentMove != nullptr) stopActionByTag(kSlideTag);
    _currentMove = engine::Sequence::createWithTwoActions(BQUIUtils::moveToEaseOut(position, kSlideTime),
                                                          engine::CallFunc::create([this] {
                                                              // Reached only when the slide ends by itself; a
                                                              // slide replaced by another leaves the flags to the
                                                              // new one.
                                                              _showing = false;
                                                              _hiding = false;
                                                              _currentMove = nullptr;
                                                          }));
    _currentMove->setTag(kSlideTag);
    runAction(_currentMove);
}
