/*
 * Maps file paths to sound ids and has the sound engine load or unload the buffer behind each id.
 * A released id goes on a stack that is used up before new numbers are drawn.
 */
#include "engine/platform/audio/SNBufferManager.h"

#include "engine/platform/audio/SNSoundEngine.h"

#include <new>

namespace engine {

namespace {
constexpr std::size_t kInitialCapacity = 64;
}

SNBufferManager* SNBufferManager::create(SNSoundEngine* soundEngine)
{
    if (soundEngine == nullptr) return nullptr;
    auto* manager = new (std::nothrow) SNBufferManager();
    if (manager == nullptr) return nullptr;
    manager->_soundEngine = soundEngine;
    // Kept alive because the methods below use the engine without a null check.
    soundEngine->retain();
    manager->_loadedBuffers.reserve(kInitialCapacity);
    manager->autorelease();
    return manager;
}

SNBufferManager::~SNBufferManager()
{
    if (_soundEngine != nullptr) _soundEngine->release();
}

int SNBufferManager::bufferForFile(const std::string& filePath, bool create)
{
    auto known = _loadedBuffers.find(filePath);
    if (known != _loadedBuffers.end()) return known->second;
    if (!create) return -1;
    int soundId = 0;
    if (!_freedBuffers.empty()) {
        // Last released, first reused: with files on 0, 1 and 2, releasing 0 and then 1 gives the
        // next file 1 and the one after it 0.
        soundId = _freedBuffers.back();
        _freedBuffers.pop_back();
    } else {
        soundId = _nextBufferId++;
    }
    if (!_soundEngine->loadBuffer(soundId, filePath)) {
        // The id goes back and the path is not recorded, so a later call tries the file again.
        _freedBuffers.push_back(soundId);
        return -1;
    }
    _loadedBuffers[filePath] = soundId;
    return soundId;
}

void SNBufferManager::releaseBufferForFile(const std::string& filePath)
{
    auto known = _loadedBuffers.find(filePath);
    if (known == _loadedBuffers.end()) return;
    const int soundId = known->second;
    (void)_soundEngine->unloadBuffer(soundId);
    _loadedBuffers.erase(known);
    _freedBuffers.push_back(soundId);
}

} // namespace engine
