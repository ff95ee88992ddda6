/*
 * Writes timing lines to a file chosen by an environment variable. The first query opens the file
 * and keeps the outcome for the whole process, so later changes to the variable have no effect.
 * Marks and ending spans share one locked write; a span reads its clocks when built and subtracts
 * them when destroyed.
 */
#include "engine/foundation/TimingTrace.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <time.h>
#include <utility>

namespace engine {

namespace {

const char* const kVariable = "BQ_TIMING_TRACE";

double millisOf(clockid_t clock)
{
    timespec now{};
    // A clock that cannot be read counts as 0.
    if (clock_gettime(clock, &now) != 0) return 0.0;
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The trace file, opened for appending on first use; null when not tracing or it cannot be opened.
std::FILE* traceFile()
{
    static std::FILE* file = [] {
        const char* path = std::getenv(kVariable);
        return path != nullptr && *path != '\0' ? std::fopen(path, "a") : nullptr;
    }();
    return file;
}

} // namespace

bool TimingTrace::isOn()
{
    return traceFile() != nullptr;
}

void TimingTrace::write(const char* name, double wall, double cpu, const std::string& detail)
{
    std::FILE* file = traceFile();
    if (file == nullptr) return;
    static std::mutex lock;
    // Keeps lines from different threads whole.
    const std::lock_guard<std::mutex> guard(lock);
    std::fprintf(file, "%s %.3f %.3f %.3f %.3f %s\n", name, monotonicMillis(), processCpuMillis(), wall, cpu,
                 detail.c_str());
    std::fflush(file);
}

void TimingTrace::mark(const char* name, const std::string& detail)
{
    if (isOn()) write(name, 0.0, 0.0, detail);
}

double TimingTrace::monotonicMillis()
{
    return millisOf(CLOCK_MONOTONIC);
}

double TimingTrace::processCpuMillis()
{
    return millisOf(CLOCK_PROCESS_CPUTIME_ID);
}

double TimingTrace::threadCpuMillis()
{
    return millisOf(CLOCK_THREAD_CPUTIME_ID);
}

// A span should end on the thread that began it, because its processor time is the difference of
// two calling-thread readings.
TimingTrace::Span::Span(const char* name, std::string detail) : _name(name), _detail(std::move(detail))
{
    if (!isOn()) return;
    _wall = monotonicMillis();
    _cpu = threadCpuMillis();
}

TimingTrace::Span::~Span()
{
    if (isOn()) write(_name, monotonicMillis() - _wall, threadCpuMillis() - _cpu, _detail);
}

} // namespace engine
