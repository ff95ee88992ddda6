// Where a run's time goes: named marks and spans written one line each to the file that BQ_TIMING_TRACE names,
// for the benchmarks to read: "NAME MONOTONIC_MS PROCESS_CPU_MS WALL_MS THREAD_CPU_MS DETAIL", the clocks at the
// mark (or the span's end), then the span's own wall and calling-thread processor time (0 for a mark). Without
// the variable a mark or span costs one test.
#pragma once

#include <string>

namespace engine {

class TimingTrace {
public:
    // Appends a line when tracing; detail (no line breaks) may name a file.
    static void mark(const char* name, const std::string& detail = std::string());
    static bool isOn();
    // Milliseconds of the monotonic clock, the same clock the marks use.
    static double monotonicMillis();
    // Milliseconds of processor time of the whole process (every thread) so far.
    static double processCpuMillis();
    static double threadCpuMillis();

    // Times its own life and writes it as one line when it ends.
    class Span {
    public:
        Span(const char* name, std::string detail = std::string());
        ~Span();
        Span(const Span&) = delete;
        Span& operator=(const Span&) = delete;

    private:
        const char* _name;
        std::string _detail;
        double _wall = 0.0;
        double _cpu = 0.0;
    };

private:
    static void write(const char* name, double wall, double cpu, const std::string& detail);
};

} // namespace engine
