/*
 * Checks the marker that appears beneath a selected unit. The fixture writes two units that differ
 * in a single settings key, spawns them in a real gameplay scene and selects them by tap or by a
 * direct call. The marker belongs to its unit from the spawn on, but it joins the decals layer
 * when the unit is selected and leaves it when the selection moves elsewhere. While shown, it has
 * to match the position of a walking unit in each frame.
 */
#include "game/entities/BQUnitSelector.h"

#include "engine/foundation/Director.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQTouchTarget.h"
#include "game/gui/BQLayerGUI.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/Taps.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// "guard": a rally walker that can be moved, marked by "ring.png" while selected; "plain": the same without a
// marker.
class BQUnitSelectorGLTest : public bqtest::LevelGLTest {
protected:
    // Files come first, then the scene that reads them, then the sheet and last the animation that
    // uses a frame of that sheet.
    void SetUp() override
    {
        LevelGLTest::SetUp();
        writeSheet("figures.plist", "figures.png", {{"stand_0001.png", 20, 30}, {"ring.png", 32, 12}});
        writeAssetPlist("figure_animations.plist",
                        {{"animations", Value(ValueMap{{"figure_idle", Value(ValueMap{{"prefix", Value("stand")},
                                                                                      {"fromIndex", Value(1)},
                                                                                      {"toIndex", Value(1)}})}})}});
        ValueMap plain{{"health", Value(100)},
                       {"walk_type", Value(0)},
                       {"speed", Value(60)},
                       {"can_be_moved", Value(true)},
                       {"anchor", Value(ValueMap{{"x", Value(0.5f)}, {"y", Value(0.0f)}})},
                       {"animations", Value(ValueMap{{"animations_file", Value("figure_animations.plist")}})}};
        ValueMap guard = plain;
        // The sole difference between the two units, so whether a marker exists depends on this
        // map.
        guard["selector"] = Value(ValueMap{{"file", Value("ring.png")}});
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"guard", Value(guard)}, {"plain", Value(plain)}})}});
        scene = runGameplayScene(1);
        ASSERT_NE(scene, nullptr);
        engine::Director::getInstance()->setProjection(engine::Director::Projection::TWO_D);
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("figures.plist");
        BQUtils::loadAnimationFile("figure_animations.plist");
    }

    BQUnit* make(const std::string& key, const Vec2& position)
    {
        BQUnit* unit = scene->getEntitiesLayer()->spawnUnit(key, 1, position, false, 0, "", 1);
        EXPECT_NE(unit, nullptr) << key;
        return unit;
    }

    BQGameplayScene* scene = nullptr;
};

TEST_F(BQUnitSelectorGLTest, AUnitWithASelectorMapIsMarkedByItsFrameOnlyWhileSelected)
{
    BQUnit* guard = make("guard", Vec2(300, 300));
    // The cast is checked because the unit hands out its selector under a more general type; a
    // null result means either no selector or one of another class.
    auto* selector = dynamic_cast<BQUnitSelector*>(guard->getSelector());
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->getUnit(), guard);
    EXPECT_EQ(selector->getSpriteFrame(), engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("ring.png"));
    // Already placed at its unit although it has no parent yet, so it will not jump when it is
    // first shown.
    EXPECT_EQ(selector->getPosition(), Vec2(300, 300));
    EXPECT_EQ(selector->getParent(), nullptr) << "not shown before a selection";
    BQUnit* plain = make("plain", Vec2(500, 300));
    EXPECT_EQ(plain->getSelector(), nullptr);

    bqtest::tapAnchor(guard);
    ASSERT_EQ(scene->getGUILayer()->getSelectedObject(), guard);
    EXPECT_EQ(selector->getParent(), scene->getDecalsLayer());
    EXPECT_EQ(BQTouchTarget::getInstance()->getObject(), guard) << "the next tap moves it";

    // Selecting another unit takes the marker off.
    BQTouchTarget::getInstance()->clear();
    bqtest::tapAnchor(plain);
    ASSERT_EQ(scene->getGUILayer()->getSelectedObject(), plain);
    EXPECT_FALSE(guard->isSelected());
    EXPECT_EQ(selector->getParent(), nullptr);
}

TEST_F(BQUnitSelectorGLTest, TheMarkerIsAtItsWalkingUnitsPositionInTheSameFrame)
{
    BQUnit* guard = make("guard", Vec2(300, 300));
    BQUnitSelector* selector = static_cast<BQUnitSelector*>(guard->getSelector());
    ASSERT_NE(selector, nullptr);
    // Selects without a tap, so no touch order is involved and the walk below is started by the
    // test alone.
    guard->onSelected();
    ASSERT_TRUE(guard->moveToRallyPoint(Vec2(400, 300), false, false));
    // Compared after every single frame, because a marker updated before its unit would lag by one
    // step, about 2 points at speed 60 and 1/30 s, and a check at the end of the walk would miss
    // that.
    for (int frame = 0; frame < 10; ++frame) {
        bqtest::runFrames(1, 1.0f / 30.0f);
        ASSERT_EQ(selector->getPosition(), guard->getPosition()) << "frame " << frame;
    }
    // Ten frames cover about 20 points. Without this check the loop would also pass for a unit
    // that never moved.
    EXPECT_GT(guard->getPosition().x, 310.0f) << "the unit walked";
}

} // namespace
