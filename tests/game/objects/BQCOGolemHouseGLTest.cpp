/*
 * Tests a house that stands among the entities and turns into a decal when playOnce is called. The
 * call itself moves it to the decals layer, swaps its frame and hides it; a timed action shows it
 * again later. The bench supplies the two sprite frames, which must be in the cache before a house
 * is placed.
 */
#include "game/objects/BQCOGolemHouse.h"

#include "engine/scene/SpriteFrameCache.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQLayerEntities.h"
#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

using engine::Value;
using engine::Vec2;

namespace {

class BQCOGolemHouseGLTest : public bqtest::ObjectBench {
protected:
    void SetUp() override
    {
        ObjectBench::SetUp();
        // The sheet has to be written before the cache can load it, and the base SetUp comes
        // before both.
        writeSheet("golem_bench.plist", "golem_bench.png",
                   {{"golem_house_0001.png", 16, 16, 0x806040FF}, {"golem_house_decal.png", 16, 8, 0x403020FF}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("golem_bench.plist");
    }
};

TEST_F(BQCOGolemHouseGLTest, AStandingHouseBecomesADecalShownAfterItsGolemLeft)
{
    BQCommonObject* house = place({{"key", Value("golem_house")}}, Vec2(300, 420));
    ASSERT_NE(dynamic_cast<BQCOGolemHouse*>(house), nullptr);
    EXPECT_EQ(house->getSpriteFrame(), frame("golem_house_0001.png"));
    EXPECT_EQ(house->getParent(), scene()->getEntitiesLayer());
    EXPECT_TRUE(isListener(house));
    stepFrames(3);

    // No step runs between this call and the checks below, so the new parent, frame and hidden
    // state must all be in place when it returns.
    EXPECT_FLOAT_EQ(house->playOnce({}), 0.0f);
    EXPECT_EQ(house->getParent(), scene()->getDecalsLayer());
    EXPECT_EQ(house->getPosition(), Vec2(300, 420));
    EXPECT_FALSE(house->isVisible());
    EXPECT_FALSE(isListener(house)) << "a decal hears of no removals";
    EXPECT_EQ(house->getSpriteFrame(), frame("golem_house_decal.png"));
    // 1.667 s are about 100 frames, so 99 steps stop just short. The 1 to 3 further steps allowed
    // below put the reappearance at step 100 to 102.
    stepFrames(99);
    EXPECT_FALSE(house->isVisible()) << "hidden for 1.667 s";
    // An action's first step takes no time.
    const int more = stepUntil([&] { return house->isVisible(); }, 10);
    EXPECT_GE(more, 1);
    EXPECT_LE(more, 3);
    EXPECT_EQ(house->getSpriteFrame(), frame("golem_house_decal.png"));
    EXPECT_EQ(house->getParent(), scene()->getDecalsLayer());
}

} // namespace
