/*
 * Follows modifiers through their removal: during the target's own walk over them, after the base
 * end, when asked twice, and on the death of the unit carrying them. Entries go through the
 * factory to units placed in a scene, and the results are read from the journal, from the health
 * of nearby units and from the objects found in the layers. The "on_unit_death" actions must run
 * once, and not when a living unit merely loses the modifier. Two small kinds defined here are
 * registered in SetUp, so entries can name them by key.
 */
#include "game/modifiers/BQModifier.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/modifiers/BQModifierFactory.h"
#include "tests/game/modifiers/ModifierBench.h"
#include "tests/game/support/TestEntities.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using bqtest::journal;
using bqtest::Journal;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Its update removes the modifiers of the id in "victim" from its target, then journals.
class RemovingModifier : public bqtest::TestModifier {
public:
    void update() override
    {
        // Runs while the target is stepping its modifiers, so the list changes in the middle of
        // the walk. Removing before the base update also fixes the journal order: the victim's
        // removal comes first.
        getTarget()->removeModifiersWithId(BQUtils::getValue(getSettings(), "victim").asString());
        bqtest::TestModifier::update();
    }
};

// Its end journals after the base end, which may have taken it off its target.
class LateModifier : public BQModifier {
public:
    void customRemove() override
    {
        // The base end may drop the target's reference, yet the next line still reads this
        // object's id and reference count, so it has to outlive the call.
        BQModifier::customRemove();
        journal().push_back(getId() + ".after_end " + std::to_string(getReferenceCount()));
    }
};

class BQModifierLifecycleGLTest : public bqtest::ModifierBench {
protected:
    void SetUp() override
    {
        ModifierBench::SetUp();
        BQModifierFactory* factory = BQModifierFactory::getInstance();
        // Lets entries with the keys "removing" and "late" build the two kinds defined above.
        factory->registerCreator("removing", &createBasicInstance<RemovingModifier>);
        factory->registerCreator("late", &createBasicInstance<LateModifier>);
    }

    // A "test" modifier whose carrier's death does the actions.
    static ValueMap onDeath(const ValueMap& actions)
    {
        // The fixed id "cursed" is what tests use to remove the modifier by name and what appears
        // in its error message.
        return {{"key", Value("test")}, {"id", Value("cursed")}, {"on_unit_death", Value(actions)}};
    }

    // Far more damage than the 100 health of the units used here, so one call kills.
    static void kill(BQUnit* unit) { unit->receiveDamage(100000, 3, 0, nullptr); }
};

TEST_F(BQModifierLifecycleGLTest, AModifierRemovedEarlierInTheWalkIsNotSteppedAgain)
{
    BQUnit* unit = placeStandingUnit(100);
    // Attached first, so it is stepped before its victim and takes it away while the victim's own
    // step is still to come.
    apply(unit, {{"key", Value("removing")}, {"id", Value("remover")}, {"victim", Value("victim")}});
    apply(unit, {{"key", Value("test")}, {"id", Value("victim")}});
    stepFrames(1);
    // There is no "victim.update": the modifier was removed in this walk before its turn came.
    EXPECT_EQ(journal(), (Journal{"victim.remove", "remover.update"}));
    stepFrames(1);
    // The second frame adds just another "remover.update", and looking for a victim that is
    // already gone does no harm.
    EXPECT_EQ(journal().size(), 3u);
}

TEST_F(BQModifierLifecycleGLTest, AKindWorksOnAfterTheBaseEndTookItOffItsTarget)
{
    BQUnit* unit = placeStandingUnit(100);
    // The entry has no id, so the modifier goes by its key "late" in the journal.
    BQModifier* late = apply(unit, {{"key", Value("late")}});
    ASSERT_NE(late, nullptr);
    // The frame's pool has let go: the target's list holds the last reference.
    stepFrames(1);
    EXPECT_EQ(late->getReferenceCount(), 1u);
    // The list gives up its reference here, yet the count in the journal is still 1: the modifier
    // is kept until the frame ends, which lets a derived kind go on working after the base call.
    late->customRemove();
    EXPECT_EQ(journal(), Journal{"late.after_end 1"}) << "alive, to the end of the frame";
    EXPECT_TRUE(unit->getModifiers().empty());
}

TEST_F(BQModifierLifecycleGLTest, RemovingTwiceOrEndingTwiceDoesItOnce)
{
    // Victim and carrier share one spot, which puts the victim well inside the range of 100.
    BQUnit* victim = placeStandingUnit(100, {}, Vec2(300, 200));
    BQUnit* carrier = placeStandingUnit(100, {}, Vec2(300, 200));
    BQModifier* cursed = apply(carrier, onDeath({{"area_damage", Value(ValueMap{{"damage", Value(10)}, {"range", Value(100)},
                                                                           {"army_type", Value(1)}, {"damage_type", Value(3)}})}}));
    ASSERT_NE(cursed, nullptr);
    // Keeps the pointer valid after the carrier lets the modifier go, because the checks below
    // still use it; the release further down balances this.
    cursed->retain();
    kill(carrier);
    EXPECT_TRUE(cursed->isRemoved());
    EXPECT_EQ(victim->getHealth(), 90);
    // Three different ways to end a modifier that is already removed. Had one of them run the
    // death effects again, the victim would drop from 90 to 80.
    cursed->remove();
    carrier->removeModifiersWithId("cursed");
    cursed->customRemove();
    EXPECT_EQ(victim->getHealth(), 90) << "the death effects ran once";
    cursed->release();

    // A dummy with effects plays its end and stays; a second end plays nothing more.
    BQUnit* unit = placeStandingUnit(100);
    // This dummy has an effect with an end sound and a fade, so unlike one without effects its end
    // has something to play and does not remove it.
    BQModifier* dummy = apply(unit, {{"key", Value("test")}, {"id", Value("dummy")}, {"dummy", Value(true)},
                                     {"effects", Value(ValueVector{Value(effect({{"animation_loop", Value("loop")},
                                                                                 {"sound_end", Value(ValueMap{{"id", Value("fx_off")}})},
                                                                                 {"fade_out", Value(0.2f)}}))})}});
    dummy->customRemove();
    dummy->customRemove();
    // Long enough for the 0.2 second fade to finish, so what is checked next is the settled state.
    stepFrames(30);
    EXPECT_EQ(unit->getModifiers().size(), 1);
    // The list holds the sound once although the end was called twice.
    EXPECT_EQ(sounds().played, std::vector<std::string>{"fx_off"});
    EXPECT_EQ(dummy->getEffectNodes().at(0)->getOpacity(), 0) << "faded out, yet kept";
}

TEST_F(BQModifierLifecycleGLTest, TheDeathAreaDamageTakesTheLevelsValuesAndItsUnitLimit)
{
    struct Case {
        int level;
        ValueMap damage;
        // How many of the three nearby units should be hurt. Which of them is left open, because
        // the limit sets a number and not a choice.
        int hurt;
        int healthOfHurt;
    };
    const ValueMap base{{"range", Value(100)}, {"army_type", Value(1)}, {"damage_type", Value(3)}};
    // Adds the shared settings to a row's own; on a common key the shared value would win.
    auto with = [&base](ValueMap extra) {
        for (const auto& item : base) extra[item.first] = item.second;
        return extra;
    };
    // Level 2 takes 12 from the list and -1 sets no limit, so three units drop to 88. Without
    // "max_units" one unit is hit. In the last row level 3 runs past the two-value list and takes
    // 4, which equals "damage_max", so the random span shrinks to exactly 4 and leaves 96.
    const Case cases[] = {
        {2, with({{"damage", Value(ValueVector{Value(5), Value(12)})}, {"max_units", Value(-1)}}), 3, 88},
        {1, with({{"damage", Value(ValueVector{Value(5), Value(12)})}}), 1, 95},
        {1, with({{"damage", Value(7)}, {"max_units", Value(2)}}), 2, 93},
        {3, with({{"damage_min", Value(ValueVector{Value(1), Value(4)})}, {"damage_max", Value(4)}, {"max_units", Value(-1)}}), 3, 96},
    };
    for (const Case& c : cases) {
        // The row's index moves its spot 150 points to the right, beyond the range of 100, so a
        // blast cannot reach units left standing by an earlier row.
        const Vec2 spot(200 + 150.0f * static_cast<float>(&c - cases), 150);
        std::vector<BQUnit*> near;
        for (int i = 0; i < 3; ++i) near.push_back(placeStandingUnit(100, {}, spot + Vec2(static_cast<float>(i), 0)));
        // Stands 120 points away, outside the range, and must keep its full health even when there
        // is no unit limit.
        BQUnit* far = placeStandingUnit(100, {}, spot + Vec2(0, 120));
        BQUnit* carrier = placeStandingUnit(100, {}, spot);
        BQModifier* cursed = apply(carrier, onDeath({{"area_damage", Value(c.damage)}}), c.level);
        ASSERT_NE(cursed, nullptr);
        kill(carrier);
        int hurt = 0;
        for (BQUnit* unit : near) {
            // Full health means the blast passed this unit by; it is left out of the count.
            if (unit->getHealth() == 100) continue;
            ++hurt;
            EXPECT_EQ(unit->getHealth(), c.healthOfHurt) << "level " << c.level;
        }
        EXPECT_EQ(hurt, c.hurt) << "level " << c.level;
        EXPECT_EQ(far->getHealth(), 100);
    }
}

TEST_F(BQModifierLifecycleGLTest, DeathEffectsHideOrShowTheUnitAndSpawnOnItsPathPosition)
{
    // A death animation keeps the corpse shown while the effects are judged.
    addAnimation("death", 5);
    // The foot offset of -4 is what separates a position at the feet from the unit's own position
    // in the checks below.
    const ValueMap mortal = withAnimations({{"health", Value(100)}, {"foot_position", bqtest::point(0, -4)}}, {"death"});
    ValueMap walking = mortal;
    walking["walk_type"] = Value(1);
    BQUnit* walker = placeUnit(walking, pathNode(1, 10));
    // Gives the walker a path position to match where it was placed, sub-path 1 and node 10, for
    // the spawned unit to take over.
    walker->setPositionwithData({0, 1, 10});
    apply(walker, onDeath({{"unit_hide", Value(true)},
                           {"spawn", Value(ValueMap{{"is_unit", Value(true)}, {"type", Value("grunt")}})},
                           {"area_damage", Value(ValueMap{{"damage", Value(1)}, {"range", Value(10)},
                                                          {"fx", Value(ValueMap{{"type", Value("bench_burst")}})}})}}));
    // Taken while the walker lives. Its corpse still counts during the death animation, so one
    // more unit afterwards is the grunt.
    const std::size_t unitsBefore = units().size();
    kill(walker);
    EXPECT_FALSE(walker->isVisible());
    EXPECT_EQ(units().size(), unitsBefore + 1) << "a grunt on the walker's path position";
    const std::vector<BQCommonObject*> bursts = objectsIn(BQUtils::getGameplayLayer("gameplay"));
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(bursts[0]->getPosition(), pathNode(1, 10) + Vec2(0, -4)) << "at the feet";

    // Standing 8 points off node 30 of sub-path 2, and farther from every other node; it blows up with its
    // own explosion effect.
    ValueMap exploding = mortal;
    exploding["fx_unit_explode"] = Value(ValueMap{{"type", Value("bench_burst")}});
    // Placed off the nodes and given no path position, so the spawn has to find the nearest node.
    BQUnit* standing = placeUnit(exploding, pathNode(2, 30) + Vec2(0, -8));
    // Hidden beforehand, so that being visible after the death can only come from the death
    // effects.
    standing->setVisible(false);
    apply(standing, onDeath({{"spawn", Value(ValueMap{{"type", Value("bench_crater")}})}, {"unit_explode", Value(true)}}));
    kill(standing);
    EXPECT_TRUE(standing->isVisible()) << "shown without \"unit_hide\"";
    const std::vector<BQCommonObject*> blasts = objectsIn(BQUtils::getGameplayLayer("gameplay"));
    // The walker's burst is still in the layer, which makes this blast the second object there.
    ASSERT_EQ(blasts.size(), 2u);
    // The 8 points below the node and the 4 down to the feet add up to -12.
    EXPECT_EQ(blasts[1]->getPosition(), pathNode(2, 30) + Vec2(0, -12)) << "the explosion at the feet";
    const std::vector<BQCommonObject*> craters = objectsIn(BQUtils::getGameplayLayer("decals"));
    ASSERT_EQ(craters.size(), 1u);
    // The crater sits on the node itself, not 8 points below it where the unit stood. Not being a
    // unit, it goes to the "decals" layer.
    EXPECT_EQ(craters[0]->getPosition(), pathNode(2, 30));
}

TEST_F(BQModifierLifecycleGLTest, ASpawnWithoutAPathPositionIsSkippedWithAnError)
{
    // A level without paths: no path position anywhere.
    BQGameplayScene* bare = runGameplayScene(kLevel);
    ASSERT_NE(bare, nullptr);
    // Built by hand, then both added to the entities layer and registered, so that it belongs to
    // this scene.
    BQUnit* unit = createBasicInstance<BQUnit>(ValueMap{{"health", Value(100)}, {"walk_type", Value(2)}}, Vec2(300, 200),
                                               static_cast<BQTower*>(nullptr), 1);
    bare->getEntitiesLayer()->addChild(unit);
    bare->registerEntity(unit);
    apply(unit, onDeath({{"spawn", Value(ValueMap{{"type", Value("bench_crater")}})}}));
    // Capture begins just before the death, which keeps earlier output out of the log.
    bqtest::CaptureStdout out;
    kill(unit);
    const std::string log = out.finish();
    EXPECT_NE(log.find("ERROR: BQModifier cursed: the dead unit stands on no path, nothing spawned"), std::string::npos)
        << log;
    EXPECT_TRUE(objectsIn(bare->getLayerByName("decals")).empty());
}

TEST_F(BQModifierLifecycleGLTest, ALivingUnitsRemovalRunsNoDeathEffects)
{
    BQUnit* victim = placeStandingUnit(100, {}, Vec2(300, 200));
    BQUnit* carrier = placeStandingUnit(100, {}, Vec2(300, 200));
    apply(carrier, onDeath({{"area_damage", Value(ValueMap{{"damage", Value(10)}, {"range", Value(100)}, {"army_type", Value(1)}})}}));
    // The same layout as in the test where the carrier's death cost the victim 10 health, but here
    // the modifier goes while its carrier lives, so the victim stays at 100.
    carrier->removeModifiersWithId("cursed");
    EXPECT_EQ(victim->getHealth(), 100);
}

} // namespace
