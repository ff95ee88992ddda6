/*
 * Draws the level's stage picture and turns touches on the map into taps. init() places the
 * picture and registers a listener whose ended and cancelled callbacks both lead to
 * onTouchesEnded(). That method swallows the lift that ends a drag, ignores taps during a tutorial
 * step and offers the rest to the shared BQTouchTarget; if the target waits for nothing
 * afterwards, the scene's selection is cleared. The listener is registered by fixed priority, not
 * tied to the layer, so the destructor has to take it off.
 */
#include "game/gameplay/BQLayerBackground.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Event.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Touch.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTouchTarget.h"
#include "game/gui/BQGameTutorial.h"

#include <cstdio>
#include <new>

namespace {

// After the camera (-20), which must see every touch first.
constexpr int kListenerPriority = -5;

} // namespace


BQLayerBackground::~BQLayerBackground()
{
    // The callbacks capture this, so a listener left registered would call into a destroyed layer.
    // It is null when init() stopped early.
    if (_listener != nullptr) engine::Director::getInstance()->getEventDispatcher()->removeEventListener(_listener);
}

bool BQLayerBackground::init()
{
    if (!engine::Layer::init()) return false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    char frameName[32];
    // Level 5 gives "Stage_5.png", and without a scene the number is 0. Even the longest int makes
    // only 21 characters, so 32 is enough.
    std::snprintf(frameName, sizeof(frameName), "Stage_%d.png", scene != nullptr ? scene->getLevel() : 0);
    // Looked up first, so a missing frame leaves _stage null and is logged below; the layer still
    // initialises and takes taps.
    if (engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName) != nullptr) {
        _stage = engine::Sprite::createWithSpriteFrameName(frameName);
    }
    if (_stage != nullptr) {
        _stage->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        _stage->setPosition(engine::Vec2(0.0f, 0.0f));
        addChild(_stage);
    } else {
        engine::log("ERROR: BQLayerBackground: no stage frame %s", frameName);
    }
    _listener = engine::EventListenerTouchAllAtOnce::create();
    _listener->onTouchesEnded = [this](const std::vector<engine::Touch*>& t, engine::Event* e) { onTouchesEnded(t, e); };
    _listener->onTouchesCancelled = [this](const std::vector<engine::Touch*>& t, engine::Event* e) {
        onTouchesEnded(t, e);
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(_listener,
                                                                                             kListenerPriority);
    return true;
}

void BQLayerBackground::onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event)
{
    // The flag is used up by one lift, so the next touch counts as a tap again.
    if (_dragged) {
        _dragged = false;
        return;
    }
    if (BQGameTutorial::getInstance()->getCurrentStep() != -1) {
        _dragged = false;
        return;
    }
    if (touches.empty()) return;
    const engine::Vec2 point = convertToNodeSpace(touches.front()->getLocation());
    BQTouchTarget* target = BQTouchTarget::getInstance();
    // handleTap() comes first in the condition, so the target gets the tap even when there is no
    // event to stop.
    if (target->handleTap(point) && event != nullptr) event->stopPropagation();
    // Read after handleTap(), which may have changed it: a target still waiting keeps the current
    // selection.
    if (target->getKind() != BQTouchTarget::kNone) return;
    // The layer outlives its scene on the dispatcher until it is destroyed.
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->deselectAll();
}

void BQLayerBackground::onTouchesCancelled(const std::vector<engine::Touch*>& touches, engine::Event* event)
{
    onTouchesEnded(touches, event);
}
