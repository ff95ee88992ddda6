// OpenAL and libsndfile, opened when the audio first calls them instead of linked: a run that plays no sound (and
// the game's start-up, up to its first frame) does not load them and the codec and sound-server libraries behind
// them. The audio code calls their functions by their own names; this module defines those names and forwards each
// call to the library, opened on the first call. Without a library every call fails as the library's own calls
// fail without a device or a file: null devices, contexts and files, AL_INVALID_OPERATION, SF_ERR_SYSTEM.
#pragma once

namespace engine {
namespace audio_libraries {

// The libraries' handles, opened on the first call (once per process, logged when one cannot be); null when they
// cannot be opened.
void* openal();
void* sndfile();

} // namespace audio_libraries
} // namespace engine
