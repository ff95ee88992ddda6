#pragma once

#include <string>

namespace bqtest {

// An audio output for tests that takes the sound at its own pace, as a sound card does: each write returns when
// the device would have played it, so a pipeline clocked by it runs in real time (ALSA's null device takes
// everything at once, and a clip clocked by it ends early). While in scope it ranks above every other output, so
// autoaudiosink settles on it; afterwards it is never chosen.
class ScopedPacedAudioOutput {
public:
    ScopedPacedAudioOutput();
    ~ScopedPacedAudioOutput();
    ScopedPacedAudioOutput(const ScopedPacedAudioOutput&) = delete;
    ScopedPacedAudioOutput& operator=(const ScopedPacedAudioOutput&) = delete;

    bool registered() const { return _registered; }
    // The factory name autoaudiosink shows for it.
    static std::string factoryName();

private:
    bool _registered = false;
};

} // namespace bqtest
