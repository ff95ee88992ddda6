#include "bench/StartupBench.h"

#include "bench/Processes.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

namespace {

// One program's runs: the process figures and its trace marks, each as the wall time since the fork and the
// process's processor time at the mark, and the span totals per run.
struct Runs {
    Runs(std::string title, std::vector<std::string> arguments, std::string firstFrameMark = "first_frame")
        : title(std::move(title)), arguments(std::move(arguments)), firstFrameMark(std::move(firstFrameMark))
    {
    }

    std::string title;
    std::vector<std::string> arguments;
    // The mark at which the first frame is drawn and its pixels read back.
    std::string firstFrameMark;
    std::vector<double> wall;
    std::vector<double> cpu;
    std::map<std::string, std::vector<double>> markWall;
    std::map<std::string, std::vector<double>> markCpu;
    std::vector<std::string> markOrder;
    // Per span name: the wall and thread time summed over a run, and how many spans.
    std::map<std::string, std::vector<double>> spanWall;
    std::map<std::string, std::vector<double>> spanCpu;
    std::map<std::string, int> spanCount;

    bool add(const ProcessRun& run)
    {
        if (run.status != 0) {
            std::fprintf(stderr, "start-up: %s failed (status %d)\n", arguments[0].c_str(), run.status);
            return false;
        }
        wall.push_back(run.wallMs);
        cpu.push_back(run.cpuMs);
        std::map<std::string, double> wallSums;
        std::map<std::string, double> cpuSums;
        std::map<std::string, int> counts;
        for (const TraceLine& line : run.trace) {
            if (line.wall > 0.0 || line.threadCpu > 0.0 || !line.detail.empty()) {
                wallSums[line.name] += line.wall;
                cpuSums[line.name] += line.threadCpu;
                ++counts[line.name];
                continue;
            }
            // A mark: the first of each name counts.
            if (markWall[line.name].size() == wall.size()) continue;
            if (markWall[line.name].empty() && wall.size() == 1) markOrder.push_back(line.name);
            markWall[line.name].push_back(line.monotonic - run.startMonotonic);
            markCpu[line.name].push_back(line.processCpu);
        }
        for (const auto& [name, sum] : wallSums) {
            spanWall[name].push_back(sum);
            spanCpu[name].push_back(cpuSums[name]);
            spanCount[name] = counts[name];
        }
        return true;
    }

    double firstFrameWall() const { return markMedian(markWall, firstFrameMark.c_str()); }
    double firstFrameCpu() const { return markMedian(markCpu, firstFrameMark.c_str()); }

    // The first-frame mark of every run (of the wall or processor marks).
    std::vector<double> firstFrames(const std::map<std::string, std::vector<double>>& marks) const
    {
        const auto found = marks.find(firstFrameMark);
        return found == marks.end() ? std::vector<double>() : found->second;
    }

    static double markMedian(const std::map<std::string, std::vector<double>>& marks, const char* name)
    {
        const auto found = marks.find(name);
        return found == marks.end() ? 0.0 : median(found->second);
    }
};

void printRuns(const Runs& runs)
{
    std::printf("  %-48s %9.1f %9.1f %9.1f %9.1f\n", runs.title.c_str(), runs.firstFrameWall(), runs.firstFrameCpu(),
                median(runs.wall), median(runs.cpu));
}

void printWhereTimeGoes(const Runs& runs)
{
    std::printf("  %s, mark by mark (median ms since the fork: wall / processor of all threads):\n",
                runs.title.c_str());
    double lastWall = 0.0;
    double lastCpu = 0.0;
    for (const std::string& name : runs.markOrder) {
        const double wall = Runs::markMedian(runs.markWall, name.c_str());
        const double cpu = Runs::markMedian(runs.markCpu, name.c_str());
        std::printf("    %-24s %8.1f %8.1f   (+%.1f / +%.1f)\n", name.c_str(), wall, cpu, wall - lastWall, cpu - lastCpu);
        lastWall = wall;
        lastCpu = cpu;
    }
    std::printf("    %-24s %8.1f %8.1f   (+%.1f / +%.1f)\n", "process gone", median(runs.wall), median(runs.cpu),
                median(runs.wall) - lastWall, median(runs.cpu) - lastCpu);
    for (const auto& [name, values] : runs.spanWall) {
        std::printf("    spans \"%s\": %d a run, %.1f ms wall, %.1f ms of their thread's processor time\n", name.c_str(),
                    runs.spanCount.at(name), median(values), median(runs.spanCpu.at(name)));
    }
}

// Runs every program `runs` times, in turns so that all see the same machine load.
bool measure(std::vector<Runs>& programs, const Environment& environment, const std::string& tracePath, int runs)
{
    for (int i = 0; i < runs; ++i) {
        for (Runs& runs : programs) {
            if (!runs.add(runProcess(runs.arguments, environment, true, tracePath))) return false;
        }
    }
    return true;
}

// The median of the ratios of runs made one after the other, so that each pair saw the same load.
double pairedRatio(const std::vector<double>& values, const std::vector<double>& against)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < values.size() && i < against.size(); ++i) {
        if (against[i] > 0.0) ratios.push_back(values[i] / against[i]);
    }
    return ratios.empty() ? 0.0 : median(ratios);
}

int benchMode(const StartupOptions& options, const char* mode, const Environment& environment, bool warmUp,
              const std::string& tracePath)
{
    const std::string& game = options.game;
    const std::string raw = executableFolder() + "raw_egl_frame";
    std::vector<Runs> programs = {
        {"raw EGL program, one flat quad", {raw}},
        {"raw EGL program, one textured alpha-blended quad", {raw, "--sprite"}},
        // The raw program reads its frame back with glReadPixels before its mark; bq7 reads its first frame back
        // for the screenshot: that read is its mark, and the screenshot's encoding and writing come after it.
        {"bq7 --headless --frames 1 (with its screenshot)", {game, "--headless", "--frames", "1"}, "screenshot_read"},
    };
    if (!options.against.empty()) {
        programs.push_back({"the other bq7 (--against)", {options.against, "--headless", "--frames", "1"},
                            "screenshot_read"});
    }
    if (warmUp) {
        for (const Runs& runs : programs) {
            if (runProcess(runs.arguments, environment, true).status != 0) return 1;
        }
    }
    if (!measure(programs, environment, tracePath, options.runs)) return 1;
    const Runs& sprite = programs[1];
    const Runs& bq7 = programs[2];
    std::printf("start-up, shader cache %s: median of %d runs of each, in turns\n", mode, options.runs);
    std::printf("  %-48s %9s %9s %9s %9s\n", "", "to first", "frame", "to exit", "");
    std::printf("  %-48s %9s %9s %9s %9s\n", "program", "wall ms", "cpu ms", "wall ms", "cpu ms");
    for (const Runs& runs : programs) printRuns(runs);
    std::printf("  first-frame ratio to the textured quad: %.3f wall, %.3f processor time; to the flat quad %.3f, "
                "%.3f\n",
                bq7.firstFrameWall() / sprite.firstFrameWall(), bq7.firstFrameCpu() / sprite.firstFrameCpu(),
                bq7.firstFrameWall() / programs[0].firstFrameWall(), bq7.firstFrameCpu() / programs[0].firstFrameCpu());
    std::printf("  start-to-exit ratio to the textured quad: %.3f wall, %.3f processor time\n",
                median(bq7.wall) / median(sprite.wall), median(bq7.cpu) / median(sprite.cpu));
    if (!options.against.empty()) {
        const Runs& other = programs[3];
        std::printf("  first-frame ratio of the other bq7 to the textured quad: %.3f wall, %.3f processor time\n",
                    other.firstFrameWall() / sprite.firstFrameWall(), other.firstFrameCpu() / sprite.firstFrameCpu());
        std::printf("  bq7 against the other, median of the %d pairs of runs: first frame %.3f wall, %.3f processor "
                    "time\n",
                    options.runs,
                    pairedRatio(bq7.firstFrames(bq7.markWall), other.firstFrames(other.markWall)),
                    pairedRatio(bq7.firstFrames(bq7.markCpu), other.firstFrames(other.markCpu)));
    }
    printWhereTimeGoes(sprite);
    for (size_t i = 2; i < programs.size(); ++i) printWhereTimeGoes(programs[i]);
    std::fflush(stdout);
    return 0;
}

} // namespace

int benchStartup(const StartupOptions& options)
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error) / "bq7-startup-bench-XXXXXX";
    std::string pattern = folder.string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "start-up: no temporary folder\n");
        return 1;
    }
    const std::string tracePath = pattern + "/trace.txt";
    // No sound card here: the game's audio takes the null device, as in the tests, instead of failing at ALSA.
    const Environment common = {{"ALSOFT_DRIVERS", "null"}};
    Environment off = common;
    off.emplace_back("MESA_SHADER_CACHE_DISABLE", "true");
    // A cache of the benchmark's own, filled by one run of each program before the timed ones.
    Environment warm = common;
    warm.emplace_back("MESA_SHADER_CACHE_DISABLE", "");
    warm.emplace_back("MESA_SHADER_CACHE_DIR", pattern + "/shader-cache");
    int failures = benchMode(options, "off", off, false, tracePath);
    failures += benchMode(options, "warm", warm, true, tracePath);
    std::filesystem::remove_all(pattern, error);
    return failures == 0 ? 0 : 1;
}

} // namespace bench
