// The earned-achievement banner over a running level: where it shows, how banners stack, how long they
// stay, and that a level ending under a banner frees its slot.
#include "game/progress/BQGameAchievements.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Image.h"
#include "engine/platform/linux/HeadlessGLContext.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/progress/BQAchievementBanner.h"
#include "game/progress/BQBridgeGameServices.h"
#include "game/progress/BQGameSave.h"
#include "tests/game/progress/ProgressTestData.h"
#include "tests/game/support/GameTest.h"
#include "tests/support/Frames.h"
#include "tests/support/GLTest.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// The GL context and the view get the same size, so a position in points is also the pixel to read
// back.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr float kFrame = 1.0f / 60.0f;
// The top of the screen less the 25 points the banner starts above its resting place.
constexpr float kTopSlotY = kHeight - 25.0f;

// Each of these needs a quantity of 1, so one addProgress call earns it.
const char* const kSellBanner = "BQ7_ACHIEVEMENT_SELL_TOWERS";  // icon 3, no delay
const char* const kHeroicBanner = "BQ7_ACHIEVEMENT_HEROIC";     // icon 9, which has no frame
const char* const kKingBanner = "BQ7_ACHIEVEMENT_KING";         // a delay of 0.5 s

// Runs banners in a real scene on a headless GL context, so a test can check both the banner nodes
// and the pixels they draw. Tests earn an achievement, step time with runSeconds, then look at
// banners(), bannerCount() and pixel().
class BQGameAchievementsBannerGLTest : public bqtest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // The context comes first because the GPU query and the texture uploads below need one. A
        // fatal failure in SetUp makes GoogleTest skip the test body.
        ASSERT_TRUE(_gl.init(kWidth, kHeight)) << _gl.lastError();
        engine::Configuration::getInstance()->gatherGPUInfo();
        auto* view = new bqtest::RecordingGLView(engine::Size(kWidth, kHeight));
        engine::Director::getInstance()->setOpenGLView(view);
        view->release();

        // The background's 300 by 90 size is where the half width of 150 and the half height of 45
        // in the pixel checks come from. The colours differ clearly, so one pixel tells which
        // image was drawn.
        addFrame("achievement_ingame_bg.png", 300, 90, {40, 160, 220});
        addFrame("achievement_ingame_icon_0003.png", 68, 68, {250, 200, 0});
        addFrame("achievement_ingame_icon_whiteglow.png", 68, 68, {255, 255, 255});
        writeAsset("fonts/Comic_Book.ttf", bqtest::TempDir::read(BQ_TEST_FONT));
        const ValueVector data{
            bqtest::achievement(kSellBanner, {{"quantity_needed", Value(1)}, {"icon", Value(3)}}),
            bqtest::achievement(kHeroicBanner, {{"quantity_needed", Value(1)}, {"icon", Value(9)}}),
            bqtest::achievement(kKingBanner, {{"quantity_needed", Value(1)}, {"icon", Value(3)}, {"delay", Value(0.5f)}}),
        };
        // The settings must be on disk before the save is loaded and the first achievement is
        // looked up.
        writeAssetPlist("metagame_settings.plist",
                        {{"achievements", Value(ValueMap{{"data", Value(data)}})},
                         {"towers", Value(ValueMap{{"tower_groups", bqtest::defaultTowerGroups()}})}});
        BQGameSave::getInstance()->load();
        // The scene's name matters: banners show in "gameplay_scene" and not in "map_scene".
        runScene("gameplay_scene");
    }

    void TearDown() override
    {
        // Cached frames and the base fixture's objects go before the GL context, since deleting a
        // texture needs a context that still exists.
        engine::SpriteFrameCache::destroyInstance();
        GameTest::TearDown();
        _gl.destroy();
    }

    // A frame of one colour in the sprite-frame cache.
    void addFrame(const std::string& name, int width, int height, const std::vector<std::uint8_t>& rgb)
    {
        std::vector<std::uint8_t> texels;
        // Four bytes a pixel with full alpha, so the 300 by 90 background takes 108000 bytes.
        for (int i = 0; i < width * height; ++i) texels.insert(texels.end(), {rgb[0], rgb[1], rgb[2], 255});
        auto* image = new engine::Image();
        ASSERT_TRUE(image->initWithRawData(texels.data(), static_cast<int64_t>(texels.size()), width, height, 8, false));
        engine::Texture2D* texture = engine::Director::getInstance()->getTextureCache()->addImage(image, name);
        image->release();
        ASSERT_NE(texture, nullptr);
        // The frame covers the whole texture with no offset or trimming, so the sprite is exactly
        // width by height.
        const ValueMap frame{{"x", Value(0)},           {"y", Value(0)},
                             {"width", Value(width)},   {"height", Value(height)},
                             {"offsetX", Value(0)},     {"offsetY", Value(0)},
                             {"originalWidth", Value(width)}, {"originalHeight", Value(height)}};
        ValueMap sheet{{"frames", Value(ValueMap{{name, Value(frame)}})},
                       {"metadata", Value(ValueMap{{"format", Value(0)}})}};
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithDictionary(sheet, texture);
    }

    // Runs (or replaces the level with) a scene of that name.
    void runScene(const std::string& name)
    {
        engine::Scene* scene = engine::Scene::create();
        scene->setName(name);
        engine::Director* director = engine::Director::getInstance();
        // The director takes its first scene through runWithScene; with one already running, the
        // new scene has to replace it.
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(scene);
        } else {
            director->replaceScene(scene);
        }
        // A replaced scene becomes the running one during a frame, so one frame must pass before
        // the check. A failed ASSERT here leaves this helper but not the calling test.
        bqtest::runFrames(1, kFrame);
        ASSERT_EQ(director->getRunningScene(), scene);
    }

    // Adding a half rounds to the nearest frame: 0.45 s gives 27 frames even if the float product
    // falls just short of 27.
    static void runSeconds(float seconds) { bqtest::runFrames(static_cast<int>(seconds * 60.0f + 0.5f), kFrame); }

    // Finds the banners among the running scene's direct children, in child order, so the first
    // one earned comes first. The pointers are borrowed and must not be used once a banner has
    // left the scene.
    static std::vector<BQAchievementBanner*> banners()
    {
        std::vector<BQAchievementBanner*> found;
        for (engine::Node* child : engine::Director::getInstance()->getRunningScene()->getChildren()) {
            if (auto* banner = dynamic_cast<BQAchievementBanner*>(child)) found.push_back(banner);
        }
        return found;
    }

    // Goes through addProgress rather than BQGameAchievements::earn, so the banner comes from
    // reaching the quantity, as in play.
    static void earn(const char* id) { BQGameAchievements::getInstance()->addProgress(id, 1); }
    static int bannerCount() { return BQGameAchievements::getInstance()->getBannerCount(); }

    std::uint32_t pixel(int x, int y) { return _gl.readPixel(x, y); }

private:
    engine::HeadlessGLContext _gl;
};

::testing::AssertionResult near(std::uint32_t actual, std::uint32_t expected)
{
    // Compares the three high bytes and skips the lowest, which holds alpha. Each channel may be
    // off by 3: for an expected 250, 247 passes and 246 fails.
    for (int shift : {24, 16, 8}) {
        const int a = static_cast<int>((actual >> shift) & 0xff);
        const int e = static_cast<int>((expected >> shift) & 0xff);
        if (std::abs(a - e) > 3) {
            return ::testing::AssertionFailure() << std::hex << "pixel 0x" << actual << ", expected 0x" << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(BQGameAchievementsBannerGLTest, TwoBannersInOneFrameStackNinetyPointsApartAtTheTopCentre)
{
    earn(kSellBanner);
    earn(kHeroicBanner);
    std::vector<BQAchievementBanner*> shown = banners();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(bannerCount(), 2);
    EXPECT_EQ(shown[0]->getLocalZOrder(), 10);
    // The first slot is at y = 768 - 25 = 743, the second at 653. No frame has run since the
    // earning, so these are the starting places and the opacity is still 0.
    EXPECT_EQ(shown[0]->getPosition(), Vec2(kWidth / 2.0f, kTopSlotY));
    EXPECT_EQ(shown[1]->getPosition(), Vec2(kWidth / 2.0f, kTopSlotY - 90.0f));
    EXPECT_EQ(shown[0]->getOpacity(), 0);
    EXPECT_EQ(BQBridgeGameServices::getInstance()->getReportedAchievements(), (std::vector<std::string>{kSellBanner, kHeroicBanner}));

    // Entered and settled: 25 points lower, opaque, drawn over the level.
    runSeconds(0.6f);
    EXPECT_NEAR(shown[0]->getPositionY(), kTopSlotY - 25.0f, 0.01f);
    EXPECT_EQ(shown[0]->getOpacity(), 255);
    // The banner's right end (past the texts), and each banner's icon: the frame, or a grey square.
    const int left = kWidth / 2 - 150;
    // The resting centre is at 743 - 25 = 718, so the lower edge is at 718 - 45 = 673 and the left
    // edge at 512 - 150 = 362. The first icon is then read at (402, 713) and the second 90 lower,
    // at (402, 623).
    const int bottom = static_cast<int>(kTopSlotY - 25.0f) - 45;
    EXPECT_TRUE(near(pixel(left + 295, bottom + 85), bqtest::rgba(40, 160, 220)));
    EXPECT_TRUE(near(pixel(left + 295, bottom - 90 + 85), bqtest::rgba(40, 160, 220)));
    EXPECT_TRUE(near(pixel(left + 40, bottom + 40), bqtest::rgba(250, 200, 0)));
    EXPECT_TRUE(near(pixel(left + 40, bottom - 90 + 40), bqtest::rgba(166, 166, 166)));
    EXPECT_FALSE(near(pixel(left - 20, bottom + 40), bqtest::rgba(40, 160, 220))) << "nothing left of the banner";

    // Each leaves 2.998 s after it was earned, and the slots are free again.
    runSeconds(2.3f);
    // 0.6 + 2.3 = 2.9 s is just short of the end; the next 0.2 s goes past it.
    EXPECT_EQ(banners().size(), 2u);
    runSeconds(0.2f);
    EXPECT_TRUE(banners().empty());
    EXPECT_EQ(bannerCount(), 0);
    earn(kKingBanner);
    ASSERT_EQ(banners().size(), 1u);
    EXPECT_EQ(banners()[0]->getPosition(), Vec2(kWidth / 2.0f, kTopSlotY));
}

TEST_F(BQGameAchievementsBannerGLTest, TheDelayHoldsTheEntranceAndTheGlowFollows)
{
    earn(kKingBanner);
    ASSERT_EQ(banners().size(), 1u);
    BQAchievementBanner* banner = banners()[0];
    // The glow lies on the icon, the banner's child at (40, 40).
    engine::Node* glow = nullptr;
    // The icon is recognised by its place and by having a child of its own, which is the glow.
    for (engine::Node* child : banner->getChildren()) {
        if (child->getPosition() == Vec2(40.0f, 40.0f) && !child->getChildren().empty()) glow = child->getChildren().at(0);
    }
    ASSERT_NE(glow, nullptr);
    // 0.45 s is still inside the delay of 0.5 s, so nothing may have moved or appeared.
    runSeconds(0.45f);
    EXPECT_EQ(banner->getOpacity(), 0);
    EXPECT_NEAR(banner->getPositionY(), kTopSlotY, 0.01f);
    EXPECT_FALSE(glow->isVisible());
    // Now 0.75 s in all, or 0.25 s into the entrance: the glow has been visible for about 0.05 s.
    runSeconds(0.3f);
    EXPECT_EQ(banner->getOpacity(), 255);
    EXPECT_NEAR(banner->getPositionY(), kTopSlotY - 25.0f, 1.0f);
    // Shown 0.2 s after the entrance began, brightening towards 230.
    EXPECT_TRUE(glow->isVisible());
    EXPECT_GT(glow->getOpacity(), 77);
    runSeconds(0.4f);
    EXPECT_EQ(glow->getOpacity(), 0) << "faded out";
    // Lives 0.5 + 2.998 s: 1.15 s have passed.
    runSeconds(2.25f);
    EXPECT_EQ(banners().size(), 1u);
    runSeconds(0.2f);
    EXPECT_TRUE(banners().empty());
    EXPECT_EQ(bannerCount(), 0);
}

TEST_F(BQGameAchievementsBannerGLTest, ARestartDuringABannerFreesTheTopSlot)
{
    earn(kSellBanner);
    // One second is well within the banner's life, so the level is replaced while its slot is
    // still taken.
    runSeconds(1.0f);
    ASSERT_EQ(bannerCount(), 1);
    runScene("gameplay_scene");
    EXPECT_EQ(bannerCount(), 0);
    earn(kKingBanner);
    ASSERT_EQ(banners().size(), 1u);
    EXPECT_EQ(banners()[0]->getPosition(), Vec2(kWidth / 2.0f, kTopSlotY));
    // The first banner's own end, long after, frees nothing twice.
    runSeconds(4.0f);
    EXPECT_EQ(bannerCount(), 0);
}

TEST_F(BQGameAchievementsBannerGLTest, OutsideALevelOrWithoutTheFlagNoBannerShows)
{
    // The second argument asks for the banner. Without it the achievement is still earned and
    // reported, as the list at the end shows.
    BQGameAchievements::getInstance()->earn(kSellBanner, false);
    EXPECT_TRUE(banners().empty());
    runScene("map_scene");
    earn(kHeroicBanner);
    EXPECT_TRUE(banners().empty());
    EXPECT_EQ(bannerCount(), 0);
    EXPECT_EQ(BQBridgeGameServices::getInstance()->getReportedAchievements(), (std::vector<std::string>{kSellBanner, kHeroicBanner}));
}

} // namespace
