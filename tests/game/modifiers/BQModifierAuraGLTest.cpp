/*
 * Puts aura modifiers on a carrier unit and checks which units around it receive the handed-out
 * modifier, how long it stays and whom it heals. Each test places the units, applies an aura built
 * as a settings map, steps frames and reads the units' modifiers or health. Timing is counted at
 * 60 frames to the second, so a tick of 0.5 s comes every 30 frames. The order in which units are
 * placed matters where the aura limits its targets.
 */
#include "game/modifiers/BQModifierOverTimeAddModifier.h"

#include "game/entities/BQUnit.h"
#include "tests/game/modifiers/ModifierBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Units meant to be near are placed as offsets from here, so their distance can be compared
// directly with the aura's range of 100.
const Vec2 kCarrierPlace(400, 200);

class BQModifierAuraGLTest : public bqtest::ModifierBench {
protected:
    // An aura handing out a mark that lasts longer than its tick, so a unit keeps it between ticks.
    static ValueMap aura(const char* key, int targetArmy, const ValueMap& extra = {})
    {
        ValueMap entry{{"key", Value(key)},
                       {"target_army", Value(targetArmy)},
                       {"range", Value(100)},
                       {"tick_time", Value(0.5f)},
                       {"modifier", Value(ValueMap{{"key", Value("test")}, {"id", Value("aura_mark")},
                                                   {"duration", Value(1.0f)}})}};
        // An extra entry replaces a default of the same key whole: the healing test's "modifier"
        // map takes the place of the mark and is not merged with it.
        for (const auto& item : extra) entry[item.first] = item.second;
        return entry;
    }

    // Army 0 is the side opposite the carrier here: target_army 0 reaches these units, 1 the
    // carrier's side and 2 both.
    BQUnit* enemyAt(const Vec2& place, const ValueMap& extra = {})
    {
        ValueMap settings{{"army_type", Value(0)}};
        for (const auto& item : extra) settings[item.first] = item.second;
        return placeStandingUnit(100, settings, place);
    }
};

TEST_F(BQModifierAuraGLTest, EveryUnitWalkedCountsTowardsTheMaximumInRangeOrNot)
{
    BQUnit* carrier = placeStandingUnit(100, {}, kCarrierPlace);
    // The two units out of range are placed first on purpose. With a maximum of 3 they use up two
    // places, the third unit gets the mark, and the last two get nothing although they stand
    // within range.
    std::vector<BQUnit*> enemies{enemyAt(Vec2(800, 600)), enemyAt(Vec2(50, 50)), enemyAt(kCarrierPlace + Vec2(20, 0)),
                                 enemyAt(kCarrierPlace + Vec2(-20, 0)), enemyAt(kCarrierPlace + Vec2(0, 10))};
    ASSERT_NE(apply(carrier, aura("add_modifier_overtime", 0, {{"max_targets", Value(3)}})), nullptr);
    stepFrames(1);
    std::vector<bool> marked;
    for (BQUnit* enemy : enemies) marked.push_back(enemy->hasModifier("aura_mark"));
    EXPECT_EQ(marked, (std::vector<bool>{false, false, true, false, false}));
    EXPECT_FALSE(carrier->hasModifier("aura_mark")) << "the other army only";
    EXPECT_EQ(enemies[2]->getModifier("aura_mark")->getLevel(), 1);
}

TEST_F(BQModifierAuraGLTest, RepeatedTicksRefreshOneMarkThatOutlastsTheAuraByItsDuration)
{
    BQUnit* carrier = placeStandingUnit(100, {}, kCarrierPlace);
    BQUnit* near = enemyAt(kCarrierPlace + Vec2(30, 0));
    BQUnit* excluded = enemyAt(kCarrierPlace + Vec2(-30, 0), {{"modifiers_excludes", Value(ValueVector{Value("aura_mark")})}});
    // One point beyond the range of 100, to pin the edge.
    BQUnit* far = enemyAt(kCarrierPlace + Vec2(101, 0));
    apply(carrier, aura("add_modifier_overtime", 0, {{"duration", Value(2.0f)}}));
    stepFrames(100);
    // Made at the first tick with a second to live, it is still there: each tick refreshed it.
    EXPECT_EQ(idsOn(near), std::vector<std::string>{"aura_mark"}) << "one mark, refreshed";
    EXPECT_TRUE(excluded->getModifiers().empty()) << "it excludes the handed-out id";
    EXPECT_TRUE(far->getModifiers().empty()) << "outside the range ellipse";
    // The aura's last tick came at frame 91; its mark lasts a second from there.
    stepFrames(49);
    EXPECT_FALSE(carrier->hasModifier("add_modifier_overtime"));
    EXPECT_TRUE(near->hasModifier("aura_mark"));
    // Frame 152 now: the mark refreshed at frame 91 ran out around frame 151, while at frame 149
    // it still held.
    stepFrames(3);
    EXPECT_FALSE(near->hasModifier("aura_mark"));
}

TEST_F(BQModifierAuraGLTest, ASameArmyHealingAuraHealsItsCarrierAndBothKeysBuildTheAura)
{
    BQUnit* carrier = placeStandingUnit(100, {}, kCarrierPlace);
    BQUnit* friendUnit = placeStandingUnit(100, {}, kCarrierPlace + Vec2(40, 0));
    BQUnit* enemy = enemyAt(kCarrierPlace + Vec2(-40, 0));
    // An equal start at 50 makes one healing tick of 2 points read as exactly 52, and an untouched
    // unit as 50.
    for (BQUnit* unit : {carrier, friendUnit, enemy}) unit->setHealth(50);
    const ValueMap heal{{"key", Value("heal")}, {"id", Value("spring_heal")}, {"duration", Value(1.0f)},
                        {"tick_time", Value(0.5f)}, {"healing_points_tick", Value(2)}};
    BQModifier* spring = apply(carrier, aura("add_modifier_overtime_heal", 1, {{"modifier", Value(heal)}}));
    ASSERT_NE(dynamic_cast<BQModifierOverTimeAddModifier*>(spring), nullptr);
    // The carrier's own heal joins its list during the walk that made it: it ticks from the next step.
    stepFrames(2);
    EXPECT_EQ(carrier->getHealth(), 52) << "the carrier stands in its own range";
    EXPECT_EQ(friendUnit->getHealth(), 52);
    EXPECT_EQ(enemy->getHealth(), 50);
    stepFrames(60);
    EXPECT_GT(carrier->getHealth(), 52);
    EXPECT_EQ(enemy->getHealth(), 50);

    // Both armies.
    BQUnit* other = placeStandingUnit(100, {}, Vec2(200, 400));
    BQUnit* otherEnemy = enemyAt(Vec2(220, 400));
    apply(other, aura("add_modifier_overtime", 2));
    stepFrames(1);
    EXPECT_TRUE(other->hasModifier("aura_mark"));
    EXPECT_TRUE(otherEnemy->hasModifier("aura_mark"));
}

} // namespace
