/*
 * Locates sound files under the resource root and loads them as PCM for OpenAL. The extension
 * picks the reader: WAV and extensionless files go through libsndfile with their bytes untouched,
 * others are decoded to 16-bit. Both readers return a calloc'ed block that the caller frees, and
 * on null they leave the three output values unwritten.
 */
#include "engine/platform/audio/SNUtilities.h"

#include "engine/platform/linux/AudioDecoder.h"
#include "engine/platform/linux/FileUtilsLinux.h"

#include <sndfile.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// A dot before the last slash belongs to a folder, so "snd.d/hit" has no extension, while
// "snd.d/Hit.WAV" gives "wav".
std::string lowerExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// Compares whole path segments with "..": "a/../b" climbs, "a..b" does not. At the last segment
// end is the path's size, so start passes it and the loop ends.
bool climbsOut(const std::string& path)
{
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

// The plain reader: the file's own PCM bytes, refused unless linear PCM of 8 or 16 bits, little-endian, at most
// two channels.
void* readPlainPcm(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat, ALsizei* outSampleRate)
{
    SF_INFO info;
    // libsndfile expects the format field to be zero when a file is opened for reading.
    std::memset(&info, 0, sizeof(info));
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return nullptr;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    const int endian = info.format & SF_FORMAT_ENDMASK;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    // OpenAL's 8-bit formats are unsigned, as 8-bit WAV data is.
    const bool eightBit = subtype == SF_FORMAT_PCM_U8;
    const bool sixteenBit = subtype == SF_FORMAT_PCM_16;
    // SF_ENDIAN_FILE means the container's default order, which is big-endian for AIFF and AU. The
    // bytes are not swapped here, so such files have to be refused.
    const bool bigEndian = endian == SF_ENDIAN_BIG || (endian == SF_ENDIAN_FILE && (major == SF_FORMAT_AIFF ||
                                                                                    major == SF_FORMAT_AU));
    void* data = nullptr;
    // One second of 44100 Hz 16-bit stereo is 44100 × 2 × 2 = 176400 bytes. The product is 64-bit,
    // so it can be compared with the ALsizei limit before narrowing.
    const sf_count_t bytes = info.frames * info.channels * (sixteenBit ? 2 : 1);
    const bool fits = info.frames > 0 && bytes <= std::numeric_limits<ALsizei>::max();
    if (info.channels >= 1 && info.channels <= 2 && (eightBit || sixteenBit) && !bigEndian && fits) {
        data = std::calloc(static_cast<size_t>(bytes), 1);
        if (data != nullptr) {
            // Returns bytes, not frames; a short read reports just the bytes delivered, and an
            // error reports 0.
            const sf_count_t got = sf_read_raw(file, data, bytes);
            *outDataSize = static_cast<ALsizei>(got > 0 ? got : 0);
            *outDataFormat = 0x1100 + 2 * (info.channels == 2 ? 1 : 0) + (sixteenBit ? 1 : 0);
            *outSampleRate = info.samplerate;
        }
    }
    sf_close(file);
    return data;
}

// The converting reader: any file the decoder opens, as 16-bit signed interleaved PCM.
void* readConvertedPcm(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat, ALsizei* outSampleRate)
{
    experimental::AudioDecoder decoder;
    if (!decoder.open(path.c_str())) return nullptr;
    const uint32_t frames = decoder.getTotalFrames();
    const size_t bytes = static_cast<size_t>(frames) * decoder.getBytesPerFrame();
    if (bytes > static_cast<size_t>(std::numeric_limits<ALsizei>::max())) return nullptr;
    // Zero-filled because the full size is reported even when the decoder delivers fewer frames:
    // the rest plays as silence.
    char* data = static_cast<char*>(std::calloc(bytes, 1));
    if (data == nullptr) return nullptr;
    if (decoder.readFixedFrames(frames, data) == 0) {
        std::free(data);
        return nullptr;
    }
    *outDataSize = static_cast<ALsizei>(bytes);
    *outDataFormat = decoder.getChannelCount() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    *outSampleRate = static_cast<ALsizei>(decoder.getSampleRate());
    return data;
}

} // namespace

std::string SNUtilities::fullPathFromRelativePath(const std::string& relativePath)
{
    if (relativePath.empty() || relativePath[0] == '/') return relativePath;
    // Names from data must not reach outside the asset folder.
    if (climbsOut(relativePath)) return relativePath;
    // Joined without a separator, so the root has to end in a slash.
    const std::string candidate = FileUtilsLinux::getResourceRoot() + relativePath;
    struct stat info;
    // Folders and other non-regular files do not count as found.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return candidate;
    return relativePath;
}

void* readOpenALAudioData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat,
                          ALsizei* outSampleRate)
{
    const std::string extension = lowerExtension(path);
    if (extension.empty() || extension == "wav") return readPlainPcm(path, outDataSize, outDataFormat, outSampleRate);
    return readConvertedPcm(path, outDataSize, outDataFormat, outSampleRate);
}

} // namespace engine
