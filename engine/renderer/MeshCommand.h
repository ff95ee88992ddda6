// engine::MeshCommand: draws indexed geometry held in GL buffers, through a material's passes or its own state.
#pragma once

#include "engine/foundation/Mat4.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/RenderState.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace engine {

class GLProgramState;
class Material;

class MeshCommand : public RenderCommand {
public:
    MeshCommand();
    // Deletes its vertex array object; must run while the GL context is current if one was built.
    ~MeshCommand() override;
    MeshCommand(const MeshCommand&) = delete;
    MeshCommand& operator=(const MeshCommand&) = delete;

    // Drawn by every pass of the material's current technique; the passes' vertex attribute bindings bind the
    // buffers. Commands with the same material share a material id and batch. Nothing is retained.
    void init(float globalOrder, Material* material, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
              GLenum indexFormat, int64_t indexCount, const Mat4& modelView, uint32_t flags);
    // Drawn with its own program state, texture and state block (null: the default state). Commands that share
    // all of them and the two buffers share a material id and batch. Nothing is retained.
    void init(float globalOrder, GLuint textureID, GLProgramState* programState, RenderState::StateBlock* stateBlock,
              GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive, GLenum indexFormat, int64_t indexCount,
              const Mat4& modelView, uint32_t flags);

    uint32_t getMaterialID() const { return _materialID; }
    Material* getMaterial() const { return _material; }
    // Zero until the first batched draw without a material builds one.
    GLuint getVertexArrayObject() const { return _vao; }

    // The renderer's batch: the first command binds, every command of the batch draws, the last one unbinds.
    void preBatchDraw();
    void batchDraw();
    void postBatchDraw();
    // Drawn alone: binds, draws and unbinds.
    void execute();

    void buildVAO();
    void releaseVAO();

private:
    void initGeometry(float globalOrder, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive, GLenum indexFormat,
                      int64_t indexCount, const Mat4& modelView, uint32_t flags);
    void applyRenderState();
    // One draw of the indices, counted in the renderer's statistics.
    void drawElements();

    uint32_t _materialID = 0;
    GLuint _vao = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    GLenum _primitive = GL_TRIANGLES;
    GLenum _indexFormat = GL_UNSIGNED_SHORT;
    int64_t _indexCount = 0;
    Mat4 _modelView;
    Material* _material = nullptr;
    GLProgramState* _programState = nullptr;
    RenderState::StateBlock* _stateBlock = nullptr;
    GLuint _textureID = 0;
};

} // namespace engine
