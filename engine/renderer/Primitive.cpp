/*
 * Keeps vertex and index data in GL buffers and draws it. Buffers are created with a fixed size
 * and filled by range afterwards; vertex data maps each attribute semantic to a buffer and a
 * layout; a primitive joins vertex data with optional indices and draws the range given by _start
 * and _count. Sharing is by reference count: a stream retains its buffer, and a primitive its
 * vertex data and indices. Creating, updating, drawing and destroying buffers call GL, so its
 * context must be current.
 */
#include "engine/renderer/Primitive.h"

#include "engine/foundation/RenderBackend.h"
#include <cstdint>
#include <new>

namespace engine {

namespace {
// Writes into a fresh or existing GL buffer bound to the target, then unbinds it.
void writeBuffer(GLenum target, GLuint buffer, GLintptr offset, GLsizeiptr bytes, const void* data)
{
    // The target ends up unbound, so a binding the caller had there is lost.
    glBindBuffer(target, buffer);
    glBufferSubData(target, offset, bytes, data);
    glBindBuffer(target, 0);
}

GLuint makeBuffer(GLenum target, GLsizeiptr bytes)
{
    GLuint buffer = 0;
    RenderBackend::generate(glGenBuffers, 1, &buffer);
    glBindBuffer(target, buffer);
    // Null data reserves the storage without filling it; the contents are undefined until an
    // update writes them.
    glBufferData(target, bytes, nullptr, GL_STATIC_DRAW);
    glBindBuffer(target, 0);
    return buffer;
}
} // namespace

VertexBuffer* VertexBuffer::create(int sizePerVertex, int vertexCount)
{
    auto* buffer = new (std::nothrow) VertexBuffer();
    if (buffer == nullptr) return nullptr;
    if (!buffer->init(sizePerVertex, vertexCount)) {
        // The object is not autoreleased yet, so a failed one is deleted directly.
        delete buffer;
        return nullptr;
    }
    buffer->autorelease();
    return buffer;
}

bool VertexBuffer::init(int sizePerVertex, int vertexCount)
{
    if (sizePerVertex <= 0 || vertexCount <= 0) return false;
    _sizePerVertex = sizePerVertex;
    _vertexNumber = vertexCount;
    // Widened before multiplying, so that on 64-bit platforms a large size does not overflow int.
    _vbo = makeBuffer(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizePerVertex) * vertexCount);
    return true;
}

VertexBuffer::~VertexBuffer()
{
    if (_vbo != 0) glDeleteBuffers(1, &_vbo);
}

bool VertexBuffer::updateVertices(const void* vertices, int count, int begin)
{
    // Subtracting begin avoids the overflow that begin + count could have. With 100 vertices and
    // begin 90, at most 10 are accepted.
    if (vertices == nullptr || count <= 0 || begin < 0 || count > _vertexNumber - begin) return false;
    // Offsets are in bytes: begin 10 at 20 bytes per vertex writes from byte 200.
    writeBuffer(GL_ARRAY_BUFFER, _vbo, static_cast<GLintptr>(begin) * _sizePerVertex,
                static_cast<GLsizeiptr>(count) * _sizePerVertex, vertices);
    return true;
}

IndexBuffer* IndexBuffer::create(IndexType type, int number)
{
    auto* buffer = new (std::nothrow) IndexBuffer();
    if (buffer == nullptr) return nullptr;
    if (!buffer->init(type, number)) {
        delete buffer;
        return nullptr;
    }
    buffer->autorelease();
    return buffer;
}

bool IndexBuffer::init(IndexType type, int number)
{
    if (number <= 0) return false;
    _type = type;
    _indexNumber = number;
    _vbo = makeBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(getSizePerIndex()) * number);
    return true;
}

IndexBuffer::~IndexBuffer()
{
    if (_vbo != 0) glDeleteBuffers(1, &_vbo);
}

bool IndexBuffer::updateIndices(const void* indices, int count, int begin)
{
    // The same range rule as for vertices, counted in indices; a refused update leaves the buffer
    // untouched.
    if (indices == nullptr || count <= 0 || begin < 0 || count > _indexNumber - begin) return false;
    writeBuffer(GL_ELEMENT_ARRAY_BUFFER, _vbo, static_cast<GLintptr>(begin) * getSizePerIndex(),
                static_cast<GLsizeiptr>(count) * getSizePerIndex(), indices);
    return true;
}

VertexData* VertexData::create()
{
    auto* data = new (std::nothrow) VertexData();
    if (data != nullptr) data->autorelease();
    return data;
}

VertexData::~VertexData()
{
    // Gives back the one reference setStream took for each entry.
    for (auto& entry : _streams) entry.second.buffer->release();
}

bool VertexData::setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream)
{
    if (buffer == nullptr) return false;
    // Retained before the old stream goes: if this buffer already serves the semantic,
    // removeStream could otherwise drop its last reference.
    buffer->retain();
    removeStream(stream.semantic);
    _streams[stream.semantic] = Stream{buffer, stream};
    return true;
}

void VertexData::removeStream(int semantic)
{
    auto it = _streams.find(semantic);
    if (it == _streams.end()) return;
    it->second.buffer->release();
    _streams.erase(it);
}

void VertexData::use()
{
    // The semantic number is used directly as the attribute location, so a shader's attributes
    // must sit at the same numbers.
    for (const auto& entry : _streams) glEnableVertexAttribArray(static_cast<GLuint>(entry.second.stream.semantic));
    GLuint lastVBO = 0;
    bool first = true;
    for (const auto& entry : _streams) {
        const Stream& s = entry.second;
        const GLuint vbo = s.buffer->getVBO();
        // glVertexAttribPointer records the buffer bound at the call, so a bind is needed whenever
        // the buffer changes from one stream to the next. The first flag forces the initial bind
        // whatever the buffer's name.
        if (first || vbo != lastVBO) glBindBuffer(GL_ARRAY_BUFFER, vbo);
        first = false;
        lastVBO = vbo;
        glVertexAttribPointer(static_cast<GLuint>(s.stream.semantic), s.stream.size, s.stream.type,
                              s.stream.normalize ? GL_TRUE : GL_FALSE, s.buffer->getSizePerVertex(),
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(s.stream.offset)));
    }
}

Primitive* Primitive::create(VertexData* verts, IndexBuffer* indices, GLenum type)
{
    auto* primitive = new (std::nothrow) Primitive();
    if (primitive == nullptr) return nullptr;
    if (!primitive->init(verts, indices, type)) {
        delete primitive;
        return nullptr;
    }
    primitive->autorelease();
    return primitive;
}

bool Primitive::init(VertexData* verts, IndexBuffer* indices, GLenum type)
{
    // Vertex data is required, while null indices select drawing without an index buffer.
    if (verts == nullptr) return false;
    verts->retain();
    _verts = verts;
    if (indices != nullptr) indices->retain();
    _indices = indices;
    _type = type;
    return true;
}

Primitive::~Primitive()
{
    // Null when init refused the vertex data and create deletes the object.
    if (_verts != nullptr) _verts->release();
    if (_indices != nullptr) _indices->release();
}

void Primitive::draw()
{
    if (_verts == nullptr) return;
    _verts->use();
    if (_indices != nullptr) {
        const bool shortIndices = _indices->getType() == IndexBuffer::IndexType::INDEX_TYPE_SHORT_16;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indices->getVBO());
        // _start counts indices, but GL wants a byte offset: start 6 with 2-byte indices gives 12.
        const auto offset = static_cast<uintptr_t>(_start) * static_cast<uintptr_t>(_indices->getSizePerIndex());
        glDrawElements(_type, _count, shortIndices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(offset));
    } else {
        // Without indices, _start and _count are in vertices.
        glDrawArrays(_type, _start, _count);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace engine
