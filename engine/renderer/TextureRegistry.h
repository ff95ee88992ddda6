// engine::BQTextureDebug: the process-wide record of every live GL texture, for inspecting the running program.
#pragma once

#include "engine/foundation/Ref.h"

#include <cstdint>
#include <map>
#include <string>

namespace engine {

class Texture2D;

class BQTextureDebug : public Ref {
public:
    // What is known of one GL texture.
    struct TextureInfo {
        int32_t name = 0;
        int32_t pixelsWide = 0;
        int32_t pixelsHigh = 0;
        int32_t pixelFormat = 0;
        int32_t bitsPerPixel = 0;
        std::string fileName;
    };

    // The registry, created on first use and destroyed at program exit.
    static BQTextureDebug* getInstance();

    ~BQTextureDebug() override;
    BQTextureDebug(const BQTextureDebug&) = delete;
    BQTextureDebug& operator=(const BQTextureDebug&) = delete;

    // Records the texture under its GL name after an upload; an existing record for that name is kept.
    void textureCreated(Texture2D* texture);
    // Forgets the record of the texture's GL name.
    void textureDeleted(Texture2D* texture);
    // Sets the file name of the texture's record, when there is one.
    void setFileName(Texture2D* texture, const std::string& path);

private:
    friend class TextureRegistryTestAccess;

    BQTextureDebug();

    std::map<int32_t, TextureInfo> _textures;
};

} // namespace engine
