/*
 * Checks the geometry a draw node collects, how its arrays grow or refuse to grow, and which
 * pixels result. Fills and outlines share one triangle array, while lines and points have arrays
 * of their own, each with a separate capacity and draw call. An access class reads the private
 * counters and can replace the reallocation function, so failures and requested sizes are observed
 * without using up memory. Pixel tests draw onto a cleared target and compare the colour channels
 * within a small tolerance.
 */
#include "engine/scene/DrawNode.h"

#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgram.h"
#include "tests/engine/scene/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace engine {

// Gives the tests access to private state of DrawNode. It sits outside the unnamed namespace
// below, so that DrawNode can name this very class as a friend.
class DrawNodeTestAccess {
public:
    static int count(const DrawNode& node) { return node._bufferCount; }
    static int capacity(const DrawNode& node) { return node._bufferCapacity; }
    static int lineCount(const DrawNode& node) { return node._bufferCountGLLine; }
    static int lineCapacity(const DrawNode& node) { return node._bufferCapacityGLLine; }
    static int pointCapacity(const DrawNode& node) { return node._bufferCapacityGLPoint; }
    static const V2F_C4B_T2F* vertices(const DrawNode& node) { return node._buffer; }
    static bool ensureCapacity(DrawNode& node, int n) { return node.ensureCapacity(n); }
    static void failReallocations(DrawNode& node)
    {
        // Answers null as a failed realloc does and leaves the old block untouched, so the node
        // has to carry on with the array it has.
        node._reallocVertices = [](void*, std::size_t) -> void* { return nullptr; };
    }
    // Reallocations fail and the size of the last one asked for is kept in s_askedBytes (0: none asked).
    static std::size_t s_askedBytes;
    static void recordReallocations(DrawNode& node)
    {
        // The record is shared by all nodes, so it is reset here. Otherwise a refused request
        // would show the size asked for by an earlier case.
        s_askedBytes = 0;
        node._reallocVertices = [](void*, std::size_t bytes) -> void* {
            s_askedBytes = bytes;
            return nullptr;
        };
    }
    // The point array has no public writer; this appends one point of the given size.
    static void addPoint(DrawNode& node, const Vec2& position, float size, const RGBAByteColor& color)
    {
        // On failure ASSERT_TRUE returns from this helper before the write below could run past
        // the array. The calling test continues.
        ASSERT_TRUE(node.ensureCapacityGLPoint(1));
        // The point's size travels in the first texture coordinate. The count is raised only after
        // its old value has served as the index of the new point.
        node._bufferGLPoint[node._bufferCountGLPoint++] = V2F_C4B_T2F{position, color, Tex2F(size, 0)};
        // Marks the point array as changed, so that the next draw uploads it.
        node._dirtyGLPoint = true;
    }
    // Switches a node to the path without vertex array objects.
    static void dropVertexArrays(DrawNode& node)
    {
        if (!node._useVAO) return;
        GLuint arrays[] = {node._vao, node._vaoGLPoint, node._vaoGLLine};
        // The names are copied and deleted before the members are zeroed, so no member is left
        // naming a deleted array.
        oes().deleteVertexArrays(3, arrays);
        node._vao = node._vaoGLPoint = node._vaoGLLine = 0;
        node._useVAO = false;
    }
};

std::size_t DrawNodeTestAccess::s_askedBytes = 0;

namespace {

using bqtest::rgba;

constexpr uint32_t kBackground = rgba(0, 0, 0);
// Drawing functions take float colours while pixels are compared in packed form, so kRed here is
// matched by rgba(255, 0, 0) in the expectations.
const RGBAFloatColor kRed(1, 0, 0, 1);
const RGBAFloatColor kGreen(0, 1, 0, 1);
const RGBAFloatColor kBlue(0, 0, 1, 1);

std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", value);
    return text;
}

bool near(uint32_t actual, uint32_t expected, int tolerance)
{
    // The shifts 24, 16 and 8 cover red, green and blue; the lowest byte, alpha, is ignored. With
    // a tolerance of 2, 127 matches 128 but 125 does not.
    for (int shift = 8; shift <= 24; shift += 8) {
        // Both bytes become int before the subtraction, as an unsigned 0 - 1 would wrap to a huge
        // difference.
        if (std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
}

class DrawNodeTest : public bqtest::SpriteFixture {
protected:
    void SetUp() override
    {
        bqtest::SpriteFixture::SetUp();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The default tolerance absorbs rounding in opacity and blending.
    void expectPixel(int x, int y, uint32_t expected, int tolerance = 2)
    {
        const uint32_t actual = pixel(x, y);
        EXPECT_TRUE(near(actual, expected, tolerance))
            << "at (" << x << ", " << y << "): " << hex(actual) << " expected " << hex(expected);
    }

    static DrawNode* node()
    {
        DrawNode* result = DrawNode::create(2.0f);
        // The ASSERT macros return without a value and so cannot be used in a function that
        // returns a node.
        EXPECT_NE(result, nullptr);
        return result;
    }
};

TEST_F(DrawNodeTest, StartsWithTheInitialCapacitiesAndItsProgram)
{
    DrawNode* drawNode = node();
    EXPECT_EQ(DrawNodeTestAccess::capacity(*drawNode), 512);
    EXPECT_EQ(DrawNodeTestAccess::pointCapacity(*drawNode), 64);
    EXPECT_EQ(DrawNodeTestAccess::lineCapacity(*drawNode), 256);
    EXPECT_EQ(DrawNodeTestAccess::count(*drawNode), 0);
    EXPECT_EQ(drawNode->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_FLOAT_EQ(drawNode->getLineWidth(), 2.0f);
    ASSERT_NE(drawNode->getGLProgram(), nullptr);
    // -1 is OpenGL's answer for a uniform that the program does not actively use.
    EXPECT_NE(drawNode->getGLProgram()->getUniformLocation("u_alpha"), -1);
}

TEST_F(DrawNodeTest, PolygonVertexCounts)
{
    const Vec2 square[] = {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)};
    const Vec2 pentagon[] = {Vec2(0, 0), Vec2(10, 0), Vec2(12, 8), Vec2(5, 12), Vec2(-2, 8)};
    struct Case {
        const char* name;
        const Vec2* points;
        int count;
        float borderWidth;
        RGBAFloatColor border;
        int vertices;
    };
    // A fill takes 3 * (count - 2) vertices and an outline 6 per edge: the bordered pentagon gives
    // 9 + 30 = 39. Two points have no fill but count as two edges, there and back, hence 12. A
    // border with zero width or zero alpha adds nothing, whatever its other value.
    const Case cases[] = {
        {"square, no border", square, 4, 0, kBlue, 6},
        {"square with border", square, 4, 1, kBlue, 30},
        {"transparent border is no outline", square, 4, 5, RGBAFloatColor(0, 0, 1, 0), 6},
        {"pentagon with border", pentagon, 5, 2, kBlue, 39},
        {"two points with outline", square, 2, 1, kBlue, 12},
        {"two points without outline", square, 2, 0, kBlue, 0},
        {"one point with outline", square, 1, 1, kBlue, 0},
        {"no points", nullptr, 4, 1, kBlue, 0},
    };
    for (const Case& c : cases) {
        DrawNode* drawNode = node();
        drawNode->drawPolygon(c.points, c.count, kRed, c.borderWidth, c.border);
        EXPECT_EQ(DrawNodeTestAccess::count(*drawNode), c.vertices) << c.name;
    }
}

TEST_F(DrawNodeTest, SolidRectIsTwoFanTrianglesInTruncatedByteColour)
{
    DrawNode* drawNode = node();
    drawNode->drawSolidRect(Vec2(0, 0), Vec2(10, 5), RGBAFloatColor(1, 0.5f, 0.999f, 1));
    ASSERT_EQ(DrawNodeTestAccess::count(*drawNode), 6);
    const V2F_C4B_T2F* v = DrawNodeTestAccess::vertices(*drawNode);
    // Both triangles start at the first corner: corners 0, 1, 2 and then 0, 2, 3.
    const Vec2 expected[] = {Vec2(0, 0), Vec2(10, 0), Vec2(10, 5), Vec2(0, 0), Vec2(10, 5), Vec2(0, 5)};
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(v[i].vertices.equals(expected[i])) << i;
        // 0.5 * 255 = 127.5 is cut to 127 and 0.999 * 255 = 254.745 to 254. Rounding would give
        // 128 and 255.
        EXPECT_EQ(v[i].colors, RGBAByteColor(255, 127, 254, 255)) << i;
        EXPECT_EQ(v[i].texCoords.u, 0.0f);
    }
}

TEST_F(DrawNodeTest, OutlineVerticesCarryTheEdgeNormal)
{
    DrawNode* drawNode = node();
    const Vec2 square[] = {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)};
    drawNode->drawPolygon(square, 4, kRed, 1, kBlue);
    // Skips the 6 vertices of the fill, which come before the outline in the same array.
    const V2F_C4B_T2F* edge = DrawNodeTestAccess::vertices(*drawNode) + 6;
    // The border straddles each edge by the width on either side; the first edge runs along +x and its
    // normal (0, 1) is carried negated on one side and as is on the other.
    EXPECT_TRUE(edge[0].vertices.equals(Vec2(-1, -1)));
    // At a right angle the mitre shifts a corner by the width along both axes: (10, 0) goes out to
    // (11, -1) and in to (9, 1).
    EXPECT_TRUE(edge[1].vertices.equals(Vec2(11, -1)));
    EXPECT_TRUE(edge[2].vertices.equals(Vec2(9, 1)));
    EXPECT_FLOAT_EQ(edge[0].texCoords.v, -1.0f);
    EXPECT_FLOAT_EQ(edge[2].texCoords.v, 1.0f);
    EXPECT_EQ(edge[0].colors, RGBAByteColor(0, 0, 255, 255));
}

TEST_F(DrawNodeTest, BorderedTwoPointPolygonIsABandAlongTheSegment)
{
    DrawNode* drawNode = node();
    const Vec2 segment[] = {Vec2(0, 0), Vec2(10, 0)};
    drawNode->drawPolygon(segment, 2, kRed, 1, kBlue);
    ASSERT_EQ(DrawNodeTestAccess::count(*drawNode), 12);
    const V2F_C4B_T2F* v = DrawNodeTestAccess::vertices(*drawNode);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        // The two edges run in opposite directions, so their normals cancel out. A mitre computed
        // from their sum could divide by zero and yield infinities or NaN.
        EXPECT_TRUE(std::isfinite(v[i].vertices.x) && std::isfinite(v[i].vertices.y));
        EXPECT_TRUE(std::isfinite(v[i].texCoords.u) && std::isfinite(v[i].texCoords.v));
        // Each edge's two triangles straddle the segment by the width, ends square.
        EXPECT_TRUE(v[i].vertices.x == 0.0f || v[i].vertices.x == 10.0f) << v[i].vertices.x;
        EXPECT_FLOAT_EQ(std::abs(v[i].vertices.y), 1.0f);
    }
    // Per edge (inner0, inner1, outer1, inner0, outer0, outer1): the inner side and the outer side each run
    // straight along the segment, on opposite sides, so the band is not twisted.
    for (int edge = 0; edge < 2; ++edge) {
        const V2F_C4B_T2F* e = v + 6 * edge;
        EXPECT_EQ(e[0].vertices.y, e[1].vertices.y) << edge;
        EXPECT_EQ(e[2].vertices.y, e[4].vertices.y) << edge;
        EXPECT_EQ(e[0].vertices.y, -e[2].vertices.y) << edge;
        // The inner side must reach from one end of the segment to the other. Equal x values would
        // mean a collapsed triangle.
        EXPECT_NE(e[0].vertices.x, e[1].vertices.x) << edge;
    }
}

TEST_F(DrawNodeTest, GrowthAtLeastDoublesAndKeepsTheVertices)
{
    DrawNode* drawNode = node();
    // 86 rectangles are 516 vertices, just past the first 512.
    for (int i = 0; i < 86; ++i) drawNode->drawSolidRect(Vec2(i % 8 * 8, 0), Vec2(i % 8 * 8 + 4, 4), kGreen);
    // The first 85 rectangles fill 510 places, and the 86th needs 516. The array grows by the
    // larger of its capacity and the request, here 512 rather than 6.
    EXPECT_EQ(DrawNodeTestAccess::capacity(*drawNode), 1024);
    EXPECT_EQ(DrawNodeTestAccess::count(*drawNode), 516);
    // Vertex 1 belongs to the first rectangle, so it shows that the old contents survived the move
    // to the larger array.
    EXPECT_TRUE(DrawNodeTestAccess::vertices(*drawNode)[1].vertices.equals(Vec2(4, 0)));

    // A request larger than the capacity grows by the request itself.
    ASSERT_TRUE(DrawNodeTestAccess::ensureCapacity(*drawNode, 5000));
    // 516 vertices in use plus 5000 do not fit into 1024, and 5000 is larger than the capacity, so
    // it is the step.
    EXPECT_EQ(DrawNodeTestAccess::capacity(*drawNode), 1024 + 5000);

    // The last rectangle, past the first capacity, reaches the screen.
    drawNode->drawSolidRect(Vec2(40, 40), Vec2(50, 50), kRed);
    draw(drawNode);
    expectPixel(45, 45, rgba(255, 0, 0));
    expectPixel(2, 2, rgba(0, 255, 0));
    // The green rectangles are 4 wide and start every 8 pixels, so x = 6 falls into a gap.
    expectPixel(6, 2, kBackground);
}

TEST_F(DrawNodeTest, OversizedRequestsAreRefusedWithoutOverflow)
{
    DrawNode* drawNode = node();
    EXPECT_FALSE(DrawNodeTestAccess::ensureCapacity(*drawNode, INT_MAX));
    // A negative request is refused outright and not taken as fitting into the free space.
    EXPECT_FALSE(DrawNodeTestAccess::ensureCapacity(*drawNode, -1));
    EXPECT_EQ(DrawNodeTestAccess::capacity(*drawNode), 512);
    // A count whose vertex total overflows an int is refused before any point is read.
    const Vec2 points[] = {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1)};
    // Fill and outline need about nine vertices per point, here some 9.7 billion. Only three
    // points exist, so reading up to the count would run past the array.
    drawNode->drawPolygon(points, INT_MAX / 2, kRed, 1, kBlue);
    EXPECT_EQ(DrawNodeTestAccess::count(*drawNode), 0);
    EXPECT_EQ(DrawNodeTestAccess::capacity(*drawNode), 512);
}

TEST_F(DrawNodeTest, GrowthNearTheLimitAsksForAtMostTheLargestBuffer)
{
    // From the first 512 vertices; the limit keeps a buffer's byte size within an int.
    constexpr int kLimit = int(INT_MAX / sizeof(V2F_C4B_T2F));
    struct Case {
        int request;
        std::int64_t askedVertices; // 0: refused before any reallocation
    };
    // The wish is 512 plus the request, cut to the limit: 1000 asks for 1512, and kLimit - 512
    // lands exactly on kLimit. A request of kLimit alone still fits once the sum is cut, while one
    // more can never fit.
    const Case cases[] = {
        {1000, 1512},
        {kLimit - 512, kLimit},
        {kLimit, kLimit},
        {kLimit + 1, 0},
        {INT_MAX - 256, 0},
        {INT_MAX, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("request " + std::to_string(c.request));
        DrawNode* drawNode = node();
        DrawNodeTestAccess::recordReallocations(*drawNode);
        // False in every case, since even a permitted reallocation fails here. The recorded size
        // is what tells a refusal from an attempt.
        EXPECT_FALSE(DrawNodeTestAccess::ensureCapacity(*drawNode, c.request));
        EXPECT_EQ(DrawNodeTestAccess::s_askedBytes, std::size_t(c.askedVertices) * sizeof(V2F_C4B_T2F));
        EXPECT_EQ(DrawNodeTestAccess::capacity(*drawNode), 512);
    }
}

TEST_F(DrawNodeTest, FailedGrowthKeepsTheArrayAndAddsNothing)
{
    DrawNode* drawNode = node();
    // 85 rectangles make 510 vertices, two short of the capacity, so the next one must grow the
    // array.
    for (int i = 0; i < 85; ++i) drawNode->drawSolidRect(Vec2(0, 0), Vec2(4, 4), kGreen);
    DrawNodeTestAccess::failReallocations(*drawNode);
    drawNode->drawSolidRect(Vec2(0, 0), Vec2(4, 4), kGreen);
    // 200 line vertices fit into the 256 available, so the failing function is not needed and all
    // the lines are kept.
    for (int i = 0; i < 100; ++i) drawNode->drawLine(Vec2(0, 0), Vec2(1, 1), kRed);
    EXPECT_EQ(DrawNodeTestAccess::count(*drawNode), 510);
    EXPECT_EQ(DrawNodeTestAccess::capacity(*drawNode), 512);
    EXPECT_EQ(DrawNodeTestAccess::lineCount(*drawNode), 200);
    // Only 56 places are free, enough for 28 more lines. The other 72 find the array full and add
    // nothing.
    for (int i = 0; i < 100; ++i) drawNode->drawLine(Vec2(0, 0), Vec2(1, 1), kRed);
    EXPECT_EQ(DrawNodeTestAccess::lineCount(*drawNode), 256);
    // Index 509 is the last corner of the 85th rectangle, the final vertex stored before growth
    // failed.
    EXPECT_TRUE(DrawNodeTestAccess::vertices(*drawNode)[509].vertices.equals(Vec2(0, 4)));
    draw(drawNode);
    expectPixel(2, 2, rgba(0, 255, 0));
}

TEST_F(DrawNodeTest, ClearKeepsCapacityAndRestoresTheLineWidth)
{
    DrawNode* drawNode = node();
    // 600 vertices push the capacity to 1024, so the check after clear() can tell a kept capacity
    // from the initial 512.
    for (int i = 0; i < 100; ++i) drawNode->drawSolidRect(Vec2(0, 0), Vec2(4, 4), kGreen);
    drawNode->drawLine(Vec2(0, 0), Vec2(4, 4), kRed);
    drawNode->setLineWidth(7);
    // Taken after the last growth. Finding the same address later shows that clear() neither frees
    // nor replaces the array.
    const V2F_C4B_T2F* before = DrawNodeTestAccess::vertices(*drawNode);
    drawNode->clear();
    EXPECT_EQ(DrawNodeTestAccess::count(*drawNode), 0);
    EXPECT_EQ(DrawNodeTestAccess::lineCount(*drawNode), 0);
    EXPECT_EQ(DrawNodeTestAccess::capacity(*drawNode), 1024);
    // clear() returns to the width given to create(), not to the 7 set since.
    EXPECT_FLOAT_EQ(drawNode->getLineWidth(), 2.0f);
    drawNode->drawSolidRect(Vec2(10, 10), Vec2(20, 20), kBlue);
    EXPECT_EQ(DrawNodeTestAccess::vertices(*drawNode), before);

    // Only the new rectangle is drawn.
    draw(drawNode);
    expectPixel(15, 15, rgba(0, 0, 255));
    expectPixel(2, 2, kBackground);
}

TEST_F(DrawNodeTest, DrawsEachKindWithAndWithoutVertexArrays)
{
    for (bool vertexArrays : {true, false}) {
        SCOPED_TRACE(vertexArrays ? "vertex arrays" : "buffers only");
        glClear(GL_COLOR_BUFFER_BIT);
        DrawNode* drawNode = node();
        if (!vertexArrays) DrawNodeTestAccess::dropVertexArrays(*drawNode);
        // A triangle, a bordered square, a line and a point.
        const Vec2 triangle[] = {Vec2(2, 2), Vec2(30, 2), Vec2(2, 30)};
        drawNode->drawPolygon(triangle, 3, kRed, 0, kBlue);
        const Vec2 square[] = {Vec2(40, 10), Vec2(56, 10), Vec2(56, 26), Vec2(40, 26)};
        drawNode->drawPolygon(square, 4, kGreen, 2, kBlue);
        // y = 50.5 runs through the pixel centres of row 50, so that row is covered, while row 47
        // lies beyond the line's width of 2.
        drawNode->drawLine(Vec2(0, 50.5f), Vec2(64, 50.5f), RGBAFloatColor(1, 1, 0, 1));
        DrawNodeTestAccess::addPoint(*drawNode, Vec2(50, 40), 6, RGBAByteColor(255, 0, 255, 255));
        draw(drawNode);

        expectPixel(8, 8, rgba(255, 0, 0));
        // The slanted side follows x + y = 32, and this sample has a sum of 56.
        expectPixel(28, 28, kBackground); // beyond the hypotenuse
        expectPixel(48, 18, rgba(0, 255, 0));
        // A border of width 2 straddles the edge at y = 10 and covers y = 8 to 12, so row 9 is
        // blue and row 6 is untouched.
        expectPixel(48, 9, rgba(0, 0, 255)); // inside the border below the square
        expectPixel(48, 6, kBackground);
        expectPixel(20, 50, rgba(255, 255, 0));
        expectPixel(20, 47, kBackground);
        expectPixel(50, 40, rgba(255, 0, 255));
        // A point of size 6 centred at y = 40 ends at 43.
        expectPixel(50, 45, kBackground);
        // Catches calls that are invalid on either path, even where the pixels happen to come out
        // right.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(DrawNodeTest, OpacityTransformAndBlendApply)
{
    struct Case {
        const char* name;
        GLubyte opacity;
        Vec2 position;
        Vec2 sample;
        uint32_t expected;
    };
    // Half opacity over black gives 255 * 128 / 255 = 128. The moved rectangle is sampled at its
    // new place, (5, 5) + (30, 20), and again at the old one, which must stay empty.
    const Case cases[] = {
        {"opaque", 255, Vec2(), Vec2(5, 5), rgba(255, 0, 0)},
        {"half", 128, Vec2(), Vec2(5, 5), rgba(128, 0, 0)},
        {"invisible", 0, Vec2(), Vec2(5, 5), kBackground},
        {"moved", 255, Vec2(30, 20), Vec2(35, 25), rgba(255, 0, 0)},
        {"moved away", 255, Vec2(30, 20), Vec2(5, 5), kBackground},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawNode* drawNode = node();
        drawNode->drawSolidRect(Vec2(0, 0), Vec2(10, 10), kRed);
        drawNode->setOpacity(c.opacity);
        drawNode->setPosition(c.position);
        draw(drawNode);
        expectPixel(int(c.sample.x), int(c.sample.y), c.expected);
    }

    // Over blue, additive blending keeps the background and gives magenta. The default blend with
    // an alpha of 1 would replace it with plain red.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawNode* additive = node();
    additive->setBlendFunc(BlendFunc::ADDITIVE);
    additive->drawSolidRect(Vec2(0, 0), Vec2(10, 10), RGBAFloatColor(1, 0, 0, 1));
    draw(additive);
    expectPixel(5, 5, rgba(255, 0, 255));
}

TEST_F(DrawNodeTest, EachKindHoldingVerticesCostsOneDrawCall)
{
    // The draw functions count into the director's renderer.
    Renderer* stats = director->getRenderer();
    ASSERT_NE(stats, nullptr);
    DrawNode* drawNode = node();
    stats->clearDrawStats();
    draw(drawNode);
    // Empty arrays are skipped altogether, so a node without shapes issues no draw call.
    EXPECT_EQ(stats->getDrawnBatches(), 0);

    for (int i = 0; i < 3; ++i) drawNode->drawSolidRect(Vec2(0, 0), Vec2(10, 10), kRed);
    drawNode->drawLine(Vec2(0, 0), Vec2(10, 10), kRed);
    stats->clearDrawStats();
    draw(drawNode);
    // The three rectangles share the triangle array and go out in one call of 3 * 6 = 18 vertices.
    // The line adds a second call with 2, and the empty point array adds none.
    EXPECT_EQ(stats->getDrawnBatches(), 2);
    EXPECT_EQ(stats->getDrawnVertices(), 18 + 2);
}

} // namespace
} // namespace engine
