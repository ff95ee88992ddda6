// The kinds that change where a unit is or which side it is on: levitation and its landing, polymorph (at once,
// timed and turned back), intimidation, the army swap and the tunnel's change of node.
#include "game/modifiers/BQModifierLevitate.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifierIntimidation.h"
#include "game/modifiers/BQModifierPolymorph.h"
#include "game/modifiers/BQModifierSwapArmy.h"
#include "game/modifiers/BQModifierUnitChangeNode.h"
#include "game/skills/BQSkill.h"
#include "tests/game/modifiers/ChangeBench.h"
#include "tests/game/support/TestEntities.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Fixture for the tests below: the bench supplies the scene, the spawning and the stepping, and
// this class adds the builder of modifier entries and a filtered view of an army. The frame counts
// in the tests rest on 60 frames a second, so a duration of 3.0 stands for 180 frames.
class BQModifierPathArmyGLTest : public bqtest::ChangeBench {
protected:
    static ValueMap entry(const char* key, ValueMap settings = {})
    {
        settings["key"] = Value(key);
        return settings;
    }
    // A standing unit of the player's with a shadow of the bench's spark frame.
    BQUnit* placeShadowedUnit()
    {
        return placeStandingUnit(100, {{"shadow", Value(ValueMap{{"sprite", Value("bench_spark.png")}})}});
    }
    // The living units of the army, in the scene's list.
    std::vector<BQUnit*> living(int army) const
    {
        std::vector<BQUnit*> found;
        for (BQUnit* unit : scene()->getUnits(army)) {
            // The filter keeps a unit just killed by a polymorph out of the counts, whether or not
            // the scene still lists it. The order is kept, so back() is the last unit listed.
            if (!unit->isDead() && !unit->isRemoved()) found.push_back(unit);
        }
        return found;
    }
};

// --- Levitation ---

TEST_F(BQModifierPathArmyGLTest, ALevitatedUnitRisesBobsAndLandsAfterTheBobThatRunsWhenItsTimeIsUp)
{
    BQUnit* unit = placeShadowedUnit();
    BQGameObject* shadow = unit->getShadow();
    ASSERT_NE(shadow, nullptr);
    const Vec2 ground = unit->getPosition();
    auto* levitate = dynamic_cast<BQModifierLevitate*>(apply(unit, entry("levitate", {{"duration", Value(3.0f)}})));
    ASSERT_NE(levitate, nullptr);
    EXPECT_FALSE(unit->canBeTargeted());
    EXPECT_FALSE(unit->canBeBlocked());
    EXPECT_FALSE(unit->isEnabled());
    EXPECT_EQ(unit->computeDamageAfterArmor(50, 3, 0), 0) << "no hit hurts it afloat";
    EXPECT_EQ(shadow->getParent(), BQUtils::getGameplayLayer("decals")) << "the shadow stays on the ground";
    // Actions start on the frame after they are run.
    stepFrames(61);
    // The first of the 61 frames starts the rise and the other 60 complete it: one second to get
    // 14 points up and tilted by 30 degrees.
    EXPECT_NEAR(unit->getPositionY(), ground.y + 14.0f, 0.05f);
    EXPECT_NEAR(unit->getRotation(), -30.0f, 0.05f);
    stepFrames(30);
    // Half a second further the bob has taken it 4 points down from its top of 14; the looser
    // tolerance leaves room for a frame more or less in the bob.
    EXPECT_NEAR(unit->getPositionY(), ground.y + 10.0f, 0.3f) << "at the bottom of a bob";
    stepFrames(94);
    // 61 + 30 + 94 = 185 frames have passed, 5 more than the 3 seconds, so the time is up, yet the
    // modifier stays attached until the unit is on the ground.
    EXPECT_TRUE(levitate->isEnding());
    EXPECT_TRUE(unit->hasModifier("levitate")) << "it comes down first";
    const int landing = stepUntil([&] { return !unit->hasModifier("levitate"); }, 200);
    EXPECT_GT(landing, 50);
    EXPECT_LT(landing, 125);
    EXPECT_NEAR(unit->getPositionY(), ground.y, 0.01f);
    EXPECT_NEAR(unit->getRotation(), 0.0f, 0.01f);
    EXPECT_TRUE(unit->canBeTargeted());
    EXPECT_TRUE(unit->canBeBlocked());
    EXPECT_TRUE(unit->isEnabled());
    EXPECT_EQ(unit->computeDamageAfterArmor(50, 3, 0), 50);
    EXPECT_EQ(shadow->getParent(), unit);
    EXPECT_EQ(shadow->getPosition(), Vec2());
}

TEST_F(BQModifierPathArmyGLTest, RemovedAfloatTheUnitStillComesDownOverASecond)
{
    BQUnit* unit = placeStandingUnit(100);
    ASSERT_NE(apply(unit, entry("levitate")), nullptr);
    stepFrames(70);
    // Frame 70 is past the rise, so the unit is bobbing. The removal is a request here: the
    // modifier stays on and keeps the unit from being targeted until it has landed.
    unit->removeAllModifiers();
    EXPECT_TRUE(unit->hasModifier("levitate"));
    EXPECT_FALSE(unit->canBeTargeted());
    const int frames = stepUntil([&] { return !unit->hasModifier("levitate"); }, 200);
    EXPECT_GE(frames, 60) << "the running bob, then the descent";
    EXPECT_LE(frames, 125);
    EXPECT_TRUE(unit->canBeTargeted());
}

TEST_F(BQModifierPathArmyGLTest, WhatOtherModifiersChangeAfloatOutlastsTheLanding)
{
    // The landing used to put back the saved flags and factor over the intimidation and the multiplier that
    // came meanwhile.
    BQUnit* unit = placeStandingUnit(100);
    ASSERT_NE(apply(unit, entry("levitate", {{"duration", Value(1.0f)}})), nullptr);
    BQModifier* intimidation = apply(unit, entry("intimidation"), 1, true);
    BQModifier* doubled = apply(unit, entry("receive_damage_multiplier", {{"damage_receive_multiplier", Value(2.0f)}}), 1, true);
    ASSERT_NE(intimidation, nullptr);
    ASSERT_NE(doubled, nullptr);
    EXPECT_EQ(unit->computeDamageAfterArmor(10, 3, 0), 0);
    ASSERT_GT(stepUntil([&] { return !unit->hasModifier("levitate"); }, 300), 0);
    EXPECT_FALSE(unit->canBeBlocked()) << "the intimidation still holds it";
    EXPECT_TRUE(unit->canBeTargeted());
    // 10 x 2 = 20: the landing took away the levitation's zero and left the multiplier that came
    // on in the air.
    EXPECT_EQ(unit->computeDamageAfterArmor(10, 3, 0), 20);
    intimidation->remove();
    doubled->remove();
    EXPECT_TRUE(unit->canBeBlocked());
    EXPECT_EQ(unit->computeDamageAfterArmor(10, 3, 0), 10);
}

TEST_F(BQModifierPathArmyGLTest, AUnitThatDiesAfloatTakesItsShadowBackAndTheModifierWithIt)
{
    BQUnit* unit = placeShadowedUnit();
    ASSERT_NE(apply(unit, entry("levitate")), nullptr);
    stepFrames(30);
    ASSERT_EQ(unit->getShadow()->getParent(), BQUtils::getGameplayLayer("decals"));
    // Death, unlike a plain removal, does not wait for the descent: the modifier is gone and the
    // shadow is back on the unit as soon as kill() returns.
    unit->kill(false, false, nullptr);
    EXPECT_FALSE(unit->hasModifier("levitate"));
    EXPECT_EQ(unit->getShadow()->getParent(), unit) << "no shadow left behind on the ground";
}

// --- Polymorph ---

TEST_F(BQModifierPathArmyGLTest, APolymorphWithoutTimeChangesTheUnitInOneStep)
{
    struct Case {
        int health;
        ValueMap extra;
        int newHealth;
        int newMax;
    };
    // The percentage works on health and maximum alike and cuts fractions: 7 x 0.5 = 3.5 gives 3,
    // and 100 becomes 50. One point halved would be cut to 0, so the result is held at 1. With
    // copy_health alone, 7 stays 7 of 100.
    const Case cases[] = {
        {7, {{"percentage_health", Value(0.5f)}}, 3, 50},
        {1, {{"percentage_health", Value(0.5f)}}, 1, 50},
        {7, {{"copy_health", Value(true)}}, 7, 100},
        {7, {{"copy_health", Value(true)}, {"percentage_health", Value(0.5f)}}, 3, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.health) + " health");
        BQUnit* old = spawnWader();
        ASSERT_NE(old, nullptr);
        old->setHealth(c.health);
        old->setGold(12);
        old->setGems(2);
        const Vec2 place = old->getPosition();
        // Counted anew in each round, since the units made in earlier rounds stay in the army.
        const std::size_t allies = living(1).size();
        ValueMap settings = c.extra;
        settings["new_unit"] = Value("aide");
        // Null goes with success here: without a duration the change is done inside the call, so
        // no modifier remains to hand back. The dead old unit and the new one in the army prove
        // that it ran.
        EXPECT_EQ(apply(old, entry("polymorph", settings)), nullptr) << "never attached";
        EXPECT_TRUE(old->isDead());
        EXPECT_EQ(old->getGold(), 0);
        EXPECT_EQ(old->getGems(), 0);
        ASSERT_EQ(living(1).size(), allies + 1) << "an enemy turns to the player's side";
        BQUnit* made = living(1).back();
        EXPECT_EQ(made->getName(), "aide");
        EXPECT_EQ(made->getPosition(), place);
        EXPECT_EQ(made->getRallyPoint(), place);
        EXPECT_EQ(made->getHealth(), c.newHealth);
        EXPECT_EQ(made->getMaxHealth(), c.newMax);
        EXPECT_EQ(made->getGold(), 12);
        EXPECT_EQ(made->getGems(), 2);
        EXPECT_TRUE(made->getModifiers().empty());
    }
}

TEST_F(BQModifierPathArmyGLTest, ANestedPolymorphTurnsTheUnitBackWhenItEnds)
{
    BQUnit* old = spawnWader();
    // Taken with the old unit in it, so that the same count at the end means one enemy left and
    // one came back.
    const std::size_t enemies = living(0).size();
    // The outer entry has no duration and acts at once; the inner one goes onto the new unit with
    // 5 seconds to run. It names no new_unit, because the outer polymorph fills in the type it
    // replaced.
    ASSERT_EQ(apply(old, entry("polymorph", {{"new_unit", Value("aide")}, {"copy_gold", Value(false)}, {"is_allie", Value(false)},
                                             {"polymorph_modifier", Value(ValueMap{{"key", Value("polymorph")},
                                                                                   {"duration", Value(5.0f)}})}})),
              nullptr);
    BQUnit* sheep = living(1).back();
    auto* back = dynamic_cast<BQModifierPolymorph*>(sheep->getModifier("polymorph"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getNewUnit(), "wader") << "told the old type";
    EXPECT_EQ(sheep->getGold(), 0);
    stepFrames(299);
    EXPECT_FALSE(sheep->isDead());
    stepFrames(2);
    EXPECT_TRUE(sheep->isDead());
    ASSERT_EQ(living(0).size(), enemies) << "back in the enemy army";
    BQUnit* again = living(0).back();
    EXPECT_EQ(again->getName(), "wader");
    EXPECT_EQ(again->getHealth(), 100) << "made fresh";
    EXPECT_EQ(again->getWalkType(), BQUnit::kPathWalker);
    EXPECT_GE(again->getNodeIndex(), 0) << "on the path again";
}

TEST_F(BQModifierPathArmyGLTest, ATimedPolymorphChangesAtItsEndAndBadTypesAreRefused)
{
    BQUnit* old = spawnWader();
    // With a duration the modifier is attached and the unit lives on until the time is up, 120
    // frames here. is_allie set to true keeps the new unit in the old one's army, 0, where false
    // in the nested case changed sides.
    ASSERT_NE(apply(old, entry("polymorph", {{"new_unit", Value("aide")}, {"duration", Value(2.0f)}, {"is_allie", Value(true)}})),
              nullptr);
    stepFrames(119);
    EXPECT_FALSE(old->isDead());
    stepFrames(2);
    EXPECT_TRUE(old->isDead());
    EXPECT_EQ(living(0).back()->getName(), "aide") << "an ally of its old army";

    BQUnit* unit = spawnWader();
    // An unknown type name, then a missing one. Each round has its own capture, so the error has
    // to come from that very apply, and the unit stays alive to be used again.
    for (const ValueMap& settings : {ValueMap{{"new_unit", Value("dragon")}}, ValueMap{}}) {
        bqtest::CaptureStdout out;
        EXPECT_EQ(apply(unit, entry("polymorph", settings)), nullptr);
        EXPECT_NE(out.finish().find("ERROR: BQModifierPolymorph"), std::string::npos);
        EXPECT_FALSE(unit->isDead());
    }
}

// --- Intimidation ---

TEST_F(BQModifierPathArmyGLTest, AnIntimidatedEnemyWalksBackToTheStartThenOnAgain)
{
    BQUnit* unit = spawnWader();
    // This silence is put on first and outlives the intimidation: it shows that the end of the
    // retreat gives back what the intimidation took and no more.
    BQModifier* silence = apply(unit, entry("silence"));
    ASSERT_NE(silence, nullptr);
    stepFrames(30);
    const int node = unit->getNodeIndex();
    BQModifier* modifier = apply(unit, entry("intimidation", {{"speed_factor", Value(ValueVector{Value(0.5f), Value(0.25f)})}}));
    ASSERT_NE(dynamic_cast<BQModifierIntimidation*>(modifier), nullptr);
    EXPECT_EQ(unit->getWalkDirection(), 1);
    EXPECT_FLOAT_EQ(unit->getSpeedFactor(), 0.5f);
    EXPECT_FALSE(unit->canBeBlocked());
    EXPECT_FALSE(unit->isEnabled()) << "its skills rest";
    bqtest::journal().clear();
    // The entry sets no duration: the modifier takes itself off when the unit is back at node 0,
    // and 600 frames is merely the limit of the wait.
    const int frames = stepUntil([&] { return !unit->hasModifier("intimidation"); }, 600);
    ASSERT_GT(frames, 0);
    // Back over node spacing x nodes at half of 60 points a second.
    EXPECT_GT(frames, static_cast<int>(node * kNodeSpacing / 30.0f / kFrame) - 30);
    EXPECT_EQ(unit->getNodeIndex(), 0);
    EXPECT_EQ(unit->getWalkDirection(), 0);
    EXPECT_FLOAT_EQ(unit->getSpeedFactor(), 1.0f);
    EXPECT_TRUE(unit->canBeBlocked());
    EXPECT_TRUE(unit->isEnabled());
    EXPECT_TRUE(bqtest::journalEntries(".start").empty()) << "no skill started on the way back";
    EXPECT_TRUE(unit->getSkill("spell")->isSilenced() || !unit->getSkill("spell")->canBeSilenced())
        << "the silence still holds";
    EXPECT_EQ(unit->getSilenceCount(), 1);
    stepFrames(60);
    EXPECT_GT(unit->getNodeIndex(), 0) << "on again";
    silence->remove();
}

// --- Army swap ---

TEST_F(BQModifierPathArmyGLTest, TheArmySwapTurnsEachKindOfUnitAndBackOnce)
{
    BQUnit* walker = spawnWader();
    BQUnit* turner = spawnWader();
    BQUnit* hero = spawnWader();
    // The hero flag has to be set before the swap, because it decides the walk type the unit gets
    // on the other side.
    hero->setHero(true);
    // It stands 20 points off node 20, so that node is the nearest and the swap should put it on
    // the path at about node 20 + 10 = 30.
    BQUnit* soldier = placeStandingUnit(60, {{"walk_type", Value(0)}}, pathNode(0, 20) + Vec2(0.0f, 20.0f));

    ASSERT_NE(apply(walker, entry("swap_army")), nullptr);
    EXPECT_EQ(walker->getArmyType(), 1);
    EXPECT_EQ(walker->getWalkType(), BQUnit::kRallyWalker);
    EXPECT_EQ(walker->getRallyPoint(), walker->getPosition());
    EXPECT_EQ(walker->getBlockType(), 0) << "it blocks enemies now";

    // change_direction keeps the unit on the path and sends it back the way it came, direction 1;
    // reaching an exit must then cost the player no lives.
    ASSERT_NE(apply(turner, entry("swap_army", {{"change_direction", Value(true)}})), nullptr);
    EXPECT_EQ(turner->getArmyType(), 1);
    EXPECT_EQ(turner->getWalkType(), BQUnit::kPathWalker);
    EXPECT_EQ(turner->getWalkDirection(), 1);
    EXPECT_FALSE(turner->takesLivesAtExit());

    ASSERT_NE(apply(hero, entry("swap_army")), nullptr);
    EXPECT_EQ(hero->getWalkType(), BQUnit::kFreeWalker);

    ASSERT_NE(apply(soldier, entry("swap_army")), nullptr);
    EXPECT_EQ(soldier->getArmyType(), 0);
    EXPECT_EQ(soldier->getWalkType(), BQUnit::kPathWalker);
    EXPECT_NEAR(soldier->getNodeIndex(), 30, 3) << "10 nodes past the nearest";
    EXPECT_EQ(soldier->getBlockType(), 1) << "the player's soldiers block it";

    // A higher level refreshes the swap without turning the unit back.
    ASSERT_NE(apply(walker, entry("swap_army"), 2), nullptr);
    EXPECT_EQ(walker->getArmyType(), 1);
    walker->getModifier("swap_army")->remove();
    EXPECT_EQ(walker->getArmyType(), 0);
    EXPECT_EQ(walker->getBlockType(), 1);
    // Two more frames give a second undo the chance to show: it would turn the unit to army 1
    // again.
    stepFrames(2);
    EXPECT_EQ(walker->getArmyType(), 0) << "undone once";
}

TEST_F(BQModifierPathArmyGLTest, ACarrierSwapsTheUnitsItOwnsWithIt)
{
    BQUnit* carrier = placeStandingUnit(100, {{"walk_type", Value(2)}});
    BQUnit* rider = placeStandingUnit(30, {{"walk_type", Value(2)}});
    // The rider has to be owned before the swap, which acts on the carrier and its owned unit in
    // one go; the removal takes both back to army 1.
    carrier->addOwnedUnit(rider);
    BQModifier* swap = apply(carrier, entry("swap_army"));
    ASSERT_NE(swap, nullptr);
    EXPECT_EQ(carrier->getArmyType(), 0);
    EXPECT_EQ(rider->getArmyType(), 0);
    swap->remove();
    EXPECT_EQ(carrier->getArmyType(), 1);
    EXPECT_EQ(rider->getArmyType(), 1);
}

// --- Change of node ---

TEST_F(BQModifierPathArmyGLTest, AChangeOfNodePutsTheUnitJustBeforeItsExitInItsDirection)
{
    // Direction 0 is forward and 1 backward. node is the index the unit reports afterwards, the
    // one it walks towards; standsAt is the node whose position it is put on.
    struct Case {
        int direction;
        int node;
        int standsAt;
    };
    // Forward, the exit is "to": index 30, standing at 30 - 1 = 29. Backward, it is "from": index
    // 12, standing at 12 + 1 = 13.
    const Case cases[] = {{0, 30, 29}, {1, 12, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction == 0 ? "forward" : "backward");
        BQUnit* unit = spawnWader();
        unit->setWalkDirection(c.direction);
        auto* change = dynamic_cast<BQModifierUnitChangeNode*>(
            apply(unit, entry("change_node", {{"from", Value(12)}, {"to", Value(30)}, {"stop_movement", Value(true)},
                                              {"duration", Value(0.5f)}})));
        ASSERT_NE(change, nullptr);
        EXPECT_EQ(unit->getWalkType(), BQUnit::kStanding);
        const Vec2 held = unit->getPosition();
        stepFrames(20);
        EXPECT_EQ(unit->getPosition(), held) << "it stands while held";
        ASSERT_GT(stepUntil([&] { return !unit->hasModifier("change_node"); }, 40), 0);
        EXPECT_EQ(unit->getNodeIndex(), c.node);
        // Put there at the removal, then one step of 1 point on its way.
        EXPECT_NEAR(unit->getPosition().x, pathNode(unit->getSubPathIndex(), c.standsAt).x, 1.01f);
        EXPECT_EQ(unit->getWalkType(), BQUnit::kPathWalker);
        stepFrames(5);
        EXPECT_NE(unit->getPosition(), pathNode(unit->getSubPathIndex(), c.standsAt)) << "walking on";
        unit->removeFromScene();
    }
}

TEST_F(BQModifierPathArmyGLTest, NodesOffThePathAreRefused)
{
    BQUnit* unit = spawnWader();
    // Three ways to be off the path: an end past the last node, a start below 0, and a datapath
    // whose own node is -1. Nothing gets attached, so the same unit serves the three rounds.
    for (const ValueMap& nodes : {ValueMap{{"from", Value(12)}, {"to", Value(kPathNodes + 5)}},
                                  ValueMap{{"from", Value(-1)}, {"to", Value(30)}},
                                  ValueMap{{"datapath", Value(ValueMap{{"path", Value(0)}, {"subpath", Value(0)},
                                                                       {"node", Value(-1)}})}}}) {
        bqtest::CaptureStdout out;
        EXPECT_EQ(apply(unit, entry("change_node", nodes)), nullptr);
        EXPECT_NE(out.finish().find("ERROR: BQModifierUnitChangeNode"), std::string::npos);
    }
}

} // namespace
