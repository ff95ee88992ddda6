#include "tests/support/GLTest.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstring>

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

namespace {

using bqtest::rgba;

class HeadlessGLContextTest : public bqtest::GLTest {};

TEST_F(HeadlessGLContextTest, ReportsAnES2OrLaterContext) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    // Mesa answers an ES 2 request with a later ES version: check the prefix only.
    EXPECT_EQ(std::strncmp(version, "OpenGL ES ", 10), 0) << version;
    GLint depth = 0, stencil = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_GE(depth, 24);
    EXPECT_GE(stencil, 8);
}

TEST_F(HeadlessGLContextTest, ClearsAndDrawsATriangleThatReadsBack) {
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    std::string error;
    unsigned int program = bqtest::buildProgram(
        "attribute vec2 a_position;\n"
        "void main() { gl_Position = vec4(a_position, 0.0, 1.0); }\n",
        "precision mediump float;\n"
        "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n",
        &error);
    ASSERT_NE(program, 0u) << error;
    glUseProgram(program);

    // Lower-left half of the framebuffer: below the diagonal from (-1, 1) to (1, -1).
    const float vertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f};
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glFinish();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_EQ(pixel(5, 5), rgba(255, 0, 0));           // inside, near the right angle
    EXPECT_EQ(pixel(10, 40), rgba(255, 0, 0));         // inside, left edge region
    EXPECT_EQ(pixel(58, 58), rgba(0, 0, 255));         // outside, top-right corner
    EXPECT_EQ(pixel(kWidth - 1, kHeight - 1), rgba(0, 0, 255));

    auto all = gl().readPixels();
    ASSERT_EQ(all.size(), static_cast<size_t>(kWidth * kHeight * 4));
    size_t red = 0;
    for (size_t i = 0; i < all.size(); i += 4) red += (all[i] == 255 && all[i + 2] == 0);
    // Half the pixels, less the diagonal's share.
    EXPECT_GT(red, static_cast<size_t>(kWidth * kHeight / 2 - kWidth));
    EXPECT_LT(red, static_cast<size_t>(kWidth * kHeight / 2 + kWidth));
    glDeleteProgram(program);
}

// The display outlives the context: a process's GL tests each make a context, and setting the driver up again
// for each cost more than most tests. An EGL display answers queries only while it is initialised.
TEST(HeadlessGLContextInit, LeavesTheDisplayInitialisedForTheNextContext) {
    {
        engine::HeadlessGLContext gl;
        ASSERT_TRUE(gl.init(16, 16)) << gl.lastError();
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    ASSERT_NE(getPlatformDisplay, nullptr);
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    ASSERT_NE(display, EGL_NO_DISPLAY);
    EXPECT_NE(eglQueryString(display, EGL_VENDOR), nullptr) << "the display was terminated";
    engine::HeadlessGLContext again;
    EXPECT_TRUE(again.init(16, 16)) << again.lastError();
}

TEST(HeadlessGLContextInit, RejectsAnEmptyFramebuffer) {
    engine::HeadlessGLContext gl;
    EXPECT_FALSE(gl.init(0, 16));
    EXPECT_FALSE(gl.isValid());
    EXPECT_FALSE(gl.lastError().empty());
}

} // namespace
