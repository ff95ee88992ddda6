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
#include "engine/platform/linux/AudioEngineImpl.h"
#include "engine/platform/linux/HeadlessGLContext.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Texture2D.h"
#include "game/app/BQArmy.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQPath.h"
#include "game/gui/BQGameMenuPause.h"
#include "shell/LevelRunner.h"
#include "shell/ProcessHeap.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <plist/plist.h>

#include <fcntl.h>
// Valgrind's headers come with valgrind, which a machine that only builds and tests need not have.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT do { } while (0)
#define RUNNING_ON_VALGRIND 0
#endif
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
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

// Main-thread processor time of each fixed step: the director's update, from its first event to its last; and of
// that, the time in the kernel and the page faults taken, which a first use of fresh memory or of a file shows.
struct KernelShare {
    double systemMillis = 0.0;
    long faults = 0;
};

class StepClock {
public:
    explicit StepClock(std::vector<double>& steps, std::vector<KernelShare>* kernel = nullptr)
        : _steps(steps), _kernel(kernel)
    {
    }
    void begin()
    {
        if (_kernel != nullptr) _usageStart = threadUsage();
        _start = engine::TimingTrace::threadCpuMillis();
    }
    void end()
    {
        if (_start >= 0.0) {
            _steps.push_back(engine::TimingTrace::threadCpuMillis() - _start);
            if (_kernel != nullptr) {
                const rusage now = threadUsage();
                _kernel->push_back({(now.ru_stime.tv_sec - _usageStart.ru_stime.tv_sec) * 1000.0 +
                                        (now.ru_stime.tv_usec - _usageStart.ru_stime.tv_usec) / 1000.0,
                                    (now.ru_minflt - _usageStart.ru_minflt) + (now.ru_majflt - _usageStart.ru_majflt)});
            }
        }
        _start = -1.0;
    }

private:
    static rusage threadUsage()
    {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return usage;
    }

    std::vector<double>& _steps;
    std::vector<KernelShare>* _kernel;
    double _start = -1.0;
    rusage _usageStart{};
};

void printTimes(const char* what, const std::vector<double>& times, const std::vector<int>& frames,
                const std::vector<KernelShare>* kernel = nullptr)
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
        if (kernel != nullptr && order[i] < kernel->size()) {
            const KernelShare& share = (*kernel)[order[i]];
            std::printf(" %.2f (frame %d; kernel %.2f, %ld faults)", times[order[i]], frames[order[i]],
                        share.systemMillis, share.faults);
        } else {
            std::printf(" %.2f (frame %d)", times[order[i]], frames[order[i]]);
        }
    }
    std::printf("\n");
}

// Enemies alive now.
int aliveEnemies(const BQGameplayScene* scene)
{
    int count = 0;
    for (BQUnit* unit : scene->getUnits(BQArmy::kEnemy)) count += !unit->isDead() && !unit->isRemoved();
    return count;
}

// The runner's run with the game's log, which would bury the figures, sent nowhere; its exit status.
int runQuietly(LevelRunner& runner)
{
    std::fflush(stdout);
    const int saved = dup(1);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    const int status = runner.run();
    std::fflush(stdout);
    dup2(saved, 1);
    close(quiet);
    close(saved);
    return status;
}

// A level played through the runner in this process with every fixed step timed, until the level is over and
// through its end menu (the runner plays on after the end), or until another scene comes (a restart or the map
// from the end menu), whose load would count as a step.
struct TimedPlay {
    int status = 1;
    // The main thread's processor time of each fixed step, and the frame it came in.
    std::vector<double> steps;
    std::vector<int> frames;
    std::vector<KernelShare> kernel;
    // The whole frame as the runner steps it, from one frame's start to the next.
    std::vector<double> whole;
    std::vector<int> wholeFrames;
    size_t peakEnemies = 0;
    size_t towers = 0;
    // The first frame in which the level was over, or -1.
    int endFrame = -1;
};

// collectFrame: the frame whose step alone callgrind counts (run under valgrind --tool=callgrind
// --collect-atstart=no), or -1.
TimedPlay playTimed(const LevelRunner::Options& options, int collectFrame = -1)
{
    TimedPlay play;
    LevelRunner runner(options);
    StepClock clock(play.steps, &play.kernel);
    int frame = -1;
    engine::EventListenerCustom* before = nullptr;
    engine::EventListenerCustom* after = nullptr;
    double frameStart = -1.0;
    bool stopped = false;
    const BQGameplayScene* timed = nullptr;
    runner.setFrameHook([&](int at, BQGameplayScene* scene) {
        const double now = engine::TimingTrace::threadCpuMillis();
        if (stopped) return;
        engine::Director* director = engine::Director::getInstance();
        // Another scene on its way or come: the timed level is left.
        if (before != nullptr && (scene != timed || director->hasPendingScene())) {
            stopped = true;
            director->getEventDispatcher()->removeEventListener(before);
            director->getEventDispatcher()->removeEventListener(after);
            return;
        }
        if (scene != nullptr && !scene->isGameOver()) {
            play.peakEnemies = std::max(play.peakEnemies, static_cast<size_t>(aliveEnemies(scene)));
            play.towers = scene->getTowers().size();
        }
        if (scene != nullptr && scene->isGameOver() && play.endFrame < 0) play.endFrame = at;
        if (frameStart >= 0.0 && before != nullptr) {
            play.whole.push_back(now - frameStart);
            play.wholeFrames.push_back(frame);
        }
        frameStart = now;
        frame = at;
        engine::TimingTrace::mark("frame", std::to_string(at));
        if (before != nullptr || scene == nullptr) return;
        // The level runs: from now on every step is timed.
        timed = scene;
        before = engine::EventListenerCustom::create(engine::Director::EVENT_BEFORE_UPDATE,
                                                     [&](engine::EventCustom*) {
                                                         if (frame == collectFrame) CALLGRIND_TOGGLE_COLLECT;
                                                         clock.begin();
                                                     });
        after = engine::EventListenerCustom::create(engine::Director::EVENT_AFTER_UPDATE, [&](engine::EventCustom*) {
            clock.end();
            if (frame == collectFrame) CALLGRIND_TOGGLE_COLLECT;
            play.frames.push_back(frame);
        });
        director->getEventDispatcher()->addEventListenerWithFixedPriority(before, 1);
        director->getEventDispatcher()->addEventListenerWithFixedPriority(after, 1);
    });
    play.status = runQuietly(runner);
    return play;
}

// The runner's options for a level with seed 7 and the script (copied into the folder, for the runner reads only
// a regular file and a script may come as a pipe, a shell's <(...)); false when the script cannot be read.
bool levelOptions(const std::string& level, const std::string& script, const std::string& folder,
                  LevelRunner::Options& options)
{
    const std::string scriptPath = folder + "/script.txt";
    std::ifstream given(script);
    if (!given) {
        std::fprintf(stderr, "level_bench: cannot read the script %s\n", script.c_str());
        return false;
    }
    std::ostringstream text;
    text << given.rdbuf();
    writeText(scriptPath, text.str());
    options.level = level;
    options.seed = 7;
    options.scriptPath = scriptPath;
    options.reportPath = folder + "/report.plist";
    return true;
}


// --worst-steps [LIST]: every level of the list (tests/fixtures/levels/every_level.txt: "LEVEL SCRIPT [OPTION...]",
// "-" for no script of its own) played by its script, each in a child process of its own (the game starts once
// per process); printed per level: its worst fixed step and the frame it came in, and its median; then the worst
// of all against kWorstStepGoal.
constexpr double kWorstStepGoal = 2.0;

struct LevelEntry {
    std::string level;
    std::string script;
    std::vector<std::string> options;
};

std::vector<LevelEntry> readLevelList(const std::string& path)
{
    std::vector<LevelEntry> entries;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        LevelEntry entry;
        words >> entry.level >> entry.script;
        for (std::string word; words >> word;) entry.options.push_back(word);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The options of the list the runner takes here: --upgrade N and --hero KEY.
void applyListedOptions(const std::vector<std::string>& listed, LevelRunner::Options& options)
{
    for (size_t i = 0; i + 1 < listed.size(); i += 2) {
        if (listed[i] == "--upgrade") options.upgrades.push_back(std::atoi(listed[i + 1].c_str()));
        if (listed[i] == "--hero") options.hero = listed[i + 1];
    }
}

int benchSteps(const std::string& level, const std::string& script, const std::vector<std::string>& listed, bool draw,
               int collectFrame)
{
    const std::string folder = temporaryFolder();
    if (folder.empty()) return 1;
    LevelRunner::Options options;
    // "-": a listed level without a script of its own, whose first wave is called at 1 s.
    if (script.empty() || script == "-")
        writeText(folder + "/given.txt", script.empty() ? "# played as the level comes\n" : "60 call_wave\n");
    const bool given = script.empty() || script == "-";
    if (!levelOptions(level, given ? folder + "/given.txt" : script, folder, options)) return 1;
    applyListedOptions(listed, options);
    options.drawEveryFrame = draw;
    if (collectFrame >= 0 && RUNNING_ON_VALGRIND == 0)
        std::fprintf(stderr, "steps: --collect counts instructions only under valgrind --tool=callgrind\n");
    const TimedPlay play = playTimed(options, collectFrame);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (play.status != 0 || play.steps.empty()) {
        std::fprintf(stderr, "steps: the run of level %s failed (status %d)\n", level.c_str(), play.status);
        return 1;
    }
    std::printf("level %s (at most %zu enemies alive at once, %zu towers), main thread's processor time until the "
                "level is over (at frame %d) and through its end menu:\n",
                level.c_str(), play.peakEnemies, play.towers, play.endFrame);
    printTimes("per fixed step (the director's update)", play.steps, play.frames, &play.kernel);
    printTimes("per frame as the runner steps it", play.whole, play.wholeFrames);
    std::fflush(stdout);
    return 0;
}

// One level played in a child process: each fixed step's processor time and frame, in order, and each whole
// frame's; empty when the run failed (its exit status in status).
struct LevelSteps {
    std::vector<double> steps;
    std::vector<int> frames;
    std::vector<double> whole;
    std::vector<int> wholeFrames;
    int endFrame = -1;
    int status = 0;
};

LevelSteps playLevelInChild(const LevelEntry& entry, const std::string& fixtures)
{
    LevelSteps played;
    const std::string folder = temporaryFolder();
    if (folder.empty()) return played;
    if (entry.script == "-") writeText(folder + "/given.txt", "60 call_wave\n");
    const std::string script = entry.script == "-" ? folder + "/given.txt" : fixtures + entry.script;
    const std::string result = folder + "/steps.txt";
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        LevelRunner::Options options;
        if (!levelOptions(entry.level, script, folder, options)) _exit(1);
        applyListedOptions(entry.options, options);
        const TimedPlay play = playTimed(options);
        // "s FRAME MS" a step, "f FRAME MS" a whole frame, "e FRAME" the level's end.
        std::ofstream out(result);
        for (size_t i = 0; i < play.steps.size(); ++i) out << "s " << play.frames[i] << ' ' << play.steps[i] << '\n';
        for (size_t i = 0; i < play.whole.size(); ++i)
            out << "f " << play.wholeFrames[i] << ' ' << play.whole[i] << '\n';
        out << "e " << play.endFrame << '\n';
        out.close();
        std::fflush(nullptr);
        _exit(play.status);
    }
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    played.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(result);
    std::string kind;
    int frame = 0;
    while (in >> kind >> frame) {
        double millis = 0.0;
        if (kind == "e") {
            played.endFrame = frame;
        } else if (in >> millis) {
            (kind == "s" ? played.frames : played.wholeFrames).push_back(frame);
            (kind == "s" ? played.steps : played.whole).push_back(millis);
        }
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return played;
}

// Each time's least over the runs. The game is deterministic, so the runs step the same frames: a step that
// stays long in every run is the level's own cost, one long in a single run is the machine's.
void keepLeast(std::vector<double>& least, std::vector<int>& frames, const std::vector<double>& run)
{
    const size_t count = std::min(least.size(), run.size());
    least.resize(count);
    frames.resize(count);
    for (size_t i = 0; i < count; ++i) least[i] = std::min(least[i], run[i]);
}

void keepLeast(LevelSteps& least, const LevelSteps& run)
{
    if (least.steps.empty()) {
        least = run;
        return;
    }
    keepLeast(least.steps, least.frames, run.steps);
    keepLeast(least.whole, least.wholeFrames, run.whole);
}

// The index of the largest time (0 for none).
size_t worstOf(const std::vector<double>& times)
{
    return static_cast<size_t>(std::max_element(times.begin(), times.end()) - times.begin());
}

int benchWorstSteps(const std::string& listPath, int runs, const std::string& only)
{
    std::vector<LevelEntry> entries = readLevelList(listPath);
    if (!only.empty()) {
        const std::string wanted = "," + only + ",";
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const LevelEntry& entry) {
                                         return wanted.find("," + entry.level + ",") == std::string::npos;
                                     }),
                      entries.end());
    }
    if (entries.empty()) {
        std::fprintf(stderr, "worst-steps: no level in %s\n", listPath.c_str());
        return 1;
    }
    const std::string fixtures = listPath.substr(0, listPath.rfind('/') + 1);
    std::printf("every level played by its script %d time(s), through its end menu: the main thread's processor "
                "time of its worst fixed step and worst frame, each taken at its least over the runs\n",
                runs);
    double worst = 0.0;
    std::string worstLevel;
    double worstFrame = 0.0;
    std::string worstFrameLevel;
    int over = 0;
    for (const LevelEntry& entry : entries) {
        LevelSteps least;
        int status = 0;
        for (int run = 0; run < runs && status == 0; ++run) {
            const LevelSteps played = playLevelInChild(entry, fixtures);
            status = played.steps.empty() ? std::max(played.status, 1) : 0;
            keepLeast(least, played);
        }
        if (least.steps.empty()) {
            std::printf("  level %-4s %-28s no step timed (status %d)\n", entry.level.c_str(), entry.script.c_str(),
                        status);
            continue;
        }
        const size_t at = worstOf(least.steps);
        const double step = least.steps[at];
        const size_t frameAt = worstOf(least.whole);
        const double frame = least.whole.empty() ? 0.0 : least.whole[frameAt];
        std::printf("  level %-4s %-28s worst %6.3f ms (%.2f of %.0f ms) at frame %5d, median %.3f ms of %zu; "
                    "worst frame %6.3f ms at frame %5d; over at frame %5d\n",
                    entry.level.c_str(), entry.script.c_str(), step, step / kWorstStepGoal, kWorstStepGoal,
                    least.frames[at], bench::median(least.steps), least.steps.size(), frame,
                    least.whole.empty() ? -1 : least.wholeFrames[frameAt], least.endFrame);
        std::fflush(stdout);
        over += step > kWorstStepGoal ? 1 : 0;
        if (step > worst) {
            worst = step;
            worstLevel = entry.level;
        }
        if (frame > worstFrame) {
            worstFrame = frame;
            worstFrameLevel = entry.level;
        }
    }
    std::printf("  worst step of all: %.3f ms (level %s); %d levels over %.1f ms: ratio to the goal %.3f\n", worst,
                worstLevel.c_str(), over, kWorstStepGoal, worst / kWorstStepGoal);
    std::printf("  worst frame of all: %.3f ms (level %s)\n", worstFrame, worstFrameLevel.c_str());
    std::fflush(stdout);
    return 0;
}

// --crowd: the crowd ground (its twenty arrow towers, no wave called) with brutes put on its roads by the bench,
// spread over the first 60% of every sub-path: first kCrowds[0] of them, then as many more as make kCrowds[1].
// Each phase runs kCrowdPhaseFrames steps, the first kCrowdSettleFrames untimed; the figure of a phase is its
// timed steps' processor time over the enemies alive in them, summed (the level's fixed step is a 30th of a second,
// so only every other frame runs one: a median of single frames would time the frames without). Steps that stay
// linear in the crowd give a ratio near 1 between the two.
constexpr int kCrowds[2] = {100, 1000};
constexpr int kCrowdPhaseFrames = 150;
constexpr int kCrowdSettleFrames = 30;


// Brutes on the level's roads until `wanted` enemies are alive; the number alive after.
int fillCrowd(BQGameplayScene* scene, int wanted, int& placed)
{
    BQLayerEntities* entities = scene->getEntitiesLayer();
    for (int count = aliveEnemies(scene); count < wanted && entities != nullptr && entities->getPathCount() > 0; ++count) {
        const int pathIndex = placed % entities->getPathCount();
        const std::shared_ptr<BQPath> path = entities->getPath(pathIndex);
        const int subpaths = path != nullptr ? std::max(path->getSubpathCount(), 1) : 1;
        const int reach = path != nullptr ? std::max(path->getNodeCount() * 6 / 10, 1) : 1;
        const int order = placed / entities->getPathCount();
        // Every sub-path in turn, the nodes stepped through by a stride prime to most reaches.
        entities->spawnUnitOnPath(BQPathSpawn("brute", pathIndex, order % subpaths, (order * 37) % reach)
                                      .inArmy(BQArmy::kEnemy)
                                      .withoutSpawnSkill()
                                      .withoutGold());
        ++placed;
    }
    return aliveEnemies(scene);
}

int benchCrowd()
{
    const std::string folder = temporaryFolder();
    if (folder.empty()) return 1;
    const std::string scriptPath = folder + "/script.txt";
    writeText(scriptPath, "# the brutes come from the bench\n");
    LevelRunner::Options options;
    options.level = "166";
    options.seed = 7;
    options.scriptPath = scriptPath;
    options.reportPath = folder + "/report.plist";
    options.maxFrames = 2 * kCrowdPhaseFrames + 60;
    LevelRunner runner(options);
    std::vector<double> steps;
    StepClock clock(steps);
    // Per phase: each timed step's milliseconds per enemy alive, and the enemies alive.
    std::vector<double> perEnemy[2];
    std::vector<double> aliveCounts[2];
    int start = -1;
    int placed = 0;
    int alive = 0;
    engine::EventListenerCustom* before = nullptr;
    engine::EventListenerCustom* after = nullptr;
    runner.setFrameHook([&](int at, BQGameplayScene* scene) {
        if (scene == nullptr || scene->isGameOver()) return;
        if (start < 0) {
            start = at;
            engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
            before = engine::EventListenerCustom::create(engine::Director::EVENT_BEFORE_UPDATE,
                                                         [&](engine::EventCustom*) { clock.begin(); });
            after = engine::EventListenerCustom::create(engine::Director::EVENT_AFTER_UPDATE,
                                                        [&](engine::EventCustom*) { clock.end(); });
            events->addEventListenerWithFixedPriority(before, 1);
            events->addEventListenerWithFixedPriority(after, 1);
        }
        const int since = at - start;
        const int phase = since / kCrowdPhaseFrames;
        // The step before this frame belongs to the phase of the frame before.
        const int previous = (since - 1) / kCrowdPhaseFrames;
        if (since > 0 && previous < 2 && (since - 1) % kCrowdPhaseFrames >= kCrowdSettleFrames && !steps.empty() &&
            alive > 0) {
            perEnemy[previous].push_back(steps.back() / alive);
            aliveCounts[previous].push_back(alive);
        }
        const bool filling = phase < 2 && since % kCrowdPhaseFrames == 0;
        alive = filling ? fillCrowd(scene, kCrowds[phase], placed) : aliveEnemies(scene);
    });
    const int status = runQuietly(runner);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (status != 0 || perEnemy[0].empty() || perEnemy[1].empty()) {
        std::fprintf(stderr, "crowd: the run of the crowd ground failed (status %d)\n", status);
        return 1;
    }
    std::printf("crowd ground with its 20 arrow towers and brutes on its roads, main thread's processor time per "
                "fixed step, median of %zu and %zu steps:\n",
                perEnemy[0].size(), perEnemy[1].size());
    double figures[2];
    for (int phase = 0; phase < 2; ++phase) {
        double milliseconds = 0.0;
        double alive = 0.0;
        for (size_t i = 0; i < perEnemy[phase].size(); ++i) {
            milliseconds += perEnemy[phase][i] * aliveCounts[phase][i];
            alive += aliveCounts[phase][i];
        }
        figures[phase] = milliseconds / alive;
        std::printf("  %4d enemies wanted (%.0f alive at the median): %.3f ms per step, %.5f ms per enemy alive "
                    "(median of single steps %.5f)\n",
                    kCrowds[phase], bench::median(aliveCounts[phase]), milliseconds / perEnemy[phase].size(),
                    figures[phase], bench::median(perEnemy[phase]));
    }
    std::printf("  step per enemy at %d against %d: ratio %.3f\n", kCrowds[1], kCrowds[0], figures[1] / figures[0]);
    std::fflush(stdout);
    return 0;
}

// --speed [--bq7 PATH] [--runs N]: level 1 undefended (tests/fixtures/levels/level1_undefended.txt, seed 7), the game
// as a child process, N runs (5 by default): the speed the runner logs over the level's frames, as times real
// time on the wall clock and on the main thread's processor time, at their median and range, against the goal of
// 200 times real time on the processor time.
constexpr double kSpeedGoal = 200.0;

int benchSpeed(const std::string& game, int runs)
{
    const std::string folder = temporaryFolder();
    if (folder.empty()) return 1;
    const std::string script = std::string(BQ_SOURCE_DIR) + "/tests/fixtures/levels/level1_undefended.txt";
    const std::string output = folder + "/output.txt";
    const bench::Environment environment = {{"ALSOFT_DRIVERS", "null"}, {"MESA_SHADER_CACHE_DISABLE", "true"}};
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        const bench::ProcessRun run =
            bench::runProcess({game, "--headless", "--level", "1", "--seed", "7", "--script", script, "--report",
                               folder + "/report.plist", "--verbose"},
                              environment, false, std::string(), output);
        std::ifstream in(output);
        std::string line;
        bool found = false;
        while (std::getline(in, line)) {
            const size_t at = line.find(" times real time (");
            if (at == std::string::npos) continue;
            const size_t number = line.rfind(' ', at - 1);
            wall.push_back(std::atof(line.c_str() + number + 1));
            cpu.push_back(std::atof(line.c_str() + at + std::strlen(" times real time (")));
            found = true;
        }
        if (run.status != 0 || !found) {
            std::fprintf(stderr, "speed: run %d failed (status %d) or logged no speed; its output is in %s\n", i,
                         run.status, output.c_str());
            return 1;
        }
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    const auto range = [](const std::vector<double>& values) {
        return std::make_pair(*std::min_element(values.begin(), values.end()),
                              *std::max_element(values.begin(), values.end()));
    };
    std::printf("level 1 undefended, speed over the level's frames, median of %d runs (range):\n", runs);
    std::printf("  wall clock                      %6.0f times real time (%.0f-%.0f)\n", bench::median(wall),
                range(wall).first, range(wall).second);
    std::printf("  main thread's processor time    %6.0f times real time (%.0f-%.0f), goal %.0f: %s\n",
                bench::median(cpu), range(cpu).first, range(cpu).second, kSpeedGoal,
                bench::median(cpu) >= kSpeedGoal ? "met" : "NOT met");
    std::fflush(stdout);
    return 0;
}

// --floor [--bq7 PATH] [--runs N]: the least a display-less start-up of level 1 costs through the libraries the
// game reads its data and plays its sounds with, against the game's own start-up (`1 end`). The property lists the
// game's start-up reads are taken from its timing trace ("plist" spans); a fresh process of this program with the
// game's heap settings and libraries then only parses each with libplist and frees it, and opens an OpenAL context
// on the null device with the game's attributes. Processor time of all threads, medians of runs made in turns.
constexpr double kStartupGoalMs = 60.0;

// The file a traced name stands for: a full path as it is, another the first file under the assets folder whose
// path ends with it, as the game's search paths find it.
std::string assetPath(const std::string& name, const std::string& assets)
{
    if (!name.empty() && name.front() == '/') return name;
    const std::string tail = "/" + name;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(assets, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::string path = it->path().string();
        if (path.size() > tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0) return path;
    }
    return std::string();
}

// In a fresh process: the game's heap settings, then the libraries' own work and nothing else.
int floorChild(const std::string& listPath, bool lists, bool audio)
{
    prepareProcessHeap();
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    if (audio) {
        device = alcOpenDevice(nullptr);
        // As the game's audio engine asks for its context.
        constexpr int kSources = engine::experimental::AudioEngineImpl::MAX_AUDIOINSTANCES;
        const ALCint attributes[] = {ALC_MONO_SOURCES, kSources, ALC_STEREO_SOURCES, kSources,
                                     ALC_MAX_AUXILIARY_SENDS, 0, 0};
        context = device != nullptr ? alcCreateContext(device, attributes) : nullptr;
        if (context == nullptr || alcMakeContextCurrent(context) == ALC_FALSE) return 1;
    }
    std::ifstream list(listPath);
    std::string path;
    while (lists && std::getline(list, path)) {
        std::ifstream file(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        plist_t root = nullptr;
        plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
        if (root == nullptr) {
            std::fprintf(stderr, "floor: %s is no property list\n", path.c_str());
            return 1;
        }
        plist_free(root);
    }
    if (context != nullptr) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    if (device != nullptr) alcCloseDevice(device);
    return 0;
}

int benchFloor(const std::string& game, int runs)
{
    const std::string folder = temporaryFolder();
    if (folder.empty()) return 1;
    const std::string script = folder + "/end.txt";
    writeText(script, "1 end\n");
    const bench::Environment environment = {{"ALSOFT_DRIVERS", "null"}};
    const std::vector<std::string> start = {game, "--headless", "--level", "1", "--seed", "1", "--tutorial-viewed",
                                            "--script", script, "--report", folder + "/report.plist"};
    const bench::ProcessRun traced = bench::runProcess(start, environment, true, folder + "/trace.txt");
    if (traced.status != 0) return 1;
    const std::string assets = std::string(BQ_SOURCE_DIR) + "/assets";
    std::vector<std::string> files;
    std::uintmax_t bytes = 0;
    for (const bench::TraceLine& line : traced.trace) {
        if (line.name != "plist") continue;
        const std::string path = assetPath(line.detail, assets);
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (path.empty() || error) {
            std::fprintf(stderr, "floor: no file for %s\n", line.detail.c_str());
            return 1;
        }
        files.push_back(path);
        bytes += size;
    }
    std::string listed;
    for (const std::string& file : files) listed += file + "\n";
    writeText(folder + "/lists.txt", listed);

    const std::string self = bench::executableFolder() + "level_bench";
    struct Row {
        const char* what;
        std::vector<std::string> arguments;
        std::vector<double> cpu;
    };
    std::vector<Row> rows = {
        {"the game's libraries loaded, nothing done", {self, "--floor-child", folder + "/lists.txt", "none"}, {}},
        {"+ its property lists parsed by libplist", {self, "--floor-child", folder + "/lists.txt", "lists"}, {}},
        {"+ an OpenAL context on the null device", {self, "--floor-child", folder + "/lists.txt", "audio"}, {}},
        {"both: the floor", {self, "--floor-child", folder + "/lists.txt", "both"}, {}},
        {"the game's start-up (1 end)", start, {}},
    };
    for (int i = 0; i < runs; ++i) {
        for (Row& row : rows) {
            const bench::ProcessRun run = bench::runProcess(row.arguments, environment, true);
            if (run.status != 0) {
                std::fprintf(stderr, "floor: %s failed (status %d)\n", row.arguments[0].c_str(), run.status);
                return 1;
            }
            row.cpu.push_back(run.cpuMs);
        }
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::printf("level 1's display-less start-up against its floor, processor time of all threads, median of %d runs "
                "(least):\n", runs);
    for (const Row& row : rows) {
        std::printf("  %-44s %7.1f ms (%.1f)\n", row.what, bench::median(row.cpu),
                    *std::min_element(row.cpu.begin(), row.cpu.end()));
    }
    const double floorMs = bench::median(rows[3].cpu);
    const double gameMs = bench::median(rows[4].cpu);
    std::printf("  %zu property lists read (%.0f KB); the game over its floor %.2f; the goal of %.0f ms is %s the "
                "floor\n",
                files.size(), static_cast<double>(bytes) / 1024.0, gameMs / floorMs, kStartupGoalMs,
                kStartupGoalMs < floorMs ? "below" : "above");
    std::fflush(stdout);
    return 0;
}

// --restarts: level 1 played through the runner in this process and restarted from its pause menu every
// kRestartFrames frames: after kWarmUps restarts (the caches, the driver's among them, settle), the process's
// resident size at its least over kRestartReadings restarts in a row, then half of kRestartSpan restarts on and
// kRestartSpan on. A restart that keeps memory grows both halves alike. Drawn by GL (BQ_RENDERER=gl), the software
// driver rasterises on the drawing thread, as in the test of the heap (tests/shell/LevelRestartGLTest.cpp): its
// pool of binned scenes grows with the machine's load, not with the game.
constexpr int kRestartFrames = 6;
constexpr int kWarmUps = 60;
constexpr int kRestartSpan = 100;
constexpr int kRestartReadings = 10;

long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        long kilobytes = 0;
        if (std::sscanf(line.c_str(), "VmRSS: %ld kB", &kilobytes) == 1) return kilobytes;
    }
    return -1;
}

int benchRestarts()
{
    setenv("LP_NUM_THREADS", "0", 1);
    const std::string folder = temporaryFolder();
    if (folder.empty()) return 1;
    LevelRunner::Options options;
    writeText(folder + "/restarts.txt", "# the restarts come from the bench\n");
    if (!levelOptions("1", folder + "/restarts.txt", folder, options)) return 1;
    constexpr int kRestartsWanted = kWarmUps + kRestartSpan + kRestartReadings;
    options.maxFrames = 600 + 4 * kRestartFrames * kRestartsWanted;
    LevelRunner runner(options);
    constexpr int kWindows = 3;
    long resident[kWindows] = {LONG_MAX, LONG_MAX, LONG_MAX};
    int restarts = 0;
    int since = 0;
    const BQGameplayScene* current = nullptr;
    bool failed = false;
    runner.setFrameHook([&](int, BQGameplayScene* scene) {
        if (scene == nullptr || restarts >= kRestartsWanted || failed) return;
        if (scene != current) {
            current = scene;
            since = 0;
            if (restarts > 0) {
                for (int window = 0; window < kWindows; ++window) {
                    const int first = kWarmUps + window * kRestartSpan / (kWindows - 1);
                    if (restarts - 1 >= first && restarts - 1 < first + kRestartReadings)
                        resident[window] = std::min(resident[window], residentKilobytes());
                }
            }
        }
        if (++since < kRestartFrames || engine::Director::getInstance()->hasPendingScene()) return;
        scene->showPauseMenu();
        if (scene->getPauseMenu() == nullptr) {
            failed = true;
            return;
        }
        scene->getPauseMenu()->restartLevel();
        ++restarts;
        since = -1000000;
    });
    const int status = runQuietly(runner);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (failed || restarts < kRestartsWanted || resident[kWindows - 1] == LONG_MAX) {
        std::fprintf(stderr, "restarts: %d restarts of %d (status %d)\n", restarts, kRestartsWanted, status);
        return 1;
    }
    std::printf("level 1 restarted from its pause menu, the process's resident size at its least over %d restarts:\n",
                kRestartReadings);
    for (int window = 0; window < kWindows; ++window) {
        std::printf("  after %3d restarts  %8ld kB\n", kWarmUps + window * kRestartSpan / (kWindows - 1),
                    resident[window]);
    }
    std::printf("  growth over %d restarts: %ld kB, %ld kB per half\n", kRestartSpan, resident[2] - resident[0],
                std::min(resident[1] - resident[0], resident[2] - resident[1]));
    std::fflush(stdout);
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: level_bench --load [--bq7 PATH] | --speed [--bq7 PATH] [--runs N] | --floor [--bq7 PATH] [--runs N] | --restarts | --steps LEVEL [SCRIPT|--listed] [--draw] [--collect FRAME] | --crowd | --worst-steps [LIST] [--runs N] [--levels A,B]\n");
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
    if (arguments[0] == "--floor-child" && arguments.size() == 3) {
        const std::string& what = arguments[2];
        return floorChild(arguments[1], what == "lists" || what == "both", what == "audio" || what == "both");
    }
    if (arguments[0] == "--crowd" && arguments.size() == 1) return benchCrowd();
    if (arguments[0] == "--restarts" && arguments.size() == 1) return benchRestarts();
    // --bq7 PATH and --runs N after the mode.
    const auto gameAndRuns = [&arguments](int runs) {
        std::string game = bench::executableFolder() + "../shell/bq7";
        for (size_t i = 1; i + 1 < arguments.size(); i += 2) {
            if (arguments[i] == "--bq7") game = arguments[i + 1];
            if (arguments[i] == "--runs") runs = std::max(1, std::atoi(arguments[i + 1].c_str()));
        }
        return std::make_pair(game, runs);
    };
    if (arguments[0] == "--speed") {
        const auto [game, runs] = gameAndRuns(5);
        return benchSpeed(game, runs);
    }
    if (arguments[0] == "--floor") {
        const auto [game, runs] = gameAndRuns(21);
        return benchFloor(game, runs);
    }
    if (arguments[0] == "--worst-steps") {
        std::string list = std::string(BQ_SOURCE_DIR) + "/tests/fixtures/levels/every_level.txt";
        int runs = 3;
        std::string only;
        for (size_t i = 1; i < arguments.size(); ++i) {
            if (arguments[i] == "--runs" && i + 1 < arguments.size())
                runs = std::max(1, std::atoi(arguments[++i].c_str()));
            else if (arguments[i] == "--levels" && i + 1 < arguments.size())
                only = arguments[++i];
            else
                list = arguments[i];
        }
        return benchWorstSteps(list, runs, only);
    }
    if (arguments[0] == "--steps" && arguments.size() >= 2) {
        bool draw = false;
        int collectFrame = -1;
        std::string script;
        std::vector<std::string> listed;
        for (size_t i = 2; i < arguments.size(); ++i) {
            if (arguments[i] == "--draw") {
                draw = true;
            } else if (arguments[i] == "--collect" && i + 1 < arguments.size()) {
                collectFrame = std::atoi(arguments[++i].c_str());
            } else if (arguments[i] == "--listed") {
                // The level's script and options from the list of every level.
                const std::string fixtures = std::string(BQ_SOURCE_DIR) + "/tests/fixtures/levels/";
                for (const LevelEntry& entry : readLevelList(fixtures + "every_level.txt")) {
                    if (entry.level != arguments[1]) continue;
                    listed = entry.options;
                    script = entry.script == "-" ? "-" : fixtures + entry.script;
                }
            } else {
                script = arguments[i];
            }
        }
        return benchSteps(arguments[1], script, listed, draw, collectFrame);
    }
    return usage();
}
