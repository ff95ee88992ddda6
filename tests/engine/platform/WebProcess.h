// Whether the web-view tests may do without a live page.
//
// On a machine set up by scripts/setup the browser's web process starts, and every live-page case requires the
// page: a load that fails there fails the case. Where the web process cannot start (a machine without what it
// needs), set BQ_WEB_PROCESS_UNAVAILABLE=1: those cases then check the failure path instead, that every load
// reports failure with its URL; a page that loads all the same fails them, so the setting cannot go stale.
#pragma once

#include <cstdlib>
#include <cstring>

namespace bqtest {

inline bool webProcessUnavailable()
{
    const char* value = std::getenv("BQ_WEB_PROCESS_UNAVAILABLE");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

} // namespace bqtest
