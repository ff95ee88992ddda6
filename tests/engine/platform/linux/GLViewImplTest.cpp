/*
 * Exercises a view drawn without a window, from its creation to the PNG files written from its
 * frames. The tests make a view of a given size with createHeadless, draw into it with plain GL
 * calls, and then check its geometry, its pixels or its reference count. Further tests read
 * safe-area insets from text or the environment and check which PNG writes are refused. Two
 * helpers serve the picture checks: one reads a PNG back into RGBA bytes, the other compares a
 * whole buffer with one colour.
 */
#include "engine/platform/linux/GLViewImpl.h"

#include "engine/foundation/Director.h"
#include "engine/platform/Device.h"
#include "engine/platform/linux/HeadlessSurface.h"
#include "engine/platform/linux/PngWriter.h"
#include "tests/engine/platform/linux/RecordingGLViewImpl.h"
#include "tests/support/TempDir.h"

#include <GLES2/gl2.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <future>
#include <vector>

namespace {

using engine::GLViewImpl;
using engine::ResolutionPolicy;
using engine::Size;

// Every pixel of an RGBA buffer equals the colour.
bool allPixelsAre(const std::vector<uint8_t>& pixels, const uint8_t (&rgba)[4])
{
    // Steps one pixel of four bytes at a time, so the buffer length must be a multiple of 4.
    for (size_t i = 0; i < pixels.size(); i += 4)
        if (std::memcmp(&pixels[i], rgba, 4) != 0) return false;
    // An empty buffer is no match. Without this, a failed read, which gives no pixels, would pass
    // for a picture of the right colour.
    return !pixels.empty();
}

TEST(HeadlessGLView, FrameAndDesignAreTheSurfaceSize)
{
    GLViewImpl* view = GLViewImpl::createHeadless(64, 32);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isOpenGLReady());
    EXPECT_TRUE(view->getFrameSize().equals(Size(64, 32)));
    // With no design resolution set, the design equals the frame, 64 by 32, one point to a pixel.
    EXPECT_TRUE(view->getDesignResolutionSize().equals(Size(64, 32)));
    EXPECT_EQ(view->getContentScaleFactor(), 1.0f);
    EXPECT_FALSE(view->isRetinaDisplay());
    EXPECT_TRUE(view->isContextCurrent());
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(view->windowShouldClose());
    EXPECT_NE(view->getEAGLView(), nullptr);
}

// SDL and the display and sound libraries behind it are loaded for a window only.
TEST(HeadlessGLView, NeverLoadsSDL)
{
    GLViewImpl* view = GLViewImpl::createHeadless(16, 16);
    ASSERT_NE(view, nullptr);
    view->pollEvents();
    view->swapBuffers();
    EXPECT_GT(engine::Device::getDPI(), 0);
    engine::Device::setKeepScreenOn(true);
    // RTLD_NOLOAD returns a handle only for a library already in the process and loads nothing
    // itself, so null shows that none of the calls above brought SDL in. The check covers the
    // whole process: a load by an earlier test would fail it too.
    EXPECT_EQ(dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(HeadlessGLView, RefusesAnEmptySurface)
{
    for (const Size& size : {Size(0, 16), Size(16, 0), Size(-4, 16)}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        EXPECT_EQ(GLViewImpl::createHeadless(static_cast<int>(size.width), static_cast<int>(size.height)), nullptr);
    }
}

TEST(HeadlessGLView, ClearsAndReadsBackPixelsAcrossSwaps)
{
    GLViewImpl* view = GLViewImpl::createHeadless(16, 8);
    ASSERT_NE(view, nullptr);
    // GL calls act on the context that is current on this thread, so the view's own must be
    // current before the clears below.
    ASSERT_TRUE(view->makeContextCurrent());
    // Two different colours, so that a read returning the previous frame after a swap fails on the
    // second pass.
    const uint8_t colours[2][4] = {{0, 128, 255, 255}, {200, 10, 30, 255}};
    for (const auto& colour : colours) {
        // Each channel is a whole number of 255ths, so it comes back from an 8-bit surface as the
        // same byte.
        glClearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, colour[3] / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        view->swapBuffers();
        const std::vector<uint8_t> pixels = view->readPixels();
        ASSERT_EQ(pixels.size(), 16u * 8u * 4u);
        EXPECT_TRUE(allPixelsAre(pixels, colour)) << int(pixels[0]) << "," << int(pixels[1]) << "," << int(pixels[2]);
    }
    // GL keeps an error flag until it is read, so one check after the loop covers both passes.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The director holds one reference; end closes the surface and gives that reference up.
TEST(HeadlessGLView, EndClosesTheSurfaceAndReleasesTheView)
{
    GLViewImpl* view = GLViewImpl::createHeadless(8, 8);
    ASSERT_NE(view, nullptr);
    view->retain(); // the director's
    view->retain(); // the test's, to look afterwards
    // Counted after both retains, so the comparison below holds whatever references creation left
    // on the view.
    const unsigned int before = view->getReferenceCount();
    view->end();
    // Exactly one reference goes. The test's own keeps the view alive for the calls that follow,
    // which must answer on a closed surface instead of failing.
    EXPECT_EQ(view->getReferenceCount(), before - 1);
    EXPECT_FALSE(view->isOpenGLReady());
    EXPECT_TRUE(view->windowShouldClose());
    EXPECT_FALSE(view->makeContextCurrent());
    EXPECT_TRUE(view->readPixels().empty());
    EXPECT_EQ(view->getEAGLView(), nullptr);
    view->release();
}

TEST(HeadlessGLView, ResizeLaysTheDesignOntoTheNewFrame)
{
    GLViewImpl* view = GLViewImpl::createHeadless(1136, 640);
    ASSERT_NE(view, nullptr);
    view->setDesignResolutionSize(1024, 768, ResolutionPolicy::MATCH_WIDTH);
    // The width fixes the scale: 1136 / 1024 = 1.109375. The height follows as 640 / 1.109375 =
    // 576.9, rounded up to 577, and the 768 asked for is not kept.
    EXPECT_TRUE(view->getDesignResolutionSize().equals(Size(1024, 577)));

    view->handleSurfaceResize(2732, 2048);
    EXPECT_TRUE(view->getFrameSize().equals(Size(2732, 2048)));
    // The policy is applied again to the new frame: 2048 / (2732 / 1024) = 767.6, rounded up to
    // 768.
    EXPECT_TRUE(view->getDesignResolutionSize().equals(Size(1024, 768)));
    // This is 2732 / 1024, the scale of the width. The heights alone would give 2048 / 768 =
    // 2.6667, so the rounding of the design height must not leak into the scale.
    EXPECT_FLOAT_EQ(view->getScaleY(), 2.66796875f);
    EXPECT_TRUE(engine::Director::getInstance()->getWinSize().equals(Size(1024, 768)));
    // The viewport is x, y, width, height. It takes the frame's own height of 2048, not the
    // rounded design height times the scale, which is 2049.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 2732);
    EXPECT_EQ(viewport[3], 2048);
}

TEST(HeadlessGLView, SafeAreaInsetsFromTheEnvironmentNarrowTheVisibleRect)
{
    // A wide phone's frame: the design keeps its width and gets 473 points of height.
    setenv("BQ_SAFE_AREA", "132,63,132,0", 1);
    // The variable is read while the view is created and the view keeps the insets, so it can be
    // unset at once. Unsetting it before the first assertion keeps it from later tests even if
    // this one stops early.
    GLViewImpl* view = GLViewImpl::createHeadless(2436, 1125);
    unsetenv("BQ_SAFE_AREA");
    ASSERT_NE(view, nullptr);
    engine::Director::getInstance()->setOpenGLView(view);
    view->setDesignResolutionSize(1024, 768, ResolutionPolicy::MATCH_WIDTH);
    const float scale = 2436.0f / 1024.0f;
    const engine::Rect safe = view->getSafeAreaRect();
    // Insets are given in frame pixels and divided by the scale of about 2.379: 132 pixels become
    // about 55.5 points. The first and third numbers are the sides, the second is the bottom and
    // the fourth the top.
    EXPECT_NEAR(safe.getMinX(), 132.0f / scale, 1e-3f);
    EXPECT_NEAR(safe.getMaxX(), (2436.0f - 132.0f) / scale, 1e-3f);
    // The design height is the frame's rounded up: a twentieth of a point either way.
    EXPECT_NEAR(safe.getMinY(), 63.0f / scale, 0.1f) << "y up: the bottom inset raises the bottom edge";
    EXPECT_NEAR(safe.getMaxY(), view->getDesignResolutionSize().height, 0.1f);

    // Insets set by call replace those taken from the environment.
    view->setSafeAreaInsets(0, 0, 0, 0);
    EXPECT_TRUE(view->getSafeAreaRect().equals(view->getVisibleRect())) << "no insets: the visible rect";
}

TEST(HeadlessGLView, SafeAreaInsetsAreFourNumbersOfAtLeastZero)
{
    const struct {
        const char* text;
        bool valid;
    } cases[] = {{"1,2,3,4", true}, {"0,21.5,0,0", true}, {"1,2,3", false}, {"1,2,3,4,5", false},
                 {"a,b,c,d", false}, {"-1,0,0,0", false}, {"1;2;3;4", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        float insets[4] = {};
        EXPECT_EQ(GLViewImpl::parseSafeAreaInsets(c.text, insets), c.valid);
    }
    float insets[4] = {};
    // The values are stored in the order of the text, and fractions are kept.
    ASSERT_TRUE(GLViewImpl::parseSafeAreaInsets("0,21.5,3,4", insets));
    EXPECT_FLOAT_EQ(insets[1], 21.5f);
    EXPECT_FLOAT_EQ(insets[3], 4.0f);

    // One number short: the view is still created, and none of the three numbers is applied.
    setenv("BQ_SAFE_AREA", "1,2,3", 1);
    GLViewImpl* view = GLViewImpl::createHeadless(64, 32);
    unsetenv("BQ_SAFE_AREA");
    ASSERT_NE(view, nullptr);
    engine::Director::getInstance()->setOpenGLView(view);
    EXPECT_TRUE(view->getSafeAreaRect().equals(view->getVisibleRect())) << "a bad value is ignored";
}

TEST(HeadlessGLView, ContentScaleFactorSetsBothScales)
{
    GLViewImpl* view = GLViewImpl::createHeadless(8, 8);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->setContentScaleFactor(3.0f));
    EXPECT_EQ(view->getScaleX(), 3.0f);
    EXPECT_EQ(view->getScaleY(), 3.0f);
}

TEST(HeadlessGLView, BackKeyGoesDownAndUpAsEscape)
{
    bqtest::RecordingGLViewImpl* view = bqtest::RecordingGLViewImpl::create(engine::HeadlessSurface::create(8, 8));
    ASSERT_NE(view, nullptr);
    view->handleBackKey(true);
    view->handleBackKey(false);
    // The whole list is compared, so an extra, missing or swapped event fails as well.
    EXPECT_EQ(view->heard, (std::vector<std::string>{"key 6 pressed", "key 6 released"}));
    view->release();
}

// Reads a PNG back as RGBA, top row first.
std::vector<uint8_t> readPng(const std::string& path, int* width, int* height)
{
    png_image image;
    // libpng's simplified reader needs a zeroed struct with the version set before the first call.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    // On failure the result is empty and width and height stay untouched. Callers start them at 0,
    // so their size assertions stop the test before a pixel is indexed.
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
    // The format must be set before the buffer is sized, because PNG_IMAGE_SIZE depends on it:
    // four bytes a pixel here.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) return {};
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return pixels;
}

// GL reads bottom row first; the file must show the top of the frame first.
TEST(HeadlessScreenshot, WritesThePictureTheRightWayUp)
{
    GLViewImpl* view = GLViewImpl::createHeadless(6, 4);
    ASSERT_NE(view, nullptr);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // The scissor box is measured from the bottom left, so y = 2 with height 2 covers the upper
    // two of the four rows, and glClear is confined to it.
    glScissor(0, 2, 6, 2); // the top half
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    bqtest::TempDir dir;
    const std::string path = dir.file("shot.png");
    ASSERT_TRUE(view->saveScreenshot(path));
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = readPng(path, &width, &height);
    ASSERT_EQ(width, 6);
    ASSERT_EQ(height, 4);
    const uint8_t blue[4] = {0, 0, 255, 255}, red[4] = {255, 0, 0, 255};
    // The first pixel in the file is the top left and the last is the bottom right. A file written
    // upside down would swap blue and red.
    EXPECT_EQ(std::memcmp(&pixels[0], blue, 4), 0);
    EXPECT_EQ(std::memcmp(&pixels[pixels.size() - 4], red, 4), 0);
}

// The frame is read at the call: what is drawn while the file is being written does not reach it.
TEST(HeadlessScreenshot, InTheBackgroundHoldsTheFrameOfTheCall)
{
    GLViewImpl* view = GLViewImpl::createHeadless(6, 4);
    ASSERT_NE(view, nullptr);
    view->retain(); // the director's
    view->retain(); // the test's, to look after the end
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    bqtest::TempDir dir;
    const std::string path = dir.file("shot.png");
    std::future<bool> written = view->saveScreenshotInBackground(path);
    // Draws over the frame while the write may still be running. A picture read late would come
    // out red.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    // Waits for the writer to finish; the file must not be opened before this.
    ASSERT_TRUE(written.get());
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = readPng(path, &width, &height);
    ASSERT_EQ(width, 6);
    ASSERT_EQ(height, 4);
    const uint8_t green[4] = {0, 255, 0, 255};
    EXPECT_TRUE(allPixelsAre(pixels, green));

    // Without a surface there is nothing to write.
    view->end();
    // The future is still usable after the end and yields false, so a caller can wait on it
    // without checking for a surface first.
    EXPECT_FALSE(view->saveScreenshotInBackground(dir.file("none.png")).get());
    view->release();
}

TEST(HeadlessScreenshot, RefusesBadSizesAndUnwritablePaths)
{
    bqtest::TempDir dir;
    struct Case {
        const char* name;
        std::string path;
        int width;
        int height;
        size_t bytes;
    };
    // Each case breaks one rule. Four by four pixels need 64 bytes, so 63 and 65 miss by one on
    // either side. Zero width comes with the matching 0 bytes, so only the size itself can be
    // refused, and the last case has a valid picture but a path through a plain file.
    const Case cases[] = {
        {"zero width", dir.file("a.png"), 0, 4, 0},
        {"too few bytes", dir.file("b.png"), 4, 4, 63},
        {"too many bytes", dir.file("c.png"), 4, 4, 65},
        {"folder is a file", dir.write("plain", "x") + "/d.png", 1, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(engine::PngWriter::writeRGBA(c.path, c.width, c.height, std::vector<uint8_t>(c.bytes, 7)));
    }
    // A matching size in the same folder succeeds, so the refusals above come from their arguments
    // and not from the folder.
    EXPECT_TRUE(engine::PngWriter::writeRGBA(dir.file("e.png"), 1, 1, std::vector<uint8_t>(4, 7)));
}

} // namespace
