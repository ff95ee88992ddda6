// Child processes for the benchmarks: run one with extra environment, time it (wall clock and the processor
// time of all its threads) and read the timing trace it wrote (see engine/foundation/TimingTrace.h).
#pragma once

#include <malloc.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// As the game sets them: software GL's large per-frame allocations are kept, not handed back every frame.
inline void keepLargeAllocations()
{
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

using Environment = std::vector<std::pair<std::string, std::string>>;

inline double median(std::vector<double> values)
{
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// The value below which the given fraction of the values lie (nearest rank).
inline double percentile(std::vector<double> values, double fraction)
{
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(rank, values.size() - 1)];
}

inline std::string executableFolder()
{
    char path[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string folder = length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
    return folder.substr(0, folder.rfind('/') + 1);
}

// One line of a timing trace: its name, the monotonic clock and the process's processor time at it, a span's
// own wall and thread time (0 for a mark) and its detail.
struct TraceLine {
    std::string name;
    double monotonic = 0.0;
    double processCpu = 0.0;
    double wall = 0.0;
    double threadCpu = 0.0;
    std::string detail;
};

inline std::vector<TraceLine> readTrace(const std::string& path)
{
    std::vector<TraceLine> lines;
    std::ifstream file(path);
    std::string text;
    while (std::getline(file, text)) {
        std::istringstream fields(text);
        TraceLine line;
        if (!(fields >> line.name >> line.monotonic >> line.processCpu >> line.wall >> line.threadCpu)) continue;
        std::getline(fields >> std::ws, line.detail);
        lines.push_back(std::move(line));
    }
    return lines;
}

struct ProcessRun {
    int status = -1;
    // From just before the fork to the end of the wait.
    double wallMs = 0.0;
    // User and system time of the process and all its threads.
    double cpuMs = 0.0;
    // The monotonic clock (milliseconds) just before the fork: trace marks are read against it.
    double startMonotonic = 0.0;
    std::vector<TraceLine> trace;
};

inline double monotonicNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Runs the program with the extra environment and waits for it; with tracePath its timing trace is read back
// (the file is emptied first). Output and errors go to /dev/null when quiet, the output to outputPath when given.
inline ProcessRun runProcess(const std::vector<std::string>& arguments, const Environment& environment, bool quiet,
                             const std::string& tracePath = std::string(), const std::string& outputPath = std::string())
{
    ProcessRun run;
    if (!tracePath.empty()) std::ofstream(tracePath, std::ios::trunc).close();
    run.startMonotonic = monotonicNow();
    const pid_t child = fork();
    if (child == 0) {
        if (quiet) {
            if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
            if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
        }
        if (!outputPath.empty() && std::freopen(outputPath.c_str(), "w", stdout) == nullptr) _exit(126);
        for (const auto& [name, value] : environment) {
            if (value.empty()) {
                unsetenv(name.c_str());
            } else {
                setenv(name.c_str(), value.c_str(), 1);
            }
        }
        if (!tracePath.empty()) setenv("BQ_TIMING_TRACE", tracePath.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) return run;
    run.wallMs = monotonicNow() - run.startMonotonic;
    run.status = WEXITSTATUS(status);
    run.cpuMs = (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0);
    if (!tracePath.empty()) run.trace = readTrace(tracePath);
    return run;
}

// The exit status, or -1 when the program did not exit normally.
inline int spawn(const std::vector<std::string>& arguments, bool quiet)
{
    return runProcess(arguments, {}, quiet).status;
}

} // namespace bench
