/*
 * Keeps a single record, shared by all framebuffers, of the last full depth clear: noteClear fills
 * it from GL state, noteDrawing invalidates it, and holdsFarPlane checks it against the current
 * binding and depth range. Clearing a second framebuffer replaces what was known of the first.
 */
#include "engine/renderer/DepthClearRecord.h"

#include <GLES2/gl2.h>

namespace engine {

namespace {

struct Record {
    bool known = false;
    GLint framebuffer = 0;
    GLfloat depth = 0.0f;
};

Record s_record;

GLint boundFramebuffer()
{
    GLint binding = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    return binding;
}

} // namespace

void DepthClearRecord::noteClear()
{
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    // With depth writes off the clear left the depth buffer as it was.
    if (depthWrites == GL_FALSE) return;
    if (glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE) {
        s_record.known = false;
        return;
    }
    s_record.known = true;
    s_record.framebuffer = boundFramebuffer();
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &s_record.depth);
}

void DepthClearRecord::noteDrawing()
{
    s_record.known = false;
}

bool DepthClearRecord::holdsFarPlane()
{
    if (!s_record.known || s_record.framebuffer != boundFramebuffer()) return false;
    GLfloat range[2] = {0.0f, 0.0f};
    glGetFloatv(GL_DEPTH_RANGE, range);
    // The comparison is exact: a clear to 1.0 matches the default range of 0 to 1.
    return s_record.depth == range[1];
}

} // namespace engine
