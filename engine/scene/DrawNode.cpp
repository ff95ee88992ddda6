/*
 * Builds triangles, points and lines in CPU arrays and hands them to GL when the renderer runs the
 * queued commands. Drawing calls append vertices and mark their array dirty; draw queues a command
 * for each array in use, and its callback uploads a dirty array before drawing from it. The three
 * kinds share the growing, setup and binding code through VertexArray, whose members are
 * references to the node's own fields. init has to reserve the arrays before creating the GL
 * buffers, because each buffer is sized from its array's capacity.
 */
#include "engine/scene/DrawNode.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/RenderBackend.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace engine {

namespace {

// Position, colour and texture coordinate are interleaved in one struct, so every attribute steps
// by the whole vertex size.
constexpr GLsizei kStride = sizeof(V2F_C4B_T2F);
// Capacities stay ints and byte sizes stay within what GL takes as a size.
constexpr std::int64_t kMaxVertices = INT_MAX / sizeof(V2F_C4B_T2F);

// Truncates rather than rounds: 0.5 gives 127.5 and is stored as 127. Components are expected in 0
// to 1, since larger or negative values do not fit a byte.
RGBAByteColor toBytes(const RGBAFloatColor& color)
{
    return RGBAByteColor(static_cast<std::uint8_t>(color.r * 255.0f), static_cast<std::uint8_t>(color.g * 255.0f),
                         static_cast<std::uint8_t>(color.b * 255.0f), static_cast<std::uint8_t>(color.a * 255.0f));
}

V2F_C4B_T2F vertex(const Vec2& position, const RGBAByteColor& color, const Vec2& texCoord = Vec2())
{
    return V2F_C4B_T2F{position, color, Tex2F(texCoord.x, texCoord.y)};
}

// Below this the mitre of two edges grows without bound.
constexpr float kMinMitreDenominator = 1e-6f;

// A quarter turn that keeps the length: (1, 0) becomes (0, 1).
Vec2 perpendicular(const Vec2& v)
{
    return Vec2(-v.y, v.x);
}

// A zero vector comes back unchanged instead of being divided by zero, so two coinciding points
// give a zero normal rather than NaNs.
Vec2 normalized(const Vec2& v)
{
    const float length = v.length();
    return length == 0.0f ? v : Vec2(v.x / length, v.y / length);
}

// Two triangles per edge straddling it by the width; the texture coordinate carries the edge normal, negated
// on the inner side, for the shader's edge fade.
void writeOutline(V2F_C4B_T2F* cursor, const Vec2* points, int count, float width, const RGBAByteColor& color)
{
    std::vector<Vec2> offsets(static_cast<std::size_t>(count));
    std::vector<Vec2> normals(static_cast<std::size_t>(count));
    // Points between antiparallel edges (both points of a two-point polygon) have no mitre.
    std::vector<char> noMitre(static_cast<std::size_t>(count), 0);
    // Neighbours wrap round the closed polygon; adding count before the modulo keeps the index of
    // the point before the first one from being negative.
    for (int i = 0; i < count; ++i) {
        const Vec2& p = points[(i - 1 + count) % count];
        const Vec2& q = points[i];
        const Vec2& r = points[(i + 1) % count];
        const Vec2 a = normalized(perpendicular(q - p));
        const Vec2 b = normalized(perpendicular(r - q));
        // Dividing a + b by 1 + a·b gives an offset that reaches exactly 1 along both normals,
        // which keeps the band's width constant through the corner. For a right angle with a = (0,
        // 1) and b = (-1, 0) the denominator is 1 and the offset is (-1, 1). The denominator nears
        // 0 as the edges fold back on each other.
        const float denominator = a.x * b.x + a.y * b.y + 1.0f;
        if (denominator > kMinMitreDenominator) {
            offsets[i] = (a + b) * (1.0f / denominator);
        } else {
            noMitre[i] = 1;
        }
        // Slot i holds the normal of the edge leaving point i, which is the edge the second loop
        // draws at i.
        normals[i] = b;
    }
    // Writes six vertices for each of the count edges, the closing one included, matching the 3 *
    // 2 * count that drawPolygon reserves for an outline.
    for (int i = 0; i < count; ++i) {
        const int j = (i + 1) % count;
        const Vec2& n = normals[i];
        const Vec2 minusN(-n.x, -n.y);
        // Where there is no mitre the edge's own normal offsets it, so the band stays a rectangle.
        const Vec2 offset0 = noMitre[i] != 0 ? n : offsets[i];
        const Vec2 offset1 = noMitre[j] != 0 ? n : offsets[j];
        const Vec2 inner0 = points[i] - offset0 * width;
        const Vec2 inner1 = points[j] - offset1 * width;
        const Vec2 outer0 = points[i] + offset0 * width;
        const Vec2 outer1 = points[j] + offset1 * width;
        *cursor++ = vertex(inner0, color, minusN);
        *cursor++ = vertex(inner1, color, minusN);
        *cursor++ = vertex(outer1, color, n);
        *cursor++ = vertex(inner0, color, minusN);
        *cursor++ = vertex(outer0, color, n);
        *cursor++ = vertex(outer1, color, n);
    }
}

// The offsets are relative to the buffer bound to GL_ARRAY_BUFFER at the time of the call, so the
// caller must bind the right one first.
void setAttributePointers()
{
    GL::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_COLOR) |
                            (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const GLvoid*>(offsetof(V2F_C4B_T2F, vertices)));
    // GL_TRUE normalises the bytes, so the shader reads 255 as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          reinterpret_cast<const GLvoid*>(offsetof(V2F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<const GLvoid*>(offsetof(V2F_C4B_T2F, texCoords)));
}

} // namespace

DrawNode::DrawNode(float defaultLineWidth)
    : _lineWidth(defaultLineWidth), _defaultLineWidth(defaultLineWidth), _reallocVertices(std::realloc)
{
}

DrawNode* DrawNode::create(float defaultLineWidth)
{
    auto* node = new (std::nothrow) DrawNode(defaultLineWidth);
    if (node != nullptr && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

// Also runs on a node whose init failed partway: free accepts null, zero GL names are skipped, and
// _useVAO stays false until setupBuffer.
DrawNode::~DrawNode()
{
    std::free(_buffer);
    std::free(_bufferGLPoint);
    std::free(_bufferGLLine);
    const GLuint buffers[] = {_vbo, _vboGLPoint, _vboGLLine};
    for (GLuint buffer : buffers) {
        if (buffer != 0) glDeleteBuffers(1, &buffer);
    }
    if (!_useVAO) return;
    oes().bindVertexArray(0);
    const GLuint arrays[] = {_vao, _vaoGLPoint, _vaoGLLine};
    for (GLuint array : arrays) {
        if (array != 0) oes().deleteVertexArrays(1, &array);
    }
}

bool DrawNode::init()
{
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR));
    // From empty arrays these requests become the exact starting capacities, which setupBuffer
    // then uses as buffer sizes.
    if (!ensureCapacity(512) || !ensureCapacityGLPoint(64) || !ensureCapacityGLLine(256)) return false;
    setupBuffer();
    _dirty = _dirtyGLPoint = _dirtyGLLine = true;
    return true;
}

bool DrawNode::grow(const VertexArray& array, int n)
{
    if (n < 0) return false;
    const std::int64_t needed = std::int64_t(array.count) + n;
    // Growth at least doubles the array, so repeated small appends seldom reallocate. With
    // capacity 512, count 510 and n = 6, 516 are needed and the capacity becomes 1024; with n =
    // 2000 it becomes 2512.
    if (array.capacity >= needed) return true;
    // Widened before adding: an oversized request must not overflow the check that refuses it.
    const std::int64_t capacity =
        std::min<std::int64_t>(std::int64_t(array.capacity) + std::max(array.capacity, n), kMaxVertices);
    // Near the limit the doubled size is clamped to kMaxVertices, so a request is refused only
    // when the vertices really needed exceed it.
    if (capacity < needed) {
        log("DrawNode: %lld vertices do not fit in one buffer", static_cast<long long>(needed));
        return false;
    }
    void* grown = _reallocVertices(array.vertices, static_cast<std::size_t>(capacity) * sizeof(V2F_C4B_T2F));
    if (grown == nullptr) {
        log("DrawNode: cannot grow the vertex buffer to %lld vertices", static_cast<long long>(capacity));
        return false;
    }
    // Stored only after the null check, because a failed realloc leaves the old block valid and
    // still owned by the node. The struct is const but its members are references, so this updates
    // the node's field.
    array.vertices = static_cast<V2F_C4B_T2F*>(grown);
    array.capacity = static_cast<int>(capacity);
    return true;
}

void DrawNode::setupBuffer()
{
    // Decided once, before any array is set up, since setup, binding and destruction all have to
    // follow the same choice.
    _useVAO = Configuration::getInstance()->supportsVertexArrayObject() && oes().hasVertexArrays();
    setupArray(triangles());
    setupArray(lines());
    setupArray(points());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void DrawNode::setupArray(const VertexArray& array)
{
    if (_useVAO) {
        oes().genVertexArrays(1, &array.vao);
        oes().bindVertexArray(array.vao);
    }
    RenderBackend::generate(glGenBuffers, 1, &array.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, array.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(array.capacity) * kStride, array.vertices, GL_STREAM_DRAW);
    if (!_useVAO) return;
    // Recorded in the bound vertex array together with the buffer, so later draws need only bind
    // the vertex array.
    setAttributePointers();
    oes().bindVertexArray(0);
}

void DrawNode::bindArray(const VertexArray& array)
{
    // glBufferData replaces the storage but keeps the buffer's name, so pointers recorded in a
    // vertex array still hold after the CPU array has grown. The whole capacity is uploaded, while
    // the draw calls stop at the count.
    if (array.dirty) {
        glBindBuffer(GL_ARRAY_BUFFER, array.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(array.capacity) * kStride, array.vertices, GL_STREAM_DRAW);
        array.dirty = false;
    }
    if (_useVAO) {
        oes().bindVertexArray(array.vao);
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, array.vbo);
    setAttributePointers();
}

void DrawNode::unbindArray()
{
    // Left bound, the vertex array would record attribute changes made by whatever draws next.
    if (_useVAO) oes().bindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void DrawNode::setAlphaUniform(GLProgram* program) const
{
    // Maps opacity 255 to 1.0 and 51 to 0.2. It is set at draw time, so a fade needs no new
    // vertices.
    program->setUniformLocationWith1f(program->getUniformLocation("u_alpha"), _displayedOpacity / 255.0f);
}

void DrawNode::addStats(int vertices) const
{
    Renderer* renderer = _director->getRenderer();
    if (renderer == nullptr) return;
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(vertices);
}

void DrawNode::drawLine(const Vec2& from, const Vec2& to, const RGBAFloatColor& color)
{
    if (!ensureCapacityGLLine(2)) return;
    const RGBAByteColor bytes = toBytes(color);
    // _buffer pointers are read only after the capacity check, because growing may move the array.
    _bufferGLLine[_bufferCountGLLine] = vertex(from, bytes);
    _bufferGLLine[_bufferCountGLLine + 1] = vertex(to, bytes);
    _bufferCountGLLine += 2;
    _dirtyGLLine = true;
}

void DrawNode::drawPolygon(const Vec2* points, int count, const RGBAFloatColor& fillColor, float borderWidth,
                           const RGBAFloatColor& borderColor)
{
    // A border with no width or no alpha is dropped altogether and costs no vertices.
    const bool outline = borderWidth > 0.0f && borderColor.a > 0.0f;
    // Fewer points would make the vertex count negative.
    if (points == nullptr || count < (outline ? 2 : 3)) return;
    // A fan of n points has n - 2 triangles and an outline has two per edge. An outlined quad
    // takes 3 * (2 + 8) = 30 vertices; two outlined points take 3 * (0 + 4) = 12, with no fill.
    const std::int64_t vertices = 3 * ((count - 2) + (outline ? 2 * std::int64_t(count) : 0));
    if (vertices > kMaxVertices) {
        log("DrawNode: %lld vertices do not fit in one buffer", static_cast<long long>(vertices));
        return;
    }
    if (!ensureCapacity(static_cast<int>(vertices))) return;
    const int vertexCount = static_cast<int>(vertices);

    V2F_C4B_T2F* cursor = _buffer + _bufferCount;
    const RGBAByteColor fill = toBytes(fillColor);
    // Five points give the triangles (0, 1, 2), (0, 2, 3) and (0, 3, 4); two points give none.
    for (int i = 0; i + 2 < count; ++i) {
        *cursor++ = vertex(points[0], fill);
        *cursor++ = vertex(points[i + 1], fill);
        *cursor++ = vertex(points[i + 2], fill);
    }

    if (outline) writeOutline(cursor, points, count, borderWidth, toBytes(borderColor));
    // The cursor was a local copy, so the count moves forward here, by the reserved amount, once
    // fill and outline are both written.
    _bufferCount += vertexCount;
    _dirty = true;
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const RGBAFloatColor& color)
{
    // Listed in order round the rectangle, so the fan splits it along the diagonal from origin to
    // destination; a crossed order would fill the wrong shape.
    const Vec2 corners[] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawPolygon(corners, 4, color, 0.0f, RGBAFloatColor(0.0f, 0.0f, 0.0f, 0.0f));
}

void DrawNode::clear()
{
    _bufferCount = _bufferCountGLPoint = _bufferCountGLLine = 0;
    _dirty = _dirtyGLPoint = _dirtyGLLine = true;
    _lineWidth = _defaultLineWidth;
}

void DrawNode::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags)
{
    const int renderFlags = static_cast<int>(flags);
    if (_bufferCount > 0) {
        _customCommand.init(_globalZOrder, transform, renderFlags);
        // The transform is copied because the callback runs later, but the node is captured as a
        // bare pointer and must outlive the queued command. The vertices and count are read when
        // the callback runs, so changes made after queuing still show.
        _customCommand.func = [this, transform, flags] { onDraw(transform, flags); };
        renderer->addCommand(&_customCommand);
    }
    if (_bufferCountGLPoint > 0) {
        _customCommandGLPoint.init(_globalZOrder, transform, renderFlags);
        _customCommandGLPoint.func = [this, transform, flags] { onDrawGLPoint(transform, flags); };
        renderer->addCommand(&_customCommandGLPoint);
    }
    if (_bufferCountGLLine > 0) {
        _customCommandGLLine.init(_globalZOrder, transform, renderFlags);
        _customCommandGLLine.func = [this, transform, flags] { onDrawGLLine(transform, flags); };
        renderer->addCommand(&_customCommandGLLine);
    }
}

void DrawNode::onDraw(const Mat4& transform, std::uint32_t /*flags*/)
{
    // Without a program state the triangles are skipped, while points and lines still draw with
    // programs of their own.
    if (_glProgramState == nullptr) return;
    _glProgramState->apply(transform);
    setAlphaUniform(_glProgramState->getGLProgram());
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    bindArray(triangles());
    glDrawArrays(GL_TRIANGLES, 0, _bufferCount);
    unbindArray();
    addStats(_bufferCount);
}

void DrawNode::onDrawGLLine(const Mat4& transform, std::uint32_t /*flags*/)
{
    // Looked up by name rather than taken from the node's program state, so replacing that state
    // changes the triangles but not the lines.
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    if (program == nullptr) return;
    program->use();
    program->setUniformsForBuiltins(transform);
    setAlphaUniform(program);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    bindArray(lines());
    // The width is GL state for the whole draw call, not stored per line, so the latest
    // setLineWidth applies to every line the node holds.
    glLineWidth(_lineWidth);
    glDrawArrays(GL_LINES, 0, _bufferCountGLLine);
    unbindArray();
    addStats(_bufferCountGLLine);
}

void DrawNode::onDrawGLPoint(const Mat4& transform, std::uint32_t /*flags*/)
{
    // Points need a different program from triangles and lines, and it too is independent of the
    // node's program state.
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_TEX_AS_POINTSIZE);
    if (program == nullptr) return;
    program->use();
    program->setUniformsForBuiltins(transform);
    setAlphaUniform(program);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    bindArray(points());
    glDrawArrays(GL_POINTS, 0, _bufferCountGLPoint);
    unbindArray();
    addStats(_bufferCountGLPoint);
}

} // namespace engine
