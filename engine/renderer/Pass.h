// engine::Pass: one drawing pass of a material's technique, with its program state and render state.
#pragma once

#include "engine/renderer/RenderState.h"

namespace engine {

class GLProgramState;
class Mat4;
class Technique;
class VertexAttribBinding;

class Pass : public RenderState {
public:
    // Autoreleased pass of the technique (not retained: the technique owns its passes), without a program state.
    static Pass* create(Technique* technique);
    // The same with its own program state (retained).
    static Pass* createWithGLProgramState(Technique* technique, GLProgramState* programState);

    ~Pass() override;
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    // Binds the vertex attribute binding (if any), the program with its uniforms, and the render-state chain.
    void bind(const Mat4& modelView);
    // The same; the vertex attribute binding is bound only when bindAttributes is set.
    void bind(const Mat4& modelView, bool bindAttributes);
    // Restores the default render state and unbinds the vertex attribute binding.
    void unbind();

    // The pass's own program state; null when it draws with its material's node's.
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    void setGLProgramState(GLProgramState* programState);
    VertexAttribBinding* getVertexAttribBinding() const { return _vertexAttribBinding; }
    void setVertexAttribBinding(VertexAttribBinding* binding);
    Technique* getTechnique() const;

private:
    Pass() = default;
    // The pass's own program state, else the program state of the node its material belongs to.
    GLProgramState* programStateToUse() const;

    GLProgramState* _glProgramState = nullptr;
    VertexAttribBinding* _vertexAttribBinding = nullptr;
};

} // namespace engine
