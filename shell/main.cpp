// Entry point of the game. For now it proves the drawing stack: it opens a headless GL ES 2 context,
// clears it to a known colour, reads a pixel back and reports what it found.
#include "engine/platform/linux/HeadlessGLContext.h"

#include <GLES2/gl2.h>

#include <cstdio>

namespace {
constexpr const char* kVersion = "0.1.0";
}

int main() {
    std::printf("BQ7 %s\n", kVersion);
    engine::HeadlessGLContext gl;
    if (!gl.init(16, 16)) {
        std::printf("GL check failed: %s\n", gl.lastError().c_str());
        return 1;
    }
    glClearColor(0.0f, 128.0f / 255.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const uint32_t pixel = gl.readPixel(8, 8);
    const bool ok = pixel == 0x0080FFFFu;
    std::printf("GL: %s | %s | check pixel 0x%08X %s\n",
                reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), pixel, ok ? "ok" : "WRONG");
    std::fflush(stdout);
    return ok ? 0 : 1;
}
