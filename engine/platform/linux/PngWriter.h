// engine::PngWriter: writes RGBA pixels read back from GL as a PNG file, for screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class PngWriter {
public:
    // pixels: width x height RGBA bytes, bottom row first as GL reads them; the file is written top row
    // first. False (logged) when the size does not match or the file cannot be written.
    [[nodiscard]] static bool writeRGBA(const std::string& path, int width, int height,
                                        const std::vector<uint8_t>& pixels);
};

} // namespace engine
