// Screenshots and sprite sheets of the game read back for pixel checks.
#pragma once

#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Value.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bqtest {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

inline bool readPng(const std::string& path, Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) != 0;
}

// 0xRRGGBBAA of the pixel at (x, y), counted from the top-left corner as the picture is stored; 0 outside.
inline uint32_t pixelAt(const Picture& picture, int x, int y)
{
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return 0;
    const uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The colour of a frame of a sheet (its frames list and picture side by side) at a point given as fractions of
// the frame's width and height from its top-left corner; 0 when either cannot be read or has no such frame.
inline uint32_t sheetFramePoint(const std::string& plistPath, const std::string& pngPath, const std::string& frame,
                                float fx, float fy)
{
    const engine::ValueMap sheet = engine::FileUtils::getInstance()->getValueMapFromFile(plistPath);
    const auto frames = sheet.find("frames");
    if (frames == sheet.end() || frames->second.getType() != engine::Value::Type::MAP) return 0;
    const auto entry = frames->second.asValueMap().find(frame);
    if (entry == frames->second.asValueMap().end()) return 0;
    int x = 0, y = 0, w = 0, h = 0;
    const std::string rect = entry->second.asValueMap().at("frame").asString();
    if (std::sscanf(rect.c_str(), "{{%d,%d},{%d,%d}}", &x, &y, &w, &h) != 4) return 0;
    Picture picture;
    if (!readPng(pngPath, picture)) return 0;
    return pixelAt(picture, x + static_cast<int>(static_cast<float>(w) * fx), y + static_cast<int>(static_cast<float>(h) * fy));
}

// The colour in the middle of a frame of a sheet.
inline uint32_t sheetFrameMiddle(const std::string& plistPath, const std::string& pngPath, const std::string& frame)
{
    return sheetFramePoint(plistPath, pngPath, frame, 0.5f, 0.5f);
}

// Whether two colours agree within a tolerance a channel (a 16-bit texture keeps 5 or 6 bits of each).
inline bool nearColour(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 8; shift < 32; shift += 8) {
        const int difference = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (difference > tolerance || difference < -tolerance) return false;
    }
    return true;
}

// The sum of the red, green and blue of a colour.
inline int brightness(uint32_t colour)
{
    return static_cast<int>((colour >> 24) & 0xFF) + static_cast<int>((colour >> 16) & 0xFF) +
           static_cast<int>((colour >> 8) & 0xFF);
}

// Whether a colour lies, within the tolerance (a distance in the colour cube), on the blend of a text colour over
// a background: what a glyph's edge shows where the glyph is drawn straight on that background.
inline bool onBlend(uint32_t colour, uint32_t background, uint32_t text, double tolerance)
{
    double along = 0.0;
    double length = 0.0;
    for (int shift = 8; shift < 32; shift += 8) {
        const double b = (background >> shift) & 0xFF;
        const double d = static_cast<double>((text >> shift) & 0xFF) - b;
        along += (static_cast<double>((colour >> shift) & 0xFF) - b) * d;
        length += d * d;
    }
    const double share = length > 0.0 ? std::min(1.0, std::max(0.0, along / length)) : 0.0;
    double distance = 0.0;
    for (int shift = 8; shift < 32; shift += 8) {
        const double b = (background >> shift) & 0xFF;
        const double nearest = b + share * (static_cast<double>((text >> shift) & 0xFF) - b);
        const double off = static_cast<double>((colour >> shift) & 0xFF) - nearest;
        distance += off * off;
    }
    return distance <= tolerance * tolerance;
}

// The pixels of a screen box (design points from the bottom-left corner of a 1024 x 768 screenshot) that are
// neither the background nor one of the text colours over it: a picture or a panel drawn over the texts.
inline int straysOverText(const Picture& picture, float left, float bottom, float right, float top, uint32_t background,
                          const std::vector<uint32_t>& texts, double tolerance)
{
    int strays = 0;
    for (int y = static_cast<int>(bottom) + 1; y < static_cast<int>(top); ++y) {
        for (int x = static_cast<int>(left) + 1; x < static_cast<int>(right); ++x) {
            const uint32_t colour = pixelAt(picture, x, picture.height - 1 - y);
            bool text = false;
            for (uint32_t ink : texts) text = text || onBlend(colour, background, ink, tolerance);
            strays += text ? 0 : 1;
        }
    }
    return strays;
}

// The pixels of a screen box (design points from the bottom-left corner) within the tolerance of a colour.
inline int pixelsNear(const Picture& picture, float left, float bottom, float right, float top, uint32_t colour,
                      int tolerance)
{
    int count = 0;
    for (int y = static_cast<int>(bottom); y < static_cast<int>(top); ++y) {
        for (int x = static_cast<int>(left); x < static_cast<int>(right); ++x) {
            count += nearColour(pixelAt(picture, x, picture.height - 1 - y), colour, tolerance) ? 1 : 0;
        }
    }
    return count;
}

// The sample map picture's colour at a map point (y up, from its lower-left corner; the picture is 2001 x 1637).
inline uint32_t mapPictureAt(const std::string& assetRoot, float x, float y)
{
    const std::string sheet = assetRoot + "BQ7/Sprites/SD/Map/map_picture";
    return sheetFramePoint(sheet + ".plist", sheet + ".png", "map.png", x / 2001.0f, 1.0f - y / 1637.0f);
}

// The pixels, every second one across and up, in the screen's middle clear of the interface's bars, that show
// the clouds transition's large cloud: every channel above 236, bluish white, not pure white.
inline int largeCloudPixels(const Picture& picture)
{
    int count = 0;
    for (int y = 180; y < picture.height - 180; y += 2) {
        for (int x = 100; x < picture.width - 100; x += 2) {
            const uint32_t pixel = pixelAt(picture, x, y);
            const int r = pixel >> 24, g = pixel >> 16 & 255, b = pixel >> 8 & 255;
            if (r >= 236 && g >= 240 && b >= 246 && b - r <= 16 && b < 255) ++count;
        }
    }
    return count;
}

} // namespace bqtest
