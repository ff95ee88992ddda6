/*
 * Decodes a sound file into 16-bit interleaved samples through libsndfile. A successful open must
 * come first, since it sets the frame size and count and until then reads return 0 and seeks
 * false. Small regular files are loaded into _bytes and served to libsndfile by the memory
 * callbacks, which share _position; other files are left to libsndfile's own file access. Reads
 * continue from the place the last read or seek left.
 */
#include "engine/platform/linux/AudioDecoder.h"

#include "engine/platform/linux/AudioLog.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace experimental {

namespace {

// Sound effects are far smaller; longer music streams from the file.
constexpr off_t kMaxInMemory = 4 * 1024 * 1024;

} // namespace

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
    // sf_open expects the format field to be zero when reading, except for raw files.
    memset(&info, 0, sizeof(info));
    if (readWhole(path)) {
        // The table is shared by all decoders; passing this as user data leads each callback to
        // its own _bytes and _position.
        static SF_VIRTUAL_IO memoryIO = {&memoryLength, &memorySeek, &memoryRead, &memoryWrite, &memoryTell};
        _file = sf_open_virtual(&memoryIO, SFM_READ, &info, this);
        if (_file == nullptr) {
            // Opened again from the file, so that a failure reports as it always did.
            std::vector<unsigned char>().swap(_bytes);
            memset(&info, 0, sizeof(info));
        }
    }
    if (_file == nullptr) _file = sf_open(path, SFM_READ, &info);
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
    // Two bytes per sample, one sample per channel: 2 for mono, 4 for stereo.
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
    // Set only after every check has passed, so isOpened() implies a usable frame size and a frame
    // count above zero.
    _opened = true;
    return true;
}

bool AudioDecoder::readWhole(const char* path)
{
    // The leading :: is needed because the member open hides the system call.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    // Pipes, empty files and files over 4 MiB are turned down here, and open then goes by path.
    bool whole = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size <= kMaxInMemory;
    if (whole) {
        _bytes.resize(static_cast<size_t>(info.st_size));
        size_t got = 0;
        while (got < _bytes.size()) {
            // One call may deliver less than asked, so the loop goes on from got. An early end or
            // an error leaves got short, and the partial copy is dropped.
            const ssize_t n = ::read(fd, _bytes.data() + got, _bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        whole = got == _bytes.size();
    }
    ::close(fd);
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    if (!whole) std::vector<unsigned char>().swap(_bytes);
    _position = 0;
    return whole;
}

int64_t AudioDecoder::memoryLength(void* self)
{
    return static_cast<int64_t>(static_cast<AudioDecoder*>(self)->_bytes.size());
}

// SEEK_SET keeps base at 0. With 1000 bytes, SEEK_END and an offset of -128 give position 872.
int64_t AudioDecoder::memorySeek(int64_t offset, int whence, void* self)
{
    auto* decoder = static_cast<AudioDecoder*>(self);
    int64_t base = 0;
    if (whence == SEEK_CUR) base = decoder->_position;
    if (whence == SEEK_END) base = static_cast<int64_t>(decoder->_bytes.size());
    // As on a file: a place past the end reads nothing, one before the start is refused.
    if (base + offset < 0) return -1;
    decoder->_position = base + offset;
    return decoder->_position;
}

int64_t AudioDecoder::memoryRead(void* data, int64_t count, void* self)
{
    auto* decoder = static_cast<AudioDecoder*>(self);
    const auto size = static_cast<int64_t>(decoder->_bytes.size());
    // A seek may have left the position past the end; without this test the remainder would be
    // negative and turn into a huge memcpy size.
    if (count <= 0 || decoder->_position >= size) return 0;
    const int64_t got = std::min(count, size - decoder->_position);
    memcpy(data, decoder->_bytes.data() + decoder->_position, static_cast<size_t>(got));
    decoder->_position += got;
    return got;
}

int64_t AudioDecoder::memoryWrite(const void*, int64_t, void*)
{
    return 0;
}

int64_t AudioDecoder::memoryTell(void* self)
{
    return static_cast<AudioDecoder*>(self)->_position;
}

void AudioDecoder::close()
{
    std::vector<unsigned char>().swap(_bytes);
    _position = 0;
    // The fields below are set only once _file is, so without a file they still hold their
    // defaults, and closing twice is harmless.
    if (_file == nullptr) return;
    sf_close(_file);
    _file = nullptr;
    _opened = false;
    _totalFrames = 0;
    _bytesPerFrame = 0;
    _sampleRate = 0;
    _channelCount = 0;
}

// pcmBuf must have room for framesToRead * _bytesPerFrame bytes.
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
    // The readf variant counts frames, not samples, so the result needs no division by the channel
    // count.
    const sf_count_t got = sf_readf_short(_file, reinterpret_cast<short*>(pcmBuf), framesToRead);
    return got > 0 ? static_cast<uint32_t>(got) : 0;
}

// The result excludes the silence added. For 1000 stereo frames of which the file has 600 left,
// the next read aims at byte 2400 and gets 0, then 1600 bytes are zeroed and 600 is returned.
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
    // sf_seek returns the new frame offset, or -1 on failure, so only an exact landing counts as
    // success.
    return sf_seek(_file, frameOffset, SEEK_SET) == static_cast<sf_count_t>(frameOffset);
}

} // namespace experimental
} // namespace engine
