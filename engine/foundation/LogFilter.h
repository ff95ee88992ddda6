// Which lines of the engine's log reach standard output: a tool that prints only what matters to its reader
// sets a filter; the log forwarder still hears every line.
#pragma once

namespace engine {

// True for a line (newline included) that is written to standard output.
using LogFilter = bool (*)(const char* line);
// Null, the default, lets every line through.
void setLogFilter(LogFilter filter);
LogFilter getLogFilter();

} // namespace engine
