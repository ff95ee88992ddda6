// engine::NinePatchImageParser: reads the cap insets that a ".9.png" image marks in its one-pixel border.
#pragma once

#include "engine/foundation/Geometry.h"

#include <cstdint>
#include <string>

namespace engine {

class Image;

class NinePatchImageParser {
public:
    // True when the name is longer than 6 characters and ends exactly in ".9.png".
    static bool isNinePatchImage(const std::string& filePath);

    NinePatchImageParser() = default;
    // The image is not retained; frame is in pixels inside it; rotated frames are stored a quarter turn.
    NinePatchImageParser(Image* image, const Rect& frame, bool rotated);
    virtual ~NinePatchImageParser() = default;

    // Replaces the image, the frame and the rotated flag.
    void setSpriteFrameInfo(Image* image, const Rect& frame, bool rotated);

    // The marked cap insets in points; zero on an axis whose marker line has no opaque run.
    Rect parseCapInset() const;

private:
    // The opaque run along a marker line: its first index and the index just past it (0 when it never ends).
    struct Run {
        int start = 0;
        int end = 0;
    };

    Run parseHorizontalMargin() const;
    Run parseVerticalMargin() const;
    // Alpha of a pixel; 0 outside the image or for formats without alpha.
    int alphaAt(int64_t x, int64_t y) const;

    Image* _image = nullptr;
    Rect _imageFrame;
    bool _isRotated = false;
};

} // namespace engine
