// engine::Configuration: the singleton that knows what the GL driver can do and holds the engine's named settings.
#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Value.h"

#include <string>

namespace engine {

class EventCustom;

class Configuration : public Ref {
public:
    // The one configuration, created, stored and then initialised on first use.
    static Configuration* getInstance();
    // Releases the singleton; the next getInstance starts afresh.
    static void destroyInstance();

    ~Configuration() override;
    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;

    // Stores the start-up keys; always true.
    bool init();
    // Reads limits, driver strings and extensions from the current GL context into the fields and the value map.
    void gatherGPUInfo();
    // Plain substring search in the driver's extension text; false when the driver gave none.
    bool checkForGLExtension(const std::string& searchName) const;

    // A copy of the stored value, or of the default when the key is absent (never a reference to the caller's
    // argument, which may be a temporary).
    Value getValue(const std::string& key, const Value& defaultValue = Value::Null) const;
    // The value map's multi-line description.
    std::string getInfo() const;

    int getMaxTextureSize() const { return _maxTextureSize; }
    // True once the GPU facts are read.
    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    // ETC and S3TC are never used, whatever the driver offers.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return false; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsVertexArrayObject() const { return _supportsShareableVAO; }
    // From the driver's buffer-mapping extension: mapping without it would fail at draw time.
    bool supportsMapBuffer() const { return _supportsOESMapBuffer; }
    // Light limits written into shader sources.
    int getMaxDirectionalLightsInShader() const { return _maxDirLightInShader; }
    int getMaxPointLightsInShader() const { return _maxPointLightInShader; }
    int getMaxSpotLightsInShader() const { return _maxSpotLightInShader; }

private:
    friend class ConfigurationTestAccess;

    Configuration();
    // Queries one integer limit into the field and stores it under the key.
    void storeLimit(unsigned int glName, int& field, const char* key);
    // The GL information of the null back end, which has no driver to ask.
    void gatherNullInfo();
    // The extension flags from the extension string.
    void storeExtensions();
    // Checks one extension into the flag and stores it under the key.
    void storeExtension(const char* extensionName, bool& flag, const char* key);

    int _maxTextureSize = 0;
    bool _supportsPVRTC = false;
    bool _supportsETC1 = false;
    bool _supportsS3TC = false;
    bool _supportsATITC = false;
    bool _supportsNPOT = false;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsShareableVAO = false;
    bool _supportsOESMapBuffer = false;
    bool _supportsOESDepth24 = false;
    bool _supportsOESPackedDepthStencil = false;
    int _maxSamplesAllowed = 0;
    int _maxTextureUnits = 0;
    // A copy of the driver's text: the driver's own pointer dies with its context.
    std::string _glExtensions;
    bool _hasGLExtensions = false;
    int _maxDirLightInShader = 1;
    int _maxPointLightInShader = 1;
    int _maxSpotLightInShader = 1;
    ValueMap _valueDict;
    // "config_file_loaded"; listened for by the shader cache, dispatched by nothing here.
    EventCustom* _loadedEvent = nullptr;
};

} // namespace engine
