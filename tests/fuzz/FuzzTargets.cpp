/*
 * Holds the one table that ties a harness name to its entry function and its need for GL. The
 * libFuzzer entry, the seed writer and the replay go through it, so a harness missing here can't
 * be run by name.
 */
#include "tests/fuzz/FuzzTargets.h"

namespace bqfuzz {

const std::vector<Target>& targets()
{
    static const std::vector<Target> all = {
        {"image", &fuzzImage, false},
        {"plist", &fuzzPropertyList, false},
        {"userdefault", &fuzzUserDefault, false},
        {"compression", &fuzzCompression, false},
        {"bmfont", &fuzzBMFont, false},
        {"spritesheet", &fuzzSpriteSheet, true},
        {"particles", &fuzzParticles, true},
        {"navmesh", &fuzzNavMesh, false},
        {"cookies", &fuzzCookies, false},
        {"label", &fuzzLabel, true},
        // The game's harnesses come last: they move the process's asset root to the sample content.
        {"save", &fuzzSave, false},
        {"level", &fuzzLevel, false},
        {"consent", &fuzzConsent, false},
        {"news", &fuzzNews, false},
        {"remoteconfig", &fuzzRemoteConfig, false},
        {"kinds", &fuzzKinds, false},
    };
    return all;
}

// Compares whole names, case included. The pointer aims into the static table, so callers may keep
// it.
const Target* findTarget(const std::string& name)
{
    for (const Target& target : targets()) {
        if (name == target.name) return &target;
    }
    return nullptr;
}

} // namespace bqfuzz
