// engine::experimental::RenderTargetBase and its kinds: the colour and depth-stencil surfaces a frame buffer attaches.
#pragma once

#include "engine/foundation/Ref.h"

#include <GLES2/gl2.h>

namespace engine {

class Texture2D;

namespace experimental {

class RenderTargetBase : public Ref {
public:
    // A texture target is attached as a texture, every other kind as a renderbuffer.
    enum class Type : int {
        RENDER_BUFFER = 0,
        TEXTURE = 1,
    };

    ~RenderTargetBase() override = default;
    RenderTargetBase(const RenderTargetBase&) = delete;
    RenderTargetBase& operator=(const RenderTargetBase&) = delete;

    Type getType() const { return _type; }
    unsigned int getWidth() const { return _width; }
    unsigned int getHeight() const { return _height; }
    // The texture of a texture target; null for the other kinds.
    virtual Texture2D* getTexture() const { return nullptr; }
    // The renderbuffer's GL name; 0 for a texture target.
    virtual GLuint getBuffer() const { return 0; }

protected:
    explicit RenderTargetBase(Type type) : _type(type) {}

    Type _type;
    unsigned int _width = 0;
    unsigned int _height = 0;
};

// A colour target drawing into a texture.
class RenderTarget : public RenderTargetBase {
public:
    // Retains the texture; null when it is null.
    static RenderTarget* create(Texture2D* texture);

    ~RenderTarget() override;
    Texture2D* getTexture() const override { return _texture; }

private:
    RenderTarget() : RenderTargetBase(Type::TEXTURE) {}
    bool init(Texture2D* texture);

    Texture2D* _texture = nullptr;
};

// A colour target drawing into an RGBA4 renderbuffer (the colour format every ES 2 driver renders to).
class RenderTargetRenderBuffer : public RenderTargetBase {
public:
    // Null for an empty size.
    static RenderTargetRenderBuffer* create(unsigned int width, unsigned int height);

    ~RenderTargetRenderBuffer() override;
    GLuint getBuffer() const override { return _buffer; }

private:
    RenderTargetRenderBuffer() : RenderTargetBase(Type::RENDER_BUFFER) {}
    bool init(unsigned int width, unsigned int height);

    GLuint _buffer = 0;
};

// A packed 24-bit depth and 8-bit stencil renderbuffer, attached to both attachment points.
class RenderTargetDepthStencil : public RenderTargetBase {
public:
    // Null for an empty size.
    static RenderTargetDepthStencil* create(unsigned int width, unsigned int height);

    ~RenderTargetDepthStencil() override;
    GLuint getBuffer() const override { return _buffer; }

private:
    RenderTargetDepthStencil() : RenderTargetBase(Type::RENDER_BUFFER) {}
    bool init(unsigned int width, unsigned int height);

    GLuint _buffer = 0;
};

} // namespace experimental
} // namespace engine
