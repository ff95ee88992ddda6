// The large cloud of the clouds transition, with its frame and without it.
#include "game/map/BQCloudScaled.h"

#include "engine/scene/SpriteFrameCache.h"
#include "tests/game/map/MapGLTest.h"

#include <gtest/gtest.h>

namespace {

using BQCloudScaledGLTest = bqtest::MapGLTest;

// The order matters: the first cloud is made before the sheet is in the frame cache, the second
// after it, and both must be scaled by 1.5. The content size leaves the scale out: the second
// cloud reports 320 x 160 though it is drawn 480 x 240.
TEST_F(BQCloudScaledGLTest, TheCloudShowsItsFrameAtOneAndAHalfAndStaysEmptyWithoutIt)
{
    BQCloudScaled* empty = BQCloudScaled::create();
    ASSERT_NE(empty, nullptr) << "made without its frame";
    EXPECT_FLOAT_EQ(empty->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(empty->getScaleY(), 1.5f);
    EXPECT_FLOAT_EQ(empty->getContentSize().width, 0.0f);
    EXPECT_FLOAT_EQ(empty->getContentSize().height, 0.0f);

    writeSheet("clouds.plist", "clouds.png", {{"NubeGrande.png", 320, 160}});
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("clouds.plist");
    // A new cloud is made here because the frame is looked for at creation; the empty one is not
    // expected to pick it up.
    BQCloudScaled* cloud = BQCloudScaled::create();
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->getSpriteFrame(), engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("NubeGrande.png"));
    EXPECT_FLOAT_EQ(cloud->getContentSize().width, 320.0f);
    EXPECT_FLOAT_EQ(cloud->getContentSize().height, 160.0f);
    EXPECT_FLOAT_EQ(cloud->getScale(), 1.5f);
}

} // namespace
