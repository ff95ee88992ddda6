// engine::SNBufferManager: gives each sound file a sound id of the legacy sound engine, reusing released ids.
#pragma once

#include "engine/foundation/Ref.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class SNSoundEngine;

class SNBufferManager : public Ref {
public:
    // Over the engine, which it keeps alive. Autoreleased.
    static SNBufferManager* create(SNSoundEngine* soundEngine);
    ~SNBufferManager() override;

    // The file's sound id; with create, an unknown file is loaded into the most recently released id (else the
    // next new one). -1 when unknown without create, or when the file cannot be loaded.
    int bufferForFile(const std::string& filePath, bool create);
    // Unloads the file's buffer and frees its id for reuse.
    void releaseBufferForFile(const std::string& filePath);

private:
    SNBufferManager() = default;

    std::unordered_map<std::string, int> _loadedBuffers;
    std::vector<int> _freedBuffers;
    SNSoundEngine* _soundEngine = nullptr;
    int _nextBufferId = 0;
};

} // namespace engine
