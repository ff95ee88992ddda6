// engine::Primitive and its GL buffers: one draw of attribute streams, with or without an index buffer.
#pragma once

#include "engine/foundation/Ref.h"

#include <GLES2/gl2.h>

#include <map>

namespace engine {

// A GL array buffer of fixed-size vertices.
class VertexBuffer : public Ref {
public:
    // A GL buffer of vertexCount vertices of sizePerVertex bytes; null when either is not positive.
    static VertexBuffer* create(int sizePerVertex, int vertexCount);
    ~VertexBuffer() override;

    // Copies count vertices into the buffer from vertex begin on; false outside the buffer.
    bool updateVertices(const void* vertices, int count, int begin);

    int getSizePerVertex() const { return _sizePerVertex; }
    int getVertexNumber() const { return _vertexNumber; }
    GLuint getVBO() const { return _vbo; }

private:
    VertexBuffer() = default;
    bool init(int sizePerVertex, int vertexCount);

    GLuint _vbo = 0;
    int _sizePerVertex = 0;
    int _vertexNumber = 0;
};

// A GL element array buffer of 16- or 32-bit indices.
class IndexBuffer : public Ref {
public:
    enum class IndexType : int {
        INDEX_TYPE_SHORT_16 = 0,
        INDEX_TYPE_UINT_32 = 1,
    };

    // A GL buffer of number indices; null when number is not positive.
    static IndexBuffer* create(IndexType type, int number);
    ~IndexBuffer() override;

    // Copies count indices into the buffer from index begin on; false outside the buffer.
    bool updateIndices(const void* indices, int count, int begin);

    IndexType getType() const { return _type; }
    int getSizePerIndex() const { return _type == IndexType::INDEX_TYPE_SHORT_16 ? 2 : 4; }
    int getIndexNumber() const { return _indexNumber; }
    GLuint getVBO() const { return _vbo; }

private:
    IndexBuffer() = default;
    bool init(IndexType type, int number);

    GLuint _vbo = 0;
    IndexType _type = IndexType::INDEX_TYPE_SHORT_16;
    int _indexNumber = 0;
};

// One attribute read from a vertex buffer.
struct VertexStreamAttribute {
    bool normalize = false;
    int offset = 0;
    int semantic = 0;
    GLenum type = GL_FLOAT;
    int size = 0;
};

// The attribute streams of a draw, by ascending key.
class VertexData : public Ref {
public:
    static VertexData* create();
    ~VertexData() override;

    // Adds or replaces the stream under the attribute's semantic; the buffer is retained.
    bool setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream);
    void removeStream(int semantic);

    // Enables every stream's attribute, then points each at its buffer (binding a buffer only when it changes).
    void use();

    int getVertexStreamCount() const { return static_cast<int>(_streams.size()); }

private:
    VertexData() = default;

    struct Stream {
        VertexBuffer* buffer = nullptr;
        VertexStreamAttribute stream;
    };
    std::map<int, Stream> _streams;
};

class Primitive : public Ref {
public:
    // Vertex data retained, index buffer retained (may be null); null without vertex data.
    static Primitive* create(VertexData* verts, IndexBuffer* indices, GLenum type);
    ~Primitive() override;

    // Nothing without vertex data; else binds the streams and draws count elements from start.
    void draw();

    void setStart(int start) { _start = start; }
    void setCount(int count) { _count = count; }
    int getStart() const { return _start; }
    int getCount() const { return _count; }
    GLenum getType() const { return _type; }
    VertexData* getVertexData() const { return _verts; }
    IndexBuffer* getIndexData() const { return _indices; }

private:
    Primitive() = default;
    bool init(VertexData* verts, IndexBuffer* indices, GLenum type);

    VertexData* _verts = nullptr;
    IndexBuffer* _indices = nullptr;
    int _start = 0;
    int _count = 0;
    GLenum _type = GL_TRIANGLES;
};

} // namespace engine
