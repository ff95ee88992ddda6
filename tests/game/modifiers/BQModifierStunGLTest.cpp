/*
 * Tests the stun and the kinds that work like it: the freeze, the net and the demon's retreat. The
 * unit counts its stuns, wobbles and pauses; a modifier adds to these counts when it comes on and
 * gives back its share when it goes, and the unit acts again once nothing holds it any more. The
 * tests overlap modifiers, end them by time, by removal or by death, and often step to the last
 * frame before an end and then across it, at 60 frames a second.
 */
#include "game/modifiers/BQModifierStun.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQGameResources.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitDemonDizezu.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/modifiers/BQModifierFreeze.h"
#include "game/modifiers/BQModifierLevitate.h"
#include "game/modifiers/BQModifierRedSpinNet.h"
#include "game/modifiers/BQModifierStunDemonDizezu.h"
#include "tests/game/modifiers/ModifierBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Fixture on top of the modifier bench, with a walker on the path, a demon that has the looks and
// the skill its retreat needs, and ways to see the wobble and the dust.
class BQModifierStunGLTest : public bqtest::ModifierBench {
protected:
    // The id tells stuns apart: two with different ids hold the unit side by side, while one with
    // the same id again just restarts the first. The extras can add settings or overwrite the
    // defaults.
    static ValueMap stun(const std::string& id, float duration, const ValueMap& extra = {})
    {
        ValueMap entry{{"key", Value("stun")}, {"id", Value(id)}, {"duration", Value(duration)}};
        for (const auto& item : extra) entry[item.first] = item.second;
        return entry;
    }

    BQUnit* spawnWalker() { return scene()->spawnUnitOnPath(BQPathSpawn("walker", 0, 0, 7).withoutSpawnSkill()); }

    // The wobble is an action run on the unit under a fixed tag, so finding that tag tells whether
    // it still runs.
    static bool wobbling(BQUnit* unit)
    {
        return unit->getActionManager()->getActionByTag(BQModifierStun::kWobbleTag, unit) != nullptr;
    }

    // The demon, its retreat looks and its retreat-out skill; dust puffs of 6 frames (0.2 s) in the level.
    BQUnitDemonDizezu* placeDemon(const Vec2& at)
    {
        for (const auto& [name, frames] : std::vector<std::pair<std::string, int>>{
                 {"idle", 2}, {"walk", 2}, {"retreatIn", 3}, {"retreat", 4}, {"retreatOut", 3}}) {
            addAnimation(name, frames);
        }
        // The dust animation is made of bench frames 1 to 6 and written under the file name the
        // modifier class gives; it has to be loaded before the first puff asks for it.
        writeAssetPlist(BQModifierStunDemonDizezu::kDustFile,
                        {{"animations", Value(ValueMap{{"demon_dust_run", Value(ValueMap{{"prefix", Value("bench")},
                                                                                        {"fromIndex", Value(1)},
                                                                                        {"toIndex", Value(6)}})}})}});
        // The level loads it with the common animations.
        BQUtils::loadAnimationFile(BQModifierStunDemonDizezu::kDustFile);
        // The skill carries the id under which the modifier starts the retreat-out, and its start
        // is what the trace counts at the end of the demon's test.
        const ValueMap out{{"key", Value("unit_animation")}, {"id", Value(BQModifierStunDemonDizezu::kRetreatOutId)},
                           {"type", Value(2)}, {"animation_start", Value("retreatOut")}};
        ValueMap settings = withAnimations({{"health", Value(500)}, {"walk_type", Value(2)}, {"block_type", Value(0)}},
                                           {"idle", "walk", "retreatIn", "retreat", "retreatOut"});
        settings["skills"] = Value(ValueVector{Value(out)});
        auto* demon = static_cast<BQUnitDemonDizezu*>(
            createBasicInstance<BQUnitDemonDizezu>(settings, at, static_cast<BQTower*>(nullptr), 1));
        if (demon == nullptr) return nullptr;
        entities()->addChild(demon);
        scene()->registerEntity(demon);
        return demon;
    }

    // The bare objects (no unit, no level object) on the entities layer: the demon's dust.
    std::vector<BQGameObject*> dustPuffs() const
    {
        std::vector<BQGameObject*> found;
        for (engine::Node* child : entities()->getChildren()) {
            auto* object = dynamic_cast<BQGameObject*>(child);
            // A dynamic_cast alone would also let units and other subclasses through; the typeid
            // check keeps objects whose type is exactly BQGameObject.
            if (object != nullptr && typeid(*object) == typeid(BQGameObject)) found.push_back(object);
        }
        return found;
    }

    // The animation has to be in the cache already, which the tests see to with addAnimation.
    static engine::SpriteFrame* firstFrameOf(const std::string& animation)
    {
        return engine::AnimationCache::getInstance()->getAnimation(animation)->getFrames().at(0)->getSpriteFrame();
    }
};

TEST_F(BQModifierStunGLTest, TwoOverlappingStunsHoldTheUnitUntilTheSecondEndsAndShareOneWobble)
{
    BQUnit* unit = spawnWalker();
    stepFrames(5);
    const float walking = unit->getPositionX();
    stepFrames(5);
    ASSERT_GT(unit->getPositionX(), walking) << "the walker walks";

    ASSERT_NE(apply(unit, stun("stun_a", 0.5f)), nullptr);
    EXPECT_EQ(unit->getStunCount(), 1);
    EXPECT_FALSE(unit->isEnabled());
    EXPECT_FALSE(unit->isMoving());
    EXPECT_TRUE(unit->isActive()) << "stopped, not out of play";
    // The second stun starts at frame 15 and lasts 60, so it ends at frame 75, while the first
    // ends at 30.
    stepFrames(15);
    ASSERT_NE(apply(unit, stun("stun_b", 1.0f)), nullptr);
    EXPECT_EQ(unit->getStunCount(), 2);
    EXPECT_EQ(unit->getWobbleCount(), 2);
    const float held = unit->getPositionX();

    // The first lean takes 0.333 s; then the unit sways between -2.5 and +2.5 degrees.
    float lowest = 0.0f, highest = 0.0f;
    // Watched frame by frame, since the ends of the sway would slip between longer steps; both
    // marks start at 0, the upright angle, so each side must really be reached.
    for (int frame = 0; frame < 40; ++frame) {
        stepFrames(1);
        lowest = std::min(lowest, unit->getRotation());
        highest = std::max(highest, unit->getRotation());
    }
    // Frame 55 since the first stun: it ended at frame 30.
    EXPECT_FALSE(unit->hasModifier("stun_a"));
    EXPECT_EQ(unit->getStunCount(), 1);
    EXPECT_EQ(unit->getWobbleCount(), 1);
    EXPECT_TRUE(wobbling(unit)) << "the wobble goes on across the first stun's end";
    EXPECT_FALSE(unit->isEnabled());
    EXPECT_NEAR(highest, 2.5f, 0.1f);
    EXPECT_LT(lowest, -1.0f);
    const float swaying = unit->getRotation();
    stepFrames(5);
    EXPECT_NE(unit->getRotation(), swaying);
    EXPECT_FLOAT_EQ(unit->getPositionX(), held);

    // The second stun ends 60 frames after its start.
    stepFrames(14);
    // 15 + 40 + 5 + 14 = 74: the last frame before the end.
    EXPECT_TRUE(unit->hasModifier("stun_b"));
    EXPECT_FLOAT_EQ(unit->getPositionX(), held) << "no step while one stun is left";
    // At frame 75 the last count goes and takes everything with it in one step: the wobble, the
    // tilt and the disabled state.
    stepFrames(1);
    EXPECT_FALSE(unit->hasModifier("stun_b"));
    EXPECT_EQ(unit->getStunCount(), 0);
    EXPECT_EQ(unit->getWobbleCount(), 0);
    EXPECT_FALSE(wobbling(unit));
    EXPECT_FLOAT_EQ(unit->getRotation(), 0.0f);
    EXPECT_TRUE(unit->isEnabled());
    stepFrames(5);
    EXPECT_GT(unit->getPositionX(), held) << "walking again";
    EXPECT_FLOAT_EQ(unit->getRotation(), 0.0f);
}

TEST_F(BQModifierStunGLTest, AStunnedUnitStaysATargetAndTakesModifiersUntilSomethingTakesItOutOfPlay)
{
    BQUnit* unit = placeStandingUnit(100);
    BQLayerEntities* entities = scene()->getEntitiesLayer();
    // The search is narrowed to this unit, so another unit in the layer cannot answer for it.
    const auto isIt = [unit](BQUnit* found) { return found == unit; };
    ASSERT_TRUE(entities->hasUnits(unit->getArmyType(), 1, isIt));
    ASSERT_NE(apply(unit, stun("stun", 1.0f)), nullptr);
    EXPECT_FALSE(unit->isEnabled());
    EXPECT_TRUE(unit->isActive());
    EXPECT_TRUE(entities->hasUnits(unit->getArmyType(), 1, isIt)) << "towers still aim at a stunned unit";
    EXPECT_NE(apply(unit, {{"key", Value("test")}, {"id", Value("mark")}, {"duration", Value(5.0f)}}), nullptr);
    ASSERT_NE(apply(unit, {{"key", Value("inactive")}, {"duration", Value(0.5f)}}), nullptr);
    EXPECT_FALSE(unit->isActive());
    EXPECT_FALSE(entities->hasUnits(unit->getArmyType(), 1, isIt));
    EXPECT_EQ(apply(unit, {{"key", Value("test")}, {"id", Value("late")}}), nullptr);
}

TEST_F(BQModifierStunGLTest, AStunAppliedAgainOnlyRestartsItsTime)
{
    BQUnit* unit = spawnWalker();
    BQModifier* first = apply(unit, stun("stun", 1.0f));
    ASSERT_NE(first, nullptr);
    stepFrames(40);
    // The same id finds the modifier already there and the call returns it, so neither the stun
    // count nor the wobble count goes up.
    EXPECT_EQ(apply(unit, stun("stun", 1.0f)), first);
    EXPECT_FLOAT_EQ(first->getRemainingTime(), 1.0f);
    EXPECT_EQ(unit->getStunCount(), 1);
    EXPECT_EQ(unit->getWobbleCount(), 1);
    // 59 frames after the restart are 99 after the first apply: without the new time the stun
    // would have ended at 60.
    stepFrames(59);
    EXPECT_TRUE(unit->isStunned());
    stepFrames(1);
    EXPECT_FALSE(unit->isStunned());
    EXPECT_TRUE(unit->isEnabled());
}

TEST_F(BQModifierStunGLTest, APausingStunHoldsTheFirstWalkFrameUntilTheLastPausingStunEnds)
{
    addAnimation("walk", 4);
    addAnimation("idle", 4);
    BQUnit* unit = placeStandingUnit(100, withAnimations({}, {"walk", "idle"}));
    stepFrames(3);
    ASSERT_EQ(shownAnimation(unit), "idle");
    const ValueMap pose{{"pause_unit", Value(true)}, {"first_frame_walk", Value(true)}, {"rotate_unit", Value(false)}};
    apply(unit, stun("hold_a", 0.5f, pose));
    apply(unit, stun("hold_b", 1.0f, pose));
    EXPECT_TRUE(unit->isPaused());
    EXPECT_EQ(unit->getPauseCount(), 2);
    EXPECT_TRUE(unit->isFrameDisplayed(firstFrameOf("walk")));
    // Frame 45 lies between the end of the first stun at 30 and the end of the second at 60; a
    // pause kept as a mere flag would be lifted by now.
    stepFrames(45);
    EXPECT_EQ(unit->getPauseCount(), 1);
    EXPECT_TRUE(unit->isFrameDisplayed(firstFrameOf("walk"))) << "still frozen after the first ends";
    EXPECT_FLOAT_EQ(unit->getRotation(), 0.0f) << "no wobble asked";
    stepFrames(20);
    EXPECT_FALSE(unit->isPaused());
    EXPECT_EQ(unit->getStunCount(), 0);
    EXPECT_TRUE(unit->isEnabled());
}

TEST_F(BQModifierStunGLTest, AStunPlaysTheIdlePoseAndADeadUnitStaysDisabled)
{
    addAnimation("walk", 4);
    addAnimation("idle", 4);
    BQUnit* unit = placeStandingUnit(100, withAnimations({}, {"walk", "idle"}));
    // A walk frame is put on first, so that the idle look can be seen to come from the stun.
    unit->setAnimationFrame("walk", 2);
    apply(unit, stun("stun", 1.0f));
    EXPECT_EQ(shownAnimation(unit), "idle");
    // The removal of the stun on death must not turn the unit on again, although its count falls
    // to 0.
    unit->receiveDamage(500, 3, 0, nullptr);
    ASSERT_TRUE(unit->isDead());
    EXPECT_EQ(unit->getStunCount(), 0) << "death removes the stun";
    EXPECT_FALSE(unit->isEnabled());
}

TEST_F(BQModifierStunGLTest, AStunOnATowerIsRefused)
{
    BQTower* tower = placeTower({}, 0);
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(apply(tower, stun("stun", 1.0f)), nullptr);
}

TEST_F(BQModifierStunGLTest, AFreezeTintsIcyUpToItsMixAndTheTintGoesWithIt)
{
    // The shaders have to be loaded before the lookup, as the cache returns just what has been put
    // in it.
    BQGameResources::getInstance()->loadShaders();
    engine::GLProgram* freezeProgram = engine::GLProgramCache::getInstance()->getGLProgram("bqShaderFreeze");
    ASSERT_NE(freezeProgram, nullptr);
    BQUnit* unit = spawnWalker();
    unit->setSpriteFrame(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("bench_spark.png"));
    auto* freeze = dynamic_cast<BQModifierFreeze*>(
        apply(unit, {{"key", Value("freeze")}, {"duration", Value(1.0f)}, {"rotate_unit", Value(false)}}));
    ASSERT_NE(freeze, nullptr);
    EXPECT_TRUE(unit->isStunned());
    EXPECT_EQ(unit->getGLProgramState()->getGLProgram(), freezeProgram);
    stepFrames(25);
    // 25 / 60 x 1.5 = 0.625, still under the top of 0.65.
    EXPECT_NEAR(freeze->getFreezeMix(), 25 * 1.5f * kFrame, 0.001f);
    stepFrames(5);
    // 30 frames would make 0.75; the mix is held at 0.65.
    EXPECT_FLOAT_EQ(freeze->getFreezeMix(), 0.65f) << "0.43 s to the top";
    EXPECT_FLOAT_EQ(unit->getRotation(), 0.0f);
    stepFrames(30);
    EXPECT_FALSE(unit->hasModifier("freeze"));
    EXPECT_FALSE(unit->isStunned());
    EXPECT_EQ(unit->getIcyTintCount(), 0);
    EXPECT_NE(unit->getGLProgramState()->getGLProgram(), freezeProgram);
}

TEST_F(BQModifierStunGLTest, ARedSpinNetHidesTheUnitTakesItsOtherModifiersAndGivesItBackWhole)
{
    // Two units go through the same steps: one whose settings forbid selection and one that is
    // selected when the net comes. The end must restore each unit's own answer and not a plain
    // true.
    BQUnit* unit = placeStandingUnit(100, {{"can_be_selected", Value(false)}});
    BQUnit* picked = placeStandingUnit(100, {}, Vec2(300, 200));
    picked->select();
    ASSERT_TRUE(picked->isSelected());
    // "kept" is named in the net's list and stays; "lost" and the other stun are not and must go,
    // the stun giving its count back.
    for (BQUnit* target : {unit, picked}) {
        apply(target, stun("stun_other", 5.0f));
        apply(target, {{"key", Value("test")}, {"id", Value("kept")}, {"duration", Value(5.0f)}});
        apply(target, {{"key", Value("test")}, {"id", Value("lost")}, {"duration", Value(5.0f)}});
    }
    const ValueMap net{{"key", Value("stun_red_spin")}, {"duration", Value(1.0f)},
                       {"modifiers_not_remove", Value(ValueVector{Value("kept")})}};
    for (BQUnit* target : {unit, picked}) ASSERT_NE(apply(target, net), nullptr);

    EXPECT_FALSE(picked->isSelected()) << "the info panel lets go";
    for (BQUnit* target : {unit, picked}) {
        EXPECT_EQ(idsOn(target), (std::vector<std::string>{"kept", "stun_red_spin"}));
        EXPECT_EQ(target->getStunCount(), 1) << "the other stun gave back its count";
        EXPECT_FALSE(target->isActive());
        EXPECT_FALSE(target->canBeSelected());
        EXPECT_TRUE(target->isVisible()) << "hidden only after 0.0033 s";
    }
    // An action's first step only starts it: the delay is over on the second frame.
    stepFrames(2);
    EXPECT_FALSE(unit->isVisible());
    EXPECT_FALSE(picked->isVisible());
    stepFrames(58);
    EXPECT_FALSE(unit->hasModifier("stun_red_spin"));
    EXPECT_TRUE(unit->isVisible());
    EXPECT_TRUE(unit->isActive());
    EXPECT_EQ(unit->getStunCount(), 0);
    EXPECT_FALSE(unit->canBeSelected()) << "its own settings forbid selection";
    EXPECT_TRUE(picked->canBeSelected());
    EXPECT_TRUE(picked->isVisible());
}

TEST_F(BQModifierStunGLTest, ANetRemovedBeforeItsHideLeavesTheUnitShownAndAnInactiveHoldOutlastsAStun)
{
    BQUnit* unit = placeStandingUnit(100);
    BQModifier* net = apply(unit, {{"key", Value("stun_red_spin")}, {"duration", Value(1.0f)}});
    ASSERT_NE(net, nullptr);
    // Taken off before a frame has run, while the hiding is still to come. The two frames after it
    // are as many as the hide needs in the test above, so a hide left behind would show.
    unit->removeModifiersWithId("stun_red_spin");
    stepFrames(2);
    EXPECT_TRUE(unit->isVisible());
    EXPECT_TRUE(unit->isActive());
    EXPECT_TRUE(unit->canBeSelected());

    // A stun that ends while something still holds the unit out of play leaves it disabled.
    unit->holdOutOfPlay();
    // force_on_inactive is needed because the unit is held out of play, where a plain modifier is
    // refused; 0.1 s is 6 frames, so the stun is over well within the 10.
    ASSERT_NE(apply(unit, stun("stun", 0.1f, {{"force_on_inactive", Value(true)}})), nullptr);
    stepFrames(10);
    EXPECT_FALSE(unit->isStunned());
    EXPECT_FALSE(unit->isEnabled());
    unit->releaseOutOfPlay();
    // enableWhenFree() reports whether the unit could be turned on, which it can now that the hold
    // has been given back.
    EXPECT_TRUE(unit->enableWhenFree());
}

TEST_F(BQModifierStunGLTest, AStunEndingAfloatLeavesTheUnitUpAndTiltedAndAPoseStopsNoFlight)
{
    BQUnit* unit = placeStandingUnit(100);
    const float ground = unit->getPositionY();
    ASSERT_NE(apply(unit, stun("first", 2.0f)), nullptr);
    stepFrames(5);
    auto* levitate = dynamic_cast<BQModifierLevitate*>(apply(unit, {{"key", Value("levitate")}, {"duration", Value(3.0f)}}));
    ASSERT_NE(levitate, nullptr);
    // The stun has 115 frames left when the levitation starts and the rise takes about 60, so it
    // ends in the middle of the flight, well before the 180 frames of the levitation are over.
    ASSERT_GT(stepUntil([unit] { return !unit->hasModifier("first"); }, 200), 60) << "the stun ends after the rise";
    EXPECT_TRUE(levitate->isFloating());
    EXPECT_FALSE(unit->isEnabled()) << "not set free in the air";
    EXPECT_FALSE(unit->isActive());
    EXPECT_FLOAT_EQ(unit->getRotation(), -30.0f) << "its flight's tilt, not upright";

    // A stun that reaches it afloat plays its pose, which stops every action of the unit's own: not the flight.
    ASSERT_NE(apply(unit, stun("second", 0.5f, {{"force_on_inactive", Value(true)}})), nullptr);
    // Stops the unit's own animations once more by hand; if that took the flight with it, the unit
    // would hang in the air and the wait for the landing would run out.
    unit->stopAnimations();
    ASSERT_GT(stepUntil([unit] { return !unit->hasModifier("levitate"); }, 300), 0) << "it lands";
    EXPECT_FALSE(unit->hasModifier("second"));
    EXPECT_NEAR(unit->getPositionY(), ground, 0.05f);
    EXPECT_NEAR(unit->getRotation(), 0.0f, 0.05f);
    EXPECT_TRUE(unit->isEnabled());
    EXPECT_TRUE(unit->isActive());
    EXPECT_EQ(unit->getStunCount(), 0);
}

TEST_F(BQModifierStunGLTest, TheDemonsStunRetreatsItInDustAndItsEndStartsTheRetreatOut)
{
    BQUnitDemonDizezu* demon = placeDemon(Vec2(400, 300));
    ASSERT_NE(demon, nullptr);
    stepFrames(2);
    ASSERT_TRUE(dustPuffs().empty());
    ASSERT_FALSE(demon->isStunned());

    auto* retreat = dynamic_cast<BQModifierStunDemonDizezu*>(
        apply(demon, {{"key", Value("stun_demon_dizezu")}, {"id", Value("knockback")}, {"duration", Value(1.0f)}}));
    ASSERT_NE(retreat, nullptr);
    EXPECT_TRUE(demon->isStunned()) << "the flag the spell waits on";
    EXPECT_EQ(demon->getStunCount(), 1);
    EXPECT_FALSE(demon->isEnabled());

    // A puff at the demon's feet every step, each gone when its "run" (0.2 s) has played.
    stepFrames(1);
    EXPECT_EQ(shownAnimation(demon), "retreatIn");
    std::vector<BQGameObject*> puffs = dustPuffs();
    ASSERT_EQ(puffs.size(), 1u);
    EXPECT_EQ(puffs[0]->getPositionX(), demon->getPositionX());
    const float shift = puffs[0]->getPositionY() - demon->getPositionY();
    EXPECT_LE(std::abs(shift), 5.0f);
    EXPECT_EQ(shift, std::round(shift)) << "a whole number of points";
    EXPECT_EQ(puffs[0]->getAnchorPoint(), Vec2(0.5f, 0.0f));
    stepFrames(1);
    EXPECT_EQ(dustPuffs().size(), 2u);
    // The retreat loops on after its way in; no wobble, no pause.
    const std::vector<std::string> shown = stepWatchingAnimations(demon, 24);
    EXPECT_EQ(shown, (std::vector<std::string>{"retreatIn", "retreat"}));
    // 26 frames have made 26 puffs and each lives about 12 frames, so around 12 remain; if none of
    // them went, there would be 26.
    EXPECT_GE(dustPuffs().size(), 11u);
    EXPECT_LE(dustPuffs().size(), 14u) << "each one gone after its run";
    EXPECT_FLOAT_EQ(demon->getRotation(), 0.0f);
    EXPECT_EQ(demon->getWobbleCount(), 0);
    EXPECT_FALSE(demon->isPaused());

    // A plain stun meanwhile only counts: its end leaves the demon stopped.
    apply(demon, stun("other", 0.1f, {{"rotate_unit", Value(false)}}));
    EXPECT_EQ(demon->getStunCount(), 2);
    stepFrames(8);
    EXPECT_EQ(demon->getStunCount(), 1);
    EXPECT_FALSE(demon->isEnabled());

    // Out of time: the flag goes, the demon acts again and comes out of its retreat.
    ASSERT_GE(stepUntil([demon] { return !demon->hasModifier("knockback"); }, 60), 0);
    EXPECT_FALSE(demon->isStunned());
    EXPECT_EQ(demon->getStunCount(), 0);
    // The retreat-out starts when the modifier runs out of time, in the same step that clears the
    // flag.
    EXPECT_EQ(traceCount(BQModifierStunDemonDizezu::kRetreatOutId, "start"), 1);
    stepFrames(1);
    EXPECT_EQ(shownAnimation(demon), "retreatOut");
    // More than the 12 or so frames that the last puff can still have to live.
    stepFrames(20);
    EXPECT_TRUE(dustPuffs().empty()) << "no puff outlives its run";
    EXPECT_TRUE(demon->isEnabled());

    // Taken off otherwise (by its id), the flag goes all the same, and no retreat-out starts.
    apply(demon, {{"key", Value("stun_demon_dizezu")}, {"id", Value("knockback")}, {"duration", Value(5.0f)}});
    ASSERT_TRUE(demon->isStunned());
    demon->removeModifiersWithId("knockback");
    EXPECT_FALSE(demon->isStunned());
    // The count is still the 1 from the first retreat: a removal by id does not start the skill.
    EXPECT_EQ(traceCount(BQModifierStunDemonDizezu::kRetreatOutId, "start"), 1);
}

} // namespace
