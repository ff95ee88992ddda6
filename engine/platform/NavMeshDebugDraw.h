// engine::NavMeshDebugDraw: collects the navigation library's debug lines and triangles and draws them with one render command.
#pragma once

#include "engine/foundation/Mat4.h"
#include "engine/foundation/Vec3.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/RenderState.h"

#include <DebugDraw.h>

#include <GLES2/gl2.h>

#include <vector>

namespace engine {

class GLProgram;
class Renderer;

class NavMeshDebugDraw : public duDebugDraw {
public:
    struct Vertex {
        Vec3 position;
        float color[4];
    };
    struct Primitive {
        GLenum mode;
        bool depthMask;
        // Plain ints: 16-bit indices would wrap on meshes past 65535 vertices.
        unsigned int start;
        unsigned int end;
        float size;
    };

    static_assert(sizeof(Vertex) == 28, "the vertex buffer's stride");

    NavMeshDebugDraw();
    ~NavMeshDebugDraw() override;
    NavMeshDebugDraw(const NavMeshDebugDraw&) = delete;
    NavMeshDebugDraw& operator=(const NavMeshDebugDraw&) = delete;

    void depthMask(bool state) override;
    // Textures are not drawn.
    void texture(bool /*state*/) override {}
    void begin(duDebugDrawPrimitives prim, float size = 1.0f) override;
    void vertex(const float* pos, unsigned int color) override;
    void vertex(const float x, const float y, const float z, unsigned int color) override;
    void vertex(const float* pos, unsigned int color, const float* uv) override;
    void vertex(const float x, const float y, const float z, unsigned int color, const float u,
                const float v) override;
    void end() override;

    // Drops every vertex and primitive.
    void clear();
    // Queues the render command that draws the primitives.
    void draw(Renderer* renderer);
    // Runs inside the renderer's render on the main thread.
    void drawImplement(const Mat4& transform, uint32_t flags);

    const std::vector<Vertex>& getVertices() const { return _vertices; }
    const std::vector<Primitive>& getPrimitives() const { return _primitives; }
    bool isPrimitiveOpen() const { return _primitiveOpen; }

private:
    std::vector<Vertex> _vertices;
    std::vector<Primitive> _primitives;
    Primitive _currentPrimitive{};
    bool _primitiveOpen = false;
    bool _currentDepthMask = true;
    bool _dirtyBuffer = true;
    GLProgram* _program = nullptr;
    RenderState::StateBlock* _stateBlock = nullptr;
    GLuint _vbo = 0;
    CustomCommand _customCommand;
    Renderer* _renderer = nullptr;
};

} // namespace engine
