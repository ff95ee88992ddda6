// Test fixture with a current headless GL ES 2 context drawing into an offscreen framebuffer.
#pragma once

#include "engine/platform/linux/HeadlessGLContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace bqtest {

// Packs bytes as the context's readPixel answers them: 0xRRGGBBAA.
constexpr uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return (uint32_t(r) << 24) | (uint32_t(g) << 16) | (uint32_t(b) << 8) | a;
}

// Compiles and links a program from two sources; 0 on failure (the log goes into *error).
unsigned int buildProgram(const char* vertexSource, const char* fragmentSource, std::string* error);

// The source text GL holds for the program's shader of that stage (deleted shaders stay attached);
// "<no shader>" when it has none.
std::string attachedSource(unsigned int program, unsigned int stage);

// What the engine's singletons keep of the current context (the director with its scene, view and renderer,
// programs, frames) goes while the context is current, so the next test of the process starts as in a fresh one.
void endDirectorAndDropGLCaches();

class GLTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 64;

    void SetUp() override;
    void TearDown() override;

    // 0xRRGGBBAA of the pixel at (x, y), origin bottom-left.
    uint32_t pixel(int x, int y) { return _gl.readPixel(x, y); }
    engine::HeadlessGLContext& gl() { return _gl; }

private:
    engine::HeadlessGLContext _gl;
};

} // namespace bqtest
