// One level run played twice with the same seed and script, kept for every case of a runner test's suite: the
// first run's output, trace and report, and the second run's trace and report to compare them with.
#pragma once

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"
#include "tests/shell/RunGame.h"
#include "tests/shell/TraceLines.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace bqtest {

// A level point as the trace writes it, "x,y".
struct MapPoint {
    float x = 0.0f;
    float y = 0.0f;
};

inline MapPoint mapPointOf(const std::string& text)
{
    MapPoint point;
    std::sscanf(text.c_str(), "%f,%f", &point.x, &point.y);
    return point;
}

struct TwinRuns {
    TempDir dir;
    int status = -1;
    int againStatus = -1;
    std::string output;
    std::string text;
    std::string againText;
    // Without "load_ms", the one entry that follows the wall clock.
    engine::ValueMap report;
    engine::ValueMap againReport;
    std::vector<TraceLine> trace;
};

// Plays the runner's arguments twice, each run with its own report and trace in the runs' folder.
inline std::unique_ptr<TwinRuns> playTwice(const std::vector<std::string>& args)
{
    auto runs = std::make_unique<TwinRuns>();
    TwinRuns& made = *runs;
    const auto play = [&made, &args](const std::string& name) {
        std::vector<std::string> full = args;
        full.insert(full.end(), {"--report", made.dir.file(name + ".plist"), "--trace", made.dir.file(name + ".txt")});
        return runGame(full, made.dir.file(name + "_output.txt"));
    };
    const auto report = [&made](const std::string& name) {
        engine::ValueMap map = engine::FileUtils::getInstance()->getValueMapFromFile(made.dir.file(name + ".plist"));
        map.erase("load_ms");
        return map;
    };
    made.status = play("first");
    made.againStatus = play("again");
    made.output = TempDir::read(made.dir.file("first_output.txt"));
    made.text = TempDir::read(made.dir.file("first.txt"));
    made.againText = TempDir::read(made.dir.file("again.txt"));
    made.report = report("first");
    made.againReport = report("again");
    made.trace = traceLines(made.text);
    return runs;
}

// The trace's level-object lines of the key with the event, in order.
inline std::vector<TraceLine> objectLines(const std::vector<TraceLine>& trace, const std::string& key,
                                          const std::string& event)
{
    std::vector<TraceLine> lines;
    for (const TraceLine& line : trace) {
        if (line.is({"object", key}) && line.words.size() >= 7 && line.words[6] == event) lines.push_back(line);
    }
    return lines;
}

} // namespace bqtest
