// engine::RenderState: the process-wide mirror of the fixed-function GL state, and the chained state of material passes.
#pragma once

#include "engine/foundation/Ref.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace engine {

class Texture2D;

class RenderState : public Ref {
public:
    // One bit per state that differs from its default.
    enum : int64_t {
        RS_BLEND = 0x1,
        RS_BLEND_FUNC = 0x2,
        RS_CULL_FACE = 0x4,
        RS_DEPTH_TEST = 0x8,
        RS_DEPTH_WRITE = 0x10,
        RS_DEPTH_FUNC = 0x20,
        RS_CULL_FACE_SIDE = 0x40,
        RS_FRONT_FACE = 0x800,
    };

    class StateBlock : public Ref {
    public:
        // Autoreleased block with the default values and no bits.
        static StateBlock* create();
        // The block mirroring the current GL state; null before initialize and after finalize.
        static StateBlock* getDefaultState();

        // Returns every state of the default block that is not in overrideBits to its default, GL included.
        static void restore(int64_t overrideBits);
        // Restores what this block does not override, then applies this block.
        void bind();
        // Applies this block's set states that differ from the default block's, then adds its bits there.
        void bindNoRestore();

        void setBlend(bool enabled);
        void setBlendSrc(GLenum source);
        void setBlendDst(GLenum destination);
        void setCullFace(bool enabled);
        void setCullFaceSide(GLenum side);
        void setFrontFace(GLenum winding);
        void setDepthTest(bool enabled);
        void setDepthWrite(bool enabled);
        void setDepthFunction(GLenum function);

        bool isBlend() const { return _blendEnabled; }
        GLenum getBlendSrc() const { return _blendSrc; }
        GLenum getBlendDst() const { return _blendDst; }
        bool isCullFace() const { return _cullFaceEnabled; }
        GLenum getCullFaceSide() const { return _cullFaceSide; }
        GLenum getFrontFace() const { return _frontFace; }
        bool isDepthTest() const { return _depthTestEnabled; }
        bool isDepthWrite() const { return _depthWriteEnabled; }
        GLenum getDepthFunction() const { return _depthFunction; }
        int64_t getBits() const { return _bits; }

        StateBlock() = default;
        ~StateBlock() override = default;
        StateBlock(const StateBlock&) = delete;
        StateBlock& operator=(const StateBlock&) = delete;

    private:
        friend class RenderState;

        void setBit(int64_t bit, bool on);
        void restoreBits(int64_t bits);
        void applyBits(StateBlock* target);

        bool _cullFaceEnabled = false;
        bool _depthTestEnabled = true;
        bool _depthWriteEnabled = false;
        GLenum _depthFunction = GL_LESS;
        bool _blendEnabled = true;
        GLenum _blendSrc = GL_ONE;
        GLenum _blendDst = GL_ZERO;
        GLenum _cullFaceSide = GL_BACK;
        GLenum _frontFace = GL_CCW;
        int64_t _bits = 0;
    };

    // Creates the default state block when there is none; the director calls it at start and restart.
    static void initialize();
    // Releases the default state block; the director's reset calls it.
    static void finalize();

    // Binds the pass's texture on unit 0, restores what the chain does not override, then applies the chain top-down.
    static void bind(RenderState* pass);

    ~RenderState() override;
    RenderState(const RenderState&) = delete;
    RenderState& operator=(const RenderState&) = delete;

    // Retained; may be null.
    void setStateBlock(StateBlock* block);
    StateBlock* getStateBlock() const { return _state; }
    // Not retained: a parent owns its children.
    void setParent(RenderState* parent) { _parent = parent; }
    RenderState* getParent() const { return _parent; }
    // Retained; may be null.
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return _texture; }

protected:
    RenderState() = default;

private:
    StateBlock* _state = nullptr;
    RenderState* _parent = nullptr;
    Texture2D* _texture = nullptr;
};

} // namespace engine
