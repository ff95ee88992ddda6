/*
 * Runs the director one frame at a time against a recording view and checks what happens in which
 * order. Logging scenes and nodes, frame event listeners, a per-frame update and the view's hooks
 * append to one shared log, which is compared with an expected sequence. The tests choose each
 * frame's time step and collect the steps that updates receive, so the zero step after a start, a
 * resume or an interval change shows up as a number. Switch, end and restart requests take effect
 * inside the loop, so tests run a frame after making them.
 */
#include "engine/foundation/Director.h"

#include "engine/foundation/AsyncTaskPool.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/Application.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "tests/support/Frames.h"
#include "tests/support/GLTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <new>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace engine {

namespace {

using Log = std::vector<std::string>;

const char* const kFrameEvents[] = {
    "director_before_set_next_scene", "director_after_set_next_scene", "director_after_draw",
    "director_before_draw",           "director_after_visit",          "director_before_update",
    "director_after_update",          "director_projection_changed",   "director_reset",
};

// Writes its life-cycle calls and visits into the test's log under its name.
template <typename Base>
class Logging : public Base {
public:
    // Construction and init() are separate, so a failed init deletes the object and yields null. A
    // successful one is autoreleased: unless something retains it, it goes away when a frame
    // drains the pool.
    static Logging* create(Log* log, const std::string& name)
    {
        auto* object = new (std::nothrow) Logging(log, name);
        if (object != nullptr && object->init()) {
            object->autorelease();
            return object;
        }
        delete object;
        return nullptr;
    }

    void onEnter() override
    {
        // Each override logs before calling its base, so a node's own entry precedes whatever the
        // base call sets off.
        write("onEnter");
        Base::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        write("onEnterTransitionDidFinish");
        Base::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override
    {
        write("onExitTransitionDidStart");
        Base::onExitTransitionDidStart();
    }
    void onExit() override
    {
        write("onExit");
        Base::onExit();
    }
    void cleanup() override
    {
        write("cleanup");
        Base::cleanup();
    }
    using Base::visit;
    // Overriding one overload would hide the base's other visit functions; the using-declaration
    // above keeps them callable.
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override
    {
        write("visit");
        Base::visit(renderer, parentTransform, parentFlags);
    }

private:
    Logging(Log* log, std::string name) : _log(log), _name(std::move(name)) {}
    void write(const char* what) { _log->push_back(_name + "." + what); }

    // Not owned. The log has to outlive the node, because cleanup and exit calls can still write
    // to it during teardown.
    Log* _log;
    std::string _name;
};

using LoggingScene = Logging<Scene>;
using LoggingNode = Logging<Node>;

// An action that only keeps time, to see whether the action manager steps.
class ClockAction : public ActionInterval {
public:
    // A hundred seconds is far longer than these tests run, so the action cannot finish and be
    // dropped while its elapsed time is being read.
    ClockAction() { initWithDuration(100.0f); }
    void update(float /*progress*/) override {}
};

// Records the intervals and reasons the director hands to the application object.
class RecordingApplication : public Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    // The reason -1 marks calls made through the one-argument overload, so they cannot pass for
    // calls that gave a reason.
    void setAnimationInterval(float interval) override { calls.emplace_back(interval, -1); }
    void setAnimationInterval(float interval, int reason) override { calls.emplace_back(interval, reason); }

    std::vector<std::pair<float, int>> calls;
};

// Returns log.size() for a missing entry, so a missing entry compares as later than each one
// present.
size_t indexOf(const Log& log, const std::string& entry)
{
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i] == entry) return i;
    }
    return log.size();
}

bool contains(const Log& log, const std::string& entry)
{
    return indexOf(log, entry) < log.size();
}

} // namespace

// Gives each test a director with a recording view attached, plus the shared log and step list.
// The view's hooks and the registered callbacks capture the fixture itself, so they write straight
// into its members.
class DirectorMainLoopTest : public bqtest::GLTest {
protected:
    void SetUp() override
    {
        bqtest::GLTest::SetUp();
        director = Director::getInstance();
        view = new bqtest::RecordingGLView(Size(1024, 768));
        view->onSwap = [this] { log.push_back("swap"); };
        view->onEnd = [this] {
            log.push_back("view.end");
            viewEnded = true;
        };
        director->setOpenGLView(view);
        // The director holds its own reference by now, so dropping the creator's one leaves it as
        // the owner. The raw member pointer is usable only as long as the director keeps the view.
        view->release();
    }

    void listenToFrameEvents()
    {
        for (const char* name : kFrameEvents) {
            const std::string eventName = name;
            // The name is captured by value because the callback runs long after this loop's
            // string is gone.
            director->getEventDispatcher()->addCustomEventListener(eventName, [this, eventName](EventCustom* event) {
                log.push_back(eventName);
                EXPECT_EQ(event->getUserData(), director);
            });
        }
    }

    // A per-frame update that logs "update" and keeps each frame's time step.
    void recordUpdates()
    {
        director->getScheduler()->schedulePerFrame(
            [this](float dt) {
                log.push_back("update");
                steps.push_back(dt);
            },
            this, 0, false);
    }

    // A scene that has run one frame; the log is cleared afterwards.
    LoggingScene* runFirstScene(const std::string& name = "A")
    {
        // This frame uses up the zero step that follows a start, so later frames get the step the
        // test passes. It also leaves one frame and one swap on the counters: a test that runs two
        // more frames expects 3, not 2.
        LoggingScene* scene = LoggingScene::create(&log, name);
        director->runWithScene(scene);
        bqtest::runFrames(1, 1.0f / 60);
        log.clear();
        steps.clear();
        return scene;
    }

    // These accessors sit in the fixture because TEST_F bodies are classes derived from it, and
    // C++ friendship is not inherited by derived classes.
    static const std::vector<Scene*>& sceneStack(const Director* d) { return d->_scenesStack; }
    static void requestRestart(Director* d) { d->_restartDirectorInNextLoop = true; }
    static unsigned int statsFrames(const Director* d) { return d->_frames; }
    static float statsAccumDt(const Director* d) { return d->_accumDt; }
    static float secondsPerFrame(const Director* d) { return d->_secondsPerFrame; }
    static bool statsLabelsNeedCreating(const Director* d) { return d->_statsLabelsNeedCreating; }

    Director* director = nullptr;
    bqtest::RecordingGLView* view = nullptr;
    // Kept in the fixture, not read from the view, since the view may be gone once it has ended.
    bool viewEnded = false;
    Log log;
    std::vector<float> steps;
};

// ---- the frame

TEST_F(DirectorMainLoopTest, FirstFrameSwitchesToTheSceneAndRunsEveryStepInOrder)
{
    LoggingScene* scene = LoggingScene::create(&log, "A");
    director->setNotificationNode(LoggingNode::create(&log, "note"));
    listenToFrameEvents();
    recordUpdates();
    director->runWithScene(scene);
    // Drops what entering the notification node has logged, so the expected list starts with the
    // frame itself.
    log.clear();

    bqtest::runFrames(1, 0.5f);

    // The update phase comes before the switch, and the switch before the visit, so A is entered
    // and drawn in the same frame. The notification node is visited after the scene, between the
    // after-visit and after-draw events.
    const Log expected = {
        "director_before_update", "update", "director_after_update", "director_before_draw",
        "director_before_set_next_scene", "A.onEnter", "A.onEnterTransitionDidFinish",
        "director_after_set_next_scene", "A.visit", "director_after_visit", "note.visit",
        "director_after_draw", "swap",
    };
    EXPECT_EQ(log, expected);
    ASSERT_EQ(steps.size(), 1u);
    // The frame was run with 0.5, but the first step after a start is zero, so time spent loading
    // does not reach the updates.
    EXPECT_FLOAT_EQ(steps[0], 0.0f);
    EXPECT_EQ(director->getRunningScene(), scene);
    EXPECT_EQ(director->getTotalFrames(), 1u);
    EXPECT_EQ(view->pollCount, 1);
}

TEST_F(DirectorMainLoopTest, LaterFramesPassTheCallersTimeStepAndSwitchNothing)
{
    runFirstScene();
    listenToFrameEvents();
    recordUpdates();

    bqtest::runFrames(2, 0.25f);

    // With no scene pending, neither of the two set-next-scene events is sent.
    const Log oneFrame = {"director_before_update", "update", "director_after_update", "director_before_draw",
                          "A.visit", "director_after_visit", "director_after_draw", "swap"};
    Log expected = oneFrame;
    expected.insert(expected.end(), oneFrame.begin(), oneFrame.end());
    EXPECT_EQ(log, expected);
    EXPECT_EQ(steps, (std::vector<float>{0.25f, 0.25f}));
    // One frame from runFirstScene plus the two run here.
    EXPECT_EQ(director->getTotalFrames(), 3u);
    EXPECT_EQ(view->swapCount, 3);
}

TEST_F(DirectorMainLoopTest, ActionManagerStepsAsTheFirstUpdate)
{
    runFirstScene();
    // The manager lets go of targets nobody else holds.
    Node* target = LoggingNode::create(&log, "target");
    target->retain();
    auto* action = new ClockAction();
    director->getActionManager()->addAction(action, target, false);
    action->release();

    // The first step after a start only starts the clock.
    bqtest::runFrames(3, 0.5f);
    // Three steps of 0.5 were run: the first counts as 0, the next two add up to 1.0.
    EXPECT_FLOAT_EQ(action->getElapsed(), 1.0f);
    target->release();
}

TEST_F(DirectorMainLoopTest, FrameDrawnDirectlyReusesTheLastTimeStep)
{
    runFirstScene();
    recordUpdates();
    bqtest::runFrames(1, 0.3f);

    // Calling drawScene directly brings no new time step, so the update sees 0.3 a second time.
    director->drawScene();

    EXPECT_EQ(steps, (std::vector<float>{0.3f, 0.3f}));
}

TEST_F(DirectorMainLoopTest, StoppedAnimationDrawsNothingAndKeepsTheAutoreleasePool)
{
    runFirstScene();
    Node* object = LoggingNode::create(&log, "object");
    // Keeps the object readable after the pool lets go of it, so its count can be checked at the
    // end.
    object->retain();
    director->stopAnimation();
    EXPECT_FALSE(director->isValid());

    bqtest::runFrames(3, 0.5f);
    // The single swap is the one from runFirstScene; the three stopped frames added none.
    EXPECT_EQ(view->swapCount, 1);
    // Stopped loops do not drain the pool, so objects autoreleased meanwhile stay alive until
    // animation starts again.
    EXPECT_TRUE(PoolManager::getInstance()->getCurrentPool()->contains(object));

    recordUpdates();
    director->startAnimation();
    bqtest::runFrames(1, 0.5f);
    EXPECT_EQ(view->swapCount, 2);
    EXPECT_FALSE(PoolManager::getInstance()->getCurrentPool()->contains(object));
    // The drained pool gave up its reference, which leaves only the one retained above.
    EXPECT_EQ(object->getReferenceCount(), 1u);
    // Starting again zeroes the next step, so the 0.5 passed in does not arrive.
    EXPECT_EQ(steps, std::vector<float>{0.0f});
    object->release();
}

TEST_F(DirectorMainLoopTest, SteppedFramesRunTimeAndSwitchScenesButDrawNothing)
{
    runFirstScene("A");
    listenToFrameEvents();
    recordUpdates();
    LoggingScene* next = LoggingScene::create(&log, "B");
    director->replaceScene(next);
    Node* object = LoggingNode::create(&log, "object");
    object->retain();

    director->stepWithoutDrawing(0.25f);

    // Compared with a drawn frame, the before-draw, after-visit and after-draw events, the visit
    // itself and the swap are missing. Updates and the complete exchange of A for B remain.
    const Log expected = {"director_before_update",   "update",   "director_after_update",
                          "director_before_set_next_scene", "A.onExitTransitionDidStart", "A.onExit",
                          "A.cleanup", "B.onEnter", "B.onEnterTransitionDidFinish", "director_after_set_next_scene"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(steps, std::vector<float>{0.25f});
    EXPECT_EQ(director->getRunningScene(), next);
    EXPECT_FALSE(director->hasPendingScene());
    // Counted as a frame (objects comparing frame numbers must see it), yet nothing was presented.
    EXPECT_EQ(director->getTotalFrames(), 2u);
    // The swap count stays at the one from runFirstScene, while polling goes from 1 to 2, so input
    // is still handled during a stepped frame.
    EXPECT_EQ(view->swapCount, 1);
    EXPECT_EQ(view->pollCount, 2);
    EXPECT_FALSE(PoolManager::getInstance()->getCurrentPool()->contains(object));
    object->release();
}

TEST_F(DirectorMainLoopTest, SteppedFramesKeepPauseStopAndTheZeroStepAfterResuming)
{
    runFirstScene("A");
    recordUpdates();
    director->pause();
    director->stepWithoutDrawing(0.25f);
    EXPECT_TRUE(steps.empty());

    director->resume();
    director->stepWithoutDrawing(0.25f);
    director->stepWithoutDrawing(0.25f);
    // The paused step reached no update. After resuming, the first step is zeroed and only the
    // second passes 0.25.
    EXPECT_EQ(steps, (std::vector<float>{0.0f, 0.25f}));

    director->stopAnimation();
    director->stepWithoutDrawing(0.25f);
    EXPECT_EQ(steps.size(), 2u);
    // The first frame, the paused step and the two resumed steps make 4. A paused step counts as a
    // frame, a stopped one does not.
    EXPECT_EQ(director->getTotalFrames(), 4u);
}

// ---- scene switching

struct SwitchCase {
    // The frame event whose listener asks for the switch, or "timer" for a scheduled callback.
    const char* requestedFrom;
    // True when the request comes before the frame's switch step, so the new scene already
    // replaces the old one in that frame.
    bool sameFrame;
};

// Lets GoogleTest print the source's name in its messages instead of the raw bytes of the struct.
void PrintTo(const SwitchCase& c, std::ostream* out)
{
    *out << c.requestedFrom;
}

class DirectorSceneSwitchTest : public DirectorMainLoopTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(DirectorSceneSwitchTest, SwitchTakesEffectWhenTheFrameReachesItsSwitchStep)
{
    const SwitchCase& c = GetParam();
    runFirstScene("A");
    LoggingScene* next = LoggingScene::create(&log, "B");
    // Kept alive across the priming frame below, which drains the autorelease pool.
    next->retain();
    bool requested = false;
    auto request = [this, next, &requested] {
        // The event fires in each frame, so without this guard the second frame of the late cases
        // would ask for the switch again.
        if (requested) return;
        requested = true;
        log.push_back("request");
        director->replaceScene(next);
    };
    const std::string source = c.requestedFrom;
    if (source == "timer") {
        // An interval of zero makes the timer due on each update once its clock is running.
        director->getScheduler()->schedule([request](float) { request(); }, this, 0.0f, false, "switch");
        // A timer's first update only starts its clock.
        bqtest::runFrames(1, 0.1f);
        ASSERT_FALSE(requested);
        log.clear();
    } else {
        director->getEventDispatcher()->addCustomEventListener(source, [request](EventCustom*) { request(); });
    }

    bqtest::runFrames(1, 0.1f);

    ASSERT_TRUE(requested);
    if (c.sameFrame) {
        EXPECT_EQ(director->getRunningScene(), next);
        const Log expected = {"A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "B.onEnter",
                              "B.onEnterTransitionDidFinish", "B.visit"};
        Log switchSteps;
        // Only what follows the request counts. The swap is left out, so the same six entries fit
        // each early source, from the timer to the before-draw event.
        for (size_t i = indexOf(log, "request") + 1; i < log.size(); ++i) {
            if (log[i] != "swap") switchSteps.push_back(log[i]);
        }
        EXPECT_EQ(switchSteps, expected);
        // The old scene must not be drawn in the frame that replaces it.
        EXPECT_FALSE(contains(log, "A.visit"));
    } else {
        // The request came after the switch step, so A was still drawn in this frame and B is
        // entered and visited only in the next one.
        EXPECT_NE(director->getRunningScene(), next);
        EXPECT_TRUE(contains(log, "A.visit"));
        EXPECT_FALSE(contains(log, "B.onEnter"));
        log.clear();
        bqtest::runFrames(1, 0.1f);
        EXPECT_EQ(director->getRunningScene(), next);
        EXPECT_TRUE(contains(log, "B.visit"));
    }
    next->release();
}

INSTANTIATE_TEST_SUITE_P(Sources, DirectorSceneSwitchTest,
                         ::testing::Values(SwitchCase{"timer", true}, SwitchCase{"director_before_update", true},
                                           SwitchCase{"director_after_update", true},
                                           SwitchCase{"director_before_draw", true},
                                           SwitchCase{"director_after_visit", false},
                                           SwitchCase{"director_after_draw", false}),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) {
                             std::string name = info.param.requestedFrom;
                             for (char& ch : name) {
                                 // GoogleTest wants no underscores in parameter names, so
                                 // director_before_draw becomes directorXbeforeXdraw.
                                 if (ch == '_') ch = 'X';
                             }
                             return name;
                         });

TEST_F(DirectorMainLoopTest, SwitchRequestedByATouchWaitsForTheNextFrame)
{
    runFirstScene("A");
    LoggingScene* next = LoggingScene::create(&log, "B");
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this, next](Touch*, Event*) {
        director->replaceScene(next);
        return true;
    };
    // A fixed priority ties the listener to no node, so it does not depend on what scene A
    // contains.
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    listenToFrameEvents();

    const intptr_t ids[] = {7};
    const float xs[] = {100};
    const float ys[] = {100};
    // The touch is delivered between frames. The request is only stored, and A stays the running
    // scene without having been exited.
    view->handleTouchesBegin(1, ids, xs, ys);
    EXPECT_NE(director->getRunningScene(), next);
    EXPECT_FALSE(contains(log, "A.onExit"));

    bqtest::runFrames(1, 0.1f);
    EXPECT_EQ(director->getRunningScene(), next);
    // The switch happens inside the next frame, after its update has begun, and not at the frame's
    // very start.
    EXPECT_LT(indexOf(log, "director_before_update"), indexOf(log, "A.onExit"));
    EXPECT_LT(indexOf(log, "B.onEnter"), indexOf(log, "B.visit"));
    // Ends the touch under the same id, so that none is left open when the test finishes.
    view->handleTouchesEnd(1, ids, xs, ys);
}

TEST_F(DirectorMainLoopTest, SecondReplaceBeforeTheFrameWins)
{
    LoggingScene* first = runFirstScene("A");
    LoggingScene* loser = LoggingScene::create(&log, "B");
    LoggingScene* winner = LoggingScene::create(&log, "C");
    loser->retain();
    // Taken after the extra retain, so the checks below compare differences and do not rely on an
    // absolute count.
    const unsigned int loserCount = loser->getReferenceCount();

    director->replaceScene(loser);
    // The pending scene is held exactly once by the director, and that reference must be gone
    // after the second replace.
    EXPECT_EQ(loser->getReferenceCount(), loserCount + 1);
    director->replaceScene(winner);

    // The loser never ran: it is cleaned up, not exited, and leaves the stack.
    EXPECT_EQ(log, Log{"B.cleanup"});
    EXPECT_EQ(loser->getReferenceCount(), loserCount);
    // A is still running at this point but has already lost its place on the stack to the pending
    // scene.
    EXPECT_EQ(sceneStack(director), std::vector<Scene*>{winner});

    // Asking again for the scene that is already pending must change nothing; treating C as a
    // loser too would log C.cleanup.
    director->replaceScene(winner);
    EXPECT_EQ(log, Log{"B.cleanup"});

    bqtest::runFrames(1, 0.1f);
    const Log expected = {"B.cleanup", "A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "C.onEnter",
                          "C.onEnterTransitionDidFinish", "C.visit", "swap"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(director->getRunningScene(), winner);
    // A has been cleaned up and may no longer exist, so the pointer is compared but not followed.
    EXPECT_NE(director->getRunningScene(), first);
    loser->release();
}

TEST_F(DirectorMainLoopTest, NotificationNodeIsEnteredRetainedAndExitedWhenReplaced)
{
    LoggingNode* first = LoggingNode::create(&log, "first");
    first->retain();
    director->setNotificationNode(first);
    // One reference awaits the pool, one is the test's own and one belongs to the director.
    EXPECT_EQ(first->getReferenceCount(), 3u);
    EXPECT_TRUE(first->isRunning());

    // Passing null removes the node with the full exit sequence and cleanup, and releases the
    // director's reference, taking the count from 3 to 2.
    director->setNotificationNode(nullptr);
    const Log expected = {"first.onEnter", "first.onEnterTransitionDidFinish", "first.onExitTransitionDidStart",
                          "first.onExit", "first.cleanup"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_FALSE(first->isRunning());
    first->release();
}

// ---- pause and resume

TEST_F(DirectorMainLoopTest, PausedFramesDrawAndSwitchButNothingAdvances)
{
    runFirstScene("A");
    listenToFrameEvents();
    recordUpdates();
    int timerCalls = 0;
    director->getScheduler()->schedule([&timerCalls](float) { ++timerCalls; }, this, 0.0f, false, "timer");
    Node* target = LoggingNode::create(&log, "target");
    target->retain();
    auto* action = new ClockAction();
    director->getActionManager()->addAction(action, target, false);
    action->release();
    // Timer and action each spend their first update starting their clock, so several frames are
    // needed before both have moved. The assertions below make sure of that, as otherwise
    // "unchanged while paused" would prove nothing.
    bqtest::runFrames(3, 0.1f);
    const float elapsed = action->getElapsed();
    const int timerCallsBeforePause = timerCalls;
    ASSERT_GT(timerCallsBeforePause, 0);
    ASSERT_GT(elapsed, 0.0f);

    director->pause();
    EXPECT_TRUE(director->isPaused());
    // Pausing slows the loop to four frames a second instead of halting it, so drawing and scene
    // switches go on.
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 0.25f);
    LoggingScene* next = LoggingScene::create(&log, "B");
    director->replaceScene(next);
    log.clear();
    steps.clear();
    bqtest::runFrames(2, 0.25f);

    EXPECT_FALSE(contains(log, "director_before_update"));
    EXPECT_FALSE(contains(log, "director_after_update"));
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(timerCalls, timerCallsBeforePause);
    EXPECT_FLOAT_EQ(action->getElapsed(), elapsed);
    EXPECT_EQ(director->getRunningScene(), next);
    EXPECT_TRUE(contains(log, "B.visit"));
    // One frame from runFirstScene, three before the pause and two during it.
    EXPECT_EQ(view->swapCount, 6);

    // A second pause must not save 0.25 as the interval to return to, or resume would bring back
    // 0.25 instead of 1/60.
    director->pause();
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 0.25f);
    director->resume();
    EXPECT_FALSE(director->isPaused());
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 60);
    bqtest::runFrames(2, 0.5f);
    // The time spent paused is not passed on: the first step after resuming is zero, and the
    // second is the 0.5 given.
    EXPECT_EQ(steps, (std::vector<float>{0.0f, 0.5f}));
    EXPECT_GT(timerCalls, timerCallsBeforePause);
    EXPECT_GT(action->getElapsed(), elapsed);
    target->release();
}

TEST_F(DirectorMainLoopTest, IntervalsReachTheApplicationWithTheirReasons)
{
    // It is not handed to the director anywhere; constructing it is enough for the intervals to
    // reach it.
    RecordingApplication application;
    using Call = std::pair<float, int>;

    director->runWithScene(LoggingScene::create(&log, "A"));
    director->pause();
    director->resume();
    director->setAnimationInterval(1.0f / 30);
    director->stopAnimation();
    director->setAnimationInterval(1.0f / 20);
    director->startAnimation();

    // In order: the start by runWithScene, the pause, the resume and the change to 1/30 while
    // running. The change to 1/20 is made while stopped and reports nothing itself; the last entry
    // comes from startAnimation, which is why it carries the start's reason 1 and not 0.
    const std::vector<Call> expected = {
        {1.0f / 60, 1}, {0.25f, 4}, {1.0f / 60, 1}, {1.0f / 30, 0}, {1.0f / 20, 1},
    };
    EXPECT_EQ(application.calls, expected);
}

TEST_F(DirectorMainLoopTest, PauseWhileStoppedOnlyStoresTheInterval)
{
    director->stopAnimation();
    director->pause();
    EXPECT_TRUE(director->isPaused());
    EXPECT_FALSE(director->isValid());
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 0.25f);

    director->startAnimation();
    EXPECT_TRUE(director->isValid());
    // Starting does not undo the pause: the slow interval stored while stopped is the one the loop
    // starts with.
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 0.25f);
}

TEST_F(DirectorMainLoopTest, IntervalChangeWhileRunningMakesTheNextStepZero)
{
    runFirstScene();
    recordUpdates();
    // A change while running restarts the animation, which is what makes the next step zero
    // although 0.5 is passed.
    director->setAnimationInterval(1.0f / 30);
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 30);
    EXPECT_TRUE(director->isValid());
    bqtest::runFrames(2, 0.5f);
    EXPECT_EQ(steps, (std::vector<float>{0.0f, 0.5f}));

    // While stopped only the value is stored, and it stays stopped.
    director->stopAnimation();
    director->setAnimationInterval(1.0f / 20);
    EXPECT_FALSE(director->isValid());
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 20);
}

// ---- ending

struct EndCase {
    const char* name;
    bool withView;
    bool withScene;
    bool withNotificationNode;
};

void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.name;
}

// Runs the same teardown with the view, the scene and the notification node present or absent, as
// none of them may be taken for granted when the director ends.
class DirectorEndTest : public DirectorMainLoopTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(DirectorEndTest, EndTearsDownAtTheNextLoopWhateverIsMissing)
{
    const EndCase& c = GetParam();
    if (c.withScene) runFirstScene("A");
    if (c.withNotificationNode) director->setNotificationNode(LoggingNode::create(&log, "note"));
    if (!c.withView) director->setOpenGLView(nullptr);
    // Switched on explicitly, so that logging director_reset does not depend on which parts a case
    // has set up.
    director->getEventDispatcher()->setEnabled(true);
    listenToFrameEvents();
    bqtest::runFrames(1, 0.1f);
    const unsigned int framesBefore = director->getTotalFrames();
    log.clear();

    director->end();
    // end() only records the request; nothing is torn down until the next pass of the loop.
    EXPECT_TRUE(log.empty());
    bqtest::runFrames(1, 0.1f);

    Log expected;
    // Unlike a scene switch, teardown logs no onExitTransitionDidStart. The scene goes before the
    // reset event, the notification node after it and the view last.
    if (c.withScene) expected.insert(expected.end(), {"A.onExit", "A.cleanup"});
    expected.push_back("director_reset");
    if (c.withNotificationNode) expected.insert(expected.end(), {"note.onExit", "note.cleanup"});
    if (c.withView) expected.push_back("view.end");
    EXPECT_EQ(log, expected);
    EXPECT_EQ(viewEnded, c.withView);
    // At least one frame was counted before the end, so the zero read below shows that counting
    // began afresh.
    EXPECT_GE(framesBefore, 1u);

    // The next director is a new one.
    Director* fresh = Director::getInstance();
    // The instance is fetched anew because the fixture's pointer still refers to the director that
    // has ended.
    EXPECT_EQ(fresh->getTotalFrames(), 0u);
    EXPECT_EQ(fresh->getRunningScene(), nullptr);
    EXPECT_EQ(fresh->getOpenGLView(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(States, DirectorEndTest,
                         ::testing::Values(EndCase{"Bare", true, false, false}, EndCase{"NoView", false, false, false},
                                           EndCase{"SceneOnly", true, true, false},
                                           EndCase{"NotificationNodeOnly", true, false, true},
                                           EndCase{"Everything", true, true, true}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST_F(DirectorMainLoopTest, ResetWaitsForRunningWorkBeforeDroppingTheFileUtilities)
{
    FileUtils* files = FileUtils::getInstance();
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::atomic<FileUtils*> seen{nullptr};
    // The task writes to locals by reference, so it must have finished before this test returns.
    // The loop after it waits until the work is really in progress, so end() cannot run before it
    // starts.
    AsyncTaskPool::getInstance()->enqueue(AsyncTaskPool::TASK_IO, nullptr, nullptr, [&] {
        started = true;
        // Holds the work open long enough for the teardown to begin while it is still running.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The file utilities must still be the ones the work started with.
        seen = FileUtils::getInstance();
        finished = true;
    });
    while (!started) std::this_thread::yield();

    director->end();
    bqtest::runFrames(1, 0.1f);

    // Nothing in the test waits for the task, so this holds only if the loop itself did during its
    // reset.
    EXPECT_TRUE(finished);
    EXPECT_EQ(seen.load(), files);
}

TEST_F(DirectorMainLoopTest, EndDuringAFrameLetsTheFrameFinish)
{
    runFirstScene("A");
    // The update asks for the end in the middle of the frame, yet that frame must still be drawn
    // and swapped. The next loop then tears down instead of drawing.
    director->getScheduler()->schedulePerFrame([this](float) { director->end(); }, this, 0, false);

    bqtest::runFrames(1, 0.1f);
    EXPECT_TRUE(contains(log, "A.visit"));
    EXPECT_TRUE(contains(log, "swap"));
    EXPECT_FALSE(viewEnded);

    log.clear();
    bqtest::runFrames(1, 0.1f);
    EXPECT_TRUE(viewEnded);
    EXPECT_FALSE(contains(log, "A.visit"));
    EXPECT_FALSE(contains(log, "swap"));
}

TEST_F(DirectorMainLoopTest, RestartResetsAndRunsAgainWithFreshCaches)
{
    runFirstScene("A");
    listenToFrameEvents();
    TextureCache* oldCache = director->getTextureCache();
    // Holding the old caches allows their counts to be read afterwards. It also keeps their memory
    // occupied, so a new cache cannot appear at the same address and defeat the pointer
    // comparisons.
    oldCache->retain();
    SpriteFrameCache* oldFrames = SpriteFrameCache::getInstance();
    oldFrames->retain();
    requestRestart(director);

    bqtest::runFrames(1, 0.1f);

    // No view.end appears: a restart resets the scenes and caches but keeps the view, so drawing
    // can go on.
    EXPECT_EQ(log, (Log{"A.onExit", "A.cleanup", "director_reset"}));
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_TRUE(director->isValid());
    EXPECT_NE(director->getTextureCache(), nullptr);
    EXPECT_NE(director->getTextureCache(), oldCache);
    // Only the test's own reference is left, so the director has let go of the old cache.
    EXPECT_EQ(oldCache->getReferenceCount(), 1u);
    oldCache->release();
    // The engine's caches were dropped; asking again makes new ones.
    EXPECT_EQ(oldFrames->getReferenceCount(), 1u);
    EXPECT_NE(SpriteFrameCache::getInstance(), oldFrames);
    oldFrames->release();

    // The action manager steps again, and scenes run as before.
    Node* target = LoggingNode::create(&log, "target");
    target->retain();
    auto* action = new ClockAction();
    director->getActionManager()->addAction(action, target, false);
    action->release();
    director->runWithScene(LoggingScene::create(&log, "B"));
    bqtest::runFrames(3, 0.5f);
    // As before the restart, the first of the three steps only starts the action's clock and the
    // other two add 0.5 each.
    EXPECT_FLOAT_EQ(action->getElapsed(), 1.0f);
    EXPECT_TRUE(contains(log, "B.visit"));
    target->release();
}

// ---- statistics

TEST_F(DirectorMainLoopTest, StatisticsPrepareTheGlyphTextureAndCountFrames)
{
    runFirstScene();
    // The labels are not built until a frame runs with statistics switched on.
    EXPECT_TRUE(statsLabelsNeedCreating(director));
    director->setDisplayStats(true);

    bqtest::runFrames(1, 0.1f);

    EXPECT_FALSE(statsLabelsNeedCreating(director));
    Texture2D* glyphs = director->getTextureCache()->getTextureForKey("/en_fps_images");
    ASSERT_NE(glyphs, nullptr);
    EXPECT_EQ(glyphs->getPixelsWide(), 999);
    EXPECT_EQ(glyphs->getPixelsHigh(), 54);
    EXPECT_EQ(glyphs->getPixelFormat(), Texture2D::PixelFormat::RGBA4444);
    // The glyph texture is RGBA4444 while the default is RGBA8888, so preparing it must not leave
    // its own format behind for textures made later.
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), Texture2D::PixelFormat::RGBA8888);

    bqtest::runFrames(2, 0.2f);
    // The frame from runFirstScene is not included, since statistics were still off; the steps
    // that count are 0.1, 0.2 and 0.2.
    EXPECT_EQ(statsFrames(director), 3u);
    EXPECT_FLOAT_EQ(statsAccumDt(director), 0.5f);
    // Each frame: a tenth of its step plus nine tenths of the previous figure.
    EXPECT_FLOAT_EQ(secondsPerFrame(director), ((0.1f * 0.1f) * 0.9f + 0.2f * 0.1f) * 0.9f + 0.2f * 0.1f);

    // A content scale change prepares them again at the next statistics frame.
    director->setContentScaleFactor(2.0f);
    EXPECT_TRUE(statsLabelsNeedCreating(director));
    bqtest::runFrames(1, 0.1f);
    EXPECT_FALSE(statsLabelsNeedCreating(director));
}

TEST_F(DirectorMainLoopTest, StatisticsOffCountNothing)
{
    runFirstScene();
    bqtest::runFrames(3, 0.1f);
    // Three frames ran, yet the counter is still zero, so the figures begin at the moment
    // statistics are switched on. The glyph texture is not loaded ahead of time either.
    EXPECT_EQ(statsFrames(director), 0u);
    EXPECT_TRUE(statsLabelsNeedCreating(director));
    EXPECT_EQ(director->getTextureCache()->getTextureForKey("/en_fps_images"), nullptr);
}

} // namespace engine
