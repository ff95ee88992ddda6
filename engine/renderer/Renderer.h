// engine::Renderer: turns the render commands queued during a frame into sorted, batched GL draw calls.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/foundation/Geometry.h"
#include "engine/foundation/Mat4.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/TrianglesCommand.h"
#include "engine/renderer/VertexTransform.h"
#include "engine/renderer/VertexTypes.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stack>
#include <vector>

namespace engine {

class GroupCommandManager;
class MeshCommand;

// The commands of one queue id, filed into five groups, plus the GL state found when its visit began.
class RenderQueue {
public:
    enum QUEUE_GROUP {
        GLOBALZ_NEG = 0,
        OPAQUE_3D = 1,
        TRANSPARENT_3D = 2,
        GLOBALZ_ZERO = 3,
        GLOBALZ_POS = 4,
        QUEUE_COUNT = 5,
    };

    // Files the command into its group by global order, 3D and transparency, and returns the group. Inline: every
    // command of every frame comes through here.
    QUEUE_GROUP push_back(RenderCommand* command)
    {
        const QUEUE_GROUP group = groupOf(command);
        _commands[group].push_back(command);
        return group;
    }
    static QUEUE_GROUP groupOf(const RenderCommand* command)
    {
        const float z = command->getGlobalOrder();
        if (z < 0.0f) return GLOBALZ_NEG;
        if (z > 0.0f) return GLOBALZ_POS;
        // Zero, negative zero and not-a-number all land here.
        if (!command->is3D()) return GLOBALZ_ZERO;
        return command->isTransparent() ? TRANSPARENT_3D : OPAQUE_3D;
    }
    // Commands in all groups.
    size_t size() const;
    // Stable sorts: transparent 3D by depth (farthest first), negative and positive groups by global order.
    void sort();
    // Empties every group and keeps the capacity.
    void clear();

    const std::vector<RenderCommand*>& getSubQueue(QUEUE_GROUP group) const { return _commands[group]; }
    // Where the renderer files a zero group's triangles command itself, beside staging it.
    std::vector<RenderCommand*>& zeroGroup() { return _commands[GLOBALZ_ZERO]; }
    size_t getSubQueueSize(QUEUE_GROUP group) const { return _commands[group].size(); }

    // Remembers depth test, cull face and depth write mask as GL has them now.
    void saveRenderState();
    // Puts the remembered state back into GL and the default state block.
    void restoreRenderState();

private:
    std::vector<RenderCommand*> _commands[QUEUE_COUNT];
    bool _isCullEnabled = false;
    bool _isDepthEnabled = false;
    GLboolean _isDepthWrite = GL_FALSE;
};

class Renderer {
public:
    static constexpr int VBO_SIZE = 65536;
    static constexpr int INDEX_VBO_SIZE = VBO_SIZE * 6 / 4;
    // An index store's size when first made (the indices of 256 quads); it doubles up to INDEX_VBO_SIZE as runs
    // need it.
    static constexpr int FIRST_STORE_INDICES = 1536;
    static constexpr int INITIAL_BATCH_CAPACITY = 500;

    // One merged draw: the command whose material is used, and its stretch of the index array.
    struct TriBatchToDraw {
        TrianglesCommand* cmd;
        GLsizei indicesToDraw;
        GLsizei offset;
    };

    // Makes no GL call: the buffers come with initGLView.
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Creates the GL buffers (and vertex array object when supported); render draws only after this.
    void initGLView();

    // Queues the command in the queue on top of the group stack. A triangles command of the zero group is merged
    // and its vertices transformed now (see TriangleStage); nothing is drawn before render.
    [[gnu::always_inline]] void addCommand(RenderCommand* command)
    {
        if (command->getType() == RenderCommand::Type::TRIANGLES_COMMAND &&
            RenderQueue::groupOf(command) == RenderQueue::GLOBALZ_ZERO) {
            auto* triangles = static_cast<TrianglesCommand*>(command);
            if (!joinOpenStretch(triangles)) queueZeroTriangles(triangles);
        } else if (_topQueue->push_back(command) == RenderQueue::GLOBALZ_ZERO) {
            // Drawn between what was staged before it and what comes after.
            _topStage->open = false;
        }
    }
    void pushGroup(int renderQueueID);
    void popGroup();
    // Appends an empty queue and returns its id; used by the group command manager.
    int createRenderQueue();

    // Sorts and draws every queued command, then empties the queues.
    void render();
    // Empties the queues and the pending triangles without drawing.
    void clean();
    // Clears colour and depth at the start of a frame.
    void clear();
    // Whether the 2D groups draw with the depth test.
    void setDepthTest(bool enable);
    // False only when, seen through the scene's default camera, the node's box lies outside the visible rectangle.
    bool checkVisibility(const Mat4& transform, const Size& size);

    void clearDrawStats() { _drawnBatches = _drawnVertices = 0; }
    void addDrawnBatches(int64_t number) { _drawnBatches += number; }
    void addDrawnVertices(int64_t number) { _drawnVertices += number; }
    int64_t getDrawnBatches() const { return _drawnBatches; }
    // Counts indices for indexed draws.
    int64_t getDrawnVertices() const { return _drawnVertices; }

    bool isRendering() const { return _isRendering; }
    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager; }

private:
    friend class RendererTestAccess;

    // A stretch of a zero group's triangles commands that form one run: what the visit would merge into one
    // upload. The group's list holds one entry for the whole stretch, its first command, at `listAt`: the rest
    // are drawn from the stage and need no place there.
    struct Stretch {
        size_t listAt = 0;
        int vertexStart = 0;
        int vertexCount = 0;
        // Written only once a command that is not quads joins; until then the run draws from the quad pattern.
        int indexStart = 0;
        int indexCount = 0;
        int batchBegin = 0;
        int batchCount = 0;
        bool quads = true;
        // The command a next one may join (none after one that skips batching).
        const TrianglesCommand* previous = nullptr;
    };
    template <typename T>
    struct StageArray {
        struct Free {
            void operator()(T* data) const { std::free(data); }
        };
        std::unique_ptr<T, Free> data;
        int capacity = 0;
        int size = 0;
        // Room for `needed` entries in all; false when it cannot grow.
        bool reserve(int needed);
    };
    // A queue's zero group is drawn in the order it was queued, with no sort, so its triangles are merged and
    // transformed as they come: the command and its vertices are in the cache then, where the visit would read
    // them again after the rest of the frame had pushed them out. The other groups are sorted first and still go
    // through the visit, as does a zero group's command queued while staging is off (no GL view, the null back
    // end, inside render, or an array that could not grow this frame).
    struct TriangleStage {
        std::vector<Stretch> stretches;
        StageArray<V3F_C4B_T2F> vertices;
        StageArray<GLushort> indices;
        StageArray<TriBatchToDraw> batches;
        // The last stretch's entry is the list's last, so the next command may join it. Never set while staging
        // is off or the frame is being drawn.
        bool open = false;
        bool off = false;
        void clear();
    };

    // The short way, taken by nearly every sprite: quads that join the open stretch's last batch, with room for
    // them there. Inline, as addCommand is; false, with nothing done, in every other case.
    [[gnu::always_inline]] bool joinOpenStretch(TrianglesCommand* command)
    {
        TriangleStage& stage = *_topStage;
        if (!stage.open) return false;
        Stretch& open = stage.stretches.back();
        const int vertexCount = static_cast<int>(command->getVertexCount());
        const int indexCount = static_cast<int>(command->getIndexCount());
        if (!open.quads || open.batchCount == 0 || !command->isQuads() || command->isSkipBatching() ||
            vertexCount < 0 || vertexCount % 4 != 0 || indexCount < 0 || open.vertexCount + vertexCount > VBO_SIZE ||
            open.indexCount + indexCount > INDEX_VBO_SIZE ||
            stage.vertices.size + vertexCount > stage.vertices.capacity || !canMerge(open.previous, command)) {
            return false;
        }
        vertex_transform::transformQuadVertices(command->getVertices(), stage.vertices.data.get() + stage.vertices.size,
                                                vertexCount, command->getModelView());
        TriBatchToDraw& batch = stage.batches.data.get()[stage.batches.size - 1];
        batch.indicesToDraw += indexCount;
        batch.cmd = command;
        stage.vertices.size += vertexCount;
        open.vertexCount += vertexCount;
        open.indexCount += indexCount;
        open.previous = command;
        return true;
    }
    // Every case but a quad command joining the open stretch's last batch: into the stage, or, when staging is off
    // or the stage cannot hold it, into the list for the visit.
    [[gnu::noinline]] void queueZeroTriangles(TrianglesCommand* command);
    // Files the command into the zero group's list for the visit, which closes the stage's stretch.
    void queueUnstaged(TriangleStage& stage, TrianglesCommand* command);
    // Starts an empty stretch after the stage's last one, with the command as its entry in the zero group's list.
    Stretch* openStretch(TriangleStage& stage, TrianglesCommand* command);
    // The stage's first batch records; false when they cannot be had.
    static bool reserveFirstStageBatches(TriangleStage& stage);
    // Grows the full records; false, with a log line, when they cannot grow.
    bool growStageBatches(TriangleStage& stage);
    void drawStretch(const TriangleStage& stage, const Stretch& stretch);

    // Names the stream index buffer and the quad pattern's buffer; their stores are made when first drawn from.
    void setupBuffers();
    // True when a store of `size` entries (0: none yet) must grow to hold `needed`; then `size` is its new size:
    // `first`, doubled as often as needed, at most `limit`.
    static bool growStore(int& size, int needed, int first, int limit);
    // Re-makes the stream store bound to `target` (entries of `entryBytes`) when it must grow to hold `needed`.
    static void growStreamStore(GLenum target, int& size, int needed, int first, int limit, size_t entryBytes);
    // Binds the quad pattern, first making it long enough for a run of `indexCount` indices.
    void bindQuadPattern(int indexCount);

    // Makes the shared vertex and index arrays if they are not yet; false when there is no memory for them.
    bool makeVertexStores();
    void visitRenderQueue(size_t id);
    // The commands from `from` up to `until` of one group of queue `id`, in order.
    void visitCommands(size_t id, RenderQueue::QUEUE_GROUP group, size_t from, size_t until);
    void setGroupState(RenderQueue::QUEUE_GROUP group);
    void processRenderCommand(RenderCommand* command);
    void processTrianglesCommand(TrianglesCommand* command);
    // Takes the triangles commands from `next` on and returns where the first other command is.
    RenderCommand* const* appendTrianglesStretch(RenderCommand* const* next, RenderCommand* const* end);
    void processMeshCommand(RenderCommand* command);

    void flush();
    void flush2D();
    void flush3D();
    // Draws the run: its vertices from where they lie, its indices uploaded unless it is all quads, one draw per
    // batch record.
    void drawBatchedTriangles();
    void drawRun(const V3F_C4B_T2F* vertices, const GLushort* indices, int indexCount, bool quads,
                 const TriBatchToDraw* batches, int batchCount);
    // Resets the run to empty.
    void resetRun();
    // Joins the command to the run's last batch or starts a new one, then copies its vertices and indices in.
    void appendTriangles(TrianglesCommand* command);
    // True when record b + 1 is writable; on a failed growth the records stay as they were.
    bool ensureBatchCapacity(int b);
    // The records grown by four tenths through the test seam's allocator, `capacity` with them; null, with a log
    // line and the old records kept, when they cannot grow.
    TriBatchToDraw* growBatchRecords(TriBatchToDraw* records, int& capacity);
    [[gnu::always_inline]] static bool canMerge(const TrianglesCommand* previous, const TrianglesCommand* command)
    {
        // A 32-bit hash can collide: the id only short-cuts the full comparison.
        return previous != nullptr && previous->getMaterialID() == command->getMaterialID() &&
               previous->hasSameMaterial(*command);
    }
    void fillVerticesAndIndices(const TrianglesCommand* command);

    RGBAFloatColor _clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    std::stack<int> _commandGroupStack;
    std::vector<RenderQueue> _renderGroups;
    // One stage per queue, by the same id.
    std::vector<TriangleStage> _stages;
    // The queue on top of the group stack; set again whenever the stack or the queues' array changes.
    RenderQueue* _topQueue = nullptr;
    size_t _topQueueID = 0;
    TriangleStage* _topStage = nullptr;
    // Staging needs buffers to draw from: a GL view, and a back end that draws.
    bool _canStage = false;
    // The quad pattern's entries are 32-bit where the driver takes them (and 16-bit runs' indices stay 16-bit).
    bool _wideQuadPattern = false;
    MeshCommand* _lastBatchedMeshCommand = nullptr;
    // Zeroed at construction by calloc, whose fresh pages the system zeroes when first touched: a frame faults in
    // only the part it fills, instead of the renderer writing all 1.7 MB before the first frame.
    V3F_C4B_T2F* _verts = nullptr;
    GLushort* _indices = nullptr;
    // Holds the indices of a run that is not all quads.
    GLuint _indexBuffer = 0;
    // Holds the quad pattern over the longest quad run so far; drawn from when a run holds only quads.
    GLuint _quadIndexBuffer = 0;
    // The entries the stores hold now (0: not made yet).
    int _indexStoreSize = 0;
    int _quadPatternSize = 0;
    int _triBatchesToDrawCapacity = INITIAL_BATCH_CAPACITY;
    TriBatchToDraw* _triBatchesToDraw = nullptr;
    // The run being filled: vertices and indices so far, its batch records and the command a next one may join.
    int _filledVertex = 0;
    int _filledIndex = 0;
    int _batchCount = 0;
    const TrianglesCommand* _previousTriangles = nullptr;
    // While true the run's indices are the quad pattern, so _indices has not been written.
    bool _runIsQuads = true;
    bool _batchRecordsFull = false;
    bool _glViewAssigned = false;
    int64_t _drawnBatches = 0;
    int64_t _drawnVertices = 0;
    bool _isRendering = false;
    bool _isDepthTestFor2D = false;
    GroupCommandManager* _groupCommandManager = nullptr;
    // Test seam for a failing growth of the batch records.
    void* (*_reallocBatches)(void*, size_t) = nullptr;
};

} // namespace engine
