// Sprites from base64-encoded image texts held in the program, for the built-in artwork of widgets.
#pragma once

#include <string>

namespace engine {

class Sprite;

namespace utils {

// A sprite over the texture cached under key in the director's texture cache, decoding the text only on a
// miss; null when the text is not an image.
Sprite* createSpriteFromBase64Cached(const std::string& base64Text, const std::string& key);

// A sprite over a texture decoded every time, with nearest-neighbour filtering; nothing is cached. Null when
// the text is not an image.
Sprite* createSpriteFromBase64(const std::string& base64Text);

} // namespace utils
} // namespace engine
