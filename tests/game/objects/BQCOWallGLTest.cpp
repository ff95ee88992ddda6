/*
 * Builds the wall on the bench and compares its sprites one by one with a list of frames and
 * places written out here. Each test first loads a sheet holding just the frames it wants, since
 * the wall takes its frames from the cache by name as it is built. Loading them after placing it
 * would be too late.
 */
#include "game/objects/BQCOWall.h"

#include "engine/scene/SpriteFrameCache.h"
#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::Vec2;

namespace {

class BQCOWallGLTest : public bqtest::ObjectBench {
protected:
    void loadWallFrames(const std::vector<std::string>& names)
    {
        std::vector<bqtest::SheetFrame> frames;
        for (const std::string& name : names) frames.push_back({name, 8, 8, 0x808080FF});
        writeSheet("wall_bench.plist", "wall_bench.png", frames);
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("wall_bench.plist");
    }
};

TEST_F(BQCOWallGLTest, TwentyNineSpritesInTheirOrderAndPlaces)
{
    loadWallFrames({"Stage16_wall_tile.png", "Stage16_flag.png", "Stage16_circular_balcony.png"});
    BQCommonObject* wall = place({{"key", Value("wall")}});
    ASSERT_NE(dynamic_cast<BQCOWall*>(wall), nullptr);
    struct Expected {
        std::string frame;
        Vec2 position;
    };
    // In the order the wall adds them: 4 side tiles, 4 flags, 20 column tiles and the balcony, 29
    // in all.
    std::vector<Expected> expected;
    for (float y : {-242.0f, -295.0f, -530.0f, -583.0f}) expected.push_back({"Stage16_wall_tile.png", Vec2(19, y)});
    for (float y : {-70.0f, -140.0f, -660.0f, -730.0f}) expected.push_back({"Stage16_flag.png", Vec2(84, y)});
    // Column tiles hang 53 points apart, from 0 down to -53 * 19 = -1007.
    for (int tile = 0; tile < 20; ++tile) expected.push_back({"Stage16_wall_tile.png", Vec2(0, -53.0f * tile)});
    expected.push_back({"Stage16_circular_balcony.png", Vec2(60, -365)});
    std::vector<engine::Node*> children;
    for (engine::Node* child : wall->getChildren()) {
        if (dynamic_cast<engine::Sprite*>(child) != nullptr) children.push_back(child);
    }
    ASSERT_EQ(children.size(), 29u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        auto* sprite = dynamic_cast<engine::Sprite*>(children.at(i));
        ASSERT_NE(sprite, nullptr) << i;
        EXPECT_EQ(sprite->getSpriteFrame(), frame(expected[i].frame)) << i;
        EXPECT_EQ(sprite->getPosition(), expected[i].position) << i;
        // With the z orders equal, the order of the children decides what is drawn over what.
        EXPECT_EQ(sprite->getLocalZOrder(), 0) << i;
    }
    EXPECT_EQ(children.at(28)->getPositionY(), -365.0f) << "the balcony comes last, over the column";
}

TEST_F(BQCOWallGLTest, AFrameTheCacheLacksAddsNoSprite)
{
    loadWallFrames({"Stage16_wall_tile.png"});
    BQCommonObject* wall = place({{"key", Value("wall")}});
    ASSERT_NE(wall, nullptr);
    int sprites = 0;
    for (engine::Node* child : wall->getChildren()) sprites += dynamic_cast<engine::Sprite*>(child) != nullptr ? 1 : 0;
    // 4 at the side and 20 in the column; the 4 flags and the balcony are left out.
    EXPECT_EQ(sprites, 24) << "the tiles alone";
}

} // namespace
