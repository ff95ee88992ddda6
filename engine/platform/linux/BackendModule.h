// engine::BackendModule: the platform back ends that bring large libraries with them (web pages, movies) live in
// shared modules of their own, loaded when first used, so that a run which shows neither never maps them.
//
// A module exports one C function, named by the back end, that takes the host's log function and returns the
// back end's interface object (it lives as long as the process).
#pragma once

// Declares a module's entry, the one symbol it exports.
#define BQ_BACKEND_ENTRY extern "C" __attribute__((visibility("default")))

namespace engine {

// How a module writes a log line through the engine's log.
using BackendLogFunction = void (*)(const char* line);

class BackendModule {
public:
    // The module's entry, called once; null (logged once per module) when it cannot be loaded. Main thread.
    static void* load(const char* fileName, const char* entryName);
};

} // namespace engine
