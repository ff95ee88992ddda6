// BQGameResources: chooses the sprite folder (SD or HD) from the device, lays out the asset search paths,
// registers the game's four custom shader programs and holds the loading scene's queue.
#pragma once

#include "engine/foundation/Value.h"

#include <functional>
#include <string>
#include <vector>

// What the sprite-folder choice reads of the device.
struct BQDeviceCapabilities {
    int maxTextureSize = 0;
    int dpi = 0;
    unsigned int memoryMB = 0;
};

class BQGameResources {
public:
    using CapabilitiesProvider = std::function<BQDeviceCapabilities()>;

    static BQGameResources* getInstance();
    static void destroyInstance();

    // SD unless the DPI is at least 240, the memory above 512 MiB and the texture limit above 2048; puts
    // the folder first among the search paths, sets the content scale and the "hd" crash value.
    void chooseSpriteFolder();
    // Appends the game's 164 asset folders to the search paths; the sprite folder must be chosen first.
    void addSearchPaths();
    // Registers "bqShaderFreeze", "bqShaderColorMix", "bqShaderColorMask" and "bqShaderDesaturateTint",
    // replacing programs of those names, each built on its first lookup; one that fails to build leaves no
    // program under its name (logged).
    void loadShaders();

    bool isHD() const { return _hd; }
    const std::string& getSpriteFolder() const { return _spriteFolder; }

    // Entries with "plist", "asset_key", "vector_keys", "group_key" and "group"; callers append.
    std::vector<engine::Value>& getLoadQueue() { return _loadQueue; }
    int getLoadIndex() const { return _loadIndex; }
    void incrementLoadIndex() { ++_loadIndex; }
    void resetLoadIndex() { _loadIndex = 0; }

    // Where chooseSpriteFolder reads the device; an empty provider puts the default back.
    void setCapabilitiesProvider(CapabilitiesProvider provider) { _provider = std::move(provider); }
    // The default: the GPU's texture limit, the device's DPI and the physical memory, each overridden by
    // $BQ_MAX_TEXTURE_SIZE, $BQ_DPI or $BQ_MEMORY_MB when set to a number.
    static BQDeviceCapabilities readDeviceCapabilities();

private:
    BQGameResources() = default;

    std::string _spriteFolder;
    bool _hd = false;
    std::vector<engine::Value> _loadQueue;
    int _loadIndex = 0;
    CapabilitiesProvider _provider;
};
