// Entry point of the game: runs the application in a window, or headless (when asked, or when there is no
// display) for a fixed number of frames ending in a screenshot.
#include "engine/foundation/EngineVersion.h"
#include "engine/foundation/Log.h"
#include "game/progress/BQPlatformBridge.h"
#include "shell/AppDelegate.h"
#include "shell/BQUtilsLinux.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr int kHeadlessFrames = 60;

bool hasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

bool parseFrames(const char* text, int& frames)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > 1000000) return false;
    frames = static_cast<int>(value);
    return true;
}

// False (logged) for an unknown option or a missing or bad value.
bool parseOptions(int argc, char** argv, AppDelegate::Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--frames" && hasValue && parseFrames(argv[i + 1], options.frames)) {
            ++i;
        } else if (arg == "--screenshot" && hasValue && *argv[i + 1] != '\0') {
            options.screenshotPath = argv[++i];
        } else {
            engine::log("bq7: bad option \"%s\"; usage: bq7 [--headless] [--frames N] [--screenshot PATH]",
                        arg.c_str());
            return false;
        }
    }
    return true;
}

// Headless runs always end, with a screenshot; a window runs until closed unless --frames is given.
bool completeOptions(AppDelegate::Options& options)
{
    if (!options.headless && !hasDisplay()) {
        engine::log("bq7: no display, running headless");
        options.headless = true;
    }
    if (options.headless) {
        if (options.frames == 0) options.frames = kHeadlessFrames;
        if (options.screenshotPath.empty()) {
            std::error_code error;
            const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
            options.screenshotPath = (error ? std::filesystem::path("/tmp") : folder) / "bq7-headless.png";
        }
    }
    if (!options.screenshotPath.empty() && options.frames == 0) {
        engine::log("bq7: --screenshot needs --frames in a window");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    AppDelegate::Options options;
    if (!parseOptions(argc, argv, options) || !completeOptions(options)) return 2;

    // The game reaches the platform's services through this; only a window run opens pages in the browser.
    BQUtilsLinux platform(!options.headless);
    BQPlatformBridge::setInstance(&platform);

    AppDelegate app(options);
    engine::log("BQ7 %s (%s)", app.getVersion().c_str(), engine::engineVersion());
    app.run();
    BQPlatformBridge::setInstance(nullptr);
    if (!app.launched()) return 1;
    if (!options.screenshotPath.empty()) {
        if (!app.screenshotWritten()) {
            engine::log("bq7: no screenshot was written to %s", options.screenshotPath.c_str());
            return 1;
        }
        engine::log("Screenshot: %s", options.screenshotPath.c_str());
    }
    return 0;
}
