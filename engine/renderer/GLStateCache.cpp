/*
 * Issues blend and vertex-attribute calls straight to GL; the blend helper then records its change
 * in the default state block, if there is one.
 */
#include "engine/renderer/GLStateCache.h"

#include "engine/renderer/RenderState.h"

namespace engine {
namespace GL {

void blendFunc(GLenum source, GLenum destination)
{
    RenderState::StateBlock* defaults = RenderState::StateBlock::getDefaultState();
    if (source == GL_ONE && destination == GL_ZERO) {
        glDisable(GL_BLEND);
        // The factors in the block stay as they were.
        if (defaults != nullptr) defaults->setBlend(false);
        return;
    }
    glEnable(GL_BLEND);
    glBlendFunc(source, destination);
    if (defaults == nullptr) return;
    defaults->setBlend(true);
    defaults->setBlendSrc(source);
    defaults->setBlendDst(destination);
}

void enableVertexAttribs(uint32_t flags)
{
    // Stops once no set bit remains: flags 0b101 enable arrays 0 and 2, and zero makes no call.
    for (GLuint index = 0; flags != 0; ++index, flags >>= 1) {
        if (flags & 1u) glEnableVertexAttribArray(index);
    }
}

} // namespace GL
} // namespace engine
