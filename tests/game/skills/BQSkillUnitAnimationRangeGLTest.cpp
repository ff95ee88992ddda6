/*
 * Plays a shooter with one ranged skill against standing enemies and checks which projectiles it
 * makes, whom they fly at and where they start. The fixture builds the shooter from a settings
 * map, so a test states the keys it is about and shooter() fills in the rest. A test then places
 * enemies, steps frames past the action time and reads the projectiles in flight from
 * bulletsInTop(), those still hanging on their owner from getHeldProjectiles(), and the event
 * trace under the id "shot". Tests that loop over rows share one scene, so clearLevel() has to end
 * a row before the next one counts projectiles.
 */
#include "game/skills/BQSkillUnitAnimationRange.h"

#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQTarget.h"
#include "tests/game/support/BulletBench.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <set>
#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

using Names = std::vector<std::string>;

const Vec2 kShooterAt(500.0f, 384.0f);

// An arrow of t1 20 at a step of 30 whose "damage_min" tells which description made it.
ValueMap arrow(int label)
{
    // Minimum and maximum damage are both the label, so getDamageMin() gives the label back
    // exactly: a projectile that reads 2 was made from arrow(2). The tests that pair descriptions
    // with targets rest on this.
    return ValueMap{{"type", Value("parabole")}, {"t1", Value(20)},           {"step", Value(30)},
                    {"g", Value(-1.5f)},         {"towards_unit", Value(true)}, {"damage_min", Value(label)},
                    {"damage_max", Value(label)}, {"damage_type", Value(3)}};
}

// The shooter (army 1, standing) with one ranged skill of id "shot"; its "shoot" lasts 4 x 0.1 s.
class BQSkillUnitAnimationRangeGLTest : public bqtest::BulletBench {
protected:
    void SetUp() override
    {
        BulletBench::SetUp();
        addAnimation("idle", 1);
        addAnimation("shoot", 4);
        // The default action time of 0.2 s falls halfway through these 0.4 s. That leaves frames
        // on both sides: a test can kill the target before the shot, or look at the projectiles
        // while the skill still runs.
        engine::AnimationCache::getInstance()->getAnimation("shoot")->setDelayPerUnit(0.1f);
    }

    // The skill main (ready at once), range 160 and action at 0.2 s unless the row says otherwise.
    BQUnit* shooter(ValueMap shot, const ValueMap& extra = {})
    {
        // Both entries are written whatever the test passed, because skillOf() and the trace
        // checks look the skill up under "shot".
        shot["key"] = Value("range_unit");
        shot["id"] = Value("shot");
        for (const auto& entry : ValueMap{{"main", Value(true)},
                                          {"range", Value(160)},
                                          {"cooldown", Value(1.5f)},
                                          {"animation_start", Value("shoot")},
                                          {"action_time", Value(0.2f)}}) {
            // A default goes in where the test gave no value: a test's cooldown of 0.5 stays 0.5,
            // while a missing range becomes 160. The map was passed by value, so the caller's own
            // copy is not changed.
            if (!BQUtils::hasValue(shot, entry.first)) shot[entry.first] = entry.second;
        }
        ValueMap settings{{"type", Value("spearman")}, {"army_type", Value(1)}, {"health", Value(100)},
                          {"walk_type", Value(2)}};
        // Applied last, so an extra entry can replace a unit setting as well as add one.
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        BQUnit* unit = placeUnit(withSkills(withAnimations(settings, {"idle", "shoot"}), {Value(shot)}), kShooterAt);
        // EXPECT and not ASSERT, since gtest's ASSERT macros leave with a plain return and do not
        // compile in a function that returns a pointer.
        EXPECT_NE(unit, nullptr);
        return unit;
    }

    // The pointer form of dynamic_cast gives null, not an exception, when the skill made for the
    // key is of another class.
    static BQSkillUnitAnimationRange* skillOf(BQUnit* unit)
    {
        return dynamic_cast<BQSkillUnitAnimationRange*>(unit->getSkill("shot"));
    }

    // Enemies side by side, 20 points apart, right of the shooter.
    std::vector<BQUnit*> enemies(int count)
    {
        std::vector<BQUnit*> units;
        // Enemy k stands 30 + 10k points from the shooter, so four of them are at x 530, 540, 550
        // and 560. With the default range of 160, which reaches 80 points to each side, they are
        // all in reach.
        for (int k = 0; k < count; ++k) units.push_back(enemy(kShooterAt + Vec2(30.0f + 10.0f * static_cast<float>(k), 0.0f)));
        return units;
    }

    // Empties the scene between rows: projectiles first, then the shooter, then the enemies, and
    // one frame at the end. A projectile left over would be counted by the next row's
    // bulletsInTop(). The units passed in must not have been freed yet.
    void clearLevel(BQUnit* owner, const std::vector<BQUnit*>& units)
    {
        for (BQBullet* bullet : bulletsInTop()) bullet->removeBullet();
        owner->removeUnit(false);
        for (BQUnit* unit : units) unit->removeUnit(false);
        stepFrames(1);
    }
};

// The sample spearman: a lateral thrust of a projectile of 3..5 and one extra 0.1 s later, each from the
// lateral release point.
TEST_F(BQSkillUnitAnimationRangeGLTest, TheSampleSpearmanShootsItsProjectileAndTheExtraOneFromItsDirectionsPoint)
{
    ValueMap projectile = arrow(3);
    projectile["damage_max"] = Value(5);
    const ValueMap shot{{"proyectile", Value(projectile)},
                        {"shoot_position", Value(ValueMap{{"up", bqtest::point(0, 40)},
                                                          {"down", bqtest::point(0, 5)},
                                                          {"lateral", bqtest::point(18, 22)}})},
                        {"angle_animation", Value(ValueMap{{"up", Value(ValueMap{{"animation_start", Value("shoot")}})},
                                                           {"down", Value(ValueMap{{"animation_start", Value("shoot")}})},
                                                           {"lateral", Value(ValueMap{{"animation_start", Value("shoot")}})}})},
                        {"extra_proyectiles", Value(ValueVector{Value(0.1f)})}};
    BQUnit* owner = shooter(shot);
    const std::vector<BQUnit*> targets = enemies(1);
    clearTrace();
    // Long enough for the shot at 0.2 s, the extra one 0.1 s later and the end of the animation at
    // 0.4 s. The default cooldown of 1.5 s keeps a second execution out of the trace.
    stepFrames(30);
    EXPECT_EQ(traceEvents("shot"), (Names{"start", "action", "shot grunt", "action", "shot grunt", "finish"}));
    // The enemy is level with the shooter, 30 points to its right, so neither "up" nor "down"
    // applies. The direction chosen here also selects the release point (18, 22) that is checked
    // below.
    EXPECT_EQ(skillOf(owner)->getAngleAnimation(), "lateral");
    const std::vector<BQBullet*> bullets = bulletsInTop();
    ASSERT_EQ(bullets.size(), 2u);
    for (BQBullet* bullet : bullets) {
        ASSERT_NE(bullet->getTarget(), nullptr);
        EXPECT_EQ(bullet->getTarget()->getUnit(), targets[0]);
        EXPECT_EQ(bullet->getOrigin(), owner->getFloorPosition() + Vec2(18.0f, 22.0f));
        EXPECT_EQ(bullet->getDamageMin(), 3);
        EXPECT_EQ(bullet->getDamageMax(), 5);
    }
    // Both shots had a living target, so neither was kept back on the owner.
    EXPECT_TRUE(skillOf(owner)->getHeldProjectiles().empty());
    clearLevel(owner, targets);
}

TEST_F(BQSkillUnitAnimationRangeGLTest, APreChargedShooterHoldsItsMaximumThenReleasesThemAllAtTheFirstEnemy)
{
    // Held projectiles keep still (no hover movement), so their places show.
    ValueMap projectile = arrow(1);
    projectile["idle_movement"] = Value(2);
    const ValueMap shot{{"proyectile", Value(projectile)},
                        {"cooldown", Value(0.5f)},
                        {"pre_charge", Value(ValueMap{{"max", Value(3)}})},
                        {"shoot_position_precharge", Value(ValueVector{bqtest::point(-10, 30), bqtest::point(0, 36), bqtest::point(10, 30)})}};
    BQUnit* owner = shooter(shot);
    BQSkillUnitAnimationRange* skill = skillOf(owner);
    ASSERT_NE(skill, nullptr);
    clearTrace();
    // Three charges, each at once and without animation, one per cooldown; then no more.
    stepFrames(150);
    // The count has to be asserted before the loop, which reads entries 0 to 2. With a cooldown of
    // 0.5 s the 150 frames leave room for more charges than three, so it is "max" that stops them.
    ASSERT_EQ(skill->getHeldProjectiles().size(), 3u);
    // Held projectiles are children of their owner and not of the top layer, so they do not show
    // up here until they are released.
    EXPECT_TRUE(bulletsInTop().empty());
    const Vec2 hover[] = {Vec2(-10, 30), Vec2(0, 36), Vec2(10, 30)};
    for (int k = 0; k < 3; ++k) {
        BQBullet* held = skill->getHeldProjectiles().at(k);
        EXPECT_EQ(held->getParent(), owner);
        // Charge k takes entry k of "shoot_position_precharge". As the projectile is a child of
        // the shooter, its position is compared with the offset converted to the shooter's own
        // child coordinates.
        EXPECT_EQ(held->getPosition(), BQUtils::getOffsetFromAnchor(owner, hover[k])) << k;
        EXPECT_TRUE(held->isIdle());
    }
    EXPECT_EQ(traceEvents("shot"), (Names{"start", "action", "charge 1", "finish", "start", "action", "charge 2", "finish",
                                          "start", "action", "charge 3", "finish"}));

    // The first enemy takes all three at once, and that execution makes none.
    const std::vector<BQUnit*> targets = enemies(1);
    stepFrames(20);
    EXPECT_TRUE(skill->getHeldProjectiles().empty());
    const Names events = traceEvents("shot");
    // The whole trace is searched, charges included, since it was not cleared after them. One
    // "release 3 grunt" and no "shot grunt" mean that the execution used up the stock instead of
    // making a fourth projectile.
    EXPECT_EQ(std::count(events.begin(), events.end(), "release 3 grunt"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "shot grunt"), 0);
    const std::vector<BQBullet*> bullets = bulletsInTop();
    ASSERT_EQ(bullets.size(), 3u);
    for (BQBullet* bullet : bullets) {
        // Idle was true while they hovered; being released has to end that state as well as give
        // them a target.
        EXPECT_FALSE(bullet->isIdle());
        ASSERT_NE(bullet->getTarget(), nullptr);
        EXPECT_EQ(bullet->getTarget()->getUnit(), targets[0]);
    }
    clearLevel(owner, targets);
}

TEST_F(BQSkillUnitAnimationRangeGLTest, HeldProjectilesGoWithTheirOwnersDeathAndTakeItsUpgrades)
{
    const ValueMap shot{{"proyectile", Value(arrow(1))}, {"cooldown", Value(0.5f)}, {"pre_charge", Value(ValueMap{{"max", Value(2)}})}};
    BQUnit* owner = shooter(shot);
    BQSkillUnitAnimationRange* skill = skillOf(owner);
    stepFrames(60);
    ASSERT_EQ(skill->getHeldProjectiles().size(), 2u);
    // A copy of the list, because the skill empties its own when the owner dies and the
    // projectiles are still needed for the checks after that.
    std::vector<BQBullet*> held(skill->getHeldProjectiles().begin(), skill->getHeldProjectiles().end());
    // Without a reference of its own the test would read freed projectiles after the owner's
    // death. The release in the last loop balances this one.
    for (BQBullet* bullet : held) bullet->retain();
    // The upgrade must reach projectiles that already hang on the owner, not just those made
    // later.
    skill->upgradeToLevel(2);
    for (BQBullet* bullet : held) EXPECT_EQ(bullet->getLevel(), 2);
    // The owner's death frees its skills; held so that it can still be asked.
    skill->retain();
    // 1000 damage against a health of 100 kills at once, and the held list is checked with no
    // frame in between: it is emptied during the death itself.
    owner->receiveDamage(1000, 3, 0, nullptr);
    EXPECT_TRUE(skill->getHeldProjectiles().empty());
    skill->release();
    for (BQBullet* bullet : held) {
        EXPECT_EQ(bullet->getParent(), nullptr);
        bullet->release();
    }
    stepFrames(1);
}

TEST_F(BQSkillUnitAnimationRangeGLTest, ProjectilesPairDescriptionsWithTargetsAndEveryShotWithATargetFlies)
{
    struct Row {
        const char* name;
        int maxTargets;
        int enemies;
        int descriptions;           // 0: one "proyectile" for every shot
        std::vector<int> targets;   // the listed target each projectile goes to (the fixed one for max 1)
        std::vector<int> labels;    // the description each is made from
    };
    // The number of shots is the larger of descriptions and targets: 3 and 1 give three shots, 2
    // and 4 give four. Shot k takes description k, or the last one when the list is shorter, so
    // two descriptions over four targets give 1, 2, 2, 2.
    const Row rows[] = {
        {"3 descriptions, 1 target: three shots at it", 1, 1, 3, {0, 0, 0}, {1, 2, 3}},
        {"2 descriptions, 4 targets: four shots, the second description thrice", 4, 4, 2, {0, 1, 2, 3}, {1, 2, 2, 2}},
        {"max 3 with one description: three flying shots", 3, 3, 0, {0, 1, 2}, {9, 9, 9}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ValueMap shot{{"max_targets", Value(row.maxTargets)}};
        if (row.descriptions == 0) {
            shot["proyectile"] = Value(arrow(9));
        } else {
            ValueVector descriptions;
            for (int k = 1; k <= row.descriptions; ++k) descriptions.emplace_back(arrow(k));
            shot["proyectiles"] = Value(descriptions);
        }
        BQUnit* owner = shooter(shot);
        BQSkillUnitAnimationRange* skill = skillOf(owner);
        const std::vector<BQUnit*> units = enemies(row.enemies);
        stepFrames(16);
        const std::vector<BQBullet*> bullets = bulletsInTop();
        // Asserted, since the loop below uses the index of a projectile to read the row's labels
        // and targets.
        ASSERT_EQ(bullets.size(), row.labels.size());
        EXPECT_TRUE(skill->getHeldProjectiles().empty());
        std::set<BQUnit*> aimed;
        for (size_t k = 0; k < bullets.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(bullets[k]->getDamageMin(), row.labels[k]);
            EXPECT_FALSE(bullets[k]->isIdle());
            // With a maximum of one the skill keeps its target as the fixed target; with more it
            // keeps a list, and shot k is compared with the listed entry. Target objects are
            // compared here, not just their units.
            const BQTarget* expected = row.maxTargets == 1 ? skill->getFixedTarget() : skill->getTargets().at(row.targets[k]);
            EXPECT_EQ(bullets[k]->getTarget(), expected);
            aimed.insert(bullets[k]->getTarget()->getUnit());
        }
        // Counts different units, so four shots that all went to one enemy would fail even if
        // their number was right.
        EXPECT_EQ(aimed.size(), static_cast<size_t>(row.enemies));
        clearLevel(owner, units);
    }
}

TEST_F(BQSkillUnitAnimationRangeGLTest, AProjectileListShootsLikeProjectilesAndAnEmptyListShootsNothing)
{
    // Each row names the settings key itself, as the point is that "proyectile" accepts a list
    // too.
    struct Row {
        const char* name;
        const char* key;
        int descriptions;
        std::vector<int> labels;  // the description each projectile at the one target is made from
    };
    const Row rows[] = {
        {"a \"proyectile\" list pairs like \"proyectiles\"", "proyectile", 2, {1, 2}},
        {"an empty \"proyectiles\" list", "proyectiles", 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ValueVector descriptions;
        for (int k = 1; k <= row.descriptions; ++k) descriptions.emplace_back(arrow(k));
        BQUnit* owner = shooter(ValueMap{{row.key, Value(descriptions)}});
        const std::vector<BQUnit*> units = enemies(1);
        clearTrace();
        stepFrames(16);
        const Names events = traceEvents("shot");
        // The action takes place even when the list is empty; it just makes nothing. Without this
        // check the empty row would also pass if the skill had never started.
        EXPECT_EQ(std::count(events.begin(), events.end(), "action"), 1);
        const std::vector<BQBullet*> bullets = bulletsInTop();
        ASSERT_EQ(bullets.size(), row.labels.size());
        for (size_t k = 0; k < bullets.size(); ++k) {
            EXPECT_EQ(bullets[k]->getDamageMin(), row.labels[k]) << k;
            EXPECT_EQ(bullets[k]->getTarget()->getUnit(), units[0]) << k;
        }
        clearLevel(owner, units);
    }
}

// "extra_proyectiles" [0.1, 0.1] with two sides: side A, then B, then A again; the one extra release entry
// stands for both extra shots.
TEST_F(BQSkillUnitAnimationRangeGLTest, AVolleyAlternatesSidesAndAShortListOfExtraReleasePointsRepeatsItsLast)
{
    const ValueMap shot{
        {"proyectile", Value(arrow(1))},
        {"action_time", Value(0.1f)},
        {"sides", Value(ValueVector{Value("A"), Value("B")})},
        {"shoot_position", Value(ValueMap{{"A", bqtest::point(1, 1)}, {"B", bqtest::point(2, 2)}})},
        {"extra_proyectiles", Value(ValueVector{Value(0.1f), Value(0.1f)})},
        {"extra_proyectiles_shoot_position",
         Value(ValueVector{Value(ValueMap{{"shoot_position", Value(ValueMap{{"A", bqtest::point(3, 3)}, {"B", bqtest::point(4, 4)}})}})})}};
    BQUnit* owner = shooter(shot);
    const std::vector<BQUnit*> units = enemies(1);
    clearTrace();
    stepFrames(30);
    EXPECT_EQ(traceEvents("shot"),
              (Names{"start", "action", "shot grunt", "action", "shot grunt", "action", "shot grunt", "finish"}));
    const std::vector<BQBullet*> bullets = bulletsInTop();
    ASSERT_EQ(bullets.size(), 3u);
    // The first shot uses "shoot_position" for side A, (1, 1). The second is on side B and takes B
    // from the extra entry, (4, 4). The third is on side A again and, having no entry of its own,
    // reuses that one: (3, 3).
    const Vec2 offsets[] = {Vec2(1, 1), Vec2(4, 4), Vec2(3, 3)};
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(bullets[k]->getOrigin(), owner->getFloorPosition() + offsets[k]) << k;
    clearLevel(owner, units);
}

// "use_random_proyectile": the random animation's index goes with the shot, also with one charged because its
// target died during the animation.
TEST_F(BQSkillUnitAnimationRangeGLTest, TheRandomAnimationsIndexGoesWithFlyingAndChargedShots)
{
    struct Row {
        const char* name;
        bool targetDies;
    };
    const Row rows[] = {{"the target lives: a flying shot", false}, {"the target dies first: a charged one", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ValueMap shot{
            {"proyectile", Value(arrow(1))},
            {"use_random_proyectile", Value(true)},
            {"pre_charge", Value(ValueMap{{"max", Value(2)}})},
            {"animation_random",
             Value(ValueVector{Value(ValueMap{{"animation_start", Value("shoot")}, {"action_time", Value(0.2f)}})})}};
        BQUnit* owner = shooter(shot);
        BQSkillUnitAnimationRange* skill = skillOf(owner);
        const std::vector<BQUnit*> units = enemies(1);
        // Few enough frames to stop inside the animation and before its action at 0.2 s. The next
        // line confirms that the skill is running, as a target killed before the start would prove
        // nothing.
        stepFrames(5);
        ASSERT_EQ(owner->getCurrentSkill(), skill);
        // The shot now has nobody to fly at when the action comes. Because "pre_charge" is set,
        // the projectile is made all the same and held on the owner.
        if (row.targetDies) units[0]->receiveDamage(1000, 3, 0, nullptr);
        stepFrames(15);
        const std::vector<BQBullet*> bullets = bulletsInTop();
        std::vector<BQBullet*> made(bullets.begin(), bullets.end());
        // Joins flying and held projectiles, so the same two checks serve both rows: exactly one
        // was made, and it carries the index. The list holds a single random animation, hence
        // index 0.
        made.insert(made.end(), skill->getHeldProjectiles().begin(), skill->getHeldProjectiles().end());
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(skill->getHeldProjectiles().size(), row.targetDies ? 1u : 0u);
        EXPECT_EQ(made[0]->getAnimationIndex(), 0);
        clearLevel(owner, units);
    }
}

TEST_F(BQSkillUnitAnimationRangeGLTest, AMirroredShooterReleasesFromItsFlippedPointOrTheCopyOfItsPoint)
{
    struct Row {
        const char* name;
        bool flippedKey;
        // Release point relative to the shooter's floor position.
        Vec2 offset;
    };
    const Row rows[] = {
        {"with shoot_position_flipped", true, Vec2(-18.0f, 22.0f)},
        {"without it: the copy of shoot_position", false, Vec2(18.0f, 22.0f)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ValueMap shot{{"proyectile", Value(arrow(1))},
                      {"flip_toward_target", Value(true)},
                      {"shoot_position", Value(ValueMap{{"lateral", bqtest::point(18, 22)}})},
                      {"angle_animation", Value(ValueMap{{"lateral", Value(ValueMap{{"animation_start", Value("shoot")}})}})}};
        // Only the first row has this key. Without it the x offset stays +18 although the shooter
        // faces left: the point is copied, not mirrored.
        if (row.flippedKey) shot["shoot_position_flipped"] = Value(ValueMap{{"lateral", bqtest::point(-18, 22)}});
        BQUnit* owner = shooter(shot);
        // The enemy stands to the left: the shooter turns round.
        const std::vector<BQUnit*> units{enemy(kShooterAt - Vec2(40.0f, 0.0f))};
        stepFrames(16);
        EXPECT_TRUE(owner->isFlippedX());
        const std::vector<BQBullet*> bullets = bulletsInTop();
        ASSERT_EQ(bullets.size(), 1u);
        EXPECT_EQ(bullets[0]->getOrigin(), owner->getFloorPosition() + row.offset);
        clearLevel(owner, units);
    }
}

TEST_F(BQSkillUnitAnimationRangeGLTest, TheBandKeepsOutUnitsInsideRangeMinAndBeyondRange)
{
    // The three enemies lie 10, 50 and 90 points away: 10 is below the inner 20, 50 lies between
    // 20 and 80, and 90 is above 80. No frame is stepped, so the answers come from isValidTarget()
    // alone.
    const ValueMap shot{{"proyectile", Value(arrow(1))}, {"range_min", Value(40)}};
    BQUnit* owner = shooter(shot);
    BQSkillUnitAnimationRange* skill = skillOf(owner);
    // Range 160: half-width 80; range_min 40: half-width 20.
    BQUnit* tooClose = enemy(kShooterAt + Vec2(10.0f, 0.0f));
    BQUnit* inBand = enemy(kShooterAt + Vec2(50.0f, 0.0f));
    BQUnit* tooFar = enemy(kShooterAt + Vec2(90.0f, 0.0f));
    EXPECT_FALSE(skill->isValidTarget(tooClose));
    EXPECT_TRUE(skill->isValidTarget(inBand));
    EXPECT_FALSE(skill->isValidTarget(tooFar));
    clearLevel(owner, {tooClose, inBand, tooFar});
}

TEST_F(BQSkillUnitAnimationRangeGLTest, LockedShootingStaysCurrentBetweenShotsAndInfoFallsBackOnTheModifier)
{
    // The projectile's own damage is zero on both ends, which makes getInfo() report the 4 to 6 of
    // its modifier.
    ValueMap projectile = arrow(0);
    projectile["damage_min"] = Value(0);
    projectile["damage_max"] = Value(0);
    projectile["modifier"] = Value(ValueMap{{"damage_min", Value(4)}, {"damage_max", Value(6)}});
    const ValueMap shot{{"proyectile", Value(projectile)}, {"should_lock_shooting", Value(true)}, {"cooldown", Value(0.5f)}};
    BQUnit* owner = shooter(shot);
    BQSkillUnitAnimationRange* skill = skillOf(owner);
    const ValueMap info = skill->getInfo();
    const ValueMap& damage = info.at("damage").asValueMap();
    EXPECT_FLOAT_EQ(damage.at("min").asFloat(), 4.0f);
    EXPECT_FLOAT_EQ(damage.at("max").asFloat(), 6.0f);
    EXPECT_EQ(info.at("range").asInt(), 160);

    const std::vector<BQUnit*> units = enemies(1);
    clearTrace();
    stepFrames(30);
    // The animation is over by now, yet the skill stays the unit's current one while it waits for
    // its cooldown of 0.5 s.
    EXPECT_TRUE(skill->isLocked());
    EXPECT_EQ(owner->getCurrentSkill(), skill);
    // The next shot starts from the lock once the cooldown has run.
    stepFrames(30);
    // No "finish" stands between the two shots: the second execution begins out of the lock.
    EXPECT_EQ(traceEvents("shot"), (Names{"start", "action", "shot grunt", "start", "action", "shot grunt"}));
    // With the enemy gone the lock ends and the skill lets its owner go.
    for (BQBullet* bullet : bulletsInTop()) bullet->removeBullet();
    units[0]->removeUnit(false);
    // Time for the running cooldown to end, as that is when a locked skill looks for its next
    // target and finds none.
    stepFrames(40);
    EXPECT_FALSE(skill->isLocked());
    EXPECT_EQ(owner->getCurrentSkill(), nullptr);
    owner->removeUnit(false);
    stepFrames(1);
}

// With "has_retarget", the extra shot of a volley keeps the first shot's target, unless the skill prefers to
// change target after each shot: then it goes to another unit.
TEST_F(BQSkillUnitAnimationRangeGLTest, PreferringToChangeTargetTheNextShotGoesToAnotherUnit)
{
    struct Row {
        const char* name;
        bool prefer;
        // How many different units the two shots of the volley aim at.
        size_t units;
    };
    const Row rows[] = {{"keeping the target", false, 1}, {"preferring a change", true, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ValueMap shot{{"proyectile", Value(arrow(1))},
                            {"has_retarget", Value(true)},
                            {"prefer_change_target", Value(row.prefer)},
                            {"extra_proyectiles", Value(ValueVector{Value(0.1f)})}};
        BQUnit* owner = shooter(shot);
        const std::vector<BQUnit*> units = enemies(2);
        // Covers the shot at 0.2 s and the extra one at 0.3 s. Two enemies are in reach in both
        // rows, so keeping the target is a choice and not a lack of others.
        stepFrames(20);
        const std::vector<BQBullet*> bullets = bulletsInTop();
        ASSERT_EQ(bullets.size(), 2u);
        std::set<BQUnit*> aimed;
        for (BQBullet* bullet : bullets) aimed.insert(bullet->getTarget()->getUnit());
        EXPECT_EQ(aimed.size(), row.units);
        clearLevel(owner, units);
    }
}

// A locked shooter that is drawn into melee: with "dont_cast_while_fighting" the skill lets its owner go at
// once; without it, only when its cooldown has run and it looks for its next shot.
TEST_F(BQSkillUnitAnimationRangeGLTest, ALockedShooterInMeleeEndsItsSkillAtOnceWhenItMayNotCastWhileFighting)
{
    struct Row {
        const char* name;
        bool dontCast;
        // Whether the skill is still its owner's current one two frames after the fight began.
        bool currentAfterTwoSteps;
    };
    const Row rows[] = {{"dont_cast_while_fighting", true, false}, {"without it: the cooldown runs first", false, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ValueMap shot{{"proyectile", Value(arrow(1))},
                            {"should_lock_shooting", Value(true)},
                            {"dont_cast_while_fighting", Value(row.dontCast)},
                            {"cooldown", Value(1.0f)}};
        // A free fighter: it counts as fighting as soon as it takes an opponent on.
        BQUnit* owner = shooter(shot, {{"block_type", Value(3)}});
        BQSkillUnitAnimationRange* skill = skillOf(owner);
        const std::vector<BQUnit*> units = enemies(1);
        stepFrames(30);
        ASSERT_TRUE(skill->isLocked());
        ASSERT_EQ(owner->getCurrentSkill(), skill);
        owner->engageOpponent(units[0]);
        // Confirms that block type 3 made the owner count as fighting; otherwise the first row
        // would have no reason to end the skill.
        ASSERT_TRUE(owner->isFighting(false));
        stepFrames(2);
        EXPECT_EQ(owner->getCurrentSkill() == skill, row.currentAfterTwoSteps);
        stepFrames(40);
        // After 72 frames in all the cooldown of one second has run in both rows, so the slower
        // one has let its owner go too.
        EXPECT_EQ(owner->getCurrentSkill(), nullptr);
        clearLevel(owner, units);
    }
}

} // namespace

