/*
 * Checks what a unit shows to the player: life bar, shadow, selection by tap, reference points,
 * blood and the info map. The fixture writes small sheets and settings files, starts a gameplay
 * scene that reads them and then spawns units by their settings key. Each test changes a unit
 * through damage, healing, flipping or taps and reads the result from the unit, from the layers
 * that receive its effects or from the selection kept by the GUI layer. Fades need frames to run
 * before they can be checked, whereas positions, visibility and selection are compared directly
 * after the call.
 */
#include "game/entities/BQUnit.h"

#include "engine/foundation/Director.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQHealthBar.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQTouchTarget.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQLayerTop.h"
#include "game/objects/BQCommonObject.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/Taps.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Settings hold a point as a nested map with x and y, the form used below for the anchor and for
// the hit, head and death positions.
ValueMap point(float x, float y)
{
    return ValueMap{{"x", Value(x)}, {"y", Value(y)}};
}

// Units drawn from a 20 x 30 idle frame anchored at the middle of its foot: "banner" (a medium life bar at
// (10, 40) from the anchor), "shade" and "keeper" (shadows, the keeper's kept on the corpse), "bleeder"
// (blood decals of type 2), "ghost" (no health), "guard" (a rally walker that can be moved).
class BQUnitPresentationGLTest : public bqtest::LevelGLTest {
protected:
    // The settings files are written before the scene starts, so that the scene finds them. The
    // sprite sheet is loaded afterwards and ahead of the animation file, whose idle animation
    // refers to its frame by the prefix "stand".
    void SetUp() override
    {
        LevelGLTest::SetUp();
        // The sizes matter to the tests: a 20 by 30 figure with anchor (0.5, 0) has its anchor at
        // (10, 0) in its own coordinates, and the expected bar, shadow and head positions build on
        // that.
        writeSheet("figures.plist", "figures.png",
                   {{"stand_0001.png", 20, 30}, {"lifebar_white_med.png", 24, 3}, {"shadow.png", 16, 6}});
        writeAssetPlist("figure_animations.plist",
                        {{"animations", Value(ValueMap{{"figure_idle", Value(ValueMap{{"prefix", Value("stand")},
                                                                                      {"fromIndex", Value(1)},
                                                                                      {"toIndex", Value(1)}})}})}});
        // Shared base of all the units. Each variant below is a copy with a few keys changed, so a
        // difference in behaviour can be traced to those keys.
        const ValueMap figure{{"health", Value(100)},
                              {"walk_type", Value(2)},
                              {"anchor", Value(point(0.5f, 0.0f))},
                              {"hit_position", Value(point(0, 12))},
                              {"head_position", Value(point(4, 26))},
                              {"death_position", Value(point(6, 3))},
                              {"animations", Value(ValueMap{{"animations_file", Value("figure_animations.plist")}})}};
        ValueMap banner = figure;
        banner["life_bar"] = Value(ValueMap{{"x", Value(10)}, {"y", Value(40)}, {"size", Value(1)}});
        banner["info"] = Value(ValueMap{{"display_name", Value("UNIT_BANNER_NAME")}});
        ValueMap shade = figure;
        shade["shadow"] = Value(ValueMap{{"sprite", Value("shadow.png")}});
        ValueMap keeper = figure;
        keeper["shadow"] = Value(ValueMap{{"sprite", Value("shadow.png")}, {"hide_on_death", Value(false)}});
        // The value is zero, yet the presence of the key counts: the shadow of this unit is
        // expected centred under the anchor, unlike that of "shade", which has no height.
        keeper["height"] = Value(0);
        ValueMap bleeder = figure;
        bleeder["blood_decal_type"] = Value(2);
        bleeder["blood_type"] = Value("green");
        ValueMap ghost = figure;
        // Armour stays in the settings while health is taken out, which lets the info test show
        // that armour is not read for a unit without health.
        ghost.erase("health");
        ghost["skulls"] = Value(2);
        ghost["armor"] = Value(40);
        ValueMap guard = figure;
        guard["walk_type"] = Value(0);
        guard["can_be_moved"] = Value(true);
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"banner", Value(banner)}, {"shade", Value(shade)},
                                                  {"keeper", Value(keeper)}, {"bleeder", Value(bleeder)},
                                                  {"ghost", Value(ghost)}, {"guard", Value(guard)}})}});
        // The decal a bleeding unit leaves on death is looked up under this name; its layer entry
        // sends it to the decals layer, where the test counts children.
        writeAssetPlist("commons_settings.plist",
                        {{"decal_blood", Value(ValueMap{{"key", Value("plain")}, {"layer", Value("decals")}})}});
        scene = runGameplayScene(1);
        ASSERT_NE(scene, nullptr);
        // A flat projection makes screen points and world points correspond, which the check in
        // tap relies on.
        engine::Director::getInstance()->setProjection(engine::Director::Projection::TWO_D);
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("figures.plist");
        BQUtils::loadAnimationFile("figure_animations.plist");
        layer = scene->getEntitiesLayer();
    }

    BQUnit* make(const std::string& key, const Vec2& position = Vec2(300, 300), int army = 1)
    {
        // EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value. A
        // failed spawn is reported here with its key, and the null pointer still goes back to the
        // caller.
        BQUnit* unit = layer->spawnUnit(key, army, position, false, 0, "", 1);
        EXPECT_NE(unit, nullptr) << key;
        return unit;
    }

    // Ends a touch on the unit's anchor that began `drag` points away from it.
    void tap(BQUnit* unit, float drag)
    {
        // The anchor's world point is turned into a screen point with y counted downwards and
        // converted back. A round trip that misses by half a point or more would mean that the tap
        // lands elsewhere, so it fails here with a clear cause. A failing ASSERT leaves this
        // helper but not the calling test.
        const Vec2 world = unit->convertToWorldSpace(BQUtils::getOffsetFromAnchor(unit, Vec2()));
        const float height = engine::Director::getInstance()->getWinSize().height;
        ASSERT_LT(engine::Director::getInstance()->convertToGL(Vec2(world.x, height - world.y)).distance(world), 0.5f);
        bqtest::tapAnchor(unit, drag);
    }

    BQGameObject* selected() const { return scene->getGUILayer()->getSelectedObject(); }

    BQGameplayScene* scene = nullptr;
    BQLayerEntities* layer = nullptr;
};

TEST_F(BQUnitPresentationGLTest, TheLifeBarSitsAtItsOffsetFromTheAnchorAndMirrorsWithTheUnit)
{
    BQUnit* banner = make("banner");
    BQHealthBar* bar = banner->getLifeBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getParent(), banner);
    // The anchor is (10, 0) in the 20 x 30 figure.
    EXPECT_EQ(bar->getPosition(), Vec2(20, 40));
    EXPECT_EQ(bar->getMaxValue(), 100.0f);
    // Hidden at full health through opacity, so the bar exists from the start and fades in at the
    // first damage.
    EXPECT_EQ(bar->getOpacity(), 0);
    banner->flipX(true);
    EXPECT_EQ(bar->getPosition(), Vec2(0, 40));
    banner->flipX(false);
    EXPECT_EQ(bar->getPosition(), Vec2(20, 40));

    // Half of 100 health leaves a fill scale of 0.5, set without waiting for a frame. The 0.25 s
    // that follow are for the fade.
    banner->receiveDamage(50, 3, 0, nullptr);
    EXPECT_FLOAT_EQ(bar->getFillSprite()->getScaleX(), 0.5f);
    bqtest::runFrames(5, 0.05f);
    EXPECT_EQ(bar->getOpacity(), 255);
    // 50 + 80 would be 130, so healing stops at the maximum of 100.
    banner->heal(80);
    EXPECT_EQ(banner->getHealth(), 100);
    bqtest::runFrames(8, 0.05f);
    EXPECT_EQ(bar->getOpacity(), 0) << "back at full health the bar goes";
    // Brings the bar back first; otherwise the check after death would pass on a bar that was
    // already hidden.
    banner->receiveDamage(20, 3, 0, nullptr);
    bqtest::runFrames(5, 0.05f);
    banner->kill(true, false, nullptr);
    bqtest::runFrames(8, 0.05f);
    EXPECT_EQ(bar->getOpacity(), 0) << "hidden at death";
    EXPECT_EQ(make("shade")->getLifeBar(), nullptr);
}

TEST_F(BQUnitPresentationGLTest, ShadowsStayOnTheCorpseOnlyWhenAsked)
{
    BQUnit* shade = make("shade");
    BQUnit* keeper = make("keeper", Vec2(400, 300));
    ASSERT_NE(shade->getShadow(), nullptr);
    ASSERT_NE(keeper->getShadow(), nullptr);
    EXPECT_EQ(shade->getShadow()->getParent(), shade);
    EXPECT_EQ(shade->getShadow()->getLocalZOrder(), -1);
    EXPECT_EQ(shade->getShadow()->getAnchorPoint(), Vec2(0, 0));
    // With a "height" the shadow is centred under the anchor.
    EXPECT_EQ(keeper->getShadow()->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // The centre lies on the figure's anchor, which is (10, 0) in the unit's own coordinates.
    EXPECT_EQ(keeper->getShadow()->getPosition(), Vec2(10, 0));
    // 500 damage against 100 health kills at once, and the shadow's visibility is already settled
    // when the call returns.
    shade->receiveDamage(500, 3, 0, nullptr);
    keeper->receiveDamage(500, 3, 0, nullptr);
    EXPECT_FALSE(shade->getShadow()->isVisible());
    EXPECT_TRUE(keeper->getShadow()->isVisible());
}

TEST_F(BQUnitPresentationGLTest, ATapSelectsButADragOrADeadUnitDoesNot)
{
    BQUnit* banner = make("banner");
    // The two drags enclose the limit between a tap and a drag: 40 points are too many, 20 are
    // still a tap.
    tap(banner, 40.0f);
    EXPECT_EQ(selected(), nullptr) << "a drag of 40 points";
    tap(banner, 20.0f);
    EXPECT_EQ(selected(), banner);
    EXPECT_TRUE(banner->isSelected());
    // A standing unit does not wait for a move order; a rally walker that can be moved does.
    EXPECT_EQ(BQTouchTarget::getInstance()->getObject(), nullptr);
    BQUnit* guard = make("guard", Vec2(500, 300));
    // Selecting the guard must also deselect the banner, since the GUI layer holds one selected
    // object at a time.
    tap(guard, 0.0f);
    EXPECT_EQ(selected(), guard);
    EXPECT_FALSE(banner->isSelected());
    EXPECT_EQ(BQTouchTarget::getInstance()->getObject(), guard);
    EXPECT_EQ(BQTouchTarget::getInstance()->getKind(), BQTouchTarget::kPoint);
    // Death takes the selection away; a dead unit cannot be selected again.
    guard->receiveDamage(500, 3, 0, nullptr);
    EXPECT_EQ(selected(), nullptr);
    EXPECT_FALSE(guard->isSelected());
    tap(guard, 0.0f);
    EXPECT_EQ(selected(), nullptr);
}

TEST_F(BQUnitPresentationGLTest, ReferencePointsFollowTheFloorAndTheFlip)
{
    BQUnit* banner = make("banner");
    EXPECT_EQ(banner->getHitPosition(), Vec2(300, 312));
    // World positions add the offset to the floor point, so the head is at (300 + 4, 300 + 26).
    // The mirrored head position is in the unit's own coordinates instead: 10 + 4 = 14 facing
    // right and 10 - 4 = 6 after the flip.
    EXPECT_EQ(banner->getHeadPosition(), Vec2(304, 326));
    EXPECT_EQ(banner->getMirroredHeadPosition(), Vec2(14, 26));
    EXPECT_EQ(banner->getPopPosition(), Vec2(300, 336));
    EXPECT_EQ(banner->getDeathPosition(), Vec2(306, 303));
    banner->flipX(true);
    EXPECT_EQ(banner->getMirroredHeadPosition(), Vec2(6, 26));
    // The flip negates the x offset of 6, giving 300 - 6 = 294, and leaves the height alone.
    EXPECT_EQ(banner->getDeathPosition(), Vec2(294, 303));
    // A host carries the floor position: the hit point follows it.
    BQUnit* rider = make("ghost", Vec2(5, 5));
    // Once it is no longer free standing and has a host, the rider's own spawn point (5, 5) stops
    // being the reference. The check is made relative to the floor position, so it does not depend
    // on where exactly the host puts it.
    rider->setFreeStanding(false);
    rider->setHost(banner);
    EXPECT_EQ(rider->getHitPosition(), rider->getFloorPosition() + Vec2(0, 12));
}

TEST_F(BQUnitPresentationGLTest, BloodDecalsAndEffectsCarryTheirSubtypes)
{
    BQUnit* bleeder = make("bleeder");
    // Counted before the damage, because the layer may already have children. New children are
    // appended, so the last one is the decal just made.
    const ssize_t decals = scene->getDecalsLayer()->getChildrenCount();
    bleeder->receiveDamage(500, 3, 0, nullptr);
    ASSERT_EQ(scene->getDecalsLayer()->getChildrenCount(), decals + 1);
    auto* decal = dynamic_cast<BQCommonObject*>(scene->getDecalsLayer()->getChildren().back());
    ASSERT_NE(decal, nullptr);
    // The number 2 from the settings arrives as the text "2" in the decal's subtype.
    EXPECT_EQ(BQUtils::getValue(decal->getSettings(), "subtype").asString(), "2");
    EXPECT_EQ(decal->getPosition(), Vec2(300, 300));
    // A unit without "blood_decal_type" leaves none.
    make("banner", Vec2(100, 100))->receiveDamage(500, 3, 0, nullptr);
    EXPECT_EQ(scene->getDecalsLayer()->getChildrenCount(), decals + 1);

    BQUnit* banner = make("banner", Vec2(200, 200));
    const ssize_t top = scene->getTopLayer()->getChildrenCount();
    // Called directly with a configuration. The banner has no blood_type, so both the subtype and
    // its default come out as "red", and the effect appears at the hit position, 12 points above
    // the floor.
    banner->spawnBloodFx(ValueMap{{"key", Value("plain")}, {"layer", Value("top")}});
    ASSERT_EQ(scene->getTopLayer()->getChildrenCount(), top + 1);
    auto* blood = dynamic_cast<BQCommonObject*>(scene->getTopLayer()->getChildren().back());
    ASSERT_NE(blood, nullptr);
    EXPECT_EQ(BQUtils::getValue(blood->getSettings(), "subtype").asString(), "red");
    EXPECT_EQ(BQUtils::getValue(blood->getSettings(), "subtype_default").asString(), "red");
    EXPECT_EQ(blood->getPosition(), Vec2(200, 212));
}

TEST_F(BQUnitPresentationGLTest, TheInfoMapShowsHealthOnlyForUnitsThatHaveIt)
{
    const ValueMap ghost = make("ghost")->getInfo();
    EXPECT_EQ(ghost.count("health"), 0u);
    EXPECT_EQ(ghost.count("healthString"), 0u);
    // Without health the settings' armour is not read either, but both entries are there.
    EXPECT_EQ(BQUtils::getValue(ghost, "armor_0").getType(), Value::Type::INTEGER);
    EXPECT_EQ(BQUtils::getValue(ghost, "armor_1").getType(), Value::Type::INTEGER);
    EXPECT_EQ(BQUtils::getValue(ghost, "skulls").asInt(), 2);
    // The figure has no "info" map, so there is no basic_info entry.
    EXPECT_EQ(ghost.count("basic_info"), 0u);

    BQUnit* banner = make("banner");
    // Damage comes before the armour is added, so the full 30 points count and the health shown is
    // 70, next to a maximum of 100.
    banner->receiveDamage(30, 3, 0, nullptr);
    // The second argument picks the kind of armour, and kind 0 and kind 1 appear as armor_0 and
    // armor_1. Different amounts would reveal a mix-up.
    banner->addArmor(25, 0, false);
    banner->addArmor(10, 1, false);
    const ValueMap info = banner->getInfo();
    EXPECT_EQ(BQUtils::getValue(info, "armor_0").asInt(), 25);
    EXPECT_EQ(BQUtils::getValue(info, "armor_1").asInt(), 10);
    EXPECT_EQ(BQUtils::getValue(info, "health").asInt(), 70);
    EXPECT_EQ(BQUtils::getValue(info, "healthString").asInt(), 100);
    EXPECT_EQ(BQUtils::getValue(info, "initHealth").asInt(), 100);
    EXPECT_EQ(info.count("skulls"), 0u);
    // No text for the key: the key itself names the unit.
    const ValueMap basic = BQUtils::getValue(info, "basic_info").asValueMap();
    EXPECT_EQ(BQUtils::getValue(basic, "display_name").asString(), "UNIT_BANNER_NAME");
}

} // namespace
