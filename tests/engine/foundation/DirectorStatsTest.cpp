/*
 * Runs whole frames through the Director singleton and checks the three statistics labels it
 * draws: their texts, rows, scale, draw order and lifetime. Each test starts a scene with
 * runScene, which also draws the switch frame, then sets the display flag and advances time by
 * fixed steps, so the half second that refreshes the FPS text ends at a known frame. Static
 * accessors on the fixture read the director's label pointers, and the last tests read pixels back
 * from the framebuffer. The label pointers stay null until a frame has run with the display on.
 */
#include "engine/foundation/Director.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/Image.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/LabelAtlas.h"
#include "tests/support/Frames.h"
#include "tests/support/GLTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class DirectorStatsTest : public bqtest::GLTest {
protected:
    void SetUp() override
    {
        // The base class goes first because attaching a view sets GL state and needs a current
        // context.
        bqtest::GLTest::SetUp();
        director = Director::getInstance();
        // The view covers the test's framebuffer one point to one pixel.
        view = new bqtest::RecordingGLView(Size(kWidth, kHeight));
        director->setOpenGLView(view);
        // The director has taken its own reference by now, so dropping this one leaves it as the
        // owner.
        view->release();
    }

    // A running scene, optionally with one 8 x 8 sprite; the switch frame (time step 0) has been drawn.
    void runScene(bool withSprite)
    {
        Scene* scene = Scene::create();
        // A failed ASSERT returns from this helper only; the calling test still carries on.
        ASSERT_NE(scene, nullptr);
        if (withSprite) {
            const std::vector<unsigned char> texels(8 * 8 * 4, 255);
            auto* image = new Image();
            // The buffer holds 8 * 8 texels of 4 bytes, 256 bytes in all, and has to agree with
            // the width and height passed here.
            ASSERT_TRUE(image->initWithRawData(texels.data(), int64_t(texels.size()), 8, 8, 8, false));
            Texture2D* texture = director->getTextureCache()->addImage(image, "white");
            image->release();
            Sprite* sprite = Sprite::createWithTexture(texture);
            ASSERT_NE(sprite, nullptr);
            sprite->setPosition(48, 48);
            scene->addChild(sprite);
        }
        director->runWithScene(scene);
        bqtest::runFrames(1, 1.0f / 60);
    }

    // Tests reach the director's fields through these functions because C++ friendship is not
    // inherited: access granted to the fixture would not extend to the classes TEST_F derives from
    // it.
    static LabelAtlas* fpsLabel(const Director* d) { return d->_FPSLabel; }
    static LabelAtlas* drawCallsLabel(const Director* d) { return d->_drawnBatchesLabel; }
    static LabelAtlas* verticesLabel(const Director* d) { return d->_drawnVerticesLabel; }
    static bool labelsNeedCreating(const Director* d) { return d->_statsLabelsNeedCreating; }
    // The flag takes effect in the next loop, so a test has to run one more frame to see the
    // reset.
    static void requestRestart(Director* d) { d->_restartDirectorInNextLoop = true; }

    // Dereferences all three labels, so a frame must have been drawn with the display on.
    std::vector<std::string> texts() const
    {
        return {fpsLabel(director)->getString(), drawCallsLabel(director)->getString(),
                verticesLabel(director)->getString()};
    }

    void expectLayout(float spacing, float scale) const
    {
        // The order is the row order from the bottom: with a spacing of 22 the labels sit at y =
        // 0, 22 and 44.
        const LabelAtlas* labels[] = {fpsLabel(director), drawCallsLabel(director), verticesLabel(director)};
        for (int row = 0; row < 3; ++row) {
            SCOPED_TRACE(row);
            ASSERT_NE(labels[row], nullptr);
            EXPECT_FLOAT_EQ(labels[row]->getPosition().x, 0.0f);
            EXPECT_FLOAT_EQ(labels[row]->getPosition().y, spacing * float(row));
            EXPECT_FLOAT_EQ(labels[row]->getScale(), scale);
            EXPECT_EQ(labels[row]->getTexture(), director->getTextureCache()->getTextureForKey("/en_fps_images"));
        }
    }

    static std::string formatted(const char* format, uint64_t value)
    {
        char text[64];
        // The cast gives %lu the argument type it requires. With "GL calls:%6lu" a value of 1 is
        // padded by five spaces.
        std::snprintf(text, sizeof(text), format, static_cast<unsigned long>(value));
        return text;
    }

    Director* director = nullptr;
    // Not owned here: the pointer is good only while the director keeps the view attached.
    bqtest::RecordingGLView* view = nullptr;
};

TEST_F(DirectorStatsTest, LabelsStartWithTheirTextsInRowsAboveTheOrigin)
{
    runScene(false);
    EXPECT_EQ(fpsLabel(director), nullptr);
    director->setDisplayStats(true);
    bqtest::runFrames(1, 0.1f);

    ASSERT_NE(fpsLabel(director), nullptr);
    EXPECT_EQ(texts(), (std::vector<std::string>{"00.0", "000", "00000"}));
    expectLayout(22.0f, 1.0f);
    // Twelve pixels per letter, whatever the content scale.
    EXPECT_FLOAT_EQ(fpsLabel(director)->getContentSize().width, 48.0f);
    EXPECT_FLOAT_EQ(fpsLabel(director)->getContentSize().height, 32.0f);
}

TEST_F(DirectorStatsTest, FpsLabelShowsRateAndSecondsPerFrameAfterHalfASecond)
{
    runScene(false);
    director->setDisplayStats(true);
    // This adds up to 0.4 s, short of the half second, so the initial text must still be there.
    bqtest::runFrames(2, 0.2f);
    EXPECT_EQ(fpsLabel(director)->getString(), "00.0");

    // 3 frames in 0.6 s; seconds per frame after two frames of 0.2 s: 0.02, then 0.038.
    bqtest::runFrames(1, 0.2f);
    // The rate is 3 / 0.6 = 5.0. The second figure is 0.9 * 0.02 + 0.1 * 0.2 = 0.038; a third step
    // of the same kind would give 0.0542, so the last frame is not in it yet.
    EXPECT_EQ(fpsLabel(director)->getString(), "5.0 / 0.038");

    // The count starts again: one more frame is not enough.
    bqtest::runFrames(1, 0.2f);
    EXPECT_EQ(fpsLabel(director)->getString(), "5.0 / 0.038");
}

TEST_F(DirectorStatsTest, CountLabelsShowTheRenderersCountsOfTheScene)
{
    runScene(true);
    // Starting at -1 lets the checks for more than zero also catch a listener that was never
    // called, before the values are cast to unsigned.
    int64_t calls = -1;
    int64_t vertices = -1;
    director->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_VISIT, [&](EventCustom*) {
        calls = director->getRenderer()->getDrawnBatches();
        vertices = director->getRenderer()->getDrawnVertices();
    });
    director->setDisplayStats(true);
    bqtest::runFrames(1, 0.1f);

    ASSERT_GT(calls, 0);
    ASSERT_GT(vertices, 0);
    EXPECT_EQ(drawCallsLabel(director)->getString(), formatted("GL calls:%6lu", uint64_t(calls)));
    EXPECT_EQ(verticesLabel(director)->getString(), formatted("GL verts:%6lu", uint64_t(vertices)));
    EXPECT_EQ(drawCallsLabel(director)->getString(), "GL calls:     1");
}

TEST_F(DirectorStatsTest, ContentScaleChangeRemakesTheLabelsWithTheirTexts)
{
    runScene(true);
    director->setDisplayStats(true);
    // Three frames make 0.6 s, enough for the FPS text to leave its initial value; otherwise the
    // comparison below could not tell kept texts from fresh ones.
    bqtest::runFrames(3, 0.2f);
    const std::vector<std::string> before = texts();
    ASSERT_NE(before[0], "00.0");
    ASSERT_NE(before[1], "000");

    director->setContentScaleFactor(2.0f);
    // Only 0.1 s passes, so the FPS text is not due for a refresh and has to equal the earlier
    // one.
    bqtest::runFrames(1, 0.1f);
    EXPECT_FALSE(labelsNeedCreating(director));
    EXPECT_EQ(texts(), before);
    // spacing = (int)(22 / 2); the labels are drawn at half scale to stay one pixel per glyph pixel.
    expectLayout(11.0f, 0.5f);
}

TEST_F(DirectorStatsTest, ResetReleasesTheLabelsAndTheNextFrameMakesThemAgain)
{
    runScene(false);
    director->setDisplayStats(true);
    bqtest::runFrames(1, 0.1f);
    LabelAtlas* old = fpsLabel(director);
    ASSERT_NE(old, nullptr);
    // The extra reference keeps the label alive through the reset, so that its count can still be
    // read.
    old->retain();

    requestRestart(director);
    bqtest::runFrames(1, 0.1f);
    // Only the test's own reference is left, which shows that the director and the other holders
    // let go.
    EXPECT_EQ(old->getReferenceCount(), 1u);
    old->release();
    EXPECT_EQ(fpsLabel(director), nullptr);
    EXPECT_EQ(drawCallsLabel(director), nullptr);
    EXPECT_EQ(verticesLabel(director), nullptr);
    EXPECT_TRUE(labelsNeedCreating(director));

    director->runWithScene(Scene::create());
    // The display is not switched on again, so the setting itself has to survive the reset.
    bqtest::runFrames(1, 0.1f);
    EXPECT_NE(fpsLabel(director), nullptr);
    EXPECT_EQ(fpsLabel(director)->getString(), "00.0");
}

TEST_F(DirectorStatsTest, LabelsDrawVerticesThenDrawCallsThenFps)
{
    runScene(false);
    director->setDisplayStats(true);
    bqtest::runFrames(1, 0.1f);

    // Solid cells and one colour per label, so the overlapping rows show which label was drawn last.
    const std::vector<unsigned char> texels(996 * 32 * 4, 255);
    auto* image = new Image();
    // At 12 pixels per letter, a width of 996 holds 83 glyph cells.
    ASSERT_TRUE(image->initWithRawData(texels.data(), int64_t(texels.size()), 996, 32, 8, false));
    Texture2D* solid = director->getTextureCache()->addImage(image, "solid");
    image->release();
    const std::pair<LabelAtlas*, RGBByteColor> labels[] = {{fpsLabel(director), RGBByteColor(255, 0, 0)},
                                                           {drawCallsLabel(director), RGBByteColor(0, 255, 0)},
                                                           {verticesLabel(director), RGBByteColor(0, 0, 255)}};
    for (const auto& entry : labels) {
        entry.first->setTexture(solid);
        entry.first->setColor(entry.second);
        entry.first->setString(entry.first->getString());
    }
    bqtest::runFrames(1, 0.1f);

    // The labels cover y = 0-31, 22-53 and 44-75, and x = 2 lies in the first letter of each. The
    // texels are opaque, so in an overlap the label drawn last hides the other.
    EXPECT_EQ(pixel(2, 10), bqtest::rgba(255, 0, 0));
    // Rows 22-31: the FPS label over the draw-calls label; rows 44-53: the draw-calls label over the vertices.
    EXPECT_EQ(pixel(2, 27), bqtest::rgba(255, 0, 0));
    EXPECT_EQ(pixel(2, 40), bqtest::rgba(0, 255, 0));
    EXPECT_EQ(pixel(2, 50), bqtest::rgba(0, 255, 0));
    EXPECT_EQ(pixel(2, 60), bqtest::rgba(0, 0, 255));
}

class DirectorStatsDrawTest : public DirectorStatsTest, public ::testing::WithParamInterface<bool> {
protected:
    // Pixels of the bottom-left 48 x 32 region that differ from the background in the top-right corner.
    int inkPixels()
    {
        // Nothing is drawn in the top-right corner, as the scene is empty and the labels start at
        // the bottom left.
        const uint32_t background = pixel(kWidth - 1, kHeight - 1);
        int ink = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 48; ++x) ink += pixel(x, y) != background ? 1 : 0;
        }
        return ink;
    }
};

TEST_P(DirectorStatsDrawTest, LabelsDrawNearTheOriginOnlyWhenShown)
{
    runScene(false);
    director->setDisplayStats(GetParam());
    // 0.2 s is too short to refresh the FPS text, so it is still "00.0", whose 48 x 32 pixels are
    // the region counted.
    bqtest::runFrames(2, 0.1f);
    if (GetParam()) {
        EXPECT_GT(inkPixels(), 50);
    } else {
        EXPECT_EQ(inkPixels(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(StatsOnAndOff, DirectorStatsDrawTest, ::testing::Bool());

} // namespace engine
