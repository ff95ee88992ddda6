// Level benchmark. --load: level 1's load time as the level runner reports it ("load_ms", in runs that decode
// and upload their pictures for a screenshot) against the time to decode and upload the same image files with
// nothing else, each in a fresh process; --steps LEVEL [SCRIPT] [--draw]: the main thread's processor time of
// every fixed step (and every frame, drawn or not) of a level played through the level runner in this process,
// as its median, 99th percentile and worst.
#include "bench/Processes.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Image.h"
#include "engine/foundation/TimingTrace.h"
#include "engine/platform/linux/HeadlessGLContext.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Texture2D.h"
#include "game/app/BQArmy.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "shell/LevelRunner.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kLoadRuns = 5;

std::string temporaryFolder()
{
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "bq7-level-bench-XXXXXX").string();
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::trunc) << text;
}

// The runner's "load_ms" from a report, or -1.
double loadMillisOf(const std::string& report)
{
    const engine::ValueMap map = engine::FileUtils::getInstance()->getValueMapFromFile(report);
    const auto found = map.find("load_ms");
    return found == map.end() ? -1.0 : found->second.asDouble();
}

// The image files decoded between the loading scene entering and the level entering.
std::vector<std::string> levelImages(const std::vector<bench::TraceLine>& trace)
{
    std::vector<std::string> files;
    bool loading = false;
    for (const bench::TraceLine& line : trace) {
        if (line.name == "scene_entered") loading = line.detail == "loading";
        if (loading && line.name == "decode") files.push_back(line.detail);
    }
    return files;
}

// The decode and upload spans of those files, summed: wall and thread time.
void spanSums(const std::vector<bench::TraceLine>& trace, double& wall, double& cpu)
{
    wall = cpu = 0.0;
    bool loading = false;
    for (const bench::TraceLine& line : trace) {
        if (line.name == "scene_entered") loading = line.detail == "loading";
        if (loading && (line.name == "decode" || line.name == "upload")) {
            wall += line.wall;
            cpu += line.threadCpu;
        }
    }
}

// In a fresh process: a GL context (not timed), then each file decoded and uploaded as the texture cache does,
// and the milliseconds that took written to the result file.
int decodeAndUpload(const std::string& resultPath, const std::vector<std::string>& files)
{
    engine::HeadlessGLContext context;
    if (!context.init(1024, 768)) return 1;
    engine::Configuration::getInstance()->gatherGPUInfo();
    // A texture takes its default program: built before the clock starts, as the game has it by then.
    engine::GLProgramCache::getInstance()->getGLProgram(engine::GLProgram::SHADER_NAME_POSITION_TEXTURE);
    const double start = bench::monotonicNow();
    for (const std::string& file : files) {
        auto* image = new engine::Image();
        auto* texture = new engine::Texture2D();
        const bool ok = image->initWithFullPath(file) &&
                        texture->initWithImage(image, engine::Texture2D::getDefaultAlphaPixelFormat());
        texture->release();
        image->release();
        if (!ok) {
            std::fprintf(stderr, "level-load: %s did not decode and upload\n", file.c_str());
            return 1;
        }
    }
    writeText(resultPath, std::to_string(bench::monotonicNow() - start));
    return 0;
}

int benchLoad(const std::string& game)
{
    const std::string folder = temporaryFolder();
    if (folder.empty()) return 1;
    const std::string shotScript = folder + "/shot.txt";
    const std::string plainScript = folder + "/plain.txt";
    // A screenshot on the level's first frame: its pictures are decoded and uploaded as a window's would be.
    writeText(shotScript, "0 screenshot " + folder + "/shot.png\n1 end\n");
    writeText(plainScript, "1 end\n");
    const std::string report = folder + "/report.plist";
    const std::string trace = folder + "/trace.txt";
    const bench::Environment environment = {{"ALSOFT_DRIVERS", "null"}, {"MESA_SHADER_CACHE_DISABLE", "true"}};
    const std::string self = bench::executableFolder() + "level_bench";
    auto run = [&](const std::string& script) {
        return bench::runProcess({game, "--headless", "--level", "1", "--seed", "7", "--script", script, "--report",
                                  report},
                                 environment, true, trace);
    };

    std::vector<double> loads;
    std::vector<double> plainLoads;
    std::vector<double> alone;
    std::vector<double> spanWall;
    std::vector<double> spanCpu;
    std::vector<std::string> files;
    for (int i = 0; i < kLoadRuns; ++i) {
        const bench::ProcessRun drawn = run(shotScript);
        if (drawn.status != 0) return 1;
        loads.push_back(loadMillisOf(report));
        files = levelImages(drawn.trace);
        double wall = 0.0;
        double cpu = 0.0;
        spanSums(drawn.trace, wall, cpu);
        spanWall.push_back(wall);
        spanCpu.push_back(cpu);
        if (run(plainScript).status != 0) return 1;
        plainLoads.push_back(loadMillisOf(report));
        std::vector<std::string> arguments = {self, "--decode-upload", folder + "/alone.txt"};
        arguments.insert(arguments.end(), files.begin(), files.end());
        if (bench::runProcess(arguments, environment, false).status != 0) return 1;
        std::ifstream result(folder + "/alone.txt");
        double millis = 0.0;
        result >> millis;
        alone.push_back(millis);
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    const double load = bench::median(loads);
    const double bare = bench::median(alone);
    std::printf("level 1 load, median of %d runs (the runner's load_ms: from the door drawn to the level entering)\n",
                kLoadRuns);
    std::printf("  load with its pictures decoded and uploaded (a screenshot)  %8.1f ms\n", load);
    // The loader thread decodes beside the main thread, from before the load's start: the spans overlap it.
    std::printf("    decoding and uploading its %zu image files, all threads    %8.1f ms (%.1f ms of their "
                "threads' processor time)\n",
                files.size(), bench::median(spanWall), bench::median(spanCpu));
    std::printf("  load of a run that shows and reads no pixel                  %8.1f ms\n", bench::median(plainLoads));
    std::printf("  the same %zu files decoded and uploaded with nothing else     %8.1f ms\n", files.size(), bare);
    std::printf("  ratio %.3f\n", load / bare);
    std::fflush(stdout);
    return 0;
}

// Main-thread processor time of each fixed step: the director's update, from its first event to its last.
class StepClock {
public:
    explicit StepClock(std::vector<double>& steps) : _steps(steps) {}
    void begin() { _start = engine::TimingTrace::threadCpuMillis(); }
    void end()
    {
        if (_start >= 0.0) _steps.push_back(engine::TimingTrace::threadCpuMillis() - _start);
        _start = -1.0;
    }

private:
    std::vector<double>& _steps;
    double _start = -1.0;
};

void printTimes(const char* what, const std::vector<double>& times, const std::vector<int>& frames)
{
    std::vector<size_t> order(times.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return times[a] > times[b]; });
    const auto slow = std::count_if(times.begin(), times.end(), [](double ms) { return ms > 5.0; });
    std::printf("  %s, %zu: median %.3f ms, p99 %.3f ms, worst %.3f ms; %ld over 5 ms\n", what, times.size(),
                bench::median(times), bench::percentile(times, 0.99), times.empty() ? 0.0 : times[order[0]],
                static_cast<long>(slow));
    std::printf("    slowest:");
    for (size_t i = 0; i < std::min<size_t>(8, order.size()); ++i) {
        std::printf(" %.2f (frame %d)", times[order[i]], frames[order[i]]);
    }
    std::printf("\n");
}

int benchSteps(const std::string& level, const std::string& script, bool draw)
{
    const std::string folder = temporaryFolder();
    if (folder.empty()) return 1;
    // The runner reads only a regular file: a script given as a pipe (a shell's <(...)) is copied into one.
    const std::string scriptPath = folder + "/script.txt";
    if (script.empty()) {
        writeText(scriptPath, "# played as the level comes\n");
    } else {
        std::ifstream given(script);
        if (!given) {
            std::fprintf(stderr, "steps: cannot read the script %s\n", script.c_str());
            return 1;
        }
        std::ostringstream text;
        text << given.rdbuf();
        writeText(scriptPath, text.str());
    }
    LevelRunner::Options options;
    options.level = level;
    options.seed = 7;
    options.scriptPath = scriptPath;
    options.reportPath = folder + "/report.plist";
    options.maxFrames = 3600;
    options.drawEveryFrame = draw;
    LevelRunner runner(options);
    std::vector<double> steps;
    std::vector<int> frames;
    StepClock clock(steps);
    int frame = -1;
    engine::EventListenerCustom* before = nullptr;
    engine::EventListenerCustom* after = nullptr;
    // The whole frame as the runner steps it, from one frame's start to the next.
    std::vector<double> whole;
    std::vector<int> wholeFrames;
    double frameStart = -1.0;
    size_t peakEnemies = 0;
    size_t towers = 0;
    bool over = false;
    runner.setFrameHook([&](int at, BQGameplayScene* scene) {
        const double now = engine::TimingTrace::threadCpuMillis();
        if (scene != nullptr && !over) {
            size_t alive = 0;
            for (BQUnit* unit : scene->getUnits(BQArmy::kEnemy)) alive += !unit->isDead() && !unit->isRemoved();
            peakEnemies = std::max(peakEnemies, alive);
            towers = scene->getTowers().size();
        }
        // The steps of a level that is over (its end menu coming in) are not the level's.
        if (scene != nullptr && scene->isGameOver() && !over) {
            over = true;
            engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
            if (before != nullptr) events->removeEventListener(before);
            if (after != nullptr) events->removeEventListener(after);
        }
        if (over) return;
        if (frameStart >= 0.0 && before != nullptr) {
            whole.push_back(now - frameStart);
            wholeFrames.push_back(frame);
        }
        frameStart = now;
        frame = at;
        engine::TimingTrace::mark("frame", std::to_string(at));
        if (before != nullptr || scene == nullptr) return;
        // The level runs: from now on every step is timed.
        engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
        before = engine::EventListenerCustom::create(engine::Director::EVENT_BEFORE_UPDATE,
                                                     [&](engine::EventCustom*) { clock.begin(); });
        after = engine::EventListenerCustom::create(engine::Director::EVENT_AFTER_UPDATE, [&](engine::EventCustom*) {
            clock.end();
            frames.push_back(frame);
        });
        events->addEventListenerWithFixedPriority(before, 1);
        events->addEventListenerWithFixedPriority(after, 1);
    });
    // The game's log would bury the figures.
    std::fflush(stdout);
    const int saved = dup(1);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    const int status = runner.run();
    std::fflush(stdout);
    dup2(saved, 1);
    close(quiet);
    close(saved);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (status != 0 || steps.empty()) {
        std::fprintf(stderr, "steps: the run of level %s failed (status %d)\n", level.c_str(), status);
        return 1;
    }
    std::printf("level %s (at most %zu enemies alive at once, %zu towers), main thread's processor time until the "
                "level is over:\n",
                level.c_str(), peakEnemies, towers);
    printTimes("per fixed step (the director's update)", steps, frames);
    printTimes("per frame as the runner steps it", whole, wholeFrames);
    std::fflush(stdout);
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: level_bench --load [--bq7 PATH] | --steps LEVEL [SCRIPT] [--draw]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bench::keepLargeAllocations();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) return usage();
    if (arguments[0] == "--decode-upload" && arguments.size() >= 2) {
        return decodeAndUpload(arguments[1], std::vector<std::string>(arguments.begin() + 2, arguments.end()));
    }
    if (arguments[0] == "--load") {
        std::string game = bench::executableFolder() + "../shell/bq7";
        if (arguments.size() == 3 && arguments[1] == "--bq7") game = arguments[2];
        return benchLoad(game);
    }
    if (arguments[0] == "--steps" && arguments.size() >= 2 && arguments.size() <= 4) {
        const bool draw = arguments.back() == "--draw";
        const size_t named = arguments.size() - (draw ? 1 : 0);
        return benchSteps(arguments[1], named == 3 ? arguments[2] : std::string(), draw);
    }
    return usage();
}
