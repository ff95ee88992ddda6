#include "engine/platform/linux/AudioLibraries.h"
#include "tests/support/ProcessMaps.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <sndfile.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Start-up must not pay for OpenAL, libsndfile and the codec and sound-server libraries behind them: the first
// audio call opens them. The suite runs in a process of its own (tests are registered per suite), in which nothing
// has played a sound before.
TEST(AudioLibrariesTest, OpenALAndLibsndfileAreLoadedByTheirFirstCallAndNotBefore)
{
    EXPECT_FALSE(bqtest::isMapped("libopenal.so"));
    EXPECT_FALSE(bqtest::isMapped("libsndfile.so"));
    EXPECT_FALSE(bqtest::isMapped("libvorbis"));

    // The calls reach OpenAL's own functions: a device (the null one in the tests), a context, a buffer.
    ALCdevice* device = alcOpenDevice(nullptr);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(bqtest::isMapped("libopenal.so"));
    EXPECT_FALSE(bqtest::isMapped("libsndfile.so")) << "each library opens with its own first call";
    ALCcontext* context = alcCreateContext(device, nullptr);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(alcMakeContextCurrent(context), ALC_TRUE);
    EXPECT_EQ(alcGetCurrentContext(), context);
    EXPECT_NE(alcGetProcAddress(device, "alcDevicePauseSOFT"), nullptr);
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(alIsBuffer(buffer), AL_TRUE);
    const short samples[4] = {0, 100, -100, 0};
    alBufferData(buffer, AL_FORMAT_MONO16, samples, sizeof(samples), 22050);
    ALint size = 0;
    alGetBufferi(buffer, AL_SIZE, &size);
    EXPECT_EQ(size, static_cast<ALint>(sizeof(samples)));
    alDeleteBuffers(1, &buffer);
    EXPECT_EQ(alIsBuffer(buffer), AL_FALSE);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    EXPECT_EQ(alcCloseDevice(device), ALC_TRUE);

    // libsndfile's own answers: a missing file is refused with its own message.
    SF_INFO info{};
    EXPECT_EQ(sf_open("/nonexistent/sound.wav", SFM_READ, &info), nullptr);
    EXPECT_TRUE(bqtest::isMapped("libsndfile.so"));
    EXPECT_NE(sf_error(nullptr), SF_ERR_NO_ERROR);
    EXPECT_STRNE(sf_strerror(nullptr), "libsndfile could not be loaded");
    EXPECT_NE(engine::audio_libraries::openal(), nullptr);
    EXPECT_NE(engine::audio_libraries::sndfile(), nullptr);
}

} // namespace
