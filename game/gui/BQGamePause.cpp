/*
 * Runs the level's pause button: it waits above its shown place, slides in and out on request, and
 * opens the pause menu when a touch ends on it. The two sliding flags are shared by the slides and
 * the touch handling, so a button in motion claims no new touch. Each slide cancels the other,
 * which lets a show and a hide follow each other at any moment.
 */
#include "game/gui/BQGamePause.h"

#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/map/BQUIUtils.h"

namespace {

const char* const kFrame = "hud_buttons_0001.png";
constexpr int kRightTop = 2 | 8;
constexpr float kTouchInset = 5.0f;
constexpr float kStartRise = 100.0f;
constexpr float kHiddenRise = 75.0f;
constexpr float kShowTime = 0.25f;
constexpr float kHideTime = 0.2f;

} // namespace

BQGamePause* BQGamePause::create()
{
    return createEmptyInstance<BQGamePause>();
}

bool BQGamePause::initEmpty()
{
    if (!BQGameObject::initEmpty()) return false;
    _showing = false;
    _hiding = false;
    // Also the resting scale handed to the press and release effects, so a pressed button comes
    // back to 0.9 on a large screen rather than to 1.
    _scale = BQUtils::getScreenDiagonalInches() > 7.0f ? 0.9f : 1.0f;
    _shownPosition = BQUtils::getSafeAreaPosition(engine::Vec2(33.0f, 36.0f), kRightTop);
    if (BQUtils::isIPhoneWithSafeArea()) _shownPosition.x += 25.0f;
    setPosition(_shownPosition + engine::Vec2(0.0f, kStartRise));
    setTouchInsets(kTouchInset, kTouchInset, kTouchInset, kTouchInset);
    if (engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(kFrame) != nullptr) {
        setSpriteFrame(kFrame);
    } else {
        // A missing picture is logged and initialisation goes on, so the button still exists and
        // listens.
        engine::log("ERROR: BQGamePause: no frame %s", kFrame);
    }
    setScale(_scale);

    auto* listener = engine::EventListenerTouchOneByOne::create();
    // A touch the button claims goes no further, so it does not also act on the map below.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](engine::Touch* touch, engine::Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    // Tied to this node, the listener follows its drawing order and is removed together with it.
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

bool BQGamePause::isHit(engine::Touch* touch, engine::Event* event)
{
    return isTouchInside(touch, event, false, false, 0.0f);
}

bool BQGamePause::onTouchBegan(engine::Touch* touch, engine::Event* event)
{
    // A sliding button lets the touch through to what lies under it.
    if (_showing || _hiding || !isHit(touch, event)) return false;
    BQUIUtils::pressScale(this, true, _scale);
    return true;
}

// Sliding the finger off lets the button spring back, and sliding on again presses it, so its look
// tells whether lifting the finger now would count.
void BQGamePause::onTouchMoved(engine::Touch* touch, engine::Event* event)
{
    if (isHit(touch, event)) {
        BQUIUtils::pressScale(this, true, _scale);
    } else {
        BQUIUtils::releaseScale(this, true, _scale);
    }
}

void BQGamePause::onTouchEnded(engine::Touch* touch, engine::Event* event)
{
    if (!isHit(touch, event)) return;
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->showPauseMenu();
    BQUIUtils::playPressAnimation(this, "generic_button", _scale);
}

// Starts from wherever the button is, even halfway through a hide. Stopping the actions also drops
// the callback that would have cleared the hiding flag, so it is cleared by hand.
void BQGamePause::show()
{
    if (_showing) return;
    _showing = true;
    _hiding = false;
    stopAllActions();
    runAction(engine::Sequence::createWithTwoActions(BQUIUtils::moveToEaseOut(_shownPosition, kShowTime),
                                                     engine::CallFunc::create([this] { _showing = false; })));
}

// The mirror of show, clearing the showing flag for the same reason. It rests 75 points up, so the
// next show travels 75 points and not the first 100.
void BQGamePause::hide()
{
    if (_hiding) return;
    _showing = false;
    _hiding = true;
    stopAllActions();
    runAction(engine::Sequence::createWithTwoActions(
        BQUIUtils::moveToEaseIn(_shownPosition + engine::Vec2(0.0f, kHiddenRise), kHideTime),
        engine::CallFunc::create([this] { _hiding = false; })));
}
