#include "engine/platform/linux/AudioDecoder.h"

#include "engine/platform/linux/AudioLog.h"

#include <sndfile.h>

#include <cstring>

namespace engine {
namespace experimental {

AudioDecoder::~AudioDecoder()
{
    close();
}

bool AudioDecoder::open(const char* path)
{
    if (path == nullptr || strlen(path) == 0) {
        audioLog("E/AudioDecoder (57): (path == nullptr || strlen(path) == 0) failed, message: Invalid path!");
        return false;
    }
    SF_INFO info;
    memset(&info, 0, sizeof(info));
    _file = sf_open(path, SFM_READ, &info);
    if (_file == nullptr) {
        audioLog("E/AudioDecoder (65): (status != noErr) failed, message: ExtAudioFileOpenURL FAILED, Error = %d\n",
                 sf_error(nullptr));
        return false;
    }
    if (info.channels > 2) {
        audioLog("E/AudioDecoder (73): (fileFormat.mChannelsPerFrame > 2) failed, message: Unsupported Format, "
                 "channel count is greater than stereo!");
        close();
        return false;
    }
    _sampleRate = static_cast<uint32_t>(info.samplerate);
    _channelCount = static_cast<uint32_t>(info.channels);
    _bytesPerFrame = 2 * _channelCount;
    if (info.frames <= 0) {
        audioLog("E/AudioDecoder (99): (totalFrames <= 0) failed, message: Total frames is 0, it's an invalid audio "
                 "file: %s\n",
                 path);
        close();
        return false;
    }
    // A length past 32 bits cannot be addressed by frame index; keep it below INVALID_FRAME_INDEX.
    _totalFrames = info.frames >= INVALID_FRAME_INDEX ? INVALID_FRAME_INDEX - 1 : static_cast<uint32_t>(info.frames);
    _opened = true;
    return true;
}

void AudioDecoder::close()
{
    if (_file == nullptr) return;
    sf_close(_file);
    _file = nullptr;
    _opened = false;
    _totalFrames = 0;
    _bytesPerFrame = 0;
    _sampleRate = 0;
    _channelCount = 0;
}

uint32_t AudioDecoder::read(uint32_t framesToRead, char* pcmBuf)
{
    if (!isOpened()) {
        audioLog("E/AudioDecoder (136): (!isOpened()) failed, message: decoder isn't openned");
        return 0;
    }
    if (framesToRead == 0) {
        audioLog("E/AudioDecoder (138): (framesToRead == 0) failed, message: frameToRead is 0");
        return 0;
    }
    if (framesToRead == INVALID_FRAME_INDEX) {
        audioLog("E/AudioDecoder (137): (framesToRead == INVALID_FRAME_INDEX) failed, message: frameToRead is "
                 "INVALID_FRAME_INDEX");
        return 0;
    }
    if (pcmBuf == nullptr) {
        audioLog("E/AudioDecoder (139): (pcmBuf == nullptr) failed, message: pcmBuf is nullptr");
        return 0;
    }
    const sf_count_t got = sf_readf_short(_file, reinterpret_cast<short*>(pcmBuf), framesToRead);
    return got > 0 ? static_cast<uint32_t>(got) : 0;
}

uint32_t AudioDecoder::readFixedFrames(uint32_t framesToRead, char* pcmBuf)
{
    uint32_t framesRead = 0;
    while (framesRead < framesToRead) {
        const uint32_t got = read(framesToRead - framesRead, pcmBuf + framesRead * _bytesPerFrame);
        if (got == 0) break;
        framesRead += got;
    }
    if (framesRead < framesToRead && pcmBuf != nullptr) {
        memset(pcmBuf + framesRead * _bytesPerFrame, 0, (framesToRead - framesRead) * _bytesPerFrame);
    }
    return framesRead;
}

bool AudioDecoder::seek(uint32_t frameOffset)
{
    if (!isOpened()) {
        audioLog("E/AudioDecoder (179): (!isOpened()) failed, message: decoder isn't openned");
        return false;
    }
    if (frameOffset == INVALID_FRAME_INDEX) {
        audioLog("E/AudioDecoder (180): (frameOffset == INVALID_FRAME_INDEX) failed, message: frameIndex is "
                 "INVALID_FRAME_INDEX");
        return false;
    }
    return sf_seek(_file, frameOffset, SEEK_SET) == static_cast<sf_count_t>(frameOffset);
}

} // namespace experimental
} // namespace engine
