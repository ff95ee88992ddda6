// The built-in PNG font image of the statistics labels.
#pragma once

namespace engine {

// Size in bytes of the PNG image.
unsigned int getFpsImagesLength();
// The PNG bytes (static storage).
const unsigned char* getFpsImagesData();

} // namespace engine
