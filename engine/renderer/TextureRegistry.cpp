// engine::BQTextureDebug: records and forgets textures by GL name.
#include "engine/renderer/TextureRegistry.h"

#include "engine/renderer/Texture2D.h"

namespace engine {

BQTextureDebug* BQTextureDebug::getInstance()
{
    // A function-local static: C++ initialises it once, even with concurrent first calls, and
    // callers must not delete it.
    static BQTextureDebug instance;
    return &instance;
}

BQTextureDebug::BQTextureDebug() = default;

BQTextureDebug::~BQTextureDebug() = default;

void BQTextureDebug::textureCreated(Texture2D* texture)
{
    const auto name = static_cast<int32_t>(texture->getName());
    // A name that is still recorded keeps its old size and format, so textureDeleted must run
    // before GL hands that name out again.
    if (_textures.count(name) != 0) return;
    TextureInfo info;
    info.name = name;
    info.pixelsWide = texture->getPixelsWide();
    info.pixelsHigh = texture->getPixelsHigh();
    info.pixelFormat = static_cast<int32_t>(texture->getPixelFormat());
    info.bitsPerPixel = texture->getBitsPerPixelForFormat();
    _textures.emplace(name, std::move(info));
}

void BQTextureDebug::textureDeleted(Texture2D* texture)
{
    // The texture must still have its GL name here; erasing a name without a record does nothing.
    _textures.erase(static_cast<int32_t>(texture->getName()));
}

void BQTextureDebug::setFileName(Texture2D* texture, const std::string& path)
{
    const auto found = _textures.find(static_cast<int32_t>(texture->getName()));
    // A path set before textureCreated is dropped, not kept for later.
    if (found != _textures.end()) found->second.fileName = path;
}

} // namespace engine
