// Level 1 of the sample content in a real SDL window under Xvfb: its snow in the window's picture, found as
// the difference between one frame drawn with the snow and the same frame drawn without it.
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/platform/linux/GLViewImpl.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "game/gameplay/BQGameplayScene.h"
#include "shell/AppDelegate.h"
#include "tests/shell/Pictures.h"
#include "tests/shell/SourceAssetsGameTest.h"
#include "tests/shell/WindowClicks.h"
#include "tests/support/TempDir.h"
#include "tests/shell/MiniWindowManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

class SnowWindowTest : public bqtest::SourceAssetsGameTest {};

// The pixels that differ between two pictures of one size, as a mask.
std::vector<bool> differences(const bqtest::Picture& a, const bqtest::Picture& b)
{
    std::vector<bool> mask(static_cast<size_t>(a.width) * a.height);
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) mask[static_cast<size_t>(y) * a.width + x] = pixelAt(a, x, y) != pixelAt(b, x, y);
    }
    return mask;
}

// The groups of touching pixels of the mask (eight neighbours): their bounding boxes' centres.
std::vector<std::pair<int, int>> blobs(std::vector<bool> mask, int width, int height)
{
    std::vector<std::pair<int, int>> centres;
    std::vector<int> stack;
    for (int start = 0; start < width * height; ++start) {
        if (!mask[start]) continue;
        int left = width, right = -1, top = height, bottom = -1;
        stack.push_back(start);
        mask[start] = false;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int x = at % width;
            const int y = at / width;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height || !mask[ny * width + nx]) continue;
                    mask[ny * width + nx] = false;
                    stack.push_back(ny * width + nx);
                }
            }
        }
        centres.emplace_back((left + right) / 2, (top + bottom) / 2);
    }
    return centres;
}

TEST_F(SnowWindowTest, LevelOnesSnowflakesAreWhiteSpotsOverTheMapInTheWindowsPicture)
{
    bqtest::MiniWindowManager manager;
    ASSERT_TRUE(manager.start()) << "no display: is Xvfb (xvfb-run) there?";
    bqtest::TempDir dir;
    const std::string withSnow = dir.file("snow.png");
    const std::string without = dir.file("without.png");
    AppDelegate::Options options;
    // A bound on a stuck run only: the test ends as soon as both pictures are taken.
    options.frames = 60 * 30;
    AppDelegate app(options, platform());
    bqtest::WindowPace pace;

    // Thirty frames into the level: the frame with its snow, then the director holds every update and the
    // same frame is drawn again with the snow hidden.
    engine::Director* director = engine::Director::getInstance();
    int levelFrames = 0;
    int taken = 0;
    int particles = 0;
    bool written = true;
    auto* listener = engine::EventListenerCustom::create(engine::Director::EVENT_AFTER_DRAW, [&](engine::EventCustom*) {
        auto* scene = dynamic_cast<BQGameplayScene*>(director->getRunningScene());
        engine::ParticleSystemQuad* snow = scene != nullptr ? scene->getSnowParticles() : nullptr;
        auto* view = dynamic_cast<engine::GLViewImpl*>(director->getOpenGLView());
        if (snow == nullptr || view == nullptr || taken == 2 || ++levelFrames < 30) return;
        if (taken == 0) {
            written = view->saveScreenshot(withSnow) && written;
            particles = snow->getParticleCount();
            director->pause();
            snow->setVisible(false);
        } else {
            written = view->saveScreenshot(without) && written;
            director->end();
        }
        ++taken;
    });
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    app.run();

    ASSERT_TRUE(app.launched());
    ASSERT_EQ(taken, 2) << "the level never showed snow";
    ASSERT_TRUE(written);
    bqtest::Picture snowy;
    bqtest::Picture bare;
    ASSERT_TRUE(bqtest::readPng(withSnow, snowy));
    ASSERT_TRUE(bqtest::readPng(without, bare));
    ASSERT_EQ(snowy.width, bare.width);
    ASSERT_EQ(snowy.height, bare.height);

    // Every changed pixel is lighter with the snow: white flakes laid over the map, nothing else moved.
    const std::vector<bool> mask = differences(snowy, bare);
    int changed = 0;
    for (int y = 0; y < snowy.height; ++y) {
        for (int x = 0; x < snowy.width; ++x) {
            if (!mask[static_cast<size_t>(y) * snowy.width + x]) continue;
            ++changed;
            const uint32_t flake = bqtest::pixelAt(snowy, x, y);
            const uint32_t map = bqtest::pixelAt(bare, x, y);
            for (int shift : {24, 16, 8}) {
                ASSERT_GE((flake >> shift) & 0xff, (map >> shift) & 0xff)
                    << std::hex << "at " << std::dec << x << "," << y << ": " << std::hex << flake << " over " << map;
            }
        }
    }
    ASSERT_GT(particles, 10);
    // Flakes are small: each covers a few dozen pixels at most.
    EXPECT_LT(changed, particles * 12 * 12);
    // Separate spots spread across the width of the map, as many as the flakes on screen or fewer (some
    // overlap or sit above the top).
    const std::vector<std::pair<int, int>> spots = blobs(mask, snowy.width, snowy.height);
    EXPECT_GE(static_cast<int>(spots.size()), 10) << changed << " pixels changed";
    EXPECT_LE(static_cast<int>(spots.size()), particles);
    int left = snowy.width;
    int right = 0;
    for (const auto& [x, y] : spots) {
        left = std::min(left, x);
        right = std::max(right, x);
    }
    EXPECT_GT(right - left, snowy.width / 2) << "the snow falls over the whole width";
}

} // namespace
