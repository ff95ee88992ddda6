/*
 * Checks what events carry: type code, listener id, stop flag, current target and the data
 * specific to each event class. A table of factories feeds the two tests that hold for every kind,
 * while the others build their events on the stack. Ownership is a recurring theme, since custom
 * and touch events only borrow what they point to, whereas an acceleration event keeps a copy.
 */
#include "engine/foundation/Event.h"

#include "engine/foundation/EventAcceleration.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventFocus.h"
#include "engine/foundation/EventKeyboard.h"
#include "engine/foundation/EventTouch.h"
#include "engine/foundation/Touch.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace engine {

namespace {

// Stand-ins for nodes and widgets: events only store and hand back these pointers.
template <typename T>
T* fakePointer(int& storage)
{
    // The result depends only on the address, so the same variable gives an equal pointer again
    // and two variables give different ones. It must not be dereferenced.
    return reinterpret_cast<T*>(&storage);
}

struct TypeCase {
    const char* name;
    // Returns a new event with one reference, which the caller has to release.
    std::function<Event*()> make;
    int typeCode;
    std::string listenerId;
};

// The last row casts 42 to the type, so getType has to hand back a number outside the named kinds
// unchanged.
const TypeCase kTypeCases[] = {
    {"touch", [] { return new EventTouch(); }, 0, ""},
    {"keyboard", [] { return new EventKeyboard(EventKeyboard::KeyCode::KEY_BACK, true); }, 1, "__cc_keyboard"},
    {"acceleration", [] { return new EventAcceleration(Acceleration()); }, 2, "__cc_acceleration"},
    {"mouse", [] { return new Event(Event::Type::MOUSE); }, 3, "__cc_mouse"},
    {"focus", [] { return new EventFocus(nullptr, nullptr); }, 4, "__cc_focus_event"},
    {"controller", [] { return new Event(Event::Type::GAME_CONTROLLER); }, 5, "__cc_controller"},
    {"custom", [] { return new EventCustom("game_over"); }, 6, "game_over"},
    // A custom event is filed under its name even when that is one of the fixed ids.
    {"custom with fixed id", [] { return new EventCustom("__cc_keyboard"); }, 6, "__cc_keyboard"},
    // Without a name to file it under, a bare event of the custom type reaches no one.
    {"bare custom", [] { return new Event(Event::Type::CUSTOM); }, 6, ""},
    {"unknown type", [] { return new Event(static_cast<Event::Type>(42)); }, 42, ""},
};

} // namespace

TEST(EventTest, TypeCodeAndListenerIdOfEveryKind)
{
    for (const TypeCase& c : kTypeCases) {
        SCOPED_TRACE(c.name);
        Event* event = c.make();
        // The checks are non-fatal, so the release below is reached even when one fails.
        EXPECT_EQ(static_cast<int>(event->getType()), c.typeCode);
        EXPECT_EQ(listenerIdForEvent(event), c.listenerId);
        event->release();
    }
}

TEST(EventTest, NewEventIsNotStoppedAndHasNoTarget)
{
    for (const TypeCase& c : kTypeCases) {
        SCOPED_TRACE(c.name);
        Event* event = c.make();
        EXPECT_FALSE(event->isStopped());
        EXPECT_EQ(event->getCurrentTarget(), nullptr);
        EXPECT_EQ(event->getReferenceCount(), 1u);
        event->release();
    }
}

// The stop flag belongs to the event, not to the target being visited, so moving to another target
// or to none leaves it set.
TEST(EventTest, StopPropagationSticksAcrossTargets)
{
    int nodeA = 0;
    int nodeB = 0;
    EventCustom event("kept");
    event.setCurrentTarget(fakePointer<Node>(nodeA));
    event.stopPropagation();
    EXPECT_TRUE(event.isStopped());
    EXPECT_EQ(event.getCurrentTarget(), fakePointer<Node>(nodeA));

    // A kept event is dispatched again as the same object; nothing clears the flag.
    event.setCurrentTarget(fakePointer<Node>(nodeB));
    event.setCurrentTarget(nullptr);
    EXPECT_TRUE(event.isStopped());
    EXPECT_EQ(event.getCurrentTarget(), nullptr);
}

TEST(EventTest, CustomEventCarriesNameAndUnownedUserData)
{
    EventCustom event("wave_started");
    EXPECT_EQ(event.getEventName(), "wave_started");
    EXPECT_EQ(event.getUserData(), nullptr);

    // Declared after the event, so it is freed first. The event must neither delete nor read the
    // pointer when it is destroyed.
    auto payload = std::make_unique<int>(7);
    event.setUserData(payload.get());
    EXPECT_EQ(event.getUserData(), payload.get());
}

TEST(EventTest, TouchEventHoldsItsCodeAndUnretainedTouches)
{
    EventTouch event;
    // Room for 15 touches is reserved at construction, while the list itself is still empty.
    EXPECT_GE(event.getTouches().capacity(), 15u);
    EXPECT_TRUE(event.getTouches().empty());
    EXPECT_EQ(event.getEventCode(), EventTouch::EventCode::BEGAN);

    Touch first;
    Touch second;
    event.setTouches({&first, &second});
    event.setEventCode(EventTouch::EventCode::CANCELLED);

    EXPECT_EQ(event.getEventCode(), EventTouch::EventCode::CANCELLED);
    ASSERT_EQ(event.getTouches().size(), 2u);
    EXPECT_EQ(event.getTouches()[0], &first);
    EXPECT_EQ(event.getTouches()[1], &second);
    // Still 1, so the event did not retain the touch. Whoever fills an event must keep its touches
    // alive for as long as they are read through it.
    EXPECT_EQ(first.getReferenceCount(), 1u);
    EXPECT_EQ(second.getReferenceCount(), 1u);
}

// The codes are fixed as numbers, so inserting or reordering an enumerator fails here.
TEST(EventTest, TouchEventCodes)
{
    EXPECT_EQ(static_cast<int>(EventTouch::EventCode::BEGAN), 0);
    EXPECT_EQ(static_cast<int>(EventTouch::EventCode::MOVED), 1);
    EXPECT_EQ(static_cast<int>(EventTouch::EventCode::ENDED), 2);
    EXPECT_EQ(static_cast<int>(EventTouch::EventCode::CANCELLED), 3);
}

// Both arguments have the same type, so the compiler cannot catch a swap; this test does.
TEST(EventTest, FocusEventTakesLosingWidgetFirst)
{
    int widgetA = 0;
    int widgetB = 0;
    auto* a = fakePointer<ui::Widget>(widgetA);
    auto* b = fakePointer<ui::Widget>(widgetB);

    EventFocus aToB(a, b);
    EXPECT_EQ(aToB.getWidgetLosingFocus(), a);
    EXPECT_EQ(aToB.getWidgetGettingFocus(), b);

    // Null on the losing side stands for focus arriving when no widget had it.
    EventFocus fromNothing(nullptr, b);
    EXPECT_EQ(fromNothing.getWidgetLosingFocus(), nullptr);
    EXPECT_EQ(fromNothing.getWidgetGettingFocus(), b);
}

TEST(EventTest, AccelerationEventKeepsItsOwnCopy)
{
    Acceleration reading;
    reading.x = 0.25;
    reading.y = -0.5;
    reading.z = 1.0;
    reading.timestamp = 12.5;

    EventAcceleration event(reading);
    // Changed after construction, so an event that kept a pointer to reading would show 9.0 and
    // 99.0 below.
    reading.x = 9.0;
    reading.timestamp = 99.0;

    const Acceleration* copy = event.getAcceleration();
    EXPECT_NE(copy, &reading);
    // Exact comparison works because these values are all representable in binary without
    // rounding.
    EXPECT_EQ(copy->x, 0.25);
    EXPECT_EQ(copy->y, -0.5);
    EXPECT_EQ(copy->z, 1.0);
    EXPECT_EQ(copy->timestamp, 12.5);
}

TEST(EventTest, KeyboardEventCarriesCodeAndPressedFlag)
{
    EventKeyboard pressed(EventKeyboard::KeyCode::KEY_BACK, true);
    EventKeyboard released(EventKeyboard::KeyCode::KEY_NONE, false);

    EXPECT_EQ(static_cast<int>(pressed.getKeyCode()), 6);
    EXPECT_TRUE(pressed.isPressed());
    EXPECT_EQ(released.getKeyCode(), EventKeyboard::KeyCode::KEY_NONE);
    EXPECT_FALSE(released.isPressed());
}

} // namespace engine
