// Sets configuration facts that a test cannot get from the driver it runs on.
#pragma once

#include "engine/foundation/Configuration.h"
#include "engine/foundation/EventCustom.h"

namespace engine {

class ConfigurationTestAccess {
public:
    static EventCustom* loadedEvent(const Configuration* configuration) { return configuration->_loadedEvent; }
    // Null stands for a driver that gives no extension text.
    static void setExtensions(Configuration* configuration, const char* text)
    {
        configuration->_hasGLExtensions = text != nullptr;
        configuration->_glExtensions = text != nullptr ? text : "";
    }
    static void setVertexArrayAndMapping(Configuration* configuration, bool vertexArrays, bool mapping)
    {
        configuration->_supportsShareableVAO = vertexArrays;
        configuration->_supportsOESMapBuffer = mapping;
    }
    static void setLightLimits(Configuration* configuration, int directional, int point, int spot)
    {
        configuration->_maxDirLightInShader = directional;
        configuration->_maxPointLightInShader = point;
        configuration->_maxSpotLightInShader = spot;
    }
};

} // namespace engine
