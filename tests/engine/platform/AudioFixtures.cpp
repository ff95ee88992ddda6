/*
 * Writes 16-bit PCM test sounds through libsndfile, steps the scheduler in real time and keeps the
 * decoding workers busy on demand. Both update loops run the scheduler on the calling thread and
 * sleep 5 ms between rounds; one ends on a condition, the other on the clock alone.
 */
#include "tests/engine/platform/AudioFixtures.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"

#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace bqtest {

bool writeTone(const std::string& path, ToneFormat format, int sampleRate, int channels, long frames,
               const std::function<short(long)>& sample)
{
    SF_INFO info;
    memset(&info, 0, sizeof(info));
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = (format == ToneFormat::WAV ? SF_FORMAT_WAV : SF_FORMAT_CAF) | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) return false;
    const long block = 4096;
    std::vector<short> pcm(static_cast<size_t>(block * channels));
    // Blocks of at most 4096 frames keep the buffer small whatever the length: 10000 frames go out
    // as 4096, 4096 and 1808.
    for (long start = 0; start < frames; start += block) {
        const long count = std::min(block, frames - start);
        for (long i = 0; i < count; ++i) {
            const long frame = start + i;
            const short value = sample ? sample(frame)
                                       : static_cast<short>(8000.0 * std::sin(2.0 * M_PI * 440.0 * frame / sampleRate));
            for (int c = 0; c < channels; ++c) pcm[static_cast<size_t>(i * channels + c)] = value;
        }
        sf_writef_short(file, pcm.data(), count);
    }
    return sf_close(file) == 0;
}

bool updateUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        runSchedulerUpdate();
        // Checked before the deadline, so even zero patience gets one update and one look at the
        // condition.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void DecodingWorkersHold::hold()
{
    std::shared_future<void> opened = _gate.get_future().share();
    // Each task waits on its own copy of one shared future, so a single release frees all four. A
    // promise can be set only once, so an object serves one hold.
    for (int i = 0; i < 4; ++i) engine::experimental::AudioEngine::addTask([opened]() { opened.wait(); });
}

void updateFor(std::chrono::milliseconds time)
{
    const auto deadline = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < deadline) {
        runSchedulerUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace bqtest
