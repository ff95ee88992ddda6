/*
 * Exercises the engine's renderer at two levels: which queue and order a command gets, and what
 * reaches a small GL framebuffer. A test initialises commands, hands them to addCommand, calls
 * render, then checks draw counters, GL state or pixels. Triangles take one of two routes, staged
 * while being queued or merged during the render's visit, so many tests run the same scene through
 * both and expect the same result. The commands hold pointers to vertices that the tests own, so
 * those have to stay in place until render returns. A friend-like accessor reads the renderer's
 * internal arrays, and the fixture supplies the context, textures and program state.
 */
#include "engine/renderer/Renderer.h"
#include "tests/support/ConfigurationTestAccess.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Mat4.h"
#include "engine/platform/linux/SanitizerSupport.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLProgramStateCache.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/TrianglesCommand.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/GLTest.h"

#include <GLES2/gl2.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Forces the plain buffer path, as on a driver without the two extensions.
class RendererTestAccess {
public:
    // Counts the records the visit fills. The records of a queue's stage are counted apart, in
    // stagedBatchCapacity, so a test must ask for the one its merge path uses.
    static int batchCapacity(const Renderer& renderer) { return renderer._triBatchesToDrawCapacity; }
    // Swaps the function that grows the batch records. It has realloc's signature and has to be
    // set before commands are queued, because a zero group already fills records in addCommand.
    static void setRealloc(Renderer& renderer, void* (*function)(void*, size_t)) { renderer._reallocBatches = function; }
    // Null until makeVertexStores has run, which the first drawn frame does. After a render the
    // array still holds what the visit merged last, and the vertex comparison test relies on that.
    static const V3F_C4B_T2F* vertices(const Renderer& renderer) { return renderer._verts; }
    static bool makeVertexStores(Renderer& renderer) { return renderer.makeVertexStores(); }
    // What a queue's zero group took in as its commands were queued.
    static const V3F_C4B_T2F* stagedVertices(const Renderer& renderer, int id)
    {
        // Gives a borrowed pointer into the stage's own storage, or null when nothing has been
        // staged for that queue. Fetch it again after queuing more, as growth may replace the
        // storage.
        return renderer._stages[static_cast<size_t>(id)].vertices.data.get();
    }
    static int stagedVertexCount(const Renderer& renderer, int id)
    {
        return renderer._stages[static_cast<size_t>(id)].vertices.size;
    }
    // Looks at queue 0's stage alone, which is where commands go when no group is pushed. It reads
    // 0 as long as that stage has never recorded a batch.
    static int stagedBatchCapacity(const Renderer& renderer) { return renderer._stages[0].batches.capacity; }
    // Before the first draw: the quad pattern's entries 32-bit or 16-bit.
    static void setWideQuadPattern(Renderer& renderer, bool wide) { renderer._wideQuadPattern = wide; }
    static bool wideQuadPattern(const Renderer& renderer) { return renderer._wideQuadPattern; }
    static const GLushort* indices(const Renderer& renderer) { return renderer._indices; }
    // The reference points into the array of queues, which moves when createRenderQueue appends to
    // it. Use it at once and do not keep it across a call that adds queues.
    static const RenderQueue& queue(const Renderer& renderer, int id)
    {
        return renderer._renderGroups[static_cast<size_t>(id)];
    }
    // The stream index buffer and the quad pattern's buffer.
    static GLuint indexBuffer(const Renderer& renderer) { return renderer._indexBuffer; }
    // Quads share this repeating index pattern, while triangles with their own indices go through
    // the stream index buffer above. The two stores therefore grow separately.
    static GLuint quadPatternBuffer(const Renderer& renderer) { return renderer._quadIndexBuffer; }
};

} // namespace engine

using engine::BlendFunc;
using engine::CustomCommand;
using engine::Mat4;
using engine::QuadCommand;
using engine::Renderer;
using engine::RendererTestAccess;
using engine::RenderQueue;
using engine::TrianglesCommand;
using engine::V3F_C4B_T2F;
using engine::V3F_C4B_T2F_Quad;
using bqtest::rgba;

namespace {

// The two ways triangles reach the screen: a zero group's are merged and transformed as they are queued; every
// other group's are sorted first and merged in the render's visit.
struct MergePath {
    // Shown through SCOPED_TRACE, so that a failure tells which of the two routes it came from.
    const char* name;
    float globalOrder;
    // Tells a test where to look for the merged vertices and batch records: in queue 0's stage
    // when true, in the renderer's shared arrays when false.
    bool staged;
};
// For a 2D command, order 0.0 files into GLOBALZ_ZERO and takes the staged route, while 1.0 files
// into GLOBALZ_POS and waits for the visit. A test looping over both states one expectation, so a
// difference between the routes shows as a failure.
constexpr MergePath kMergePaths[] = {{"merged when queued", 0.0f, true}, {"merged in the visit", 1.0f, false}};

// A custom command whose depth a test can set, as a visiting camera would.
class DepthCommand : public CustomCommand {
public:
    // Writes the depth that sorting reads. It must be set before the queue is sorted, and it
    // matters only for commands filed as transparent 3D ones.
    void setDepthForTest(float depth) { _depth = depth; }
};

// A quad command whose material id a test can force, as a hash collision would.
class CollidingQuadCommand : public QuadCommand {
public:
    // Has to be called after init and before addCommand: a zero group's command is compared with
    // its neighbour while being queued, so a later change would come too late for that route.
    void forceMaterialID(uint32_t id) { _materialID = id; }
};

// Lists the five groups in the order they are drawn. The filing test walks this list to show that
// a command is counted in its own group and in none of the others.
std::vector<RenderQueue::QUEUE_GROUP> allGroups()
{
    return {RenderQueue::GLOBALZ_NEG, RenderQueue::OPAQUE_3D, RenderQueue::TRANSPARENT_3D, RenderQueue::GLOBALZ_ZERO,
            RenderQueue::GLOBALZ_POS};
}

TEST(RenderQueueTest, FilesEachCommandIntoItsGroup)
{
    // A NaN order compares false with both "less than zero" and "greater than zero", so it has to
    // be filed as if it were zero.
    const float nan = std::nanf("");
    struct Case {
        float order;
        bool is3D;
        bool transparent;
        RenderQueue::QUEUE_GROUP group;
    };
    // The sign of the order outranks the 3D flag: -0.5 with 3D set is still GLOBALZ_NEG. The 3D
    // and transparent flags count only when the order is neither below nor above zero, and -0.0 is
    // not below zero, so a 3D opaque command with it goes to OPAQUE_3D.
    const Case cases[] = {
        {-7.0f, false, true, RenderQueue::GLOBALZ_NEG},  {-0.5f, true, false, RenderQueue::GLOBALZ_NEG},
        {3.0f, false, true, RenderQueue::GLOBALZ_POS},   {2.0f, true, true, RenderQueue::GLOBALZ_POS},
        {0.0f, false, true, RenderQueue::GLOBALZ_ZERO},  {-0.0f, false, false, RenderQueue::GLOBALZ_ZERO},
        {nan, false, true, RenderQueue::GLOBALZ_ZERO},   {0.0f, true, true, RenderQueue::TRANSPARENT_3D},
        {nan, true, true, RenderQueue::TRANSPARENT_3D},  {0.0f, true, false, RenderQueue::OPAQUE_3D},
        {-0.0f, true, false, RenderQueue::OPAQUE_3D},
    };
    for (const Case& c : cases) {
        CustomCommand command;
        command.init(c.order);
        command.set3D(c.is3D);
        command.setTransparent(c.transparent);
        // A fresh queue for each case keeps the expected sizes at exactly one for the right group
        // and zero for the other four.
        RenderQueue queue;
        queue.push_back(&command);
        for (RenderQueue::QUEUE_GROUP group : allGroups()) {
            EXPECT_EQ(queue.getSubQueueSize(group), group == c.group ? 1u : 0u)
                << "order " << c.order << " 3D " << c.is3D << " group " << group;
        }
    }
}

TEST(RenderQueueTest, SortsStablyByGlobalOrderAndTransparentDepth)
{
    DepthCommand commands[10];
    // The repeated values test stability. Orders -1 at positions 1 and 5 and orders 3 at positions
    // 2 and 4 have to keep their queuing order, giving 3, 1, 5 for the negative group and 2, 4, 0
    // for the positive one.
    const float orders[] = {5.0f, -1.0f, 3.0f, -7.0f, 3.0f, -1.0f};
    for (int i = 0; i < 6; ++i) commands[i].init(orders[i]);
    // These belong to commands 6 to 9. Transparent 3D commands are drawn from the largest depth to
    // the smallest, so the result is 7, 9, 8, 6, with the two depths of 30 staying in queuing
    // order.
    const float depths[] = {10.0f, 30.0f, 20.0f, 30.0f};
    for (int i = 0; i < 4; ++i) {
        commands[6 + i].init(0.0f);
        // Transparency is not set here, so the expected group also depends on a command being
        // transparent by default.
        commands[6 + i].set3D(true);
        commands[6 + i].setDepthForTest(depths[i]);
    }
    RenderQueue queue;
    for (auto& command : commands) queue.push_back(&command);
    queue.sort();

    using List = std::vector<engine::RenderCommand*>;
    EXPECT_EQ(queue.getSubQueue(RenderQueue::GLOBALZ_NEG), (List{&commands[3], &commands[1], &commands[5]}));
    EXPECT_EQ(queue.getSubQueue(RenderQueue::GLOBALZ_POS), (List{&commands[2], &commands[4], &commands[0]}));
    EXPECT_EQ(queue.getSubQueue(RenderQueue::TRANSPARENT_3D),
              (List{&commands[7], &commands[9], &commands[8], &commands[6]}));
    // The size is the sum over the groups: three negative, three positive and four transparent
    // ones.
    EXPECT_EQ(queue.size(), 10u);
    queue.clear();
    EXPECT_EQ(queue.size(), 0u);
}

TEST(RenderQueueTest, RendererStartsWithQueueZeroAndAppendsQueues)
{
    auto renderer = std::make_unique<Renderer>();
    // Queue 0 exists from construction as the target of commands outside any group, so the first
    // queue created gets id 1.
    EXPECT_EQ(renderer->createRenderQueue(), 1);
    EXPECT_EQ(renderer->createRenderQueue(), 2);
    // The group takes its queue id from the renderer's manager when constructed, the next one
    // after 1 and 2. Calling init sets its order but must not take another queue, or commands
    // already pushed under the old id would be lost to it.
    engine::GroupCommand group(renderer->getGroupCommandManager());
    EXPECT_EQ(group.getRenderQueueID(), 3);
    group.init(1.0f);
    EXPECT_EQ(group.getRenderQueueID(), 3);
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
    EXPECT_EQ(renderer->getDrawnVertices(), 0);
    EXPECT_FALSE(renderer->isRendering());
}

// The vertex and index arrays (1.5 MB) are made when a frame is first drawn, reading as zeroes: making a renderer
// writes none of their pages, and a renderer that never draws (the null back end's) never has them.
TEST(RenderQueueTest, RendererArraysAreMadeAtTheFirstDrawnFrameReadingAsZeroes)
{
    // Counts this thread's minor page faults, the ones raised when a page of fresh memory is first
    // touched. Faults of other threads do not disturb the difference.
    rusage before{};
    getrusage(RUSAGE_THREAD, &before);
    auto renderer = std::make_unique<Renderer>();
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    // Writing the arrays would fault in 432 pages of 4 kB.
    if (!engine::builtWithAddressSanitizer() && !engine::builtWithThreadSanitizer()) {
        // The arrays take 65536 * 24 bytes, or 384 pages, plus 98304 * 2 bytes, or 48 pages, which
        // makes the 432. A limit of 100 leaves room for the renderer's small allocations, yet
        // fails if either the vertices or everything together were written. Sanitizers touch
        // shadow pages of their own, which would spoil the count.
        EXPECT_LT(after.ru_minflt - before.ru_minflt, 100);
    }
    EXPECT_EQ(RendererTestAccess::vertices(*renderer), nullptr);
    EXPECT_EQ(RendererTestAccess::indices(*renderer), nullptr);
    // Without a view a frame draws nothing and makes nothing.
    renderer->render();
    // A render without initGLView must not allocate as a side effect, which is what keeps a
    // renderer that never draws small.
    EXPECT_EQ(RendererTestAccess::vertices(*renderer), nullptr);

    // The stores are asked for directly, so this test needs no GL context. The pointers read below
    // are null if this fails, hence the assertion that stops the test.
    ASSERT_TRUE(RendererTestAccess::makeVertexStores(*renderer));
    const auto* vertices = reinterpret_cast<const unsigned char*>(RendererTestAccess::vertices(*renderer));
    const auto* indices = reinterpret_cast<const unsigned char*>(RendererTestAccess::indices(*renderer));
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indices, nullptr);
    const size_t vertexBytes = sizeof(V3F_C4B_T2F) * Renderer::VBO_SIZE;
    const size_t indexBytes = sizeof(GLushort) * Renderer::INDEX_VBO_SIZE;
    // Counting the zero bytes and comparing with the full size covers the whole array, padding and
    // all, at one check per array.
    EXPECT_EQ(std::count(vertices, vertices + vertexBytes, 0), static_cast<std::ptrdiff_t>(vertexBytes));
    EXPECT_EQ(std::count(indices, indices + indexBytes, 0), static_cast<std::ptrdiff_t>(indexBytes));
    // Made once: a later frame keeps them.
    ASSERT_TRUE(RendererTestAccess::makeVertexStores(*renderer));
    // The same address after the second call shows that it neither allocated again nor dropped the
    // first array.
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(RendererTestAccess::vertices(*renderer)), vertices);
}

// Queued commands go to the queue on top of the group stack through pushes and pops, and while groups made inside a
// pushed one append queues (which moves the queues' array).
TEST(RenderQueueTest, CommandsGoToTheQueueOnTopOfTheGroupStackWhileQueuesAreAdded)
{
    auto renderer = std::make_unique<Renderer>();
    // Ids in this test: outer is 1, the loop makes 2 to 101 so inner is 101, and innermost is 102.
    // The hundred queues are there to force the array of queues to be reallocated while outer is
    // pushed.
    const int outer = renderer->createRenderQueue();
    renderer->pushGroup(outer);
    int inner = 0;
    for (int i = 0; i < 100; ++i) inner = renderer->createRenderQueue();
    CustomCommand commands[5];
    for (CustomCommand& command : commands) command.init(0.0f);
    renderer->addCommand(&commands[0]);
    renderer->pushGroup(inner);
    renderer->addCommand(&commands[1]);
    // Creating a queue must not change the target: command 2 is still expected in inner, as only
    // pushGroup and popGroup move the top of the stack.
    const int innermost = renderer->createRenderQueue();
    renderer->addCommand(&commands[2]);
    // An empty push and pop, followed by the pop of inner, has to lead back to outer for command
    // 3. The last pop returns to queue 0 for command 4.
    renderer->pushGroup(innermost);
    renderer->popGroup();
    renderer->popGroup();
    renderer->addCommand(&commands[3]);
    renderer->popGroup();
    renderer->addCommand(&commands[4]);

    using Commands = std::vector<engine::RenderCommand*>;
    // The lambda's plain return type makes it hand back a copy of the list, so the comparisons do
    // not hold a reference into the queues.
    auto queued = [&renderer](int id) {
        return RendererTestAccess::queue(*renderer, id).getSubQueue(RenderQueue::GLOBALZ_ZERO);
    };
    EXPECT_EQ(queued(0), (Commands{&commands[4]}));
    EXPECT_EQ(queued(outer), (Commands{&commands[0], &commands[3]}));
    EXPECT_EQ(queued(inner), (Commands{&commands[1], &commands[2]}));
    size_t total = 0;
    // Adding up the queues from 0 to innermost catches a command that was filed twice or landed in
    // a queue the lines above do not look at.
    for (int id = 0; id <= innermost; ++id) total += RendererTestAccess::queue(*renderer, id).size();
    EXPECT_EQ(total, 5u);
}

// GL state as the commands of a group see it.
struct GLStateSeen {
    bool depthTest;
    bool depthWrite;
    bool blend;
    bool cullFace;
    // Compares the four flags one by one, which lets whole sequences of seen states be matched
    // with a vector comparison.
    bool operator==(const GLStateSeen& other) const
    {
        return depthTest == other.depthTest && depthWrite == other.depthWrite && blend == other.blend &&
               cullFace == other.cullFace;
    }
};

// Asks GL itself and not the engine's tracked state, so a test can hold the two against each
// other. The depth write mask is a value and not a capability, which is why it needs glGetBooleanv
// where the other three use glIsEnabled.
GLStateSeen currentGLState()
{
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    return {glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, depthWrite == GL_TRUE, glIsEnabled(GL_BLEND) == GL_TRUE,
            glIsEnabled(GL_CULL_FACE) == GL_TRUE};
}

class RendererTest : public bqtest::GLTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first because everything below, from reading the GPU's abilities to
        // creating textures, needs a current GL context.
        bqtest::GLTest::SetUp();
        engine::Configuration::getInstance()->gatherGPUInfo();
        engine::RenderState::initialize();
        Mat4 projection;
        // Maps one unit to one pixel with the origin in the lower left corner, so quad corners and
        // translations in the tests can be read as pixel positions.
        Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1, 1, &projection);
        engine::Director::getInstance()->loadMatrix(engine::MatrixStackType::PROJECTION, projection);
        engine::Director::getInstance()->loadMatrix(engine::MatrixStackType::MODELVIEW, Mat4::IDENTITY);
        // With this program the model-view has to be applied to the vertices before they reach the
        // shader, which is the work of the renderer's merging and what drawOneByOne repeats by
        // hand.
        engine::GLProgram* program =
            engine::GLProgramCache::getInstance()->getGLProgram(engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        // A fatal failure here skips the test body but TearDown still runs, with the program state
        // still null.
        ASSERT_NE(program, nullptr);
        _programState = engine::GLProgramState::create(program);
        ASSERT_NE(_programState, nullptr);
        // The fixture holds its own reference, given back in TearDown, because commands are handed
        // this pointer across whole tests.
        _programState->retain();
        _red = makeTexture(255, 0, 0, 255);
        _green = makeTexture(0, 255, 0, 255);
        _blue = makeTexture(0, 0, 255, 255);
        _halfWhite = makeTexture(255, 255, 255, 128);
        // The renderer is made after the configuration has been gathered, as its set-up picks
        // index width, vertex array objects and mapping from it.
        _renderer = makeRenderer();
        // Clearing to transparent black makes an untouched pixel read as 0, which the tests use to
        // prove that nothing was drawn at a place.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void TearDown() override
    {
        // GL names go while the context still exists.
        _renderer.reset();
        // Null when SetUp stopped early. The fixture's reference goes before the caches are
        // destroyed and the autorelease pool is emptied, so that the last owner is gone while GL
        // calls still work.
        if (_programState != nullptr) _programState->release();
        engine::GLProgramStateCache::destroyInstance();
        engine::GLProgramCache::destroyInstance();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        engine::RenderState::finalize();
        bqtest::GLTest::TearDown();
    }

    // Calling initGLView is what turns drawing on; without it render just empties the queues.
    // Tests that loop over cases make a renderer for each, so counters, store sizes and record
    // capacities start afresh.
    static std::unique_ptr<Renderer> makeRenderer()
    {
        auto renderer = std::make_unique<Renderer>();
        renderer->initGLView();
        return renderer;
    }

    // Makes a texture of a single texel, so a quad gets one flat colour whatever its texture
    // coordinates are, and a pixel check needs no tolerance.
    static GLuint makeTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        const uint8_t texel[] = {r, g, b, a};
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        // GL's default minifying filter reads mipmaps. This texture has none and would count as
        // incomplete, sampling as black, so the filter has to be set.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return texture;
    }

    // A white quad over (x0, y0)-(x1, y1) in pixels, corners in quad order.
    static V3F_C4B_T2F_Quad quad(float x0, float y0, float x1, float y1)
    {
        V3F_C4B_T2F_Quad q;
        const engine::RGBAByteColor white{255, 255, 255, 255};
        q.tl = {engine::Vec3(x0, y1, 0), white, {0, 1}};
        q.bl = {engine::Vec3(x0, y0, 0), white, {0, 0}};
        q.tr = {engine::Vec3(x1, y1, 0), white, {1, 1}};
        q.br = {engine::Vec3(x1, y0, 0), white, {1, 0}};
        return q;
    }

    // Sets up a command of one quad, which adds 6 to getDrawnVertices since that counts indices.
    // The quad is passed by pointer: outside the zero group it is read during render, so it must
    // neither move nor go away before then.
    void initQuad(QuadCommand& command, V3F_C4B_T2F_Quad* q, GLuint texture, float order = 0.0f,
                  const Mat4& mv = Mat4::IDENTITY)
    {
        command.init(order, texture, _programState, BlendFunc::ALPHA_NON_PREMULTIPLIED, q, 1, mv, 0);
    }

    // Shared by the fixture's commands, so two of them differ in material only through their
    // texture.
    engine::GLProgramState* _programState = nullptr;
    GLuint _red = 0;
    GLuint _green = 0;
    GLuint _blue = 0;
    // The one translucent texture, for frames whose result depends on the order in which quads are
    // blended.
    GLuint _halfWhite = 0;
    std::unique_ptr<Renderer> _renderer;
};

TEST_F(RendererTest, DrawsGroupsInFixedOrderAndKeepsQueuingOrderOnTies)
{
    // Custom commands write their names here as they run, so the test sees the order of execution
    // without looking at pixels.
    std::vector<std::string> drawn;
    DepthCommand commands[9];
    struct Setup {
        const char* name;
        float order;
        bool is3D;
        bool transparent;
        float depth;
    };
    // Queued in an order that matches no group. The two of order 3 are apart in the list and must
    // come out as pos3 then pos3b, and the far ones are queued nearest first to show that depth
    // reverses them.
    const Setup setups[] = {
        {"pos5", 5, false, true, 0},      {"neg1", -1, false, true, 0},   {"zero2D", 0, false, true, 0},
        {"pos3", 3, false, true, 0},      {"neg7", -7, false, true, 0},   {"far10", 0, true, true, 10},
        {"opaque", 0, true, false, 0},    {"far30", 0, true, true, 30},   {"pos3b", 3, false, true, 0},
    };
    for (int i = 0; i < 9; ++i) {
        commands[i].init(setups[i].order);
        commands[i].set3D(setups[i].is3D);
        commands[i].setTransparent(setups[i].transparent);
        commands[i].setDepthForTest(setups[i].depth);
        // The name is copied into the closure, which then depends on nothing but the outer list.
        const std::string name = setups[i].name;
        commands[i].func = [&drawn, name] { drawn.push_back(name); };
        _renderer->addCommand(&commands[i]);
    }
    _renderer->render();
    // Read as groups: the negative orders, the opaque 3D one, the transparent 3D ones from far to
    // near, the 2D one of order zero, then the positive orders.
    EXPECT_EQ(drawn, (std::vector<std::string>{"neg7", "neg1", "opaque", "far30", "far10", "zero2D", "pos3", "pos3b",
                                                "pos5"}));
    // Every render ends with empty queues.
    drawn.clear();
    _renderer->render();
    EXPECT_TRUE(drawn.empty());
}

TEST_F(RendererTest, SetsTheGLStateOfEachGroupAndRestoresItAfterwards)
{
    for (bool depth2D : {false, true}) {
        _renderer->setDepthTest(depth2D);
        // Culling and depth writes are switched on directly in GL because the 2D groups turn
        // culling off, and depth writes too when the 2D depth test is off. Starting from the
        // opposite value makes a forgotten restore visible.
        glEnable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
        const GLStateSeen before = currentGLState();
        std::vector<GLStateSeen> seen;
        DepthCommand commands[5];
        // One command for each group: 0 is negative, 1 opaque 3D, 2 transparent 3D, 3 the 2D zero
        // group and 4 positive. That is also the drawing order, so seen lines up with expected.
        const float orders[] = {-1, 0, 0, 0, 1};
        for (int i = 0; i < 5; ++i) {
            commands[i].init(orders[i]);
            commands[i].set3D(i == 1 || i == 2);
            commands[i].setTransparent(i != 1);
            commands[i].func = [&seen] { seen.push_back(currentGLState()); };
            _renderer->addCommand(&commands[i]);
        }
        _renderer->render();
        // The three 2D groups follow setDepthTest for both testing and writing. The 3D groups
        // ignore it: both test depth and cull, but the transparent one does not write depth and
        // the opaque one does not blend.
        const GLStateSeen twoD{depth2D, depth2D, true, false};
        const std::vector<GLStateSeen> expected = {twoD, {true, true, false, true}, {true, false, true, true}, twoD,
                                                   twoD};
        EXPECT_EQ(seen, expected) << "depth test for 2D " << depth2D;
        // Blending is left out of the comparisons after the render, as it is not among the states
        // that are put back.
        EXPECT_EQ(currentGLState().depthTest, before.depthTest);
        EXPECT_EQ(currentGLState().depthWrite, before.depthWrite);
        EXPECT_EQ(currentGLState().cullFace, before.cullFace);
        // The engine's tracked state is compared as well, since the lines above changed GL behind
        // its back. If the two disagreed, a later change through the tracked state would start
        // from a wrong value.
        const auto* state = engine::RenderState::StateBlock::getDefaultState();
        EXPECT_EQ(state->isDepthTest(), before.depthTest);
        EXPECT_EQ(state->isDepthWrite(), before.depthWrite);
        EXPECT_EQ(state->isCullFace(), before.cullFace);
    }
    _renderer->setDepthTest(true);
    GLint function = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &function);
    // With less-or-equal, a later 2D draw at the same depth still passes the test, where a strict
    // less would hide it behind the earlier one.
    EXPECT_EQ(function, GL_LEQUAL);
    EXPECT_EQ(engine::RenderState::StateBlock::getDefaultState()->getDepthFunction(), static_cast<GLenum>(GL_LEQUAL));
}

// Three quads side by side, each translated into place by its model-view.
TEST_F(RendererTest, MergesOnlyNeighboursWithTheSameMaterial)
{
    struct Case {
        const char* name;
        bool secondGreen;
        bool skipSecond;
        bool forceEqualIDs;
        int draws;
    };
    // A single different neighbour in the middle costs two breaks, hence 3 draws and not 2. In the
    // collision case all three carry the same material id while the textures differ, so the
    // renderer may not merge on the id alone.
    const Case cases[] = {
        {"one texture", false, false, false, 1},
        {"texture in between", true, false, false, 3},
        {"skip batching in between", false, true, false, 3},
        {"hash collision", true, false, true, 3},
    };
    for (const MergePath& path : kMergePaths) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(path.name) + ", " + c.name);
            auto renderer = makeRenderer();
            glClear(GL_COLOR_BUFFER_BIT);
            V3F_C4B_T2F_Quad quads[3] = {quad(0, 0, 16, 16), quad(0, 0, 16, 16), quad(0, 0, 16, 16)};
            CollidingQuadCommand commands[3];
            for (int i = 0; i < 3; ++i) {
                Mat4 mv;
                // Quads land at x 0, 20 and 40, each 16 wide, and at y 8 to 24. The merged batch
                // has one vertex array, so they appear in the right places only if each model-view
                // was applied to its own four vertices.
                Mat4::createTranslation(20.0f * i, 8.0f, 0, &mv);
                initQuad(commands[i], &quads[i], i == 1 && c.secondGreen ? _green : _red, path.globalOrder, mv);
                if (c.forceEqualIDs) commands[i].forceMaterialID(42);
                commands[i].setSkipBatching(i == 1 && c.skipSecond);
                renderer->addCommand(&commands[i]);
            }
            renderer->render();
            EXPECT_EQ(renderer->getDrawnBatches(), c.draws);
            // Three quads of 6 indices each, however many draws they were split into.
            EXPECT_EQ(renderer->getDrawnVertices(), 18);
            EXPECT_EQ(pixel(8, 16), rgba(255, 0, 0));
            EXPECT_EQ(pixel(28, 16), c.secondGreen ? rgba(0, 255, 0) : rgba(255, 0, 0));
            EXPECT_EQ(pixel(48, 16), rgba(255, 0, 0));
            // Pixel 18 lies in the gap between the first two quads, and y 30 above their upper
            // edge at 24. Both stay empty unless a quad was stretched or misplaced.
            EXPECT_EQ(pixel(18, 16), 0u);
            EXPECT_EQ(pixel(8, 30), 0u);
        }
    }
}

TEST_F(RendererTest, CommandAfterASkippedOneStartsANewBatch)
{
    for (const MergePath& path : kMergePaths) {
        SCOPED_TRACE(path.name);
        auto renderer = makeRenderer();
        glClear(GL_COLOR_BUFFER_BIT);
        V3F_C4B_T2F_Quad quads[4] = {quad(0, 0, 8, 8), quad(10, 0, 18, 8), quad(20, 0, 28, 8), quad(30, 0, 38, 8)};
        QuadCommand commands[4];
        for (int i = 0; i < 4; ++i) {
            initQuad(commands[i], &quads[i], _blue, path.globalOrder);
            // Command 2 has the same material as the skipped command 1, but must not be appended
            // to its batch. Testing the flag only on the command being added would join them and
            // give 2 draws.
            commands[i].setSkipBatching(i == 1);
            renderer->addCommand(&commands[i]);
        }
        renderer->render();
        // [0], [1] alone, [2, 3] merged.
        EXPECT_EQ(renderer->getDrawnBatches(), 3);
        EXPECT_EQ(renderer->getDrawnVertices(), 24);
        for (int x : {4, 14, 24, 34}) EXPECT_EQ(pixel(x, 4), rgba(0, 0, 255)) << x;
    }
}

TEST_F(RendererTest, EmptyFrameDrawsNothingAndCountersAddUp)
{
    // The public counters let code that draws on its own report its work. They run on across
    // frames: 5 and 30 survive an empty render and become 6 and 36 after one quad, until
    // clearDrawStats sets them to zero.
    _renderer->addDrawnBatches(5);
    _renderer->addDrawnVertices(30);
    _renderer->render();
    EXPECT_EQ(_renderer->getDrawnBatches(), 5);
    EXPECT_EQ(_renderer->getDrawnVertices(), 30);

    V3F_C4B_T2F_Quad q = quad(0, 0, 8, 8);
    QuadCommand command;
    initQuad(command, &q, _red);
    _renderer->addCommand(&command);
    _renderer->render();
    EXPECT_EQ(_renderer->getDrawnBatches(), 6);
    EXPECT_EQ(_renderer->getDrawnVertices(), 36);
    _renderer->clearDrawStats();
    EXPECT_EQ(_renderer->getDrawnBatches(), 0);
    EXPECT_EQ(_renderer->getDrawnVertices(), 0);
}

TEST_F(RendererTest, WithoutGLViewRenderOnlyEmptiesTheQueues)
{
    // This renderer has no view although a context exists, so what is tested is the renderer's own
    // check and not a lack of GL.
    Renderer renderer;
    V3F_C4B_T2F_Quad q = quad(0, 0, 8, 8);
    QuadCommand command;
    initQuad(command, &q, _red);
    renderer.addCommand(&command);
    renderer.render();
    // The view arrives only after the first render. The second one would draw the quad if the
    // first had left it in the queue.
    renderer.initGLView();
    renderer.render();
    EXPECT_EQ(renderer.getDrawnBatches(), 0);
    EXPECT_EQ(pixel(4, 4), 0u);
}

// Staging is work for a frame that is drawn: without a GL view a zero group's triangles are only queued.
TEST_F(RendererTest, WithoutGLViewNothingIsStaged)
{
    Renderer renderer;
    V3F_C4B_T2F_Quad q = quad(0, 0, 8, 8);
    QuadCommand command;
    initQuad(command, &q, _red);
    renderer.addCommand(&command);
    // The command is still filed in its queue, so sizes can be read without a view, but the vertex
    // store of the stage has not even been allocated.
    EXPECT_EQ(RendererTestAccess::queue(renderer, 0).getSubQueueSize(RenderQueue::GLOBALZ_ZERO), 1u);
    EXPECT_EQ(RendererTestAccess::stagedVertices(renderer, 0), nullptr);
}

// What clean drops is not drawn by the next render, whichever way it was merged.
TEST_F(RendererTest, CleanDropsWhatWasQueuedAndStaged)
{
    for (const MergePath& path : kMergePaths) {
        SCOPED_TRACE(path.name);
        auto renderer = makeRenderer();
        glClear(GL_COLOR_BUFFER_BIT);
        V3F_C4B_T2F_Quad quads[2] = {quad(0, 0, 8, 8), quad(20, 0, 28, 8)};
        QuadCommand dropped;
        QuadCommand kept;
        initQuad(dropped, &quads[0], _red, path.globalOrder);
        initQuad(kept, &quads[1], _blue, path.globalOrder);
        renderer->addCommand(&dropped);
        // In the zero group the command has left two traces by now, an entry in the queue and
        // vertices in the stage. Dropping only one of them would draw the red quad, or count a
        // second batch, along with the kept one.
        renderer->clean();
        renderer->addCommand(&kept);
        renderer->render();
        EXPECT_EQ(renderer->getDrawnBatches(), 1);
        EXPECT_EQ(pixel(4, 4), 0u);
        EXPECT_EQ(pixel(24, 4), rgba(0, 0, 255));
    }
}

TEST_F(RendererTest, ClearPaintsOpaqueBlackAndTurnsDepthWritesOff)
{
    // A red clear colour is set first, so black pixels show that clear chose its own colour and
    // did not use the one it found.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    _renderer->clear();
    EXPECT_EQ(pixel(10, 10), rgba(0, 0, 0, 255));
    // Depth writes are off when clear returns, in GL and in the tracked state alike, so whatever
    // draws next has to turn them on if it needs them.
    EXPECT_FALSE(currentGLState().depthWrite);
    EXPECT_FALSE(engine::RenderState::StateBlock::getDefaultState()->isDepthWrite());
}

TEST_F(RendererTest, GroupCommandDrawsItsQueueInPlaceAndRestoresState)
{
    std::vector<GLStateSeen> seen;
    // Overlapping quads: red, then the group's green, then blue on top.
    V3F_C4B_T2F_Quad quads[3] = {quad(0, 0, 40, 16), quad(20, 0, 60, 16), quad(30, 0, 64, 16)};
    QuadCommand red, green, blue;
    initQuad(red, &quads[0], _red);
    // Inside the group the negative order draws first, so the group's last state is the opaque 3D one.
    initQuad(green, &quads[1], _green, -1.0f);
    initQuad(blue, &quads[2], _blue);
    CustomCommand before, after;
    before.init(0.0f);
    after.init(0.0f);
    before.func = after.func = [&seen] { seen.push_back(currentGLState()); };
    CustomCommand opaque3D;
    opaque3D.init(0.0f);
    opaque3D.set3D(true);
    opaque3D.setTransparent(false);
    opaque3D.func = [&seen] { seen.push_back(currentGLState()); };
    // The group's queue id is known from construction, and that id is what pushGroup needs to send
    // commands into the group.
    engine::GroupCommand group(_renderer->getGroupCommandManager());
    group.init(0.0f);

    _renderer->addCommand(&red);
    _renderer->addCommand(&before);
    // The group command marks the place in queue 0 where its own queue is drawn. The push and pop
    // that follow decide only which commands go inside it.
    _renderer->addCommand(&group);
    _renderer->pushGroup(group.getRenderQueueID());
    _renderer->addCommand(&green);
    _renderer->addCommand(&opaque3D);
    _renderer->popGroup();
    _renderer->addCommand(&after);
    _renderer->addCommand(&blue);
    _renderer->render();

    // Red covers x 0 to 40, green 20 to 60 and blue 30 to 64. Drawn first, the group would leave
    // red at 25; drawn last, it would leave green at 50. Both pixels together pin it to its place
    // between the two.
    EXPECT_EQ(pixel(10, 8), rgba(255, 0, 0));
    EXPECT_EQ(pixel(25, 8), rgba(0, 255, 0));
    EXPECT_EQ(pixel(50, 8), rgba(0, 0, 255));
    // The three quads stay separate draws, as the group and the custom commands stand between them
    // and the textures differ.
    EXPECT_EQ(_renderer->getDrawnBatches(), 3);
    ASSERT_EQ(seen.size(), 3u);
    // Proves that the group really switched to the 3D state. Without it, the equal states before
    // and after would show nothing about restoring.
    EXPECT_TRUE(seen[1].cullFace && seen[1].depthTest);
    // Depth test, depth writes and culling come back; blending is each command's own business.
    EXPECT_EQ(seen[2].depthTest, seen[0].depthTest);
    EXPECT_EQ(seen[2].depthWrite, seen[0].depthWrite);
    EXPECT_EQ(seen[2].cullFace, seen[0].cullFace);
}

// Two commands of one material whose sum overflows the shared arrays: two uploads, both drawn.
TEST_F(RendererTest, OverflowingTheArraysFlushesAndDrawsEverything)
{
    struct Case {
        int vertices[2];
        int quadRepeats[2];
        int draws;
    };
    // Limits are 65536 vertices and 98304 indices. 65536 + 4 and 40000 + 40000 pass the first. In
    // the third case 10000 repeats make 60000 indices each, and 120000 pass the second with only 8
    // vertices. The last case, 60000 vertices and 12 indices, fits and shows that merging still
    // happens.
    const Case cases[] = {
        {{65536, 4}, {1, 1}, 2},
        {{40000, 40000}, {1, 1}, 2},
        {{4, 4}, {10000, 10000}, 2},
        {{30000, 30000}, {1, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertices[0]);
        auto renderer = makeRenderer();
        glClear(GL_COLOR_BUFFER_BIT);
        std::vector<V3F_C4B_T2F> vertices[2];
        std::vector<unsigned short> indices[2];
        TrianglesCommand commands[2];
        for (int i = 0; i < 2; ++i) {
            // Only the first four vertices are referenced by the indices. The rest fill space in
            // the arrays and are never drawn.
            vertices[i].resize(static_cast<size_t>(c.vertices[i]));
            const V3F_C4B_T2F_Quad q = quad(32.0f * i, 0, 32.0f * i + 8, 8);
            vertices[i][0] = q.tl;
            vertices[i][1] = q.bl;
            vertices[i][2] = q.tr;
            vertices[i][3] = q.br;
            // Repeating one opaque quad raises the index count without changing the picture.
            for (int r = 0; r < c.quadRepeats[i]; ++r) indices[i].insert(indices[i].end(), {0, 1, 2, 3, 2, 1});
            TrianglesCommand::Triangles triangles;
            triangles.verts = vertices[i].data();
            triangles.indices = indices[i].data();
            triangles.vertCount = c.vertices[i];
            triangles.indexCount = static_cast<int32_t>(indices[i].size());
            commands[i].init(0.0f, _red, _programState, BlendFunc::ALPHA_NON_PREMULTIPLIED, triangles, Mat4::IDENTITY,
                             0);
            renderer->addCommand(&commands[i]);
        }
        renderer->render();
        EXPECT_EQ(renderer->getDrawnBatches(), c.draws);
        // Counts the indices of both commands. A flush that lost the second command, or drew the
        // first one twice, would change the sum.
        EXPECT_EQ(renderer->getDrawnVertices(), 6 * (c.quadRepeats[0] + c.quadRepeats[1]));
        EXPECT_EQ(pixel(4, 4), rgba(255, 0, 0));
        EXPECT_EQ(pixel(36, 4), rgba(255, 0, 0));
    }
}

// The view's set-up makes no store; each grows with the largest run so far, in steps that reach the arrays'
// size, and every run draws up to its last triangle, quads (drawn from the pattern) and triangles alike. The
// vertices are drawn from client memory: no array buffer is left bound.
TEST_F(RendererTest, TheBufferStoresGrowWithTheRunsAndEveryRunDrawsToItsLastTriangle)
{
    // With 32-bit pattern entries where the driver takes them (as it does here), and with 16-bit ones.
    const bool driverTakesWide = engine::Configuration::getInstance()->checkForGLExtension("GL_OES_element_index_uint");
    EXPECT_EQ(RendererTestAccess::wideQuadPattern(*makeRenderer()), driverTakesWide);
    for (const bool wide : {true, false}) {
        if (wide && !driverTakesWide) continue;
        SCOPED_TRACE(wide ? "32-bit quad pattern" : "16-bit quad pattern");
        // One renderer serves all the cases below, as the stores are expected to carry over from
        // one case to the next.
        _renderer = makeRenderer();
        // Has to come before the first draw, since the pattern is written with entries of the
        // chosen width when its store is first made.
        RendererTestAccess::setWideQuadPattern(*_renderer, wide);
        // Reads the size of a buffer's store in bytes, which is 0 as long as no data was given to
        // it. The binding is put back to 0 so that the renderer does not find a foreign index
        // buffer bound.
        const auto storeBytes = [](GLuint buffer) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
            GLint bytes = -1;
            glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            return bytes;
        };
        const GLuint indexBuffer = RendererTestAccess::indexBuffer(*_renderer);
        const GLuint patternBuffer = RendererTestAccess::quadPatternBuffer(*_renderer);
        EXPECT_EQ(storeBytes(indexBuffer), 0);
        EXPECT_EQ(storeBytes(patternBuffer), 0);

        struct Case {
            int quads;
            bool asQuads;
            int indexStore;
            int patternStore;
        };
        // Sizes are in indices, start at 1536 and double until the run fits. 300 quads need 1800,
        // so the pattern goes to 3072; 5000 need 30000, so the stream buffer goes to 49152; 16384
        // need exactly 98304, the full array. The order matters: the last case, 3 quads, shows
        // that stores never shrink.
        const Case cases[] = {
            {1, true, 0, 1536},          {300, true, 0, 3072},         {2, false, 1536, 3072},
            {5000, false, 49152, 3072}, {16384, true, 49152, 98304}, {16384, false, 98304, 98304},
            {3, true, 98304, 98304},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.quads) + (c.asQuads ? " quads" : " quads as triangles"));
            // Every quad but the last is a pixel in the corner; the last covers (40, 40)-(48, 48).
            std::vector<V3F_C4B_T2F_Quad> quads(static_cast<size_t>(c.quads), quad(0, 0, 1, 1));
            quads.back() = quad(40, 40, 48, 48);
            std::vector<unsigned short> indices;
            for (int i = 0; i < c.quads; ++i) {
                const auto base = static_cast<unsigned short>(4 * i);
                // The largest index is 4 * 16383 + 3 = 65535, the last one 16 bits can hold, so
                // the biggest case still needs no wider type.
                const auto at = [base](int k) { return static_cast<unsigned short>(base + k); };
                indices.insert(indices.end(), {base, at(1), at(2), at(3), at(2), at(1)});
            }
            // A quad command holds at most 10922 quads: larger runs are two commands, merged into one batch.
            std::vector<std::unique_ptr<QuadCommand>> quadCommands;
            TrianglesCommand triangles;
            if (c.asQuads) {
                for (int first = 0; first < c.quads; first += 8192) {
                    quadCommands.push_back(std::make_unique<QuadCommand>());
                    quadCommands.back()->init(0.0f, _green, _programState, BlendFunc::ALPHA_NON_PREMULTIPLIED,
                                              &quads[static_cast<size_t>(first)], std::min(8192, c.quads - first),
                                              Mat4::IDENTITY, 0);
                    _renderer->addCommand(quadCommands.back().get());
                }
            } else {
                // Treats the quads as one flat run of vertices, four to a quad starting at tl. The
                // picture is the same as with quad commands, but the indices are the mesh's own
                // and go through the stream buffer.
                TrianglesCommand::Triangles mesh{&quads[0].tl, indices.data(), 4 * c.quads,
                                                 static_cast<int32_t>(indices.size())};
                triangles.init(0.0f, _green, _programState, BlendFunc::ALPHA_NON_PREMULTIPLIED, mesh, Mat4::IDENTITY,
                               0);
                _renderer->addCommand(&triangles);
            }
            glClear(GL_COLOR_BUFFER_BIT);
            _renderer->clearDrawStats();
            _renderer->render();
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            EXPECT_EQ(_renderer->getDrawnBatches(), 1);
            // Only the last quad reaches this pixel. It stays empty if a store was too small or if
            // the draw stopped before the final six indices.
            EXPECT_EQ(pixel(44, 44), rgba(0, 255, 0));
            EXPECT_EQ(pixel(20, 20), 0u);
            // Stream indices are always two bytes wide. Pattern entries take four or two depending
            // on the width set above.
            EXPECT_EQ(storeBytes(indexBuffer), c.indexStore * 2);
            EXPECT_EQ(storeBytes(patternBuffer), c.patternStore * (wide ? 4 : 2));
            GLint arrayBuffer = -1;
            glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
            EXPECT_EQ(arrayBuffer, 0);
        }
    }
}

TEST_F(RendererTest, RefusesACommandLargerThanTheArraysWithALogLine)
{
    struct Case {
        int vertices;
        int indices;
    };
    for (const MergePath& path : kMergePaths) {
        // Each case is just over one limit: one vertex more than 65536, or six indices, a single
        // quad, more than 98304. The other count is small, so each limit is tested by itself.
        for (const Case& c : {Case{65537, 6}, Case{4, 98310}}) {
            SCOPED_TRACE(path.name);
            std::vector<V3F_C4B_T2F> bigVertices(static_cast<size_t>(c.vertices));
            std::vector<unsigned short> bigIndices(static_cast<size_t>(c.indices), 0);
            TrianglesCommand big;
            TrianglesCommand::Triangles triangles;
            triangles.verts = bigVertices.data();
            triangles.indices = bigIndices.data();
            triangles.vertCount = c.vertices;
            triangles.indexCount = c.indices;
            big.init(path.globalOrder, _green, _programState, BlendFunc::ALPHA_NON_PREMULTIPLIED, triangles,
                     Mat4::IDENTITY, 0);
            V3F_C4B_T2F_Quad q = quad(0, 0, 8, 8);
            QuadCommand small;
            initQuad(small, &q, _red, path.globalOrder);

            _renderer->clearDrawStats();
            // Capturing starts before the first addCommand because the zero group complains while
            // queuing. The other route complains in render, so the capture must last until after
            // it.
            bqtest::CaptureStdout capture;
            _renderer->addCommand(&big);
            _renderer->addCommand(&small);
            _renderer->render();
            const std::string output = capture.finish();
            // Said once, when queued or when visited.
            const size_t said = output.find("does not fit the buffers");
            EXPECT_NE(said, std::string::npos) << output;
            EXPECT_EQ(output.find("does not fit the buffers", said + 1), std::string::npos) << output;
            // Refusing the large command must not cost its neighbour: the small quad, queued right
            // after it, is the one batch that is counted and seen.
            EXPECT_EQ(_renderer->getDrawnBatches(), 1);
            EXPECT_EQ(_renderer->getDrawnVertices(), 6);
            EXPECT_EQ(pixel(4, 4), rgba(255, 0, 0));
        }
    }
}

// Alternating textures make one batch per command.
class RendererBatchTest : public RendererTest {
protected:
    // Both vectors get their full size before the loop, because each command keeps a pointer to
    // its quad and the renderer one to each command. Neither may be reallocated until the frame
    // has been rendered, so call this again only after render.
    void queueAlternating(Renderer& renderer, int count, float globalOrder)
    {
        _quads.assign(static_cast<size_t>(count), quad(0, 0, 8, 8));
        _commands = std::vector<QuadCommand>(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            initQuad(_commands[static_cast<size_t>(i)], &_quads[static_cast<size_t>(i)], i % 2 == 0 ? _red : _blue,
                     globalOrder);
            renderer.addCommand(&_commands[static_cast<size_t>(i)]);
        }
    }

    // Members and not locals, as they have to outlive queueAlternating and last until the test
    // calls render.
    std::vector<V3F_C4B_T2F_Quad> _quads;
    std::vector<QuadCommand> _commands;
};

TEST_F(RendererBatchTest, BatchRecordsGrowByFourTenths)
{
    struct Case {
        int batches;
        int capacity;
    };
    for (const MergePath& path : kMergePaths) {
        SCOPED_TRACE(path.name);
        // Records start at 500 and grow once the count reaches the capacity, not when it passes
        // it: 499 batches stay at 500 and 500 move on to 700. The 979 is 700 * 1.4 cut to a whole
        // number, as 1.4 in double precision is a little below its decimal value and the product
        // ends just short of 980.
        for (const Case& c : {Case{499, 500}, Case{500, 700}, Case{699, 700}, Case{700, 979}}) {
            auto renderer = makeRenderer();
            queueAlternating(*renderer, c.batches, path.globalOrder);
            renderer->render();
            EXPECT_EQ(renderer->getDrawnBatches(), c.batches);
            EXPECT_EQ(path.staged ? RendererTestAccess::stagedBatchCapacity(*renderer)
                                  : RendererTestAccess::batchCapacity(*renderer),
                      c.capacity)
                << c.batches;
        }
    }
}

// Behaves as realloc does when memory runs out: it returns null and leaves the old block alone,
// which therefore still belongs to the caller and keeps its contents.
void* failingRealloc(void*, size_t) { return nullptr; }

TEST_F(RendererBatchTest, FailedGrowthKeepsTheRecordsAndStillDrawsEverything)
{
    // Queued in the zero group, the stage's records fill first; what is left goes the visit's way, whose records
    // cannot grow either.
    for (const MergePath& path : kMergePaths) {
        SCOPED_TRACE(path.name);
        auto renderer = makeRenderer();
        RendererTestAccess::setRealloc(*renderer, &failingRealloc);
        glClear(GL_COLOR_BUFFER_BIT);
        bqtest::CaptureStdout capture;
        // 1201 batches are more than the stage's 500 records and the visit's 500 together, so the
        // renderer has to draw and reuse its records several times within one frame.
        queueAlternating(*renderer, 1201, path.globalOrder);
        renderer->render();
        const std::string output = capture.finish();
        EXPECT_NE(output.find("cannot grow the batch records"), std::string::npos) << output;
        EXPECT_EQ(RendererTestAccess::batchCapacity(*renderer), 500);
        // The visit's route never touches the stage, so its capacity is still 0 there. On the
        // staged route it has its first 500 and could not get more.
        EXPECT_EQ(RendererTestAccess::stagedBatchCapacity(*renderer), path.staged ? 500 : 0);
        EXPECT_EQ(renderer->getDrawnBatches(), 1201);
        EXPECT_EQ(renderer->getDrawnVertices(), 1201 * 6);
        // The last command is red and drawn last.
        EXPECT_EQ(pixel(4, 4), rgba(255, 0, 0));
    }
}

// A frame of overlapping, translucent and translated quads of several textures, in several groups.
std::vector<uint8_t> drawMixedFrame(Renderer& renderer, engine::GLProgramState* state, const GLuint (&textures)[4],
                                    engine::HeadlessGLContext& gl)
{
    // The quads and commands are local, which works because render runs before this function
    // returns and leaves the queues empty.
    std::vector<V3F_C4B_T2F_Quad> quads(12);
    std::vector<QuadCommand> commands(12);
    for (int i = 0; i < 12; ++i) {
        // Quads 20 wide follow one another at steps of 5, so each overlaps its neighbours. With a
        // translucent texture among them, a change in drawing order changes the colours.
        const float x = 5.0f * i;
        const float y = 3.0f * (i % 4);
        V3F_C4B_T2F_Quad& q = quads[static_cast<size_t>(i)];
        const engine::RGBAByteColor tint{255, static_cast<uint8_t>(100 + 10 * i), 255, 255};
        q.tl = {engine::Vec3(0, 20, 0), tint, {0, 1}};
        q.bl = {engine::Vec3(0, 0, 0), tint, {0, 0}};
        q.tr = {engine::Vec3(20, 20, 0), tint, {1, 1}};
        q.br = {engine::Vec3(20, 0, 0), tint, {1, 0}};
        Mat4 mv;
        Mat4::createTranslation(x, y + 10, 0, &mv);
        // Gives the orders -1, 0 and 1 in turn, which spreads the quads over the negative, zero
        // and positive groups. One frame thus uses both merge routes.
        const float order = static_cast<float>(i % 3) - 1.0f;
        commands[static_cast<size_t>(i)].init(order, textures[i % 4], state, BlendFunc::ALPHA_NON_PREMULTIPLIED, &q, 1,
                                              mv, 0);
        renderer.addCommand(&commands[static_cast<size_t>(i)]);
    }
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    renderer.render();
    return gl.readPixels();
}

TEST_F(RendererTest, ARendererDrawsTheSameWithAndWithoutVertexArrayObjectsAndMapping)
{
    auto* configuration = engine::Configuration::getInstance();
    // The comparison would mean nothing if the first renderer had already taken the plain path, so
    // both abilities are required at the start.
    ASSERT_TRUE(configuration->supportsVertexArrayObject());
    ASSERT_TRUE(configuration->supportsMapBuffer());
    const GLuint textures[4] = {_red, _halfWhite, _green, _blue};
    const std::vector<uint8_t> mapped = drawMixedFrame(*_renderer, _programState, textures, gl());
    const int64_t mappedDraws = _renderer->getDrawnBatches();

    // The flags have to change before the next renderer is made, since they are read during its
    // set-up. The existing renderer is not used again.
    engine::ConfigurationTestAccess::setVertexArrayAndMapping(configuration, false, false);
    auto plain = makeRenderer();
    const std::vector<uint8_t> plainPixels = drawMixedFrame(*plain, _programState, textures, gl());

    EXPECT_EQ(plain->getDrawnBatches(), mappedDraws);
    EXPECT_GT(mappedDraws, 3);
    size_t painted = 0;
    // Starts at 3 and steps by 4 to look at the alpha bytes. The frame was cleared to alpha 0, so
    // a nonzero value marks a painted pixel, and the count rules out two equal but empty frames.
    for (size_t i = 3; i < mapped.size(); i += 4) painted += mapped[i] != 0 ? 1 : 0;
    EXPECT_GT(painted, 1000u);
    EXPECT_TRUE(mapped == plainPixels);
    // The configuration is one shared instance, so the flags go back to what the assertions above
    // found.
    engine::ConfigurationTestAccess::setVertexArrayAndMapping(configuration, true, true);
}

// A fixed scene of every kind of triangles the renderer batches: quads moved, turned and scaled in the plane,
// quads tilted out of it, several quads in one command, a triangle fan with its own indices between quads,
// skipped batching, two textures, and a mesh large enough that the vertices need two uploads.
class FixedScene {
public:
    // Prepares vertex data only; build turns it into commands. Those commands point into this
    // object's arrays, so a scene has to stay alive and unmoved until its frame has been rendered.
    FixedScene(engine::GLProgramState* state, GLuint red, GLuint halfWhite)
        : _state(state), _red(red), _halfWhite(halfWhite)
    {
        const engine::RGBAByteColor tints[] = {{255, 255, 255, 255}, {255, 128, 64, 200}, {90, 255, 160, 255}};
        // Three quads are reserved for each command, though most use just the first. Their x
        // offsets of 0, 5 and 10 are smaller than the sizes of 6 to 10, so the quads of a
        // three-quad command overlap.
        for (int i = 0; i < 3 * kQuadCommands; ++i) {
            const float size = 6.0f + static_cast<float>(i % 5);
            const engine::RGBAByteColor tint = tints[i % 3];
            V3F_C4B_T2F_Quad& q = _quads[static_cast<size_t>(i)];
            const float x = static_cast<float>(i % 3) * 5.0f;
            q.tl = {engine::Vec3(x, size, 0), tint, {0, 1}};
            q.bl = {engine::Vec3(x, 0, 0), tint, {0, 0}};
            q.tr = {engine::Vec3(x + size, size, 0), tint, {1, 1}};
            q.br = {engine::Vec3(x + size, 0, 0), tint, {1, 0}};
        }
        // A fan of 8 triangles around a centre, as a node with its own mesh would queue it.
        const engine::RGBAByteColor fanTint{200, 200, 255, 180};
        _fanVertices.push_back({engine::Vec3(0, 0, 0), fanTint, {0.5f, 0.5f}});
        for (int i = 0; i <= 8; ++i) {
            // 0.785398 is a quarter of pi, so eight steps close the circle. The ninth rim vertex
            // falls on the first one's place again, which spares the last triangle an index that
            // wraps around.
            const float angle = static_cast<float>(i) * 0.785398f;
            _fanVertices.push_back({engine::Vec3(12.0f * std::cos(angle), 9.0f * std::sin(angle), 0), fanTint,
                                    {0.5f + 0.5f * std::cos(angle), 0.5f + 0.5f * std::sin(angle)}});
        }
        for (int i = 1; i <= 8; ++i) {
            const auto next = static_cast<unsigned short>(i);
            // Triangles run (0, 1, 2) to (0, 8, 9), which uses the centre and all nine rim
            // vertices.
            _fanIndices.insert(_fanIndices.end(), {0, next, static_cast<unsigned short>(next + 1)});
        }
        // Most of its vertices are unused: it is there to fill the arrays so the run after it needs a new upload.
        _bigVertices.assign(60000, _fanVertices[1]);
        _bigVertices[59997] = {engine::Vec3(0, 0, 0), fanTint, {0, 0}};
        _bigVertices[59998] = {engine::Vec3(20, 0, 0), fanTint, {1, 0}};
        _bigVertices[59999] = {engine::Vec3(0, 20, 0), fanTint, {0, 1}};
        // The mesh uses its last three vertices, so its triangle is right only if the whole block
        // of 60000 was moved and the indices were shifted by the vertices in front of it.
        _bigIndices = {59997, 59998, 59999};
    }

    // Initialises every command and returns them in drawing order.
    std::vector<TrianglesCommand*> build()
    {
        // May be called repeatedly: each call initialises the same commands with the same values,
        // so the batched frame and the reference frame come from identical input.
        std::vector<TrianglesCommand*> order;
        for (int i = 0; i < kQuadCommands; ++i) {
            QuadCommand& command = _quadCommands[static_cast<size_t>(i)];
            // Commands 3, 10, 17 and 24 hold three quads, the others one.
            const int quadCount = i % 7 == 3 ? 3 : 1;
            command.init(0.0f, i % 4 == 1 ? _halfWhite : _red, _state, BlendFunc::ALPHA_NON_PREMULTIPLIED,
                         &_quads[static_cast<size_t>(i * 3)], quadCount, modelView(i), 0);
            // Commands 5, 16 and 27 refuse to be merged, which forces breaks in runs that
            // otherwise share a material.
            command.setSkipBatching(i % 11 == 5);
            order.push_back(&command);
            // The two fans share vertices and indices but are separate commands, as each needs a
            // model-view of its own until the frame is drawn.
            if (i == 9 || i == 20) order.push_back(fan(i == 9 ? 0 : 1));
            if (i == 14) {
                TrianglesCommand::Triangles big{_bigVertices.data(), _bigIndices.data(), 60000, 3};
                Mat4 mv;
                Mat4::createTranslation(30, 30, 0, &mv);
                _big.init(0.0f, _red, _state, BlendFunc::ALPHA_NON_PREMULTIPLIED, big, mv, 0);
                order.push_back(&_big);
            }
        }
        return order;
    }

    static constexpr int kQuadCommands = 30;

private:
    // Translations, plane rotations with scale, and every seventh one tilted about the x axis (not 2D).
    static Mat4 modelView(int i)
    {
        Mat4 mv;
        // Spreads the commands without random numbers: command 5 gets x = 65 % 50 + 2.5 = 17.5 and
        // y = 35 + 1.25 = 36.25. An x ending in .5 puts an untilted quad's edge on pixel centres,
        // where a tiny error in a transformed vertex can change which pixels are painted.
        Mat4::createTranslation(static_cast<float>((i * 13) % 50) + 2.5f, static_cast<float>((i * 7) % 45) + 1.25f,
                                0, &mv);
        if (i % 3 == 1) {
            Mat4 turn;
            Mat4::createRotation(engine::Quaternion(engine::Vec3(0, 0, 1), 0.3f * static_cast<float>(i)), &turn);
            Mat4 scale(1.5f, 0, 0, 0, 0, 0.75f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
            mv.multiply(turn);
            mv.multiply(scale);
        }
        // Independent of the turn above: commands 7 and 28 are both turned and tilted. The tilt
        // gives vertices a depth, so a transform that handles the plane only would be noticed.
        if (i % 7 == 0) {
            Mat4 tilt;
            Mat4::createRotation(engine::Quaternion(engine::Vec3(1, 0, 0), 0.6f), &tilt);
            mv.multiply(tilt);
        }
        return mv;
    }

    // Expects 0 or 1, the position in the pair of fan commands. Calling it again with the same
    // number initialises the same command anew.
    TrianglesCommand* fan(int which)
    {
        TrianglesCommand::Triangles triangles{_fanVertices.data(), _fanIndices.data(),
                                              static_cast<int32_t>(_fanVertices.size()),
                                              static_cast<int32_t>(_fanIndices.size())};
        Mat4 mv;
        Mat4::createTranslation(which == 0 ? 20.0f : 44.0f, which == 0 ? 40.0f : 18.0f, 0, &mv);
        _fans[which].init(0.0f, _halfWhite, _state, BlendFunc::ALPHA_NON_PREMULTIPLIED, triangles, mv, 0);
        return &_fans[which];
    }

    // Borrowed from the fixture, which keeps its reference until TearDown, so no reference is
    // taken here.
    engine::GLProgramState* _state;
    GLuint _red;
    GLuint _halfWhite;
    // Command i starts at element 3 * i, whether it uses one of its three quads or all of them.
    V3F_C4B_T2F_Quad _quads[3 * kQuadCommands];
    QuadCommand _quadCommands[kQuadCommands];
    std::vector<V3F_C4B_T2F> _fanVertices;
    std::vector<unsigned short> _fanIndices;
    TrianglesCommand _fans[2];
    std::vector<V3F_C4B_T2F> _bigVertices;
    std::vector<unsigned short> _bigIndices;
    TrianglesCommand _big;
};

// Draws the commands one at a time, the plain way: each position through Mat4::transformVector, the command's own
// indices uploaded, one draw per command.
void drawOneByOne(const std::vector<TrianglesCommand*>& commands)
{
    // The same state the renderer sets for its 2D groups when depth testing for 2D is off. It is
    // set by hand because this function bypasses the renderer, and any difference here would show
    // as a difference between the frames.
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    for (const TrianglesCommand* command : commands) {
        // Works on a copy, so the command's own vertices stay as they were and can be drawn again.
        std::vector<V3F_C4B_T2F> vertices(command->getVertices(), command->getVertices() + command->getVertexCount());
        for (V3F_C4B_T2F& vertex : vertices) {
            // The position is copied out first because the transform writes its result into the
            // very vertex it reads from.
            const engine::Vec3 p = vertex.vertices;
            command->getModelView().transformVector(p.x, p.y, p.z, 1.0f, &vertex.vertices);
        }
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(V3F_C4B_T2F)), vertices.data(),
                     GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        // Two bytes for each unsigned short index.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(command->getIndexCount() * 2),
                     command->getIndices(), GL_STREAM_DRAW);
        const GLsizei stride = sizeof(V3F_C4B_T2F);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<GLvoid*>(0));
        glEnableVertexAttribArray(1);
        // A vertex is 24 bytes: three floats of position, four colour bytes from offset 12 and two
        // texture floats from offset 16. The colour is normalised, so a byte of 255 reaches the
        // shader as 1.0.
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<GLvoid*>(12));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<GLvoid*>(16));
        // Applied for each command anew, with no comparison to the one before, so this reference
        // frame cannot inherit a merging mistake.
        command->useMaterial();
        glDrawElements(GL_TRIANGLES, command->getIndexCount(), GL_UNSIGNED_SHORT, nullptr);
    }
    // With the bindings at 0 the next renderer to draw does not find these buffers in place of its
    // own.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, buffers);
}

TEST_F(RendererTest, BatchedFrameIsByteForByteTheFrameDrawnOneCommandAtATime)
{
    auto* configuration = engine::Configuration::getInstance();
    for (bool vertexArrays : {true, false}) {
        SCOPED_TRACE(vertexArrays ? "with a vertex array object" : "with plain buffers");
        // Set before makeRenderer, because the renderer decides on its path during set-up.
        engine::ConfigurationTestAccess::setVertexArrayAndMapping(configuration, vertexArrays, vertexArrays);
        auto renderer = makeRenderer();
        auto scene = std::make_unique<FixedScene>(_programState, _red, _halfWhite);

        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        const std::vector<TrianglesCommand*> commands = scene->build();
        for (TrianglesCommand* command : commands) renderer->addCommand(command);
        renderer->render();
        const std::vector<uint8_t> batched = gl().readPixels();
        // Merged where the material allows: far fewer draws than commands, more than one upload.
        EXPECT_LT(renderer->getDrawnBatches(), static_cast<int64_t>(commands.size()));
        EXPECT_GT(renderer->getDrawnBatches(), 4);

        glClear(GL_COLOR_BUFFER_BIT);
        // Building again after the render restores every command to its starting values, and the
        // clear above gives both frames the same background.
        drawOneByOne(scene->build());
        const std::vector<uint8_t> oneByOne = gl().readPixels();

        size_t painted = 0;
        // The background has alpha 1 here, so alpha cannot tell painted pixels apart and the red
        // and green bytes are used instead. At least a quarter of the frame has to be painted for
        // the comparison to count for much.
        for (size_t i = 0; i < oneByOne.size(); i += 4) painted += oneByOne[i] + oneByOne[i + 1] != 0 ? 1 : 0;
        EXPECT_GT(painted, oneByOne.size() / 4 / 4);
        EXPECT_TRUE(batched == oneByOne);
    }
    engine::ConfigurationTestAccess::setVertexArrayAndMapping(configuration, true, true);
}

// Each batched vertex is its command's vertex with the position moved by the model-view, and the colour and
// texture coordinate as they were to the bit: colours whose four bytes read as a negative zero or a signalling
// not-a-number as a float, so that any float arithmetic on them shows.
TEST_F(RendererTest, BatchedVerticesAreTheCommandsVerticesMovedByTheirModelViews)
{
    Mat4 turned;
    Mat4::createRotation(engine::Quaternion(engine::Vec3(0, 0, 1), 0.7f), &turned);
    // Written row by row, with the translation in the last column. For the first vertex it meets,
    // (16, 9, 0), it gives x = 40 - 3 = 37, y = -4.5 + 7 = 2.5 and z = 0.25.
    Mat4 scaled(2.5f, 0, 0, -3, 0, -0.5f, 0, 7, 0, 0, 1, 0.25f, 0, 0, 0, 1);
    Mat4 tilted;
    Mat4::createRotation(engine::Quaternion(engine::Vec3(1, 0, 0), 0.6f), &tilted);
    Mat4 moved;
    Mat4::createTranslation(-12.5f, 40.25f, 3.0f, &moved);
    const Mat4 modelViews[] = {Mat4::IDENTITY, moved, turned, scaled, tilted};
    // Read as a little-endian float, the first is 0x80000000, a negative zero, and the second
    // 0x7F800001, a signalling not-a-number. Loading and adding them as floats could alter their
    // bits, so the colours have to be carried over as plain bytes.
    const engine::RGBAByteColor colours[] = {{0, 0, 0, 0x80}, {1, 0, 0x80, 0x7F}, {9, 200, 31, 255}, {0, 0, 0, 0}};

    constexpr int kCommands = 5;
    std::vector<V3F_C4B_T2F_Quad> quads(kCommands * 2);
    for (size_t i = 0; i < quads.size(); ++i) {
        // Walks tl, bl, tr and br as an array of four, which relies on the quad's members lying in
        // that order without gaps.
        V3F_C4B_T2F* corner = &quads[i].tl;
        for (int c = 0; c < 4; ++c) {
            const auto k = static_cast<float>(i * 4 + static_cast<size_t>(c));
            // k numbers the vertices through all quads, so no two share a position and a swapped
            // vertex is noticed. Odd quads also get a depth, and as each command has one even and
            // one odd quad, every matrix meets both flat and deep vertices.
            corner[c] = {engine::Vec3(k * 1.5f - 20.0f, 33.0f - k, i % 2 == 0 ? 0.0f : k * 0.5f - 4.0f),
                         colours[(i + static_cast<size_t>(c)) % 4], {k * 0.01f, 1.0f - k * 0.02f}};
        }
    }
    for (const MergePath& path : kMergePaths) {
        SCOPED_TRACE(path.name);
        auto renderer = makeRenderer();
        QuadCommand commands[kCommands];
        for (int i = 0; i < kCommands; ++i) {
            commands[i].init(path.globalOrder, _red, _programState, BlendFunc::ALPHA_NON_PREMULTIPLIED,
                             &quads[static_cast<size_t>(i * 2)], 2, modelViews[i], 0);
            renderer->addCommand(&commands[i]);
        }
        renderer->render();
        // The five commands share one material, so they form one batch and their vertices lie one
        // after another in queuing order, eight to a command.
        EXPECT_EQ(renderer->getDrawnBatches(), 1);

        // Read after the render, which leaves the contents of both arrays in place. The two routes
        // keep their merged vertices in different ones.
        const V3F_C4B_T2F* batched = path.staged ? RendererTestAccess::stagedVertices(*renderer, 0)
                                                 : RendererTestAccess::vertices(*renderer);
        for (int i = 0; i < kCommands; ++i) {
            SCOPED_TRACE("command " + std::to_string(i));
            const V3F_C4B_T2F* in = &quads[static_cast<size_t>(i * 2)].tl;
            for (int v = 0; v < 8; ++v) {
                const V3F_C4B_T2F& out = batched[i * 8 + v];
                engine::Vec3 expected;
                modelViews[i].transformVector(in[v].vertices.x, in[v].vertices.y, in[v].vertices.z, 1.0f, &expected);
                // Positions may differ in the last few bits, as the batched transform can round in
                // another order than transformVector. Colour and texture coordinates below are
                // compared byte by byte, as nothing should be computed on them.
                EXPECT_FLOAT_EQ(out.vertices.x, expected.x) << "vertex " << v;
                EXPECT_FLOAT_EQ(out.vertices.y, expected.y) << "vertex " << v;
                EXPECT_FLOAT_EQ(out.vertices.z, expected.z) << "vertex " << v;
                EXPECT_EQ(std::memcmp(&out.colors, &in[v].colors, sizeof(out.colors)), 0) << "vertex " << v;
                EXPECT_EQ(std::memcmp(&out.texCoords, &in[v].texCoords, sizeof(out.texCoords)), 0) << "vertex " << v;
            }
        }
    }
}

// A run holds at most the vertex array's 65,536 vertices: one quad more starts a second upload and draw, and the
// quads on both sides of the cut land where their model-views put them.
TEST_F(RendererTest, ARunLongerThanTheVertexArrayIsDrawnInTwoUploads)
{
    // 65536 / 4 + 1 = 16385 quads, so 65540 vertices: the first 16384 fill the array exactly and
    // the last one is left over.
    constexpr int kQuads = Renderer::VBO_SIZE / 4 + 1;
    for (const MergePath& path : kMergePaths) {
        SCOPED_TRACE(path.name);
        auto renderer = makeRenderer();
        glClear(GL_COLOR_BUFFER_BIT);
        std::vector<V3F_C4B_T2F_Quad> quads(kQuads, quad(0, 0, 1, 1));
        std::vector<QuadCommand> commands(kQuads);
        for (int i = 0; i < kQuads; ++i) {
            // All on the pixel (0, 0) but the last, which only the second upload draws.
            Mat4 mv;
            Mat4::createTranslation(i == kQuads - 1 ? 30.0f : 0.0f, i == kQuads - 1 ? 20.0f : 0.0f, 0, &mv);
            initQuad(commands[static_cast<size_t>(i)], &quads[static_cast<size_t>(i)], _red, path.globalOrder, mv);
            renderer->addCommand(&commands[static_cast<size_t>(i)]);
        }
        renderer->render();
        EXPECT_EQ(renderer->getDrawnBatches(), 2);
        // 16385 * 6 = 98310 indices, six more than the index array holds, so the frame passes both
        // limits at the same quad.
        EXPECT_EQ(renderer->getDrawnVertices(), static_cast<int64_t>(kQuads) * 6);
        EXPECT_EQ(pixel(0, 0), rgba(255, 0, 0));
        EXPECT_EQ(pixel(30, 20), rgba(255, 0, 0));
        // The quads are one pixel in size, so a neighbouring pixel stays empty unless vertices
        // from the two uploads were mixed into larger triangles.
        EXPECT_EQ(pixel(1, 1), 0u);
    }
}

// A zero group's command is taken as it is when queued: queued twice in one frame with two model-views, as a node
// drawn into a render texture and onto the screen is, it is drawn in both places, with one upload.
TEST_F(RendererTest, ACommandQueuedTwiceInTheZeroGroupIsDrawnWhereEachQueuingPutIt)
{
    V3F_C4B_T2F_Quad q = quad(0, 0, 4, 4);
    QuadCommand command;
    Mat4 first;
    Mat4::createTranslation(2, 2, 0, &first);
    Mat4 second;
    Mat4::createTranslation(40, 30, 0, &second);
    glClear(GL_COLOR_BUFFER_BIT);
    initQuad(command, &q, _green, 0.0f, first);
    _renderer->addCommand(&command);
    // Initialises the same command object again while it is already queued. This works in the zero
    // group, where addCommand has copied the moved vertices; in another group both entries would
    // be read at the visit and show the second place twice.
    initQuad(command, &q, _green, 0.0f, second);
    _renderer->addCommand(&command);
    // Changing the corners afterwards changes nothing that was queued.
    q = quad(0, 0, 1, 1);
    _renderer->render();
    // Both copies have the same material and stand next to each other, so they are merged like two
    // separate commands.
    EXPECT_EQ(_renderer->getDrawnBatches(), 1);
    EXPECT_EQ(pixel(4, 4), rgba(0, 255, 0));
    EXPECT_EQ(pixel(42, 32), rgba(0, 255, 0));
    EXPECT_EQ(pixel(20, 20), 0u);
}

// Runs of quads of one material broken by a command of another kind: every quad lands where its model-view puts it,
// each run takes as few draws as the materials allow, and the frame is the one drawn a command at a time. Each half
// holds more quads than the quad pattern's first store, so that store has to grow with the run.
TEST_F(RendererTest, RunsOfQuadsBrokenByOtherCommandsDrawEveryQuad)
{
    enum class Breaker { Custom, OwnIndices, OtherTexture, SkippedQuad, Group };
    struct Case {
        const char* name;
        Breaker breaker;
        int draws;
    };
    // Draws for 300 quads, the breaker and 300 more. A custom command draws nothing itself but
    // splits the run, giving 2. Triangles of the same material join it, own indices or not, giving
    // 1. The other three put a draw of their own between the halves, giving 3.
    const Case cases[] = {
        {"custom command", Breaker::Custom, 2},
        {"triangles with their own indices", Breaker::OwnIndices, 1},
        {"quad of another texture", Breaker::OtherTexture, 3},
        {"quad that skips batching", Breaker::SkippedQuad, 3},
        {"group command holding a quad", Breaker::Group, 3},
    };
    // Each half has 300 quads, or 1800 indices, more than the 1536 the quad pattern starts with.
    constexpr int kQuads = 600;
    constexpr int kColumns = 32;
    for (const MergePath& path : kMergePaths) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(path.name) + ", " + c.name);
            auto renderer = makeRenderer();
            std::vector<V3F_C4B_T2F_Quad> quads(kQuads, quad(0, 0, 1, 1));
            std::vector<QuadCommand> commands(kQuads);
            // Rows of one-pixel quads, one every other pixel, all from one quad moved by their model-views.
            for (int i = 0; i < kQuads; ++i) {
                Mat4 mv;
                const float column = static_cast<float>(i % kColumns);
                const float row = static_cast<float>(i / kColumns);
                Mat4::createTranslation(2.0f * column, 2.0f * row, 0, &mv);
                initQuad(commands[static_cast<size_t>(i)], &quads[static_cast<size_t>(i)], _red, path.globalOrder, mv);
            }
            // The breaker's own drawing, if any, above the rows.
            Mat4 above;
            // The rows end at y 36, as quad 599 is in row 18, so the breaker at y 44 to 50 never
            // covers a pixel the placement check reads.
            Mat4::createTranslation(20, 44, 0, &above);
            V3F_C4B_T2F_Quad breakerCorners = quad(0, 0, 6, 6);
            QuadCommand breakerQuad;
            initQuad(breakerQuad, &breakerCorners, c.breaker == Breaker::OtherTexture ? _blue : _red, path.globalOrder,
                     above);
            breakerQuad.setSkipBatching(c.breaker == Breaker::SkippedQuad);
            V3F_C4B_T2F triangle[3] = {breakerCorners.bl, breakerCorners.br, breakerCorners.tl};
            unsigned short triangleIndices[3] = {0, 1, 2};
            TrianglesCommand ownIndices;
            ownIndices.init(path.globalOrder, _red, _programState, BlendFunc::ALPHA_NON_PREMULTIPLIED,
                            TrianglesCommand::Triangles{triangle, triangleIndices, 3, 3}, above, 0);
            CustomCommand custom;
            custom.init(path.globalOrder);
            engine::GroupCommand group(renderer->getGroupCommandManager());
            group.init(path.globalOrder);

            // The reference list in drawing order. The custom command is left out as it has no
            // triangles, and the quad in the group is entered at the place of its group command.
            std::vector<TrianglesCommand*> drawn;
            glClear(GL_COLOR_BUFFER_BIT);
            for (int i = 0; i < kQuads; ++i) {
                if (i == kQuads / 2) {
                    switch (c.breaker) {
                    case Breaker::Custom:
                        renderer->addCommand(&custom);
                        break;
                    case Breaker::OwnIndices:
                        renderer->addCommand(&ownIndices);
                        drawn.push_back(&ownIndices);
                        break;
                    case Breaker::Group:
                        renderer->addCommand(&group);
                        // The quad goes into the group's own queue, so the renderer has to leave
                        // queue 0 and come back to it in the middle of the run.
                        renderer->pushGroup(group.getRenderQueueID());
                        renderer->addCommand(&breakerQuad);
                        renderer->popGroup();
                        drawn.push_back(&breakerQuad);
                        break;
                    // Covers the other texture and the skipped quad. Both use breakerQuad, and
                    // what sets them apart was chosen when it was initialised.
                    default:
                        renderer->addCommand(&breakerQuad);
                        drawn.push_back(&breakerQuad);
                        break;
                    }
                }
                renderer->addCommand(&commands[static_cast<size_t>(i)]);
                drawn.push_back(&commands[static_cast<size_t>(i)]);
            }
            renderer->render();
            EXPECT_EQ(renderer->getDrawnBatches(), c.draws);
            // 3600 for the rows, plus 6 for a breaker quad, 3 for the triangle or nothing for the
            // custom command.
            int64_t indices = 0;
            for (const TrianglesCommand* command : drawn) indices += command->getIndexCount();
            EXPECT_EQ(renderer->getDrawnVertices(), indices);
            const std::vector<uint8_t> batched = gl().readPixels();
            // Looks pixels up in the frame already read back, four bytes each, row after row.
            // Asking GL for each of the 1800 positions below would be far slower.
            auto at = [&batched](int x, int y) {
                const uint8_t* p = &batched[static_cast<size_t>((y * kWidth + x) * 4)];
                return rgba(p[0], p[1], p[2], p[3]);
            };
            int misplaced = 0;
            for (int i = 0; i < kQuads; ++i) {
                const int x = 2 * (i % kColumns);
                const int y = 2 * (i / kColumns);
                // Each quad has to paint its own pixel and leave the ones to its right and above
                // it empty, so a quad that is shifted or too large counts as misplaced.
                misplaced += at(x, y) != rgba(255, 0, 0) || at(x + 1, y) != 0u || at(x, y + 1) != 0u;
            }
            // One check on the sum keeps a broken frame from printing hundreds of failures.
            EXPECT_EQ(misplaced, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            drawOneByOne(drawn);
            EXPECT_TRUE(batched == gl().readPixels());
        }
    }
}

// A command run by the visit may make queues (a group command made then takes a fresh one), which moves the queues'
// and the stages' arrays under the group being drawn: what follows it is still drawn, in order.
TEST_F(RendererTest, QueuesMadeDuringTheVisitLeaveTheRestOfTheGroupDrawn)
{
    for (const MergePath& path : kMergePaths) {
        SCOPED_TRACE(path.name);
        auto renderer = makeRenderer();
        glClear(GL_COLOR_BUFFER_BIT);
        V3F_C4B_T2F_Quad quads[3] = {quad(0, 0, 8, 8), quad(20, 0, 28, 8), quad(40, 0, 48, 8)};
        QuadCommand commands[3];
        for (int i = 0; i < 3; ++i) initQuad(commands[i], &quads[i], i == 1 ? _blue : _red, path.globalOrder);
        CustomCommand makesQueues;
        makesQueues.init(path.globalOrder);
        // A plain pointer for the closure, which runs inside render while the unique pointer still
        // owns the renderer.
        Renderer* drawing = renderer.get();
        makesQueues.func = [drawing] {
            // A hundred new queues make it all but certain that the arrays are reallocated. The
            // visit must not keep a reference or iterator into them across the call of func.
            for (int i = 0; i < 100; ++i) drawing->createRenderQueue();
        };
        renderer->addCommand(&commands[0]);
        renderer->addCommand(&makesQueues);
        renderer->addCommand(&commands[1]);
        renderer->addCommand(&commands[2]);
        renderer->render();
        // Red, blue and red again: the custom command ends the first batch, and the change of
        // texture separates the other two.
        EXPECT_EQ(renderer->getDrawnBatches(), 3);
        EXPECT_EQ(pixel(4, 4), rgba(255, 0, 0));
        EXPECT_EQ(pixel(24, 4), rgba(0, 0, 255));
        EXPECT_EQ(pixel(44, 4), rgba(255, 0, 0));
    }
}

// A command run by the visit may queue more into the very list being walked, which moves that list's buffer: what
// follows it in the list is still drawn, in order.
TEST_F(RendererTest, CommandsQueuedDuringTheVisitLeaveTheRestOfTheListDrawn)
{
    for (const MergePath& path : kMergePaths) {
        SCOPED_TRACE(path.name);
        auto renderer = makeRenderer();
        glClear(GL_COLOR_BUFFER_BIT);
        V3F_C4B_T2F_Quad corners[2] = {quad(40, 0, 48, 8), quad(0, 40, 8, 48)};
        QuadCommand drawn;
        QuadCommand late;
        initQuad(drawn, &corners[0], _red, path.globalOrder);
        initQuad(late, &corners[1], _blue, path.globalOrder);
        CustomCommand queues;
        queues.init(path.globalOrder);
        Renderer* drawing = renderer.get();
        queues.func = [drawing, &late] {
            // No group is pushed during the render, so these go to queue 0 and, having the same
            // order, into the list now being walked. The test checks what follows in the original
            // list and leaves open when the late quads appear.
            for (int i = 0; i < 100; ++i) drawing->addCommand(&late);
        };
        CustomCommand paints;
        paints.init(path.globalOrder);
        // Leaves a mark without any triangles: a clear limited to a rectangle of 8 by 8 pixels.
        // That shows custom commands after the growth still run, while the red quad shows the same
        // for triangles. Scissor and clear colour are put back for the next pass of the loop.
        paints.func = [] {
            glEnable(GL_SCISSOR_TEST);
            glScissor(20, 0, 8, 8);
            glClearColor(0, 1, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
            glClearColor(0, 0, 0, 0);
        };
        renderer->addCommand(&queues);
        renderer->addCommand(&paints);
        renderer->addCommand(&drawn);
        renderer->render();
        EXPECT_EQ(pixel(24, 4), rgba(0, 255, 0));
        EXPECT_EQ(pixel(44, 4), rgba(255, 0, 0));
    }
}

// Queues made while a group is pushed move the stages' array: a zero group's triangles queued after that are still
// staged in the pushed queue's own stage, and drawn where its group command stands.
TEST_F(RendererTest, TrianglesQueuedAfterQueuesWereAddedUnderAPushedGroupAreDrawnWithIt)
{
    engine::GroupCommand group(_renderer->getGroupCommandManager());
    group.init(0.0f);
    V3F_C4B_T2F_Quad quads[2] = {quad(0, 0, 8, 8), quad(20, 0, 28, 8)};
    QuadCommand commands[2];
    initQuad(commands[0], &quads[0], _red);
    initQuad(commands[1], &quads[1], _blue);
    _renderer->addCommand(&group);
    _renderer->pushGroup(group.getRenderQueueID());
    _renderer->addCommand(&commands[0]);
    // Reallocates the stages between two quads of the same group. A pointer to the group's stage
    // remembered from pushGroup would now be stale, and the second quad would be written to freed
    // memory.
    for (int i = 0; i < 100; ++i) _renderer->createRenderQueue();
    _renderer->addCommand(&commands[1]);
    _renderer->popGroup();
    // Two quads of four vertices each, read before render while they are still staged. The zero
    // for queue 0 shows that neither quad strayed into the stage outside the group.
    EXPECT_EQ(RendererTestAccess::stagedVertexCount(*_renderer, group.getRenderQueueID()), 8);
    EXPECT_EQ(RendererTestAccess::stagedVertexCount(*_renderer, 0), 0);
    _renderer->render();
    EXPECT_EQ(_renderer->getDrawnBatches(), 2);
    EXPECT_EQ(pixel(4, 4), rgba(255, 0, 0));
    EXPECT_EQ(pixel(24, 4), rgba(0, 0, 255));
}

TEST_F(RendererTest, EveryNodeIsVisibleWithoutTheDefaultCameraVisiting)
{
    Mat4 farAway;
    Mat4::createTranslation(-100000, -100000, 0, &farAway);
    // A node of 10 by 10 at -100000 is far outside any view, so true can only come from culling
    // being left off when no default camera is visiting.
    EXPECT_TRUE(_renderer->checkVisibility(farAway, engine::Size(10, 10)));
}

} // namespace
