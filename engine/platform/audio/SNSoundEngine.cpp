/*
 * Plays short sounds through OpenAL from two tables: buffers, indexed by sound id, and a fixed set
 * of sources, shared out among source groups. A load fills a buffer; playSound then picks a source
 * from a group in rotation, attaches the buffer and starts it, while soundSourceForSound reserves
 * a source for a longer-lived object. The device is opened on creation and tried again by a later
 * load if that failed, so most calls first test _functioning. A recursive mutex guards the buffer
 * table, because loads may run on a worker thread while the main thread plays.
 */
#include "engine/platform/audio/SNSoundEngine.h"

#include "engine/foundation/AsyncTaskPool.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/Log.h"
#include "engine/platform/audio/SNSoundSource.h"
#include "engine/platform/audio/SNUtilities.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace engine {

const char* const kCDN_BadAlContext = "kCDN_BadAlContext";
const char* const kCDN_AsynchLoadComplete = "kCDN_AsynchLoadComplete";

namespace {

constexpr double kDefaultMixerSampleRate = 44100.0;
// Far beyond any sound table; an id past it is a caller's mistake, not a reason to allocate gigabytes.
constexpr int kMaxBufferTotal = 1 << 16;
// The missing-source marker as a signed int, for the functions that return an index into the
// source table and not an OpenAL source name.
constexpr int kNoSource = static_cast<int>(SN_NO_SOURCE);
// The worker of the task pool that the legacy loaders queue on.
const AsyncTaskPool::TaskType kLoaderQueue = AsyncTaskPool::TaskType(1);

// Shared by all engines and consulted at the moment a device is opened, so a change does not touch
// an engine that already has one.
SNSoundEngine::DeviceOpener s_deviceOpener;
double s_mixerSampleRate = kDefaultMixerSampleRate;
bool s_mixerSampleRateSet = false;

void postCustomEvent(const char* name)
{
    Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(name);
}

// Strings, containers and empty values count as not numeric; defineSourceGroups turns them into
// groups of size 0.
bool isNumber(const Value& value)
{
    switch (value.getType()) {
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
    case Value::Type::UNSIGNED:
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
    case Value::Type::BOOLEAN:
        return true;
    default:
        return false;
    }
}

} // namespace

// Loads a list of sound files into an engine on a worker thread; it holds the engine until it is done.
class SNAsynchBufferLoader : public Ref {
public:
    static SNAsynchBufferLoader* create(const std::vector<SNBufferLoadRequest>& loadRequests,
                                        SNSoundEngine* soundEngine)
    {
        auto* loader = new (std::nothrow) SNAsynchBufferLoader(loadRequests, soundEngine);
        if (loader != nullptr) loader->autorelease();
        return loader;
    }
    // Drops the reference taken in the constructor. This can be the engine's last one, in which
    // case the OpenAL clean-up runs on the thread that releases the loader.
    ~SNAsynchBufferLoader() override { _soundEngine->release(); }

    // Runs on the worker: each request in turn, the progress moving by one share per request.
    void main()
    {
        _soundEngine->setAsynchLoadProgress(0.0f);
        // With four requests each share is 0.25. An empty list gets 0 to avoid dividing by zero.
        const float share = _loadRequests.empty() ? 0.0f : 1.0f / static_cast<float>(_loadRequests.size());
        for (const SNBufferLoadRequest& request : _loadRequests) {
            (void)_soundEngine->loadBuffer(request.soundId, request.filePath);
            // The progress moves on even when a file fails to load, so it counts requests handled,
            // not sounds ready; validateBufferId tells which ones are.
            _soundEngine->setAsynchLoadProgress(_soundEngine->asynchLoadProgress() + share);
        }
        // Covers the empty list and the rounding left by adding up shares such as 1/3.
        _soundEngine->setAsynchLoadProgress(1.0f);
    }

private:
    SNAsynchBufferLoader(const std::vector<SNBufferLoadRequest>& loadRequests, SNSoundEngine* soundEngine)
        : _loadRequests(loadRequests), _soundEngine(soundEngine)
    {
        _soundEngine->retain();
    }

    std::vector<SNBufferLoadRequest> _loadRequests;
    SNSoundEngine* _soundEngine;
};

// ---- set-up

SNSoundEngine* SNSoundEngine::create()
{
    auto* engine = new (std::nothrow) SNSoundEngine();
    if (engine == nullptr) return nullptr;
    if (!engine->init()) {
        delete engine;
        return nullptr;
    }
    engine->autorelease();
    return engine;
}

// Succeeds even when no device can be opened: the engine then exists but does not function, and
// loadBufferFromData tries the device again. The buffer table is sized first because _initOpenAL
// generates a buffer name for each entry.
bool SNSoundEngine::init()
{
    _asynchLoadProgress = 0.0f;
    _bufferTotal = kInitialBufferTotal;
    _buffers.resize(static_cast<size_t>(_bufferTotal));
    _lazyInitOpenAL();
    return true;
}

void SNSoundEngine::setDeviceOpener(DeviceOpener opener)
{
    s_deviceOpener = std::move(opener);
}

void SNSoundEngine::setMixerSampleRate(double sampleRate)
{
    s_mixerSampleRate = sampleRate;
    s_mixerSampleRateSet = true;
}

double SNSoundEngine::getMixerSampleRate()
{
    return s_mixerSampleRateSet ? s_mixerSampleRate : kDefaultMixerSampleRate;
}

// Does nothing once the engine works, so callers may repeat it freely. The sources must exist
// before the default grouping, which puts them all into group 0, since _redefineSourceGroups
// checks the sizes against _sourceTotal.
void SNSoundEngine::_lazyInitOpenAL()
{
    if (_functioning) return;
    if (!_initOpenAL()) return;
    const int allSources = _sourceTotal;
    (void)_redefineSourceGroups(&allSources, 1);
    _functioning = true;
    _preMuteGain = masterGain();
    _mute = false;
    _enabled = true;
    _testGetGain();
}

// A device without a context cannot play: that is a failure, and the device is closed again.
bool SNSoundEngine::_initOpenAL()
{
    _device = s_deviceOpener ? s_deviceOpener() : alcOpenDevice(nullptr);
    if (_device == nullptr) return false;
    _context = alcCreateContext(_device, nullptr);
    if (_context == nullptr) {
        alcCloseDevice(_device);
        _device = nullptr;
        return false;
    }
    // Generating buffers and sources acts on the current context, so this has to come before both.
    alcMakeContextCurrent(_context);
    _generateBuffers(0, _bufferTotal - 1);
    _generateSources();
    alGetError();
    return true;
}

// Asks for sources one at a time until OpenAL refuses or the table is full, as the number a device
// grants is not known beforehand. The usable entries therefore form an unbroken run from index 0,
// and _sourceTotal is both their count and the first unusable index.
void SNSoundEngine::_generateSources()
{
    _sourceTotal = 0;
    int index = 0;
    for (; index < kMaxSources; ++index) {
        SourceInfo& source = _sources[index];
        alGetError();
        alGenSources(1, &source.sourceId);
        if (alGetError() != AL_NO_ERROR) break;
        alSourcei(source.sourceId, AL_BUFFER, 0);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteSources(1, &source.sourceId);
            break;
        }
        source.usable = true;
        source.attachedBufferId = 0;
        ++_sourceTotal;
    }
    for (; index < kMaxSources; ++index) _sources[index].usable = false;
}

void SNSoundEngine::_generateBuffers(int startIndex, int endIndex)
{
    for (int i = startIndex; i <= endIndex; ++i) {
        BufferInfo& buffer = _buffers[static_cast<size_t>(i)];
        // OpenAL holds the first error until it is read, so an old one is cleared here; otherwise
        // it would be blamed on the alGenBuffers call below.
        alGetError();
        alGenBuffers(1, &buffer.bufferId);
        buffer.bufferState = alGetError() != AL_NO_ERROR ? BUFFER_FAILED : BUFFER_EMPTY;
    }
}

bool SNSoundEngine::_resizeBuffers(int newTotal)
{
    if (newTotal > kMaxBufferTotal) {
        log("SNSoundEngine: no room for sound id %d (at most %d sounds)", newTotal - 1, kMaxBufferTotal);
        return false;
    }
    const int oldTotal = _bufferTotal;
    _buffers.resize(static_cast<size_t>(newTotal));
    _bufferTotal = newTotal;
    // Only the added entries get names; those before oldTotal keep their buffers and their loaded
    // sounds.
    _generateBuffers(oldTotal, newTotal - 1);
    return true;
}

void SNSoundEngine::_testGetGain()
{
    if (_sourceTotal == 0) return;
    const ALuint source = _sources[0].sourceId;
    alSourcef(source, AL_GAIN, 0.0f);
    // Writing 0 first and then 0.7 shows up a driver whose getter returns a stale or fixed value.
    // The exact comparison below works because the same float is expected back, with no arithmetic
    // in between.
    alSourcef(source, AL_GAIN, 0.7f);
    ALfloat gain = 0.0f;
    alGetSourcef(source, AL_GAIN, &gain);
    _getGainWorks = gain == 0.7f;
}

// Cleaning up acts on the current context, which must be this engine's own; another one that was current is
// current again afterwards.
SNSoundEngine::~SNSoundEngine()
{
    ALCcontext* previous = alcGetCurrentContext();
    if (_context != nullptr) alcMakeContextCurrent(_context);
    stopAllSounds();
    _freeSourceGroups();
    if (_context != nullptr) {
        for (SourceInfo& source : _sources) {
            if (!source.usable) continue;
            // Sources are detached and deleted before the buffers, since OpenAL refuses to delete
            // a buffer that is still attached to a source.
            alSourcei(source.sourceId, AL_BUFFER, 0);
            alDeleteSources(1, &source.sourceId);
            _lastErrorCode = alGetError();
        }
        for (BufferInfo& buffer : _buffers) {
            if (buffer.bufferId != 0) alDeleteBuffers(1, &buffer.bufferId);
        }
        alGetError();
        // A context must not be current when it is destroyed, so either the previous one or none
        // takes its place first. The device is closed last, after its context has gone.
        alcMakeContextCurrent(previous != _context ? previous : nullptr);
        alcDestroyContext(_context);
    }
    if (_device != nullptr) alcCloseDevice(_device);
}

// ---- source groups

bool SNSoundEngine::defineSourceGroups(const ValueVector& sourceGroupDefinitions)
{
    std::vector<int> sizes;
    sizes.reserve(sourceGroupDefinitions.size());
    for (const Value& value : sourceGroupDefinitions) sizes.push_back(isNumber(value) ? value.asInt() : 0);
    return defineSourceGroups(sizes.data(), static_cast<int>(sizes.size()));
}

bool SNSoundEngine::defineSourceGroups(const int* sourceGroupDefinitions, int total)
{
    return _redefineSourceGroups(sourceGroupDefinitions, total);
}

// Groups that ask for more sources than there are would name sources past the table.
bool SNSoundEngine::_redefineSourceGroups(const int* definitions, int total)
{
    if (total < 0 || (total > 0 && definitions == nullptr)) return false;
    // Summed in a wider type, so that large sizes cannot overflow and slip under the limit. All
    // checks come before anything is stopped or cleared, so a refused definition leaves the
    // existing groups as they were.
    long long sum = 0;
    for (int i = 0; i < total; ++i) {
        if (definitions[i] < 0) {
            log("SNSoundEngine: a source group of %d sources was refused", definitions[i]);
            return false;
        }
        sum += definitions[i];
    }
    if (sum > _sourceTotal) {
        log("SNSoundEngine: source groups of %lld sources in all were refused: there are %d", sum, _sourceTotal);
        return false;
    }
    if (!_sourceGroups.empty()) {
        stopAllSounds();
        _freeSourceGroups();
    }
    _setUpSourceGroups(definitions, total);
    return true;
}

void SNSoundEngine::_setUpSourceGroups(const int* definitions, int total)
{
    _sourceGroups.assign(static_cast<size_t>(total), SourceGroup());
    int nextSource = 0;
    for (int i = 0; i < total; ++i) {
        SourceGroup& group = _sourceGroups[static_cast<size_t>(i)];
        group.totalSources = definitions[i];
        group.sourceStatuses.resize(static_cast<size_t>(definitions[i]));
        // A status packs the source index in the upper bits and the reserved flag in bit 0.
        // Sources are handed out consecutively: for groups of 2 and 3, the first holds statuses 0
        // and 2 (sources 0 and 1), the second 4, 6 and 8 (sources 2, 3 and 4). All start
        // unreserved.
        for (int& status : group.sourceStatuses) status = (nextSource++) << 1;
    }
}

void SNSoundEngine::_freeSourceGroups()
{
    _sourceGroups.clear();
}

bool SNSoundEngine::isValidGroup(int sourceGroupId) const
{
    return sourceGroupId >= 0 && sourceGroupId < static_cast<int>(_sourceGroups.size());
}

bool SNSoundEngine::isSourcePlaying(ALuint sourceId) const
{
    ALint state = 0;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

// Searches the group once round, starting after the source handed out last. With three sources and
// a start of 2 it tries positions 2, 0 and 1; if 2 is taken, the next search starts at 0. Reserved
// sources are skipped. Busy ones are skipped only in a non-interruptible group; elsewhere a
// playing source may be returned, and the caller stops it. An unknown or empty group, or one with
// nothing free, gives kNoSource.
int SNSoundEngine::_getSourceIndexForSourceGroup(int sourceGroupId)
{
    if (!isValidGroup(sourceGroupId)) return kNoSource;
    SourceGroup& group = _sourceGroups[static_cast<size_t>(sourceGroupId)];
    const int size = static_cast<int>(group.sourceStatuses.size());
    if (size == 0) return kNoSource;
    const int start = group.startIndex;
    int position = start;
    do {
        const int status = group.sourceStatuses[static_cast<size_t>(position)];
        const int sourceIndex = status >> 1;
        const bool reserved = (status & 1) != 0;
        if (!reserved && (!group.nonInterruptible || !isSourcePlaying(_sources[sourceIndex].sourceId))) {
            group.currentIndex = position;
            group.startIndex = position + 1 == size ? 0 : position + 1;
            return sourceIndex;
        }
        position = position + 1 == size ? 0 : position + 1;
    } while (position != start);
    return kNoSource;
}

void SNSoundEngine::_lockSource(int sourceIndex, bool lock)
{
    for (SourceGroup& group : _sourceGroups) {
        for (int& status : group.sourceStatuses) {
            if ((status >> 1) != sourceIndex) continue;
            // Changes bit 0 alone, keeping the index: source 3 is 6 when free and 7 when reserved.
            // The search ends at the first match, as each source belongs to at most one group.
            status = lock ? (status | 1) : (status & ~1);
            return;
        }
    }
}

void SNSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible)
{
    if (!isValidGroup(sourceGroupId)) return;
    _sourceGroups[static_cast<size_t>(sourceGroupId)].nonInterruptible = isNonInterruptible;
}

void SNSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled)
{
    if (!isValidGroup(sourceGroupId)) return;
    // playSound reads this flag and answers SN_MUTE for the group. Enabling it again does not
    // restart the sounds stopped here.
    _sourceGroups[static_cast<size_t>(sourceGroupId)].switchedOff = !enabled;
    if (!enabled) stopSourceGroup(sourceGroupId);
}

bool SNSoundEngine::sourceGroupEnabled(int sourceGroupId) const
{
    return isValidGroup(sourceGroupId) && !_sourceGroups[static_cast<size_t>(sourceGroupId)].switchedOff;
}

// ---- buffers

bool SNSoundEngine::loadBuffer(int soundId, const std::string& filePath)
{
    const std::string path = SNUtilities::fullPathFromRelativePath(filePath);
    ALsizei size = 0;
    ALenum format = 0;
    ALsizei frequency = 0;
    // The file is read before the buffer lock is taken, so slow reading on the worker does not
    // hold up playSound on another thread. The block is freed below whether or not the load
    // succeeds.
    void* data = readOpenALAudioData(path, &size, &format, &frequency);
    // OpenAL keeps its own copy.
    const bool loaded = loadBufferFromData(soundId, data, format, size, frequency);
    std::free(data);
    return loaded;
}

bool SNSoundEngine::loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size, ALsizei freq)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    _lazyInitOpenAL();
    if (!_functioning || soundId < 0) return false;
    if (soundId >= _bufferTotal) {
        // Grows in whole steps, just far enough to include the id. If the total were 100 and the
        // step 50, id 100 would need one step (150) and id 150 two (200). The wider type keeps a
        // huge id from overflowing before it is compared with the limit.
        const long long steps = (static_cast<long long>(soundId) - _bufferTotal) / kBufferGrowth + 1;
        const long long newTotal = _bufferTotal + steps * kBufferGrowth;
        if (newTotal > kMaxBufferTotal || !_resizeBuffers(static_cast<int>(newTotal))) return false;
    }
    BufferInfo& buffer = _buffers[static_cast<size_t>(soundId)];
    if (soundData == nullptr) {
        // Marking the entry failed makes validateBufferId refuse the id, so a failed reload also
        // ends the playing of the sound that was there before.
        buffer.bufferState = BUFFER_FAILED;
        return false;
    }
    // A loaded or failed entry is given a fresh buffer name first, which also detaches the old one
    // from any source using it. This takes the same mutex again, hence the recursive type.
    if (buffer.bufferState != BUFFER_EMPTY && !unloadBuffer(soundId)) return false;
    alGetError();
    alBufferData(buffer.bufferId, format, soundData, size, freq);
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        buffer.bufferState = BUFFER_FAILED;
        return false;
    }
    buffer.format = format;
    buffer.sizeInBytes = size;
    buffer.frequencyInHertz = freq;
    buffer.bufferState = BUFFER_LOADED;
    return true;
}

void SNSoundEngine::loadBuffersAsynchronously(const std::vector<SNBufferLoadRequest>& loadRequests)
{
    std::lock_guard<std::mutex> lock(_engineMutex);
    _asynchLoadProgress = 0.0f;
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    SNAsynchBufferLoader* loader = SNAsynchBufferLoader::create(loadRequests, this);
    if (pool == nullptr || loader == nullptr) return;
    // The loader is released on the main thread, where the engine's count is kept.
    loader->retain();
    pool->enqueue(
        kLoaderQueue,
        [loader](void*) {
            postCustomEvent(kCDN_AsynchLoadComplete);
            loader->release();
        },
        nullptr, [loader]() { loader->main(); });
}

// Empties an entry by deleting its OpenAL buffer and generating a new one, so the id stays usable
// but the name may change. Sounds playing from the buffer are cut off.
bool SNSoundEngine::unloadBuffer(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (soundId < 0 || soundId >= _bufferTotal) return false;
    BufferInfo& buffer = _buffers[static_cast<size_t>(soundId)];
    for (SourceInfo& source : _sources) {
        if (!source.usable || source.attachedBufferId != buffer.bufferId) continue;
        alGetError();
        // Stopping comes first because OpenAL rejects a change of buffer on a playing source, and
        // detaching comes before the deletion below, which would fail on a buffer in use.
        alSourceStop(source.sourceId);
        alSourcei(source.sourceId, AL_BUFFER, 0);
        if (alGetError() == AL_NO_ERROR) source.attachedBufferId = 0;
    }
    alGetError();
    alDeleteBuffers(1, &buffer.bufferId);
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        buffer.bufferState = BUFFER_FAILED;
        return false;
    }
    alGenBuffers(1, &buffer.bufferId);
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        buffer.bufferState = BUFFER_FAILED;
        return false;
    }
    buffer.bufferState = BUFFER_EMPTY;
    return true;
}

bool SNSoundEngine::validateBufferId(int soundId) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return soundId >= 0 && soundId < _bufferTotal &&
           _buffers[static_cast<size_t>(soundId)].bufferState == BUFFER_LOADED;
}

// Divides the size by the bytes per sample frame, through factor, and then by the frequency. For
// 16-bit stereo a frame is 4 bytes, so 176400 bytes at 44100 Hz give 0.25 * 176400 / 44100 = 1
// second. A sound that is not loaded gives -1; an unlisted format or a frequency of 0 or less
// gives 0.
float SNSoundEngine::bufferDurationInSeconds(int soundId) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!validateBufferId(soundId)) return -1.0f;
    const BufferInfo& buffer = _buffers[static_cast<size_t>(soundId)];
    float factor = 0.0f;
    switch (buffer.format) {
    case AL_FORMAT_MONO8:
        factor = 1.0f;
        break;
    case AL_FORMAT_MONO16:
    case AL_FORMAT_STEREO8:
        factor = 0.5f;
        break;
    case AL_FORMAT_STEREO16:
        factor = 0.25f;
        break;
    default:
        break;
    }
    if (buffer.frequencyInHertz <= 0) return 0.0f;
    return factor * static_cast<float>(buffer.sizeInBytes) / static_cast<float>(buffer.frequencyInHertz);
}

ALsizei SNSoundEngine::bufferSizeInBytes(int soundId) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return validateBufferId(soundId) ? _buffers[static_cast<size_t>(soundId)].sizeInBytes : -1;
}

ALsizei SNSoundEngine::bufferFrequencyInHertz(int soundId) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return validateBufferId(soundId) ? _buffers[static_cast<size_t>(soundId)].frequencyInHertz : -1;
}

// ---- playing

// Ids outside the tables are answered like an unloaded sound or a missing source, never read.
ALuint SNSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop)
{
    // Held to the end so that a load or unload on another thread cannot replace the buffer between
    // the check and the play call.
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!_enabled || !_functioning || !validateBufferId(soundId)) return SN_MUTE;
    if (isValidGroup(sourceGroupId) && _sourceGroups[static_cast<size_t>(sourceGroupId)].switchedOff) return SN_MUTE;
    const int sourceIndex = _getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == kNoSource) return SN_NO_SOURCE;

    SourceInfo& source = _sources[sourceIndex];
    const ALuint bufferId = _buffers[static_cast<size_t>(soundId)].bufferId;
    // Clears old errors, so the single read after alSourcePlay covers this whole sequence: OpenAL
    // keeps the first error raised by any of the calls.
    alGetError();
    if (isSourcePlaying(source.sourceId)) alSourceStop(source.sourceId);
    alSourcei(source.sourceId, AL_BUFFER, static_cast<ALint>(bufferId));
    alSourcef(source.sourceId, AL_PITCH, pitch);
    alSourcei(source.sourceId, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source.sourceId, AL_GAIN, gain);
    // Pan is a position on the x axis, negative to the left. OpenAL places only mono buffers in
    // space, so it has no effect on stereo sounds.
    alSource3f(source.sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    alSourcePlay(source.sourceId);
    _lastErrorCode = alGetError();
    if (_lastErrorCode == AL_NO_ERROR) {
        // Recorded so that unloadBuffer can find the sources it must stop and detach.
        source.attachedBufferId = bufferId;
        return source.sourceId;
    }
    postBadContextIfLost();
    return SN_NO_SOURCE;
}

SNSoundSource* SNSoundEngine::soundSourceForSound(int soundId, int sourceGroupId)
{
    if (!_functioning) return nullptr;
    const int sourceIndex = _getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == kNoSource) return nullptr;
    auto* soundSource = new (std::nothrow) SNSoundSource();
    if (soundSource == nullptr) return nullptr;
    if (!soundSource->init(_sources[sourceIndex].sourceId, sourceIndex, this)) {
        delete soundSource;
        return nullptr;
    }
    // Until the SNSoundSource goes, playSound passes this source by.
    _lockSource(sourceIndex, true);
    if (!_soundSourceAttachToBuffer(soundSource, soundId)) {
        soundSource->release();
        return nullptr;
    }
    // The source may carry settings from an earlier playSound, so all four are put back to
    // neutral.
    soundSource->setPitch(1.0f);
    soundSource->setPan(0.0f);
    soundSource->setGain(1.0f);
    soundSource->setLooping(false);
    soundSource->autorelease();
    return soundSource;
}

bool SNSoundEngine::_soundSourceAttachToBuffer(SNSoundSource* soundSource, int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (soundId < 0 || soundId >= _bufferTotal) return false;
    SourceInfo& source = _sources[soundSource->_sourceIndex];
    const ALuint bufferId = _buffers[static_cast<size_t>(soundId)].bufferId;
    alGetError();
    if (isSourcePlaying(source.sourceId)) alSourceStop(source.sourceId);
    alSourcei(source.sourceId, AL_BUFFER, static_cast<ALint>(bufferId));
    soundSource->_lastError = alGetError();
    if (soundSource->_lastError != AL_NO_ERROR) return false;
    source.attachedBufferId = bufferId;
    soundSource->_soundId = soundId;
    return true;
}

void SNSoundEngine::_soundSourcePreRelease(SNSoundSource* soundSource)
{
    _lockSource(soundSource->_sourceIndex, false);
}

void SNSoundEngine::postBadContextIfLost()
{
    if (alcGetCurrentContext() == nullptr) postCustomEvent(kCDN_BadAlContext);
}

// ---- control

void SNSoundEngine::stopSound(ALuint sourceId)
{
    if (_functioning) alSourceStop(sourceId);
}

void SNSoundEngine::pauseSound(ALuint sourceId)
{
    if (_functioning) alSourcePause(sourceId);
}

void SNSoundEngine::resumeSound(ALuint sourceId)
{
    if (!_functioning) return;
    ALint state = 0;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    // Limited to paused sources: alSourcePlay would restart a playing source from the beginning
    // and set a stopped one going. resumeAllSounds relies on this to leave idle sources silent.
    if (state == AL_PAUSED) alSourcePlay(sourceId);
}

void SNSoundEngine::stopSourceGroup(int sourceGroupId)
{
    if (!_functioning || !isValidGroup(sourceGroupId)) return;
    for (int status : _sourceGroups[static_cast<size_t>(sourceGroupId)].sourceStatuses) {
        // The shift drops the reserved flag, so reserved sources are stopped as well.
        alSourceStop(_sources[status >> 1].sourceId);
    }
}

void SNSoundEngine::stopAllSounds()
{
    for (const SourceInfo& source : _sources) {
        if (source.usable) stopSound(source.sourceId);
    }
}

void SNSoundEngine::pauseAllSounds()
{
    for (const SourceInfo& source : _sources) {
        if (source.usable) pauseSound(source.sourceId);
    }
}

void SNSoundEngine::resumeAllSounds()
{
    for (const SourceInfo& source : _sources) {
        if (source.usable) resumeSound(source.sourceId);
    }
}

// ---- gain and switches

float SNSoundEngine::masterGain() const
{
    // The listener's gain is 0 while muted, so the remembered gain is reported instead.
    if (_mute) return _preMuteGain;
    ALfloat gain = 0.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void SNSoundEngine::setMasterGain(float gain)
{
    if (_mute) {
        _preMuteGain = gain;
        return;
    }
    alListenerf(AL_GAIN, gain);
}

// Muting silences the listener while the sounds run on. Muted at 0.8 and then set to 0.5, the gain
// stays 0 until unmuting applies 0.5.
void SNSoundEngine::setMute(bool mute)
{
    if (mute == _mute) return;
    if (mute) {
        // Read before _mute is set, because masterGain would otherwise return the old remembered
        // value.
        _preMuteGain = masterGain();
        _mute = true;
        alListenerf(AL_GAIN, 0.0f);
    } else {
        // Cleared first; with the flag still set, setMasterGain would only store the gain and the
        // listener would stay silent.
        _mute = false;
        setMasterGain(_preMuteGain);
    }
}

// Disabling stops what plays and makes playSound answer SN_MUTE; enabling restarts nothing.
void SNSoundEngine::setEnabled(bool enabled)
{
    if (enabled == _enabled) return;
    _enabled = enabled;
    if (!enabled) stopAllSounds();
}

} // namespace engine
