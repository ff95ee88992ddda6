// Helpers for the legacy audio tests: access to the sound engine's tables, PCM made in memory, the pool drained.
#pragma once

#include "engine/platform/audio/SNSoundEngine.h"
#include "tests/engine/platform/AudioFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {

class SNSoundEngineTestAccess {
public:
    static ALuint sourceName(const SNSoundEngine* engine, int index) { return engine->_sources[index].sourceId; }
    static const SNSoundEngine::SourceGroup& group(const SNSoundEngine* engine, int index)
    {
        return engine->_sourceGroups.at(static_cast<size_t>(index));
    }
    static int bufferState(const SNSoundEngine* engine, int soundId)
    {
        return engine->_buffers.at(static_cast<size_t>(soundId)).bufferState;
    }
};

} // namespace engine

namespace bqtest {

// Half a second of a 16-bit mono tone at 22050 Hz.
std::vector<short> monoTone(int frames = 11025);

ALint sourceState(ALuint source);
float listenerGain();

// A director for the main-thread queue and events, tone files in a temporary folder, and the autorelease pool
// drained at the end so engines close their devices.
class LegacyAudioTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    static void drainPool();

    TempDir _dir;
    // 0.1 s and 2 s mono WAV tones, and a 0.05 s stereo CAF one.
    std::string _shortWav;
    std::string _longWav;
    std::string _stereoCaf;
};

} // namespace bqtest
