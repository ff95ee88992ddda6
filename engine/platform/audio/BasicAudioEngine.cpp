/*
 * Offers music and effects by file name on top of three shared objects. Music calls go to the
 * audio manager; for an effect the buffer manager first turns the path into a sound id, which the
 * sound engine then plays in one fixed source group. The objects are held in file-level pointers
 * that sharedEngine sets up through init and end lets go, so the other calls need a successful
 * sharedEngine before them and must not follow end.
 */
#include "engine/platform/audio/BasicAudioEngine.h"

#include "engine/platform/audio/SNAudioManager.h"
#include "engine/platform/audio/SNBufferManager.h"
#include "engine/platform/audio/SNSoundEngine.h"
#include "engine/platform/audio/SNSoundSource.h"

#include <mutex>
#include <new>

namespace engine {

namespace {

// Shared by playEffect and soundSourceForFile, which therefore draw on the same group of sources.
constexpr int kEffectsSourceGroup = 0;

// Held by sharedEngine and end, so creation and teardown cannot overlap. The forwarding calls do
// not take it.
std::mutex s_engineMutex;
BasicAudioEngine* s_sharedEngine = nullptr;
SNAudioManager* s_audioManager = nullptr;
SNSoundEngine* s_soundEngine = nullptr;
SNBufferManager* s_bufferManager = nullptr;

} // namespace

BasicAudioEngine* BasicAudioEngine::sharedEngine()
{
    std::lock_guard<std::mutex> lock(s_engineMutex);
    if (s_sharedEngine != nullptr) return s_sharedEngine;
    auto* engine = new (std::nothrow) BasicAudioEngine();
    if (engine == nullptr) return nullptr;
    if (!engine->init()) {
        // s_sharedEngine is still null here, so a later call tries the whole setup again.
        engine->release();
        return nullptr;
    }
    s_sharedEngine = engine;
    return s_sharedEngine;
}

bool BasicAudioEngine::init()
{
    s_audioManager = SNAudioManager::sharedManager();
    if (s_audioManager == nullptr) return false;
    s_soundEngine = s_audioManager->soundEngine();
    // Built on the sound engine, so the audio manager has to be fetched first.
    s_bufferManager = SNBufferManager::create(s_soundEngine);
    if (s_bufferManager == nullptr) return false;
    // This reference keeps the buffer manager alive between calls; end gives it back.
    s_bufferManager->retain();
    return true;
}

void BasicAudioEngine::end()
{
    std::lock_guard<std::mutex> lock(s_engineMutex);
    s_audioManager = nullptr;
    SNAudioManager::end();
    if (s_bufferManager != nullptr) s_bufferManager->release();
    s_bufferManager = nullptr;
    if (s_sharedEngine != nullptr) s_sharedEngine->release();
    // With the pointer cleared, the next sharedEngine builds a new engine and runs init again.
    s_sharedEngine = nullptr;
}

BasicAudioEngine::~BasicAudioEngine()
{
    // Resets pointers without releasing anything; end has already returned the buffer manager's
    // reference when it releases the engine.
    s_audioManager = nullptr;
    s_soundEngine = nullptr;
    s_bufferManager = nullptr;
}

// ---- music

void BasicAudioEngine::preloadBackgroundMusic(const std::string& filePath)
{
    s_audioManager->preloadBackgroundMusic(filePath);
}

void BasicAudioEngine::playBackgroundMusic(const std::string& filePath)
{
    s_audioManager->playBackgroundMusic(filePath, true);
}

void BasicAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop)
{
    s_audioManager->playBackgroundMusic(filePath, loop);
}

void BasicAudioEngine::stopBackgroundMusic()
{
    s_audioManager->stopBackgroundMusic();
}

void BasicAudioEngine::pauseBackgroundMusic()
{
    s_audioManager->pauseBackgroundMusic();
}

void BasicAudioEngine::resumeBackgroundMusic()
{
    s_audioManager->resumeBackgroundMusic();
}

void BasicAudioEngine::rewindBackgroundMusic()
{
    s_audioManager->rewindBackgroundMusic();
}

bool BasicAudioEngine::isBackgroundMusicPlaying() const
{
    return s_audioManager->isBackgroundMusicPlaying();
}

bool BasicAudioEngine::willPlayBackgroundMusic() const
{
    return s_audioManager->willPlayBackgroundMusic();
}

float BasicAudioEngine::backgroundMusicVolume() const
{
    // Volume belongs to the manager's music object, so reading and setting it bypass the manager's
    // own methods.
    return s_audioManager->backgroundMusic()->volume();
}

void BasicAudioEngine::setBackgroundMusicVolume(float volume)
{
    s_audioManager->backgroundMusic()->setVolume(volume);
}

// ---- effects

ALuint BasicAudioEngine::playEffect(const std::string& filePath, bool loop)
{
    // Neutral values: pitch unchanged, pan centred, gain neither raised nor lowered.
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

ALuint BasicAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain)
{
    const int soundId = s_bufferManager->bufferForFile(filePath, true);
    // Only negative ids mean failure; 0 is a usable sound. Returning here keeps a failed load from
    // reaching the sound engine.
    if (soundId < 0) return SN_MUTE;
    return s_soundEngine->playSound(soundId, kEffectsSourceGroup, pitch, pan, gain, loop);
}

void BasicAudioEngine::stopEffect(ALuint sourceId)
{
    // Takes the id that playEffect returned, as do pauseEffect and resumeEffect.
    s_soundEngine->stopSound(sourceId);
}

void BasicAudioEngine::pauseEffect(ALuint sourceId)
{
    s_soundEngine->pauseSound(sourceId);
}

void BasicAudioEngine::pauseAllEffects()
{
    // No source group is passed, so the request is not narrowed to the group effects play in.
    s_soundEngine->pauseAllSounds();
}

void BasicAudioEngine::resumeEffect(ALuint sourceId)
{
    s_soundEngine->resumeSound(sourceId);
}

void BasicAudioEngine::resumeAllEffects()
{
    s_soundEngine->resumeAllSounds();
}

void BasicAudioEngine::stopAllEffects()
{
    s_soundEngine->stopAllSounds();
}

void BasicAudioEngine::preloadEffect(const std::string& filePath)
{
    (void)s_bufferManager->bufferForFile(filePath, true);
}

void BasicAudioEngine::unloadEffect(const std::string& filePath)
{
    s_bufferManager->releaseBufferForFile(filePath);
}

SNSoundSource* BasicAudioEngine::soundSourceForFile(const std::string& filePath)
{
    const int soundId = s_bufferManager->bufferForFile(filePath, true);
    // Checked before a source is requested, so a file that fails to load does not reserve one.
    if (soundId < 0) return nullptr;
    return s_soundEngine->soundSourceForSound(soundId, kEffectsSourceGroup);
}

float BasicAudioEngine::effectsVolume() const
{
    return s_soundEngine->masterGain();
}

void BasicAudioEngine::setEffectsVolume(float volume)
{
    s_soundEngine->setMasterGain(volume);
}

// ---- switches

void BasicAudioEngine::setMute(bool mute)
{
    // Compared with this engine's own flag, which starts as false, not with the manager's state. A
    // second setMute(true) in a row therefore stops here.
    if (mute == _mute) return;
    _mute = mute;
    s_audioManager->setMute(mute);
}

void BasicAudioEngine::setEnabled(bool enabled)
{
    // Works like setMute, except that the flag starts as true, so a first setEnabled(true) is not
    // passed on.
    if (enabled == _enabled) return;
    _enabled = enabled;
    s_audioManager->setEnabled(enabled);
}

} // namespace engine
