// Reads the sound engine's lists, which its interface does not show.
#pragma once

#include "game/app/BQGameSoundEngine.h"

#include <string>
#include <vector>

class BQGameSoundEngineTestAccess {
public:
    static int musicID() { return engine()->_musicID; }
    // The path the music channel plays, as given to the audio engine.
    static const std::string& musicFile() { return engine()->_musicFile; }
    static const std::vector<int>& liveEffects() { return engine()->_liveEffects; }
    static std::vector<int> instancesOf(const std::string& path)
    {
        const auto it = engine()->_instancesPerFile.find(path);
        return it == engine()->_instancesPerFile.end() ? std::vector<int>() : it->second;
    }
    static const std::vector<std::string>& preloadedNames() { return engine()->_preloadedNames; }
    static int preloadedCount() { return engine()->_preloadedCount; }

private:
    static BQGameSoundEngine* engine() { return BQGameSoundEngine::getInstance(); }
};
