// Entry point of the game: runs the application in a window, or headless (when asked, or when there is no
// display) for a fixed number of frames ending in a screenshot; the game starts on a level.
#include "engine/foundation/EngineVersion.h"
#include "engine/foundation/Log.h"
#include "game/app/BQRandom.h"
#include "game/progress/BQPlatformBridge.h"
#include "shell/AppDelegate.h"
#include "shell/BQUtilsLinux.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kHeadlessFrames = 60;
constexpr int kMaxSide = 16384;

bool hasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

// A whole number in [low, high] filling the text.
bool parseNumber(const char* text, long long low, long long high, long long& number)
{
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < low || value > high) return false;
    number = value;
    return true;
}

bool parseInt(const char* text, int low, int high, int& number)
{
    long long value = 0;
    if (!parseNumber(text, low, high, value)) return false;
    number = static_cast<int>(value);
    return true;
}

// "WxH", each side 1 to 16384 pixels.
bool parseSize(const std::string& text, int& width, int& height)
{
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    return parseInt(text.substr(0, x).c_str(), 1, kMaxSide, width) &&
           parseInt(text.substr(x + 1).c_str(), 1, kMaxSide, height);
}

bool parseMode(const std::string& text, int& mode)
{
    const char* const names[] = {"campaign", "heroic", "iron"};
    for (int index = 0; index < 3; ++index) {
        if (text == names[index]) {
            mode = index;
            return true;
        }
    }
    return false;
}

// One option that takes a value; false for an unknown option or a bad value.
bool parseValue(const std::string& option, const char* value, AppDelegate::Options& options)
{
    if (option == "--frames") return parseInt(value, 1, 1000000, options.frames);
    if (option == "--level") return parseInt(value, 0, 1000000, options.level);
    if (option == "--mode") return parseMode(value, options.gameMode);
    if (option == "--size") return parseSize(value, options.width, options.height);
    if (option == "--seed") return options.hasSeed = BQRandom::parseSeed(value, options.seed);
    if (option == "--screenshot") {
        options.screenshotPath = value;
        return *value != '\0';
    }
    return false;
}

// False (logged) for an unknown option or a missing or bad value.
bool parseOptions(int argc, char** argv, AppDelegate::Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--headless") {
            options.headless = true;
        } else if (i + 1 < argc && parseValue(arg, argv[i + 1], options)) {
            ++i;
        } else {
            engine::log("bq7: bad option \"%s\"; usage: bq7 [--headless] [--frames N] [--screenshot PATH] "
                        "[--level N] [--mode campaign|heroic|iron] [--seed S] [--size WxH]",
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

    AppDelegate app(options, platform);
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
