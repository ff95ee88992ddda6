#include "engine/platform/linux/PngWriter.h"

#include "engine/foundation/Log.h"

#include <png.h>

#include <cstring>

namespace engine {

bool PngWriter::writeRGBA(const std::string& path, int width, int height, const std::vector<uint8_t>& pixels)
{
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        log("PngWriter: %d x %d does not match %zu bytes of pixels", width, height, pixels.size());
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // Speed over size: headless runs write one after their frames, and a start-up is timed to the end of it.
    image.flags = PNG_IMAGE_FLAG_FAST;
    // A negative stride makes libpng start from the last row, which flips GL's bottom-up order.
    const png_int_32 stride = -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image));
    if (png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), stride, nullptr) == 0) {
        log("PngWriter: cannot write %s: %s", path.c_str(), image.message);
        return false;
    }
    return true;
}

} // namespace engine
