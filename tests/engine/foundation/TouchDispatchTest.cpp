/*
 * Checks which listeners an EventDispatcher calls for a touch event, in what order and with which
 * touches. The fixture builds listeners whose callbacks append short entries to a shared log; a
 * test registers them, sends an event through dispatch() and compares the drained log with the
 * expected sequence. Touch reference counts and the listeners' claimed-touch lists show what a
 * dispatch leaves held. The later tests add cameras and nodes to the running scene, and the last
 * one enters through the view instead of a hand-built event.
 */
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/EventTouch.h"
#include "engine/foundation/Touch.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "tests/support/Frames.h"
#include "tests/support/GLTest.h"
#include "tests/support/TouchScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace engine {

namespace {

using Log = std::vector<std::string>;
using Code = EventTouch::EventCode;

// Gives "[0,1]" for two touches and "[]" for none, so one log entry shows exactly which touches an
// all-at-once listener was handed.
std::string idsOf(const std::vector<Touch*>& touches)
{
    std::string text = "[";
    for (size_t i = 0; i < touches.size(); ++i) text += (i > 0 ? "," : "") + std::to_string(touches[i]->getId());
    return text + "]";
}

} // namespace

class TouchDispatchTest : public bqtest::GLTest, protected bqtest::TouchScene {
protected:
    void SetUp() override
    {
        bqtest::GLTest::SetUp();
        startScene();
        dispatcher = director->getEventDispatcher();
        for (int i = 0; i < 2; ++i) {
            auto* touch = new Touch();
            // Ids match the positions in `touches`, so touches[0] is logged as 0. The points are
            // (10, 20) and (20, 20).
            touch->setTouchInfo(i, 10.0f * (i + 1), 20.0f);
            touches.push_back(touch);
        }
    }

    void TearDown() override
    {
        // Gives up the reference held since `new`. A touch a listener still claims would outlive
        // this, which is why several tests check that the count is back to 1.
        for (Touch* touch : touches) touch->release();
        bqtest::GLTest::TearDown();
    }

    // The event lives on the stack for this one call, so callbacks must not keep the Event
    // pointer. The touches belong to the fixture and carry over from one phase to the next.
    void dispatch(Code code, const std::vector<Touch*>& list)
    {
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(list);
        dispatcher->dispatchEvent(&event);
    }

    // A one-by-one listener that logs "<name>.<phase><touch id>" and claims the touches `claims` accepts.
    EventListenerTouchOneByOne* oneByOne(const std::string& name, bool swallow,
                                         std::function<bool(Touch*)> claims = [](Touch*) { return true; })
    {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        // `name` and `claims` are captured by copy because the callback outlives this function's
        // parameters. The entry is written before `claims` is asked, so a refused touch still
        // shows up as began.
        listener->onTouchBegan = [this, name, claims](Touch* touch, Event*) {
            write(name + ".began" + std::to_string(touch->getId()));
            return claims(touch);
        };
        listener->onTouchMoved = [this, name](Touch* touch, Event*) {
            write(name + ".moved" + std::to_string(touch->getId()));
        };
        listener->onTouchEnded = [this, name](Touch* touch, Event*) {
            write(name + ".ended" + std::to_string(touch->getId()));
        };
        listener->onTouchCancelled = [this, name](Touch* touch, Event*) {
            write(name + ".cancelled" + std::to_string(touch->getId()));
        };
        return listener;
    }

    // An all-at-once listener that logs "<name>.<phase>[ids]".
    EventListenerTouchAllAtOnce* allAtOnce(const std::string& name)
    {
        auto* listener = EventListenerTouchAllAtOnce::create();
        // One entry per call, not per touch: a list holding touches 0 and 1 logs "A.began[0,1]".
        listener->onTouchesBegan = [this, name](const std::vector<Touch*>& list, Event*) {
            write(name + ".began" + idsOf(list));
        };
        listener->onTouchesMoved = [this, name](const std::vector<Touch*>& list, Event*) {
            write(name + ".moved" + idsOf(list));
        };
        listener->onTouchesEnded = [this, name](const std::vector<Touch*>& list, Event*) {
            write(name + ".ended" + idsOf(list));
        };
        listener->onTouchesCancelled = [this, name](const std::vector<Touch*>& list, Event*) {
            write(name + ".cancelled" + idsOf(list));
        };
        return listener;
    }

    // A node of the running scene with that camera mask.
    Node* sceneNode(unsigned short cameraMask)
    {
        Node* node = Node::create();
        scene->addChild(node);
        node->setCameraMask(cameraMask);
        return node;
    }

    void write(const std::string& entry) { log.push_back(entry); }

    // Drains the log.
    Log taken()
    {
        // Swapping with an empty log leaves nothing behind, so each check sees only the entries
        // written since the previous one.
        Log result;
        result.swap(log);
        return result;
    }

    EventDispatcher* dispatcher = nullptr;
    std::vector<Touch*> touches;
    Log log;
};

TEST_F(TouchDispatchTest, SwallowedTouchReachesNoLaterListenerAndTheRestGoToAllAtOnce)
{
    // S claims and swallows touch 0 but refuses touch 1. Touch 1 goes on to N, which claims it
    // without swallowing, so the all-at-once listener A gets the list [1].
    auto* swallower = oneByOne("S", true, [](Touch* touch) { return touch->getId() == 0; });
    dispatcher->addEventListenerWithFixedPriority(swallower, -2);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("N", false), -1);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("A"), 1);

    dispatch(Code::BEGAN, touches);
    EXPECT_EQ(taken(), (Log{"S.began0", "S.began1", "N.began1", "A.began[1]"}));
    EXPECT_EQ(swallower->getClaimedTouches().size(), 1);
    // One reference is the fixture's, the other is held for S's claim until the touch ends.
    EXPECT_EQ(touches[0]->getReferenceCount(), 2u);

    // Moves and ends go only to the listener that claimed each touch.
    dispatch(Code::MOVED, touches);
    EXPECT_EQ(taken(), (Log{"S.moved0", "N.moved1", "A.moved[1]"}));
    dispatch(Code::ENDED, touches);
    EXPECT_EQ(taken(), (Log{"S.ended0", "N.ended1", "A.ended[1]"}));
    EXPECT_EQ(swallower->getClaimedTouches().size(), 0);
    EXPECT_EQ(touches[0]->getReferenceCount(), 1u);
    EXPECT_EQ(touches[1]->getReferenceCount(), 1u);
}

// Two claims on one touch raise its count from 1 to 3. The cancelled phase must drop both claims,
// just as the ended phase does.
TEST_F(TouchDispatchTest, NonSwallowingClaimsLetEveryListenerClaimTheTouch)
{
    dispatcher->addEventListenerWithFixedPriority(oneByOne("P", false), -1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("Q", false), 1);
    const std::vector<Touch*> one = {touches[0]};

    dispatch(Code::BEGAN, one);
    EXPECT_EQ(touches[0]->getReferenceCount(), 3u);
    dispatch(Code::MOVED, one);
    dispatch(Code::CANCELLED, one);

    EXPECT_EQ(taken(), (Log{"P.began0", "Q.began0", "P.moved0", "Q.moved0", "P.cancelled0", "Q.cancelled0"}));
    EXPECT_EQ(touches[0]->getReferenceCount(), 1u);
}

// S claims both touches, so N hears neither, even though no all-at-once listener is waiting for
// the remainder.
TEST_F(TouchDispatchTest, SwallowingWithoutAllAtOnceListenersStillEndsTheWalk)
{
    dispatcher->addEventListenerWithFixedPriority(oneByOne("S", true), -1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("N", false), 1);

    dispatch(Code::BEGAN, touches);

    EXPECT_EQ(taken(), (Log{"S.began0", "S.began1"}));
}

TEST_F(TouchDispatchTest, WhenEveryTouchIsSwallowedNoAllAtOnceListenerRunsButTheCleanUpDoes)
{
    auto* latecomer = allAtOnce("late");
    auto* swallower = oneByOne("S", true, [](Touch* touch) { return touch->getId() == 0; });
    // Keeps the logging callback before it is replaced. The wrapper calls this copy; calling
    // swallower->onTouchBegan from inside would recurse into itself.
    auto claims = swallower->onTouchBegan;
    swallower->onTouchBegan = [this, latecomer, claims](Touch* touch, Event* event) {
        // The wrapper runs again for the second event, when the latecomer is already registered,
        // so the check prevents a second registration.
        if (!latecomer->isRegistered()) dispatcher->addEventListenerWithFixedPriority(latecomer, 2);
        return claims(touch, event);
    };
    dispatcher->addEventListenerWithFixedPriority(swallower, -1);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("A"), 1);

    dispatch(Code::BEGAN, {touches[0]});
    EXPECT_EQ(taken(), Log{"S.began0"});

    // The listener added during that dispatch was filed by its clean-up: it hears the next event.
    dispatch(Code::BEGAN, {touches[1]});
    EXPECT_EQ(taken(), (Log{"S.began1", "A.began[1]", "late.began[1]"}));
}

TEST_F(TouchDispatchTest, OnlyAllAtOnceListenersReceiveEveryTouch)
{
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("A"), 1);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("B"), 2);

    dispatch(Code::BEGAN, touches);

    EXPECT_EQ(taken(), (Log{"A.began[0,1]", "B.began[0,1]"}));
}

// Stopping during touch 0 also cuts off touch 1 for the same listener, as well as the later
// listeners N and A.
TEST_F(TouchDispatchTest, StoppingTheEventEndsTheWholeDispatch)
{
    auto* stopper = oneByOne("S", false);
    stopper->onTouchBegan = [this](Touch* touch, Event* event) {
        write("S.began" + std::to_string(touch->getId()));
        event->stopPropagation();
        return true;
    };
    dispatcher->addEventListenerWithFixedPriority(stopper, -1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("N", false), 1);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("A"), 2);

    dispatch(Code::BEGAN, touches);

    EXPECT_EQ(taken(), Log{"S.began0"});
}

TEST_F(TouchDispatchTest, NoTouchListenersReachNobody)
{
    dispatch(Code::BEGAN, touches);
    EXPECT_TRUE(taken().empty());
    EXPECT_EQ(touches[0]->getReferenceCount(), 1u);
}

TEST_F(TouchDispatchTest, ListenerRemovedInItsOwnBeganDoesNotClaim)
{
    auto* quitter = oneByOne("R", true);
    quitter->onTouchBegan = [this, quitter](Touch* touch, Event*) {
        write("R.began" + std::to_string(touch->getId()));
        dispatcher->removeEventListener(quitter);
        return true;
    };
    // Read before registration, so the equality at the end shows that adding, dispatching and
    // removing left no extra reference on the listener.
    const unsigned int unregisteredCount = quitter->getReferenceCount();
    dispatcher->addEventListenerWithFixedPriority(quitter, -1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("N", false), 1);
    const std::vector<Touch*> one = {touches[0]};

    dispatch(Code::BEGAN, one);

    // Unregistered before it could claim, so it neither keeps the touch nor swallows it.
    EXPECT_EQ(taken(), (Log{"R.began0", "N.began0"}));
    EXPECT_EQ(quitter->getClaimedTouches().size(), 0);
    EXPECT_EQ(quitter->getReferenceCount(), unregisteredCount);
}

// The callback records the visiting camera and returns false, so the touch stays unclaimed between
// the two camera passes. Cameras are walked from the back of the scene's list.
TEST_F(TouchDispatchTest, TwoCamerasDeliverTheTouchTwiceCameraDrawnLastFirst)
{
    Camera* front = Camera::create();
    scene->addChild(front);
    Node* node = sceneNode(1);
    std::vector<Camera*> heardThrough;
    auto* listener = oneByOne("G", false);
    listener->onTouchBegan = [&heardThrough](Touch*, Event*) {
        heardThrough.push_back(Camera::getVisitingCamera());
        return false;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    // The expected order rests on the new camera being last in the list, so the test stops here if
    // it is not.
    ASSERT_EQ(scene->getCameras().back(), front);

    dispatch(Code::BEGAN, {touches[0]});

    EXPECT_EQ(heardThrough, (std::vector<Camera*>{front, scene->getDefaultCamera()}));
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
}

// expectedCalls is the number of visible cameras whose flag shares a bit with nodeMask. The
// default camera counts as flag 1: node mask 3 with a second camera of flag 2 matches both and
// gives 2, while mask 4 matches neither and gives 0.
struct MaskCase {
    const char* name;
    unsigned short nodeMask;
    unsigned short secondCameraFlag;
    bool secondCameraVisible;
    int expectedCalls;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MaskCase. Failures then show the case name instead of raw bytes.
void PrintTo(const MaskCase& c, std::ostream* out)
{
    *out << c.name;
}

class TouchDispatchMaskTest : public TouchDispatchTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(TouchDispatchMaskTest, SceneGraphListenersHearOnlyThroughVisibleCamerasThatShowTheirNode)
{
    const MaskCase& c = GetParam();
    Camera* second = Camera::create();
    second->setCameraFlag(c.secondCameraFlag);
    second->setVisible(c.secondCameraVisible);
    scene->addChild(second);
    // G accepts the touch, yet it is still called once per matching camera: a claim made in one
    // camera's pass does not hide the touch from the next.
    auto* listener = oneByOne("G", false);
    dispatcher->addEventListenerWithSceneGraphPriority(listener, sceneNode(c.nodeMask));
    // F is registered by fixed priority, so cameras do not affect it. Its single entry at the end
    // shows that the dispatch got through even when G was not called.
    dispatcher->addEventListenerWithFixedPriority(oneByOne("F", false, [](Touch*) { return false; }), 1);

    dispatch(Code::BEGAN, {touches[0]});

    Log expected(static_cast<size_t>(c.expectedCalls), "G.began0");
    expected.push_back("F.began0");
    EXPECT_EQ(taken(), expected);
}

// The case name becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Masks, TouchDispatchMaskTest,
    ::testing::Values(MaskCase{"SharedByNoCamera", 4, 2, true, 0}, MaskCase{"SharedBySecondCameraOnly", 2, 2, true, 1},
                      MaskCase{"SharedByBothCameras", 3, 2, true, 2}, MaskCase{"SecondCameraHidden", 2, 2, false, 0},
                      MaskCase{"SameFlagTwice", 1, 1, true, 2}),
    [](const ::testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

// Here the view creates the touch from its own id and raw position. x stays 100 while y turns from
// 100 into 668, measured from the opposite edge (100 + 668 = 768).
TEST_F(TouchDispatchTest, TouchesFromTheViewArriveInSceneCoordinates)
{
    Vec2 location;
    auto* listener = oneByOne("V", true);
    listener->onTouchBegan = [&location](Touch* touch, Event*) {
        location = touch->getLocation();
        return true;
    };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, sceneNode(1));

    const intptr_t ids[] = {42};
    const float xs[] = {100};
    const float ys[] = {100};
    view->handleTouchesBegin(1, ids, xs, ys);
    // The end must carry the same id as the begin. It finishes the claim, which the empty claimed
    // list below confirms.
    view->handleTouchesEnd(1, ids, xs, ys);

    EXPECT_NEAR(location.x, 100.0f, 0.05f);
    EXPECT_NEAR(location.y, 668.0f, 0.05f);
    EXPECT_EQ(listener->getClaimedTouches().size(), 0);
}

} // namespace engine
