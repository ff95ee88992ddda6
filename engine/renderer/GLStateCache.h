// engine::GL: the small GL helpers that keep the default render-state block in step with GL.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace engine {
namespace GL {

// {GL_ONE, GL_ZERO} disables blending; any other pair enables it with those factors. Always calls GL.
void blendFunc(GLenum source, GLenum destination);

// glEnableVertexAttribArray(i) for every set bit i, lowest first; never disables, keeps no cache.
void enableVertexAttribs(uint32_t flags);

} // namespace GL
} // namespace engine
