// engine::RenderBackend: what the renderer draws through: the GL library, or nothing at all, for runs whose
// frames nobody sees or reads.
//
// With the null back end no GL context is made, so nothing is compiled, uploaded or drawn. Objects (textures,
// buffers, programs) still get names, from here, so that the code keeping them behaves as with GL; image sizes
// come from the files' headers. The few GL calls left (state settings around a frame) find no current context and
// reach the GL library's no-op dispatch.
#pragma once

#include <GLES2/gl2.h>

namespace engine {

class RenderBackend {
public:
    enum class Kind { GL, Null };

    // Process-wide: chosen before the GL view is made, and kept until it has gone.
    static void set(Kind kind);
    static Kind get();
    static bool isNull() { return get() == Kind::Null; }

    // `count` new names from the GL generator (glGenTextures, glGenBuffers, ...), or, with the null back end,
    // from its own count (the generator may then be null).
    static void generate(void (*generator)(GLsizei, GLuint*), GLsizei count, GLuint* names);
};

} // namespace engine
