// AppDelegate: the shell's application until the game's own start-up exists: it opens the GL view (a window
// or a headless surface), lays the 1024 x 768 design area onto it and shows a plain scene of a few sprites.
#pragma once

#include "engine/platform/Application.h"

#include <string>

namespace engine {
class GLViewImpl;
}

class AppDelegate : public engine::Application {
public:
    struct Options {
        bool headless = false;
        // Frames to run before returning; 0 runs until the window is closed.
        int frames = 0;
        // Written from the last of `frames` frames when not empty.
        std::string screenshotPath;
    };

    explicit AppDelegate(Options options);

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    // RGBA 8/8/8/8, depth 24, stencil 8, no multisampling.
    void initGLContextAttrs() override;

    // Whether launching succeeded.
    bool launched() const { return _launched; }
    // Whether the requested screenshot was written.
    bool screenshotWritten() const { return _screenshotWritten; }

private:
    engine::GLViewImpl* createView() const;
    void setDesignResolution(engine::GLViewImpl* view) const;
    void configureDriver() const;
    void watchForScreenshot(engine::GLViewImpl* view);

    Options _options;
    bool _launched = false;
    int _framesDrawn = 0;
    bool _screenshotWritten = false;
};
