// engine::SNUtilities: resource paths and sound-file reading for the legacy audio classes.
#pragma once

#include <AL/al.h>

#include <string>

namespace engine {

class SNUtilities {
public:
    // An absolute path unchanged; otherwise the file (in its folder) under the asset root when it is there, else
    // the path unchanged.
    static std::string fullPathFromRelativePath(const std::string& relativePath);
};

// Reads a sound file into PCM that OpenAL takes (malloc'ed, for the caller to free), with its size, format and
// sample rate; null when it cannot. ".wav" and extensionless files keep their 8- or 16-bit little-endian PCM of
// one or two channels as it is; other files are converted to 16-bit.
void* readOpenALAudioData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat,
                          ALsizei* outSampleRate);

} // namespace engine
