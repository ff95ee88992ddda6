// Libraries the engine opens on first use rather than at process start (the network, audio and font back ends).
#pragma once

namespace engine {
namespace shared_library {

// Opens the library and keeps it open for the rest of the process, as a linked library would be; null, with
// "ERROR: <name> could not be loaded: <reason>" logged, when it cannot be.
void* open(const char* name);
// The named symbol of an opened library; null, with "ERROR: <library> has no <name>" logged, when it has none.
// A null handle gives null without a log: the failed open said it already.
void* find(void* handle, const char* library, const char* name);

} // namespace shared_library
} // namespace engine
