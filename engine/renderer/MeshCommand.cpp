/*
 * Draws indexed geometry from GL buffers in one of two ways: through each pass of a material's
 * current technique, or with a program state, texture and state block of the command's own. The
 * init overloads choose the way by setting or clearing _material, and the drawing methods branch
 * on it. In a batch, preBatchDraw comes first, batchDraw runs for each command and postBatchDraw
 * ends it; execute draws a lone command without the vertex array object. That object is built on
 * demand in preBatchDraw for commands without a material, and kept until it is released.
 */
#include "engine/renderer/MeshCommand.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/Director.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Material.h"
#include "engine/renderer/Pass.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Technique.h"

#include <xxhash.h>

#include <cstring>

namespace engine {

namespace {

// The id hashes the objects' addresses and GL names, like the triangles command's.
uint32_t hashRecord(const void* record, size_t size)
{
    // The fixed seed gives equal records equal ids, which is what lets commands batch.
    return XXH32(record, size, 0);
}

} // namespace

MeshCommand::MeshCommand()
{
    _type = Type::MESH_COMMAND;
}

MeshCommand::~MeshCommand()
{
    if (_vao != 0) releaseVAO();
}

void MeshCommand::init(float globalOrder, Material* material, GLuint vertexBuffer, GLuint indexBuffer,
                       GLenum primitive, GLenum indexFormat, int64_t indexCount, const Mat4& modelView, uint32_t flags)
{
    initGeometry(globalOrder, vertexBuffer, indexBuffer, primitive, indexFormat, indexCount, modelView, flags);
    _material = material;
    // Clears what the other init may have left behind, since a command can be initialised again
    // either way.
    _programState = nullptr;
    _stateBlock = nullptr;
    _textureID = 0;
    const uint64_t address = reinterpret_cast<uintptr_t>(material);
    _materialID = hashRecord(&address, sizeof(address));
}

void MeshCommand::init(float globalOrder, GLuint textureID, GLProgramState* programState,
                       RenderState::StateBlock* stateBlock, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
                       GLenum indexFormat, int64_t indexCount, const Mat4& modelView, uint32_t flags)
{
    initGeometry(globalOrder, vertexBuffer, indexBuffer, primitive, indexFormat, indexCount, modelView, flags);
    _material = nullptr;
    _programState = programState;
    _stateBlock = stateBlock;
    _textureID = textureID;
    // A batch draws with the first command's vertex array: the buffers are part of the material.
    const uint64_t record[5] = {reinterpret_cast<uintptr_t>(programState), reinterpret_cast<uintptr_t>(stateBlock),
                                textureID, vertexBuffer, indexBuffer};
    // All five entries are 64 bits wide, so the 40-byte record has no padding whose stray bytes
    // could change the hash.
    _materialID = hashRecord(record, sizeof(record));
}

void MeshCommand::initGeometry(float globalOrder, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
                               GLenum indexFormat, int64_t indexCount, const Mat4& modelView, uint32_t flags)
{
    RenderCommand::init(globalOrder, modelView, static_cast<int>(flags));
    _vertexBuffer = vertexBuffer;
    _indexBuffer = indexBuffer;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    _modelView = modelView;
}

void MeshCommand::preBatchDraw()
{
    if (_material != nullptr) return;
    // Built once: later calls find a nonzero name and go straight to binding it.
    if (Configuration::getInstance()->supportsVertexArrayObject() && oes().hasVertexArrays() && _vao == 0) buildVAO();
    if (_vao != 0) {
        oes().bindVertexArray(_vao);
        return;
    }
    // An attribute pointer refers to the buffer bound to GL_ARRAY_BUFFER when it is set, so the
    // vertex buffer is bound before the attributes are applied.
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    if (_programState != nullptr) _programState->applyAttributes(true);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
}

void MeshCommand::buildVAO()
{
    // With a material, the attribute layout comes from the own program state of the first pass in
    // the current technique. If any of these is missing, no attributes are recorded, just the
    // index buffer.
    GLProgramState* state = _programState;
    if (_material != nullptr) {
        const Technique* technique = _material->getTechnique();
        const Pass* pass = technique != nullptr ? technique->getPassByIndex(0) : nullptr;
        state = pass != nullptr ? pass->getGLProgramState() : nullptr;
    }
    // Deletes an earlier array object first, because genVertexArrays overwrites its name.
    releaseVAO();
    oes().genVertexArrays(1, &_vao);
    oes().bindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    if (state != nullptr) {
        // Enabled arrays are part of the vertex array object, so they are set while it is bound.
        // Flags 0b11 enable arrays 0 and 1.
        const uint32_t flags = state->getVertexAttribsFlags();
        for (GLuint i = 0; i < 32; ++i) {
            if ((flags >> i) & 1u) glEnableVertexAttribArray(i);
        }
        state->applyAttributes(false);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    // The array object must be unbound before the element buffer is: it stores that binding, and a
    // zero bound now would replace its index buffer.
    oes().bindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::releaseVAO()
{
    if (_vao == 0) return;
    oes().deleteVertexArrays(1, &_vao);
    _vao = 0;
    oes().bindVertexArray(0);
}

void MeshCommand::drawElements()
{
    // The null pointer is a byte offset of zero into the bound element buffer, so drawing starts
    // at its first index.
    glDrawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);
    // Counted per draw, not per command: 36 indices drawn by 3 passes add 3 batches and 108
    // vertices.
    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(_indexCount);
    }
}

void MeshCommand::batchDraw()
{
    if (_material != nullptr) {
        const Technique* technique = _material->getTechnique();
        if (technique == nullptr) return;
        for (Pass* pass : technique->getPasses()) {
            pass->bind(_modelView);
            drawElements();
            pass->unbind();
        }
        return;
    }
    if (_programState != nullptr) {
        _programState->applyGLProgram(_modelView);
        // Each command of a batch may differ in its uniforms (colour, time): they are set per draw.
        _programState->applyUniforms();
    }
    applyRenderState();
    drawElements();
}

void MeshCommand::applyRenderState()
{
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _textureID);
    if (_stateBlock != nullptr) {
        _stateBlock->bind();
    } else {
        RenderState::StateBlock::restore(0);
    }
}

void MeshCommand::postBatchDraw()
{
    if (_material != nullptr) return;
    if (_vao != 0) {
        oes().bindVertexArray(0);
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    RenderState::StateBlock::restore(0);
}

void MeshCommand::execute()
{
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    if (_material != nullptr) {
        if (const Technique* technique = _material->getTechnique()) {
            for (Pass* pass : technique->getPasses()) {
                pass->bind(_modelView, true);
                drawElements();
                pass->unbind();
            }
        }
    } else {
        if (_programState != nullptr) _programState->apply(_modelView);
        applyRenderState();
        drawElements();
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace engine
