// engine::Device on Linux: SDL for the display, FreeType for text, the accelerometer layer for readings.
#include "engine/platform/Device.h"

#include "engine/platform/linux/ApplicationLinux.h"
#include "engine/platform/linux/ENAccelerometerDispatcher.h"
#include "engine/platform/linux/SDLLibrary.h"
#include "engine/platform/linux/SystemFontRenderer.h"

#include <cerrno>
#include <cstdlib>

namespace engine {

namespace {

// -1 until the first getDPI.
int s_dpi = -1;

// SDL when it has a display open (never loaded for that alone); null otherwise.
const SDLFunctions* sdlWithDisplay()
{
    const SDLFunctions* sdl = SDLLibrary::ifLoaded();
    return sdl != nullptr && sdl->WasInit(SDL_INIT_VIDEO) != 0 ? sdl : nullptr;
}

// The display's own figure, when SDL has a display open; 0 otherwise.
int displayDPI()
{
    const SDLFunctions* sdl = sdlWithDisplay();
    if (sdl == nullptr) return 0;
    float diagonal = 0.0f;
    if (sdl->GetDisplayDPI(0, &diagonal, nullptr, nullptr) != 0) return 0;
    return diagonal > 0.0f ? static_cast<int>(diagonal) : 0;
}

// Without a display: screen scale 1 times the base density of the device kind.
int defaultDPI()
{
    const float scale = 1.0f;
    const int base = ApplicationLinux::getDeviceIdiom() == ApplicationLinux::DeviceIdiom::PAD ? 132 : 163;
    return static_cast<int>(scale * static_cast<float>(base));
}

// $BQ_DPI when it is a whole number above 0, so a run can stand for a device of another density; else 0.
int dpiFromEnvironment()
{
    const char* text = std::getenv("BQ_DPI");
    if (text == nullptr || *text == '\0') return 0;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    return errno == 0 && *end == '\0' && value > 0 && value < 100000 ? static_cast<int>(value) : 0;
}

} // namespace

int Device::getDPI()
{
    if (const int given = dpiFromEnvironment(); given > 0) return given;
    if (s_dpi == -1) {
        const int measured = displayDPI();
        s_dpi = measured > 0 ? measured : defaultDPI();
    }
    return s_dpi;
}

void Device::setAccelerometerEnabled(bool isEnabled)
{
    ENAccelerometerDispatcher::sharedAccelerometerDispatcher()->setAccelerometerEnabled(isEnabled);
}

void Device::setAccelerometerInterval(float interval)
{
    ENAccelerometerDispatcher::sharedAccelerometerDispatcher()->setAccelerometerInterval(interval);
}

void Device::setKeepScreenOn(bool value)
{
    // Without a display there is no screen saver to hold off.
    const SDLFunctions* sdl = sdlWithDisplay();
    if (sdl == nullptr) return;
    if (value) {
        sdl->DisableScreenSaver();
    } else {
        sdl->EnableScreenSaver();
    }
}

Data Device::getTextureDataForText(const std::string& text, const FontDefinition& textDefinition, TextAlign align,
                                   int& width, int& height, bool& hasPremultipliedAlpha)
{
    Data result;
    if (!SystemFontRenderer::render(text, textDefinition, static_cast<int>(align), result, width, height)) return Data();
    hasPremultipliedAlpha = true;
    return result;
}

} // namespace engine
