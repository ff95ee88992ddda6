/*
 * Tests TextureCache on real image files written by the fixture, covering direct loads, background
 * loads, read-aheads, removal and the memory listing. A background request is decoded on a loader
 * thread and its answer waits in a queue, until a step scheduled on the director's scheduler hands
 * the texture to the callback. The tests therefore have to step that scheduler themselves, mostly
 * through driveUntil, before they look at results. Reference counts are checked throughout, since
 * the cache is meant to hold exactly one reference for each entry.
 */
#include "engine/renderer/TextureCache.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Image.h"
#include "engine/foundation/Scheduler.h"
#include "engine/renderer/Texture2D.h"
#include "tests/engine/renderer/TextureCacheTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace engine {

// Opens the cache's protected parts to the tests.
class OpenTextureCache : public TextureCache {
public:
    using TextureCache::attachAlphaTexture;
    using TextureCache::_textures;
    // Tells whether a thread object exists, not whether the thread is still running: it stays true
    // after waitForQuit.
    bool hasLoadingThread() const { return _loadingThread != nullptr; }
    // The cache holds a scheduler pointer only while its step is registered, so this turns false
    // once the last answer is delivered.
    bool stepScheduled() const { return _scheduler != nullptr; }
    size_t responsesWaiting()
    {
        // The loader thread adds to this queue while the test reads it, so the size may only be
        // taken under the lock.
        std::lock_guard<std::mutex> lock(_responseMutex);
        return _responseQueue.size();
    }
};

// An image the test can mark as decoded from an ETC file, which the decoder itself does not read.
class TypedImage : public Image {
public:
    void setFileType(Format type) { _fileType = type; }
};

// A texture claiming a size no test could upload, for the memory listing.
class SizedTexture : public Texture2D {
public:
    // Sets only the fields the listing reads and uploads nothing, so the GL name stays 0.
    SizedTexture(int width, int height, PixelFormat format)
    {
        _pixelsWide = width;
        _pixelsHigh = height;
        _pixelFormat = format;
    }
};

} // namespace engine

namespace {

using engine::OpenTextureCache;
using engine::Texture2D;
using PF = Texture2D::PixelFormat;

// Steps the director's scheduler until done() holds; false after ten seconds.
template <typename Done>
bool driveUntil(Done done)
{
    // Callbacks run inside update, on the thread that calls this function. Without these steps no
    // answer is ever delivered, however long the loader has been finished.
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        // Turns a lost answer into a failed assertion instead of a test that hangs.
        if (std::chrono::steady_clock::now() > deadline) return false;
        scheduler->update(1.0f / 60.0f);
        // Gives the loader thread a chance to run between two steps.
        std::this_thread::yield();
    }
    return true;
}

class TextureCacheTest : public bqtest::TextureCacheFixture {
protected:
    void TearDown() override
    {
        // A test that destroys the cache itself sets the pointer to null, which prevents a second
        // release. The cache goes before the base class takes down what it relies on.
        if (cache != nullptr) cache->release();
        bqtest::TextureCacheFixture::TearDown();
    }

    std::string description() const { return cache->getDescription(); }

    // Created together with the fixture object, so before SetUp runs. Each test gets its own
    // fixture and with it an empty cache.
    OpenTextureCache* cache = new OpenTextureCache();
};

TEST_F(TextureCacheTest, RelativeAndAbsoluteNamesShareOneEntryWithOneReference)
{
    const std::string full = asset("ui/button.png", bqtest::solidPng(4, 2));
    Texture2D* first = cache->addImage("ui/button.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getPixelsWide(), 4);
    EXPECT_EQ(first->getPixelsHigh(), 2);

    // The relative name and the full path must both lead to the entry already there, without a
    // second load.
    EXPECT_EQ(cache->addImage("ui/button.png"), first);
    EXPECT_EQ(cache->addImage(full), first);
    // The three calls handed out the same pointer and added no reference: the cache owns the only
    // one, and a caller that wants to keep the texture must retain it.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(description(), "<TextureCache | Number of textures = 1>");
    // The entry is stored under the full path even though the first load used the relative name.
    EXPECT_EQ(cache->getTextureFilePath(first), full);
    EXPECT_EQ(cache->getTextureForKey("ui/button.png"), first);
    EXPECT_EQ(cache->getTextureForKey(full), first);
}

// One way for a load to fail, at the file, in the decoder or at the upload. The synchronous and
// the asynchronous failure tests share this type.
struct FailureCase {
    const char* name;
    std::string bytes; // empty: the file is not written
    bool lowerTextureLimit;
};

// Found by gtest when it prints a parameter, so messages show the case name instead of the bytes
// of the struct.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class TextureCacheFailureTest : public TextureCacheTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TextureCacheFailureTest, FailedLoadCachesNothingAndALaterLoadCanSucceed)
{
    const FailureCase& c = GetParam();
    if (!c.bytes.empty()) asset("broken.png", c.bytes);
    // A configuration that has not read the GPU limits allows no texture at all, so the upload fails.
    if (c.lowerTextureLimit) engine::Configuration::destroyInstance();

    // The name is asked for again below, so a failure must not leave an entry behind, not even a
    // null one.
    EXPECT_EQ(cache->addImage("broken.png"), nullptr);
    EXPECT_EQ(description(), "<TextureCache | Number of textures = 0>");
    EXPECT_EQ(cache->getTextureForKey("broken.png"), nullptr);

    // Brings back the limits in the case that destroyed the configuration, so that the second load
    // has no reason left to fail.
    engine::Configuration::getInstance()->gatherGPUInfo();
    // Puts a valid image under the same name. A cache that remembered the failure would still
    // answer null.
    asset("broken.png", bqtest::solidPng(2, 2));
    Texture2D* texture = cache->addImage("broken.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 2);
    EXPECT_EQ(texture->getReferenceCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(TextureCache, TextureCacheFailureTest,
                         ::testing::Values(FailureCase{"MissingFile", "", false},
                                           FailureCase{"Undecodable", "this is not an image", false},
                                           FailureCase{"UploadFails", bqtest::solidPng(2, 2), true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextureCacheTest, RemovingByRelativeNameReleasesTheEntryOnce)
{
    asset("a.png", bqtest::solidPng(1, 1));
    asset("b.png", bqtest::solidPng(1, 1));
    Texture2D* a = cache->addImage("a.png");
    Texture2D* b = cache->addImage("b.png");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The test's own references keep both textures alive after the cache lets go, so that their
    // counts can still be read.
    a->retain();
    b->retain();

    // Removing a name that was never loaded changes nothing.
    cache->removeTextureForKey("unknown.png");
    EXPECT_EQ(description(), "<TextureCache | Number of textures = 2>");

    cache->removeTextureForKey("a.png");
    // Down from 2 to 1: the cache gave up its one reference and left the test's alone.
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(cache->getTextureForKey("a.png"), nullptr);
    // A texture that is no longer cached has no path, and the answer is an empty string.
    EXPECT_EQ(cache->getTextureFilePath(a), "");
    EXPECT_EQ(cache->getTextureForKey("b.png"), b);

    cache->removeAllTextures();
    EXPECT_EQ(b->getReferenceCount(), 1u);
    EXPECT_EQ(description(), "<TextureCache | Number of textures = 0>");
    a->release();
    b->release();
}

TEST_F(TextureCacheTest, DecodedImageIsCachedUnderTheKeyAsGiven)
{
    // 3 x 2 pixels of four bytes each, 24 bytes in all.
    std::vector<uint8_t> pixels(3 * 2 * 4, 255);
    auto* image = new engine::Image();
    ASSERT_TRUE(image->initWithRawData(pixels.data(), int64_t(pixels.size()), 3, 2, 8, false));
    Texture2D* texture = cache->addImage(image, "generated");
    ASSERT_NE(texture, nullptr);
    // The key decides, not the image: a second call with a known key returns the existing texture
    // and adds no reference.
    EXPECT_EQ(cache->addImage(image, "generated"), texture);
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    // The key comes back unchanged, whereas the name of a file is stored as its full path.
    EXPECT_EQ(cache->getTextureFilePath(texture), "generated");
    image->release();
}

// A 6 x 5 image whose top row marks columns 2-3 and whose left column marks rows 1-3.
std::string markedNinePatch()
{
    // Row 0 and column 0 form the marker border. The content begins at (1, 1) and runs to the
    // right and bottom edges.
    const int width = 6, height = 5;
    bqtest::Bytes pixels(size_t(width) * height * 4, 0);
    // Writes black throughout, so the markers and the content differ from the rest in alpha alone.
    auto paint = [&](int x, int y, uint8_t alpha) {
        uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
        p[0] = p[1] = p[2] = 0;
        p[3] = alpha;
    };
    for (int x = 1; x < width; ++x)
        for (int y = 1; y < height; ++y) paint(x, y, 255);
    for (int x = 1; x < width; ++x) paint(x, 0, 0);
    for (int y = 1; y < height; ++y) paint(0, y, 0);
    paint(2, 0, 255);
    paint(3, 0, 255);
    for (int y = 1; y <= 3; ++y) paint(0, y, 255);
    return bqtest::rgbaPng(width, height, pixels);
}

TEST_F(TextureCacheTest, NinePatchFileGetsTheCapInsetsOfItsBorder)
{
    asset("panel.9.png", markedNinePatch());
    // The same pixels under a plain name show that the file name, not the content, makes an image
    // a nine-patch.
    asset("panel.png", markedNinePatch());

    Texture2D* patch = cache->addImage("panel.9.png");
    ASSERT_NE(patch, nullptr);
    ASSERT_TRUE(patch->isContain9PatchInfo());
    // Marked columns 2 to 3 give x = 2 and width 2; marked rows 1 to 3 give y = 1 and height 3.
    EXPECT_TRUE(patch->getSpriteFrameCapInset(nullptr).equals(engine::Rect(2, 1, 2, 3)));
    // The markers stay in the texture: sprites draw their rectangle shrunk past them.
    EXPECT_EQ(patch->getPixelsWide(), 6);
    EXPECT_EQ(patch->getPixelsHigh(), 5);

    Texture2D* plain = cache->addImage("panel.png");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->isContain9PatchInfo());
}

// Pairs an image type with a companion file. Only an ETC image with a readable companion should
// end up with an alpha texture.
struct AlphaCase {
    const char* name;
    engine::Image::Format type;
    std::string alphaBytes; // empty: no companion file
    bool attached;
};

void PrintTo(const AlphaCase& c, std::ostream* out) { *out << c.name; }

class TextureCacheAlphaTest : public TextureCacheTest, public ::testing::WithParamInterface<AlphaCase> {};

TEST_P(TextureCacheAlphaTest, EtcImageTakesItsAlphaCompanion)
{
    const AlphaCase& c = GetParam();
    if (!c.alphaBytes.empty()) asset("tiles.pkm@alpha", c.alphaBytes);
    std::vector<uint8_t> pixels(2 * 2 * 4, 128);
    engine::TypedImage image;
    // The pixels are ordinary raw data; only the file type set below makes the cache treat the
    // image as ETC.
    ASSERT_TRUE(image.initWithRawData(pixels.data(), int64_t(pixels.size()), 2, 2, 8, false));
    image.setFileType(c.type);
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithImage(&image));

    // Called directly, because no ETC file can be decoded here to reach this step through
    // addImage.
    cache->attachAlphaTexture(&image, texture, "tiles.pkm@alpha");
    EXPECT_EQ(texture->getAlphaTextureName() != 0, c.attached);
    // Attaching the companion also marks the texture as premultiplied; in the other cases the flag
    // must stay off.
    EXPECT_EQ(texture->hasPremultipliedAlpha(), c.attached);
    texture->release();
}

// The broken companion must behave like a missing one: the texture stays usable, just without
// alpha.
INSTANTIATE_TEST_SUITE_P(
    TextureCache, TextureCacheAlphaTest,
    ::testing::Values(AlphaCase{"EtcWithCompanion", engine::Image::Format::ETC, bqtest::solidPng(2, 2), true},
                      AlphaCase{"PngIgnoresCompanion", engine::Image::Format::PNG, bqtest::solidPng(2, 2), false},
                      AlphaCase{"EtcWithoutCompanion", engine::Image::Format::ETC, "", false},
                      AlphaCase{"EtcWithBrokenCompanion", engine::Image::Format::ETC, "garbage", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextureCacheTest, AsyncLoadDeliversOnTheMainThreadInRequestOrder)
{
    const std::string full = asset("async.png", bqtest::solidPng(8, 4));
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<Texture2D*> delivered;
    std::vector<int> order;
    bool offMainThread = false;
    // Both requests name the same file before either is answered, which also tests that they end
    // up sharing one texture.
    for (int i = 0; i < 2; ++i) {
        // The index is captured by value because it changes with the loop. The rest is captured by
        // reference, so those variables must outlive the last callback.
        cache->addImageAsync("async.png", [&, i](Texture2D* texture) {
            offMainThread = offMainThread || std::this_thread::get_id() != mainThread;
            delivered.push_back(texture);
            order.push_back(i);
        });
    }
    // Even a load that has already finished waits for the scheduler, which has not been stepped
    // yet.
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(cache->hasLoadingThread());

    ASSERT_TRUE(driveUntil([&] { return delivered.size() == 2; }));
    EXPECT_FALSE(offMainThread);
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    ASSERT_NE(delivered[0], nullptr);
    EXPECT_EQ(delivered[1], delivered[0]);
    EXPECT_EQ(delivered[0]->getPixelsWide(), 8);
    EXPECT_EQ(cache->getTextureForKey(full), delivered[0]);
    // Two requests still make one entry with one reference.
    EXPECT_EQ(delivered[0]->getReferenceCount(), 1u);
    EXPECT_FALSE(cache->stepScheduled());

    // A new request schedules the step again.
    asset("second.png", bqtest::solidPng(2, 2));
    Texture2D* second = nullptr;
    cache->addImageAsync("second.png", [&](Texture2D* texture) { second = texture; });
    EXPECT_TRUE(cache->stepScheduled());
    // A failed load would leave the pointer null, so the wait itself checks that the load
    // succeeded.
    ASSERT_TRUE(driveUntil([&] { return second != nullptr; }));
    EXPECT_FALSE(cache->stepScheduled());
}

TEST_F(TextureCacheTest, AReadAheadWaitsForTheFirstFrameAndALoadOfTheSameFileTakesItOver)
{
    engine::Director* director = engine::Director::getInstance();
    // The test depends on a director that has not counted a frame yet; otherwise the read-aheads
    // would start at once.
    ASSERT_EQ(director->getTotalFrames(), 0u);
    const std::string early = asset("early.png", bqtest::solidPng(4, 4));
    const std::string taken = asset("taken.png", bqtest::solidPng(2, 2));
    cache->prefetchImage("early.png");
    cache->prefetchImage("taken.png");
    // Scheduler updates alone do not count as frames, so the read-aheads stay held back.
    for (int i = 0; i < 5; ++i) director->getScheduler()->update(1.0f / 60.0f);
    EXPECT_FALSE(cache->hasLoadingThread()) << "nothing decoded before the first frame";
    EXPECT_EQ(cache->getTextureForKey(early), nullptr);

    // Loaded on the main thread meanwhile: its read-ahead is answered by that load, not decoded again.
    Texture2D* loaded = cache->addImage("taken.png");
    ASSERT_NE(loaded, nullptr);
    // The answer to the read-ahead of taken.png is queued already, although no loader thread
    // exists yet.
    EXPECT_EQ(cache->responsesWaiting(), 1u);
    EXPECT_FALSE(cache->hasLoadingThread());

    // Stands in for the first frame and lets the remaining read-ahead go to the loader.
    director->addTotalFrame();
    // Also waits for the step to end, so that the queued answer for taken.png has been handled
    // before the checks below.
    ASSERT_TRUE(driveUntil([&] { return cache->getTextureForKey(early) != nullptr && !cache->stepScheduled(); }));
    EXPECT_TRUE(cache->hasLoadingThread());
    EXPECT_EQ(cache->getTextureForKey(early)->getPixelsWide(), 4);
    // Handling that answer must neither replace the texture loaded earlier nor add a reference to
    // it.
    EXPECT_EQ(cache->getTextureForKey(taken), loaded);
    EXPECT_EQ(loaded->getReferenceCount(), 1u);
    EXPECT_EQ(description(), "<TextureCache | Number of textures = 2>");

    // After the first frame a read-ahead goes to the loader at once.
    const std::string late = asset("late.png", bqtest::solidPng(2, 2));
    cache->prefetchImage("late.png");
    EXPECT_TRUE(cache->stepScheduled());
    ASSERT_TRUE(driveUntil([&] { return cache->getTextureForKey(late) != nullptr; }));
}

TEST_F(TextureCacheTest, AsyncRequestForCachedOrMissingFileAnswersAtOnceWithoutAThread)
{
    asset("cached.png", bqtest::solidPng(1, 1));
    Texture2D* cached = cache->addImage("cached.png");
    ASSERT_NE(cached, nullptr);

    int calls = 0;
    Texture2D* answered = nullptr;
    cache->addImageAsync("cached.png", [&](Texture2D* texture) {
        ++calls;
        answered = texture;
    });
    // Nothing has stepped the scheduler, so the callback can only have run inside the request
    // itself.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(answered, cached);

    cache->addImageAsync("missing.png", [&](Texture2D* texture) {
        ++calls;
        answered = texture;
    });
    EXPECT_EQ(calls, 2);
    // The count above proves that the callback ran, so this null is its answer and not the value
    // left from before.
    EXPECT_EQ(answered, nullptr);
    // Neither request had anything to decode, so neither may start the loader or schedule the
    // step.
    EXPECT_FALSE(cache->hasLoadingThread());
    EXPECT_FALSE(cache->stepScheduled());
}

// A suite of its own, so it can leave out the missing file, which would not be answered in a step.
// The tests of the parent suite are not run again here.
class TextureCacheAsyncFailureTest : public TextureCacheFailureTest {};

TEST_P(TextureCacheAsyncFailureTest, FailedLoadAnswersNullInTheStepAndCachesNothing)
{
    const FailureCase& c = GetParam();
    asset("broken.png", c.bytes);
    if (c.lowerTextureLimit) engine::Configuration::destroyInstance();

    bool called = false;
    Texture2D* answered = nullptr;
    cache->addImageAsync("broken.png", [&](Texture2D* texture) {
        called = true;
        answered = texture;
    });
    // Waits for the call and not for a texture, since null is the expected answer.
    ASSERT_TRUE(driveUntil([&] { return called; }));
    EXPECT_EQ(answered, nullptr);
    EXPECT_EQ(description(), "<TextureCache | Number of textures = 0>");
    // A failed request must count as finished too, or the step would stay scheduled for good.
    EXPECT_FALSE(cache->stepScheduled());
}

// A missing file is answered before the request returns (tested above).
INSTANTIATE_TEST_SUITE_P(TextureCache, TextureCacheAsyncFailureTest,
                         ::testing::Values(FailureCase{"Undecodable", "this is not an image", false},
                                           FailureCase{"UploadFails", bqtest::solidPng(2, 2), true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextureCacheTest, UnboundRequestStillCachesButNeverCallsBack)
{
    asset("a.png", bqtest::solidPng(1, 1));
    asset("b.png", bqtest::solidPng(1, 1));
    std::vector<std::string> calls;
    cache->addImageAsync("a.png", [&](Texture2D*) { calls.push_back("a"); }, "key-a");
    cache->addImageAsync("b.png", [&](Texture2D*) { calls.push_back("b"); }, "key-b");
    // No step has run yet, so the callback for a.png cannot have fired, whatever the loader has
    // done by now.
    cache->unbindImageAsync("key-a");

    // The callback for a.png never comes, so the end of the scheduled step is the only sign that
    // both requests are done.
    ASSERT_TRUE(driveUntil([&] { return !cache->stepScheduled(); }));
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
    EXPECT_NE(cache->getTextureForKey("a.png"), nullptr);

    asset("c.png", bqtest::solidPng(1, 1));
    cache->addImageAsync("c.png", [&](Texture2D*) { calls.push_back("c"); });
    // This request was given no key, yet unbinding all must reach it as well.
    cache->unbindAllImageAsync();
    ASSERT_TRUE(driveUntil([&] { return !cache->stepScheduled(); }));
    // Still only the call for b.png from the first half.
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_NE(cache->getTextureForKey("c.png"), nullptr);
}

TEST_F(TextureCacheTest, DestroyingWithOutstandingRequestsDropsThemWithoutCallbacks)
{
    int calls = 0;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "early" + std::to_string(i) + ".png";
        asset(name, bqtest::solidPng(16, 16));
        cache->addImageAsync(name, [&](Texture2D*) { ++calls; });
    }
    // Wait, without stepping the scheduler, until the loader has answered them all.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (cache->responsesWaiting() < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    // Three answers now wait in the queue undelivered, one of the states in which the cache is
    // destroyed below.
    ASSERT_EQ(cache->responsesWaiting(), 3u);
    // These still wait for (or sit in) the loader when the cache goes.
    for (int i = 0; i < 20; ++i) {
        const std::string name = "late" + std::to_string(i) + ".png";
        asset(name, bqtest::solidPng(64, 64));
        // These images are larger and there are more of them, so the cache is likely to go while
        // the loader is still busy.
        cache->addImageAsync(name, [&](Texture2D*) { ++calls; });
    }

    // The test holds the only reference, so this destroys the cache. TearDown must then find a
    // null pointer.
    cache->release();
    cache = nullptr;
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    // A step left registered would now call into a destroyed cache, and a surviving answer would
    // raise the count.
    for (int i = 0; i < 3; ++i) scheduler->update(1.0f / 60.0f);
    EXPECT_EQ(calls, 0);
}

TEST_F(TextureCacheTest, WaitForQuitStopsTheLoaderAndCanBeRepeated)
{
    asset("a.png", bqtest::solidPng(1, 1));
    bool called = false;
    cache->addImageAsync("a.png", [&](Texture2D*) { called = true; });
    ASSERT_TRUE(driveUntil([&] { return called; }));
    cache->waitForQuit();
    // The second call finds the loader already stopped and must simply return.
    cache->waitForQuit();
    EXPECT_TRUE(cache->hasLoadingThread());
}

TEST_F(TextureCacheTest, ListingOfAnEmptyCacheIsTheSummaryLine)
{
    // With no textures there are no entry lines, and the totals are printed as zero.
    EXPECT_EQ(cache->getCachedTextureInfo(), "TextureCache dumpDebugInfo: 0 textures, for 0 KB (0.00 MB)\n");
}

TEST_F(TextureCacheTest, ListingReportsEachTextureAndTheTotal)
{
    // 256 x 256 pixels of four bytes are 262144 bytes, which the listing shows as 256 KB and 0.25
    // MB.
    std::vector<uint8_t> pixels(256 * 256 * 4, 7);
    auto* image = new engine::Image();
    ASSERT_TRUE(image->initWithRawData(pixels.data(), int64_t(pixels.size()), 256, 256, 8, false));
    Texture2D* texture = cache->addImage(image, "big");
    // The cache keeps the texture, not the image, so the image can go at once.
    image->release();
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->getPixelFormat(), PF::RGBA8888);

    // GL hands out the texture name at run time, so it is read from the texture instead of being
    // written into the expected text.
    const std::string expected = "\"big\" rc=1 id=" + std::to_string(texture->getName()) +
                                 " 256 x 256 @ 32 bpp => 256 KB\n"
                                 "TextureCache dumpDebugInfo: 1 textures, for 256 KB (0.25 MB)\n";
    EXPECT_EQ(cache->getCachedTextureInfo(), expected);
}

TEST_F(TextureCacheTest, ListingCountsSizesBeyondThirtyTwoBits)
{
    // 16384 x 16384 x 32 bits = 2^34: in 32 bits this would read 0 KB.
    cache->_textures.emplace("huge", new engine::SizedTexture(16384, 16384, PF::RGBA8888));
    // 16384 x 16384 pixels of four bytes are 2^30 bytes, that is 1048576 KB or 1024 MB. The id is
    // 0 because nothing was uploaded, and the count of 1 is the reference from new, which the map
    // took over.
    EXPECT_EQ(cache->getCachedTextureInfo(), "\"huge\" rc=1 id=0 16384 x 16384 @ 32 bpp => 1048576 KB\n"
                                             "TextureCache dumpDebugInfo: 1 textures, for 1048576 KB (1024.00 MB)\n");
}

} // namespace
