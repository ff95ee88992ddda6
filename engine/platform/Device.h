// engine::Device: static queries and services of the device: screen density, keeping the screen awake,
// the accelerometer switches and rendering a text in a platform font into an RGBA bitmap.
#pragma once

#include "engine/foundation/Data.h"
#include "engine/ui/FontDefinition.h"

#include <string>

namespace engine {

class Device {
public:
    // Where a text sits inside its box: vertical position in the high nibble (1 top, 2 bottom,
    // 3 centre), horizontal position in the low nibble (1 left, 2 right, 3 centre).
    enum class TextAlign : int {
        CENTER = 0x33,
        TOP = 0x13,
        TOP_RIGHT = 0x12,
        RIGHT = 0x32,
        BOTTOM_RIGHT = 0x22,
        BOTTOM = 0x23,
        BOTTOM_LEFT = 0x21,
        LEFT = 0x31,
        TOP_LEFT = 0x11,
    };

    // Screen density in dots per inch; computed on the first call and cached.
    static int getDPI();
    // Starts or stops the accelerometer's readings, which reach the acceleration listeners as events.
    static void setAccelerometerEnabled(bool isEnabled);
    // Seconds between two accelerometer readings.
    static void setAccelerometerInterval(float interval);
    // True keeps the screen from dimming and locking.
    static void setKeepScreenOn(bool value);

    // The text in the definition's font (the system font when there is no font of that name) as
    // width x height RGBA8888 pixels, rows top to bottom. Empty on failure, and the out values are then
    // left untouched.
    static Data getTextureDataForText(const std::string& text, const FontDefinition& textDefinition,
                                      TextAlign align, int& width, int& height, bool& hasPremultipliedAlpha);

private:
    Device() = delete;
};

} // namespace engine
