// The least a program does to show a first frame: an EGL context on the surfaceless platform, one shader program, one
// flat-coloured quad in a 1024x768 offscreen target, read back. With --sprite the quad is textured and
// alpha-blended, as a sprite draws. The start-up benchmark times it against the game's.
#include "bench/RawGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstring>
#include <vector>

#ifndef EGL_PLATFORM_SURFACELESS_MESA
// Defined here only where eglext.h lacks the token, so the file builds with either kind of header.
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// Corners arrive already in clip space, so no matrix is needed. The attribute gets two floats and
// GL fills in z = 0 and w = 1.
const char* const kVertexShader = R"(
attribute vec4 a_position;
void main() { gl_Position = a_position; }
)";

const char* const kFragmentShader = R"(
precision mediump float;
void main() { gl_FragColor = vec4(1.0, 0.5, 0.0, 1.0); }
)";

const char* const kSpriteVertexShader = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main() { gl_Position = a_position; v_texCoord = a_texCoord; }
)";

const char* const kSpriteFragmentShader = R"(
precision mediump float;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() { gl_FragColor = texture2D(u_texture, v_texCoord); }
)";

} // namespace

int main(int argc, char** argv)
{
    // The marks cut the run into stretches: main to gl_view covers EGL, gl_view to program the
    // target and shaders, program to first_frame the draw and read-back.
    bench::traceMark("main");
    const bool sprite = argc > 1 && std::strcmp(argv[1], "--sprite") == 0;
    // An extension entry point need not be exported by the EGL library, so it is looked up at run
    // time.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) return 1;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return 1;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return 1;
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    // No config and no surface: drawing goes to a framebuffer object, so the context needs
    // neither.
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) return 1;
    bench::traceMark("gl_view");

    GLuint framebuffer = 0;
    GLuint colour = 0;
    if (!bench::createColourTarget(kWidth, kHeight, &framebuffer, &colour)) return 1;
    glViewport(0, 0, kWidth, kHeight);

    const GLuint vertex = bench::compileShader(GL_VERTEX_SHADER, sprite ? kSpriteVertexShader : kVertexShader);
    const GLuint fragment = bench::compileShader(GL_FRAGMENT_SHADER, sprite ? kSpriteFragmentShader : kFragmentShader);
    if (vertex == 0 || fragment == 0) return 1;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Locations take effect at link time, so they are bound before it. The flat program has no
    // a_texCoord, and GL ignores a binding for an absent name.
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_texCoord");
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) return 1;
    bench::traceMark("program");

    // Triangle-strip order: bottom left, bottom right, top left, top right. Half the clip range
    // puts the quad at x 256 to 768 and y 192 to 576, around the centre pixel tested below.
    const GLfloat corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    const GLfloat texCoords[] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program);
    glEnableVertexAttribArray(0);
    // With no array buffer bound this is a client-memory pointer, read at glDrawArrays, so corners
    // must live until then.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    if (sprite) {
        // A 2x2 orange texture, half transparent, blended over the clear colour.
        const GLubyte texels[16] = {255, 128, 0, 255, 255, 128, 0, 128, 255, 128, 0, 128, 255, 128, 0, 255};
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        // The default minifying filter wants mipmaps. With level 0 alone the texture would be
        // incomplete and sample as black.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    // Reading back waits for the draw, so the first_frame mark includes the rendering itself.
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    bench::traceMark("first_frame");
    // The centre must have been painted: otherwise nothing was drawn.
    const size_t centre = (static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2) * 4;
    // Red is 0 after the clear. The flat quad gives 255; the sprite's centre mixes the four alphas
    // to about 0.75, giving about 191. Both pass 64.
    const bool drawn = pixels[centre] > 64;
    std::printf("raw_egl_frame: %s\n", drawn ? "drawn" : "NOT DRAWN");

    // The context is released first, because destroying a current context is put off until it is
    // no longer current.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglTerminate(display);
    bench::traceMark("exit");
    return drawn ? 0 : 1;
}
