/*
 * Turns base64 text into a texture in two steps: the text becomes an Image, then the Image becomes
 * a Texture2D. Both public functions share the decoding helper and release the image once the
 * texture step is over. One goes through a cache and looks there before decoding, while the other
 * builds a separate texture on each call. Failure at any step comes back as null.
 */
#include "engine/renderer/TextureFromBase64.h"

#include "engine/foundation/Base64.h"
#include "engine/foundation/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace engine {
namespace utils {

namespace {

// The decoded image (one reference for the caller), or null when the text does not decode to one.
Image* decodeBase64Image(const std::string& base64Text)
{
    // Starts null so that the test below can tell a decode that gave no buffer.
    unsigned char* bytes = nullptr;
    const int length = base64Decode(reinterpret_cast<const unsigned char*>(base64Text.data()),
                                    static_cast<uint32_t>(base64Text.size()), &bytes);
    auto* image = new (std::nothrow) Image();
    const bool decoded = image != nullptr && bytes != nullptr && image->initWithImageData(bytes, length);
    // Runs on success and failure alike, so the image must not go on using this buffer; free
    // accepts null.
    std::free(bytes);
    if (decoded) return image;
    if (image != nullptr) image->release();
    return nullptr;
}

} // namespace

Texture2D* createTextureFromBase64Cached(TextureCache* cache, const std::string& base64Text, const std::string& key)
{
    if (cache == nullptr) return nullptr;
    // A hit is decided by the key alone: the text is not compared, so different texts need
    // different keys.
    if (Texture2D* cached = cache->getTextureForKey(key)) return cached;
    Image* image = decodeBase64Image(base64Text);
    if (image == nullptr) return nullptr;
    Texture2D* texture = cache->addImage(image, key);
    image->release();
    return texture;
}

Texture2D* createTextureFromBase64(const std::string& base64Text)
{
    Image* image = decodeBase64Image(base64Text);
    if (image == nullptr) return nullptr;
    auto* texture = new (std::nothrow) Texture2D();
    const bool made = texture != nullptr && texture->initWithImage(image);
    image->release();
    if (!made) {
        if (texture != nullptr) texture->release();
        // The half-made texture gives up its creating reference here, before autorelease could
        // hand it to the pool.
        return nullptr;
    }
    texture->setAliasTexParameters();
    // The creating reference passes to the pool, so a caller that keeps the texture must retain
    // it.
    texture->autorelease();
    return texture;
}

} // namespace utils
} // namespace engine
