#include "engine/platform/linux/AudioLog.h"

#include "engine/foundation/LogFilter.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace engine {
namespace experimental {

void audioLog(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    // The process's filter (a quiet run's) applies here as to every other line.
    const LogFilter filter = getLogFilter();
    if (filter != nullptr && !filter(line)) return;
    // Decoder, streaming and main threads all print; keep their lines whole.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    const size_t length = strlen(line);
    fputs(line, stdout);
    if (length == 0 || line[length - 1] != '\n') fputc('\n', stdout);
    fflush(stdout);
}

} // namespace experimental
} // namespace engine
