// engine::FontDefinition and the text alignments: how a text is to be placed and styled inside its box.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/foundation/Geometry.h"

#include <cstdint>
#include <string>

namespace engine {

enum class TextHAlignment : int {
    LEFT = 0,
    CENTER = 1,
    RIGHT = 2,
};

enum class TextVAlignment : int {
    TOP = 0,
    CENTER = 1,
    BOTTOM = 2,
};

// A system-font text as the text-to-bitmap service takes it.
struct FontDefinition {
    std::string _fontName;
    int _fontSize = 0;
    TextHAlignment _alignment = TextHAlignment::CENTER;
    TextVAlignment _vertAlignment = TextVAlignment::TOP;
    // Zero means unbounded.
    Size _dimensions;
    RGBByteColor _fontFillColor = RGBByteColor::WHITE;
    std::uint8_t _fontAlpha = 255;
    bool _shadowEnabled = false;
    Size _shadowOffset;
    float _shadowBlur = 0.0f;
    float _shadowOpacity = 0.0f;
    bool _strokeEnabled = false;
    RGBByteColor _strokeColor = RGBByteColor::BLACK;
    std::uint8_t _strokeAlpha = 255;
    float _strokeSize = 0.0f;
    bool _enableWrap = true;
    // 0 = none; the values of Label::Overflow.
    int _overflow = 0;
};

} // namespace engine
