// The loading door: the leaves' travel, rebound and timing, the tip kept from the closing door for the
// opening one, the eyes mask, the music, the touches it keeps from the scene and the narrow screens' copies.
#include "game/map/BQLoadingLayer.h"

#include "engine/scene/Sprite.h"
#include "engine/ui/Label.h"
#include "game/app/BQLocalization.h"
#include "game/map/BQLoadingScene.h"
#include "game/progress/BQGameCampaign.h"
#include "tests/game/map/MapGLTest.h"

#include <gtest/gtest.h>

namespace {

using engine::Vec2;

// The children of the node that show the frame.
std::vector<engine::Sprite*> childrenOfFrame(engine::Node* node, const char* frame)
{
    // Compares frame objects from the cache. A name the cache does not hold gives an empty list,
    // just as when no child shows it.
    engine::SpriteFrame* wanted = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    std::vector<engine::Sprite*> found;
    for (engine::Node* child : node->getChildren()) {
        auto* sprite = dynamic_cast<engine::Sprite*>(child);
        if (sprite != nullptr && wanted != nullptr && sprite->getSpriteFrame() == wanted) found.push_back(sprite);
    }
    return found;
}

// The tip lies two levels down, so each child of the bottom door is asked for a node named "tip".
// The result is empty when none has a label of that name.
std::string tipOf(BQLoadingLayer* door)
{
    for (engine::Node* child : door->getBottomDoor()->getChildren()) {
        if (auto* tip = dynamic_cast<engine::Label*>(child->getChildByName("tip"))) return tip->getString();
    }
    return "";
}

class BQLoadingLayerGLTest : public bqtest::MapGLTest {
protected:
    void SetUp() override
    {
        bqtest::MapGLTest::SetUp();
        std::string strings;
        // The door picks one of twelve tips, so each gets a text that tells its number: tip 7
        // reads "Tip number 7". Whichever is picked can then be checked against the campaign's
        // index.
        for (int tip = 1; tip <= 12; ++tip) {
            strings += "\"TIP_" + std::to_string(tip) + "\" = \"Tip number " + std::to_string(tip) + "\";\n";
        }
        writeAsset("Localized_en", strings);
        BQLocalization::loadStrings("Localized_en");
    }
};

// The leaves close by 0.36 s, spring 20 apart by 0.46 s and are shut again by 0.56 s, when the
// next scene is asked for. The steps lead to 0.362, 0.462, 0.548 and 0.568 s. Shut, the leaves are
// centred 192 above and below the middle: 576 and 192 on a screen 768 high.
TEST_F(BQLoadingLayerGLTest, TheClosingDoorShutsWithItsReboundAndReplacesTheSceneAtTheEnd)
{
    BQMapScene* map = runMap();
    listenBehind();
    const engine::ValueMap params{{"level", engine::Value(1)}, {"openDoor", engine::Value(true)}};
    // The map may have stopped music before, so only the increase is checked.
    const int stopsBefore = sounds->musicStops;
    BQLoadingLayer* door = BQLoadingLayer::create(BQLoadingScene::kMap, BQLoadingScene::kLevel, params, true, true);
    ASSERT_NE(door, nullptr);
    map->addChild(door, 10);
    EXPECT_EQ(sounds->musicStops, stopsBefore + 1);
    ASSERT_FALSE(sounds->played.empty());
    EXPECT_EQ(sounds->played.back(), "map_gate_close");
    const int tip = BQGameCampaign::getInstance()->getLoadingTipIndex();
    EXPECT_GE(tip, 1);
    EXPECT_LE(tip, 12);
    EXPECT_EQ(tipOf(door), "Tip number " + std::to_string(tip));
    EXPECT_TRUE(childrenOfFrame(door->getTopDoor(), "loading_door_skull_eyes_mask.png").empty()) << "only opening";
    EXPECT_EQ(childrenOfFrame(door->getTopDoor(), "loading_door_skull_eyes_front.png").size(), 1u);
    // The shut place, 576, plus another 384 gives 960; the bottom leaf mirrors it at -192.
    EXPECT_FLOAT_EQ(door->getTopDoor()->getPositionY(), 384.0f + 192.0f + 384.0f) << "starts off the screen";
    EXPECT_FLOAT_EQ(door->getBottomDoor()->getPositionY(), 384.0f - 192.0f - 384.0f);
    EXPECT_TRUE(door->getBottomDoor()->isFlippedY());
    EXPECT_TRUE(childrenOfFrame(door->getTopDoor(), "loading_door.png").empty()) << "no copies on a 4:3 screen";

    bqtest::tapScreenPoint(Vec2(100, 100));
    EXPECT_EQ(touchesBehind, 0) << "nothing below takes a touch";
    // Steps of a millisecond: each place is checked 2 ms after its time.
    bqtest::stepSeconds(0.362f);
    EXPECT_NEAR(door->getTopDoor()->getPositionY(), 576.0f, 1.0f);
    EXPECT_NEAR(door->getBottomDoor()->getPositionY(), 192.0f, 1.0f);
    bqtest::stepSeconds(0.1f);
    EXPECT_NEAR(door->getTopDoor()->getPositionY(), 596.0f, 1.0f) << "the rebound";
    EXPECT_NEAR(door->getBottomDoor()->getPositionY(), 172.0f, 1.0f);
    bqtest::stepSeconds(0.086f);
    EXPECT_FALSE(engine::Director::getInstance()->hasPendingScene()) << "not before 0.56 s";
    bqtest::stepSeconds(0.02f);
    EXPECT_NEAR(door->getTopDoor()->getPositionY(), 576.0f, 0.5f);
    ASSERT_TRUE(engine::Director::getInstance()->hasPendingScene());
    // The director changes scenes at its next frame, and a frame of no length makes the change
    // without moving any action on. The door belongs to the replaced scene, so it is not read
    // after this.
    bqtest::runFrames(1, 0.0f);
    auto* loading = dynamic_cast<BQLoadingScene*>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->getOrigin(), BQLoadingScene::kMap);
    EXPECT_EQ(loading->getTarget(), BQLoadingScene::kLevel);
    EXPECT_TRUE(bqtest::sameMap(loading->getParams(), params));
}

TEST_F(BQLoadingLayerGLTest, TheOpeningDoorShowsTheClosingOnesTipAndIsGoneAfterAThirdOfASecond)
{
    BQMapScene* map = runMap();
    listenBehind();
    BQLoadingLayer* closing =
        BQLoadingLayer::create(BQLoadingScene::kMap, BQLoadingScene::kMainScreen, {}, true, false);
    ASSERT_NE(closing, nullptr);
    // Kept as a string because the closing door is never added to a scene and its pointer should
    // not be used once frames have run.
    const std::string tip = tipOf(closing);
    ASSERT_FALSE(tip.empty());
    // Read after the closing door is made, so that door cannot add to the count.
    const int stopsBefore = sounds->musicStops;
    BQLoadingLayer* opening = BQLoadingLayer::create(BQLoadingScene::kNone, BQLoadingScene::kNone, {}, false, true);
    ASSERT_NE(opening, nullptr);
    // The door removes itself when it is open, and this reference lets its missing parent be
    // checked afterwards.
    opening->retain();
    map->addChild(opening, 10);
    EXPECT_EQ(tipOf(opening), tip);
    EXPECT_EQ(sounds->musicStops, stopsBefore + 1) << "the music stops when opening too";
    EXPECT_EQ(childrenOfFrame(opening->getTopDoor(), "loading_door_skull_eyes_mask.png").size(), 1u);
    bqtest::tapScreenPoint(Vec2(512, 384));
    EXPECT_EQ(touchesBehind, 0);
    const size_t played = sounds->played.size();
    bqtest::stepSeconds(0.09f);
    EXPECT_EQ(sounds->played.size(), played);
    bqtest::stepSeconds(0.02f);
    ASSERT_EQ(sounds->played.size(), played + 1);
    EXPECT_EQ(sounds->played.back(), "map_gate_open");
    bqtest::stepSeconds(0.252f);
    EXPECT_NEAR(opening->getTopDoor()->getPositionY(), 576.0f + 384.0f, 1.0f);
    EXPECT_EQ(opening->getParent(), map) << "still there at 0.36 s";
    bqtest::stepSeconds(0.018f);
    EXPECT_EQ(opening->getParent(), nullptr);
    EXPECT_FALSE(engine::Director::getInstance()->hasPendingScene()) << "opening never changes the scene";
    opening->release();
}

// The middle is (384, 512), so the shut leaves stand at 704 and 320. Each copy is centred one leaf
// height beyond its leaf: for a leaf 384 high, at 576 in the top one's coordinates and at -192 in
// the bottom one's. The door is never added to the map, so these are the places create gives.
TEST_F(BQLoadingLayerGLTest, OnAScreenNarrowerThanFourByThreeEachLeafHasItsCopy)
{
    runMap(engine::Size(768, 1024));
    BQLoadingLayer* door = BQLoadingLayer::create(BQLoadingScene::kNone, BQLoadingScene::kNone, {}, false, false);
    ASSERT_NE(door, nullptr);
    const engine::Size leaf = door->getTopDoor()->getContentSize();
    const std::vector<engine::Sprite*> above = childrenOfFrame(door->getTopDoor(), "loading_door.png");
    const std::vector<engine::Sprite*> below = childrenOfFrame(door->getBottomDoor(), "loading_door.png");
    ASSERT_EQ(above.size(), 1u);
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(above[0]->getPosition(), Vec2(leaf.width / 2.0f, leaf.height * 1.5f));
    EXPECT_EQ(below[0]->getPosition(), Vec2(leaf.width / 2.0f, -leaf.height / 2.0f));
    // The bottom copy is flipped like the leaf it extends, the top one is not.
    EXPECT_TRUE(below[0]->isFlippedY());
    EXPECT_FALSE(above[0]->isFlippedY());
    EXPECT_EQ(door->getTopDoor()->getPosition(), Vec2(384, 512 + 192));
    EXPECT_EQ(door->getBottomDoor()->getPosition(), Vec2(384, 512 - 192));
}

} // namespace
