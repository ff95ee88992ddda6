/*
 * Sets up what the legacy audio tests share: three tone files written anew for each case, an
 * enabled event dispatcher, and a pool drained on teardown. The small OpenAL queries read the
 * current context, so a sound engine must have made one first.
 */
#include "tests/engine/platform/audio/LegacyAudioFixtures.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"

#include <cmath>

namespace bqtest {

std::vector<short> monoTone(int frames)
{
    std::vector<short> pcm(static_cast<size_t>(frames));
    // One period is 2π / 0.1, about 63 frames, or roughly 350 Hz at 22050 Hz; the peak of 6000
    // stays well inside 16 bits.
    for (int i = 0; i < frames; ++i) pcm[static_cast<size_t>(i)] = static_cast<short>(6000.0 * std::sin(i * 0.1));
    return pcm;
}

ALint sourceState(ALuint source)
{
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

float listenerGain()
{
    // A gain cannot be negative, so -1 coming back means the query wrote nothing.
    ALfloat gain = -1.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void LegacyAudioTest::SetUp()
{
    // Custom events reach listeners only while the dispatcher is on; without a GL view nothing turns it on.
    engine::Director::getInstance()->getEventDispatcher()->setEnabled(true);
    _shortWav = _dir.file("short.wav");
    _longWav = _dir.file("long.wav");
    _stereoCaf = _dir.file("stereo.caf");
    ASSERT_TRUE(writeTone(_shortWav, ToneFormat::WAV, 44100, 1, 4410));
    ASSERT_TRUE(writeTone(_longWav, ToneFormat::WAV, 44100, 1, 88200));
    ASSERT_TRUE(writeTone(_stereoCaf, ToneFormat::CAF, 44100, 2, 2205));
}

void LegacyAudioTest::TearDown()
{
    drainPool();
}

void LegacyAudioTest::drainPool()
{
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace bqtest
