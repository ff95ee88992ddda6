// Plain GL ES 2 helpers for the benchmarks' raw baselines: a compiled shader and a colour-only target.
#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstdlib>
#include <time.h>

namespace bench {

// A mark in the timing trace that BQ_TIMING_TRACE names, in the engine's format: the name, the monotonic clock
// and the process's processor time in milliseconds.
inline void traceMark(const char* name)
{
    static std::FILE* file = [] {
        const char* path = std::getenv("BQ_TIMING_TRACE");
        return path != nullptr && *path != '\0' ? std::fopen(path, "a") : nullptr;
    }();
    if (file == nullptr) return;
    timespec wall{};
    timespec cpu{};
    clock_gettime(CLOCK_MONOTONIC, &wall);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::fprintf(file, "%s %.3f %.3f 0.000 0.000 \n", name, wall.tv_sec * 1000.0 + wall.tv_nsec / 1e6,
                 cpu.tv_sec * 1000.0 + cpu.tv_nsec / 1e6);
    std::fflush(file);
}

// The compiled shader, or 0 (with the compiler's log on standard error).
inline GLuint compileShader(GLenum kind, const char* source)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        std::fprintf(stderr, "shader does not compile: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Binds a new framebuffer with one RGBA8 colour renderbuffer of the size (no depth or stencil); false when
// GL finds it incomplete.
inline bool createColourTarget(int width, int height, GLuint* framebuffer, GLuint* colour)
{
    glGenFramebuffers(1, framebuffer);
    glGenRenderbuffers(1, colour);
    glBindRenderbuffer(GL_RENDERBUFFER, *colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, *framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, *colour);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

} // namespace bench
