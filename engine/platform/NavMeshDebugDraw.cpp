/*
 * Records debug geometry as one growing vertex array plus a list of ranges into it, then draws
 * those ranges from a single vertex buffer. Calls must come as begin, vertex, end; draw only
 * queues a command, and drawImplement does the GL work when the renderer runs it. The dirty flag
 * links the two halves: adding a vertex sets it, and uploading the array clears it.
 */
#include "engine/platform/NavMeshDebugDraw.h"

#include "engine/foundation/RenderBackend.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"

#include <cstddef>

namespace engine {

NavMeshDebugDraw::NavMeshDebugDraw()
{
    _stateBlock = RenderState::StateBlock::create();
    // This reference is paired with the release in the destructor.
    if (_stateBlock != nullptr) _stateBlock->retain();
}

NavMeshDebugDraw::~NavMeshDebugDraw()
{
    if (_stateBlock != nullptr) _stateBlock->release();
    // Zero means nothing was ever drawn; otherwise the GL context must still be current here.
    if (_vbo != 0) glDeleteBuffers(1, &_vbo);
}

void NavMeshDebugDraw::depthMask(bool state)
{
    // Takes effect at the next begin(), which copies it; a primitive already open keeps its own
    // value.
    _currentDepthMask = state;
}

void NavMeshDebugDraw::begin(duDebugDrawPrimitives prim, float size)
{
    if (_primitiveOpen) return;
    switch (prim) {
    case DU_DRAW_LINES: _currentPrimitive.mode = GL_LINES; break;
    case DU_DRAW_TRIS: _currentPrimitive.mode = GL_TRIANGLES; break;
    // Points and quads both land here, and drawImplement skips this mode.
    default: _currentPrimitive.mode = GL_POINTS; break;
    }
    _currentPrimitive.depthMask = _currentDepthMask;
    // Ranges index the shared array: with 6 vertices stored, a single triangle gets start 6 and
    // end 9.
    _currentPrimitive.start = static_cast<unsigned int>(_vertices.size());
    _currentPrimitive.end = _currentPrimitive.start;
    _currentPrimitive.size = size;
    _primitiveOpen = true;
}

void NavMeshDebugDraw::vertex(const float x, const float y, const float z, unsigned int color)
{
    if (!_primitiveOpen) return;
    constexpr float kScale = 1.0f / 255.0f;
    Vertex vertex;
    vertex.position = Vec3(x, y, z);
    // Red sits in the lowest byte and alpha in the highest: 0x800000ff becomes (1, 0, 0, 0.502).
    for (int i = 0; i < 4; ++i) vertex.color[i] = static_cast<float>((color >> (8 * i)) & 0xff) * kScale;
    _vertices.push_back(vertex);
    _dirtyBuffer = true;
}

void NavMeshDebugDraw::vertex(const float* pos, unsigned int color)
{
    vertex(pos[0], pos[1], pos[2], color);
}

void NavMeshDebugDraw::vertex(const float* pos, unsigned int color, const float* /*uv*/)
{
    vertex(pos[0], pos[1], pos[2], color);
}

void NavMeshDebugDraw::vertex(const float x, const float y, const float z, unsigned int color, const float /*u*/,
                              const float /*v*/)
{
    vertex(x, y, z, color);
}

void NavMeshDebugDraw::end()
{
    if (!_primitiveOpen) return;
    _currentPrimitive.end = static_cast<unsigned int>(_vertices.size());
    _primitives.push_back(_currentPrimitive);
    _primitiveOpen = false;
}

// Call it outside begin/end, since an open primitive's start would point past the emptied array.
// The GL buffer keeps its old contents, which no remaining primitive refers to.
void NavMeshDebugDraw::clear()
{
    _vertices.clear();
    _primitives.clear();
}

void NavMeshDebugDraw::draw(Renderer* renderer)
{
    if (renderer == nullptr) return;
    _renderer = renderer;
    const Mat4 identity;
    _customCommand.init(0.0f, identity, 0);
    // The command is a member and the lambda captures this, so the drawer must stay alive until
    // the renderer has run it.
    _customCommand.func = [this, identity]() { drawImplement(identity, 0); };
    renderer->addCommand(&_customCommand);
}

void NavMeshDebugDraw::drawImplement(const Mat4& transform, uint32_t /*flags*/)
{
    if (_program == nullptr) {
        _program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    }
    if (_program == nullptr || _stateBlock == nullptr) return;
    _program->use();
    _program->setUniformsForBuiltins(transform);
    if (_vbo == 0) RenderBackend::generate(glGenBuffers, 1, &_vbo);
    // Must precede the attribute pointers, whose offsets refer to whichever buffer is bound when
    // they are set.
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    GL::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_COLOR));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, position)));
    // Color starts at byte 12, after the three position floats, within the 28-byte stride.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, color)));
    // Unchanged geometry is drawn again without a new upload; the flag starts true, so the first
    // pass always fills the buffer.
    if (_dirtyBuffer) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(Vertex) * _vertices.size()), _vertices.data(),
                     GL_STATIC_DRAW);
        _dirtyBuffer = false;
    }
    for (const Primitive& primitive : _primitives) {
        if (primitive.mode == GL_POINTS) continue;
        _stateBlock->setDepthWrite(primitive.depthMask);
        if (primitive.mode == GL_LINES) glLineWidth(primitive.size);
        // Bound after setDepthWrite so that this primitive's depth setting is in force for its
        // draw call.
        _stateBlock->bind();
        const GLsizei count = static_cast<GLsizei>(primitive.end - primitive.start);
        glDrawArrays(primitive.mode, static_cast<GLint>(primitive.start), count);
        if (_renderer != nullptr) {
            _renderer->addDrawnBatches(1);
            _renderer->addDrawnVertices(count);
        }
    }
    // Left bound, the buffer would make later client-memory attribute pointers be read as offsets
    // into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace engine
