// The map's weather on a running stage: the shadows' crossings and pauses, the still clouds of the settings and
// the four wisp streams with their first passes and loops.
#include "game/map/BQMapCloudLayer.h"

#include "engine/scene/Sprite.h"
#include "tests/game/map/MapGLTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Long stretches in frames of the game's own length: a millisecond's float steps drift over a minute.
void stepFrames(float seconds)
{
    const int frames = static_cast<int>(seconds * 60.0f + 0.5f);
    for (int frame = 0; frame < frames; ++frame) engine::Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
}

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

class BQMapCloudLayerGLTest : public bqtest::MapGLTest {
protected:
    void SetUp() override
    {
        bqtest::MapGLTest::SetUp();
        writeSheet("weather.plist", "weather.png",
                   {{"cloud_shadow.png", 30, 20}, {"cloud_effect.png", 36, 12}, {"still.png", 22, 11}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("weather.plist");
        const auto cloud = [](ValueMap fields) { return Value(fields); };
        // The second entry lacks its scale, the third its frame: both are skipped.
        const ValueVector clouds{
            cloud({{"frame", Value("still.png")}, {"position", bqtest::point(260, 1500)},
                   {"scale", Value(ValueMap{{"x", Value(1.3f)}, {"y", Value(0.8f)}})}}),
            cloud({{"frame", Value("still.png")}, {"position", bqtest::point(900, 1500)}}),
            cloud({{"position", bqtest::point(900, 1500)}, {"scale", Value(ValueMap{{"x", Value(1)}, {"y", Value(1)}})}})};
        writeAssetPlist("metagame_settings.plist", {{"map", Value(ValueMap{{"clouds", Value(clouds)}})}});
    }

    // The layer, entered on the running stage.
    BQMapCloudLayer* enterLayer()
    {
        engine::Scene* stage = bqtest::runStage();
        BQMapCloudLayer* layer = BQMapCloudLayer::create();
        EXPECT_NE(layer, nullptr);
        // The stage runs: the layer's entry, with its weather, comes with this.
        stage->addChild(layer);
        return layer;
    }

    // The layer's wisps, by the frame they show.
    static std::vector<engine::Sprite*> spritesOf(engine::Node* layer, const char* frame)
    {
        std::vector<engine::Sprite*> found;
        engine::SpriteFrame* wanted = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
        for (engine::Node* child : layer->getChildren()) {
            auto* sprite = dynamic_cast<engine::Sprite*>(child);
            if (sprite != nullptr && sprite->getSpriteFrame() == wanted) found.push_back(sprite);
        }
        return found;
    }

    static engine::Sprite* wispAt(const std::vector<engine::Sprite*>& wisps, const Vec2& start)
    {
        for (engine::Sprite* wisp : wisps) {
            if (wisp->getPosition().distance(start) < 0.01f) return wisp;
        }
        return nullptr;
    }
};

TEST_F(BQMapCloudLayerGLTest, TheShadowsCrossTheMapInSeventySecondsThenPauseFifteenToThirtyBeforeTheNextCrossing)
{
    BQMapCloudLayer* layer = enterLayer();
    engine::Node* shadows = layer->getShadowsNode();
    ASSERT_NE(shadows, nullptr);
    EXPECT_EQ(layer->getChildren().front(), shadows) << "drawn under everything else";
    EXPECT_EQ(shadows->getChildrenCount(), 16u);
    EXPECT_EQ(shadows->getChildren().at(5)->getPosition(), Vec2(-873, 695));
    EXPECT_FLOAT_EQ(shadows->getChildren().at(5)->getScale(), 1.0f);
    EXPECT_EQ(shadows->getChildren().at(15)->getPosition(), Vec2(-1910, 1010));
    EXPECT_EQ(shadows->getPosition(), Vec2(382, 1676));
    stepFrames(35.0f);
    EXPECT_NEAR(shadows->getPositionX(), (382.0f + 3370.0f) / 2.0f, 1.0f) << "a straight line at even speed";
    EXPECT_NEAR(shadows->getPositionY(), (1676.0f - 2349.0f) / 2.0f, 1.0f);
    stepFrames(35.1f);
    EXPECT_NEAR(shadows->getPositionX(), 3370.0f, 0.01f);
    EXPECT_NEAR(shadows->getPositionY(), -2349.0f, 0.01f);
    stepFrames(14.8f);
    EXPECT_NEAR(shadows->getPositionX(), 3370.0f, 0.01f) << "at least 15 s of pause";
    // The next crossing starts at the pause's end, from the start again.
    float pause = -1.0f;
    for (int frame = 0; frame <= 16 * 60 && pause < 0.0f; ++frame) {
        stepFrames(1.0f / 60.0f);
        if (shadows->getPositionX() < 3000.0f) pause = 14.9f + (frame + 1) / 60.0f;
    }
    ASSERT_GT(pause, 0.0f) << "a crossing again within 30 s";
    EXPECT_GE(pause, 15.0f);
    EXPECT_LT(pause, 30.0f);
    EXPECT_NEAR(shadows->getPositionX(), 382.0f, 1.0f);
    EXPECT_NEAR(shadows->getPositionY(), 1676.0f, 1.0f);
}

TEST_F(BQMapCloudLayerGLTest, CompleteStillCloudsStandScaledAndIncompleteOnesAreSkippedWithAnError)
{
    bqtest::CaptureStdout capture;
    BQMapCloudLayer* layer = enterLayer();
    const std::string log = capture.finish();
    const std::vector<engine::Sprite*> still = spritesOf(layer, "still.png");
    ASSERT_EQ(still.size(), 1u);
    EXPECT_EQ(still[0]->getPosition(), Vec2(260, 1500));
    EXPECT_FLOAT_EQ(still[0]->getScaleX(), 1.3f);
    EXPECT_FLOAT_EQ(still[0]->getScaleY(), 0.8f);
    const std::string error = "ERROR: BQMapCloudLayer: a \"clouds\" entry lacks";
    const std::size_t first = log.find(error);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find(error, first + 1), std::string::npos) << "both incomplete entries: " << log;
    stepFrames(5.0f);
    EXPECT_EQ(still[0]->getPosition(), Vec2(260, 1500)) << "still clouds do not move";
}

TEST_F(BQMapCloudLayerGLTest, TheWispStreamsMakeTheirFirstPassesThenLoopFromTheirRestartPoints)
{
    BQMapCloudLayer* layer = enterLayer();
    const std::vector<engine::Sprite*> wisps = spritesOf(layer, "cloud_effect.png");
    ASSERT_EQ(wisps.size(), 26u);
    engine::Sprite* top0 = wispAt(wisps, Vec2(2000, 1667));
    engine::Sprite* top3 = wispAt(wisps, Vec2(800, 1667));
    engine::Sprite* left0 = wispAt(wisps, Vec2(-10, 1837));
    engine::Sprite* right4 = wispAt(wisps, Vec2(2670, 237));
    engine::Sprite* bottom7 = wispAt(wisps, Vec2(-800, 0));
    for (engine::Sprite* wisp : {top0, top3, left0, right4, bottom7}) ASSERT_NE(wisp, nullptr);
    EXPECT_FLOAT_EQ(left0->getRotation(), -90.0f);
    EXPECT_FLOAT_EQ(right4->getRotation(), -90.0f);
    EXPECT_FLOAT_EQ(top3->getRotation(), 0.0f);
    // The bottom stream's last wisp starts past the end: at the end at once, then on from the restart point.
    stepFrames(2.0f / 60.0f);
    EXPECT_NEAR(bottom7->getPositionX(), 2000.0f, 3.0f);
    EXPECT_FLOAT_EQ(bottom7->getPositionY(), 0.0f);
    stepFrames(7.5f - 2.0f / 60.0f);
    EXPECT_NEAR(top3->getPositionX(), 200.0f, 1.5f) << "80 points a second";
    EXPECT_NEAR(top0->getPositionX(), 1400.0f, 1.5f);
    EXPECT_NEAR(bottom7->getPositionX(), 1400.0f, 3.0f);
    stepFrames(7.5f - 2.0f / 60.0f);
    EXPECT_NEAR(top3->getPositionX(), -400.0f + 160.0f / 60.0f, 1.5f) << "the end after 15 s";
    stepFrames(15.0f + 2.0f / 60.0f);
    EXPECT_NEAR(top3->getPositionX(), 800.0f, 3.0f) << "looping from 2000 in 30 s";
    EXPECT_FLOAT_EQ(top3->getPositionY(), 1667.0f);
    // The left stream's first wisp covers 2237 points in 2237 x 18 / 1637 s, then loops them in 28 s.
    const float first = 2237.0f * 18.0f / 1637.0f;
    EXPECT_NEAR(left0->getPositionY(), 1837.0f - 2237.0f * (30.0f - first) / 28.0f, 3.0f);
    EXPECT_FLOAT_EQ(left0->getPositionX(), -10.0f);
}

} // namespace
