/*
 * Checks the table that keeps size, pixel format and file name for GL textures under their GL
 * names. The tests upload textures in a real GL context and then read the singleton's private map
 * through an access class. A record appears with an upload, can be given a file name directly or
 * by the texture cache, and goes when the texture is destroyed. The table outlives a single test,
 * so the checks for a size of zero rely on earlier tests having left nothing behind.
 */
#include "engine/renderer/TextureRegistry.h"

#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "tests/engine/renderer/TextureCacheTestSupport.h"
#include "tests/engine/renderer/Texture2DTestAccess.h"
#include "tests/support/GLTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {

// Reads the registry, which offers no reading operation of its own.
class TextureRegistryTestAccess {
public:
    // Answers null for an unknown name. The pointer leads into the map itself, so look the record
    // up again after anything that may erase it.
    static const BQTextureDebug::TextureInfo* find(GLuint name)
    {
        const auto& textures = BQTextureDebug::getInstance()->_textures;
        const auto found = textures.find(static_cast<int32_t>(name));
        return found == textures.end() ? nullptr : &found->second;
    }
    static size_t size() { return BQTextureDebug::getInstance()->_textures.size(); }
    static void clear() { BQTextureDebug::getInstance()->_textures.clear(); }
};

} // namespace engine

namespace {

using engine::BQTextureDebug;
using engine::Texture2D;
using engine::TextureRegistryTestAccess;
using PF = Texture2D::PixelFormat;

class TextureRegistryTest : public bqtest::GLTest {
protected:
    // A record the registry keeps for a deleted name (after a re-initialisation) would be taken for the next
    // texture GL gives that name in a later test: first report wins.
    void TearDown() override
    {
        TextureRegistryTestAccess::clear();
        bqtest::GLTest::TearDown();
    }

    // The caller owns the single reference from new and ends it with release(). EXPECT_TRUE is
    // used because the ASSERT macros return void and cannot stand in a function that returns a
    // value.
    static Texture2D* makeTexture(PF format, int width, int height)
    {
        // Four bytes a pixel covers both formats used here: 64 x 32 gives 8192 bytes, while 16
        // bits a pixel needs 4096.
        std::vector<uint8_t> pixels(size_t(width) * height * 4, 0);
        auto* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithData(pixels.data(), int64_t(pixels.size()), format, width, height,
                                          engine::Size()));
        return texture;
    }
};

TEST_F(TextureRegistryTest, RecordsAnUploadNamesItsFileAndForgetsItOnDestruction)
{
    Texture2D* texture = makeTexture(PF::RGBA4444, 64, 32);
    // Kept apart from the texture because the last lookups happen after the object is gone.
    const GLuint name = texture->getName();
    const BQTextureDebug::TextureInfo* info = TextureRegistryTestAccess::find(name);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->name, int32_t(name));
    EXPECT_EQ(info->pixelsWide, 64);
    EXPECT_EQ(info->pixelsHigh, 32);
    // The record holds the format as a plain integer. The literal pins the number of RGBA4444, so
    // renumbering the enum fails here.
    EXPECT_EQ(info->pixelFormat, 8);
    EXPECT_EQ(info->bitsPerPixel, 16);
    EXPECT_EQ(info->fileName, "");

    BQTextureDebug::getInstance()->setFileName(texture, "images/tower.png");
    EXPECT_EQ(TextureRegistryTestAccess::find(name)->fileName, "images/tower.png");
    // Unlike the size, the file name is replaced by a later call.
    BQTextureDebug::getInstance()->setFileName(texture, "/assets/images/tower.png");
    EXPECT_EQ(TextureRegistryTestAccess::find(name)->fileName, "/assets/images/tower.png");

    texture->release();
    EXPECT_EQ(TextureRegistryTestAccess::find(name), nullptr);
    EXPECT_EQ(TextureRegistryTestAccess::size(), 0u);
}

TEST_F(TextureRegistryTest, FirstReportForANameWins)
{
    Texture2D* texture = makeTexture(PF::RGBA8888, 4, 2);
    // Changes only the object's field, so a second report that overwrote the record would show 99
    // instead of 4.
    engine::Texture2DTestAccess::setPixelsWide(*texture, 99);
    BQTextureDebug::getInstance()->textureCreated(texture);
    EXPECT_EQ(TextureRegistryTestAccess::find(texture->getName())->pixelsWide, 4);
    texture->release();
}

TEST_F(TextureRegistryTest, TexturesWithoutUploadAreNeverRecorded)
{
    auto* empty = new Texture2D();
    // Naming a texture that has no record must not create one.
    BQTextureDebug::getInstance()->setFileName(empty, "never.png");
    EXPECT_EQ(TextureRegistryTestAccess::size(), 0u);
    const uint8_t pixels[4] = {};
    // This upload is refused, and a refused upload must leave the table empty too.
    EXPECT_FALSE(empty->initWithData(pixels, 4, PF::ETC, 1, 1, engine::Size()));
    EXPECT_EQ(TextureRegistryTestAccess::size(), 0u);
    empty->release();
    EXPECT_EQ(TextureRegistryTestAccess::size(), 0u);
}

// Keyed by GL name: re-initialising adds a record for the new name and leaves the old one.
TEST_F(TextureRegistryTest, ReinitialisedTextureGetsASecondRecord)
{
    Texture2D* texture = makeTexture(PF::RGBA8888, 2, 2);
    const GLuint first = texture->getName();
    const uint8_t pixels[4] = {};
    // A8 takes one byte a pixel, so four bytes fill 2 x 2 exactly.
    ASSERT_TRUE(texture->initWithData(pixels, 4, PF::A8, 2, 2, engine::Size()));
    const GLuint second = texture->getName();
    // With equal names the first record would win and the checks below could not tell the two
    // uploads apart.
    ASSERT_NE(first, second);
    ASSERT_NE(TextureRegistryTestAccess::find(first), nullptr);
    EXPECT_EQ(TextureRegistryTestAccess::find(first)->pixelFormat, int32_t(PF::RGBA8888));
    ASSERT_NE(TextureRegistryTestAccess::find(second), nullptr);
    EXPECT_EQ(TextureRegistryTestAccess::find(second)->pixelFormat, int32_t(PF::A8));
    EXPECT_EQ(TextureRegistryTestAccess::find(second)->bitsPerPixel, 8);
    // Destruction erases only the record under the current name; the first one stays until
    // TearDown clears the table.
    texture->release();
    EXPECT_EQ(TextureRegistryTestAccess::find(second), nullptr);
    EXPECT_NE(TextureRegistryTestAccess::find(first), nullptr);
}

// The texture cache names the record by the path as its caller passed it, for a new load and for a cached one;
// the same file asked for by its absolute path after its relative name ends with the absolute path.
using TextureRegistryCacheTest = bqtest::TextureCacheFixture;

TEST_F(TextureRegistryCacheTest, AddImageNamesTheRecordByThePathAsPassed)
{
    const std::string full = asset("ui/tower.png", bqtest::solidPng(4, 2));
    asset("ui/flag.png", bqtest::solidPng(2, 2));
    auto* cache = new engine::TextureCache();
    // Gives a readable text for a missing record, so the comparison fails instead of reading
    // through null.
    auto fileNameOf = [](Texture2D* texture) {
        const BQTextureDebug::TextureInfo* info = TextureRegistryTestAccess::find(texture->getName());
        return info != nullptr ? info->fileName : std::string("(no record)");
    };

    Texture2D* tower = cache->addImage("ui/tower.png");
    ASSERT_NE(tower, nullptr);
    const GLuint name = tower->getName();
    ASSERT_NE(TextureRegistryTestAccess::find(name), nullptr);
    EXPECT_EQ(TextureRegistryTestAccess::find(name)->pixelsWide, 4);
    EXPECT_EQ(TextureRegistryTestAccess::find(name)->pixelsHigh, 2);
    EXPECT_EQ(fileNameOf(tower), "ui/tower.png") << "a new load";

    Texture2D* flag = cache->addImage("ui/flag.png");
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(fileNameOf(flag), "ui/flag.png");
    EXPECT_EQ(cache->addImage("ui/tower.png"), tower);
    EXPECT_EQ(fileNameOf(tower), "ui/tower.png") << "a cached load";
    // The absolute path finds the texture already loaded by its relative name, yet still renames
    // the record.
    EXPECT_EQ(cache->addImage(full), tower);
    EXPECT_EQ(fileNameOf(tower), full) << "relative, then absolute";
    EXPECT_EQ(fileNameOf(flag), "ui/flag.png") << "another file's record is left alone";
    // Compared with a count taken just before, not with zero, because the two loaded textures have
    // records.
    const size_t records = TextureRegistryTestAccess::size();
    EXPECT_EQ(cache->addImage("ui/missing.png"), nullptr);
    EXPECT_EQ(TextureRegistryTestAccess::size(), records);

    cache->release();
    EXPECT_EQ(TextureRegistryTestAccess::find(name), nullptr) << "the cache's textures went with it";
}

} // namespace
