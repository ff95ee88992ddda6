// Entry point of the game. For now it proves the drawing stack: it opens a headless GL ES 2 context,
// clears it to a known colour, reads a pixel back and reports what it found.
#include "engine/foundation/EngineVersion.h"
#include "engine/foundation/Log.h"
#include "engine/platform/linux/HeadlessGLContext.h"

#include <GLES2/gl2.h>

namespace {
constexpr const char* kVersion = "0.1.0";
}

int main() {
    engine::log("BQ7 %s (%s)", kVersion, engine::engineVersion());
    engine::HeadlessGLContext gl;
    if (!gl.init(16, 16)) {
        engine::log("GL check failed: %s", gl.lastError().c_str());
        return 1;
    }
    glClearColor(0.0f, 128.0f / 255.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const uint32_t pixel = gl.readPixel(8, 8);
    const bool ok = pixel == 0x0080FFFFu;
    engine::log("GL: %s | %s | check pixel 0x%08X %s",
                reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), pixel, ok ? "ok" : "WRONG");
    return ok ? 0 : 1;
}
