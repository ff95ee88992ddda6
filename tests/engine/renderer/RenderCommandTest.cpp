/*
 * Checks how render commands identify their material, prepare their indices and own their queue
 * ids, and then that they draw. The first tests need no GL: they call init on commands with
 * made-up program states and compare ids, counts and flags. Two access classes reach into private
 * state, one to force material ids and one to inspect and reset the index array that quad commands
 * share. Since that array is static, its tests run in a fixture which clears it before and after.
 * The last tests use a GL fixture, execute commands and read back GL state or pixels.
 */
#include "engine/renderer/RenderCommand.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Director.h"
#include "engine/renderer/BatchCommand.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/renderer/Primitive.h"
#include "engine/renderer/PrimitiveCommand.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TrianglesCommand.h"
#include "tests/support/GLTest.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace engine {

// Forces material ids, as a 32-bit hash collision would.
class TrianglesCommandTestAccess {
public:
    // Leaves the state, texture and blend fields alone, so the id can be made to disagree with the
    // material it stands for.
    static void setMaterialID(TrianglesCommand& command, uint32_t id) { command._materialID = id; }
};

// Opens up the static index array of QuadCommand. The pointer and the capacity describe one
// allocation and have to change together.
class QuadCommandTestAccess {
public:
    static int sharedCapacity() { return QuadCommand::s_sharedCapacity; }
    static const unsigned short* sharedIndices() { return QuadCommand::s_sharedIndices; }
    // Lets a test plant marks in the live array. Growth installs another array, so a pointer taken
    // earlier must be fetched again afterwards.
    static unsigned short* writableSharedIndices() { return QuadCommand::s_sharedIndices; }
    // Back to the process's first state: no shared array yet. Only while no command uses it.
    static void resetShared()
    {
        // Deleting a null pointer does nothing, so a reset also works before the first request or
        // twice in a row.
        delete[] QuadCommand::s_sharedIndices;
        QuadCommand::s_sharedIndices = nullptr;
        QuadCommand::s_sharedCapacity = -1;
    }
};

} // namespace engine

using engine::BlendFunc;
using engine::GroupCommand;
using engine::GroupCommandManager;
using engine::GLProgramState;
using engine::Mat4;
using engine::QuadCommand;
using engine::QuadCommandTestAccess;
using engine::RenderCommand;
using engine::TrianglesCommand;
using engine::TrianglesCommandTestAccess;
using engine::V3F_C4B_T2F_Quad;

namespace {

// init only hashes the program state's address and never dereferences it.
alignas(8) unsigned char g_stateStorage[2][8];
// i must be 0 or 1. The slots lie 8 bytes apart, so the two pointers differ, which is all the hash
// needs. Such a pointer must not reach code that uses the program state.
GLProgramState* fakeState(int i) { return reinterpret_cast<GLProgramState*>(g_stateStorage[i]); }

// The material id written out independently: XXH32 of address, texture and factors, little-endian.
uint32_t expectedMaterialID(GLProgramState* state, uint32_t texture, BlendFunc blend)
{
    // Bytes 0 to 7 hold the address, 8 to 11 the texture, 12 to 15 the source and 16 to 19 the
    // destination factor. The last four stay zero but are hashed too, so the zero fill matters.
    unsigned char record[24] = {};
    // Widened to 64 bits, so the record keeps its layout where pointers are 4 bytes.
    const uint64_t address = reinterpret_cast<uintptr_t>(state);
    std::memcpy(record, &address, 8);
    std::memcpy(record + 8, &texture, 4);
    std::memcpy(record + 12, &blend.src, 4);
    std::memcpy(record + 16, &blend.dst, 4);
    return XXH32(record, sizeof(record), 0);
}

// The arrays are static because the result only points at them and must stay usable after the
// return. indexCount may be at most 9, the length of the index array; the entries all address one
// of the four vertices.
TrianglesCommand::Triangles someTriangles(int indexCount)
{
    static engine::V3F_C4B_T2F verts[4];
    static unsigned short indices[9] = {0, 1, 2, 3, 2, 1, 0, 1, 2};
    TrianglesCommand::Triangles triangles;
    triangles.verts = verts;
    triangles.indices = indices;
    triangles.vertCount = 4;
    triangles.indexCount = indexCount;
    return triangles;
}

// The inputs of the material id. Tests vary one of them at a time.
struct Material {
    GLProgramState* state;
    GLuint texture;
    BlendFunc blend;
};

// Uses six indices, two whole triangles, so the cut to whole triangles doesn't interfere with the
// material tests.
TrianglesCommand makeTriangles(const Material& material)
{
    TrianglesCommand command;
    command.init(0.0f, material.texture, material.state, material.blend, someTriangles(6), Mat4::IDENTITY, 0);
    return command;
}

} // namespace

// A QuadCommand reports TRIANGLES_COMMAND, so the type alone can't tell it from a
// TrianglesCommand.
TEST(RenderCommandTest, EachKindCarriesItsTypeAndTheBaseDefaults)
{
    engine::CustomCommand custom;
    engine::BatchCommand batch;
    GroupCommandManager manager([] { return 1; });
    // Declared after the manager, so it is destroyed first, while the manager it got its queue id
    // from still exists.
    GroupCommand group(&manager);
    engine::PrimitiveCommand primitive;
    TrianglesCommand triangles;
    QuadCommand quad;
    const struct {
        const RenderCommand* command;
        RenderCommand::Type type;
    } cases[] = {
        {&custom, RenderCommand::Type::CUSTOM_COMMAND},     {&batch, RenderCommand::Type::BATCH_COMMAND},
        {&group, RenderCommand::Type::GROUP_COMMAND},       {&primitive, RenderCommand::Type::PRIMITIVE_COMMAND},
        {&triangles, RenderCommand::Type::TRIANGLES_COMMAND}, {&quad, RenderCommand::Type::TRIANGLES_COMMAND},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.command->getType(), c.type);
        EXPECT_EQ(c.command->getGlobalOrder(), 0.0f);
        EXPECT_TRUE(c.command->isTransparent());
        EXPECT_FALSE(c.command->isSkipBatching());
        EXPECT_FALSE(c.command->is3D());
        EXPECT_EQ(c.command->getDepth(), 0.0f);
    }
}

TEST(RenderCommandTest, OnlyTheRenderAs3DFlagMakesA3DCommand)
{
    // The bit with value 8 decides: 1 | 2 | 4 | 16 is 23 and lacks it, 8 | 1 | 32 is 41 and has
    // it.
    const struct {
        int flags;
        bool is3D;
    } cases[] = {{0, false}, {1 | 2 | 4 | 16, false}, {8, true}, {8 | 1 | 32, true}};
    for (const auto& c : cases) {
        engine::CustomCommand command;
        command.init(-3.5f, Mat4::IDENTITY, c.flags);
        EXPECT_EQ(command.getGlobalOrder(), -3.5f);
        EXPECT_EQ(command.is3D(), c.is3D) << "flags " << c.flags;
        // No camera is visiting: the depth stays where it was (0).
        EXPECT_EQ(command.getDepth(), 0.0f);
    }
}

// Texture 0, no state and disabled blending match what a new command already holds. init sees no
// change and skips the hash, so the id stays 0 instead of becoming the hash of these values.
TEST(TrianglesCommandTest, FreshCommandWithTheDefaultMaterialKeepsIdZero)
{
    TrianglesCommand command;
    command.init(0.0f, 0u, nullptr, BlendFunc::DISABLE, someTriangles(6), Mat4::IDENTITY, 0);
    EXPECT_EQ(command.getMaterialID(), 0u);
}

TEST(TrianglesCommandTest, MaterialIdIsTheHashOfStateAddressTextureAndBlend)
{
    const Material material{fakeState(0), 7, BlendFunc::ALPHA_PREMULTIPLIED};
    TrianglesCommand command = makeTriangles(material);
    EXPECT_EQ(command.getMaterialID(), expectedMaterialID(material.state, material.texture, material.blend));
    EXPECT_EQ(command.getTextureID(), 7u);
    EXPECT_EQ(command.getGLProgramState(), fakeState(0));
    EXPECT_EQ(command.getBlendType(), BlendFunc::ALPHA_PREMULTIPLIED);
}

TEST(TrianglesCommandTest, EqualMaterialsShareAnIdAndAnyDifferenceChangesIt)
{
    const Material base{fakeState(0), 7, BlendFunc::ALPHA_PREMULTIPLIED};
    const TrianglesCommand reference = makeTriangles(base);
    const TrianglesCommand same = makeTriangles(base);
    EXPECT_EQ(same.getMaterialID(), reference.getMaterialID());
    EXPECT_TRUE(same.hasSameMaterial(reference));

    // Each row differs from the base in one field, so a failure names the field that is missing
    // from the hash or from the comparison.
    const struct {
        const char* what;
        Material material;
    } cases[] = {
        {"texture", {fakeState(0), 8, BlendFunc::ALPHA_PREMULTIPLIED}},
        {"program state", {fakeState(1), 7, BlendFunc::ALPHA_PREMULTIPLIED}},
        {"blend source", {fakeState(0), 7, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}}},
        {"blend destination", {fakeState(0), 7, {GL_ONE, GL_ONE}}},
    };
    for (const auto& c : cases) {
        const TrianglesCommand other = makeTriangles(c.material);
        EXPECT_NE(other.getMaterialID(), reference.getMaterialID()) << c.what;
        EXPECT_FALSE(other.hasSameMaterial(reference)) << c.what;
    }
}

// The id serves as a shortcut and is not proof of equality: hasSameMaterial has to compare the
// fields as well, or two colliding materials would be drawn as one.
TEST(TrianglesCommandTest, ForcedEqualIdsWithDifferentMaterialsAreNotTheSameMaterial)
{
    const Material base{fakeState(0), 7, BlendFunc::ALPHA_PREMULTIPLIED};
    const Material others[] = {
        {fakeState(0), 9, BlendFunc::ALPHA_PREMULTIPLIED},
        {fakeState(1), 7, BlendFunc::ALPHA_PREMULTIPLIED},
        {fakeState(0), 7, BlendFunc::ADDITIVE},
    };
    TrianglesCommand reference = makeTriangles(base);
    TrianglesCommandTestAccess::setMaterialID(reference, 42);
    for (const Material& material : others) {
        TrianglesCommand other = makeTriangles(material);
        TrianglesCommandTestAccess::setMaterialID(other, 42);
        // Without truly equal ids the next check would pass for the wrong reason, by the ids
        // differing.
        ASSERT_EQ(other.getMaterialID(), reference.getMaterialID());
        EXPECT_FALSE(other.hasSameMaterial(reference));
    }
    // The counterpart: equal fields with the same forced id do match, so the forced id itself
    // isn't what made the others fail.
    TrianglesCommand twin = makeTriangles(base);
    TrianglesCommandTestAccess::setMaterialID(twin, 42);
    EXPECT_TRUE(twin.hasSameMaterial(reference));
}

TEST(TrianglesCommandTest, IdIsRecomputedOnlyWhenTheMaterialChanges)
{
    const Material base{fakeState(0), 7, BlendFunc::ALPHA_PREMULTIPLIED};
    TrianglesCommand command = makeTriangles(base);
    // 42 serves as a marker that a fresh hash would overwrite. It survives the init that changes
    // only the global order, and is replaced once the texture goes from 7 to 8.
    TrianglesCommandTestAccess::setMaterialID(command, 42);
    command.init(1.0f, base.texture, base.state, base.blend, someTriangles(6), Mat4::IDENTITY, 0);
    EXPECT_EQ(command.getMaterialID(), 42u);
    command.init(1.0f, 8u, base.state, base.blend, someTriangles(6), Mat4::IDENTITY, 0);
    EXPECT_EQ(command.getMaterialID(), expectedMaterialID(base.state, 8, base.blend));
}

// The remainder of a division by 3 is dropped: 7 becomes 6, 5 becomes 3 and 2 becomes 0. The
// vertex count is left as given.
TEST(TrianglesCommandTest, IndexCountIsCutToWholeTriangles)
{
    const struct {
        int given;
        int kept;
    } cases[] = {{9, 9}, {7, 6}, {6, 6}, {5, 3}, {2, 0}, {0, 0}};
    for (const auto& c : cases) {
        TrianglesCommand command;
        command.init(0.0f, 1u, nullptr, BlendFunc::DISABLE, someTriangles(c.given), Mat4::IDENTITY, 0);
        EXPECT_EQ(command.getIndexCount(), c.kept) << c.given;
        EXPECT_EQ(command.getVertexCount(), 4);
    }
}

namespace {

// The six entries of quad i in an index array, and what the quad pattern puts there.
std::vector<unsigned short> quadEntries(const unsigned short* indices, int quad)
{
    // A copy in a vector lets gtest compare all six at once and print both sides. The array must
    // hold at least (quad + 1) * 6 entries.
    return std::vector<unsigned short>(indices + quad * 6, indices + quad * 6 + 6);
}

std::vector<unsigned short> quadPattern(int quad)
{
    // A quad has four vertices, so quad 425 starts at vertex 1700 and its entries are 1700, 1701,
    // 1702, 1703, 1702, 1701: two triangles that share an edge.
    const int base = quad * 4;
    std::vector<unsigned short> pattern;
    for (int offset : {0, 1, 2, 3, 2, 1}) pattern.push_back(static_cast<unsigned short>(base + offset));
    return pattern;
}

// The shared index array lives for the process: each case starts before its first request.
class QuadCommandTest : public ::testing::Test {
protected:
    // Another test in the process may already have made the array grow. Clearing it on both sides
    // makes capacities predictable here and leaves nothing behind. The commands are locals of the
    // test body, so they are gone before TearDown frees the array.
    void SetUp() override { QuadCommandTestAccess::resetShared(); }
    void TearDown() override { QuadCommandTestAccess::resetShared(); }
};

} // namespace

TEST_F(QuadCommandTest, SharedIndexArrayGrowsByAQuarterAndIsCapped)
{
    // Static storage keeps this large array off the stack.
    static V3F_C4B_T2F_Quad quads[QuadCommand::MAX_QUADS];
    // The steps build on each other, so their order matters. One quad needs 6 entries, raised to
    // 2048, and a quarter more gives 2560. 500 quads need 3000, giving 3750. 300 quads need 1800,
    // which fits. 10000 quads need 60000, and 75000 is cut to 65536.
    const struct {
        int quadCount;
        int capacity;
        int indexSize;
    } steps[] = {
        {1, 2560, 2560},      // the first request is raised to 2048
        {500, 3750, 3750},    // 3000 entries
        {300, 3750, 1800},    // fits: the index size is the request
        {10000, 65536, 65536} // 60000 entries, capped
    };
    for (const auto& s : steps) {
        // A new command for each step, so the index size comes from this request alone while the
        // shared array carries over from the step before.
        QuadCommand command;
        command.init(0.0f, 1u, nullptr, BlendFunc::DISABLE, quads, s.quadCount, Mat4::IDENTITY, 0);
        EXPECT_EQ(QuadCommandTestAccess::sharedCapacity(), s.capacity) << s.quadCount;
        EXPECT_EQ(command.getIndexSize(), s.indexSize) << s.quadCount;
        EXPECT_EQ(command.getVertexCount(), s.quadCount * 4);
        EXPECT_EQ(command.getIndexCount(), s.quadCount * 6);
        // The command hands out the shared array itself, not a copy of its own.
        EXPECT_EQ(command.getIndices(), QuadCommandTestAccess::sharedIndices());
        EXPECT_EQ(static_cast<const void*>(command.getVertices()), static_cast<const void*>(quads));
    }
}

TEST_F(QuadCommandTest, SharedPatternCoversEveryWholeQuadOfTheCapacity)
{
    static V3F_C4B_T2F_Quad quads[1];
    QuadCommand command;
    command.init(0.0f, 1u, nullptr, BlendFunc::DISABLE, quads, 1, Mat4::IDENTITY, 0);
    ASSERT_EQ(QuadCommandTestAccess::sharedCapacity(), 2560);
    const unsigned short* indices = QuadCommandTestAccess::sharedIndices();
    // 2560 entries hold 426 whole quads, so 425 is the last one. The four entries left over, from
    // 2556 on, belong to no whole quad and aren't checked.
    for (int quad : {0, 1, 425}) EXPECT_EQ(quadEntries(indices, quad), quadPattern(quad)) << quad;
}

TEST_F(QuadCommandTest, FewerQuadsOnALaterInitDoNotReindex)
{
    static V3F_C4B_T2F_Quad quads[100];
    QuadCommand command;
    command.init(0.0f, 1u, nullptr, BlendFunc::DISABLE, quads, 100, Mat4::IDENTITY, 0);
    ASSERT_EQ(command.getIndexSize(), 2560);
    command.init(0.0f, 1u, nullptr, BlendFunc::DISABLE, quads, 3, Mat4::IDENTITY, 0);
    // A reIndex would have lowered the index size to 18.
    EXPECT_EQ(command.getIndexSize(), 2560);
    // The count follows the new request, 3 * 6, although the index size stays at that of the
    // earlier, larger one.
    EXPECT_EQ(command.getIndexCount(), 18);
}

// Marks entries below the old capacity: a reIndex that rewrote them would put the pattern back.
TEST_F(QuadCommandTest, ReIndexWritesOnlyThePartThatGrows)
{
    static V3F_C4B_T2F_Quad quads[QuadCommand::MAX_QUADS];
    QuadCommand large;
    large.init(0.0f, 1u, nullptr, BlendFunc::DISABLE, quads, 500, Mat4::IDENTITY, 0);
    const int capacity = QuadCommandTestAccess::sharedCapacity();
    ASSERT_EQ(capacity, 3750);
    // The first entry, one inside the second quad, and the last: 3750 / 6 is 625 quads, so the
    // last is 3749.
    const int marked[] = {0, 7, capacity / 6 * 6 - 1};
    unsigned short* shared = QuadCommandTestAccess::writableSharedIndices();
    // The pattern can't produce this value here: 625 quads use vertex indices up to 2499, far
    // below 0xBEEF. A rewritten entry therefore shows.
    for (int entry : marked) shared[entry] = 0xBEEF;

    // New commands, and a command asking for more than it had but not more than the capacity: no writes.
    for (int quadCount : {1, 2, 400, capacity / 6}) {
        QuadCommand fresh;
        fresh.init(0.0f, 1u, nullptr, BlendFunc::DISABLE, quads, quadCount, Mat4::IDENTITY, 0);
        // Stops the test if the array was replaced, because the marks are then read through the
        // old pointer.
        ASSERT_EQ(QuadCommandTestAccess::sharedIndices(), shared) << quadCount;
        for (int entry : marked) EXPECT_EQ(shared[entry], 0xBEEF) << quadCount << " quads, entry " << entry;
    }

    // Growing keeps what was there and writes the pattern only past it.
    QuadCommand grower;
    // 626 quads need 3756 entries, six more than there are. With the added quarter the new
    // capacity is 4695.
    grower.init(0.0f, 1u, nullptr, BlendFunc::DISABLE, quads, capacity / 6 + 1, Mat4::IDENTITY, 0);
    const unsigned short* grown = QuadCommandTestAccess::sharedIndices();
    const int grownCapacity = QuadCommandTestAccess::sharedCapacity();
    // From here on the old pointer is compared but no longer read, since growth put another array
    // in its place.
    ASSERT_NE(grown, shared);
    ASSERT_GT(grownCapacity, capacity);
    for (int entry : marked) EXPECT_EQ(grown[entry], 0xBEEF) << entry;
    // Quads 625 and 626 are the first two past the old end; 4695 / 6 - 1 is 781, the last whole
    // one. Together they show that the new part is filled from its start to its end.
    for (int quad : {capacity / 6, capacity / 6 + 1, grownCapacity / 6 - 1}) {
        EXPECT_EQ(quadEntries(grown, quad), quadPattern(quad)) << quad;
    }
}

// 20000 quads would have 80000 vertices, more than a 16-bit index can address. init lowers the
// request to MAX_QUADS, which is also all that the quads array holds.
TEST_F(QuadCommandTest, MoreQuadsThanSixteenBitIndicesAddressAreCut)
{
    static V3F_C4B_T2F_Quad quads[QuadCommand::MAX_QUADS];
    QuadCommand command;
    command.init(0.0f, 1u, nullptr, BlendFunc::DISABLE, quads, 20000, Mat4::IDENTITY, 0);
    EXPECT_EQ(command.getVertexCount(), QuadCommand::MAX_QUADS * 4);
    EXPECT_EQ(command.getIndexCount(), QuadCommand::MAX_QUADS * 6);
    // The cut count must also fit the shared array, or a draw would read past its end.
    EXPECT_LE(command.getIndexCount(), QuadCommandTestAccess::sharedCapacity());
}

TEST(CustomCommandTest, ExecuteCallsTheCallbackWhenSet)
{
    engine::CustomCommand command;
    command.execute(); // empty: nothing happens
    int calls = 0;
    command.func = [&calls] { ++calls; };
    command.execute();
    command.execute();
    EXPECT_EQ(calls, 2);
}

TEST(CustomCommandTest, GlobalOrderInitLeaves3DAlone)
{
    engine::CustomCommand command;
    command.init(0.0f, Mat4::IDENTITY, RenderCommand::FLAGS_RENDER_AS_3D);
    // The init that takes only a global order changes that value and nothing about 3D, so a
    // command set up as 3D before stays so.
    command.init(4.0f);
    EXPECT_EQ(command.getGlobalOrder(), 4.0f);
    EXPECT_TRUE(command.is3D());
}

// Released ids are handed out last in, first out: after 1 and then 3 are released, 3 comes back
// first, then 1. With none left the callback makes 4, so it runs four times for six requests.
TEST(GroupCommandTest, ManagerReusesTheLastReleasedIdFirst)
{
    int queues = 0;
    // The callback stands in for creating a render queue and returns the id of the new one. It
    // captures queues by reference, so that variable must outlive the manager.
    auto* manager = new GroupCommandManager([&queues] { return ++queues; });
    EXPECT_EQ(manager->getGroupID(), 1);
    EXPECT_EQ(manager->getGroupID(), 2);
    EXPECT_EQ(manager->getGroupID(), 3);
    manager->releaseGroupID(1);
    manager->releaseGroupID(3);
    EXPECT_FALSE(manager->isInUse(3));
    EXPECT_EQ(manager->getGroupID(), 3);
    EXPECT_EQ(manager->getGroupID(), 1);
    EXPECT_TRUE(manager->isInUse(1));
    EXPECT_EQ(manager->getGroupID(), 4);
    EXPECT_EQ(queues, 4);
    manager->release();
}

TEST(GroupCommandTest, CommandOwnsItsQueueIdUntilDestroyed)
{
    int queues = 0;
    auto* manager = new GroupCommandManager([&queues] { return ++queues; });
    {
        GroupCommand first(manager);
        GroupCommand second(manager);
        EXPECT_EQ(first.getRenderQueueID(), 1);
        EXPECT_EQ(second.getRenderQueueID(), 2);
        // init may run again on a command without taking another id; the id belongs to the object
        // and not to one use of it.
        first.init(-2.0f);
        EXPECT_EQ(first.getRenderQueueID(), 1);
        EXPECT_EQ(first.getGlobalOrder(), -2.0f);
        EXPECT_TRUE(manager->isInUse(1));
    }
    // Locals are destroyed in reverse order: second gives back 2, then first gives back 1. The
    // last released id is 1, so that is what third receives, without a new call to the callback.
    EXPECT_FALSE(manager->isInUse(1));
    EXPECT_FALSE(manager->isInUse(2));
    GroupCommand third(manager);
    EXPECT_EQ(third.getRenderQueueID(), 1);
    EXPECT_EQ(queues, 2);
    manager->release();
}

namespace {

// GL tests draw with programs from the cache onto the fixture's 64 x 64 framebuffer.
class RenderCommandGLTest : public bqtest::GLTest {
protected:
    // The cached programs and the autoreleased objects own GL objects, so they go before the base
    // fixture shuts down.
    void TearDown() override
    {
        engine::GLProgramCache::destroyInstance();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        bqtest::GLTest::TearDown();
    }

    // One opaque white pixel: multiplied by a vertex colour it leaves that colour unchanged, so
    // pixel checks can expect the vertex colour. The texture belongs to the autorelease pool and
    // lives until TearDown clears it.
    static engine::Texture2D* whiteTexture()
    {
        const uint32_t white = 0xFFFFFFFF;
        auto* texture = new engine::Texture2D();
        // EXPECT and not ASSERT, because gtest's ASSERT macros can't be used in a function that
        // returns a value.
        EXPECT_TRUE(texture->initWithData(&white, 4, engine::Texture2D::PixelFormat::RGBA8888, 1, 1,
                                          engine::Size(1, 1)));
        texture->autorelease();
        return texture;
    }

    static engine::GLProgram* program(const char* key)
    {
        return engine::GLProgramCache::getInstance()->getGLProgram(key);
    }

    // A quad over x in [left, right] of clip space, full height, in one colour.
    static V3F_C4B_T2F_Quad quad(float left, float right, engine::RGBAByteColor color)
    {
        V3F_C4B_T2F_Quad q;
        q.tl = {{left, 1, 0}, color, {0, 0}};
        q.bl = {{left, -1, 0}, color, {0, 1}};
        q.tr = {{right, 1, 0}, color, {1, 0}};
        q.br = {{right, -1, 0}, color, {1, 1}};
        return q;
    }

    static void clear()
    {
        // Opaque black, the value the tests expect at pixels the draw did not cover.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

} // namespace

TEST_F(RenderCommandGLTest, TrianglesCommandFromATextureTakesItsAlphaCompanion)
{
    engine::Texture2D* texture = whiteTexture();
    engine::Texture2D* alpha = whiteTexture();
    texture->setAlphaTexture(alpha);
    TrianglesCommand command;
    command.init(0.0f, texture, nullptr, BlendFunc::DISABLE, someTriangles(6), Mat4::IDENTITY, 0);
    EXPECT_EQ(command.getTextureID(), texture->getName());
    EXPECT_EQ(command.getAlphaTextureID(), alpha->getName());
    // The alpha companion is no part of the id: the hash covers the main texture's name, the null
    // state and the factors.
    EXPECT_EQ(command.getMaterialID(), expectedMaterialID(nullptr, texture->getName(), BlendFunc::DISABLE));
}

TEST_F(RenderCommandGLTest, UseMaterialBindsTexturesBlendAndProgram)
{
    engine::Texture2D* texture = whiteTexture();
    engine::Texture2D* alpha = whiteTexture();
    texture->setAlphaTexture(alpha);
    // A real state is needed here, unlike in the tests above, since applying the material makes
    // its program current.
    GLProgramState* state = GLProgramState::create(program(engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    ASSERT_NE(state, nullptr);
    TrianglesCommand command;
    command.init(0.0f, texture, state, BlendFunc::ALPHA_NON_PREMULTIPLIED, someTriangles(6), Mat4::IDENTITY, 0);
    command.useMaterial();

    GLint value = 0;
    // Read before the test switches units. useMaterial leaves unit 1 active, the one with the
    // alpha texture.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(static_cast<GLuint>(value), alpha->getName());
    // GL_TEXTURE_BINDING_2D reports on the active unit, so the main texture can be seen only after
    // switching to unit 0.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(static_cast<GLuint>(value), texture->getName());
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST_RGB, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(static_cast<GLuint>(value), state->getGLProgram()->getProgram());
}

TEST_F(RenderCommandGLTest, BatchCommandDrawsItsAtlasWithItsProgram)
{
    engine::Texture2D* texture = whiteTexture();
    engine::TextureAtlas* atlas = engine::TextureAtlas::createWithTexture(texture, 2);
    ASSERT_NE(atlas, nullptr);
    // Clip x from -1 to 0 covers columns 0 to 31 of the 64, so column 10 must be red and column 50
    // stay black.
    const V3F_C4B_T2F_Quad left = quad(-1, 0, {255, 0, 0, 255});
    atlas->updateQuad(&left, 0);

    engine::BatchCommand command;
    command.init(1.0f, program(engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP), BlendFunc::DISABLE,
                 atlas, Mat4::IDENTITY, 0);
    EXPECT_EQ(command.getTextureID(), texture->getName());
    EXPECT_EQ(command.getGlobalOrder(), 1.0f);
    clear();
    command.execute();
    EXPECT_EQ(pixel(10, 32), bqtest::rgba(255, 0, 0));
    EXPECT_EQ(pixel(50, 32), bqtest::rgba(0, 0, 0));
}

TEST_F(RenderCommandGLTest, PrimitiveCommandDrawsItsIndexedPrimitive)
{
    // Position (x, y) and colour per vertex in one buffer: the right half of the screen.
    struct Vertex {
        // The two floats take bytes 0 to 7 and the colour bytes 8 to 11. The stream offsets 0 and
        // 8 below depend on this layout.
        float x, y;
        uint8_t r, g, b, a;
    };
    const Vertex vertices[] = {
        {0, -1, 0, 255, 0, 255}, {1, -1, 0, 255, 0, 255}, {0, 1, 0, 255, 0, 255}, {1, 1, 0, 255, 0, 255}};
    const unsigned short indices[] = {9, 9, 9, 0, 1, 2, 2, 1, 3};
    auto* buffer = engine::VertexBuffer::create(sizeof(Vertex), 4);
    ASSERT_TRUE(buffer->updateVertices(vertices, 4, 0));
    auto* indexBuffer = engine::IndexBuffer::create(engine::IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 9);
    ASSERT_TRUE(indexBuffer->updateIndices(indices, 9, 0));
    // Nine indices from position 1 would need ten slots in a buffer of nine, so the update is
    // refused.
    EXPECT_FALSE(indexBuffer->updateIndices(indices, 9, 1));
    auto* data = engine::VertexData::create();
    data->setStream(buffer, {false, 0, engine::GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 2});
    // Normalized, so a byte of 255 reaches the shader as 1.0.
    data->setStream(buffer, {true, 8, engine::GLProgram::VERTEX_ATTRIB_COLOR, GL_UNSIGNED_BYTE, 4});
    auto* primitive = engine::Primitive::create(data, indexBuffer, GL_TRIANGLES);
    ASSERT_NE(primitive, nullptr);
    // The first three indices point outside the buffer: starting at 3 skips them.
    primitive->setStart(3);
    // Six of the nine indices remain after the start, which is two triangles: 0, 1, 2 and 2, 1, 3.
    primitive->setCount(6);

    GLProgramState* state = GLProgramState::create(program(engine::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    engine::PrimitiveCommand command;
    command.init(0.0f, 0u, state, BlendFunc::DISABLE, primitive, Mat4::IDENTITY, 0);
    clear();
    command.execute();
    EXPECT_EQ(pixel(50, 32), bqtest::rgba(0, 255, 0));
    EXPECT_EQ(pixel(10, 32), bqtest::rgba(0, 0, 0));
}
