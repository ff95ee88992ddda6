// Test access to the fields of engine::Texture2D that its interface does not expose.
#pragma once

#include "engine/renderer/Texture2D.h"

#include <string>

namespace engine {

class Texture2DTestAccess {
public:
    static bool hasMipmaps(const Texture2D& t) { return t._hasMipmaps; }
    static bool antialias(const Texture2D& t) { return t._antialiasEnabled; }
    static const std::string& filePath(const Texture2D& t) { return t._filePath; }
    static GLProgram* program(const Texture2D& t) { return t._shaderProgram; }
    static void setFormat(Texture2D& t, Texture2D::PixelFormat format) { t._pixelFormat = format; }
    static void setPixelsWide(Texture2D& t, int width) { t._pixelsWide = width; }
};

} // namespace engine
