// The engine's and the game's text log: one printf-style line per call on standard output.
#pragma once

namespace engine {

// Formats like printf, writes the text and one newline to stdout and flushes. Any thread.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives every logged line (newline included). The director registers its console here while it
// has one, so logging never has to create the director (which may not exist, or be going away).
using LogForwarder = void (*)(const char* line);
void setLogForwarder(LogForwarder forwarder);
LogForwarder getLogForwarder();

} // namespace engine
