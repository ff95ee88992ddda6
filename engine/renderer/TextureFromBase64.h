// Textures from base64-encoded image texts held in the program, for the sprites of built-in widget artwork.
#pragma once

#include <string>

namespace engine {

class Texture2D;
class TextureCache;

namespace utils {

// The texture under key in the cache; on a miss the text is decoded and cached under key. Null when the
// text is not an image (nothing is cached then).
Texture2D* createTextureFromBase64Cached(TextureCache* cache, const std::string& base64Text, const std::string& key);

// A new autoreleased texture with nearest-neighbour filtering, decoded every time; null when the text is not an image.
Texture2D* createTextureFromBase64(const std::string& base64Text);

} // namespace utils
} // namespace engine
