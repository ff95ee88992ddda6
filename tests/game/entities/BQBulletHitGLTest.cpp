/*
 * Checks what one impact of a projectile does to units: range, miss chance, armour, area strikes,
 * kills, upgrades and modifiers. No bullet here flies. Each test lays settings over a base map,
 * has the bench make a bullet at a chosen place and calls hit() on it directly, so the result
 * depends on the offset and the settings and not on flight time. The expected values are then read
 * from the unit's health, armour and modifiers, from the bullet's own damage range, and from
 * objects and achievement counters on the bench. The fixture registers the test modifier and skill
 * kinds before a bullet names them.
 */
#include "game/entities/BQBullet.h"

#include "game/app/BQGameUpgrades.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "tests/game/support/BulletBench.h"
#include "tests/game/support/TestEntities.h"

#include <gtest/gtest.h>

#include <string>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// The index handed to setUpgradeActive in the kills test; it must stay the index of the upgrade
// that doubles the blow.
constexpr int kBrutalMagic = 4;

// A projectile whose impact the tests call themselves: 4 damage that no armour reduces.
ValueMap shot(const ValueMap& extra)
{
    // Minimum and maximum are equal, so a hit costs exactly 4 health and the tests can compare
    // exact numbers.
    ValueMap settings{{"type", Value("parabole")}, {"t1", Value(20)},         {"step", Value(30)},
                      {"towards_unit", Value(true)}, {"damage_min", Value(4)}, {"damage_max", Value(4)},
                      {"damage_type", Value(3)}};
    // Written after the defaults, so an entry of the caller's replaces the one with the same key;
    // a test that needs armour to count passes its own damage_type.
    for (const auto& entry : extra) settings[entry.first] = entry.second;
    return settings;
}

class BQBulletHitGLTest : public bqtest::BulletBench {
protected:
    // The bench is set up first, then the kind "test" is registered twice: as a modifier, for
    // settings with that key, and as a skill, for the cooldown probe.
    void SetUp() override
    {
        BulletBench::SetUp();
        BQModifierFactory::getInstance()->registerCreator("test", &createBasicInstance<bqtest::TestModifier>);
        bqtest::registerTestSkill({"test"});
    }

    // A bullet at the offset from the unit's hit position, aimed at the unit, hit at once.
    BQBullet* hitAt(BQUnit* unit, const ValueMap& settings, const Vec2& offset, BQGameObject* source = nullptr,
                    int level = 1)
    {
        // The offset is measured from the hit position and not from the unit's feet, so its length
        // is the distance that decides between hit and miss.
        BQBullet* bullet = make(settings, unit->getHitPosition() + offset, BQTarget::create(unit), source, level);
        // EXPECT and not ASSERT, since ASSERT returns without a value and this helper returns the
        // bullet; callers that use the result check it for null themselves.
        EXPECT_NE(bullet, nullptr);
        if (bullet != nullptr) bullet->hit();
        return bullet;
    }

    // The source stands at the origin, far from the units; it serves just to carry the multiplier
    // into the bullet's damage range.
    BQGameObject* sourceWithMultiplier(float multiplier)
    {
        BQGameObject* source = BQGameObject::create({{"type", Value("shooter")}}, Vec2());
        source->setDamageMultiplier(multiplier);
        return source;
    }
};

// Each row is one blow on a fresh unit. It checks health, armour and penetration, and also whether
// the blow went through the unit's damage operation, which a miss, a blow of no damage and an
// instant kill do not.
TEST_F(BQBulletHitGLTest, ABlowOnItsUnitAsTheSettingsAndTheUnitSay)
{
    struct Row {
        const char* name;
        ValueMap bullet;
        Vec2 offset;
        ValueMap unit;
        float multiplier;  // 0: no source
        // -1 stands for a random result, which is checked against a range instead of one value.
        int health;
        int armor;
        int penetration;
    };
    // Armour works as a percentage: 20 damage against armour 60 leaves 20 * 0.4 = 8, so health 92.
    // With ignore_armor_factor 0.5 the penetration is 60 * 0.5 = 30, the armour left is 30 and the
    // damage 20 * 0.7 = 14, so health 86. The unit's own armour stays at 60 in both rows;
    // damage_armor is what lowers it, from 40 to 25.
    const Row rows[] = {
        {"29 points off still hits", {}, Vec2(29, 0), {}, 0, 96, 0, 0},
        {"30 points off misses", {}, Vec2(0, -30), {}, 0, 100, 0, 0},
        {"miss_chance 1 always misses", {{"miss_chance", Value(1)}}, Vec2(), {}, 0, 100, 0, 0},
        {"damage_max below damage_min deals the minimum", {{"damage_min", Value(5)}, {"damage_max", Value(3)}}, Vec2(),
         {}, 0, 95, 0, 0},
        {"no damage: the armour still drops", {{"damage_min", Value(0)}, {"damage_max", Value(0)}, {"damage_armor", Value(15)}},
         Vec2(), {{"armor", Value(40)}}, 0, 100, 25, 0},
        {"damage type 0 against armour 60", {{"damage_min", Value(20)}, {"damage_max", Value(20)}, {"damage_type", Value(0)}},
         Vec2(), {{"armor", Value(60)}}, 0, 92, 60, 0},
        {"ignore_armor_factor 0.5 against armour 60 takes 30 off it",
         {{"damage_min", Value(20)}, {"damage_max", Value(20)}, {"damage_type", Value(0)},
          {"ignore_armor_factor", Value(0.5f)}, {"ignore_armor_points", Value(7)}},
         Vec2(), {{"armor", Value(60)}}, 0, 86, 60, 30},
        {"damage type 3 takes ignore_armor_points instead",
         {{"ignore_armor_factor", Value(0.5f)}, {"ignore_armor_points", Value(7)}}, Vec2(), {{"armor", Value(60)}}, 0, 96,
         60, 7},
        {"a source's multiplier 1.5 makes 5..7 into 7..10", {{"damage_min", Value(5)}, {"damage_max", Value(7)}}, Vec2(),
         {}, 1.5f, -1, 0, 0},
        {"instakill_chance 1 kills a unit outright", {{"instakill_chance", Value(1)}}, Vec2(), {}, 0, 0, 0, 0},
        {"a boss is never instakilled", {{"instakill_chance", Value(1)}}, Vec2(), {{"is_boss", Value(true)}}, 0, 96, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BQUnit* unit = enemy(Vec2(400, 384), row.unit);
        // Kept alive by the test, because the instakill row still reads health and armour after
        // the unit has died.
        unit->retain();
        // A blow restarts the cooldown of the unit's recently-damaged skill.
        ValueMap probeSettings{{"key", Value("test")}, {"cooldown", Value(5)}};
        BQSkill* probe = BQSkillFactory::getInstance()->create(unit, probeSettings);
        ASSERT_NE(probe, nullptr);
        probe->retain();
        unit->setRecentlyDamagedSkill(probe);
        // Cleared after the probe is attached, so a cooldown above 0 later on can come only from
        // the blow.
        probe->clearCooldown();
        BQGameObject* source = row.multiplier > 0.0f ? sourceWithMultiplier(row.multiplier) : nullptr;
        BQBullet* bullet = hitAt(unit, shot(row.bullet), row.offset, source);
        ASSERT_NE(bullet, nullptr);
        if (row.health >= 0) {
            EXPECT_EQ(unit->getHealth(), row.health);
        } else {
            // The multiplied bounds are cut to whole numbers: 5 * 1.5 = 7.5 gives 7 and 7 * 1.5 =
            // 10.5 gives 10. A unit of 100 health therefore ends between 90 and 93.
            EXPECT_EQ(bullet->getDamageMin(), 7);
            EXPECT_EQ(bullet->getDamageMax(), 10);
            EXPECT_GE(unit->getHealth(), 90);
            EXPECT_LE(unit->getHealth(), 93);
        }
        EXPECT_EQ(unit->getArmor(), row.armor);
        EXPECT_EQ(bullet->getArmorPenetration(), row.penetration);
        // Expected health 100 means a miss or no damage, and 0 means an instant kill; neither
        // restarts the cooldown. The -1 of the multiplier row counts as struck.
        const bool struck = row.health != 100 && row.health != 0;
        EXPECT_EQ(probe->getRemainingCooldown() > 0.0f, struck) << "the unit's damage operation ran";
        // Detached before the release, so that the unit is not left pointing at a probe the test
        // has given up.
        unit->setRecentlyDamagedSkill(nullptr);
        probe->release();
        unit->release();
    }
}

// The ends of the chance are exact and the middle is random, so only the middle is checked against
// bounds.
TEST_F(BQBulletHitGLTest, AMissChanceOf0NeverMissesAndOf1AlwaysMisses)
{
    BQUnit* unit = enemy(Vec2(400, 384), {{"health", Value(1000)}});
    // 50 hits of 4 take 200 of the 1000 health, hence 800 below.
    for (int k = 0; k < 50; ++k) hitAt(unit, shot({{"miss_chance", Value(0)}}), Vec2());
    EXPECT_EQ(unit->getHealth(), 800);
    for (int k = 0; k < 50; ++k) hitAt(unit, shot({{"miss_chance", Value(1)}}), Vec2());
    EXPECT_EQ(unit->getHealth(), 800);
    // A chance in between misses some and hits others.
    for (int k = 0; k < 50; ++k) hitAt(unit, shot({{"miss_chance", Value(0.5f)}}), Vec2());
    // The bounds mean more than 10 and fewer than 40 hits out of 50, where about 25 are expected;
    // they are wide so that chance alone hardly ever breaks them.
    EXPECT_LT(unit->getHealth(), 800 - 40);
    EXPECT_GT(unit->getHealth(), 800 - 160);
}

// Ten units stand on both sides of the ellipse's edges, and the same spots are struck once with
// the plain area and once with bigger bombs.
TEST_F(BQBulletHitGLTest, AnAreaStrikeCoversItsEllipseWidenedByBiggerBombsAndStrikesTheArmyAimedAt)
{
    const Vec2 centre(400, 300);
    const ValueMap modifier{{"key", Value("test")}, {"id", Value("scorched")}};
    // There is no towards_unit here, so the bomb aims at the floor position and not at the hit
    // position above it.
    const ValueMap bomb{{"type", Value("parabole")}, {"t1", Value(20)},          {"step", Value(30)},
                        {"damage_area", Value(100)}, {"damage_min", Value(10)}, {"damage_max", Value(10)},
                        {"modifier", Value(modifier)}};
    // The sizes are full widths and heights. Plain, 100 x 70 reaches 50 across and 35 up or down,
    // so 50 is hit and 51 is not. Bigger bombs multiply by 1.25: 62 across is hit and 63 is not,
    // 43 down is hit and 44 up is not.
    struct Spot {
        Vec2 offset;
        bool flying;
        int army;
        bool hitPlain;   // 100 x 70
        bool hitBigger;  // 125 x 87
    };
    // The first is the enemy aimed at, the last a unit of the other army beside it.
    const Spot spots[] = {
        {Vec2(0, 0), false, 0, true, true},      {Vec2(50, 0), false, 0, true, true},
        {Vec2(51, 0), false, 0, false, true},    {Vec2(-62, 0), false, 0, false, true},
        {Vec2(63, 0), false, 0, false, false},   {Vec2(0, 35), false, 0, true, true},
        {Vec2(0, -43), false, 0, false, true},   {Vec2(0, 44), false, 0, false, false},
        {Vec2(10, 10), true, 0, true, true},     {Vec2(5, 0), false, 1, false, false},
    };
    for (bool bigger : {false, true}) {
        SCOPED_TRACE(bigger ? "bigger bombs" : "plain");
        engine::Vector<BQUnit*> units;
        for (const Spot& spot : spots) {
            units.pushBack(placeUnit({{"type", Value("grunt")}, {"army_type", Value(spot.army)}, {"health", Value(100)},
                                      {"walk_type", Value(2)}, {"flying", Value(spot.flying)}},
                                     centre + spot.offset));
        }
        ValueMap settings = bomb;
        settings["bigger_bombs"] = Value(bigger);
        // Made 100 points away from the aim point, farther than either ellipse reaches, so the
        // hits below show that the area is measured from the aim point and not from where the
        // bullet stands.
        BQBullet* bullet = make(settings, centre + Vec2(0, 100), BQTarget::create(units.at(0)));
        ASSERT_NE(bullet, nullptr);
        EXPECT_FALSE(bullet->isTowardsUnit());
        EXPECT_EQ(bullet->getAimPoint(), centre) << "the floor under the unit";
        EXPECT_FLOAT_EQ(bullet->getAreaFactor(), bigger ? 1.25f : 1.0f);
        bullet->hit();
        for (int k = 0; k < static_cast<int>(units.size()); ++k) {
            SCOPED_TRACE(k);
            const bool hit = bigger ? spots[k].hitBigger : spots[k].hitPlain;
            EXPECT_EQ(units.at(k)->getHealth(), hit ? 90 : 100);
            // A unit is asked for the modifier's id, while the factory finds its kind by the key
            // "test".
            EXPECT_EQ(units.at(k)->hasModifier("scorched"), hit);
        }
        // Aimed at the other army's unit, the strike takes that army.
        BQBullet* turned = make(settings, centre + Vec2(0, 100), BQTarget::create(units.back()));
        turned->hit();
        EXPECT_EQ(units.back()->getHealth(), 90);
        EXPECT_EQ(units.at(0)->getHealth(), 90);
        // The field is cleared so that the second pass strikes its own ten units at full health.
        for (BQUnit* unit : units) unit->removeUnit(false);
    }
}

// The steps build on each other: the tough unit goes from 100 to 96, 88 and 84, and the
// achievement counters run on from blow to blow.
TEST_F(BQBulletHitGLTest, KillsPopAndCountAndBrutalMagicDoublesTheBlow)
{
    // A chance of 1 makes the pop certain on a kill, so a count of 0 or 1 is exact.
    const ValueMap pop{{"type", Value("bench_pop")}, {"chance", Value(1)}};
    const ValueMap critical{{"type", Value("bench_critical")}};
    const ValueMap base{{"pop", Value(pop)},
                        {"pop_critical", Value(critical)},
                        {"runes_of_power_upgrade", Value(true)},
                        {"achievements_on_kill", Value(kAchievementA)},
                        {"achievement_on_damage", Value(kAchievementB)}};
    BQUnit* tough = enemy(Vec2(400, 384));
    BQBullet* first = hitAt(tough, shot(base), Vec2());
    EXPECT_EQ(tough->getHealth(), 96);
    EXPECT_EQ(objectsInTop("bench_pop"), 0) << "no kill, no pop";
    EXPECT_EQ(objectsInTop("bench_critical"), 0) << "brutal magic is not bought";
    EXPECT_EQ(achievementProgress(kAchievementA), 0);
    EXPECT_EQ(achievementProgress(kAchievementB), 4);
    EXPECT_EQ(first->getDamageMax(), 4);

    BQUnit* weak = enemy(Vec2(500, 384), {{"health", Value(3)}});
    hitAt(weak, shot(base), Vec2());
    EXPECT_TRUE(weak->isDead());
    EXPECT_EQ(objectsInTop("bench_pop"), 1);
    EXPECT_EQ(achievementProgress(kAchievementA), 1);
    EXPECT_EQ(achievementProgress(kAchievementB), 8) << "the damage dealt, more than its health";

    // From here on the upgrade is active, and the blow of 4 becomes 8 for bullets that carry
    // runes_of_power_upgrade.
    setUpgradeActive(kBrutalMagic, true);
    BQBullet* doubled = hitAt(tough, shot(base), Vec2());
    EXPECT_EQ(tough->getHealth(), 88);
    EXPECT_EQ(doubled->getDamageMin(), 8);
    EXPECT_EQ(objectsInTop("bench_critical"), 1) << "its chance is 1 when absent";
    // The map passed in names no level, so the 1 read here was filled in when the settings were
    // resolved.
    EXPECT_EQ(BQUtils::getValue(BQUtils::getValue(doubled->getSettings(), "pop_critical").asValueMap(), "level").asInt(), 1)
        << "resolved over the commons";
    // Without the bullet's own flag the upgrade changes nothing.
    ValueMap plain = base;
    plain.erase("runes_of_power_upgrade");
    hitAt(tough, shot(plain), Vec2());
    EXPECT_EQ(tough->getHealth(), 84);
}

TEST_F(BQBulletHitGLTest, TheModifierGoesOnTheUnitHitAtTheBulletsLevel)
{
    const ValueMap modifier{{"key", Value("test")}, {"id", Value("poisoned")}};
    BQUnit* unit = enemy(Vec2(400, 384));
    // 40 points off is beyond the range of 30, so this blow misses.
    hitAt(unit, shot({{"modifier", Value(modifier)}}), Vec2(0, -40));
    EXPECT_FALSE(unit->hasModifier("poisoned")) << "a miss brings no modifier";
    hitAt(unit, shot({{"modifier", Value(modifier)}}), Vec2(), nullptr, 3);
    // ASSERT, because the next line uses the modifier without a null check.
    ASSERT_TRUE(unit->hasModifier("poisoned"));
    EXPECT_EQ(unit->getModifier("poisoned")->getLevel(), 3);
    // The instant kill leaves no modifier behind it.
    BQUnit* other = enemy(Vec2(500, 384));
    hitAt(other, shot({{"modifier", Value(modifier)}, {"instakill_chance", Value(1)}}), Vec2());
    EXPECT_TRUE(other->isDead());
    EXPECT_FALSE(other->hasModifier("poisoned"));
}

} // namespace
