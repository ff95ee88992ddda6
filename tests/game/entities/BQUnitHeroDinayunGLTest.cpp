// The storm-dragon hero on the skill bench: its clouds coming in layer by layer, their flips, the attack
// layers' two seconds, the death drift and the respawn, and the puffs of a flying dragon.
#include "game/entities/BQUnitHeroDinayun.h"

#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQCOHeroDinayunCloud.h"
#include "game/gui/BQLayerTop.h"
#include "game/gameplay/BQNodeAnimatedByLayers.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// One list serves both the dragon's settings and the bench's animation cache, so a name added here
// is known to both.
const char* const kAnimations[] = {"idle", "death"};

// A sprite sheet dictionary with a single 4 by 4 frame at the texture's origin, under the name the
// cloud's puffs ask for. Format 2 is the layout that writes rectangles and sizes as strings, as
// done here.
ValueMap puffSheet()
{
    ValueMap frame{{"frame", Value("{{0,0},{4,4}}")}, {"offset", Value("{0,0}")}, {"rotated", Value(false)},
                   {"sourceSize", Value("{4,4}")}};
    return ValueMap{{"frames", Value(ValueMap{{BQCOHeroDinayunCloud::kPuffFrame, Value(frame)}})},
                    {"metadata", Value(ValueMap{{"format", Value(2)}})}};
}

// Sets up the dragon, its cloud layers and the puff frame, then reads the clouds straight out of
// the dragon's three containers: front, back and death. Time is counted in steps of a sixtieth of
// a second, so the step numbers in the tests are tied to the delays they check and have to change
// with them.
class BQUnitHeroDinayunGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        // Two frames for each of the layers 1 to 3.
        ValueMap run{{"prefix", Value("bench_cloud")}, {"fromIndex", Value(1)}, {"toIndex", Value(2)},
                     {"layerStart", Value(1)}, {"layerEnd", Value(3)}};
        writeAssetPlist(BQUnitHeroDinayun::kCloudAnimations,
                        {{"animations", Value(ValueMap{{"hero_storm_dragon_cloud_run", Value(run)}})}});
        ValueMap dragon{{"health", Value(300)}, {"walk_type", Value(0)}, {"speed", Value(60)},
                        {"flip_on_facing", Value(true)}};
        std::vector<std::string> names(std::begin(kAnimations), std::end(kAnimations));
        // The dragon is listed under "heroes", and its key has to match the one spawnDragon uses,
        // letter for letter.
        writeAssetPlist("units_settings.plist",
                        {{"heroes", Value(ValueMap{{"hero_dianyun", Value(withAnimations(dragon, names))}})}});
    }

    void SetUp() override
    {
        SkillBench::SetUp();
        for (const char* name : kAnimations) addAnimation(name, 2);
        // The file is loaded first and the bench frames are added afterwards, under the layer
        // names ending in 1, 2 and 3.
        BQUtils::loadAnimationFile(BQUnitHeroDinayun::kCloudAnimations);
        // The cloud's three layers, drawn with bench frames.
        for (int layer = 1; layer <= 3; ++layer) addAnimation("hero_storm_dragon_cloud_run" + std::to_string(layer), 2);
        _puffSheet = puffSheet();
        // The puff frame borrows the texture of a bench frame, so no image of its own is needed.
        // The base SetUp has to run before this, and the null check guards the getTexture call
        // below.
        engine::SpriteFrame* bench = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("bench_0001.png");
        ASSERT_NE(bench, nullptr);
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithDictionary(_puffSheet, bench->getTexture());
    }

    void TearDown() override
    {
        // The sprite frame cache is shared by the whole process, so the puff frame would otherwise
        // still be there for later tests. It is taken out before the base class tears the bench
        // down.
        engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromDictionary(_puffSheet);
        SkillBench::TearDown();
    }

    BQUnitHeroDinayun* spawnDragon()
    {
        return dynamic_cast<BQUnitHeroDinayun*>(spawnUnit("hero_dianyun", Vec2(400, 300), 1));
    }

    // Filters by class, as a container may hold other nodes, and keeps the order of the children.
    // That order is why front() can stand for the first cloud.
    static std::vector<BQCOHeroDinayunCloud*> clouds(engine::Node* container)
    {
        std::vector<BQCOHeroDinayunCloud*> found;
        for (engine::Node* child : container->getChildren()) {
            if (auto* cloud = dynamic_cast<BQCOHeroDinayunCloud*>(child)) found.push_back(cloud);
        }
        return found;
    }

    // The cloud that came from the row with this unflipped position.
    static BQCOHeroDinayunCloud* cloudFrom(engine::Node* container, const Vec2& home)
    {
        // Compares with the home the cloud has now, and a flip mirrors that home. In a flipped
        // dragon the row at (-18, 62) is therefore found under (18, 62). The match is exact, and
        // null means no cloud lives there.
        for (BQCOHeroDinayunCloud* cloud : clouds(container)) {
            if (cloud->getHomePosition() == home) return cloud;
        }
        return nullptr;
    }

    // Layers are counted from 0 here, while the animation names count from 1; at() throws for a
    // layer that does not exist.
    static bool layerShown(BQCOHeroDinayunCloud* cloud, int layer)
    {
        return cloud->getLayeredNode()->getLayers().at(layer)->isVisible();
    }

    // Counts everything on the top layer, not just puffs, so a test has to compare it with a count
    // taken earlier.
    std::size_t topChildren() const { return scene()->getTopLayer()->getChildren().size(); }

    // Kept for the whole test so that TearDown removes exactly the frames SetUp added.
    ValueMap _puffSheet;
};

TEST_F(BQUnitHeroDinayunGLTest, ThirteenCloudsGatherInTheirLayersOverTheFirstSixTenthsEvenWhenTheDragonStops)
{
    BQUnitHeroDinayun* dragon = spawnDragon();
    ASSERT_NE(dragon, nullptr);
    ASSERT_NE(dragon->getFrontClouds(), nullptr);
    EXPECT_EQ(dragon->getFrontClouds()->getLocalZOrder(), 0);
    EXPECT_EQ(dragon->getBackClouds()->getLocalZOrder(), -1);
    EXPECT_EQ(dragon->getDeathClouds()->getLocalZOrder(), -1);
    EXPECT_EQ(dragon->getDeathClouds()->getOpacity(), 0);
    // No step has been made yet, so this cloud has to be created while the dragon spawns.
    ASSERT_EQ(clouds(dragon->getFrontClouds()).size(), 1u) << "the first at once";
    BQCOHeroDinayunCloud* first = clouds(dragon->getFrontClouds()).front();
    EXPECT_EQ(first->getPosition(), Vec2(15, 50));
    EXPECT_EQ(first->getPart(), "front");
    EXPECT_FALSE(layerShown(first, 1));
    EXPECT_FALSE(layerShown(first, 2));
    // Layer 0 is the plain cloud and shows from the start; 1 and 2 belong to attacks.
    EXPECT_TRUE(layerShown(first, 0));
    // Anything that stops the dragon's own actions early must not lose the clouds still to come.
    dragon->stopAllActions();
    stepFrames(30);
    EXPECT_EQ(clouds(dragon->getFrontClouds()).size(), 5u) << "by 0.5 s: rows 1, 2, 3, 5 and 6 of the front";
    // Step 38 is 0.63 s, just past the last delay. Then 7 front, 3 back and 3 death clouds make up
    // the thirteen.
    stepFrames(8);
    EXPECT_EQ(clouds(dragon->getFrontClouds()).size(), 7u);
    EXPECT_EQ(clouds(dragon->getBackClouds()).size(), 3u);
    EXPECT_EQ(clouds(dragon->getDeathClouds()).size(), 3u);
    BQCOHeroDinayunCloud* back = cloudFrom(dragon->getBackClouds(), Vec2(35, 82));
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->getScale(), 0.84f);
    EXPECT_EQ(back->getPart(), "back");
}

TEST_F(BQUnitHeroDinayunGLTest, AFlipMirrorsEveryCloudOnceAndCloudsMadeAfterItComeMirrored)
{
    BQUnitHeroDinayun* dragon = spawnDragon();
    ASSERT_NE(dragon, nullptr);
    // Only the first cloud exists at this moment, so the test covers both one that is turned over
    // and others that arrive later.
    dragon->flipX(true);
    EXPECT_TRUE(dragon->getFrontClouds()->isFlippedX());
    EXPECT_TRUE(dragon->getDeathClouds()->isFlippedX());
    BQCOHeroDinayunCloud* first = clouds(dragon->getFrontClouds()).front();
    EXPECT_EQ(first->getPosition(), Vec2(-15, 50));
    EXPECT_EQ(first->getHomePosition(), Vec2(-15, 50));
    dragon->flipX(true);
    // Mirroring negates x, so doing it again for an unchanged flag would bring the cloud back to
    // 15.
    EXPECT_EQ(first->getPosition(), Vec2(-15, 50)) << "the same flag again changes nothing";
    stepFrames(40);
    // Row 2 came after the flip: mirrored, flipped, and at home there.
    BQCOHeroDinayunCloud* second = cloudFrom(dragon->getFrontClouds(), Vec2(18, 62));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getPosition(), Vec2(18, 62));
    EXPECT_TRUE(second->isFlippedX());
    dragon->flipX(false);
    // The row's own x is -18; turning back restores it, in the position as well as in the home.
    EXPECT_EQ(second->getPosition(), Vec2(-18, 62));
    EXPECT_EQ(second->getHomePosition(), Vec2(-18, 62));
    EXPECT_EQ(first->getPosition(), Vec2(15, 50));
}

TEST_F(BQUnitHeroDinayunGLTest, AttackLayersStayOnTwoSecondsAfterTheLastAttackAndOnlyARicochetLightsLayerOne)
{
    BQUnitHeroDinayun* dragon = spawnDragon();
    ASSERT_NE(dragon, nullptr);
    stepFrames(40);
    // Front and back clouds together are the ten that light up. The death clouds are left out and
    // checked separately.
    std::vector<BQCOHeroDinayunCloud*> lit = clouds(dragon->getFrontClouds());
    for (BQCOHeroDinayunCloud* cloud : clouds(dragon->getBackClouds())) lit.push_back(cloud);
    ASSERT_EQ(lit.size(), 10u);
    BQCOHeroDinayunCloud* death = clouds(dragon->getDeathClouds()).front();

    // The flag says whether the attack is a ricochet: true lights layers 1 and 2, false only layer
    // 2.
    dragon->chargeClouds(true);
    for (BQCOHeroDinayunCloud* cloud : lit) {
        EXPECT_TRUE(layerShown(cloud, 1));
        EXPECT_TRUE(layerShown(cloud, 2));
    }
    EXPECT_FALSE(layerShown(death, 2)) << "the death clouds never light up";
    stepFrames(90);  // 1.5 s
    dragon->chargeClouds(false);
    EXPECT_FALSE(layerShown(lit.front(), 1)) << "a plain attack after a ricochet puts layer 1 out at once";
    EXPECT_TRUE(layerShown(lit.front(), 2));
    stepFrames(90);  // 3 s: 2.5 s after the first, 1.5 s after the second
    // Had the first attack's two seconds still counted, the layer would have gone out at 2 s. The
    // second attack at 1.5 s starts them again, so the end moves to 3.5 s, between this check and
    // the next.
    EXPECT_TRUE(layerShown(lit.back(), 2));
    stepFrames(36);  // 3.6 s
    for (BQCOHeroDinayunCloud* cloud : lit) EXPECT_FALSE(layerShown(cloud, 2));
}

TEST_F(BQUnitHeroDinayunGLTest, AtDeathTheCloudsDriftApartAndFadeAndTheRespawnBringsThemHome)
{
    BQUnitHeroDinayun* dragon = spawnDragon();
    ASSERT_NE(dragon, nullptr);
    stepFrames(40);
    // The clouds are looked up while they are at home and the pointers are kept, because the drift
    // moves them away from these positions.
    BQCOHeroDinayunCloud* right = cloudFrom(dragon->getFrontClouds(), Vec2(15, 50));
    BQCOHeroDinayunCloud* centre = cloudFrom(dragon->getFrontClouds(), Vec2(0, 68));
    BQCOHeroDinayunCloud* left = cloudFrom(dragon->getBackClouds(), Vec2(48, 60));
    ASSERT_TRUE(right != nullptr && centre != nullptr && left != nullptr);
    dragon->playDeathAnimation();
    stepFrames(39);  // 0.65 s: still in place, the death clouds shown
    EXPECT_EQ(centre->getPosition(), Vec2(0, 68));
    EXPECT_EQ(dragon->getDeathClouds()->getOpacity(), 255);
    stepFrames(25);  // 1.07 s: drifting
    // The direction follows the sign of x: the clouds at 15 and 48 move further right, and zero is
    // treated like the left side.
    EXPECT_LT(centre->getPositionX(), 0.0f) << "a cloud on the centre line drifts left";
    EXPECT_GT(right->getPositionX(), 15.0f);
    EXPECT_GT(left->getPositionX(), 48.0f);
    stepFrames(40);  // 1.73 s: faded and waiting at the centre line
    EXPECT_EQ(dragon->getFrontClouds()->getOpacity(), 0);
    EXPECT_EQ(dragon->getBackClouds()->getOpacity(), 0);
    // The clouds return to x 0 while they cannot be seen, so the respawn has them spread out again
    // from the middle.
    EXPECT_EQ(right->getPositionX(), 0.0f);
    EXPECT_EQ(left->getPositionX(), 0.0f);

    dragon->playRespawnEffect();
    stepFrames(55);
    EXPECT_EQ(dragon->getFrontClouds()->getOpacity(), 255);
    EXPECT_EQ(dragon->getDeathClouds()->getOpacity(), 0);
    // The homes outlast the drift: after 55 steps, about 0.92 s, each cloud is back exactly where
    // its row put it.
    EXPECT_EQ(right->getPosition(), Vec2(15, 50));
    EXPECT_EQ(left->getPosition(), Vec2(48, 60));
}

TEST_F(BQUnitHeroDinayunGLTest, OnlyAFlyingDragonShedsPuffsFromItsFrontClouds)
{
    BQUnitHeroDinayun* dragon = spawnDragon();
    ASSERT_NE(dragon, nullptr);
    stepFrames(40);
    // Taken after 40 steps, once all clouds are in, so that nothing from the gathering phase can
    // change the count.
    const std::size_t before = topChildren();
    stepFrames(120);
    EXPECT_EQ(topChildren(), before) << "a still dragon sheds none";
    // At speed 60 the 300 units take about five seconds, so the dragon is still flying at every
    // check below.
    dragon->moveToRallyPoint(dragon->getPosition() + Vec2(300, 0), false, true);
    stepFrames(1);
    ASSERT_TRUE(dragon->isMoving());
    // Seven is the number of front clouds; the back and death clouds add nothing.
    EXPECT_EQ(topChildren(), before + 7) << "each front cloud puffs on the first step the dragon moves";
    stepFrames(20);
    // At 21 steps, 0.35 s, no second round is due. An unchanged count also means that the first
    // puffs are still there.
    EXPECT_EQ(topChildren(), before + 7) << "the next puffs wait half a second at least";
}

} // namespace
