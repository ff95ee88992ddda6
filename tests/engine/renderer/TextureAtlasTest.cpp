/*
 * Exercises TextureAtlas on a live GL context, first through its quad list and then through the
 * pixels it draws. The plain tests compare totals, index lists and reference counts after each
 * change, and recognise quads by a tag stored in their z coordinate. The draw tests run once per
 * upload path and read back one pixel from each screen quarter. The fixture owns one white texture
 * that the atlases share. In the draw tests a program must be bound and the screen cleared before
 * each draw that is checked.
 */
#include "engine/renderer/TextureAtlas.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/Mat4.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Texture2D.h"
#include "tests/support/GLTest.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace engine {

// Reaches state that neither the quad list nor a drawn frame shows directly: the index list, the
// dirty flag and the presence of a vertex array object.
class TextureAtlasTestAccess {
public:
    static std::vector<unsigned short> indices(const TextureAtlas& atlas)
    {
        // Six indices belong to each quad of capacity, used or not, so the copy covers the whole
        // allocation and not just the quads in use.
        return std::vector<unsigned short>(atlas._indices, atlas._indices + atlas._capacity * 6);
    }
    static bool isDirty(const TextureAtlas& atlas) { return atlas._dirty; }
    static bool usesVertexArray(const TextureAtlas& atlas) { return atlas._VAOname != 0; }
    // Writes a quad behind the atlas's back, without marking it dirty.
    static void overwriteQuietly(TextureAtlas& atlas, int64_t index, const V3F_C4B_T2F_Quad& quad)
    {
        // Going through getQuads would mark the atlas dirty and defeat the purpose, so the field
        // is written directly.
        atlas._quads[index] = quad;
    }
};

} // namespace engine

using engine::RGBAByteColor;
using engine::TextureAtlas;
using engine::TextureAtlasTestAccess;
using engine::V3F_C4B_T2F_Quad;

namespace {

// A quad over x in [left, right] of clip space, full height; colour and a tag in z tell quads apart.
V3F_C4B_T2F_Quad quad(float left, float right, RGBAByteColor color, float tag = 0.0f)
{
    V3F_C4B_T2F_Quad q;
    q.tl = {{left, 1, tag}, color, {0, 0}};
    q.bl = {{left, -1, tag}, color, {0, 1}};
    q.tr = {{right, 1, tag}, color, {1, 0}};
    q.br = {{right, -1, tag}, color, {1, 1}};
    return q;
}

// Zero width makes this useless for drawing; the bookkeeping tests only need the tag to tell one
// quad from another.
V3F_C4B_T2F_Quad tagged(float tag) { return quad(0, 0, {1, 2, 3, 4}, tag); }

float tagOf(const V3F_C4B_T2F_Quad& q) { return q.tl.vertices.z; }

// Lists only the quads in use, so one comparison checks both the total and the order.
std::vector<float> tags(TextureAtlas* atlas)
{
    std::vector<float> result;
    for (int64_t i = 0; i < atlas->getTotalQuads(); ++i) result.push_back(tagOf(atlas->getQuads()[i]));
    return result;
}

bool isZero(const V3F_C4B_T2F_Quad& q)
{
    static const V3F_C4B_T2F_Quad zero{};
    // Compares raw bytes, so one leftover byte in any position, colour or texture coordinate makes
    // the quad count as not zero.
    return std::memcmp(&q, &zero, sizeof(q)) == 0;
}

class TextureAtlasTest : public bqtest::GLTest {
protected:
    void SetUp() override
    {
        // The base class goes first because creating the texture below needs its GL context.
        bqtest::GLTest::SetUp();
        // A single white texel leaves the vertex colours as they are, so drawn pixels can be
        // compared with the colours given to the quads.
        const uint32_t white = 0xFFFFFFFF;
        _texture = new engine::Texture2D();
        ASSERT_TRUE(_texture->initWithData(&white, 4, engine::Texture2D::PixelFormat::RGBA8888, 1, 1,
                                           engine::Size(1, 1)));
    }

    void TearDown() override
    {
        // Drops only the fixture's reference; an atlas that still holds the texture keeps it alive
        // until the atlas itself goes.
        _texture->release();
        engine::GLProgramCache::destroyInstance();
        // The tests never release the atlases they get from atlasOf. Clearing the pool has to come
        // before the base TearDown, while the GL context is still there for whatever the pooled
        // objects delete.
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        bqtest::GLTest::TearDown();
    }

    TextureAtlas* atlasOf(int64_t capacity)
    {
        TextureAtlas* atlas = TextureAtlas::createWithTexture(_texture, capacity);
        // An ASSERT macro returns without a value and cannot be used in a function that returns a
        // pointer, so a failure here is recorded and the test runs on.
        EXPECT_NE(atlas, nullptr);
        return atlas;
    }

    // An atlas holding the tagged quads 1..count.
    TextureAtlas* filled(int64_t capacity, int count)
    {
        TextureAtlas* atlas = atlasOf(capacity);
        for (int i = 0; i < count; ++i) {
            // Tags start at 1, so a filled quad is never mistaken for a zeroed slot.
            const V3F_C4B_T2F_Quad q = tagged(static_cast<float>(i + 1));
            atlas->updateQuad(&q, i);
        }
        return atlas;
    }

    static void useProgram()
    {
        engine::GLProgram* program = engine::GLProgramCache::getInstance()->getGLProgram(
            engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        ASSERT_NE(program, nullptr);
        program->use();
        // The director's projection is still the identity: clip-space quads land where they say.
        program->setUniformsForBuiltins(engine::Mat4::IDENTITY);
        // Every call starts from an opaque black frame, so a column that reads black was not drawn
        // since the last call.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    engine::Texture2D* _texture = nullptr;
};

} // namespace

TEST_F(TextureAtlasTest, InitFillsTheIndexPatternAndRetainsTheTexture)
{
    const unsigned int before = _texture->getReferenceCount();
    TextureAtlas* atlas = atlasOf(3);
    EXPECT_EQ(_texture->getReferenceCount(), before + 1);
    EXPECT_EQ(atlas->getTexture(), _texture);
    EXPECT_EQ(atlas->getCapacity(), 3);
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    EXPECT_TRUE(TextureAtlasTestAccess::isDirty(*atlas));
    // Quad i uses vertices 4i, 4i+1, 4i+2 and then 4i+3, 4i+2, 4i+1. For i = 1 that gives 4, 5, 6,
    // 7, 6, 5.
    const std::vector<unsigned short> expected = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5, 8, 9, 10, 11, 10, 9};
    EXPECT_EQ(TextureAtlasTestAccess::indices(*atlas), expected);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(isZero(atlas->getQuads()[i]));
    EXPECT_EQ(atlas->getDescription(), "<TextureAtlas | totalQuads = 0>");
}

TEST_F(TextureAtlasTest, CapacitiesBeyondSixteenBitIndicesAreRefused)
{
    // Each quad has four vertices, so 16384 quads use the indices 0 to 65535, exactly the range of
    // an unsigned short. One quad more would need index 65536.
    const struct {
        int64_t capacity;
        bool accepted;
    } cases[] = {{-1, false}, {0, true}, {16384, true}, {16385, false}, {1 << 20, false}};
    for (const auto& c : cases) {
        // A fresh atlas for each case keeps one initialisation from affecting the next.
        TextureAtlas atlas;
        EXPECT_EQ(atlas.initWithTexture(_texture, c.capacity), c.accepted) << c.capacity;
    }
    TextureAtlas* atlas = atlasOf(2);
    EXPECT_FALSE(atlas->resizeCapacity(16385));
    EXPECT_FALSE(atlas->resizeCapacity(-1));
    // A refused resize must leave the old capacity in place.
    EXPECT_EQ(atlas->getCapacity(), 2);
    EXPECT_TRUE(atlas->resizeCapacity(16384));
    const std::vector<unsigned short> indices = TextureAtlasTestAccess::indices(*atlas);
    // The fourth index of the last quad is its highest: 4 * 16383 + 3 = 65535, with no
    // wrap-around.
    EXPECT_EQ(indices[16383 * 6 + 3], 65535);
}

TEST_F(TextureAtlasTest, UpdateRaisesTheTotalAndIsKeptInsideTheCapacity)
{
    TextureAtlas* atlas = atlasOf(10);
    const V3F_C4B_T2F_Quad q = tagged(5);
    // The cases share one atlas. Writing index 5 raises the total to 6, index 2 lies below it and
    // changes nothing, and index 9 raises it to 10. Indices 10 and -1 are outside the capacity and
    // are ignored.
    const struct {
        int64_t index;
        int64_t total;
    } cases[] = {{5, 6}, {2, 6}, {9, 10}, {10, 10}, {-1, 10}};
    for (const auto& c : cases) {
        atlas->updateQuad(&q, c.index);
        EXPECT_EQ(atlas->getTotalQuads(), c.total) << c.index;
    }
    EXPECT_EQ(tagOf(atlas->getQuads()[5]), 5.0f);
    EXPECT_EQ(atlas->getDescription(), "<TextureAtlas | totalQuads = 10>");
}

TEST_F(TextureAtlasTest, InsertAndRemoveShiftTheQuads)
{
    const V3F_C4B_T2F_Quad q = tagged(9);
    // Each step starts from the result of the one before, so the order matters. Inserting at an
    // index equal to the total appends; removing there is refused, because no quad is in use at
    // that index.
    const struct {
        const char* what;
        bool insert;
        int64_t index;
        std::vector<float> after;
    } steps[] = {
        {"insert at the front", true, 0, {9, 1, 2}},
        {"remove from the middle", false, 1, {9, 2}},
        {"insert at the end", true, 2, {9, 2, 9}},
        {"remove the last", false, 2, {9, 2}},
        {"insert past the total", true, 3, {9, 2}},
        {"remove at the total", false, 2, {9, 2}},
        {"remove below zero", false, -1, {9, 2}},
        {"insert below zero", true, -1, {9, 2}},
        {"fill up", true, 1, {9, 9, 2}},
        {"insert into a full atlas", true, 0, {9, 9, 2}},
    };
    TextureAtlas* atlas = filled(3, 2);
    for (const auto& s : steps) {
        if (s.insert) atlas->insertQuad(&q, s.index);
        else atlas->removeQuadAtIndex(s.index);
        EXPECT_EQ(tags(atlas), s.after) << s.what;
    }
}

TEST_F(TextureAtlasTest, TotalChangesStayWithinTheCapacity)
{
    TextureAtlas* atlas = filled(4, 2);
    // Starting from 2 of 4, the running total is held between 0 and the capacity: 4 + 1 stays 4,
    // and 0 - 1 stays 0.
    const struct {
        int64_t amount;
        int64_t total;
    } cases[] = {{2, 4}, {1, 4}, {-4, 0}, {-1, 0}, {3, 3}};
    for (const auto& c : cases) {
        atlas->increaseTotalQuadsWith(c.amount);
        EXPECT_EQ(atlas->getTotalQuads(), c.total) << c.amount;
    }
    atlas->removeAllQuads();
    EXPECT_EQ(atlas->getTotalQuads(), 0);
}

TEST_F(TextureAtlasTest, ResizeKeepsTheFirstQuadsAndZeroesGrownSlots)
{
    TextureAtlas* atlas = filled(10, 10);
    ASSERT_TRUE(atlas->resizeCapacity(4));
    EXPECT_EQ(atlas->getCapacity(), 4);
    EXPECT_EQ(tags(atlas), (std::vector<float>{1, 2, 3, 4}));
    // Four quads with six indices each.
    EXPECT_EQ(TextureAtlasTestAccess::indices(*atlas).size(), 24u);
    ASSERT_TRUE(atlas->resizeCapacity(10));
    EXPECT_EQ(atlas->getTotalQuads(), 4);
    // The slots held the tags 5 to 10 before the shrink, so old contents coming back would show
    // here.
    for (int i = 4; i < 10; ++i) EXPECT_TRUE(isZero(atlas->getQuads()[i])) << i;
    // The last index of quad 9 is 4 * 9 + 1 = 37, which shows that the pattern continues into the
    // grown part.
    EXPECT_EQ(TextureAtlasTestAccess::indices(*atlas)[9 * 6 + 5], 37);
    EXPECT_TRUE(atlas->resizeCapacity(10));
    EXPECT_TRUE(atlas->resizeCapacity(0));
    EXPECT_EQ(atlas->getTotalQuads(), 0);
}

TEST_F(TextureAtlasTest, SetTextureRetainsTheNewAndReleasesTheOld)
{
    TextureAtlas* atlas = atlasOf(1);
    auto* other = new engine::Texture2D();
    const unsigned int before = _texture->getReferenceCount();
    atlas->setTexture(other);
    // One reference from new and one from the atlas.
    EXPECT_EQ(other->getReferenceCount(), 2u);
    EXPECT_EQ(_texture->getReferenceCount(), before - 1);
    // Setting the texture already held must not change its count.
    atlas->setTexture(other);
    EXPECT_EQ(other->getReferenceCount(), 2u);
    other->release();
}

// Both upload paths draw the same pixels: plain buffers, and the vertex array object with mapping.
class TextureAtlasDrawTest : public TextureAtlasTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        TextureAtlasTest::SetUp();
        // The configuration knows the driver's extensions only after it read them.
        if (GetParam()) engine::Configuration::getInstance()->gatherGPUInfo();
    }

    // Three quads side by side in red, green and blue.
    TextureAtlas* threeColumns()
    {
        TextureAtlas* atlas = atlasOf(4);
        // Each quad is half a unit wide in clip space, a quarter of the screen. Together they end
        // at x = 0.5, so the last quarter stays black.
        const V3F_C4B_T2F_Quad quads[] = {quad(-1, -0.5f, {255, 0, 0, 255}), quad(-0.5f, 0, {0, 255, 0, 255}),
                                          quad(0, 0.5f, {0, 0, 255, 255})};
        for (int i = 0; i < 3; ++i) atlas->updateQuad(&quads[i], i);
        // Confirms that the parameter really selected the upload path; otherwise both runs could
        // test the same one.
        EXPECT_EQ(TextureAtlasTestAccess::usesVertexArray(*atlas), GetParam());
        return atlas;
    }

    // The colours at the centres of the four screen quarters, left to right.
    std::vector<uint32_t> columns() { return {pixel(8, 32), pixel(24, 32), pixel(40, 32), pixel(56, 32)}; }
};

constexpr uint32_t kRed = bqtest::rgba(255, 0, 0);
constexpr uint32_t kGreen = bqtest::rgba(0, 255, 0);
constexpr uint32_t kBlue = bqtest::rgba(0, 0, 255);
constexpr uint32_t kBlack = bqtest::rgba(0, 0, 0);

TEST_P(TextureAtlasDrawTest, DrawsAllQuadsInUse)
{
    TextureAtlas* atlas = threeColumns();
    useProgram();
    atlas->drawQuads();
    EXPECT_EQ(columns(), (std::vector<uint32_t>{kRed, kGreen, kBlue, kBlack}));
    EXPECT_FALSE(TextureAtlasTestAccess::isDirty(*atlas));
}

TEST_P(TextureAtlasDrawTest, DrawsARangeAndRefusesOneBeyondTheCapacity)
{
    TextureAtlas* atlas = threeColumns();
    useProgram();
    // The arguments are a count and a start: two quads from index 1, so green and blue but not
    // red.
    atlas->drawNumberOfQuads(2, 1);
    EXPECT_EQ(columns(), (std::vector<uint32_t>{kBlack, kGreen, kBlue, kBlack}));
    useProgram();
    // Start 3 plus count 2 reaches 5, beyond the capacity of 4. This call and the two with a
    // negative argument must leave the cleared screen black.
    atlas->drawNumberOfQuads(2, 3);
    atlas->drawNumberOfQuads(-1, 0);
    atlas->drawNumberOfQuads(1, -1);
    EXPECT_EQ(columns(), (std::vector<uint32_t>{kBlack, kBlack, kBlack, kBlack}));
}

TEST_P(TextureAtlasDrawTest, UploadsOnlyWhenTheQuadsChanged)
{
    TextureAtlas* atlas = threeColumns();
    useProgram();
    atlas->drawQuads();
    // Not marked dirty: the next draw still shows what was uploaded.
    TextureAtlasTestAccess::overwriteQuietly(*atlas, 0, quad(-1, -0.5f, {255, 255, 255, 255}));
    // Clearing first means that the red read below comes from the second draw and not from the
    // first.
    useProgram();
    atlas->drawQuads();
    EXPECT_EQ(pixel(8, 32), kRed);
    // Through getQuads the change is uploaded.
    atlas->getQuads()[1] = quad(-0.5f, 0, {255, 0, 255, 255});
    useProgram();
    atlas->drawQuads();
    // The first column turns white as well, because the upload triggered by getQuads also carries
    // the earlier quiet write.
    EXPECT_EQ(columns(), (std::vector<uint32_t>{bqtest::rgba(255, 255, 255), bqtest::rgba(255, 0, 255), kBlue,
                                                kBlack}));
}

TEST_P(TextureAtlasDrawTest, ResizedAtlasDrawsItsKeptAndNewQuads)
{
    TextureAtlas* atlas = threeColumns();
    useProgram();
    atlas->drawQuads();
    // Shrinking to 2 cuts off the blue quad, and growing again does not bring it back. Its column
    // therefore reads black at the end.
    ASSERT_TRUE(atlas->resizeCapacity(2));
    const V3F_C4B_T2F_Quad yellow = quad(0.5f, 1, {255, 255, 0, 255});
    ASSERT_TRUE(atlas->resizeCapacity(8));
    // The total is 2 after the shrink, so index 2 appends the yellow quad, which covers the last
    // quarter.
    atlas->insertQuad(&yellow, 2);
    useProgram();
    atlas->drawQuads();
    EXPECT_EQ(columns(), (std::vector<uint32_t>{kRed, kGreen, kBlack, bqtest::rgba(255, 255, 0)}));
}

INSTANTIATE_TEST_SUITE_P(Paths, TextureAtlasDrawTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "VertexArrayObject" : "PlainBuffers";
                         });
