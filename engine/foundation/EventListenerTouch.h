// engine::EventListenerTouchOneByOne and engine::EventListenerTouchAllAtOnce: the two ways of hearing touches.
#pragma once

#include "engine/foundation/EventListener.h"
#include "engine/foundation/Touch.h"
#include "engine/foundation/Vector.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

// Hears each touch on its own; a touch it claims in onTouchBegan brings it that touch's moves and end.
class EventListenerTouchOneByOne : public EventListener {
public:
    static const std::string LISTENER_ID;

    ENGINE_CREATE_FUNC(EventListenerTouchOneByOne)

    // Available once onTouchBegan is set: without it no touch can be claimed.
    bool checkAvailable() override;
    // Copies the callbacks, the claimed touches (one more reference each) and the swallow flag.
    EventListenerTouchOneByOne* clone() override;

    // A swallowing listener keeps the touches it claims from every listener after it.
    void setSwallowTouches(bool needSwallow) { _needSwallow = needSwallow; }
    bool isSwallowTouches() const { return _needSwallow; }

    // The touches claimed and not yet ended; the container holds one reference on each.
    Vector<Touch*>& getClaimedTouches() { return _claimedTouches; }
    const Vector<Touch*>& getClaimedTouches() const { return _claimedTouches; }

    // Answers whether the listener claims the touch.
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

protected:
    EventListenerTouchOneByOne() = default;
    bool init();

private:
    Vector<Touch*> _claimedTouches;
    bool _needSwallow = false;
};

// Hears every touch of a phase together, minus those a one-by-one listener swallowed.
class EventListenerTouchAllAtOnce : public EventListener {
public:
    static const std::string LISTENER_ID;

    ENGINE_CREATE_FUNC(EventListenerTouchAllAtOnce)

    // Available when any of the four callbacks is set.
    bool checkAvailable() override;
    // Copies the four callbacks.
    EventListenerTouchAllAtOnce* clone() override;

    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesBegan;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesMoved;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesEnded;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesCancelled;

protected:
    EventListenerTouchAllAtOnce() = default;
    bool init();
};

} // namespace engine
