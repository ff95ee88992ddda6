// engine::StencilStateManager: cuts a clipping node's children to its stencil shape, one stencil bit per nesting level.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace engine {

class StencilStateManager {
public:
    StencilStateManager() = default;

    // Render-time steps, in this order around the stencil's and the children's commands.
    // Takes the next stencil bit, saves the stencil and depth-write state and prepares to draw the stencil shape.
    void onBeforeVisit();
    // Restores depth writes and lets through only pixels inside this level and every enclosing one.
    void onAfterDrawStencil();
    // Puts back the saved stencil state and gives the bit back.
    void onAfterVisit();

    // Below 1.0 the owner draws its stencil with the alpha-test program.
    float getAlphaThreshold() const { return _alphaThreshold; }
    void setAlphaThreshold(float threshold) { _alphaThreshold = threshold; }
    // Inverted: the children show outside the stencil shape.
    bool isInverted() const { return _inverted; }
    void setInverted(bool inverted) { _inverted = inverted; }

    // The innermost open clipping level; -1 when no clipping is active.
    static int getCurrentStencilLayer();

private:
    // Draws a quad over the whole viewport through the current stencil function and operations.
    void drawFullScreenQuadClearStencil();
    void saveStencilState();
    void restoreStencilState();
    // A level beyond the stencil buffer's bits draws no stencil and clips nothing of its own.
    void refuseLevel(int layer, int stencilBits);

    float _alphaThreshold = 1.0f;
    bool _inverted = false;
    bool _currentStencilEnabled = false;
    GLuint _currentStencilWriteMask = ~0u;
    GLenum _currentStencilFunc = GL_ALWAYS;
    GLint _currentStencilRef = 0;
    GLuint _currentStencilValueMask = ~0u;
    GLenum _currentStencilFail = GL_KEEP;
    GLenum _currentStencilPassDepthFail = GL_KEEP;
    GLenum _currentStencilPassDepthPass = GL_KEEP;
    GLboolean _currentDepthWriteMask = GL_TRUE;
    // The bits of this level and of every enclosing one.
    GLuint _layerMask = 0;
    // Set while the open level has no stencil bit of its own.
    bool _refused = false;
    bool _refusalLogged = false;
};

} // namespace engine
