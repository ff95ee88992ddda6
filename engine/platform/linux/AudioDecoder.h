// Reads a sound file as 16-bit signed interleaved PCM with the file's own channel count and sample rate.
#pragma once

#include <cstdint>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace engine {
namespace experimental {

class AudioDecoder {
public:
    static constexpr uint32_t INVALID_FRAME_INDEX = 0xFFFFFFFFu;

    AudioDecoder() = default;
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Opens a mono or stereo file; false (with a log line) for anything else.
    [[nodiscard]] bool open(const char* path);
    void close();

    // One read of up to framesToRead frames; 0 at the end or on error.
    uint32_t read(uint32_t framesToRead, char* pcmBuf);
    // Reads until framesToRead frames are in or the file ends; zero-fills the rest.
    uint32_t readFixedFrames(uint32_t framesToRead, char* pcmBuf);
    [[nodiscard]] bool seek(uint32_t frameOffset);

    bool isOpened() const { return _opened; }
    uint32_t getTotalFrames() const { return _totalFrames; }
    uint32_t getBytesPerFrame() const { return _bytesPerFrame; }
    uint32_t getSampleRate() const { return _sampleRate; }
    uint32_t getChannelCount() const { return _channelCount; }

private:
    // A small file is read whole with one call and decoded from memory: the decoder reads a header a few bytes
    // at a time, each read a system call on a file.
    bool readWhole(const char* path);
    static int64_t memoryLength(void* self);
    static int64_t memorySeek(int64_t offset, int whence, void* self);
    static int64_t memoryRead(void* data, int64_t count, void* self);
    static int64_t memoryWrite(const void* data, int64_t count, void* self);
    static int64_t memoryTell(void* self);

    std::vector<unsigned char> _bytes;
    int64_t _position = 0;
    bool _opened = false;
    SNDFILE* _file = nullptr;
    uint32_t _totalFrames = 0;
    uint32_t _bytesPerFrame = 0;
    uint32_t _sampleRate = 0;
    uint32_t _channelCount = 0;
};

} // namespace experimental
} // namespace engine
