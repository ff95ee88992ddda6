/*
 * Manages framebuffer objects and the switching between them. Each instance joins a live set in
 * its constructor and leaves it in its destructor, and clearAllFBOs walks that set. Attaching a
 * target only stores it and marks the attachments dirty; the next applyFBO hands them to GL.
 * applyFBO and restoreFBO are used as a pair, with the earlier binding held in the object between
 * them. The default instance is found through a static pointer and wraps a framebuffer that this
 * class does not own.
 */
#include "engine/renderer/FrameBuffer.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/RenderBackend.h"
#include "engine/renderer/DepthClearRecord.h"
#include "engine/renderer/RenderTarget.h"
#include "engine/renderer/Texture2D.h"

#include <new>
#include <set>

namespace engine {
namespace experimental {

namespace {

// Every live frame buffer, in address order.
std::set<FrameBuffer*>& liveFrameBuffers()
{
    static std::set<FrameBuffer*> frameBuffers;
    return frameBuffers;
}

FrameBuffer* s_defaultFBO = nullptr;

GLint currentFramebufferBinding()
{
    GLint binding = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    return binding;
}

} // namespace

FrameBuffer* FrameBuffer::create(std::uint8_t fid, unsigned int width, unsigned int height)
{
    auto* frameBuffer = new (std::nothrow) FrameBuffer();
    if (frameBuffer == nullptr || !frameBuffer->init(fid, width, height)) {
        // The constructor had already put the failed object in the live set; its destructor takes
        // it out again.
        delete frameBuffer;
        return nullptr;
    }
    frameBuffer->autorelease();
    return frameBuffer;
}

FrameBuffer* FrameBuffer::getOrCreateDefaultFBO(GLView* view)
{
    if (s_defaultFBO != nullptr) return s_defaultFBO;
    auto* frameBuffer = new (std::nothrow) FrameBuffer();
    if (frameBuffer == nullptr || view == nullptr) {
        delete frameBuffer;
        return nullptr;
    }
    frameBuffer->_fbo = static_cast<GLuint>(currentFramebufferBinding());
    frameBuffer->autorelease();
    frameBuffer->_isDefault = true;
    // The static pointer holds no reference of its own, so a caller must retain the object to keep
    // it. Once it is destroyed the pointer is null again, and the next call wraps whatever
    // framebuffer is bound then.
    s_defaultFBO = frameBuffer;
    return frameBuffer;
}

void FrameBuffer::clearAllFBOs()
{
    for (FrameBuffer* frameBuffer : liveFrameBuffers()) frameBuffer->clearFBO();
}

FrameBuffer::FrameBuffer()
{
    liveFrameBuffers().insert(this);
}

FrameBuffer::~FrameBuffer()
{
    if (_rt != nullptr) _rt->release();
    if (_rtDepthStencil != nullptr) _rtDepthStencil->release();
    // The default one wraps the view's framebuffer (or a test harness's): deleting it would pull the
    // surface out from under its owner.
    if (!_isDefault && _fbo != 0) glDeleteFramebuffers(1, &_fbo);
    _fbo = 0;
    liveFrameBuffers().erase(this);
    if (s_defaultFBO == this) s_defaultFBO = nullptr;
}

bool FrameBuffer::init(std::uint8_t fid, unsigned int width, unsigned int height)
{
    _fid = fid;
    _width = width;
    _height = height;
    RenderBackend::generate(glGenFramebuffers, 1, &_fbo);
    return _fbo != 0;
}

void FrameBuffer::applyFBO()
{
    // Only one earlier binding is kept: a second applyFBO on the same object before restoreFBO
    // would overwrite it with this object's own framebuffer.
    _previousFBO = currentFramebufferBinding();
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    if (_fboBindingDirty && !_isDefault) attachTargets();
    // An incomplete framebuffer is left for the draw calls to fail on.
    glCheckFramebufferStatus(GL_FRAMEBUFFER);
}

void FrameBuffer::attachTargets()
{
    if (_rt != nullptr && _rt->getType() == RenderTargetBase::Type::TEXTURE) {
        Texture2D* texture = _rt->getTexture();
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               texture != nullptr ? texture->getName() : 0, 0);
    } else {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  _rt != nullptr ? _rt->getBuffer() : 0);
    }
    const GLuint depthStencil = _rtDepthStencil != nullptr ? _rtDepthStencil->getBuffer() : 0;
    // OpenGL ES 2.0 has no combined depth-stencil attachment point, so the one renderbuffer is
    // attached twice.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    _fboBindingDirty = false;
}

void FrameBuffer::restoreFBO()
{
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_previousFBO));
}

void FrameBuffer::clearFBO()
{
    applyFBO();
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    glClearDepthf(_clearDepth);
    glClearStencil(_clearStencil);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // This must come before restoreFBO, because the record reads the current binding and has to
    // see this framebuffer.
    DepthClearRecord::noteClear();
    restoreFBO();
}

void FrameBuffer::attachRenderTarget(RenderTargetBase* renderTarget)
{
    if (_isDefault) {
        log("FrameBuffer: the default frame buffer takes no render target");
        return;
    }
    if (renderTarget == _rt) return;
    // The new target is retained first in case the old one holds the last other reference to it.
    if (renderTarget != nullptr) renderTarget->retain();
    if (_rt != nullptr) _rt->release();
    _rt = renderTarget;
    _fboBindingDirty = true;
}

void FrameBuffer::attachDepthStencilTarget(RenderTargetDepthStencil* renderTarget)
{
    if (_isDefault) {
        log("FrameBuffer: the default frame buffer takes no render target");
        return;
    }
    if (renderTarget == _rtDepthStencil) return;
    if (renderTarget != nullptr) renderTarget->retain();
    if (_rtDepthStencil != nullptr) _rtDepthStencil->release();
    _rtDepthStencil = renderTarget;
    _fboBindingDirty = true;
}

} // namespace experimental
} // namespace engine
