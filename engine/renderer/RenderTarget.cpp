/*
 * Wraps what a frame buffer can draw into: an existing texture, a colour renderbuffer or a
 * combined depth and stencil renderbuffer. Each create allocates, runs init and returns an
 * autoreleased object, or null on failure, so a caller that keeps the target must retain it. The
 * texture is shared by reference count, while a renderbuffer belongs to its target and is deleted
 * with it.
 */
#include "engine/renderer/RenderTarget.h"

#include "engine/foundation/RenderBackend.h"
#include "engine/renderer/Texture2D.h"

#include <GLES2/gl2ext.h>

#include <new>

namespace engine {
namespace experimental {

namespace {

// Leaves the previous renderbuffer binding in place: frame buffers bind their own when they attach.
GLuint makeRenderbuffer(GLenum format, unsigned int width, unsigned int height)
{
    GLint previous = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    // Starts at 0, so a name that was never generated reaches init as 0 and makes it fail.
    GLuint buffer = 0;
    RenderBackend::generate(glGenRenderbuffers, 1, &buffer);
    glBindRenderbuffer(GL_RENDERBUFFER, buffer);
    glRenderbufferStorage(GL_RENDERBUFFER, format, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
    return buffer;
}

} // namespace

RenderTarget* RenderTarget::create(Texture2D* texture)
{
    auto* target = new (std::nothrow) RenderTarget();
    if (target == nullptr || !target->init(texture)) {
        // Serves both failures: deleting null does nothing, and a target whose init failed is
        // destroyed here, before it reaches the autorelease pool.
        delete target;
        return nullptr;
    }
    target->autorelease();
    return target;
}

RenderTarget::~RenderTarget()
{
    if (_texture != nullptr) _texture->release();
}

bool RenderTarget::init(Texture2D* texture)
{
    if (texture == nullptr) return false;
    // Balanced by the release in the destructor.
    texture->retain();
    _texture = texture;
    _width = static_cast<unsigned int>(texture->getPixelsWide());
    _height = static_cast<unsigned int>(texture->getPixelsHigh());
    return true;
}

RenderTargetRenderBuffer* RenderTargetRenderBuffer::create(unsigned int width, unsigned int height)
{
    auto* target = new (std::nothrow) RenderTargetRenderBuffer();
    if (target == nullptr || !target->init(width, height)) {
        delete target;
        return nullptr;
    }
    target->autorelease();
    return target;
}

RenderTargetRenderBuffer::~RenderTargetRenderBuffer()
{
    if (_buffer != 0) glDeleteRenderbuffers(1, &_buffer);
}

bool RenderTargetRenderBuffer::init(unsigned int width, unsigned int height)
{
    // Rejected before any GL name exists, so a failed init leaves nothing to delete.
    if (width == 0 || height == 0) return false;
    _width = width;
    _height = height;
    _buffer = makeRenderbuffer(GL_RGBA4, width, height);
    return _buffer != 0;
}

RenderTargetDepthStencil* RenderTargetDepthStencil::create(unsigned int width, unsigned int height)
{
    auto* target = new (std::nothrow) RenderTargetDepthStencil();
    if (target == nullptr || !target->init(width, height)) {
        delete target;
        return nullptr;
    }
    target->autorelease();
    return target;
}

RenderTargetDepthStencil::~RenderTargetDepthStencil()
{
    if (_buffer != 0) glDeleteRenderbuffers(1, &_buffer);
}

bool RenderTargetDepthStencil::init(unsigned int width, unsigned int height)
{
    if (width == 0 || height == 0) return false;
    _width = width;
    _height = height;
    // Depth (24 bits) and stencil (8 bits) share this one buffer. In GLES2 the format comes from
    // an extension, so the driver must support it.
    _buffer = makeRenderbuffer(GL_DEPTH24_STENCIL8_OES, width, height);
    return _buffer != 0;
}

} // namespace experimental
} // namespace engine
