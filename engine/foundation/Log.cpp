#include "engine/foundation/Log.h"
#include "engine/foundation/LogFilter.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {

std::atomic<LogForwarder> g_forwarder{nullptr};
std::atomic<LogFilter> g_filter{nullptr};

constexpr size_t kInitialSize = 16384;
// Room kept after the text: newline, terminator and one spare byte.
constexpr size_t kTail = 3;
// A formatter that keeps failing would otherwise double the buffer until memory runs out.
constexpr int kMaxErrorRetries = 4;

// Formats into a malloc'd buffer with kTail bytes of room after the text; null when dropped.
char* formatMessage(const char* format, va_list args, size_t* length) {
    size_t size = kInitialSize;
    int errors = 0;
    for (;;) {
        char* buffer = static_cast<char*>(std::malloc(size));
        if (!buffer) return nullptr;
        va_list copy;
        va_copy(copy, args);
        const int n = std::vsnprintf(buffer, size - kTail + 1, format, copy);
        va_end(copy);
        if (n < 0) {
            std::free(buffer);
            if (++errors > kMaxErrorRetries) return nullptr;
            size *= 2;
            continue;
        }
        if (static_cast<size_t>(n) + kTail <= size) {
            *length = static_cast<size_t>(n);
            return buffer;
        }
        std::free(buffer);
        size = static_cast<size_t>(n) + kTail;
    }
}

} // namespace

void log(const char* format, ...) {
    if (!format) return;
    va_list args;
    va_start(args, format);
    size_t length = 0;
    char* buffer = formatMessage(format, args, &length);
    va_end(args);
    if (!buffer) return;
    buffer[length] = '\n';
    buffer[length + 1] = '\0';
    LogFilter filter = g_filter.load(std::memory_order_acquire);
    if (filter == nullptr || filter(buffer)) {
        std::fputs(buffer, stdout);
        std::fflush(stdout);
    }
    if (LogForwarder forward = g_forwarder.load(std::memory_order_acquire)) forward(buffer);
    std::free(buffer);
}

void setLogForwarder(LogForwarder forwarder) { g_forwarder.store(forwarder, std::memory_order_release); }

LogForwarder getLogForwarder() { return g_forwarder.load(std::memory_order_acquire); }

void setLogFilter(LogFilter filter) { g_filter.store(filter, std::memory_order_release); }

LogFilter getLogFilter() { return g_filter.load(std::memory_order_acquire); }

} // namespace engine
