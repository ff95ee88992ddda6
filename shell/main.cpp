// Entry point of the game: runs the application in a window, or headless (when asked, or when there is no
// display) for a fixed number of frames ending in a screenshot; the game starts on its title, on the map with
// --start map, or straight into a level with --level. With a script and a report it is the level runner
// instead: a scripted headless playthrough from a level (or from the title or the map, across scene changes).
#include "engine/foundation/EngineVersion.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/LogFilter.h"
#include "engine/foundation/TimingTrace.h"
#include "engine/platform/linux/SanitizerSupport.h"
#include "engine/platform/network/HttpClient.h"
#include "game/app/BQRandom.h"
#include "game/progress/BQPlatformBridge.h"
#include "shell/AppDelegate.h"
#include "shell/BQAdsLinux.h"
#include "shell/BQGameServicesLinux.h"
#include "shell/BQUtilsLinux.h"
#include "shell/CommandLineOptions.h"
#include "shell/LevelRunner.h"
#include "shell/ProcessHeap.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kHeadlessFrames = 60;
const char* const kUsage =
    "usage: bq7 [--headless] [--frames N] [--screenshot PATH] [--start title|map | --level N|NAME] "
    "[--mode campaign|heroic|iron] [--hero UNIT] [--seed S] [--size WxH]; level runner: bq7 --headless "
    "[--start title|map | --level N|NAME] [--mode campaign|heroic|iron] [--hero UNIT] --seed S --script FILE "
    "--report FILE "
    "[--frames N] [--trace FILE] [--save-dir DIR] [--draw-all] [--verbose] [--size WxH] [--upgrade N]... "
    "[--item ID=AMOUNT]... [--equip ID]... [--skill KEY=LEVEL]... [--tower TYPE=SLOT]... [--tutorial-viewed]";

// The command line: the shell's options, and the level runner's when a script or a report is given.
struct CommandLine {
    AppDelegate::Options shell;
    // A number or a level name; resolved once the asset root is known.
    std::string level = "1";
    bool levelGiven = false;
    // "title" or "map" when given.
    std::string start;
    bool framesGiven = false;
    std::string script;
    std::string report;
    std::string trace;
    std::string saveFolder;
    bool drawEveryFrame = false;
    bool verbose = false;
    std::vector<int> upgrades;
    std::vector<std::pair<std::string, int>> items;
    std::vector<std::string> equipped;
    std::vector<std::pair<std::string, int>> skills;
    std::vector<std::pair<std::string, int>> towers;
    bool tutorialViewed = false;

    bool isRunner() const
    {
        return !script.empty() || !report.empty() || !trace.empty() || !saveFolder.empty() || drawEveryFrame ||
               verbose || !upgrades.empty() || !items.empty() || !equipped.empty() || !skills.empty() ||
               !towers.empty() || tutorialViewed;
    }
};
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

bool parseStart(const std::string& text, std::string& start)
{
    start = text;
    return text == "title" || text == "map";
}

// An upgrade index (whether one has it is checked once the game knows its upgrades).
bool parseUpgrade(const char* text, std::vector<int>& upgrades)
{
    int index = 0;
    if (!parseInt(text, 0, 1000, index)) return false;
    upgrades.push_back(index);
    return true;
}

// "NAME=NUMBER", the number low to high.
bool parseNamedNumber(const std::string& text, int low, int high, std::vector<std::pair<std::string, int>>& out)
{
    const size_t equals = text.find('=');
    int number = 0;
    if (equals == std::string::npos || equals == 0 || !parseInt(text.c_str() + equals + 1, low, high, number)) {
        return false;
    }
    out.emplace_back(text.substr(0, equals), number);
    return true;
}

// A power-up id for the next item slot (whether one has it is checked once the game knows its power-ups).
bool parseEquip(const char* text, std::vector<std::string>& equipped)
{
    if (*text == '\0' || equipped.size() >= 3) return false;
    equipped.emplace_back(text);
    return true;
}

bool parsePath(const char* value, std::string& path)
{
    path = value;
    return !path.empty();
}

// One option that takes a value; false for an unknown option or a bad value.
bool parseValue(const std::string& option, const char* value, CommandLine& line)
{
    AppDelegate::Options& options = line.shell;
    if (option == "--frames") return line.framesGiven = parseInt(value, 1, 1000000, options.frames);
    if (option == "--level") return line.levelGiven = parsePath(value, line.level);
    if (option == "--start") return parseStart(value, line.start);
    if (option == "--mode") return parseMode(value, options.gameMode);
    if (option == "--size") return parseSize(value, options.width, options.height);
    if (option == "--hero") return parsePath(value, options.hero);
    if (option == "--seed") return options.hasSeed = BQRandom::parseSeed(value, options.seed);
    if (option == "--screenshot") return parsePath(value, options.screenshotPath);
    if (option == "--script") return parsePath(value, line.script);
    if (option == "--report") return parsePath(value, line.report);
    if (option == "--trace") return parsePath(value, line.trace);
    if (option == "--save-dir") return parsePath(value, line.saveFolder);
    if (option == "--upgrade") return parseUpgrade(value, line.upgrades);
    // A power-up's amount, 0 to 1000000; a hero-room skill's level, 0 to 10 (a hero's highest level).
    if (option == "--item") return parseNamedNumber(value, 0, 1000000, line.items);
    if (option == "--skill") return parseNamedNumber(value, 0, 10, line.skills);
    // A tower kind for a build-menu slot, 0 to 4 (the fifth).
    if (option == "--tower") return parseNamedNumber(value, 0, 4, line.towers);
    if (option == "--equip") return parseEquip(value, line.equipped);
    return false;
}

// False (logged: the reason, then the usage line) for an unknown option or a missing or bad value.
bool parseOptions(int argc, char** argv, CommandLine& line)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--headless") {
            line.shell.headless = true;
        } else if (arg == "--draw-all") {
            line.drawEveryFrame = true;
        } else if (arg == "--verbose") {
            line.verbose = true;
        } else if (arg == "--tutorial-viewed") {
            line.tutorialViewed = true;
        } else if (i + 1 < argc && parseValue(arg, argv[i + 1], line)) {
            ++i;
        } else {
            const CommandLineOption* option = findCommandLineOption(arg);
            const std::string given = option != nullptr && i + 1 < argc ? arg + " " + argv[i + 1] : arg;
            engine::log("bq7: bad option \"%s\": %s", given.c_str(),
                        option == nullptr ? "no such option" : commandLineBounds(*option).c_str());
            engine::log("%s", kUsage);
            return false;
        }
    }
    if (line.levelGiven && !line.start.empty()) {
        engine::log("bq7: --start and --level exclude each other");
        engine::log("%s", kUsage);
        return false;
    }
    return true;
}

// The first scene: a level when one is given, else the title unless --start says the map.
AppDelegate::Options::Start startOf(const CommandLine& line)
{
    using Start = AppDelegate::Options::Start;
    if (line.levelGiven) return Start::Level;
    return line.start == "map" ? Start::Map : Start::Title;
}

// The runner's options; false (logged) when one it needs is missing or one it does not take is given.
bool runnerOptions(const CommandLine& line, LevelRunner::Options& options)
{
    const char* missing = !line.shell.headless ? "--headless"
                          : !line.shell.hasSeed ? "--seed"
                          : line.script.empty() ? "--script"
                          : line.report.empty() ? "--report"
                                                : nullptr;
    if (missing != nullptr) {
        engine::log("bq7: the level runner needs %s", missing);
        engine::log("%s", kUsage);
        return false;
    }
    if (!line.shell.screenshotPath.empty()) {
        engine::log("bq7: the level runner takes screenshots from its script, not --screenshot");
        engine::log("%s", kUsage);
        return false;
    }
    options.level = line.level;
    // The runner plays a level unless told to start elsewhere.
    if (!line.start.empty()) options.start = startOf(line);
    options.gameMode = line.shell.gameMode;
    options.hero = line.shell.hero;
    options.seed = line.shell.seed;
    options.scriptPath = line.script;
    options.reportPath = line.report;
    options.tracePath = line.trace;
    options.saveFolder = line.saveFolder;
    if (line.framesGiven) options.maxFrames = line.shell.frames;
    options.width = line.shell.width;
    options.height = line.shell.height;
    options.drawEveryFrame = line.drawEveryFrame;
    options.verbose = line.verbose;
    options.upgrades = line.upgrades;
    options.items = line.items;
    options.equipped = line.equipped;
    options.skills = line.skills;
    options.towers = line.towers;
    options.tutorialViewed = line.tutorialViewed;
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
    engine::TimingTrace::mark("main");
    engine::keepGLDriverForLeakCheck();
    prepareProcessHeap();
    CommandLine line;
    if (!parseOptions(argc, argv, line)) return 2;
    if (line.isRunner()) {
        // A run prints its warnings, errors and summary; --verbose prints the whole log.
        if (!line.verbose) engine::setLogFilter(&LevelRunner::printsByDefault);
        LevelRunner::Options options;
        if (!runnerOptions(line, options)) return 2;
        return LevelRunner(options).run();
    }
    AppDelegate::Options& options = line.shell;
    options.start = startOf(line);
    if (options.start == AppDelegate::Options::Start::Level && !LevelRunner::resolveLevel(line.level, options.level)) {
        engine::log("%s", kUsage);
        return 2;
    }
    if (!completeOptions(options)) return 2;

    // The game reaches the platform's services through this; only a window run opens pages in the browser.
    BQUtilsLinux platform(!options.headless);
    BQPlatformBridge::setInstance(&platform);
    BQGameServicesLinux gameServices;
    BQGameServicesPlatform::setInstance(&gameServices);
    BQAdsLinux ads;
    BQAdsPlatform::setInstance(&ads);

    AppDelegate app(options, platform);
    engine::log("BQ7 %s (%s)", app.getVersion().c_str(), engine::engineVersion());
    app.run();
    // A request still on its way (the consent query) is dropped before the process ends.
    engine::network::HttpClient::destroyInstance();
    engine::TimingTrace::mark("run_end");
    BQPlatformBridge::setInstance(nullptr);
    BQGameServicesPlatform::setInstance(nullptr);
    BQAdsPlatform::setInstance(nullptr);
    if (!app.launched()) return 1;
    if (!options.screenshotPath.empty()) {
        if (!app.screenshotWritten()) {
            engine::log("bq7: no screenshot was written to %s", options.screenshotPath.c_str());
            return 1;
        }
        engine::log("Screenshot: %s", options.screenshotPath.c_str());
    }
    engine::TimingTrace::mark("exit");
    return 0;
}
