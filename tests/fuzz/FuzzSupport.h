// What the harnesses share: the engine's services set up once per process, and scratch files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bqfuzz {

// Sends the engine's log lines (standard output) to /dev/null from the next setUpEngine on: a campaign runs
// millions of inputs, a replay shows what each one logged.
void setQuiet(bool quiet);
// Sets up, once per process: a private writable folder and asset root, the director, and with gl the headless
// GL context and the GPU facts.
void setUpEngine(bool gl);
// The process's scratch folder, ending in "/".
const std::string& scratchFolder();
// Writes the bytes to scratchFolder() + name and answers the full path.
std::string writeScratch(const std::string& name, const uint8_t* data, size_t size);
// Frees what the harness left to the autorelease pool.
void drainPool();

} // namespace bqfuzz
