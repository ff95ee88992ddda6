/*
 * Defines the OpenAL and libsndfile functions under their own names, so callers use them as if the
 * libraries were linked. The first call of each function runs its local static initialiser, which
 * takes the library handle from openal() or sndfile() and looks the name up in it; later calls go
 * straight through the kept pointer. The language guards such initialisers, so first calls may
 * come from several threads at once. A lookup that yields null is kept as well and not tried
 * again; the call then returns the failure value given as the macro's last argument.
 */
#include "engine/platform/linux/AudioLibraries.h"

#include "engine/foundation/SharedLibrary.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <sndfile.h>

#include <mutex>

namespace engine {
namespace audio_libraries {

// The forwarders that name openal as their library pass this handle to the symbol lookup, each on
// its own first call. A first alGetError, for example, opens the library and finds its symbol; a
// first alGenBuffers after that only looks up its own symbol; a second alGetError does neither.
// When the lookup gave null, a forwarder for a void function does nothing, so output arguments
// keep what the caller put there, and callers must initialise them before the call.
void* openal()
{
    // Static, so the captureless lambda below can assign it. It is written only inside call_once,
    // which also makes the write visible to each thread that returns from it, so it needs no lock
    // or atomic of its own.
    static void* handle = nullptr;
    // One flag per library: opening OpenAL neither triggers nor holds up the opening of
    // libsndfile.
    static std::once_flag once;
    // Threads that arrive while the first one is opening the library block here until it is done.
    // A null result counts as done too, so a missing library is tried once and later calls get
    // null without another search. The file name carries the major version, which ties the process
    // to that binary interface.
    std::call_once(once, [] { handle = shared_library::open("libopenal.so.1"); });
    // The handle has to stay open for the rest of the process, because the forwarders keep
    // function pointers into the library.
    return handle;
}

// Serves the sf_ forwarders as openal() serves the al ones. When a lookup gave null, sf_seek
// returns -1 and the read functions return 0, which a caller that looks only at the count cannot
// tell from the end of a file. sf_error and sf_strerror still answer, so a reason can be reported
// without the library.
void* sndfile()
{
    static void* handle = nullptr;
    static std::once_flag once;
    // Runs on whichever thread makes the first libsndfile call, and that thread bears the loading
    // time.
    std::call_once(once, [] { handle = shared_library::open("libsndfile.so.1"); });
    return handle;
}

} // namespace audio_libraries
} // namespace engine

// Each function looked up once, on its first call.
#define ENGINE_AUDIO_FORWARD(library, result, name, parameters, arguments, failed)                               \
    result name parameters                                                                                       \
    {                                                                                                            \
        using Function = result(*) parameters;                                                                   \
        static const Function function = reinterpret_cast<Function>(                                            \
            engine::shared_library::find(engine::audio_libraries::library(), #library, #name));                   \
        return function != nullptr ? function arguments : failed;                                                \
    }

// OpenAL.
ENGINE_AUDIO_FORWARD(openal, ALenum AL_APIENTRY, alGetError, (void), (), AL_INVALID_OPERATION)
ENGINE_AUDIO_FORWARD(openal, void AL_APIENTRY, alGetSourcei, (ALuint source, ALenum param, ALint* value),
                     (source, param, value), void())
ENGINE_AUDIO_FORWARD(openal, void AL_APIENTRY, alSourcei, (ALuint source, ALenum param, ALint value),
                     (source, param, value), void())
ENGINE_AUDIO_FORWARD(openal, void AL_APIENTRY, alSourcef, (ALuint source, ALenum param, ALfloat value),
                     (source, param, value), void())
ENGINE_AUDIO_FORWARD(openal, void AL_APIENTRY, alSource3f,
                     (ALuint source, ALenum param, ALfloat value1, ALfloat value2, ALfloat value3),
                     (source, param, value1, value2, value3), void())
ENGINE_AUDIO_FORWARD(openal, void AL_APIENTRY, alGetSourcef, (ALuint source, ALenum param, ALfloat* value),
                     (source, param, value), void())
ENGINE_AUDIO_FORWARD(openal, void AL_APIENTRY, alGetSource3f,
                     (ALuint source, ALenum param, ALfloat* value1, ALfloat* value2, ALfloat* value3),
                     (source, param, value1, value2, value3), void())
ENGINE_AUDIO_FORWARD(openal, void AL_APIENTRY, alSourcePlay, (ALuint source), (source), void())
ENGINE_AUDIO_FORWARD(openal, void AL_APIENTRY, alSourceStop, (ALuint source), (source), void())
ENGINE_AUDIO_FORWARD(openal, void AL_APIENTRY, alSourcePause, (ALuint source), (source), void())
ENGINE_AUDIO_FORWARD(openal, void AL_APIENTRY, alSourceRewind, (ALuint source), (source), void())
ENGINE_AUDIO_FORWARD(openal, void AL_APIENTRY, alGenSources, (ALsizei n, ALuint* sources), (n, sources), void())
ENGINE_AUDIO_FORWARD(openal, void AL_APIENTRY, alDeleteSources, (ALsizei n, const ALuint* sources), (n, sources),
                     void())
ENGINE_AUDIO_FORWARD(openal, void AL_APIENTRY, alSourceQueueBuffers, (ALuint source, ALsizei nb, const ALuint* buffers),
                     (source, nb, buffers), void())
ENGINE_AUDIO_FORWARD(openal, void AL_APIENTRY, alSourceUnqueueBuffers, (ALuint source, ALsizei nb, ALuint* buffers),
                     (source, nb, buffers), void())
ENGINE_AUDIO_FORWARD(openal, void AL_APIENTRY, alGenBuffers, (ALsizei n, ALuint* buffers), (n, buffers), void())
ENGINE_AUDIO_FORWARD(openal, void AL_APIENTRY, alDeleteBuffers, (ALsizei n, const ALuint* buffers), (n, buffers),
                     void())
ENGINE_AUDIO_FORWARD(openal, ALboolean AL_APIENTRY, alIsBuffer, (ALuint buffer), (buffer), ALboolean(AL_FALSE))
ENGINE_AUDIO_FORWARD(openal, void AL_APIENTRY, alBufferData,
                     (ALuint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei freq),
                     (buffer, format, data, size, freq), void())
ENGINE_AUDIO_FORWARD(openal, void AL_APIENTRY, alGetBufferi, (ALuint buffer, ALenum param, ALint* value),
                     (buffer, param, value), void())
ENGINE_AUDIO_FORWARD(openal, void AL_APIENTRY, alListenerf, (ALenum param, ALfloat value), (param, value), void())
ENGINE_AUDIO_FORWARD(openal, void AL_APIENTRY, alGetListenerf, (ALenum param, ALfloat* value), (param, value), void())
ENGINE_AUDIO_FORWARD(openal, ALCdevice* ALC_APIENTRY, alcOpenDevice, (const ALCchar* name), (name),
                     static_cast<ALCdevice*>(nullptr))
ENGINE_AUDIO_FORWARD(openal, ALCboolean ALC_APIENTRY, alcCloseDevice, (ALCdevice * device), (device),
                     ALCboolean(ALC_FALSE))
ENGINE_AUDIO_FORWARD(openal, ALCcontext* ALC_APIENTRY, alcCreateContext, (ALCdevice * device, const ALCint* attributes),
                     (device, attributes), static_cast<ALCcontext*>(nullptr))
ENGINE_AUDIO_FORWARD(openal, void ALC_APIENTRY, alcDestroyContext, (ALCcontext * context), (context), void())
ENGINE_AUDIO_FORWARD(openal, ALCboolean ALC_APIENTRY, alcMakeContextCurrent, (ALCcontext * context), (context),
                     ALCboolean(ALC_FALSE))
ENGINE_AUDIO_FORWARD(openal, ALCcontext* ALC_APIENTRY, alcGetCurrentContext, (void), (),
                     static_cast<ALCcontext*>(nullptr))
ENGINE_AUDIO_FORWARD(openal, void* ALC_APIENTRY, alcGetProcAddress, (ALCdevice * device, const ALCchar* name),
                     (device, name), static_cast<void*>(nullptr))
ENGINE_AUDIO_FORWARD(openal, ALCboolean ALC_APIENTRY, alcIsExtensionPresent, (ALCdevice * device, const ALCchar* name),
                     (device, name), ALCboolean(ALC_FALSE))
ENGINE_AUDIO_FORWARD(openal, const ALCchar* ALC_APIENTRY, alcGetString, (ALCdevice * device, ALCenum param),
                     (device, param), static_cast<const ALCchar*>(""))

// libsndfile.
ENGINE_AUDIO_FORWARD(sndfile, SNDFILE*, sf_open, (const char* path, int mode, SF_INFO* info), (path, mode, info),
                     static_cast<SNDFILE*>(nullptr))
ENGINE_AUDIO_FORWARD(sndfile, SNDFILE*, sf_open_virtual, (SF_VIRTUAL_IO * io, int mode, SF_INFO* info, void* user),
                     (io, mode, info, user), static_cast<SNDFILE*>(nullptr))
ENGINE_AUDIO_FORWARD(sndfile, int, sf_close, (SNDFILE * file), (file), 0)
ENGINE_AUDIO_FORWARD(sndfile, int, sf_error, (SNDFILE * file), (file), int(SF_ERR_SYSTEM))
ENGINE_AUDIO_FORWARD(sndfile, const char*, sf_strerror, (SNDFILE * file), (file), "libsndfile could not be loaded")
ENGINE_AUDIO_FORWARD(sndfile, sf_count_t, sf_seek, (SNDFILE * file, sf_count_t frames, int whence),
                     (file, frames, whence), sf_count_t(-1))
ENGINE_AUDIO_FORWARD(sndfile, sf_count_t, sf_read_raw, (SNDFILE * file, void* data, sf_count_t bytes),
                     (file, data, bytes), sf_count_t(0))
ENGINE_AUDIO_FORWARD(sndfile, sf_count_t, sf_readf_short, (SNDFILE * file, short* data, sf_count_t frames),
                     (file, data, frames), sf_count_t(0))
ENGINE_AUDIO_FORWARD(sndfile, sf_count_t, sf_writef_short, (SNDFILE * file, const short* data, sf_count_t frames),
                     (file, data, frames), sf_count_t(0))
