/*
 * Sets up GL for one draw and puts it back afterwards. bind applies the vertex attributes, then
 * the program with its uniforms, then the render state; the draw follows, and unbind ends it. The
 * program state is the pass's own or is looked up through technique, material and target node. A
 * pass retains its program state and attribute binding.
 */
#include "engine/renderer/Pass.h"

#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Material.h"
#include "engine/renderer/Technique.h"
#include "engine/renderer/VertexAttribBinding.h"
#include "engine/scene/Node.h"

#include <new>

namespace engine {

Pass* Pass::create(Technique* technique)
{
    return createWithGLProgramState(technique, nullptr);
}

Pass* Pass::createWithGLProgramState(Technique* technique, GLProgramState* programState)
{
    auto* pass = new (std::nothrow) Pass();
    if (pass == nullptr) return nullptr;
    pass->setParent(technique);
    pass->setGLProgramState(programState);
    pass->autorelease();
    return pass;
}

Pass::~Pass()
{
    if (_glProgramState != nullptr) _glProgramState->release();
    if (_vertexAttribBinding != nullptr) _vertexAttribBinding->release();
}

void Pass::setGLProgramState(GLProgramState* programState)
{
    if (programState == _glProgramState) return;
    // Retains the new state before releasing the old, in case the old one holds the last other
    // reference to it.
    if (programState != nullptr) programState->retain();
    if (_glProgramState != nullptr) _glProgramState->release();
    _glProgramState = programState;
}

void Pass::setVertexAttribBinding(VertexAttribBinding* binding)
{
    if (binding == _vertexAttribBinding) return;
    if (binding != nullptr) binding->retain();
    if (_vertexAttribBinding != nullptr) _vertexAttribBinding->release();
    _vertexAttribBinding = binding;
}

Technique* Pass::getTechnique() const
{
    // The cast relies on the parent being a technique, as the create functions set it.
    return static_cast<Technique*>(getParent());
}

GLProgramState* Pass::programStateToUse() const
{
    // Looked up on each bind, so a changed target or node program state takes effect at the next
    // draw. A missing link gives null, and bind then leaves the current program alone.
    if (_glProgramState != nullptr) return _glProgramState;
    const Technique* technique = getTechnique();
    const Material* material = technique != nullptr ? technique->getMaterial() : nullptr;
    const Node* target = material != nullptr ? material->getTarget() : nullptr;
    return target != nullptr ? target->getGLProgramState() : nullptr;
}

void Pass::bind(const Mat4& modelView)
{
    bind(modelView, true);
}

void Pass::bind(const Mat4& modelView, bool bindAttributes)
{
    if (bindAttributes && _vertexAttribBinding != nullptr) _vertexAttribBinding->bind();
    if (GLProgramState* state = programStateToUse()) {
        state->applyGLProgram(modelView);
        state->applyUniforms();
    }
    RenderState::bind(this);
}

void Pass::unbind()
{
    RenderState::StateBlock::restore(0);
    if (_vertexAttribBinding != nullptr) _vertexAttribBinding->unbind();
}

} // namespace engine
