#include "engine/renderer/Renderer.h"
#include "engine/renderer/GLExtensions.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/renderer/BatchCommand.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/renderer/PrimitiveCommand.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/TrianglesCommand.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"

// Mesh commands join later; until then a mesh command only flushes the triangles.
#if __has_include("engine/renderer/MeshCommand.h")
#include "engine/renderer/MeshCommand.h"
#define ENGINE_RENDERER_HAS_MESH 1
#endif

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {

namespace {

RenderState::StateBlock* defaultState() { return RenderState::StateBlock::getDefaultState(); }

void setEnabled(GLenum capability, bool enabled)
{
    if (enabled) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

void setVertexAttribPointers()
{
    const GLsizei stride = sizeof(V3F_C4B_T2F);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, vertices)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, colors)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, texCoords)));
}

} // namespace

// ---- RenderQueue

void RenderQueue::push_back(RenderCommand* command)
{
    const float z = command->getGlobalOrder();
    if (z < 0.0f) {
        _commands[GLOBALZ_NEG].push_back(command);
    } else if (z > 0.0f) {
        _commands[GLOBALZ_POS].push_back(command);
    } else if (!command->is3D()) {
        // Zero, negative zero and not-a-number all land here.
        _commands[GLOBALZ_ZERO].push_back(command);
    } else if (command->isTransparent()) {
        _commands[TRANSPARENT_3D].push_back(command);
    } else {
        _commands[OPAQUE_3D].push_back(command);
    }
}

size_t RenderQueue::size() const
{
    size_t total = 0;
    for (const auto& list : _commands) total += list.size();
    return total;
}

void RenderQueue::sort()
{
    auto& transparent = _commands[TRANSPARENT_3D];
    std::stable_sort(transparent.begin(), transparent.end(),
                     [](const RenderCommand* a, const RenderCommand* b) { return a->getDepth() > b->getDepth(); });
    auto byGlobalOrder = [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalOrder() < b->getGlobalOrder();
    };
    std::stable_sort(_commands[GLOBALZ_NEG].begin(), _commands[GLOBALZ_NEG].end(), byGlobalOrder);
    std::stable_sort(_commands[GLOBALZ_POS].begin(), _commands[GLOBALZ_POS].end(), byGlobalOrder);
}

void RenderQueue::clear()
{
    for (auto& list : _commands) list.clear();
}

void RenderQueue::saveRenderState()
{
    _isDepthEnabled = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    _isCullEnabled = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_isDepthWrite);
}

void RenderQueue::restoreRenderState()
{
    RenderState::StateBlock* state = defaultState();
    setEnabled(GL_CULL_FACE, _isCullEnabled);
    if (state != nullptr) state->setCullFace(_isCullEnabled);
    setEnabled(GL_DEPTH_TEST, _isDepthEnabled);
    if (state != nullptr) state->setDepthTest(_isDepthEnabled);
    glDepthMask(_isDepthWrite);
    if (state != nullptr) state->setDepthWrite(_isDepthWrite == GL_TRUE);
}

// ---- Renderer: life cycle and queues

Renderer::Renderer()
{
    _commandGroupStack.push(0);
    _renderGroups.emplace_back();
    _queuedTriangleCommands.reserve(BATCH_TRIAGCOMMAND_RESERVED_SIZE);
    _reallocBatches = &std::realloc;
    _triBatchesToDraw = static_cast<TriBatchToDraw*>(std::malloc(sizeof(TriBatchToDraw) * _triBatchesToDrawCapacity));
    _groupCommandManager = new (std::nothrow) GroupCommandManager([this] { return createRenderQueue(); });
}

Renderer::~Renderer()
{
    if (_groupCommandManager != nullptr) _groupCommandManager->release();
    // Without initGLView there are no GL names, and maybe no context either.
    if (_buffersVBO[0] != 0 || _buffersVBO[1] != 0) glDeleteBuffers(2, _buffersVBO);
    std::free(_triBatchesToDraw);
    if (_buffersVAO != 0) {
        oes().deleteVertexArrays(1, &_buffersVAO);
        oes().bindVertexArray(0);
    }
}

void Renderer::initGLView()
{
    setupBuffer();
    _glViewAssigned = true;
}

void Renderer::setupBuffer()
{
    if (Configuration::getInstance()->supportsVertexArrayObject() && oes().hasVertexArrays()) {
        setupVBOAndVAO();
    } else {
        setupVBO();
    }
}

void Renderer::setupVBOAndVAO()
{
    oes().genVertexArrays(1, &_buffersVAO);
    oes().bindVertexArray(_buffersVAO);
    glGenBuffers(2, _buffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    setVertexAttribPointers();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_indices), _indices, GL_STATIC_DRAW);
    oes().bindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Renderer::setupVBO() { glGenBuffers(2, _buffersVBO); }

bool Renderer::useMapPath() const
{
    const Configuration* configuration = Configuration::getInstance();
    return configuration->supportsVertexArrayObject() && configuration->supportsMapBuffer() && _buffersVAO != 0 &&
           oes().hasMapBuffer();
}

void Renderer::addCommand(RenderCommand* command)
{
    _renderGroups[static_cast<size_t>(_commandGroupStack.top())].push_back(command);
}

void Renderer::pushGroup(int renderQueueID) { _commandGroupStack.push(renderQueueID); }

void Renderer::popGroup() { _commandGroupStack.pop(); }

int Renderer::createRenderQueue()
{
    _renderGroups.emplace_back();
    return static_cast<int>(_renderGroups.size()) - 1;
}

void Renderer::clean()
{
    for (auto& queue : _renderGroups) queue.clear();
    _queuedTriangleCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;
    _lastBatchedMeshCommand = nullptr;
}

void Renderer::clear()
{
    glDepthMask(GL_TRUE);
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    if (defaultState() != nullptr) defaultState()->setDepthWrite(false);
}

void Renderer::setDepthTest(bool enable)
{
    RenderState::StateBlock* state = defaultState();
    if (enable) {
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        if (state != nullptr) {
            state->setDepthTest(true);
            state->setDepthFunction(GL_LEQUAL);
        }
    } else {
        glDisable(GL_DEPTH_TEST);
        if (state != nullptr) state->setDepthTest(false);
    }
    _isDepthTestFor2D = enable;
}

// ---- Renderer: drawing the queues

void Renderer::render()
{
    _isRendering = true;
    if (_glViewAssigned) {
        for (auto& queue : _renderGroups) queue.sort();
        visitRenderQueue(_renderGroups[0]);
    }
    clean();
    _isRendering = false;
}

void Renderer::visitRenderQueue(RenderQueue& queue)
{
    queue.saveRenderState();
    static const RenderQueue::QUEUE_GROUP kOrder[] = {RenderQueue::GLOBALZ_NEG, RenderQueue::OPAQUE_3D,
                                                      RenderQueue::TRANSPARENT_3D, RenderQueue::GLOBALZ_ZERO,
                                                      RenderQueue::GLOBALZ_POS};
    for (RenderQueue::QUEUE_GROUP group : kOrder) {
        if (queue.getSubQueueSize(group) == 0) continue;
        setGroupState(group);
        const std::vector<RenderCommand*>& list = queue.getSubQueue(group);
        for (RenderCommand* command : list) processRenderCommand(command);
        flush();
    }
    queue.restoreRenderState();
}

void Renderer::setGroupState(RenderQueue::QUEUE_GROUP group)
{
    RenderState::StateBlock* state = defaultState();
    if (group == RenderQueue::OPAQUE_3D || group == RenderQueue::TRANSPARENT_3D) {
        const bool opaque = group == RenderQueue::OPAQUE_3D;
        glEnable(GL_DEPTH_TEST);
        glDepthMask(opaque ? GL_TRUE : GL_FALSE);
        setEnabled(GL_BLEND, !opaque);
        glEnable(GL_CULL_FACE);
        if (state != nullptr) {
            state->setDepthTest(true);
            state->setDepthWrite(opaque);
            state->setBlend(!opaque);
            state->setCullFace(true);
        }
        return;
    }
    setEnabled(GL_DEPTH_TEST, _isDepthTestFor2D);
    glDepthMask(_isDepthTestFor2D ? GL_TRUE : GL_FALSE);
    glEnable(GL_BLEND);
    if (state != nullptr) {
        state->setDepthTest(_isDepthTestFor2D);
        state->setDepthWrite(_isDepthTestFor2D);
        state->setBlend(true);
    }
    glDisable(GL_CULL_FACE);
    if (state != nullptr) state->setCullFace(false);
}

void Renderer::processRenderCommand(RenderCommand* command)
{
    switch (command->getType()) {
    case RenderCommand::Type::TRIANGLES_COMMAND:
        processTrianglesCommand(static_cast<TrianglesCommand*>(command));
        break;
    case RenderCommand::Type::MESH_COMMAND:
        processMeshCommand(command);
        break;
    case RenderCommand::Type::GROUP_COMMAND: {
        flush();
        const int id = static_cast<GroupCommand*>(command)->getRenderQueueID();
        // A group command made without a renderer holds no queue.
        if (id >= 0 && static_cast<size_t>(id) < _renderGroups.size()) {
            visitRenderQueue(_renderGroups[static_cast<size_t>(id)]);
        }
        break;
    }
    case RenderCommand::Type::CUSTOM_COMMAND:
        flush();
        static_cast<CustomCommand*>(command)->execute();
        break;
    case RenderCommand::Type::BATCH_COMMAND:
        flush();
        static_cast<BatchCommand*>(command)->execute();
        break;
    case RenderCommand::Type::PRIMITIVE_COMMAND:
        flush();
        static_cast<PrimitiveCommand*>(command)->execute();
        break;
    default:
        break;
    }
}

void Renderer::processTrianglesCommand(TrianglesCommand* command)
{
    flush3D();
    const int vertexCount = static_cast<int>(command->getVertexCount());
    const int indexCount = static_cast<int>(command->getIndexCount());
    // Larger than the shared arrays: copying it would write past them.
    if (vertexCount < 0 || indexCount < 0 || vertexCount > VBO_SIZE || indexCount > INDEX_VBO_SIZE) {
        log("Renderer: triangles command of %d vertices and %d indices does not fit the buffers (%d, %d); skipped",
            vertexCount, indexCount, VBO_SIZE, INDEX_VBO_SIZE);
        return;
    }
    if (_filledVertex + vertexCount > VBO_SIZE || _filledIndex + indexCount > INDEX_VBO_SIZE) {
        drawBatchedTriangles();
    }
    _queuedTriangleCommands.push_back(command);
    _filledVertex += vertexCount;
    _filledIndex += indexCount;
}

void Renderer::processMeshCommand([[maybe_unused]] RenderCommand* renderCommand)
{
    flush2D();
#ifdef ENGINE_RENDERER_HAS_MESH
    auto* command = static_cast<MeshCommand*>(renderCommand);
    if (!command->isSkipBatching() && _lastBatchedMeshCommand != nullptr &&
        _lastBatchedMeshCommand->getMaterialID() == command->getMaterialID()) {
        command->batchDraw();
        return;
    }
    flush3D();
    if (command->isSkipBatching()) {
        command->execute();
        return;
    }
    command->preBatchDraw();
    command->batchDraw();
    _lastBatchedMeshCommand = command;
#endif
}

void Renderer::flush()
{
    flush2D();
    flush3D();
}

void Renderer::flush2D() { drawBatchedTriangles(); }

void Renderer::flush3D()
{
#ifdef ENGINE_RENDERER_HAS_MESH
    if (_lastBatchedMeshCommand != nullptr) _lastBatchedMeshCommand->postBatchDraw();
#endif
    _lastBatchedMeshCommand = nullptr;
}

// ---- Renderer: merging and drawing triangles

void Renderer::drawBatchedTriangles()
{
    if (_queuedTriangleCommands.empty()) return;
    if (_triBatchesToDraw == nullptr) {
        log("Renderer: no batch records; %zu triangles commands not drawn", _queuedTriangleCommands.size());
        _queuedTriangleCommands.clear();
        _filledVertex = 0;
        _filledIndex = 0;
        return;
    }
    size_t next = 0;
    while (next < _queuedTriangleCommands.size()) next = drawBatchRun(next);
    _queuedTriangleCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;
}

bool Renderer::canMerge(const TrianglesCommand* previous, const TrianglesCommand* command) const
{
    // A 32-bit hash can collide: the id only short-cuts the full comparison.
    return previous != nullptr && previous->getMaterialID() == command->getMaterialID() &&
           previous->hasSameMaterial(*command);
}

size_t Renderer::drawBatchRun(size_t first)
{
    _filledVertex = 0;
    _filledIndex = 0;
    _triBatchesToDraw[0] = TriBatchToDraw{nullptr, 0, 0};
    int b = 0;
    const TrianglesCommand* previous = nullptr;
    size_t next = first;
    bool room = true;
    while (room && next < _queuedTriangleCommands.size()) {
        TrianglesCommand* command = _queuedTriangleCommands[next];
        fillVerticesAndIndices(command);
        const GLsizei count = static_cast<GLsizei>(command->getIndexCount());
        if (!command->isSkipBatching() && (next == first || canMerge(previous, command))) {
            _triBatchesToDraw[b].indicesToDraw += count;
            _triBatchesToDraw[b].cmd = command;
        } else {
            if (next != first) {
                ++b;
                _triBatchesToDraw[b].offset = _triBatchesToDraw[b - 1].offset + _triBatchesToDraw[b - 1].indicesToDraw;
            }
            _triBatchesToDraw[b].cmd = command;
            _triBatchesToDraw[b].indicesToDraw = count;
        }
        previous = command->isSkipBatching() ? nullptr : command;
        room = ensureBatchCapacity(b);
        ++next;
    }

    uploadVertices();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(_indices[0]) * _filledIndex), _indices,
                 GL_STATIC_DRAW);
    for (int i = 0; i <= b; ++i) {
        const TriBatchToDraw& batch = _triBatchesToDraw[i];
        batch.cmd->useMaterial();
        glDrawElements(GL_TRIANGLES, batch.indicesToDraw, GL_UNSIGNED_SHORT,
                       reinterpret_cast<GLvoid*>(sizeof(_indices[0]) * static_cast<size_t>(batch.offset)));
        _drawnBatches += 1;
        _drawnVertices += batch.indicesToDraw;
    }
    if (useMapPath()) {
        oes().bindVertexArray(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    return next;
}

bool Renderer::ensureBatchCapacity(int b)
{
    if (b + 1 < _triBatchesToDrawCapacity) return true;
    const int capacity = static_cast<int>(_triBatchesToDrawCapacity * 1.4);
    void* grown = _reallocBatches(_triBatchesToDraw, sizeof(TriBatchToDraw) * static_cast<size_t>(capacity));
    if (grown == nullptr) {
        // The old records stay valid: what is recorded is drawn, the rest goes in a further run.
        log("Renderer: cannot grow the batch records to %d; drawing in several uploads", capacity);
        return false;
    }
    _triBatchesToDraw = static_cast<TriBatchToDraw*>(grown);
    _triBatchesToDrawCapacity = capacity;
    return true;
}

void Renderer::uploadVertices()
{
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(sizeof(_verts[0]) * _filledVertex);
    if (useMapPath()) {
        oes().bindVertexArray(_buffersVAO);
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
        void* mapped = oes().mapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
        if (mapped != nullptr) {
            std::memcpy(mapped, _verts, static_cast<size_t>(bytes));
            oes().unmapBuffer(GL_ARRAY_BUFFER);
        } else {
            // A driver that cannot map still takes the data the plain way.
            glBufferData(GL_ARRAY_BUFFER, bytes, _verts, GL_STATIC_DRAW);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, bytes, _verts, GL_DYNAMIC_DRAW);
    setVertexAttribPointers();
}

void Renderer::fillVerticesAndIndices(const TrianglesCommand* command)
{
    const int vertexCount = static_cast<int>(command->getVertexCount());
    V3F_C4B_T2F* destination = _verts + _filledVertex;
    std::memcpy(destination, command->getVertices(), sizeof(V3F_C4B_T2F) * static_cast<size_t>(vertexCount));
    const Mat4& modelView = command->getModelView();
    for (int i = 0; i < vertexCount; ++i) {
        Vec3& position = destination[i].vertices;
        modelView.transformVector(position.x, position.y, position.z, 1.0f, &position);
    }
    const int indexCount = static_cast<int>(command->getIndexCount());
    const unsigned short* indices = command->getIndices();
    for (int i = 0; i < indexCount; ++i) {
        _indices[_filledIndex + i] = static_cast<GLushort>(_filledVertex + indices[i]);
    }
    _filledVertex += vertexCount;
    _filledIndex += indexCount;
}

// ---- Renderer: visibility

bool Renderer::checkVisibility(const Mat4& transform, const Size& size)
{
    Director* director = Director::getInstance();
    Scene* scene = director->getRunningScene();
    Camera* camera = Camera::getVisitingCamera();
    if (scene == nullptr || camera == nullptr || camera != scene->getDefaultCamera()) return true;

    Rect visible(director->getVisibleOrigin(), director->getVisibleSize());
    const float hx = size.width * 0.5f;
    const float hy = size.height * 0.5f;
    Vec3 centre;
    transform.transformVector(hx, hy, 0.0f, 1.0f, &centre);
    const Vec2 point = camera->projectGL(centre);

    const float* m = transform.m;
    const float halfWidth = std::max(std::fabs(m[0] * hx + m[4] * hy), std::fabs(m[0] * hx - m[4] * hy));
    const float halfHeight = std::max(std::fabs(m[1] * hx + m[5] * hy), std::fabs(m[1] * hx - m[5] * hy));
    visible.origin.x -= halfWidth;
    visible.origin.y -= halfHeight;
    visible.size.width += halfWidth * 2.0f;
    visible.size.height += halfHeight * 2.0f;
    return visible.containsPoint(point);
}

} // namespace engine
