// BQMenuButton: a button of the end-of-level menus that rides on a skeleton's attach point, shrinks while
// held and calls its callback when a touch is released on it.
#pragma once

#include "game/gameplay/BQExoSkeletonAttachPoint.h"

#include <functional>
#include <string>

namespace engine {
class Event;
class FiniteTimeAction;
class Sprite;
class Touch;
}

class BQMenuButton : public BQExoSkeletonAttachPoint {
public:
    // An empty overlay frame name gives no overlay; null when the attach point cannot be made.
    static BQMenuButton* create(const std::string& frameName, const std::string& overlayFrameName,
                                BQExoSkeletonNode* skeleton, const std::string& pointName,
                                const std::function<void()>& callback);

    using BQExoSkeletonAttachPoint::init;
    virtual bool init(const std::string& frameName, const std::string& overlayFrameName, BQExoSkeletonNode* skeleton,
                      const std::string& pointName, const std::function<void()>& callback);

    // Takes (never swallows) a touch that starts on the button, unless the button is disabled.
    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    // Released on the button: the callback first, then the release bounce.
    void onTouchEnded(engine::Touch* touch, engine::Event* event);

    // Null without an overlay frame.
    engine::Sprite* getOverlay() const { return _overlay; }

private:
    // One scale feedback at a time: a new one replaces the running one.
    void runScale(engine::FiniteTimeAction* action);

    engine::Sprite* _overlay = nullptr;
    std::function<void()> _callback;
};
