// Pointer clicks sent through the X server (xdotool) on the game's window, at points of the game's design
// space: what a player's click does, for the window tests.
#pragma once

#include "engine/foundation/Director.h"
#include "engine/foundation/Vec2.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace bqtest {

// Starts xdotool clicking the window of the title at the point (window units); the process id, or 0.
inline pid_t clickWindow(const std::string& title, int x, int y)
{
    std::vector<std::string> args = {"xdotool", "search", "--sync", "--name", title, "mousemove", "--window", "%1",
                                     std::to_string(x), std::to_string(y), "click", "1"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) == 0 ? pid : 0;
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
    return posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) == 0 ? pid : 0;
}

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
