// The fuzz harnesses: one entry point per parser of outside data, shared by the libFuzzer programs and the
// regression replay that runs in the ordinary test suite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bqfuzz {

using Entry = int (*)(const uint8_t* data, size_t size);

struct Target {
    const char* name;
    Entry entry;
    // Whether the harness draws: it needs the headless GL context.
    bool needsGL;
};

// Every harness, in a fixed order.
const std::vector<Target>& targets();
// The harness of that name, or null.
const Target* findTarget(const std::string& name);

int fuzzImage(const uint8_t* data, size_t size);
int fuzzPropertyList(const uint8_t* data, size_t size);
int fuzzUserDefault(const uint8_t* data, size_t size);
int fuzzCompression(const uint8_t* data, size_t size);
int fuzzBMFont(const uint8_t* data, size_t size);
int fuzzSpriteSheet(const uint8_t* data, size_t size);
int fuzzParticles(const uint8_t* data, size_t size);
int fuzzNavMesh(const uint8_t* data, size_t size);
int fuzzCookies(const uint8_t* data, size_t size);
int fuzzLabel(const uint8_t* data, size_t size);
int fuzzSave(const uint8_t* data, size_t size);
int fuzzLevel(const uint8_t* data, size_t size);
int fuzzConsent(const uint8_t* data, size_t size);
int fuzzNews(const uint8_t* data, size_t size);
int fuzzRemoteConfig(const uint8_t* data, size_t size);
int fuzzKinds(const uint8_t* data, size_t size);

} // namespace bqfuzz
