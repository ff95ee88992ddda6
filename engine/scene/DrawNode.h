// engine::DrawNode: collects filled triangles, lines and points in growable vertex arrays and draws each kind
// with one GL draw call per frame.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/foundation/Mat4.h"
#include "engine/foundation/Vec2.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/VertexTypes.h"
#include "engine/scene/Node.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>

namespace engine {

class DrawNode : public Node {
public:
    // Null when init fails.
    static DrawNode* create(float defaultLineWidth);

    // Frees the arrays and deletes the GL buffers and vertex arrays.
    ~DrawNode() override;
    DrawNode(const DrawNode&) = delete;
    DrawNode& operator=(const DrawNode&) = delete;

    bool init() override;

    // Appends one line; nothing when the line array cannot grow.
    void drawLine(const Vec2& from, const Vec2& to, const RGBAFloatColor& color);
    // A fan fill from the first point (convex polygons), plus an outline when the border is wide and visible.
    // Fewer than 3 points (2 with an outline) add nothing.
    void drawPolygon(const Vec2* points, int count, const RGBAFloatColor& fillColor, float borderWidth,
                     const RGBAFloatColor& borderColor);
    // The rectangle between two opposite corners, without outline.
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const RGBAFloatColor& color);
    // Forgets every primitive and restores the default line width; capacities and GL objects stay.
    void clear();

    void setLineWidth(float lineWidth) { _lineWidth = lineWidth; }
    float getLineWidth() const { return _lineWidth; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    // Queues one command per kind that holds vertices: triangles, points, lines.
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    using Node::draw;

    // Run by the renderer at the commands' places.
    virtual void onDraw(const Mat4& transform, std::uint32_t flags);
    virtual void onDrawGLLine(const Mat4& transform, std::uint32_t flags);
    virtual void onDrawGLPoint(const Mat4& transform, std::uint32_t flags);

protected:
    friend class DrawNodeTestAccess;

    // One kind's fields, gathered so the three kinds share their code.
    struct VertexArray {
        GLuint& vao;
        GLuint& vbo;
        int& capacity;
        int& count;
        V2F_C4B_T2F*& vertices;
        bool& dirty;
    };
    VertexArray triangles() { return {_vao, _vbo, _bufferCapacity, _bufferCount, _buffer, _dirty}; }
    VertexArray points()
    {
        return {_vaoGLPoint, _vboGLPoint, _bufferCapacityGLPoint, _bufferCountGLPoint, _bufferGLPoint, _dirtyGLPoint};
    }
    VertexArray lines()
    {
        return {_vaoGLLine, _vboGLLine, _bufferCapacityGLLine, _bufferCountGLLine, _bufferGLLine, _dirtyGLLine};
    }

    explicit DrawNode(float defaultLineWidth);

    // Room for n more vertices: when short, capacity += max(capacity, n). False, with the array unchanged,
    // when the size does not fit or the reallocation fails.
    [[nodiscard]] bool ensureCapacity(int n) { return grow(triangles(), n); }
    [[nodiscard]] bool ensureCapacityGLPoint(int n) { return grow(points(), n); }
    [[nodiscard]] bool ensureCapacityGLLine(int n) { return grow(lines(), n); }
    // The three buffers (and vertex arrays when supported), each holding its whole capacity.
    void setupBuffer();

    [[nodiscard]] bool grow(const VertexArray& array, int n);
    void setupArray(const VertexArray& array);
    // Uploads when dirty, then binds the kind's vertex array, or its buffer and attribute pointers.
    void bindArray(const VertexArray& array);
    void unbindArray();
    // The colour uniform the programs scale by, from the displayed opacity.
    void setAlphaUniform(GLProgram* program) const;
    void addStats(int vertices) const;

    GLuint _vao = 0;
    GLuint _vbo = 0;
    GLuint _vaoGLPoint = 0;
    GLuint _vboGLPoint = 0;
    GLuint _vaoGLLine = 0;
    GLuint _vboGLLine = 0;
    int _bufferCapacity = 0;
    int _bufferCount = 0;
    V2F_C4B_T2F* _buffer = nullptr;
    int _bufferCapacityGLPoint = 0;
    int _bufferCountGLPoint = 0;
    V2F_C4B_T2F* _bufferGLPoint = nullptr;
    int _bufferCapacityGLLine = 0;
    int _bufferCountGLLine = 0;
    V2F_C4B_T2F* _bufferGLLine = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    CustomCommand _customCommand;
    CustomCommand _customCommandGLPoint;
    CustomCommand _customCommandGLLine;
    bool _dirty = false;
    bool _dirtyGLPoint = false;
    bool _dirtyGLLine = false;
    float _lineWidth;
    float _defaultLineWidth;
    bool _useVAO = false;
    // Test seam for a failing reallocation.
    void* (*_reallocVertices)(void*, std::size_t);
};

} // namespace engine
