/*
 * Tests the OpenAL sound engine: a table of buffers indexed by sound id, and a fixed set of
 * sources divided into groups. A play looks up the buffer, picks a source from the group, sets it
 * up and answers its OpenAL name, or SN_MUTE or SN_NO_SOURCE when nothing plays. Most checks read
 * the result back from OpenAL or from the engine's internals through the test access class, not
 * just from the engine's own getters. The current context belongs to the whole process and the
 * device opener is static, so tests that change either put it right again before they finish.
 * Sound files, background loading and engines without a device or context are covered towards the
 * end.
 */
#include "engine/platform/audio/SNSoundEngine.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/platform/audio/SNSoundSource.h"
#include "engine/platform/audio/SNUtilities.h"
#include "tests/engine/platform/audio/LegacyAudioFixtures.h"

#include <AL/alext.h>
#include <sndfile.h>

#include <cstdlib>
#include <cstring>
#include <thread>

using bqtest::listenerGain;
using bqtest::monoTone;
using bqtest::sourceState;
using engine::SN_MUTE;
using engine::SN_NO_SOURCE;
using engine::SNBufferLoadRequest;
using engine::SNSoundEngine;
using engine::SNSoundEngineTestAccess;
using engine::SNSoundSource;

namespace {

class SNSoundEngineTest : public bqtest::LegacyAudioTest {
protected:
    // A fatal failure in here keeps GoogleTest from running the test body, so tests may use
    // _engine without checking it again.
    void SetUp() override
    {
        bqtest::LegacyAudioTest::SetUp();
        _engine = SNSoundEngine::create();
        ASSERT_NE(_engine, nullptr);
        // create() leaves its reference to the autorelease pool. This one keeps the engine alive
        // when a test drains the pool half way through.
        _engine->retain();
        ASSERT_TRUE(_engine->functioning());
    }
    void TearDown() override
    {
        // Sound sources left in the pool hand their reservation back to the engine when they go,
        // so the pool is drained while the engine still exists.
        drainPool();
        // The engine is null when create() failed in SetUp(); TearDown() runs in that case too.
        if (_engine != nullptr) _engine->release();
        bqtest::LegacyAudioTest::TearDown();
    }

    // Loads the default test tone under the given id, as 16-bit mono at 22050 Hz. It lasts 0.5 s,
    // so 11025 samples or 22050 bytes. The samples live in a local vector, and the engine must be
    // done with them when the call returns.
    bool loadTone(int soundId)
    {
        const std::vector<short> pcm = monoTone();
        return _engine->loadBufferFromData(soundId, pcm.data(), AL_FORMAT_MONO16,
                                           static_cast<ALsizei>(pcm.size() * sizeof(short)), 22050);
    }
    // Turns an index in the engine's source list into the name OpenAL gave that source. Plays
    // answer names, and OpenAL does not promise that names start at 0 or follow each other.
    ALuint source(int index) const { return SNSoundEngineTestAccess::sourceName(_engine, index); }

    SNSoundEngine* _engine = nullptr;
};

TEST_F(SNSoundEngineTest, StartsWithOneGroupOfAllSourcesAndAWorkingGain)
{
    EXPECT_EQ(_engine->sourceTotal(), SNSoundEngine::kMaxSources);
    EXPECT_EQ(_engine->sourceGroupTotal(), 1);
    // Until groups are defined, group 0 holds all the sources, which is why many tests here play
    // in group 0 without any setup.
    EXPECT_EQ(SNSoundEngineTestAccess::group(_engine, 0).totalSources, SNSoundEngine::kMaxSources);
    EXPECT_EQ(_engine->bufferTotal(), 64);
    EXPECT_TRUE(_engine->getGainWorks());
    EXPECT_EQ(alcGetCurrentContext(), _engine->openALContext());
    EXPECT_FALSE(_engine->mute());
    EXPECT_TRUE(_engine->enabled());
}

// The table grows in steps of 16 until the id fits: 80 on 64 gives 96, then 100 on 96 gives 112.
TEST_F(SNSoundEngineTest, BufferTableGrowsInStepsOfSixteen)
{
    // A sound id to load and the table size expected right afterwards; the rows build on each
    // other.
    struct Case {
        int soundId;
        int total;
    };
    // An id is an index, so it needs a table of id + 1 places. 63 just fits into 64; 80 needs 81,
    // so one step to 80 is not enough and the table goes to 96; 95 then fits without growing.
    const Case cases[] = {{63, 64}, {80, 96}, {95, 96}, {100, 112}};
    for (const Case& c : cases) {
        ASSERT_TRUE(loadTone(c.soundId)) << c.soundId;
        EXPECT_EQ(_engine->bufferTotal(), c.total) << c.soundId;
        EXPECT_TRUE(_engine->validateBufferId(c.soundId));
    }
    EXPECT_FALSE(_engine->validateBufferId(101)) << "grown but empty";
    EXPECT_FALSE(loadTone(-1));
    // The refusal must come before any attempt to grow, and the size still being 112 afterwards
    // shows that neither bad id touched the table.
    EXPECT_FALSE(loadTone(1 << 30)) << "no table of a billion sounds";
    EXPECT_EQ(_engine->bufferTotal(), 112);
}

TEST_F(SNSoundEngineTest, FreshEngineFromAFreshTableGrowsOneHundredToOneHundredTwelve)
{
    // From 64 places, id 100 needs three steps at once: 80, 96, 112.
    ASSERT_TRUE(loadTone(100));
    EXPECT_EQ(_engine->bufferTotal(), 112);
}

// With one group of four interruptible sources, five quick plays go round: 0, 1, 2, 3, 0.
TEST_F(SNSoundEngineTest, PlaysGoRoundRobinThroughTheGroup)
{
    // 4 + 28 = 32 sources are handed out here; a later test shows that 33 are too many.
    const int sizes[] = {4, 28};
    ASSERT_TRUE(_engine->defineSourceGroups(sizes, 2));
    ASSERT_TRUE(loadTone(0));
    const int expected[] = {0, 1, 2, 3, 0};
    // The sounds loop, so all four sources are still busy at the fifth play. It takes source 0
    // again and cuts off what was playing there.
    for (int index : expected) {
        EXPECT_EQ(_engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true), source(index)) << index;
    }
    // The second group starts after the first group's sources.
    EXPECT_EQ(_engine->playSound(0, 1, 1.0f, 0.0f, 1.0f, false), source(4));
}

// Non-interruptible, the group only takes a source that is not playing: with all four looping there is none.
TEST_F(SNSoundEngineTest, NonInterruptibleGroupGivesNoSourceWhileAllPlay)
{
    const int sizes[] = {4};
    ASSERT_TRUE(_engine->defineSourceGroups(sizes, 1));
    _engine->setSourceGroupNonInterruptible(0, true);
    ASSERT_TRUE(loadTone(0));
    // Looping keeps the four sources playing for the whole test, so none becomes free by reaching
    // the end of its sound.
    for (int index = 0; index < 4; ++index) EXPECT_EQ(_engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true), source(index));
    EXPECT_EQ(_engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true), SN_NO_SOURCE);
    // Stops a source in the middle of the group, so the next play has to pass over the busy ones
    // to find index 2.
    _engine->stopSound(source(2));
    EXPECT_EQ(_engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true), source(2)) << "a stopped source is free again";
}

TEST_F(SNSoundEngineTest, PlaySoundSetsTheSourceAndAnswersMuteForWhatCannotPlay)
{
    ASSERT_TRUE(loadTone(3));
    const ALuint played = _engine->playSound(3, 0, 1.5f, -0.5f, 0.25f, true);
    ASSERT_EQ(played, source(0));
    EXPECT_EQ(sourceState(played), AL_PLAYING);
    ALfloat pitch = 0.0f;
    ALfloat gain = 0.0f;
    ALfloat x = 0.0f, y = 1.0f, z = 1.0f;
    ALint looping = AL_FALSE;
    // Read from OpenAL itself, to show that the values arrived at the source. The pan has no
    // OpenAL property of its own here; it is stored as the x coordinate of the position.
    alGetSourcef(played, AL_PITCH, &pitch);
    alGetSourcef(played, AL_GAIN, &gain);
    alGetSource3f(played, AL_POSITION, &x, &y, &z);
    alGetSourcei(played, AL_LOOPING, &looping);
    EXPECT_FLOAT_EQ(pitch, 1.5f);
    EXPECT_FLOAT_EQ(gain, 0.25f);
    EXPECT_FLOAT_EQ(x, -0.5f);
    EXPECT_EQ(looping, AL_TRUE);

    // Not loaded, outside the table, in no group: nothing read past the tables, nothing played.
    EXPECT_EQ(_engine->playSound(4, 0, 1.0f, 0.0f, 1.0f, false), SN_MUTE);
    EXPECT_EQ(_engine->playSound(-1, 0, 1.0f, 0.0f, 1.0f, false), SN_MUTE);
    EXPECT_EQ(_engine->playSound(5000, 0, 1.0f, 0.0f, 1.0f, false), SN_MUTE);
    // The two answers differ in meaning: SN_MUTE when the sound itself cannot play, SN_NO_SOURCE
    // when the group does not exist or has nothing to give. Callers that treat them alike lose
    // that difference.
    EXPECT_EQ(_engine->playSound(3, 7, 1.0f, 0.0f, 1.0f, false), SN_NO_SOURCE);
    EXPECT_EQ(_engine->playSound(3, -1, 1.0f, 0.0f, 1.0f, false), SN_NO_SOURCE);

    _engine->setEnabled(false);
    EXPECT_EQ(sourceState(played), AL_STOPPED) << "disabling stops everything";
    EXPECT_EQ(_engine->playSound(3, 0, 1.0f, 0.0f, 1.0f, false), SN_MUTE);
    _engine->setEnabled(true);
    // The buffers survive the engine being disabled: sound 3 plays again without being loaded a
    // second time.
    EXPECT_NE(_engine->playSound(3, 0, 1.0f, 0.0f, 1.0f, false), SN_MUTE);
}

// Switching a group off stops it and mutes its plays; switching it on lets it play again.
TEST_F(SNSoundEngineTest, GroupSwitchedOffPlaysNothingAndSwitchedOnPlaysAgain)
{
    // Two groups of the same size, so the second serves as the control when the first is switched
    // off. Sizes may add up to less than the number of sources.
    const int sizes[] = {2, 2};
    ASSERT_TRUE(_engine->defineSourceGroups(sizes, 2));
    ASSERT_TRUE(loadTone(0));
    const ALuint first = _engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    const ALuint other = _engine->playSound(0, 1, 1.0f, 0.0f, 1.0f, true);
    EXPECT_TRUE(_engine->sourceGroupEnabled(0));

    _engine->setSourceGroupEnabled(0, false);
    EXPECT_FALSE(_engine->sourceGroupEnabled(0));
    EXPECT_EQ(sourceState(first), AL_STOPPED);
    EXPECT_EQ(sourceState(other), AL_PLAYING) << "the other group plays on";
    EXPECT_EQ(_engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true), SN_MUTE);
    // Looks at both sources of the group, because a play that slipped through would take the next
    // one in turn, not necessarily the one stopped above.
    for (int index = 0; index < 2; ++index) EXPECT_NE(sourceState(source(index)), AL_PLAYING);

    _engine->setSourceGroupEnabled(0, true);
    EXPECT_TRUE(_engine->sourceGroupEnabled(0));
    const ALuint again = _engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    ASSERT_NE(again, SN_MUTE);
    EXPECT_EQ(sourceState(again), AL_PLAYING);
    // A group that does not exist counts as switched off.
    EXPECT_FALSE(_engine->sourceGroupEnabled(9));
}

TEST_F(SNSoundEngineTest, GroupDefinitionsThatDoNotFitAreRefused)
{
    const int sizes[] = {3, 5};
    ASSERT_TRUE(_engine->defineSourceGroups(sizes, 2));
    // 30 + 3 = 33 is one source more than there are. A negative size has to be caught by itself,
    // since 4 - 1 would pass a test of the sum alone.
    const int tooMany[] = {30, 3};
    const int negative[] = {4, -1};
    EXPECT_FALSE(_engine->defineSourceGroups(tooMany, 2));
    EXPECT_FALSE(_engine->defineSourceGroups(negative, 2));
    // The refused definitions leave the earlier groups of 3 and 5 as they were, so the sizes have
    // to be checked before the old groups are taken down.
    ASSERT_EQ(_engine->sourceGroupTotal(), 2);
    EXPECT_EQ(SNSoundEngineTestAccess::group(_engine, 1).totalSources, 5);

    // From values: an entry that is not a number counts as 0.
    engine::ValueVector values = {engine::Value(2), engine::Value("x"), engine::Value(3.0f)};
    ASSERT_TRUE(_engine->defineSourceGroups(values));
    ASSERT_EQ(_engine->sourceGroupTotal(), 3);
    EXPECT_EQ(SNSoundEngineTestAccess::group(_engine, 1).totalSources, 0);
    // A status is the source index times two, with the lowest bit free to mark a reservation. The
    // groups before take 2 + 0 sources, so this one has indexes 2, 3 and 4, stored as 4, 6 and 8.
    EXPECT_EQ(SNSoundEngineTestAccess::group(_engine, 2).sourceStatuses, (std::vector<int>{4, 6, 8}));
    ASSERT_TRUE(loadTone(0));
    EXPECT_EQ(_engine->playSound(0, 1, 1.0f, 0.0f, 1.0f, false), SN_NO_SOURCE) << "an empty group";
}

TEST_F(SNSoundEngineTest, MutingKeepsTheMasterGainForUnmuting)
{
    _engine->setMasterGain(0.5f);
    EXPECT_FLOAT_EQ(listenerGain(), 0.5f);
    _engine->setMute(true);
    // Muting sets the listener's gain to 0, while masterGain() goes on answering the stored 0.5.
    // The two must be kept apart, or unmuting would have nothing to return to.
    EXPECT_FLOAT_EQ(listenerGain(), 0.0f);
    EXPECT_FLOAT_EQ(_engine->masterGain(), 0.5f);
    _engine->setMute(false);
    EXPECT_FLOAT_EQ(listenerGain(), 0.5f);

    _engine->setMute(true);
    // A gain set during mute is stored without becoming audible, and takes effect when the mute
    // ends.
    _engine->setMasterGain(0.8f);
    EXPECT_FLOAT_EQ(listenerGain(), 0.0f) << "stored while muted";
    _engine->setMute(false);
    EXPECT_FLOAT_EQ(_engine->masterGain(), 0.8f);
}

TEST_F(SNSoundEngineTest, BufferQueriesFollowTheFormat)
{
    // A format, the number of bytes loaded and the playing time expected from them at 22050 Hz.
    struct Case {
        ALenum format;
        ALsizei bytes;
        float seconds;
    };
    // Duration is bytes divided by bytes per frame and by the rate. 16-bit mono has 2 bytes per
    // frame: 22050 / 2 / 22050 = 0.5 s. 16-bit stereo has 4, and 22050 is no multiple of 4, so
    // that row loads 22048 bytes, or 5512 frames.
    const Case cases[] = {{AL_FORMAT_MONO8, 22050, 1.0f},
                          {AL_FORMAT_MONO16, 22050, 0.5f},
                          {AL_FORMAT_STEREO8, 22050, 0.5f},
                          {AL_FORMAT_STEREO16, 22048, 0.25f * 22048 / 22050}};
    // As long as the largest row, so no load reads past its end.
    std::vector<char> pcm(22050, 0);
    int soundId = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(_engine->loadBufferFromData(soundId, pcm.data(), c.format, c.bytes, 22050));
        EXPECT_FLOAT_EQ(_engine->bufferDurationInSeconds(soundId), c.seconds) << c.format;
        EXPECT_EQ(_engine->bufferSizeInBytes(soundId), c.bytes);
        EXPECT_EQ(_engine->bufferFrequencyInHertz(soundId), 22050);
        ++soundId;
    }
    // soundId is now 4, inside the table but never loaded. It gets the same -1 as ids outside the
    // table, so -1 must be tested for before the answer is used in sums.
    EXPECT_EQ(_engine->bufferDurationInSeconds(soundId), -1.0f);
    EXPECT_EQ(_engine->bufferSizeInBytes(-3), -1);
    EXPECT_EQ(_engine->bufferFrequencyInHertz(999), -1);

    // The id ends up marked as failed and not as empty, so a load that went wrong can be told from
    // one that never took place.
    EXPECT_FALSE(_engine->loadBufferFromData(10, nullptr, AL_FORMAT_MONO16, 0, 22050));
    EXPECT_EQ(SNSoundEngineTestAccess::bufferState(_engine, 10), SNSoundEngine::BUFFER_FAILED);
}

// Unloading stops every source that holds the buffer, and the id can be loaded again.
TEST_F(SNSoundEngineTest, UnloadStopsItsSourcesAndLeavesAnEmptyBuffer)
{
    ASSERT_TRUE(loadTone(2));
    // Looping, so the stopped state seen after unloading cannot come from the tone running out.
    const ALuint playing = _engine->playSound(2, 0, 1.0f, 0.0f, 1.0f, true);
    ASSERT_EQ(sourceState(playing), AL_PLAYING);
    // OpenAL refuses to delete a buffer that is still attached to a source. Stopping the sources
    // and detaching the buffer therefore has to come before the delete.
    ASSERT_TRUE(_engine->unloadBuffer(2));
    EXPECT_EQ(sourceState(playing), AL_STOPPED);
    EXPECT_EQ(SNSoundEngineTestAccess::bufferState(_engine, 2), SNSoundEngine::BUFFER_EMPTY);
    EXPECT_FALSE(_engine->validateBufferId(2));
    EXPECT_EQ(_engine->playSound(2, 0, 1.0f, 0.0f, 1.0f, true), SN_MUTE);
    // The table has 64 places, ids 0 to 63, so 64 is the first id outside it.
    EXPECT_FALSE(_engine->unloadBuffer(64));
    // Loading over a loaded, playing buffer replaces it.
    ASSERT_TRUE(loadTone(2));
    // The sound must be playing when the next load comes: replacing a buffer in use is the harder
    // case, as OpenAL does not let an attached buffer be changed.
    ASSERT_NE(_engine->playSound(2, 0, 1.0f, 0.0f, 1.0f, true), SN_MUTE);
    EXPECT_TRUE(loadTone(2));
}

TEST_F(SNSoundEngineTest, LoadsSoundFilesWithTheirFormat)
{
    ASSERT_TRUE(_engine->loadBuffer(0, _shortWav));
    EXPECT_FLOAT_EQ(_engine->bufferDurationInSeconds(0), 0.1f);
    EXPECT_EQ(_engine->bufferFrequencyInHertz(0), 44100);
    ASSERT_TRUE(_engine->loadBuffer(1, _stereoCaf));
    // 2205 frames of two channels with two bytes each make 8820 bytes.
    EXPECT_EQ(_engine->bufferSizeInBytes(1), 2205 * 4);
    EXPECT_FLOAT_EQ(_engine->bufferDurationInSeconds(1), 0.05f);
    // A file that exists but holds no sound, as opposed to the missing one below. Both loads
    // answer false.
    const std::string bad = _dir.write("bad.wav", "not a sound");
    EXPECT_FALSE(_engine->loadBuffer(2, bad));
    EXPECT_EQ(SNSoundEngineTestAccess::bufferState(_engine, 2), SNSoundEngine::BUFFER_FAILED);
    EXPECT_FALSE(_engine->loadBuffer(3, _dir.path() + "missing.caf"));
}

// WAV data is taken as it is, and refused when OpenAL could not take it; other files are converted to 16 bits.
TEST_F(SNSoundEngineTest, ReadsPlainWavAsItIsAndConvertsOtherFiles)
{
    // A file to write with libsndfile, whether the reader should accept it, and the OpenAL format
    // and byte count it should report if so.
    struct Case {
        const char* name;
        int format;
        int channels;
        bool read;
        ALenum alFormat;
        ALsizei bytes;
    };
    // Each file has 100 frames, so the bytes are 100 times channels times output sample size:
    // 8-bit mono 100, 16-bit stereo 400. The 24-bit CAF gives 200 because it is converted, while
    // 24-bit WAV is refused. A name without an extension is read as WAV, which fails for the AIFF
    // data in one of them. Three channels are refused on both ways.
    const Case cases[] = {
        {"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, true, AL_FORMAT_MONO8, 100},
        {"s16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, true, AL_FORMAT_STEREO16, 400},
        {"s24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, false, 0, 0},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, false, 0, 0},
        {"three.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, false, 0, 0},
        {"noextension", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, true, AL_FORMAT_MONO16, 200},
        {"s24.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_24, 1, true, AL_FORMAT_MONO16, 200},
        {"big.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, true, AL_FORMAT_STEREO16, 400},
        {"bigendian", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, false, 0, 0},
        {"rifx.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 1, false, 0, 0},
        {"three.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 3, false, 0, 0},
    };
    for (const Case& c : cases) {
        SF_INFO info;
        // libsndfile fills in some fields itself, so the structure is cleared and just the rate,
        // channels and format are set.
        std::memset(&info, 0, sizeof(info));
        info.samplerate = 8000;
        info.channels = c.channels;
        info.format = c.format;
        const std::string path = _dir.file(c.name);
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << c.name << ": " << sf_strerror(nullptr);
        std::vector<short> frames(static_cast<size_t>(100 * c.channels), 1000);
        sf_writef_short(file, frames.data(), 100);
        sf_close(file);

        // Starts from values no accepted row expects, so an output that the reader forgot to set
        // would be noticed.
        ALsizei size = -1;
        ALenum format = 0;
        ALsizei rate = 0;
        void* data = engine::readOpenALAudioData(path, &size, &format, &rate);
        EXPECT_EQ(data != nullptr, c.read) << c.name;
        // A refused file gives no data, so there is nothing to compare or free.
        if (data == nullptr) continue;
        EXPECT_EQ(format, c.alFormat) << c.name;
        EXPECT_EQ(size, c.bytes) << c.name;
        EXPECT_EQ(rate, 8000) << c.name;
        // The data belongs to the caller and has to be given back with free(), not delete.
        std::free(data);
    }
}

// A reserved source is passed by until its holder lets it go.
TEST_F(SNSoundEngineTest, SoundSourceReservesItsSourceUntilReleased)
{
    // With two sources and one of them held, the other is the single choice left, which makes the
    // skipping visible.
    const int sizes[] = {2};
    ASSERT_TRUE(_engine->defineSourceGroups(sizes, 1));
    ASSERT_TRUE(loadTone(1));
    SNSoundSource* held = _engine->soundSourceForSound(1, 0);
    ASSERT_NE(held, nullptr);
    held->retain();
    // Drops the pool's reference, so that the one taken above is the last. The release further
    // down then destroys the object and frees its source at that moment, not at some later drain.
    drainPool();
    EXPECT_EQ(held->getSourceId(), source(0));
    EXPECT_EQ(held->soundId(), 1);
    EXPECT_FLOAT_EQ(held->gain(), 1.0f);
    EXPECT_FALSE(held->looping());
    EXPECT_FLOAT_EQ(held->durationInSeconds(), 0.5f);
    // Three plays in a row take source 1, each cutting off the one before. A plain round would
    // have reached the reserved source 0 on the second play.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(_engine->playSound(1, 0, 1.0f, 0.0f, 1.0f, false), source(1));
    EXPECT_EQ(SNSoundEngineTestAccess::group(_engine, 0).sourceStatuses[0], 1) << "index 0, reserved";

    held->release();
    // The reservation bit is cleared again, leaving index 0 times two, which is 0.
    EXPECT_EQ(SNSoundEngineTestAccess::group(_engine, 0).sourceStatuses[0], 0);
    EXPECT_EQ(_engine->playSound(1, 0, 1.0f, 0.0f, 1.0f, false), source(0));
    EXPECT_EQ(_engine->soundSourceForSound(1, 5), nullptr);
}

TEST_F(SNSoundEngineTest, SoundSourceControlsItsSource)
{
    ASSERT_TRUE(loadTone(0));
    SNSoundSource* sound = _engine->soundSourceForSound(0, 0);
    ASSERT_NE(sound, nullptr);
    // These settings are made before the first play and must still hold once the source is
    // running.
    sound->setLooping(true);
    sound->setPitch(2.0f);
    sound->setPan(0.75f);
    EXPECT_TRUE(sound->looping());
    EXPECT_FLOAT_EQ(sound->pitch(), 2.0f);
    EXPECT_FLOAT_EQ(sound->pan(), 0.75f);
    ASSERT_TRUE(sound->play());
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_TRUE(sound->pause());
    EXPECT_EQ(sourceState(sound->getSourceId()), AL_PAUSED);
    // Resumes through the engine by source name, not through the sound object, which still reports
    // the right state because both refer to the same OpenAL source.
    _engine->resumeSound(sound->getSourceId());
    EXPECT_TRUE(sound->isPlaying());

    sound->setGain(0.6f);
    sound->setMute(true);
    ALfloat gain = -1.0f;
    // Muting writes 0 to the OpenAL source while the object keeps 0.6 as its own gain, so the two
    // are read separately.
    alGetSourcef(sound->getSourceId(), AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.0f);
    EXPECT_FLOAT_EQ(sound->gain(), 0.6f);
    // Changed while muted: the new value has to be remembered and then applied in place of 0.6
    // when the mute ends.
    sound->setGain(0.3f);
    sound->setMute(false);
    alGetSourcef(sound->getSourceId(), AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.3f);

    // Disabling stops the source and makes play() answer false until the object is enabled again.
    sound->setEnabled(false);
    EXPECT_FALSE(sound->isPlaying());
    EXPECT_FALSE(sound->play()) << "disabled";
    sound->setEnabled(true);
    EXPECT_TRUE(sound->play());
    EXPECT_TRUE(sound->stop());
    EXPECT_EQ(sourceState(sound->getSourceId()), AL_STOPPED);
}

TEST_F(SNSoundEngineTest, PauseResumeAndStopAllActOnEverySource)
{
    ASSERT_TRUE(loadTone(0));
    const ALuint a = _engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    const ALuint b = _engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    // Stopped before the general pause, this third source shows that resuming does not wake what
    // was not paused.
    const ALuint stopped = _engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    _engine->stopSound(stopped);
    _engine->pauseAllSounds();
    EXPECT_EQ(sourceState(a), AL_PAUSED);
    EXPECT_EQ(sourceState(b), AL_PAUSED);
    _engine->resumeAllSounds();
    EXPECT_EQ(sourceState(a), AL_PLAYING);
    EXPECT_EQ(sourceState(stopped), AL_STOPPED) << "only paused sources resume";
    _engine->stopSourceGroup(0);
    EXPECT_EQ(sourceState(a), AL_STOPPED);
    EXPECT_EQ(sourceState(b), AL_STOPPED);
}

// The loader works on its own thread; the main thread hears of the end once, in a scheduler update.
TEST_F(SNSoundEngineTest, AsynchronousLoadingReportsProgressAndCompletionOnTheMainThread)
{
    // Both variables are written from the listener, during updates run by this thread, so they
    // need no lock.
    int completions = 0;
    bool insideUpdate = false;
    auto* listener = engine::Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        engine::kCDN_AsynchLoadComplete, [&](engine::EventCustom*) {
            ++completions;
            insideUpdate = bqtest::isInsideSchedulerUpdate();
        });
    // Three cases in one batch: an id that fits the table, id 70, which makes it grow from 64 to
    // 80, and a file that does not exist.
    const std::vector<SNBufferLoadRequest> requests = {{_shortWav, 5}, {_stereoCaf, 70}, {_dir.path() + "none.wav", 6}};
    _engine->loadBuffersAsynchronously(requests);
    ASSERT_TRUE(bqtest::updateUntil([&] { return completions > 0; }));
    // Further updates give a second completion event the chance to show up before the count is
    // compared.
    bqtest::updateFor(std::chrono::milliseconds(30));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(insideUpdate);
    // Progress counts requests dealt with and not successes: it reaches 1 although the missing
    // file could not be loaded.
    EXPECT_FLOAT_EQ(_engine->asynchLoadProgress(), 1.0f);
    EXPECT_TRUE(_engine->validateBufferId(5));
    EXPECT_TRUE(_engine->validateBufferId(70));
    EXPECT_EQ(_engine->bufferTotal(), 80);
    EXPECT_FALSE(_engine->validateBufferId(6));
    // Removed before the test returns, since its lambda refers to local variables.
    engine::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

// Playing with no context current fails and announces the lost context.
TEST_F(SNSoundEngineTest, PlayingIntoALostContextPostsBadContext)
{
    ASSERT_TRUE(loadTone(0));
    int bad = 0;
    auto* listener = engine::Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        engine::kCDN_BadAlContext, [&](engine::EventCustom*) { ++bad; });
    // Takes the context away behind the engine's back. The buffer stays loaded, so the failure
    // comes from OpenAL and not from the lookup of the sound.
    alcMakeContextCurrent(nullptr);
    EXPECT_EQ(_engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), SN_NO_SOURCE);
    EXPECT_EQ(bad, 1);
    alcMakeContextCurrent(_engine->openALContext());
    // The failed play used up its turn of the round.
    EXPECT_EQ(_engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), source(1));
    // The successful play must not announce a bad context, so the count stays at one.
    EXPECT_EQ(bad, 1);
    engine::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

using SNSoundEngineWithoutOpenALTest = bqtest::LegacyAudioTest;

// An engine going away leaves the context of another one current.
TEST_F(SNSoundEngineWithoutOpenALTest, DestroyingAnEngineKeepsAnotherEnginesContextCurrent)
{
    // Creating an engine makes its context current, so after the second one the first engine's
    // context exists without being current.
    SNSoundEngine* first = SNSoundEngine::create();
    ASSERT_NE(first, nullptr);
    first->retain();
    SNSoundEngine* second = SNSoundEngine::create();
    ASSERT_NE(second, nullptr);
    second->retain();
    // Without this the pool would still hold a reference to the first engine, and the release
    // below would not destroy it.
    drainPool();
    ASSERT_EQ(alcGetCurrentContext(), second->openALContext());
    first->release();
    EXPECT_EQ(alcGetCurrentContext(), second->openALContext());
    const std::vector<short> pcm = monoTone(100);
    // Loading and playing show that the second engine's context is still usable, not merely still
    // named as current. The tone has 100 samples of two bytes, hence 200.
    EXPECT_TRUE(second->loadBufferFromData(0, pcm.data(), AL_FORMAT_MONO16, 200, 22050));
    EXPECT_NE(second->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), SN_MUTE);
    second->release();
    // When the engine that owns the current context goes, no context is left current.
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

// A device without a context is no working engine: it answers SN_MUTE and tries again at each load.
TEST_F(SNSoundEngineWithoutOpenALTest, ADeviceWithoutAContextIsNotFunctioning)
{
    // Counts the attempts to open a device: one when the engine is created, one more when a load
    // finds no working engine.
    int opened = 0;
    // A loopback device needs its format given to make a context; none is given, so none is made.
    SNSoundEngine::setDeviceOpener([&opened]() {
        ++opened;
        // The loopback call is an extension, so its address has to be asked for at run time. If it
        // is not there the lambda answers null, and the engine has no device at all.
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        return open != nullptr ? open(nullptr) : nullptr;
    });
    SNSoundEngine* engine = SNSoundEngine::create();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(engine->functioning());
    EXPECT_EQ(engine->openALContext(), nullptr);
    const std::vector<short> pcm = monoTone(100);
    EXPECT_FALSE(engine->loadBufferFromData(0, pcm.data(), AL_FORMAT_MONO16, 200, 22050));
    EXPECT_EQ(opened, 2) << "loading tries again";
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), SN_MUTE);
    EXPECT_EQ(engine->soundSourceForSound(0, 0), nullptr);
    // The opener is static and its lambda refers to the local counter, so it has to be reset
    // before this test returns.
    SNSoundEngine::setDeviceOpener(nullptr);
}

TEST_F(SNSoundEngineWithoutOpenALTest, WithoutADeviceNothingPlaysAndNothingCrashes)
{
    SNSoundEngine::setDeviceOpener([]() -> ALCdevice* { return nullptr; });
    SNSoundEngine* engine = SNSoundEngine::create();
    // create() gives an object even when no device opens. Callers have to ask functioning(), as a
    // pointer that is not null says nothing about sound.
    ASSERT_NE(engine, nullptr);
    EXPECT_FALSE(engine->functioning());
    EXPECT_EQ(engine->sourceTotal(), 0);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), SN_MUTE);
    // With no sources and no context, stopping and disabling have nothing to act on and must
    // simply return.
    engine->stopAllSounds();
    engine->setEnabled(false);
    EXPECT_FALSE(engine->loadBuffer(0, "none.wav"));
    // Puts the default opener back; engines created in later tests would otherwise get no device
    // either.
    SNSoundEngine::setDeviceOpener(nullptr);
}

} // namespace
