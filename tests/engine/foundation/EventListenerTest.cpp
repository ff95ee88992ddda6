/*
 * Exercises the listener kinds from creation through cloning to destruction. Small factories build
 * listeners with chosen handlers set, and table-driven tests run one factory per row under a trace
 * naming that row. Events are handed directly to the function that getEventCallback returns, with
 * no dispatcher in between; the touch kinds leave that function empty, so their handlers are
 * called directly. Listeners come back autoreleased, so the tests keep raw pointers and do not
 * release them, except in the last test, which retains its listener to outlive the pool.
 */
#include "engine/foundation/EventListener.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/EventAcceleration.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventKeyboard.h"
#include "engine/foundation/EventListenerAcceleration.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/EventListenerKeyboard.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/EventTouch.h"
#include "engine/foundation/Touch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine {

namespace {

using Factory = std::function<EventListener*()>;

// Began has its own switch because availability of this kind hangs on it alone: oneByOne(true,
// false) is available, while oneByOne(false, true) is not, although three handlers are set.
EventListener* oneByOne(bool began, bool others)
{
    // The pointer keeps its concrete type until the return, since the handler members are not
    // reachable through EventListener.
    auto* listener = EventListenerTouchOneByOne::create();
    if (began) listener->onTouchBegan = [](Touch*, Event*) { return true; };
    if (others) {
        listener->onTouchMoved = [](Touch*, Event*) {};
        listener->onTouchEnded = [](Touch*, Event*) {};
        listener->onTouchCancelled = [](Touch*, Event*) {};
    }
    return listener;
}

// Sets only the all-at-once callback with the given index (0 began .. 3 cancelled); -1 sets none.
EventListener* allAtOnce(int which)
{
    auto* listener = EventListenerTouchAllAtOnce::create();
    // The four members share one signature, so a single captureless lambda serves whichever of
    // them is chosen.
    auto callback = [](const std::vector<Touch*>&, Event*) {};
    if (which == 0) listener->onTouchesBegan = callback;
    if (which == 1) listener->onTouchesMoved = callback;
    if (which == 2) listener->onTouchesEnded = callback;
    if (which == 3) listener->onTouchesCancelled = callback;
    return listener;
}

// The two handlers are switched separately because either one alone makes the listener available.
EventListener* keyboard(bool pressed, bool released)
{
    auto* listener = EventListenerKeyboard::create();
    if (pressed) listener->onKeyPressed = [](EventKeyboard::KeyCode, Event*) {};
    if (released) listener->onKeyReleased = [](EventKeyboard::KeyCode, Event*) {};
    return listener;
}

// The callback is passed on even when empty: custom(nullptr) converts to an empty std::function
// and yields a listener that exists but fails checkAvailable.
EventListener* custom(const std::function<void(EventCustom*)>& callback)
{
    return EventListenerCustom::create("game_over", callback);
}

// Gives the listener the state a registered, paused, disabled listener of a node has.
int g_nodeStorage = 0;
// A distinct non-null address typed as Node. No Node object lives there, so it may be stored and
// compared but must not be dereferenced.
Node* const kNode = reinterpret_cast<Node*>(&g_nodeStorage);

void makeRegisteredPausedAndDisabled(EventListener* listener)
{
    // The three flags and the node all get values opposite to those of a new listener, so a clone
    // that copied any of them would be noticed.
    listener->setRegistered(true);
    listener->setPaused(true);
    listener->setEnabled(false);
    listener->setFixedPriority(0);
    listener->setAssociatedNode(kNode);
}

} // namespace

// Fixes the starting state that registration code can count on, along with the numeric type and id
// of each kind.
TEST(EventListenerTest, CreateGivesTypeIdAndFreshFlags)
{
    const struct {
        const char* name;
        // Rows hold a factory instead of a listener, so creation happens inside the loop, under
        // the trace of its own row.
        Factory make;
        // Kept as a plain number and compared after a cast, so renumbering the type enum fails
        // here even if the names stay the same.
        int type;
        std::string id;
    } cases[] = {
        {"one by one", [] { return EventListenerTouchOneByOne::create(); }, 1, "__cc_touch_one_by_one"},
        {"all at once", [] { return EventListenerTouchAllAtOnce::create(); }, 2, "__cc_touch_all_at_once"},
        {"keyboard", [] { return EventListenerKeyboard::create(); }, 3, "__cc_keyboard"},
        {"acceleration", [] { return EventListenerAcceleration::create([](Acceleration*, Event*) {}); }, 5,
         "__cc_acceleration"},
        {"custom", [] { return custom([](EventCustom*) {}); }, 8, "game_over"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventListener* listener = c.make();
        // Fatal on purpose: the checks below dereference the pointer.
        ASSERT_NE(listener, nullptr);
        EXPECT_EQ(static_cast<int>(listener->getType()), c.type);
        EXPECT_EQ(listener->getListenerID(), c.id);
        EXPECT_FALSE(listener->isRegistered());
        EXPECT_FALSE(listener->isPaused());
        EXPECT_TRUE(listener->isEnabled());
        EXPECT_EQ(listener->getFixedPriority(), 0);
        EXPECT_EQ(listener->getAssociatedNode(), nullptr);
        // Created autoreleased: one reference, owned by the pool.
        EXPECT_EQ(listener->getReferenceCount(), 1u);
        EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(listener));
    }
}

TEST(EventListenerTest, ListenerIdsAreTheSharedConstants)
{
    EXPECT_EQ(EventListenerTouchOneByOne::LISTENER_ID, "__cc_touch_one_by_one");
    EXPECT_EQ(EventListenerTouchAllAtOnce::LISTENER_ID, "__cc_touch_all_at_once");
    EXPECT_EQ(EventListenerKeyboard::LISTENER_ID, "__cc_keyboard");
    EXPECT_EQ(EventListenerAcceleration::LISTENER_ID, "__cc_acceleration");
    // Keyboard and acceleration events are filed under the ids their listeners use.
    EventKeyboard key(EventKeyboard::KeyCode::KEY_BACK, false);
    // The braces matter. With parentheses, reading(Acceleration()) would be parsed as a function
    // declaration and not as an object.
    EventAcceleration reading{Acceleration()};
    EXPECT_EQ(listenerIdForEvent(&key), EventListenerKeyboard::create()->getListenerID());
    // An empty handler is enough here, because the id does not depend on the callback.
    EXPECT_EQ(listenerIdForEvent(&reading), EventListenerAcceleration::create(nullptr)->getListenerID());
}

// The rule differs by kind. One by one needs began, all at once needs any one of its four
// handlers, keyboard needs either of its two, and custom needs its callback. Acceleration is
// available even with an empty callback, so its event callback has to cope with that case itself.
TEST(EventListenerTest, CheckAvailablePerKind)
{
    const struct {
        const char* name;
        Factory make;
        bool available;
    } cases[] = {
        {"one by one without callbacks", [] { return oneByOne(false, false); }, false},
        {"one by one without began", [] { return oneByOne(false, true); }, false},
        {"one by one with began only", [] { return oneByOne(true, false); }, true},
        {"all at once without callbacks", [] { return allAtOnce(-1); }, false},
        {"all at once with began", [] { return allAtOnce(0); }, true},
        {"all at once with moved", [] { return allAtOnce(1); }, true},
        {"all at once with ended", [] { return allAtOnce(2); }, true},
        {"all at once with cancelled", [] { return allAtOnce(3); }, true},
        {"keyboard without callbacks", [] { return keyboard(false, false); }, false},
        {"keyboard with pressed", [] { return keyboard(true, false); }, true},
        {"keyboard with released", [] { return keyboard(false, true); }, true},
        {"acceleration with callback", [] { return EventListenerAcceleration::create([](Acceleration*, Event*) {}); },
         true},
        {"acceleration with empty callback", [] { return EventListenerAcceleration::create(nullptr); }, true},
        {"custom with callback", [] { return custom([](EventCustom*) {}); }, true},
        {"custom with empty callback", [] { return custom(nullptr); }, false},
        {"custom whose callback was cleared",
         [] {
             // Clearing the member after creation shows that availability is worked out from the
             // current handler, not remembered from create.
             auto* listener = EventListenerCustom::create("game_over", [](EventCustom*) {});
             listener->onCustomEvent = nullptr;
             return listener;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventListener* listener = c.make();
        ASSERT_NE(listener, nullptr);
        EXPECT_EQ(listener->checkAvailable(), c.available);
    }
}

// A std::function converts to false when it holds no target, and calling it then throws
// std::bad_function_call. Code that delivers touches must therefore use the specific touch
// handlers and not getEventCallback.
TEST(EventListenerTest, TouchKindsLeaveTheEventCallbackEmpty)
{
    EXPECT_FALSE(EventListenerTouchOneByOne::create()->getEventCallback());
    EXPECT_FALSE(EventListenerTouchAllAtOnce::create()->getEventCallback());
}

TEST(EventListenerTest, KeyboardCallbackFollowsThePressedFlag)
{
    std::vector<std::string> calls;
    auto* listener = EventListenerKeyboard::create();
    // The handlers are assigned after create, so the event callback has to look them up when it is
    // called, not when it is built.
    listener->onKeyPressed = [&](EventKeyboard::KeyCode code, Event*) {
        calls.push_back("pressed " + std::to_string(static_cast<int>(code)));
    };
    listener->onKeyReleased = [&](EventKeyboard::KeyCode code, Event*) {
        calls.push_back("released " + std::to_string(static_cast<int>(code)));
    };

    EventKeyboard down(EventKeyboard::KeyCode::KEY_BACK, true);
    EventKeyboard up(EventKeyboard::KeyCode::KEY_BACK, false);
    listener->getEventCallback()(&down);
    listener->getEventCallback()(&up);

    // The 6 is the numeric value of KEY_BACK, so this text checks the key code that arrives as
    // well as which handler ran.
    EXPECT_EQ(calls, (std::vector<std::string>{"pressed 6", "released 6"}));
}

TEST(EventListenerTest, KeyboardCallbackSkipsAMissingHandlerAndForeignEvents)
{
    int released = 0;
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyReleased = [&](EventKeyboard::KeyCode, Event*) { ++released; };

    // A press with no pressed handler does not fall back to the released one.
    EventKeyboard down(EventKeyboard::KeyCode::KEY_BACK, true);
    // onKeyPressed is an empty std::function here. Calling it unchecked would throw and fail the
    // test before the count is compared.
    listener->getEventCallback()(&down);
    // A custom event named like the keyboard id is not a key event.
    EventCustom impostor(EventListenerKeyboard::LISTENER_ID);
    listener->getEventCallback()(&impostor);

    EXPECT_EQ(released, 0);
}

// The handler receives a pointer into the event, not a separate copy, so that pointer is good only
// as long as the event lives.
TEST(EventListenerTest, AccelerationCallbackGetsTheEventsOwnReading)
{
    Acceleration* seen = nullptr;
    Event* seenEvent = nullptr;
    double seenX = 0.0;
    auto* listener = EventListenerAcceleration::create([&](Acceleration* acc, Event* event) {
        seen = acc;
        seenEvent = event;
        seenX = acc->x;
    });

    Acceleration reading;
    reading.x = 0.75;
    // The event copies the reading, which is why the pointer is later compared with
    // event.getAcceleration() and not with the address of reading.
    EventAcceleration event(reading);
    listener->getEventCallback()(&event);

    EXPECT_EQ(seen, event.getAcceleration());
    EXPECT_EQ(seenEvent, &event);
    EXPECT_EQ(seenX, 0.75);
}

TEST(EventListenerTest, AccelerationCallbackIgnoresForeignEventsAndAnEmptyHandler)
{
    int calls = 0;
    auto* listener = EventListenerAcceleration::create([&](Acceleration*, Event*) { ++calls; });
    // The name equals the listener's own id, so matching ids cannot keep this event out. The
    // callback has to look at the kind of event before it treats it as a reading.
    EventCustom impostor(EventListenerAcceleration::LISTENER_ID);
    listener->getEventCallback()(&impostor);
    EXPECT_EQ(calls, 0);

    // Available without a handler, so a reading must not reach the empty one.
    auto* empty = EventListenerAcceleration::create(nullptr);
    EventAcceleration event{Acceleration()};
    // No expectation is needed: calling the empty handler would throw std::bad_function_call,
    // which fails the test.
    empty->getEventCallback()(&event);
}

TEST(EventListenerTest, CustomCallbackGetsTheCustomEventOnly)
{
    std::vector<EventCustom*> seen;
    // The listener takes the keyboard id as its name, so the custom event and the key event below
    // are both filed under the id it listens to. Only the kind of event tells them apart.
    auto* listener = EventListenerCustom::create("__cc_keyboard", [&](EventCustom* event) { seen.push_back(event); });

    EventCustom named("__cc_keyboard");
    EventKeyboard key(EventKeyboard::KeyCode::KEY_BACK, true);
    listener->getEventCallback()(&named);
    listener->getEventCallback()(&key);

    // Fatal because the next line indexes the first element. A size of 2 would mean that the key
    // event had been passed on as a custom one.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], &named);
}

// A clone takes over what the listener does, meaning type, id and handlers, but not where it
// stands: it starts unregistered, unpaused, enabled and without a node, ready to be added on its
// own.
TEST(EventListenerTest, CloneIsUnregisteredAndEnabledWhateverTheSource)
{
    const struct {
        const char* name;
        Factory make;
    } cases[] = {
        {"one by one", [] { return oneByOne(true, true); }},
        {"all at once", [] { return allAtOnce(2); }},
        {"keyboard", [] { return keyboard(true, true); }},
        {"acceleration", [] { return EventListenerAcceleration::create([](Acceleration*, Event*) {}); }},
        {"custom", [] { return custom([](EventCustom*) {}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventListener* source = c.make();
        // Has to come before clone, otherwise the source would still be in the fresh state and the
        // flag checks below would prove nothing.
        makeRegisteredPausedAndDisabled(source);

        EventListener* copy = source->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, source);
        EXPECT_EQ(copy->getType(), source->getType());
        EXPECT_EQ(copy->getListenerID(), source->getListenerID());
        EXPECT_FALSE(copy->isRegistered());
        EXPECT_FALSE(copy->isPaused());
        EXPECT_TRUE(copy->isEnabled());
        EXPECT_EQ(copy->getAssociatedNode(), nullptr);
        // The sources all have handlers, so this shows that they were carried over, except for
        // acceleration, which would be available without one.
        EXPECT_TRUE(copy->checkAvailable());
        // The clone is autoreleased like a created listener, so a caller that wants to keep it
        // must retain it.
        EXPECT_EQ(copy->getReferenceCount(), 1u);
        EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(copy));
    }
}

TEST(EventListenerTest, OneByOneCloneKeepsCallbacksClaimedTouchesAndSwallowing)
{
    std::vector<std::string> calls;
    auto* source = EventListenerTouchOneByOne::create();
    source->onTouchBegan = [&](Touch*, Event*) {
        calls.push_back("began");
        return true;
    };
    source->onTouchMoved = [&](Touch*, Event*) { calls.push_back("moved"); };
    source->onTouchEnded = [&](Touch*, Event*) { calls.push_back("ended"); };
    source->onTouchCancelled = [&](Touch*, Event*) { calls.push_back("cancelled"); };
    source->setSwallowTouches(true);

    // Each touch starts with one reference held by this test, which the releases at the end give
    // back.
    auto* first = new Touch();
    auto* second = new Touch();
    // Adding to the claimed list retains the touch, taking its count from 1 to 2; cloning the list
    // then takes it to 3.
    source->getClaimedTouches().pushBack(first);
    source->getClaimedTouches().pushBack(second);

    // Cloning through the concrete type returns the concrete type, so the touch members are
    // reachable without a cast.
    EventListenerTouchOneByOne* copy = source->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isSwallowTouches());
    ASSERT_EQ(copy->getClaimedTouches().size(), 2);
    EXPECT_EQ(copy->getClaimedTouches().at(0), first);
    EXPECT_EQ(copy->getClaimedTouches().at(1), second);
    // Ours, the source's and the clone's.
    EXPECT_EQ(first->getReferenceCount(), 3u);
    EXPECT_EQ(second->getReferenceCount(), 3u);

    EventTouch event;
    // The copied lambdas still refer to the same local vector, so calls made through the clone are
    // logged in calls.
    EXPECT_TRUE(copy->onTouchBegan(first, &event));
    copy->onTouchMoved(first, &event);
    copy->onTouchEnded(first, &event);
    copy->onTouchCancelled(first, &event);
    EXPECT_EQ(calls, (std::vector<std::string>{"began", "moved", "ended", "cancelled"}));

    // A source that does not swallow gives a clone that does not either.
    EXPECT_FALSE(EventListenerTouchOneByOne::create()->clone()->isSwallowTouches());

    // Drops only the test's own reference, from 3 to 2. The touches live on until both listeners
    // let go of them.
    first->release();
    second->release();
}

TEST(EventListenerTest, AllAtOnceCloneKeepsItsFourCallbacks)
{
    std::vector<std::string> calls;
    auto* source = EventListenerTouchAllAtOnce::create();
    source->onTouchesBegan = [&](const std::vector<Touch*>& t, Event*) {
        calls.push_back("began " + std::to_string(t.size()));
    };
    source->onTouchesMoved = [&](const std::vector<Touch*>&, Event*) { calls.push_back("moved"); };
    source->onTouchesEnded = [&](const std::vector<Touch*>&, Event*) { calls.push_back("ended"); };
    source->onTouchesCancelled = [&](const std::vector<Touch*>&, Event*) { calls.push_back("cancelled"); };

    EventListenerTouchAllAtOnce* copy = source->clone();
    ASSERT_NE(copy, nullptr);
    Touch touch;
    EventTouch event;
    // The same touch is listed twice on purpose: the vector is passed through as it is, so began
    // reports 2.
    const std::vector<Touch*> touches{&touch, &touch};
    copy->onTouchesBegan(touches, &event);
    copy->onTouchesMoved(touches, &event);
    copy->onTouchesEnded(touches, &event);
    copy->onTouchesCancelled(touches, &event);
    EXPECT_EQ(calls, (std::vector<std::string>{"began 2", "moved", "ended", "cancelled"}));
}

// Handlers are copied at the moment of cloning and are independent afterwards, so changing one
// listener leaves the other alone.
TEST(EventListenerTest, KeyboardCloneRunsItsOwnCallbacks)
{
    std::vector<std::string> calls;
    auto* source = EventListenerKeyboard::create();
    source->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) { calls.push_back("source pressed"); };
    source->onKeyReleased = [&](EventKeyboard::KeyCode, Event*) { calls.push_back("source released"); };

    EventListenerKeyboard* copy = source->clone();
    ASSERT_NE(copy, nullptr);
    EventKeyboard down(EventKeyboard::KeyCode::KEY_BACK, true);
    EventKeyboard up(EventKeyboard::KeyCode::KEY_BACK, false);
    copy->getEventCallback()(&down);
    copy->getEventCallback()(&up);

    // The clone's event callback reads the clone's handlers, not the source's.
    copy->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) { calls.push_back("copy pressed"); };
    copy->getEventCallback()(&down);
    source->getEventCallback()(&down);

    // The first two entries come from the clone running copied handlers. After the replacement the
    // same press gives "copy pressed" through the clone and still "source pressed" through the
    // source.
    EXPECT_EQ(calls, (std::vector<std::string>{"source pressed", "source released", "copy pressed", "source pressed"}));
}

TEST(EventListenerTest, AccelerationCloneRunsTheSameCallback)
{
    int calls = 0;
    auto* source = EventListenerAcceleration::create([&](Acceleration*, Event*) { ++calls; });
    EventListenerAcceleration* copy = source->clone();
    ASSERT_NE(copy, nullptr);

    EventAcceleration event{Acceleration()};
    copy->getEventCallback()(&event);
    EXPECT_EQ(calls, 1);

    // The clone's event callback belongs to the clone.
    copy->onAccelerationEvent = nullptr;
    copy->getEventCallback()(&event);
    source->getEventCallback()(&event);
    // The cleared clone adds nothing and the source adds one, so 1 becomes 2. A clone whose event
    // callback still read the source's handler would have brought the count to 3.
    EXPECT_EQ(calls, 2);
}

TEST(EventListenerTest, CustomCloneListensToTheSameName)
{
    std::vector<std::string> seen;
    // The name is given only to the source, so the clone can get its id from nowhere else.
    auto* source =
        EventListenerCustom::create("wave_started", [&](EventCustom* e) { seen.push_back(e->getEventName()); });
    EventListenerCustom* copy = source->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getListenerID(), "wave_started");

    EventCustom event("wave_started");
    copy->getEventCallback()(&event);
    EXPECT_EQ(seen, (std::vector<std::string>{"wave_started"}));
}

TEST(EventListenerTest, OneByOneGivesBackClaimedTouchesWhenDestroyed)
{
    auto* touch = new Touch();
    auto* listener = EventListenerTouchOneByOne::create();
    // Takes the count to 2, so that clearing the pool leaves exactly one reference, held by this
    // test.
    listener->retain();
    // Releases everything in the current pool, so a pointer from an earlier create that was not
    // retained may dangle after this.
    PoolManager::getInstance()->getCurrentPool()->clear();

    listener->getClaimedTouches().pushBack(touch);
    EXPECT_EQ(touch->getReferenceCount(), 2u);
    // This is the last reference, so the listener is destroyed here and its claimed list releases
    // the touch, whose count goes from 2 back to 1.
    listener->release();
    EXPECT_EQ(touch->getReferenceCount(), 1u);
    touch->release();
}

} // namespace engine
