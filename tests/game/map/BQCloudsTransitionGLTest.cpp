// The clouds that burst open over the map on arrival from the title: the pieces' places and paths, and nothing
// of them left to see after 1.1 s.
#include "game/map/BQCloudsTransition.h"

#include "game/map/BQCloudGroup.h"
#include "game/map/BQCloudScaled.h"
#include "game/map/BQMapCloudLayer.h"
#include "game/map/BQMapScene.h"
#include "tests/game/map/MapGLTest.h"

#include <gtest/gtest.h>

namespace {

using engine::Vec2;

// Loads the large cloud's frame before a test makes its transition or map; without it the large
// clouds would have no size.
class BQCloudsTransitionGLTest : public bqtest::MapGLTest {
protected:
    void SetUp() override
    {
        bqtest::MapGLTest::SetUp();
        writeSheet("clouds.plist", "clouds.png", {{"NubeGrande.png", 320, 160}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("clouds.plist");
    }

    // The transition's pieces that still show something.
    static int visiblePieces(engine::Node* transition)
    {
        // Counts only current children, so a piece that removed itself and one that faded to
        // nothing are equally gone. The pieces end in both ways.
        int visible = 0;
        for (engine::Node* piece : transition->getChildren()) {
            if (piece->isVisible() && piece->getDisplayedOpacity() > 0) ++visible;
        }
        return visible;
    }
};

// The steps add up to four moments, each about 2 ms from a boundary except the third: 0.199 s
// before the wait ends, 0.502 s after the passing clouds' first leg (0.2 + 0.3), 0.942 s after the
// fourth piece's growth, and 1.102 s after the last fade. Changing one step moves all the later
// checks.
TEST_F(BQCloudsTransitionGLTest, TheTenPiecesWaitAFifthOfASecondThenFlyApartAndAreGoneOrTransparentAtOnePointOne)
{
    engine::Scene* stage = bqtest::runStage();
    BQCloudsTransition* transition = BQCloudsTransition::create();
    ASSERT_NE(transition, nullptr);
    stage->addChild(transition);
    ASSERT_EQ(transition->getChildrenCount(), 10u);
    // Numbers the pieces from 1 in child order, so piece(1) is child 0. It holds only while all
    // ten are present.
    const auto piece = [transition](int n) { return transition->getChildren().at(static_cast<std::size_t>(n - 1)); };
    EXPECT_NE(dynamic_cast<BQCloudScaled*>(piece(1)), nullptr);
    auto* group = dynamic_cast<BQCloudGroup*>(piece(2));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getChildrenCount(), 8u);
    EXPECT_TRUE(group->isCascadeOpacityEnabled());
    EXPECT_EQ(group->getChildren().at(3)->getPosition(), Vec2(831, 83));
    EXPECT_NE(dynamic_cast<BQCloudGroup*>(piece(4)), nullptr);
    EXPECT_EQ(piece(3)->getPosition(), Vec2(628, -18)) << "below the bottom edge";
    EXPECT_FLOAT_EQ(piece(3)->getScale(), 0.618f);
    EXPECT_EQ(piece(5)->getPosition(), Vec2(-434, 552));
    EXPECT_FLOAT_EQ(piece(5)->getScale(), 1.5f);
    EXPECT_EQ(piece(10)->getPosition(), Vec2(-403, 515));
    EXPECT_FLOAT_EQ(piece(10)->getScale(), 1.59f);
    EXPECT_EQ(visiblePieces(transition), 10);

    // Taken now because the indexes shift once pieces remove themselves: at 0.942 s two children
    // are left and piece(4) would ask for index 3. The first and passing pieces are not read after
    // 0.502 s, as they are gone by the next check.
    engine::Node* first = piece(1);
    engine::Node* passing = piece(7);
    engine::Node* fourth = piece(4);
    bqtest::stepSeconds(0.199f);
    EXPECT_EQ(first->getPosition(), Vec2(1087, 368)) << "every piece waits 0.2 s";
    EXPECT_EQ(passing->getPosition(), Vec2(1088, 586));
    bqtest::stepSeconds(0.303f);
    EXPECT_NEAR(passing->getPositionX(), 1133.0f, 1.0f) << "the passing clouds' first leg takes 0.3 s";
    EXPECT_NEAR(passing->getPositionY(), 847.0f, 1.0f);
    // Its growth ended at 0.47 s, the 0.2 s wait plus 0.27 s, so it has its full size here.
    EXPECT_NEAR(first->getScale(), 1.0f, 0.001f) << "the first cloud grows in 0.27 s";
    bqtest::stepSeconds(0.44f);
    EXPECT_NEAR(fourth->getScale(), 2.7f, 0.01f) << "the fourth piece ends its growth at 0.93 s";
    EXPECT_EQ(transition->getChildrenCount(), 2u) << "the single and passing clouds removed themselves";
    EXPECT_GT(fourth->getDisplayedOpacity(), 0) << "the fourth piece fades until 1.1 s";
    bqtest::stepSeconds(0.16f);
    EXPECT_EQ(visiblePieces(transition), 0) << "the groups stay, transparent";
}

// Neither scene is run: what is checked is the tree as create leaves it, once for each value of
// the flag.
TEST_F(BQCloudsTransitionGLTest, OnlyAMapFromTheTitleHasTheTransitionAndBothHaveTheWeatherOnTheMapLayer)
{
    // Looks at the scene's direct children only and gives null when none is a transition.
    const auto transitionOf = [](engine::Node* scene) {
        BQCloudsTransition* found = nullptr;
        for (engine::Node* child : scene->getChildren()) {
            if (auto* transition = dynamic_cast<BQCloudsTransition*>(child)) found = transition;
        }
        return found;
    };
    BQMapScene* fromLevel = BQMapScene::create(false);
    ASSERT_NE(fromLevel, nullptr);
    EXPECT_EQ(transitionOf(fromLevel), nullptr);
    BQMapScene* fromTitle = BQMapScene::create(true);
    ASSERT_NE(fromTitle, nullptr);
    BQCloudsTransition* transition = transitionOf(fromTitle);
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(transition->getLocalZOrder(), 0);
    for (BQMapScene* map : {fromLevel, fromTitle}) {
        engine::Node* weather = nullptr;
        // Searches the map node, not the scene, so weather attached directly to the scene would
        // not be found and the test would fail.
        for (engine::Node* child : map->getMapNode()->getChildren()) {
            if (dynamic_cast<BQMapCloudLayer*>(child) != nullptr) weather = child;
        }
        ASSERT_NE(weather, nullptr);
        EXPECT_EQ(weather->getLocalZOrder(), 3) << "above the flags and the particles";
    }
}

} // namespace
