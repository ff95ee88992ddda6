/*
 * A sprite button fixed to a skeleton's attach point that runs a callback when a touch that began
 * on it is released on it. Creation sets the frame, an optional overlay shown while pressed, and a
 * touch listener bound to the button. A touch then runs through began, moved and ended: the first
 * two shrink or restore the button as the finger goes in and out, and the last calls back and
 * bounces. All scaling goes through one helper, so a new scale replaces the running one.
 */
#include "game/gui/BQMenuButton.h"

#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"

#include <new>

namespace {

// Marks the button's scale action so that runScale can find it; another action on the button must
// not use the same tag.
constexpr int kScaleTag = 0x6d62;
constexpr float kPressedScale = 0.95f;
constexpr float kPressTime = 0.05f;
constexpr float kBounceStep = 0.0333f;

} // namespace

BQMenuButton* BQMenuButton::create(const std::string& frameName, const std::string& overlayFrameName,
                                   BQExoSkeletonNode* skeleton, const std::string& pointName,
                                   const std::function<void()>& callback)
{
    auto* button = new (std::nothrow) BQMenuButton();
    if (button == nullptr) return nullptr;
    if (!button->init(frameName, overlayFrameName, skeleton, pointName, callback)) {
        // Deleted directly, since it has not been handed to the autorelease pool yet.
        delete button;
        return nullptr;
    }
    // The caller gets no ownership: the button must be retained or added to a parent to outlast
    // the pool.
    button->autorelease();
    return button;
}

bool BQMenuButton::init(const std::string& frameName, const std::string& overlayFrameName, BQExoSkeletonNode* skeleton,
                        const std::string& pointName, const std::function<void()>& callback)
{
    if (!BQExoSkeletonAttachPoint::init(skeleton, pointName)) return false;
    if (engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName) != nullptr) {
        setSpriteFrame(frameName);
    } else {
        // A missing frame is logged but not fatal: the button is still made, without its picture.
        engine::log("ERROR: BQMenuButton: no frame %s", frameName.c_str());
    }
    _callback = callback;
    if (!overlayFrameName.empty()) {
        _overlay = engine::Sprite::createWithSpriteFrameName(overlayFrameName);
        if (_overlay != nullptr) {
            // With its anchor at the bottom-left corner and its position left at the origin, the
            // overlay starts at the button's own corner.
            _overlay->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
            _overlay->setVisible(false);
            addChild(_overlay);
        }
    }
    // Enabled until its menu acts on a tap.
    setEnabled(true);
    auto* listener = engine::EventListenerTouchOneByOne::create();
    if (listener == nullptr) return false;
    // Touches are not swallowed, so listeners behind the button receive them as well.
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](engine::Touch* touch, engine::Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    // Bound to this node, so the listener follows its drawing order and goes away with it; the
    // lambdas above hold a bare this and depend on that.
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void BQMenuButton::runScale(engine::FiniteTimeAction* action)
{
    // Two scale actions at once would both set the scale each frame. Stopping by tag leaves the
    // button's other actions running.
    stopActionByTag(kScaleTag);
    action->setTag(kScaleTag);
    runAction(action);
}

bool BQMenuButton::onTouchBegan(engine::Touch* touch, engine::Event* event)
{
    // Answering false gives up the touch, and no moved or ended call follows for it.
    if (!isEnabled() || !isTouchInside(touch, event, false, false, 0.0f)) return false;
    if (_overlay != nullptr) _overlay->setVisible(true);
    runScale(engine::ScaleTo::create(kPressTime, kPressedScale));
    return true;
}

void BQMenuButton::onTouchMoved(engine::Touch* touch, engine::Event* /*event*/)
{
    // Checked on every move, so sliding off lets the button go and sliding back presses it again.
    const bool inside = BQUtils::getTouchRect(this, 0.0f, 0.0f, 0.0f, 0.0f).containsPoint(convertTouchToNodeSpace(touch));
    if (_overlay != nullptr) _overlay->setVisible(inside);
    runScale(engine::ScaleTo::create(kPressTime, inside ? kPressedScale : 1.0f));
}

void BQMenuButton::onTouchEnded(engine::Touch* touch, engine::Event* event)
{
    // A release outside runs no callback; the overlay and the scale were left to onTouchMoved.
    if (!isTouchInside(touch, event, false, false, 0.0f)) return;
    // The button may go with the scene the callback replaces: keep it for the bounce.
    retain();
    if (_callback) _callback();
    if (_overlay != nullptr) _overlay->setVisible(false);
    // Swings from the pressed 0.95 over 1.05 and 0.98 to 1.0, about 0.1 s in all. The final
    // nullptr ends the argument list.
    runScale(engine::Sequence::create(engine::ScaleTo::create(kBounceStep, 1.05f),
                                      engine::ScaleTo::create(kBounceStep, 0.98f),
                                      engine::ScaleTo::create(kBounceStep, 1.0f), nullptr));
    // This may free the button, so nothing may use its members after it.
    release();
}
