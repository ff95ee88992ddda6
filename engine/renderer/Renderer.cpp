#include "engine/renderer/Renderer.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/RenderBackend.h"
#include "engine/renderer/BatchCommand.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/DepthClearRecord.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/renderer/MeshCommand.h"
#include "engine/renderer/PrimitiveCommand.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/TrianglesCommand.h"
#include "engine/renderer/VertexTransform.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {

using vertex_transform::transformQuadVertices;
using vertex_transform::transformVertices;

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

// Position, colour and texture coordinate read from the vertices where they lie, in client memory.
void setVertexAttribPointers(const V3F_C4B_T2F* vertices)
{
    const GLsizei stride = sizeof(V3F_C4B_T2F);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, &vertices->vertices);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, &vertices->colors);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, &vertices->texCoords);
}

// Fills the bound element buffer with the quad pattern's first `entries` indices.
template <typename Index>
void uploadQuadPattern(int entries)
{
    std::vector<Index> pattern(static_cast<size_t>(entries));
    fillQuadIndices(pattern.data(), entries / 6);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(Index) * pattern.size()), pattern.data(),
                 GL_STATIC_DRAW);
}

// Commands sit wherever their nodes keep them, and a large frame's do not stay in the cache from their init to the
// visit: asks for the lines of the command kCommandsAhead on (its fields span about three) and for the first
// vertices of the one kVerticesAhead on, whose fields were asked for earlier.
inline void prefetchAhead(RenderCommand* const* next, RenderCommand* const* end)
{
    constexpr std::ptrdiff_t kCommandsAhead = 8;
    constexpr std::ptrdiff_t kVerticesAhead = 4;
    if (end - next > kCommandsAhead) {
        const auto* command = reinterpret_cast<const char*>(next[kCommandsAhead]);
        __builtin_prefetch(command);
        __builtin_prefetch(command + 64);
        __builtin_prefetch(command + 128);
    }
    if (end - next > kVerticesAhead && next[kVerticesAhead]->getType() == RenderCommand::Type::TRIANGLES_COMMAND) {
        const auto* vertices = reinterpret_cast<const char*>(
            static_cast<const TrianglesCommand*>(next[kVerticesAhead])->getVertices());
        __builtin_prefetch(vertices);
        __builtin_prefetch(vertices + 64);
    }
}

} // namespace

// ---- RenderQueue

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
    _stages.emplace_back();
    _topQueue = &_renderGroups[0];
    _topStage = &_stages[0];
    _reallocBatches = &std::realloc;
    _triBatchesToDraw = static_cast<TriBatchToDraw*>(std::malloc(sizeof(TriBatchToDraw) * _triBatchesToDrawCapacity));
    _groupCommandManager = new (std::nothrow) GroupCommandManager([this] { return createRenderQueue(); });
}

Renderer::~Renderer()
{
    if (_groupCommandManager != nullptr) _groupCommandManager->release();
    // Without initGLView there are no GL names, and maybe no context either.
    if (_indexBuffer != 0) glDeleteBuffers(1, &_indexBuffer);
    if (_quadIndexBuffer != 0) glDeleteBuffers(1, &_quadIndexBuffer);
    std::free(_triBatchesToDraw);
    std::free(_indices);
    std::free(_verts);
}

void Renderer::initGLView()
{
    setupBuffers();
    _glViewAssigned = true;
    _canStage = !RenderBackend::isNull();
    // The software driver draws a run from 32-bit indices faster than from 16-bit ones (about 1.5 ns a vertex).
    _wideQuadPattern = _canStage && Configuration::getInstance()->checkForGLExtension("GL_OES_element_index_uint");
}

void Renderer::setupBuffers()
{
    // The stores are made when a run first needs them and grow with the largest run (see growStore), so the
    // view's set-up makes none: at full size they cost the driver about a millisecond to allocate and clear before
    // the first frame, which draws a few quads.
    RenderBackend::generate(glGenBuffers, 1, &_indexBuffer);
    RenderBackend::generate(glGenBuffers, 1, &_quadIndexBuffer);
    _indexStoreSize = 0;
    _quadPatternSize = 0;
}

bool Renderer::growStore(int& size, int needed, int first, int limit)
{
    if (needed <= size) return false;
    // Doubling from the first size reaches the limit exactly, and a run only ever re-makes a store a few times
    // in a process; re-specified for every run, the driver would allocate and clear it every time.
    int grown = size > 0 ? size : first;
    while (grown < needed && grown < limit) grown *= 2;
    size = std::min(grown, limit);
    return true;
}

void Renderer::growStreamStore(GLenum target, int& size, int needed, int first, int limit, size_t entryBytes)
{
    if (!growStore(size, needed, first, limit)) return;
    glBufferData(target, static_cast<GLsizeiptr>(entryBytes * static_cast<size_t>(size)), nullptr, GL_STREAM_DRAW);
}

void Renderer::bindQuadPattern(int indexCount)
{
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndexBuffer);
    if (!growStore(_quadPatternSize, indexCount, FIRST_STORE_INDICES, INDEX_VBO_SIZE)) return;
    // A run of quads, 4 vertices and 6 indices each, needs exactly this pattern, so it uploads no indices.
    if (_wideQuadPattern) {
        uploadQuadPattern<GLuint>(_quadPatternSize);
    } else {
        uploadQuadPattern<GLushort>(_quadPatternSize);
    }
}

void Renderer::pushGroup(int renderQueueID)
{
    _commandGroupStack.push(renderQueueID);
    _topQueueID = static_cast<size_t>(renderQueueID);
    _topQueue = &_renderGroups[_topQueueID];
    _topStage = &_stages[_topQueueID];
}

void Renderer::popGroup()
{
    _commandGroupStack.pop();
    _topQueueID = static_cast<size_t>(_commandGroupStack.top());
    _topQueue = &_renderGroups[_topQueueID];
    _topStage = &_stages[_topQueueID];
}

int Renderer::createRenderQueue()
{
    _renderGroups.emplace_back();
    _stages.emplace_back();
    // The array may have moved: a group made while another is pushed must not leave addCommand a stale queue.
    _topQueue = &_renderGroups[_topQueueID];
    _topStage = &_stages[_topQueueID];
    return static_cast<int>(_renderGroups.size()) - 1;
}

void Renderer::clean()
{
    for (auto& queue : _renderGroups) queue.clear();
    for (auto& stage : _stages) stage.clear();
    resetRun();
    _lastBatchedMeshCommand = nullptr;
}

void Renderer::clear()
{
    glDepthMask(GL_TRUE);
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DepthClearRecord::noteClear();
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
    // What is queued while the frame is drawn is visited, never joined to a stretch.
    for (TriangleStage& stage : _stages) stage.open = false;
    DepthClearRecord::noteDrawing();
    // The null back end draws nothing: the frame's commands only go.
    if (_glViewAssigned && !RenderBackend::isNull() && makeVertexStores()) {
        for (auto& queue : _renderGroups) queue.sort();
        visitRenderQueue(0);
    }
    clean();
    _isRendering = false;
}

// The shared vertex and index arrays (1.5 MB) are made at the first frame drawn: a run through the null back end
// never draws one.
bool Renderer::makeVertexStores()
{
    if (_verts == nullptr) _verts = static_cast<V3F_C4B_T2F*>(std::calloc(VBO_SIZE, sizeof(V3F_C4B_T2F)));
    if (_indices == nullptr) _indices = static_cast<GLushort*>(std::calloc(INDEX_VBO_SIZE, sizeof(GLushort)));
    if (_verts != nullptr && _indices != nullptr) return true;
    log("Renderer: no memory for the vertex and index arrays; the frame is not drawn");
    return false;
}

void Renderer::visitRenderQueue(size_t id)
{
    // A command visited here may make queues (a group command made takes one), which moves the queues' and the
    // stages' arrays: both are looked up by id again after any command ran. It may also queue more into a list
    // being walked, which moves that list's buffer: see visitCommands.
    _renderGroups[id].saveRenderState();
    static const RenderQueue::QUEUE_GROUP kOrder[] = {RenderQueue::GLOBALZ_NEG, RenderQueue::OPAQUE_3D,
                                                      RenderQueue::TRANSPARENT_3D, RenderQueue::GLOBALZ_ZERO,
                                                      RenderQueue::GLOBALZ_POS};
    for (RenderQueue::QUEUE_GROUP group : kOrder) {
        if (_renderGroups[id].getSubQueueSize(group) == 0) continue;
        setGroupState(group);
        if (group != RenderQueue::GLOBALZ_ZERO) {
            visitCommands(id, group, 0, _renderGroups[id].getSubQueueSize(group));
        } else {
            // The stage's stretches in their places, the commands it did not take between them. A group command
            // among those visits another queue, whose stage is its own.
            const size_t count = _renderGroups[id].getSubQueueSize(group);
            size_t stretch = 0;
            size_t position = 0;
            while (position < count) {
                const TriangleStage& stage = _stages[id];
                if (stretch < stage.stretches.size() && stage.stretches[stretch].listAt == position) {
                    const Stretch& staged = stage.stretches[stretch++];
                    flush();
                    drawStretch(stage, staged);
                    ++position;
                    continue;
                }
                const size_t until = stretch < stage.stretches.size() ? stage.stretches[stretch].listAt : count;
                visitCommands(id, group, position, until);
                position = until;
            }
        }
        flush();
    }
    _renderGroups[id].restoreRenderState();
}

void Renderer::visitCommands(size_t id, RenderQueue::QUEUE_GROUP group, size_t from, size_t until)
{
    RenderCommand* const* list = _renderGroups[id].getSubQueue(group).data();
    RenderCommand* const* next = list + from;
    RenderCommand* const* end = list + until;
    while (next != end) {
        // Nearly every command is triangles: a stretch of them takes the short way, inlined below.
        if ((*next)->getType() == RenderCommand::Type::TRIANGLES_COMMAND) {
            next = appendTrianglesStretch(next, end);
        } else {
            const std::ptrdiff_t done = next - list + 1;
            const std::ptrdiff_t stop = end - list;
            processRenderCommand(*next);
            // What it ran may have queued into this list and moved its buffer: the walk goes on in the new one.
            list = _renderGroups[id].getSubQueue(group).data();
            next = list + done;
            end = list + stop;
        }
    }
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
            visitRenderQueue(static_cast<size_t>(id));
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

inline void Renderer::processTrianglesCommand(TrianglesCommand* command)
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
    if (_filledVertex + vertexCount > VBO_SIZE || _filledIndex + indexCount > INDEX_VBO_SIZE || _batchRecordsFull) {
        drawBatchedTriangles();
    }
    appendTriangles(command);
}

// A quad command that continues the run's last batch (same material, room left, no index written yet) only has its
// vertices moved in, with the run kept in locals; any other takes processTrianglesCommand's long way.
RenderCommand* const* Renderer::appendTrianglesStretch(RenderCommand* const* next, RenderCommand* const* end)
{
    flush3D();
    // What the long way leaves: no batch yet, or a run that has no room for another record or holds indices.
    auto batchToJoin = [this]() -> TriBatchToDraw* {
        return _batchCount > 0 && _runIsQuads && !_batchRecordsFull ? &_triBatchesToDraw[_batchCount - 1]
                                                                   : nullptr;
    };
    TriBatchToDraw* batch = batchToJoin();
    const TrianglesCommand* previous = _previousTriangles;
    int filledVertex = _filledVertex;
    int filledIndex = _filledIndex;
    for (; next != end && (*next)->getType() == RenderCommand::Type::TRIANGLES_COMMAND; ++next) {
        prefetchAhead(next, end);
        auto* command = static_cast<TrianglesCommand*>(*next);
        const int vertexCount = static_cast<int>(command->getVertexCount());
        const int indexCount = static_cast<int>(command->getIndexCount());
        if (batch != nullptr && command->isQuads() && !command->isSkipBatching() && vertexCount >= 0 &&
            vertexCount % 4 == 0 && indexCount >= 0 && filledVertex + vertexCount <= VBO_SIZE &&
            filledIndex + indexCount <= INDEX_VBO_SIZE && canMerge(previous, command)) {
            transformQuadVertices(command->getVertices(), _verts + filledVertex, vertexCount,
                                  command->getModelView());
            filledVertex += vertexCount;
            filledIndex += indexCount;
            batch->indicesToDraw += indexCount;
            // The batch draws with the material of its last command.
            batch->cmd = command;
            previous = command;
            continue;
        }
        _previousTriangles = previous;
        _filledVertex = filledVertex;
        _filledIndex = filledIndex;
        processTrianglesCommand(command);
        batch = batchToJoin();
        previous = _previousTriangles;
        filledVertex = _filledVertex;
        filledIndex = _filledIndex;
    }
    _previousTriangles = previous;
    _filledVertex = filledVertex;
    _filledIndex = filledIndex;
    return next;
}

void Renderer::processMeshCommand(RenderCommand* renderCommand)
{
    flush2D();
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
}

void Renderer::flush()
{
    flush2D();
    flush3D();
}

void Renderer::flush2D() { drawBatchedTriangles(); }

inline void Renderer::flush3D()
{
    if (_lastBatchedMeshCommand != nullptr) _lastBatchedMeshCommand->postBatchDraw();
    _lastBatchedMeshCommand = nullptr;
}

// ---- Renderer: merging and drawing triangles

void Renderer::resetRun()
{
    _filledVertex = 0;
    _filledIndex = 0;
    _batchCount = 0;
    _previousTriangles = nullptr;
    _runIsQuads = true;
    _batchRecordsFull = false;
}

inline void Renderer::appendTriangles(TrianglesCommand* command)
{
    if (_triBatchesToDraw == nullptr) {
        log("Renderer: no batch records; a triangles command is not drawn");
        return;
    }
    const auto count = static_cast<GLsizei>(command->getIndexCount());
    if (_batchCount == 0) {
        _triBatchesToDraw[0] = TriBatchToDraw{command, count, 0};
        _batchCount = 1;
    } else if (!command->isSkipBatching() && canMerge(_previousTriangles, command)) {
        TriBatchToDraw& batch = _triBatchesToDraw[_batchCount - 1];
        batch.indicesToDraw += count;
        // The batch draws with the material of its last command.
        batch.cmd = command;
    } else {
        const TriBatchToDraw& last = _triBatchesToDraw[_batchCount - 1];
        _triBatchesToDraw[_batchCount] = TriBatchToDraw{command, count, last.offset + last.indicesToDraw};
        ++_batchCount;
    }
    _previousTriangles = command->isSkipBatching() ? nullptr : command;
    // Without room for another record the next command starts a new run.
    if (_batchCount >= _triBatchesToDrawCapacity && !ensureBatchCapacity(_batchCount - 1)) _batchRecordsFull = true;
    fillVerticesAndIndices(command);
}

bool Renderer::ensureBatchCapacity(int b)
{
    if (b + 1 < _triBatchesToDrawCapacity) return true;
    TriBatchToDraw* grown = growBatchRecords(_triBatchesToDraw, _triBatchesToDrawCapacity);
    if (grown == nullptr) return false;
    _triBatchesToDraw = grown;
    return true;
}

Renderer::TriBatchToDraw* Renderer::growBatchRecords(TriBatchToDraw* records, int& capacity)
{
    const int grownCapacity = static_cast<int>(capacity * 1.4);
    void* grown = _reallocBatches(records, sizeof(TriBatchToDraw) * static_cast<size_t>(grownCapacity));
    if (grown == nullptr) {
        // The old records stay valid: what is recorded is drawn, the rest goes in a further run.
        log("Renderer: cannot grow the batch records to %d; drawing in several uploads", grownCapacity);
        return nullptr;
    }
    capacity = grownCapacity;
    return static_cast<TriBatchToDraw*>(grown);
}

inline void Renderer::fillVerticesAndIndices(const TrianglesCommand* command)
{
    const int vertexCount = static_cast<int>(command->getVertexCount());
    const int indexCount = static_cast<int>(command->getIndexCount());
    transformVertices(command->getVertices(), _verts + _filledVertex, vertexCount, command->getModelView());
    if (!_runIsQuads || !command->isQuads()) {
        if (_runIsQuads) {
            // Up to here the run held only quads and wrote no indices: theirs are the quad pattern.
            fillQuadIndices(_indices, _filledIndex / 6);
            _runIsQuads = false;
        }
        const unsigned short* indices = command->getIndices();
        GLushort* out = _indices + _filledIndex;
        for (int i = 0; i < indexCount; ++i) out[i] = static_cast<GLushort>(_filledVertex + indices[i]);
    }
    _filledVertex += vertexCount;
    _filledIndex += indexCount;
}

void Renderer::drawBatchedTriangles()
{
    drawRun(_verts, _indices, _filledIndex, _runIsQuads, _triBatchesToDraw, _batchCount);
    resetRun();
}

void Renderer::drawRun(const V3F_C4B_T2F* vertices, const GLushort* indices, int indexCount, bool quads,
                       const TriBatchToDraw* batches, int batchCount)
{
    if (batchCount == 0) return;
    // The run's vertices are drawn from where they lie, with no upload of the renderer's own: the driver reads
    // them at the draw, in place where it draws in software, and copies them once where a GPU draws, as a buffer
    // upload would. Client arrays are allowed in the default vertex array object only.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    setVertexAttribPointers(vertices);
    if (quads) {
        bindQuadPattern(indexCount);
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
        growStreamStore(GL_ELEMENT_ARRAY_BUFFER, _indexStoreSize, indexCount, FIRST_STORE_INDICES, INDEX_VBO_SIZE,
                        sizeof(indices[0]));
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(indices[0]) * indexCount),
                        indices);
    }
    const bool wide = quads && _wideQuadPattern;
    const GLenum indexType = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    const size_t indexBytes = wide ? sizeof(GLuint) : sizeof(GLushort);
    for (int i = 0; i < batchCount; ++i) {
        const TriBatchToDraw& batch = batches[i];
        batch.cmd->useMaterial();
        glDrawElements(GL_TRIANGLES, batch.indicesToDraw, indexType,
                       reinterpret_cast<GLvoid*>(indexBytes * static_cast<size_t>(batch.offset)));
        _drawnBatches += 1;
        _drawnVertices += batch.indicesToDraw;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// ---- Renderer: the zero group's stage

template <typename T>
bool Renderer::StageArray<T>::reserve(int needed)
{
    if (needed <= capacity) return true;
    int grown = capacity > 0 ? capacity : 1024;
    while (grown < needed) grown *= 2;
    void* moved = std::realloc(data.get(), sizeof(T) * static_cast<size_t>(grown));
    if (moved == nullptr) return false;
    data.release();
    data.reset(static_cast<T*>(moved));
    capacity = grown;
    return true;
}

void Renderer::TriangleStage::clear()
{
    stretches.clear();
    vertices.size = 0;
    indices.size = 0;
    batches.size = 0;
    open = false;
    off = false;
}

void Renderer::queueUnstaged(TriangleStage& stage, TrianglesCommand* command)
{
    _topQueue->zeroGroup().push_back(command);
    stage.open = false;
}

void Renderer::queueZeroTriangles(TrianglesCommand* command)
{
    TriangleStage& stage = *_topStage;
    if (!_canStage || _isRendering || stage.off) {
        queueUnstaged(stage, command);
        return;
    }
    Stretch* open = stage.open ? &stage.stretches.back() : nullptr;
    const int vertexCount = static_cast<int>(command->getVertexCount());
    const int indexCount = static_cast<int>(command->getIndexCount());
    // As the visit does: larger than the shared arrays, it is skipped, and the run goes on past it.
    if (vertexCount < 0 || indexCount < 0 || vertexCount > VBO_SIZE || indexCount > INDEX_VBO_SIZE) {
        log("Renderer: triangles command of %d vertices and %d indices does not fit the buffers (%d, %d); skipped",
            vertexCount, indexCount, VBO_SIZE, INDEX_VBO_SIZE);
        if (open == nullptr) openStretch(stage, command);
        return;
    }
    // A run that is full starts another, drawn with an upload of its own.
    if (open != nullptr &&
        (open->vertexCount + vertexCount > VBO_SIZE || open->indexCount + indexCount > INDEX_VBO_SIZE)) {
        open = nullptr;
    }
    const bool skip = command->isSkipBatching();
    const bool join = open != nullptr && open->batchCount > 0 && !skip && canMerge(open->previous, command);
    const bool quads = (open == nullptr || open->quads) && command->isQuads();
    // Everything this command needs, before anything is written: a command the stage cannot hold goes, with
    // every later one of the queue this frame, the visit's way.
    int indicesNeeded = stage.indices.size;
    if (!quads) indicesNeeded += (open != nullptr && open->quads ? open->indexCount : 0) + indexCount;
    if (!stage.vertices.reserve(stage.vertices.size + vertexCount) || !stage.indices.reserve(indicesNeeded) ||
        (!join && !reserveFirstStageBatches(stage))) {
        stage.off = true;
        queueUnstaged(stage, command);
        return;
    }
    if (open == nullptr) open = openStretch(stage, command);
    V3F_C4B_T2F* vertices = stage.vertices.data.get() + stage.vertices.size;
    if (command->isQuads() && vertexCount % 4 == 0) {
        transformQuadVertices(command->getVertices(), vertices, vertexCount, command->getModelView());
    } else {
        transformVertices(command->getVertices(), vertices, vertexCount, command->getModelView());
    }
    if (!quads) {
        if (open->quads) {
            // Up to here the run held only quads and wrote no indices: theirs are the quad pattern.
            open->indexStart = stage.indices.size;
            fillQuadIndices(stage.indices.data.get() + open->indexStart, open->indexCount / 6);
            stage.indices.size += open->indexCount;
            open->quads = false;
        }
        const unsigned short* in = command->getIndices();
        GLushort* out = stage.indices.data.get() + stage.indices.size;
        for (int i = 0; i < indexCount; ++i) out[i] = static_cast<GLushort>(open->vertexCount + in[i]);
        stage.indices.size += indexCount;
    }
    TriBatchToDraw* batches = stage.batches.data.get();
    if (join) {
        TriBatchToDraw& batch = batches[stage.batches.size - 1];
        batch.indicesToDraw += indexCount;
        // The batch draws with the material of its last command.
        batch.cmd = command;
    } else {
        const GLsizei offset = open->batchCount == 0 ? 0 : batches[stage.batches.size - 1].offset +
                                                               batches[stage.batches.size - 1].indicesToDraw;
        batches[stage.batches.size] = TriBatchToDraw{command, indexCount, offset};
        ++stage.batches.size;
        ++open->batchCount;
        // As the visit's records do: without room for another, the next command goes the visit's way.
        if (stage.batches.size == stage.batches.capacity && !growStageBatches(stage)) {
            stage.off = true;
            stage.open = false;
        }
    }
    stage.vertices.size += vertexCount;
    open->vertexCount += vertexCount;
    open->indexCount += indexCount;
    open->previous = skip ? nullptr : command;
}

Renderer::Stretch* Renderer::openStretch(TriangleStage& stage, TrianglesCommand* command)
{
    std::vector<RenderCommand*>& list = _topQueue->zeroGroup();
    list.push_back(command);
    stage.open = true;
    Stretch fresh;
    fresh.listAt = list.size() - 1;
    fresh.vertexStart = stage.vertices.size;
    fresh.batchBegin = stage.batches.size;
    stage.stretches.push_back(fresh);
    return &stage.stretches.back();
}

bool Renderer::reserveFirstStageBatches(TriangleStage& stage)
{
    StageArray<TriBatchToDraw>& records = stage.batches;
    if (records.capacity > 0) return true;
    void* first = std::malloc(sizeof(TriBatchToDraw) * INITIAL_BATCH_CAPACITY);
    if (first == nullptr) return false;
    records.data.reset(static_cast<TriBatchToDraw*>(first));
    records.capacity = INITIAL_BATCH_CAPACITY;
    return true;
}

bool Renderer::growStageBatches(TriangleStage& stage)
{
    StageArray<TriBatchToDraw>& records = stage.batches;
    TriBatchToDraw* grown = growBatchRecords(records.data.get(), records.capacity);
    if (grown == nullptr) return false;
    records.data.release();
    records.data.reset(grown);
    return true;
}

void Renderer::drawStretch(const TriangleStage& stage, const Stretch& stretch)
{
    drawRun(stage.vertices.data.get() + stretch.vertexStart,
            stretch.quads ? nullptr : stage.indices.data.get() + stretch.indexStart, stretch.indexCount,
            stretch.quads, stage.batches.data.get() + stretch.batchBegin, stretch.batchCount);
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
