// Pointer clicks sent through the X server (xdotool) on the game's window, at points of the game's design
// space: what a player's click does, for the window tests.
#pragma once

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/EventListenerKeyboard.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/Vec2.h"
#include "engine/platform/GLView.h"
#include "engine/platform/linux/ENDirectorCaller.h"
#include "engine/scene/Node.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQMapUILayer.h"
#include "game/progress/BQGameSave.h"
#include "game/rooms/BQUIHelp.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace bqtest {

// A window of a quarter of the full size's pixels (the same shape, so the same design layout), for a test that
// checks no pixel of the full size: shading in software is most of what a window's frame costs.
inline constexpr int kSmallWindowWidth = 512;
inline constexpr int kSmallWindowHeight = 384;

// The clicks and key presses sent through the X server so far, by the functions below.
struct SentInput {
    int clicks = 0;
    int keys = 0;
};

inline SentInput& sentInput()
{
    static SentInput sent;
    return sent;
}

// Starts xdotool clicking the window of the title at the point (window units); the process id, or 0.
inline pid_t clickWindow(const std::string& title, int x, int y)
{
    std::vector<std::string> args = {"xdotool", "search", "--sync", "--name", title, "mousemove", "--window", "%1",
                                     std::to_string(x), std::to_string(y), "click", "1"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return 0;
    ++sentInput().clicks;
    return pid;
}

// Starts xdotool pressing and releasing the key (an X key name, "Escape") in the window of the title, once it
// has the focus; the process id, or 0.
inline pid_t pressWindowKey(const std::string& title, const std::string& key)
{
    std::vector<std::string> args = {"xdotool", "search", "--sync", "--name", title, "windowfocus", "--sync", "%1",
                                     "key", key};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return 0;
    ++sentInput().keys;
    return pid;
}

// The window's frames without the waits between them: when a frame takes less than a display refresh, the
// frame driver's clock skips the rest of the refresh instead of sleeping through it, so the game sees the time
// it would have seen (at least a refresh per frame, more after a slow frame) and only the waiting goes. While a
// click or key press sent through the X server has not reached the game yet, the frames keep the display's
// pace, so that as many frames pass before it lands as in a player's game.
// Made after the application (whose director it hears), before it runs.
class WindowPace {
public:
    WindowPace()
    {
        _clicksBefore = sentInput().clicks;
        _keysBefore = sentInput().keys;
        engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
        // Before all other listeners, claiming no touch from them.
        auto* touches = engine::EventListenerTouchOneByOne::create();
        touches->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
        touches->onTouchEnded = [this](engine::Touch*, engine::Event*) { ++_clicksLanded; };
        touches->onTouchCancelled = [this](engine::Touch*, engine::Event*) { ++_clicksLanded; };
        dispatcher->addEventListenerWithFixedPriority(touches, -1000000);
        auto* keys = engine::EventListenerKeyboard::create();
        keys->onKeyReleased = [this](engine::EventKeyboard::KeyCode, engine::Event*) { ++_keysLanded; };
        dispatcher->addEventListenerWithFixedPriority(keys, -1000000);
        auto* drawn = engine::EventListenerCustom::create(engine::Director::EVENT_AFTER_DRAW,
                                                          [this](engine::EventCustom*) { skipRestOfRefresh(); });
        dispatcher->addEventListenerWithFixedPriority(drawn, 1);
        engine::ENDirectorCaller::sharedDirectorCaller()->setClock([this] { return seconds(); });
    }
    WindowPace(const WindowPace&) = delete;
    WindowPace& operator=(const WindowPace&) = delete;
    ~WindowPace() { engine::ENDirectorCaller::sharedDirectorCaller()->setClock(nullptr); }

    // Whether a click or key press sent is still on its way to the game.
    bool inputOnItsWay() const
    {
        return _clicksLanded < sentInput().clicks - _clicksBefore || _keysLanded < sentInput().keys - _keysBefore;
    }

private:
    double seconds() const
    {
        const auto since = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration<double>(since).count() + _skipped;
    }

    // The next tick is due a refresh after this frame's; the driver would sleep until then.
    void skipRestOfRefresh()
    {
        if (inputOnItsWay()) return;
        const engine::ENDirectorCaller* caller = engine::ENDirectorCaller::sharedDirectorCaller();
        const double due = caller->getLastDisplayTime() + caller->getInterval() / 60.0;
        const double now = seconds();
        if (now < due) _skipped += due - now;
    }

    double _skipped = 0.0;
    int _clicksBefore = 0;
    int _keysBefore = 0;
    int _clicksLanded = 0;
    int _keysLanded = 0;
};

// A design point (y up) in window units, counted from the window's top-left corner.
inline engine::Vec2 windowPoint(const engine::Vec2& design)
{
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    const engine::Rect& viewport = view->getViewPortRect();
    const float scale = view->getContentScaleFactor();
    return engine::Vec2((viewport.origin.x + design.x * view->getScaleX()) / scale,
                        (viewport.origin.y + (view->getDesignResolutionSize().height - design.y) * view->getScaleY()) /
                            scale);
}

// The middle of the node in design points, where a click on it lands.
inline engine::Vec2 middleOf(engine::Node* node)
{
    const engine::Size& size = node->getContentSize();
    return node->convertToWorldSpace(engine::Vec2(size.width / 2.0f, size.height / 2.0f));
}

// Starts xdotool clicking the game's window at the design point; the process id, or 0.
inline pid_t clickAt(const engine::Vec2& design)
{
    const engine::Vec2 point = windowPoint(design);
    return clickWindow("marrowgate-x", static_cast<int>(point.x), static_cast<int>(point.y));
}

// The first-visit help a map room shows over itself, on the map's interface layer, or null.
inline BQUIHelp* roomHelpOn(BQMapScene* map)
{
    for (engine::Node* child : map->getUILayer()->getChildren()) {
        if (auto* help = dynamic_cast<BQUIHelp*>(child)) return help;
    }
    return nullptr;
}

// The running map's UI layer once no cover blocks its touches, its bottom row shown (a fresh campaign keeps the
// row out until the tutorial was taken); null before.
inline BQMapUILayer* mapButtonsShown()
{
    BQMapScene* map = BQMapScene::getRunning();
    if (map == nullptr || map->getUILayer() == nullptr || map->getTouchCover() != nullptr) return nullptr;
    if (!BQGameSave::getInstance()->isTutorialViewed()) {
        BQGameSave::getInstance()->setTutorialViewed(true);
        map->getUILayer()->showButtons();
    }
    return map->getUILayer();
}

// Clicks made one after another, each once the frames since the last one let its effect settle.
class ClickSteps {
public:
    explicit ClickSteps(int settleFrames = 30) : settleFrames_(settleFrames) {}

    // Counts a frame; true once the frames since the last click (or wait) are enough.
    bool settled() { return ++settled_ >= settleFrames_; }
    // Clicks at the design point and moves on to the next step.
    void click(const engine::Vec2& design)
    {
        clickers_.push_back(clickAt(design));
        settled_ = 0;
        ++step_;
    }
    // Starts the settling over without a click.
    void wait() { settled_ = 0; }
    int step() const { return step_; }
    const std::vector<pid_t>& clickers() const { return clickers_; }

private:
    int settleFrames_;
    int settled_ = 0;
    int step_ = 0;
    std::vector<pid_t> clickers_;
};

// Waits for each started xdotool to end, which must have started and clicked; call through
// ASSERT_NO_FATAL_FAILURE.
inline void awaitClickers(const std::vector<pid_t>& clickers)
{
    for (pid_t clicker : clickers) {
        ASSERT_NE(clicker, 0) << "xdotool could not start";
        int status = 0;
        ASSERT_EQ(waitpid(clicker, &status, 0), clicker);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool failed";
    }
}

} // namespace bqtest
