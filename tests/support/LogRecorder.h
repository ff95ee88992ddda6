// Collects the engine's log lines written while it lives, then hands the log back to the previous forwarder.
#pragma once

#include "engine/foundation/Log.h"

#include <string>
#include <vector>

namespace bqtest {

class LogRecorder {
public:
    LogRecorder() : _previous(engine::getLogForwarder())
    {
        recorded().clear();
        engine::setLogForwarder(&record);
    }
    ~LogRecorder() { engine::setLogForwarder(_previous); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    const std::vector<std::string>& lines() const { return recorded(); }
    bool contains(const std::string& text) const
    {
        for (const std::string& line : recorded()) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

private:
    // The forwarder is a plain function, so the lines live outside the object.
    static std::vector<std::string>& recorded()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static void record(const char* line) { recorded().emplace_back(line); }

    engine::LogForwarder _previous;
};

} // namespace bqtest
