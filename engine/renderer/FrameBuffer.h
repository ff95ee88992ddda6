// engine::experimental::FrameBuffer: a GL framebuffer object with its render targets, and the default one
// that stands for the surface the engine draws into.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/foundation/Ref.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace engine {

class GLView;

namespace experimental {

class RenderTargetBase;
class RenderTargetDepthStencil;

// A rectangle as fractions of a frame buffer, or in window pixels for the default viewport.
struct Viewport {
    Viewport() = default;
    Viewport(float left, float bottom, float width, float height)
        : _left(left), _bottom(bottom), _width(width), _height(height)
    {
    }

    float _left = 0.0f;
    float _bottom = 0.0f;
    float _width = 1.0f;
    float _height = 1.0f;
};

class FrameBuffer : public Ref {
public:
    // A new framebuffer object of that id and size, with no targets yet; null when GL gives no object.
    static FrameBuffer* create(std::uint8_t fid, unsigned int width, unsigned int height);
    // Wraps the framebuffer bound at the first call (the view's); the same object afterwards. Null without a view.
    static FrameBuffer* getOrCreateDefaultFBO(GLView* view);
    // Clears every live frame buffer, in address order, leaving the binding as it was.
    static void clearAllFBOs();

    // Releases the targets; deletes the framebuffer object unless it is the default one, which is not ours.
    ~FrameBuffer() override;
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    // Binds this frame buffer, remembering the binding found; attaches the targets once after they change.
    void applyFBO();
    // Binds the framebuffer found by the last applyFBO.
    void restoreFBO();
    // Clears colour, depth and stencil to this buffer's clear values.
    void clearFBO();

    // Retains the colour target; ignored (logged) on the default frame buffer.
    void attachRenderTarget(RenderTargetBase* renderTarget);
    // Retains the depth-stencil target; ignored (logged) on the default frame buffer.
    void attachDepthStencilTarget(RenderTargetDepthStencil* renderTarget);
    RenderTargetBase* getRenderTarget() const { return _rt; }
    RenderTargetDepthStencil* getDepthStencilTarget() const { return _rtDepthStencil; }

    GLuint getFBO() const { return _fbo; }
    std::uint8_t getFID() const { return _fid; }
    // The size camera viewport fractions apply to; 0 x 0 for the default frame buffer.
    unsigned int getWidth() const { return _width; }
    unsigned int getHeight() const { return _height; }
    bool isDefaultFBO() const { return _isDefault; }
    const RGBAFloatColor& getClearColor() const { return _clearColor; }
    float getClearDepth() const { return _clearDepth; }
    std::int8_t getClearStencil() const { return _clearStencil; }

private:
    // Joins the set of live frame buffers.
    FrameBuffer();
    bool init(std::uint8_t fid, unsigned int width, unsigned int height);
    void attachTargets();

    GLuint _fbo = 0;
    GLint _previousFBO = 0;
    bool _fboBindingDirty = true;
    std::uint8_t _fid = 0;
    RGBAFloatColor _clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    float _clearDepth = 1.0f;
    std::int8_t _clearStencil = 0;
    unsigned int _width = 0;
    unsigned int _height = 0;
    RenderTargetBase* _rt = nullptr;
    RenderTargetDepthStencil* _rtDepthStencil = nullptr;
    bool _isDefault = false;
};

} // namespace experimental
} // namespace engine
