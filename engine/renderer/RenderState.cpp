/*
 * Keeps one process-wide default block as a mirror of the blend, cull, front-face and depth state,
 * so that applying a block can skip states that already hold its values. Setters on a block record
 * a value and a bit telling whether it differs from the default. Binding a pass gathers the bits
 * of its parent chain, returns other changed states to their defaults, then applies the blocks
 * from the top ancestor down. Until initialize has run, blocks send nothing to GL.
 */
#include "engine/renderer/RenderState.h"

#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture2D.h"

#include <vector>

namespace engine {

namespace {
RenderState::StateBlock* s_defaultState = nullptr;

void enableOrDisable(GLenum capability, bool enabled)
{
    if (enabled) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}
} // namespace

RenderState::StateBlock* RenderState::StateBlock::create()
{
    return createAutoreleased<StateBlock>();
}

RenderState::StateBlock* RenderState::StateBlock::getDefaultState()
{
    return s_defaultState;
}

void RenderState::initialize()
{
    if (s_defaultState != nullptr) return;
    // create returns an autoreleased block, so the retain below is what keeps it alive. No GL call
    // is made here: the new mirror takes for granted that blending and depth test are on, and
    // culling and depth writes off.
    s_defaultState = StateBlock::create();
    if (s_defaultState != nullptr) s_defaultState->retain();
}

void RenderState::finalize()
{
    if (s_defaultState != nullptr) s_defaultState->release();
    // With the pointer cleared, restore and bindNoRestore do nothing, and a later initialize can
    // create a new block.
    s_defaultState = nullptr;
}

RenderState::~RenderState()
{
    if (_state != nullptr) _state->release();
    if (_texture != nullptr) _texture->release();
}

void RenderState::setStateBlock(StateBlock* block)
{
    if (block == _state) return;
    if (block != nullptr) block->retain();
    if (_state != nullptr) _state->release();
    _state = block;
}

void RenderState::setTexture(Texture2D* texture)
{
    if (texture == _texture) return;
    if (texture != nullptr) texture->retain();
    if (_texture != nullptr) _texture->release();
    _texture = texture;
}

void RenderState::bind(RenderState* pass)
{
    if (pass == nullptr) return;
    // Only the pass's own texture is bound; textures set on its ancestors are not looked at.
    if (pass->_texture != nullptr) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, pass->_texture->getName());
    }
    // The chain from the pass up to the top-most ancestor.
    std::vector<RenderState*> chain;
    // Union of the chain's bits: depth write (0x10) in the pass and cull face (0x4) in its parent
    // give 0x14. restore then leaves both alone rather than resetting values that are about to be
    // applied.
    int64_t overrideBits = 0;
    for (RenderState* state = pass; state != nullptr; state = state->_parent) {
        chain.push_back(state);
        if (state->_state != nullptr) overrideBits |= state->_state->_bits;
    }
    StateBlock::restore(overrideBits);
    // Top-most first, so a child's values win.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if ((*it)->_state != nullptr) (*it)->_state->bindNoRestore();
    }
}

void RenderState::StateBlock::setBit(int64_t bit, bool on)
{
    if (on) {
        _bits |= bit;
    } else {
        _bits &= ~bit;
    }
}

void RenderState::StateBlock::setBlend(bool enabled)
{
    // Setters make no GL call. Blending is on by default, so the bit marks it as off: false sets
    // 0x1, while true clears it and the block no longer overrides blending.
    _blendEnabled = enabled;
    setBit(RS_BLEND, !enabled);
}

void RenderState::StateBlock::setBlendSrc(GLenum source)
{
    _blendSrc = source;
    // Source and destination share one bit, so both setters test the pair. Going back to GL_ONE
    // clears the bit only if the destination is GL_ZERO as well.
    setBit(RS_BLEND_FUNC, _blendSrc != GL_ONE || _blendDst != GL_ZERO);
}

void RenderState::StateBlock::setBlendDst(GLenum destination)
{
    _blendDst = destination;
    setBit(RS_BLEND_FUNC, _blendSrc != GL_ONE || _blendDst != GL_ZERO);
}

void RenderState::StateBlock::setCullFace(bool enabled)
{
    _cullFaceEnabled = enabled;
    setBit(RS_CULL_FACE, enabled);
}

void RenderState::StateBlock::setCullFaceSide(GLenum side)
{
    _cullFaceSide = side;
    setBit(RS_CULL_FACE_SIDE, side != GL_BACK);
}

void RenderState::StateBlock::setFrontFace(GLenum winding)
{
    _frontFace = winding;
    setBit(RS_FRONT_FACE, winding != GL_CCW);
}

void RenderState::StateBlock::setDepthTest(bool enabled)
{
    _depthTestEnabled = enabled;
    setBit(RS_DEPTH_TEST, !enabled);
}

void RenderState::StateBlock::setDepthWrite(bool enabled)
{
    _depthWriteEnabled = enabled;
    setBit(RS_DEPTH_WRITE, enabled);
}

void RenderState::StateBlock::setDepthFunction(GLenum function)
{
    _depthFunction = function;
    setBit(RS_DEPTH_FUNC, function != GL_LESS);
}

void RenderState::StateBlock::restore(int64_t overrideBits)
{
    StateBlock* defaults = s_defaultState;
    if (defaults == nullptr) return;
    // With default bits 0x11 and overrideBits 0x1 the result is 0x10: depth write gets reset,
    // blending is left to the block that overrides it. Zero means there is nothing to reset.
    if ((defaults->_bits & ~overrideBits) == 0) return;
    defaults->restoreBits(overrideBits);
}

// Runs on the default block; each test sees the bits as the earlier steps left them.
void RenderState::StateBlock::restoreBits(int64_t overrideBits)
{
    // A state is reset when an earlier block changed it and no coming block overrides it.
    auto pending = [&](int64_t bit) { return (_bits & bit) != 0 && (overrideBits & bit) == 0; };
    if (pending(RS_BLEND)) {
        glEnable(GL_BLEND);
        // GL call, bit and mirrored value must change together. A stale value here would make
        // applyBits skip a call that is needed, or issue one that is not.
        _bits &= ~RS_BLEND;
        _blendEnabled = true;
    }
    if (pending(RS_BLEND_FUNC)) {
        GL::blendFunc(GL_ONE, GL_ZERO);
        _bits &= ~RS_BLEND_FUNC;
        _blendSrc = GL_ONE;
        _blendDst = GL_ZERO;
    }
    if (pending(RS_CULL_FACE)) {
        glDisable(GL_CULL_FACE);
        _bits &= ~RS_CULL_FACE;
        _cullFaceEnabled = false;
    }
    if (pending(RS_CULL_FACE_SIDE)) {
        glCullFace(GL_BACK);
        _bits &= ~RS_CULL_FACE_SIDE;
        _cullFaceSide = GL_BACK;
    }
    if (pending(RS_FRONT_FACE)) {
        glFrontFace(GL_CCW);
        _bits &= ~RS_FRONT_FACE;
        _frontFace = GL_CCW;
    }
    if (pending(RS_DEPTH_TEST)) {
        glEnable(GL_DEPTH_TEST);
        _bits &= ~RS_DEPTH_TEST;
        _depthTestEnabled = true;
    }
    if (pending(RS_DEPTH_WRITE)) {
        glDepthMask(GL_FALSE);
        _bits &= ~RS_DEPTH_WRITE;
        _depthWriteEnabled = false;
    }
    if (pending(RS_DEPTH_FUNC)) {
        glDepthFunc(GL_LESS);
        _bits &= ~RS_DEPTH_FUNC;
        _depthFunction = GL_LESS;
    }
}

void RenderState::StateBlock::bind()
{
    // Passing its own bits spares the states this block sets from being reset first and then set
    // again.
    restore(_bits);
    bindNoRestore();
}

void RenderState::StateBlock::bindNoRestore()
{
    if (s_defaultState == nullptr) return;
    applyBits(s_defaultState);
}

// Issues GL only where this block's value differs from the mirrored one in the target (the default block).
void RenderState::StateBlock::applyBits(StateBlock* target)
{
    if ((_bits & RS_BLEND) && _blendEnabled != target->_blendEnabled) {
        enableOrDisable(GL_BLEND, _blendEnabled);
        target->_blendEnabled = _blendEnabled;
    }
    // One GL call sets both factors, so a difference in either sends the pair and updates both
    // mirrored values.
    if ((_bits & RS_BLEND_FUNC) && (_blendSrc != target->_blendSrc || _blendDst != target->_blendDst)) {
        GL::blendFunc(_blendSrc, _blendDst);
        target->_blendSrc = _blendSrc;
        target->_blendDst = _blendDst;
    }
    if ((_bits & RS_CULL_FACE) && _cullFaceEnabled != target->_cullFaceEnabled) {
        enableOrDisable(GL_CULL_FACE, _cullFaceEnabled);
        target->_cullFaceEnabled = _cullFaceEnabled;
    }
    if ((_bits & RS_CULL_FACE_SIDE) && _cullFaceSide != target->_cullFaceSide) {
        glCullFace(_cullFaceSide);
        target->_cullFaceSide = _cullFaceSide;
    }
    if ((_bits & RS_FRONT_FACE) && _frontFace != target->_frontFace) {
        glFrontFace(_frontFace);
        target->_frontFace = _frontFace;
    }
    if ((_bits & RS_DEPTH_TEST) && _depthTestEnabled != target->_depthTestEnabled) {
        enableOrDisable(GL_DEPTH_TEST, _depthTestEnabled);
        target->_depthTestEnabled = _depthTestEnabled;
    }
    if ((_bits & RS_DEPTH_WRITE) && _depthWriteEnabled != target->_depthWriteEnabled) {
        glDepthMask(_depthWriteEnabled ? GL_TRUE : GL_FALSE);
        target->_depthWriteEnabled = _depthWriteEnabled;
    }
    if ((_bits & RS_DEPTH_FUNC) && _depthFunction != target->_depthFunction) {
        glDepthFunc(_depthFunction);
        target->_depthFunction = _depthFunction;
    }
    // Bits are added even where the values matched and no GL call was made, so that a later
    // restore knows which states to reset. They are never removed here; restoreBits does that.
    target->_bits |= _bits;
}

} // namespace engine
