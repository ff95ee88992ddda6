/*
 * Fills the depth buffer with one constant value by drawing a viewport-sized quad, leaving colour
 * alone unless the clear-colour flag is set. createDepthBrush makes the brush and uploads the quad
 * once; each drawBackground asks DepthClearRecord whether the draw can be left out, sets the GL
 * state the draw needs, and afterwards puts the depth state back. The program is fetched at the
 * first draw that really happens. Set-up, drawing and destruction all issue GL calls, so they need
 * the engine's context to be current.
 */
#include "engine/renderer/CameraBackgroundBrush.h"
#include "engine/foundation/RenderBackend.h"
#include "engine/renderer/GLExtensions.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/Mat4.h"
#include "engine/renderer/DepthClearRecord.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"

#include <GLES2/gl2ext.h>

#include <cstddef>
#include <new>

namespace engine {

namespace {

// Two triangles, 0-1-2 and 3-2-1, over the quad's four vertices in memory order; they share the
// edge between vertices 1 and 2.
constexpr GLushort kQuadIndices[6] = {0, 1, 2, 3, 2, 1};
constexpr GLsizei kVertexStride = sizeof(V3F_C4B_T2F);

// Resolved pointers alone are not enough: eglGetProcAddress may return a non-null address for an
// extension the driver lacks, so the configuration has to agree. init and drawQuad both ask, and
// the answer must be the same both times, because the vertex array exists only when init saw true.
bool useVertexArrays()
{
    const OESFunctions& functions = oes();
    const bool resolved = functions.genVertexArrays != nullptr && functions.bindVertexArray != nullptr && functions.deleteVertexArrays != nullptr;
    return resolved && Configuration::getInstance()->supportsVertexArrayObject();
}

V3F_C4B_T2F corner(float x, float y, float u, float v)
{
    V3F_C4B_T2F vertex;
    vertex.vertices = Vec3(x, y, 0.0f);
    vertex.colors = RGBAByteColor(0, 0, 0, 255);
    vertex.texCoords = Tex2F(u, v);
    return vertex;
}

} // namespace

CameraBackgroundDepthBrush* CameraBackgroundBrush::createDepthBrush(float depth)
{
    auto* brush = new (std::nothrow) CameraBackgroundDepthBrush();
    if (brush == nullptr || !brush->init()) {
        delete brush;
        return nullptr;
    }
    brush->autorelease();
    // The depth is passed as a uniform at draw time and is not part of the uploaded quad, so it
    // can be set after init.
    brush->_depth = depth;
    return brush;
}

CameraBackgroundBrush::~CameraBackgroundBrush()
{
    if (_glProgramState != nullptr) _glProgramState->release();
}

void CameraBackgroundBrush::drawBackground(Camera* /*camera*/)
{
}

CameraBackgroundDepthBrush::~CameraBackgroundDepthBrush()
{
    // A brush whose init failed made no GL objects and touches no GL.
    if (_vertexBuffer != 0) glDeleteBuffers(1, &_vertexBuffer);
    if (_indexBuffer != 0) glDeleteBuffers(1, &_indexBuffer);
    _vertexBuffer = 0;
    _indexBuffer = 0;
    if (_vao != 0) {
        oes().deleteVertexArrays(1, &_vao);
        oes().bindVertexArray(0);
        _vao = 0;
    }
}

bool CameraBackgroundDepthBrush::init()
{
    initQuad();
    const bool withVertexArray = useVertexArrays();
    if (withVertexArray) {
        oes().genVertexArrays(1, &_vao);
        oes().bindVertexArray(_vao);
    }
    RenderBackend::generate(glGenBuffers, 1, &_vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(_quad), &_quad, GL_STATIC_DRAW);
    RenderBackend::generate(glGenBuffers, 1, &_indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kQuadIndices), kQuadIndices, GL_STATIC_DRAW);
    if (withVertexArray) {
        bindAttributes();
        // The vertex array records the element buffer binding, so it is unbound before that
        // binding is cleared below; in the other order the array would lose its indices.
        oes().bindVertexArray(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

GLProgramState* CameraBackgroundDepthBrush::programState()
{
    // A failed lookup is not remembered: while the state is null, each call asks again. The retain
    // is paired with the release in the base destructor.
    if (_glProgramState == nullptr) {
        _glProgramState = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_CAMERA_CLEAR);
        if (_glProgramState != nullptr) _glProgramState->retain();
    }
    return _glProgramState;
}

void CameraBackgroundDepthBrush::initQuad()
{
    // Corners at -1 and 1 span the whole viewport when no transform is applied, which is why
    // drawBackground passes an identity matrix.
    _quad.tl = corner(-1.0f, 1.0f, 0.0f, 1.0f);
    _quad.bl = corner(-1.0f, -1.0f, 0.0f, 0.0f);
    _quad.tr = corner(1.0f, 1.0f, 1.0f, 1.0f);
    _quad.br = corner(1.0f, -1.0f, 1.0f, 0.0f);
}

// Position, colour and texture coordinate at the built-in attribute locations 0, 1 and 2.
void CameraBackgroundDepthBrush::bindAttributes() const
{
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, vertices)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexStride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords)));
}

void CameraBackgroundDepthBrush::drawBackground(Camera* /*camera*/)
{
    // A quad on the far plane over depth cleared to the far plane would write nothing new; leaving it out also
    // spares compiling the program, and a software driver's shader for the draw, at the first frame.
    const bool redundant = !_clearColor && _depth == 1.0f && DepthClearRecord::holdsFarPlane();
    const GLboolean writeColor = _clearColor ? GL_TRUE : GL_FALSE;
    glColorMask(writeColor, writeColor, writeColor, writeColor);
    glStencilMask(0);

    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    GLint depthFunc = GL_LESS;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    GLboolean depthWriteMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWriteMask);

    glDepthMask(GL_TRUE);
    // GL writes depth only while the depth test is enabled, so the test is switched on with a
    // function that passes every fragment rather than switched off.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);

    GLProgramState* state = redundant ? nullptr : programState();
    if (state != nullptr) {
        // This has to come after the redundancy check above, which reads the very record that this
        // call wipes.
        DepthClearRecord::noteDrawing();
        state->setUniformFloat("depth", _depth);
        state->apply(Mat4::IDENTITY);
        drawQuad();
    }

    if (depthTest == GL_FALSE) glDisable(GL_DEPTH_TEST);
    glDepthFunc(static_cast<GLenum>(depthFunc));
    if (depthWriteMask == GL_FALSE) glDepthMask(GL_FALSE);

    // These masks are opened rather than put back to the values found on entry, and this happens
    // even when the draw was left out.
    glStencilMask(0xFFFFF);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void CameraBackgroundDepthBrush::drawQuad() const
{
    if (useVertexArrays()) {
        oes().bindVertexArray(_vao);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        oes().bindVertexArray(0);
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    // Without a vertex array the pointers are set again for each draw, and while the vertex buffer
    // is bound, because glVertexAttribPointer captures the buffer bound at that moment.
    bindAttributes();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

} // namespace engine
