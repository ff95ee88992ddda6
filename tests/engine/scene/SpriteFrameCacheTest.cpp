/*
 * Writes small property list sheets and images to the fixture's asset folder, loads them through
 * the sprite frame cache and checks the frames that come out. Helper functions put the XML
 * together from keys and values, so each test states only the parts that matter to it. The cache
 * tests cover the four sheet layouts, name clashes, removal, aliases, polygon meshes, pixel
 * formats and nine-patch images. The last two tests make frames directly and check the scaling
 * from pixels to points and cloning. Within one cache a name or sheet already loaded is not loaded
 * again, so tests that load several sheets give them different names or remove them first.
 */
#include "engine/scene/SpriteFrameCache.h"

#include "engine/foundation/Director.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/SpriteFrame.h"
#include "tests/engine/scene/SpriteTestSupport.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using engine::Rect;
using engine::Size;
using engine::SpriteFrame;
using engine::SpriteFrameCache;
using engine::Vec2;

std::string plist(const std::string& rootBody)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + rootBody + "</dict></plist>\n";
}
// These helpers each give one key followed by its value, and the results are joined with + to fill
// a dict. Text goes in unescaped, so names and values must not contain characters such as < or &.
std::string key(const std::string& k) { return "<key>" + k + "</key>"; }
std::string str(const std::string& k, const std::string& v) { return key(k) + "<string>" + v + "</string>"; }
std::string num(const std::string& k, const std::string& v) { return key(k) + "<integer>" + v + "</integer>"; }
std::string real(const std::string& k, const std::string& v) { return key(k) + "<real>" + v + "</real>"; }
std::string flag(const std::string& k, bool v) { return key(k) + (v ? "<true/>" : "<false/>"); }
std::string dict(const std::string& k, const std::string& body) { return key(k) + "<dict>" + body + "</dict>"; }

// A sheet of the given frames and layout whose texture is tex.png beside it.
std::string sheet(const std::string& frames, int format, const std::string& extraMetadata = "")
{
    // Extra metadata lands in the metadata dict beside the format, which is where a sheet's size
    // and pixel format belong.
    return plist(dict("frames", frames) + dict("metadata", num("format", std::to_string(format)) +
                                                              str("textureFileName", "tex.png") + extraMetadata));
}

// The rectangle is text of the form {{x,y},{width,height}}. The other values are fixed, so tests
// give frames of the same name different widths to tell which sheet one came from.
std::string format2Frame(const std::string& name, const std::string& rect)
{
    return dict(name, str("frame", rect) + str("offset", "{0,0}") + flag("rotated", false) + str("sourceSize", "{4,4}"));
}

// Extra text goes inside the frame's own dict, for aliases or for the mesh and anchor of a polygon
// frame. Without it the result is a plain 10 x 10 frame.
std::string format3Frame(const std::string& name, const std::string& extra)
{
    return dict(name, str("spriteSize", "{10,10}") + str("spriteOffset", "{0,0}") +
                          str("spriteSourceSize", "{10,10}") + str("textureRect", "{{0,0},{10,10}}") +
                          flag("textureRotated", false) + extra);
}

class SpriteFrameCacheTest : public bqtest::SpriteFixture {
protected:
    void SetUp() override
    {
        bqtest::SpriteFixture::SetUp();
        // Every sheet made by sheet() names this image, so it must exist before one loads: a sheet
        // without its texture adds no frames.
        asset("tex.png", bqtest::solidPng(64, 64));
    }

    // Asks for the instance on each call. A stored pointer would dangle after destroyInstance(),
    // which the layout test calls in its loop.
    SpriteFrameCache* cache() { return SpriteFrameCache::getInstance(); }
};

// One sheet and the frame expected from it, in pixels. The label goes into failure messages, since
// the cases share one loop.
struct LayoutCase {
    const char* label;
    std::string sheetText;
    Rect rect;
    bool rotated;
    Vec2 offset;
    Size original;
};

TEST_F(SpriteFrameCacheTest, EachLayoutLoadsRectangleOffsetRotationAndUntrimmedSize)
{
    // The cases pick values that would expose a mix-up. Format 0 turns an original width of -64
    // into 64, and -2147483648 has no positive counterpart in 32 bits, so it cannot simply be
    // negated there. Format 3 lists a texture rectangle of 30 x 40 that must lose to the sprite
    // size of 3 x 4.
    const std::vector<LayoutCase> cases = {
        {"format 0 never rotates and takes absolute untrimmed sizes",
         sheet(dict("f", real("x", "2") + real("y", "3") + real("width", "4") + real("height", "5") +
                             real("offsetX", "1.5") + real("offsetY", "-1") + num("originalWidth", "-64") +
                             num("originalHeight", "8") + flag("rotated", true)),
               0),
         Rect(2, 3, 4, 5), false, Vec2(1.5f, -1), Size(64, 8)},
        {"format 0 takes the magnitude of the most negative integer too",
         sheet(dict("f", real("width", "4") + real("height", "5") + num("originalWidth", "-2147483648") +
                             num("originalHeight", "-2147483647")),
               0),
         Rect(0, 0, 4, 5), false, Vec2(0, 0), Size(2147483648.0f, 2147483647.0f)},
        {"format 1 ignores rotated",
         sheet(dict("f", str("frame", "{{1,2},{3,4}}") + str("offset", "{0.5,-2}") + flag("rotated", true) +
                             str("sourceSize", "{6,7}")),
               1),
         Rect(1, 2, 3, 4), false, Vec2(0.5f, -2), Size(6, 7)},
        {"format 2 honours rotated",
         sheet(dict("f", str("frame", "{{1,2},{3,4}}") + str("offset", "{0.5,-2}") + flag("rotated", true) +
                             str("sourceSize", "{6,7}")),
               2),
         Rect(1, 2, 3, 4), true, Vec2(0.5f, -2), Size(6, 7)},
        {"format 3 takes the size from spriteSize and the origin from textureRect",
         sheet(dict("f", str("spriteSize", "{3,4}") + str("spriteOffset", "{1,1}") +
                             str("spriteSourceSize", "{5,6}") + str("textureRect", "{{7,8},{30,40}}") +
                             flag("textureRotated", true)),
               3),
         Rect(7, 8, 3, 4), true, Vec2(1, 1), Size(5, 6)},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const LayoutCase& c = cases[i];
        const std::string name = "sheet" + std::to_string(i) + ".plist";
        asset(name, c.sheetText);
        // Every case calls its frame "f", and the first one loaded wins. Without a new cache,
        // later cases would read the first sheet's frame.
        SpriteFrameCache::destroyInstance();
        cache()->addSpriteFramesWithFile(name);
        SpriteFrame* frame = cache()->getSpriteFrameByName("f");
        ASSERT_NE(frame, nullptr) << c.label;
        EXPECT_TRUE(frame->getRectInPixels().equals(c.rect)) << c.label;
        // The same numbers as in pixels, because this test leaves the content scale factor alone
        // and one point is one pixel.
        EXPECT_TRUE(frame->getRect().equals(c.rect)) << c.label;
        EXPECT_EQ(frame->isRotated(), c.rotated) << c.label;
        EXPECT_TRUE(frame->getOffsetInPixels().equals(c.offset)) << c.label;
        EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(c.original)) << c.label;
        ASSERT_NE(frame->getTexture(), nullptr) << c.label;
        EXPECT_EQ(frame->getTexture()->getPixelsWide(), 64) << c.label;
        // None of these sheets gives an anchor, a centre rectangle or a mesh, so the frame must
        // report each as absent instead of offering a default as if it had been set.
        EXPECT_FALSE(frame->hasAnchorPoint()) << c.label;
        EXPECT_FALSE(frame->hasCenterRect()) << c.label;
        EXPECT_FALSE(frame->hasPolygonInfo()) << c.label;
    }
}

TEST_F(SpriteFrameCacheTest, SheetWithoutMetadataIsFormatZeroWithThePngBesideIt)
{
    // The name has two dots on purpose: only the last extension is replaced, so ui.sheet.plist
    // leads to ui.sheet.png, in the same folder.
    asset("maps/ui.sheet.png", bqtest::solidPng(8, 4));
    asset("maps/ui.sheet.plist",
          plist(dict("frames", dict("tile", real("x", "1") + real("width", "2") + real("height", "3") +
                                                num("originalWidth", "2") + num("originalHeight", "3")))));
    cache()->addSpriteFramesWithFile("maps/ui.sheet.plist");
    SpriteFrame* frame = cache()->getSpriteFrameByName("tile");
    ASSERT_NE(frame, nullptr);
    // The sheet leaves out y, which reads as 0.
    EXPECT_TRUE(frame->getRectInPixels().equals(Rect(1, 0, 2, 3)));
    ASSERT_NE(frame->getTexture(), nullptr);
    EXPECT_EQ(frame->getTexture()->getPixelsWide(), 8);
    const std::string key = director->getTextureCache()->getTextureFilePath(frame->getTexture());
    // The texture cache knows the image by its full path, so the name derived from the sheet was
    // resolved against the asset folder.
    EXPECT_EQ(key, root() + "maps/ui.sheet.png");
}

TEST_F(SpriteFrameCacheTest, FirstLoadedFrameWinsAndRemovingASheetKeepsAnotherSheetsFrame)
{
    // The widths mark the owners: a "shared" frame 1 wide is from a, and one 2 wide is from b.
    asset("a.plist", sheet(format2Frame("shared", "{{0,0},{1,1}}") + format2Frame("onlyA", "{{0,0},{3,3}}"), 2));
    asset("b.plist", sheet(format2Frame("shared", "{{0,0},{2,2}}") + format2Frame("onlyB", "{{0,0},{4,4}}"), 2));
    cache()->addSpriteFramesWithFile("a.plist");
    cache()->addSpriteFramesWithFile("b.plist");
    SpriteFrame* shared = cache()->getSpriteFrameByName("shared");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->getRectInPixels().size.width, 1.0f);

    // b skipped "shared" when it loaded, so removing b must leave a's frame of that name.
    cache()->removeSpriteFramesFromFile("b.plist");
    // Compares the pointer as well as the name, so a frame that had been dropped and made again
    // would not pass.
    EXPECT_EQ(cache()->getSpriteFrameByName("shared"), shared);
    EXPECT_EQ(cache()->getSpriteFrameByName("onlyB"), nullptr);
    EXPECT_NE(cache()->getSpriteFrameByName("onlyA"), nullptr);

    cache()->removeSpriteFramesFromFile("a.plist");
    EXPECT_EQ(cache()->getSpriteFrameByName("shared"), nullptr);
    EXPECT_EQ(cache()->getSpriteFrameByName("onlyA"), nullptr);

    // Now b's own frame of the name is the one that loads, and b can remove it.
    cache()->addSpriteFramesWithFile("b.plist");
    ASSERT_NE(cache()->getSpriteFrameByName("shared"), nullptr);
    EXPECT_EQ(cache()->getSpriteFrameByName("shared")->getRectInPixels().size.width, 2.0f);
    cache()->removeSpriteFramesFromFile("b.plist");
    EXPECT_EQ(cache()->getSpriteFrameByName("shared"), nullptr);
}

TEST_F(SpriteFrameCacheTest, SameSheetIsReadOnceUntilRemoved)
{
    // The file changes on disk between the loads, so the width tells whether it was read again: 1
    // means the second load was skipped, 5 means the sheet was parsed anew. Removing the sheet is
    // what makes the cache forget that it had loaded it.
    asset("a.plist", sheet(format2Frame("f", "{{0,0},{1,1}}"), 2));
    cache()->addSpriteFramesWithFile("a.plist");
    asset("a.plist", sheet(format2Frame("f", "{{0,0},{5,5}}"), 2));
    cache()->addSpriteFramesWithFile("a.plist");
    EXPECT_EQ(cache()->getSpriteFrameByName("f")->getRectInPixels().size.width, 1.0f);

    cache()->removeSpriteFramesFromFile("a.plist");
    cache()->addSpriteFramesWithFile("a.plist");
    EXPECT_EQ(cache()->getSpriteFrameByName("f")->getRectInPixels().size.width, 5.0f);
}

TEST_F(SpriteFrameCacheTest, SheetWhoseTextureIsMissingAddsNothingButCountsAsLoaded)
{
    asset("a.plist", plist(dict("frames", format2Frame("f", "{{0,0},{1,1}}")) +
                           dict("metadata", num("format", "2") + str("textureFileName", "later.png"))));
    cache()->addSpriteFramesWithFile("a.plist");
    EXPECT_EQ(cache()->getSpriteFrameByName("f"), nullptr);
    // The image arrives too late. The sheet is already marked as loaded, so the second call
    // returns without looking for it and "f" stays unknown.
    asset("later.png", bqtest::solidPng(4, 4));
    cache()->addSpriteFramesWithFile("a.plist");
    EXPECT_EQ(cache()->getSpriteFrameByName("f"), nullptr);

    // A sheet file that does not exist is passed over without adding frames.
    cache()->addSpriteFramesWithFile("missing.plist");
    EXPECT_EQ(cache()->getSpriteFrameByName("f"), nullptr);
}

TEST_F(SpriteFrameCacheTest, AliasFindsItsFrameAndAnswersNullOnceTheSheetIsRemoved)
{
    // The frame has two further names, and all three must give the same object. An alias only
    // leads to a frame and holds none of its own, so once the sheet is removed it has to answer
    // null.
    asset("a.plist", sheet(format3Frame("hero.png", key("aliases") + "<array><string>hero</string>"
                                                                     "<string>boss</string></array>"),
                           3));
    // Asking before the load shows that the name comes from the sheet and that an unknown name
    // gives null.
    EXPECT_EQ(cache()->getSpriteFrameByName("hero"), nullptr);
    cache()->addSpriteFramesWithFile("a.plist");
    SpriteFrame* frame = cache()->getSpriteFrameByName("hero.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(cache()->getSpriteFrameByName("hero"), frame);
    EXPECT_EQ(cache()->getSpriteFrameByName("boss"), frame);

    cache()->removeSpriteFramesFromFile("a.plist");
    EXPECT_EQ(cache()->getSpriteFrameByName("hero.png"), nullptr);
    EXPECT_EQ(cache()->getSpriteFrameByName("hero"), nullptr);
}

TEST_F(SpriteFrameCacheTest, PolygonFrameBuildsItsMeshAndAnchor)
{
    // The mesh is one triangle in sheet coordinates, where y runs downwards. The sheet size of 20
    // x 40 is unlike the texture's 64 x 64, so the results show which of the two divides the
    // texture coordinates.
    asset("a.plist", sheet(format3Frame("poly", str("vertices", "0 0 10 0 10 10") +
                                                    str("verticesUV", "0 0 10 0 10 10") +
                                                    str("triangles", "0 1 2") + str("anchor", "{0.25,0.75}")),
                           3, str("size", "{20,40}")));
    cache()->addSpriteFramesWithFile("a.plist");
    SpriteFrame* frame = cache()->getSpriteFrameByName("poly");
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->hasPolygonInfo());
    const engine::PolygonInfo& info = frame->getPolygonInfo();
    ASSERT_EQ(info.triangles.vertCount, 3);
    ASSERT_EQ(info.triangles.indexCount, 3);
    // Heights are turned over within the 10 pixel source height: y = 0 becomes 10 and y = 10
    // becomes 0.
    const Vec2 positions[] = {{0, 10}, {10, 10}, {10, 0}};
    // Texture coordinates are divided by the sheet's size and not turned over: 10 / 20 = 0.5
    // across and 10 / 40 = 0.25 down.
    const Vec2 uvs[] = {{0, 0}, {0.5f, 0}, {0.5f, 0.25f}};
    for (int i = 0; i < 3; ++i) {
        const engine::V3F_C4B_T2F& v = info.triangles.verts[i];
        EXPECT_EQ(v.vertices.x, positions[i].x) << i;
        EXPECT_EQ(v.vertices.y, positions[i].y) << i;
        EXPECT_EQ(v.texCoords.u, uvs[i].x) << i;
        EXPECT_EQ(v.texCoords.v, uvs[i].y) << i;
        // The vertex alpha must be full, since a sheet gives no colours and a zero would make the
        // mesh invisible.
        EXPECT_EQ(v.colors.a, 255) << i;
        EXPECT_EQ(info.triangles.indices[i], i);
    }
    // The mesh carries the frame's rectangle along with its vertices.
    EXPECT_TRUE(info.rect.equals(Rect(0, 0, 10, 10)));
    ASSERT_TRUE(frame->hasAnchorPoint());
    EXPECT_TRUE(frame->getAnchorPoint().equals(Vec2(0.25f, 0.75f)));
}

TEST_F(SpriteFrameCacheTest, PolygonUVsWithoutASheetSizeUseTheTexturePixelSize)
{
    // The texture is 64 x 64 pixels; the sheet gives no size, or a malformed one.
    const std::string sizes[] = {"", str("size", "{0,0}"), str("size", "{32}")};
    // The cache lives through the whole loop, so each turn needs its own frame and file name, or
    // the first sheet would answer for all three.
    int n = 0;
    for (const std::string& size : sizes) {
        SCOPED_TRACE(size);
        const std::string name = "poly" + std::to_string(n);
        const std::string file = "p" + std::to_string(n++) + ".plist";
        asset(file, sheet(format3Frame(name, str("vertices", "0 0 10 0 10 10") + str("verticesUV", "0 0 16 0 16 32") +
                                                 str("triangles", "0 1 2")),
                          3, size));
        cache()->addSpriteFramesWithFile(file);
        SpriteFrame* frame = cache()->getSpriteFrameByName(name);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(frame->hasPolygonInfo());
        const engine::V3F_C4B_T2F* v = frame->getPolygonInfo().triangles.verts;
        // Divided by the texture's 64 pixels, 16 gives 0.25 and 32 gives 0.5.
        EXPECT_EQ(v[1].texCoords.u, 0.25f);
        EXPECT_EQ(v[2].texCoords.v, 0.5f);
        // A size of {0,0} used as a divisor would give infinities or NaN here, so every coordinate
        // is checked, not just the two with known values.
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(v[i].texCoords.u) && std::isfinite(v[i].texCoords.v));
    }
}

TEST_F(SpriteFrameCacheTest, MalformedPolygonIsDroppedWithALogLineAndTheFrameStays)
{
    // The three lists of numbers exactly as they stand in the sheet, so that a case can hold any
    // count or index.
    struct Case {
        const char* label;
        const char* vertices;
        const char* uvs;
        const char* triangles;
    };
    // Each row breaks one rule: as many texture coordinates as vertices, indices from 0 to one
    // less than the vertex count, coordinates in pairs, indices in threes, at least one vertex.
    // With three vertices the last valid index is 2, so 3 is already out of range and would read
    // past the array.
    const Case cases[] = {
        {"too few texture coordinates", "0 0 10 0 10 10", "0 0 10 0", "0 1 2"},
        {"too many texture coordinates", "0 0 10 0 10 10", "0 0 10 0 10 10 5 5", "0 1 2"},
        {"index past the last vertex", "0 0 10 0 10 10", "0 0 10 0 10 10", "0 1 3"},
        {"negative index", "0 0 10 0 10 10", "0 0 10 0 10 10", "0 1 -1"},
        {"odd coordinate count", "0 0 10 0 10", "0 0 10 0 10", "0 1 2"},
        {"incomplete triangle", "0 0 10 0 10 10", "0 0 10 0 10 10", "0 1"},
        {"no vertices", "", "", "0 1 2"},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const Case& c = cases[i];
        const std::string frameName = "bad" + std::to_string(i);
        const std::string name = "p" + std::to_string(i) + ".plist";
        asset(name, sheet(format3Frame(frameName, str("vertices", c.vertices) + str("verticesUV", c.uvs) +
                                                      str("triangles", c.triangles)),
                          3, str("size", "{20,20}")));
        // Opened for this load alone and finished before the checks, so the text searched belongs
        // to this case and the test's own failure messages still reach the console.
        bqtest::CaptureStdout capture;
        cache()->addSpriteFramesWithFile(name);
        const std::string output = capture.finish();
        SpriteFrame* frame = cache()->getSpriteFrameByName(frameName);
        // A bad mesh costs the frame only its mesh. It stays in the cache as an ordinary
        // rectangle, so code that asks for it by name still gets a frame.
        ASSERT_NE(frame, nullptr) << c.label;
        EXPECT_FALSE(frame->hasPolygonInfo()) << c.label;
        // The log line must name the frame in quotes, since a sheet may hold many and the name is
        // what leads to the broken one.
        EXPECT_NE(output.find("'" + frameName + "'"), std::string::npos) << c.label << ": " << output;
    }
}

TEST_F(SpriteFrameCacheTest, SheetPixelFormatAppliesToItsTextureOnly)
{
    asset("a.plist", sheet(format2Frame("f", "{{0,0},{1,1}}"), 2, str("pixelFormat", "RGBA4444")));
    // The default format is shared by all textures. It is read before the load and compared
    // afterwards, because a sheet that left its own format behind would change every texture
    // loaded later.
    const engine::Texture2D::PixelFormat before = engine::Texture2D::getDefaultAlphaPixelFormat();
    cache()->addSpriteFramesWithFile("a.plist");
    ASSERT_NE(cache()->getSpriteFrameByName("f"), nullptr);
    EXPECT_EQ(cache()->getSpriteFrameByName("f")->getTexture()->getPixelFormat(),
              engine::Texture2D::PixelFormat::RGBA4444);
    EXPECT_EQ(engine::Texture2D::getDefaultAlphaPixelFormat(), before);
}

TEST_F(SpriteFrameCacheTest, NinePatchFrameRegistersItsCapInsetsOnTheTexture)
{
    // An 8 x 8 nine-patch image: black markers on the top row and left column over pixels 3 and 4.
    std::vector<uint32_t> texels(64, 0xFFFFFFFFu);
    // Indices 3 and 4 are in the top row, and 3 * 8 = 24 and 4 * 8 = 32 are the first texels of
    // rows 3 and 4, so the two markers describe the same span on both axes.
    for (int i = 3; i <= 4; ++i) {
        texels[size_t(i)] = 0x000000FFu;
        texels[size_t(i * 8)] = 0x000000FFu;
    }
    asset("np.png", bqtest::rgbaPng(8, 8, bqtest::texelBytes(texels)));
    // The two frames have the same rectangle and texture and differ only in name, so the .9.png
    // ending alone decides which of them gets cap insets.
    asset("np.plist", plist(dict("frames", format2Frame("button.9.png", "{{0,0},{8,8}}") +
                                               format2Frame("plain.png", "{{0,0},{8,8}}")) +
                            dict("metadata", num("format", "2") + str("textureFileName", "np.png"))));
    cache()->addSpriteFramesWithFile("np.plist");
    SpriteFrame* patch = cache()->getSpriteFrameByName("button.9.png");
    SpriteFrame* plain = cache()->getSpriteFrameByName("plain.png");
    ASSERT_NE(patch, nullptr);
    ASSERT_NE(plain, nullptr);
    engine::Texture2D* texture = patch->getTexture();
    ASSERT_TRUE(texture->isContain9PatchInfo());
    // Insets are kept per frame on the texture. The plain frame answers with the zero rectangle,
    // which stands for having none.
    EXPECT_FALSE(texture->getSpriteFrameCapInset(patch).equals(Rect::ZERO));
    EXPECT_TRUE(texture->getSpriteFrameCapInset(plain).equals(Rect::ZERO));
}

// These tests build frames straight from a texture, with no sheet and no cache, and need only what
// the shared fixture offers.
class SpriteFrameTest : public bqtest::SpriteFixture {};

TEST_F(SpriteFrameTest, PointsArePixelsOverTheContentScaleFactor)
{
    // With a factor of 2 every pixel measure halves in points: the rectangle (4, 6, 10, 8) becomes
    // (2, 3, 5, 4), and the offset (2, -4) becomes (1, -2) with its sign kept. The pixel getter
    // must still return the numbers as given.
    director->setContentScaleFactor(2.0f);
    engine::Texture2D* tex = texture(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFFu), "t");
    SpriteFrame* frame = SpriteFrame::createWithTexture(tex, Rect(4, 6, 10, 8), true, Vec2(2, -4), Size(12, 20));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->getRect().equals(Rect(2, 3, 5, 4)));
    EXPECT_TRUE(frame->getOffset().equals(Vec2(1, -2)));
    EXPECT_TRUE(frame->getOriginalSize().equals(Size(6, 10)));
    EXPECT_TRUE(frame->getRectInPixels().equals(Rect(4, 6, 10, 8)));
    EXPECT_EQ(frame->getTexture(), tex);
    EXPECT_EQ(tex->getReferenceCount(), 2u); // the cache and the frame
}

TEST_F(SpriteFrameTest, CloneKeepsGeometryAndPolygonButNotAnchor)
{
    engine::Texture2D* tex = texture(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFFu), "t");
    SpriteFrame* frame = SpriteFrame::createWithTexture(tex, Rect(1, 1, 2, 3), true, Vec2(1, 0), Size(4, 4));
    frame->setAnchorPoint(Vec2(0, 1));
    engine::V3F_C4B_T2F verts[3] = {};
    // Marks one vertex with values found nowhere else in the array, so that reading y = 6 from the
    // clone proves the contents came along.
    verts[2].vertices = engine::Vec3(5, 6, 0);
    unsigned short indices[3] = {0, 1, 2};
    engine::PolygonInfo info;
    info.setTriangles({verts, indices, 3, 3});
    frame->setPolygonInfo(info);

    SpriteFrame* copy = frame->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, frame);
    EXPECT_EQ(copy->getTexture(), tex);
    EXPECT_TRUE(copy->getRectInPixels().equals(frame->getRectInPixels()));
    EXPECT_TRUE(copy->isRotated());
    EXPECT_TRUE(copy->getOffsetInPixels().equals(Vec2(1, 0)));
    EXPECT_TRUE(copy->getOriginalSizeInPixels().equals(Size(4, 4)));
    // The anchor was set on the original just above, so its absence shows that cloning leaves it
    // behind. Code that needs it on the copy has to set it again.
    EXPECT_FALSE(copy->hasAnchorPoint());
    ASSERT_TRUE(copy->hasPolygonInfo());
    // The clone has vertex memory of its own. If both frames pointed at one array, changing or
    // freeing one mesh would damage the other.
    EXPECT_NE(copy->getPolygonInfo().triangles.verts, frame->getPolygonInfo().triangles.verts);
    EXPECT_EQ(copy->getPolygonInfo().triangles.verts[2].vertices.y, 6.0f);
}

} // namespace
