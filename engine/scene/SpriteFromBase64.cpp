/*
 * Decodes the text to a texture first and wraps a sprite around it second, so a failed decode
 * gives a null sprite in both variants.
 */
#include "engine/scene/SpriteFromBase64.h"

#include "engine/foundation/Director.h"
#include "engine/renderer/TextureFromBase64.h"
#include "engine/scene/Sprite.h"

namespace engine {
namespace utils {

Sprite* createSpriteFromBase64Cached(const std::string& base64Text, const std::string& key)
{
    // Sprites made with the same key share one texture through the director's cache.
    Texture2D* texture =
        createTextureFromBase64Cached(Director::getInstance()->getTextureCache(), base64Text, key);
    return texture != nullptr ? Sprite::createWithTexture(texture) : nullptr;
}

Sprite* createSpriteFromBase64(const std::string& base64Text)
{
    // The texture is autoreleased; the sprite keeps its own reference.
    Texture2D* texture = createTextureFromBase64(base64Text);
    return texture != nullptr ? Sprite::createWithTexture(texture) : nullptr;
}

} // namespace utils
} // namespace engine
