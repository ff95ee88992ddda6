/*
 * Gives each nested clipping level one stencil bit. The shape drawn between onBeforeVisit and
 * onAfterDrawStencil marks that bit, and what is drawn from then until onAfterVisit passes only
 * where this level's bit and those of the enclosing levels are set. The nesting depth is one
 * counter shared by all instances, so the three calls must come in that order and nest strictly.
 * The GL state found on entry is kept in the instance's own members, so one instance cannot be
 * open at two levels at once.
 */
#include "engine/renderer/StencilStateManager.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"

namespace engine {

namespace {
// Raised in onBeforeVisit and lowered in onAfterVisit; a missing partner call would shift the bit
// given to later levels.
int s_layer = -1;

GLenum getEnum(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return static_cast<GLenum>(value);
}

// Goes with each glDepthMask call in this code, so that the state block's idea of the default
// depth write does not drift from what GL has.
void setDefaultDepthWrite(bool enabled)
{
    RenderState::StateBlock* defaults = RenderState::StateBlock::getDefaultState();
    if (defaults != nullptr) defaults->setDepthWrite(enabled);
}
} // namespace

int StencilStateManager::getCurrentStencilLayer()
{
    return s_layer;
}

void StencilStateManager::saveStencilState()
{
    _currentStencilEnabled = glIsEnabled(GL_STENCIL_TEST) == GL_TRUE;
    _currentStencilWriteMask = getEnum(GL_STENCIL_WRITEMASK);
    _currentStencilFunc = getEnum(GL_STENCIL_FUNC);
    GLint ref = 0;
    glGetIntegerv(GL_STENCIL_REF, &ref);
    _currentStencilRef = ref;
    _currentStencilValueMask = getEnum(GL_STENCIL_VALUE_MASK);
    _currentStencilFail = getEnum(GL_STENCIL_FAIL);
    _currentStencilPassDepthFail = getEnum(GL_STENCIL_PASS_DEPTH_FAIL);
    _currentStencilPassDepthPass = getEnum(GL_STENCIL_PASS_DEPTH_PASS);
}

void StencilStateManager::restoreStencilState()
{
    glStencilFunc(_currentStencilFunc, _currentStencilRef, _currentStencilValueMask);
    glStencilOp(_currentStencilFail, _currentStencilPassDepthFail, _currentStencilPassDepthPass);
    glStencilMask(_currentStencilWriteMask);
    // Disabling is the only case to handle: onBeforeVisit enabled the test on both of its paths,
    // so a test that was on before is still on.
    if (!_currentStencilEnabled) glDisable(GL_STENCIL_TEST);
}

void StencilStateManager::onBeforeVisit()
{
    const int layer = ++s_layer;
    saveStencilState();
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_currentDepthWriteMask);

    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    // With 8 stencil bits, layers 0 to 7 get a bit and layer 8 is refused. The limit of 32 keeps
    // the shift below within the width of the mask.
    _refused = layer >= stencilBits || layer >= 32;
    if (_refused) {
        refuseLevel(layer, stencilBits);
        return;
    }

    const GLuint layerBit = 1u << layer;
    // For layer 2 the bit is 4 and the mask is 4 | 3 = 7, which covers layers 0, 1 and 2.
    _layerMask = layerBit | (layerBit - 1u);
    glEnable(GL_STENCIL_TEST);
    // Confines the clearing quad and the shape to this level's bit; the enclosing levels' bits
    // must survive for the combined test later.
    glStencilMask(layerBit);
    glDepthMask(GL_FALSE);
    setDefaultDepthWrite(false);

    // Clear this level's bit everywhere (set it everywhere when inverted).
    glStencilFunc(GL_NEVER, static_cast<GLint>(layerBit), layerBit);
    // GL_NEVER sends each fragment to the stencil-fail operation, the first argument, so the other
    // two do not matter here.
    glStencilOp(_inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
    drawFullScreenQuadClearStencil();

    // The stencil shape then fails every test and writes the bit without touching colour.
    glStencilFunc(GL_NEVER, static_cast<GLint>(layerBit), layerBit);
    glStencilOp(_inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
}

void StencilStateManager::refuseLevel(int layer, int stencilBits)
{
    // One log line per instance, since a refused node comes back here at each visit.
    if (!_refusalLogged) {
        log("StencilStateManager: clipping level %d needs more than the %d stencil bits; it does not clip", layer + 1,
            stencilBits);
        _refusalLogged = true;
    }
    // The stencil shape is discarded without writing a bit; the children keep the enclosing levels' clipping.
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0);
    glStencilFunc(GL_NEVER, 0, 0);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glDepthMask(GL_FALSE);
    setDefaultDepthWrite(false);
}

void StencilStateManager::onAfterDrawStencil()
{
    glDepthMask(_currentDepthWriteMask);
    setDefaultDepthWrite(_currentDepthWriteMask == GL_TRUE);
    if (_refused) {
        // Brings back the enclosing level's test before the children draw, in place of the one
        // that rejects everything.
        restoreStencilState();
        return;
    }
    // Equality over the whole mask demands every level's bit: at layer 1 the mask is 3, so a pixel
    // holding only bit 1 or only bit 2 is cut.
    glStencilFunc(GL_EQUAL, static_cast<GLint>(_layerMask), _layerMask);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void StencilStateManager::onAfterVisit()
{
    restoreStencilState();
    _refused = false;
    --s_layer;
}

void StencilStateManager::drawFullScreenQuadClearStencil()
{
    Director* director = Director::getInstance();
    // With both matrices at identity, the corners at -1 and 1 are already clip coordinates and
    // span the viewport.
    director->pushMatrix(MatrixStackType::MODELVIEW);
    director->loadIdentityMatrix(MatrixStackType::MODELVIEW);
    director->pushMatrix(MatrixStackType::PROJECTION);
    director->loadIdentityMatrix(MatrixStackType::PROJECTION);

    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (program != nullptr) {
        const GLint colorLocation = program->getUniformLocation("u_color");
        const GLfloat color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        program->use();
        program->setUniformsForBuiltins();
        program->setUniformLocationWith4fv(colorLocation, color, 1);

        static const GLfloat vertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};
        // With no buffer bound, GL reads the pointer below as a client memory address and not as
        // an offset into a buffer.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        if (Renderer* renderer = director->getRenderer()) {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(4);
        }
    }

    director->popMatrix(MatrixStackType::PROJECTION);
    director->popMatrix(MatrixStackType::MODELVIEW);
}

} // namespace engine
