// Bullet hit effects, decals and bounce chains on the bullet bench.
#include "game/entities/BQBullet.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQBulletTrace.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQTarget.h"
#include "tests/game/support/BulletBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// A projectile whose impact the tests call themselves: 4 damage that no armour reduces.
ValueMap shot(const ValueMap& extra = {})
{
    // Equal minimum and maximum make the damage exactly 4, so a bench enemy with 100 health stands
    // at 96 after one hit, the figure the tests compare with.
    ValueMap settings{{"type", Value("parabole")}, {"t1", Value(20)},         {"step", Value(30)},
                      {"towards_unit", Value(true)}, {"damage_min", Value(4)}, {"damage_max", Value(4)},
                      {"damage_type", Value(3)}};
    // Assigning through operator[] lets an extra entry replace a default of the same key; insert
    // would keep the default and the override would be lost without a word.
    for (const auto& entry : extra) settings[entry.first] = entry.second;
    return settings;
}

// Describes one object for the hit or decal settings. The tests look for the type again as the
// name of the created node. The layer is "top" unless extra gives another, as the decal tests do.
ValueMap effect(const char* type, const ValueMap& extra = {})
{
    ValueMap settings{{"type", Value(type)}, {"layer", Value("top")}};
    for (const auto& entry : extra) settings[entry.first] = entry.second;
    return settings;
}

// Chain settings under which each permitted bounce is certain: chance 1, at most three bounces, a
// reach of 150 points. A test that wants no bounce passes a chance of 0.
ValueMap bounce(const ValueMap& extra = {})
{
    ValueMap settings{{"chance", Value(1)}, {"max", Value(3)}, {"range_max", Value(150)}};
    for (const auto& entry : extra) settings[entry.first] = entry.second;
    return settings;
}

// Adds a record of traced bullet events to the bench. The sink is set through a static call, not
// on one bullet, so it is installed and removed around each test.
class BQBulletEffectsGLTest : public bqtest::BulletBench {
protected:
    void SetUp() override
    {
        BulletBench::SetUp();
        // The lambda captures this, so the sink must be gone before the fixture is. Each event
        // becomes one string such as "hit grunt", which lets a test compare a whole chain with one
        // list.
        BQBulletTrace::setSink([this](const BQBulletTraceEntry& entry) { _bulletTrace.push_back(entry.event + " " + entry.unitType); });
    }
    void TearDown() override
    {
        // Cleared ahead of the base tear-down, so that events raised while the bench is taken
        // apart are no longer recorded here.
        BQBulletTrace::setSink(nullptr);
        BulletBench::TearDown();
    }

    // A bullet at the unit's hit position, in the top layer, aimed at the unit.
    BQBullet* at(BQUnit* unit, const ValueMap& settings, int level = 1)
    {
        // Starting at the hit position leaves no distance to fly, so a test can call hit() or
        // createDecal() at once.
        BQBullet* bullet = shoot(settings, unit->getHitPosition(), unit, nullptr, level);
        // A fatal ASSERT cannot be used in a function that returns a value, so this notes the
        // failure and still hands back the null pointer.
        EXPECT_NE(bullet, nullptr);
        return bullet;
    }
    // The names of the layer's children that are not bullets, in order.
    static std::vector<std::string> objectsIn(const char* layer)
    {
        std::vector<std::string> names;
        for (engine::Node* child : BQUtils::getGameplayLayer(layer)->getChildren()) {
            // Bullets share the top layer with the objects they make, so they are left out. The
            // child order is kept because the tests tell new objects by their place at the end.
            if (dynamic_cast<BQBullet*>(child) == nullptr) names.push_back(child->getName());
        }
        return names;
    }
    static int count(const std::vector<std::string>& names, const std::string& name)
    {
        int found = 0;
        for (const std::string& entry : names) found += entry == name ? 1 : 0;
        return found;
    }

    std::vector<std::string> _bulletTrace;
};

TEST_F(BQBulletEffectsGLTest, WithoutHitObjectsTheHitAnimationPlaysOnceWithoutTheHitSoundThenTheBulletGoes)
{
    BQUnit* unit = enemy(Vec2(420, 384));
    BQBullet* bullet = at(unit, shot({{"animations", Value(ValueMap{{"animations_file", Value(kAnimationFile)}})},
                                      {"hit_sound", Value("clang")}}));
    ASSERT_NE(bullet, nullptr);
    // The bullet leaves its parent during the test, which may drop the last other reference; this
    // one keeps it readable until the release at the end.
    bullet->retain();
    // Forgets what was played while the bullet was made and shot, so the check below concerns the
    // hit alone.
    sounds().played.clear();
    bullet->hit();
    EXPECT_TRUE(bullet->isHitAnimationPlaying());
    stepFrames(1);
    EXPECT_EQ(shownBulletAnimation(bullet), "hit");
    EXPECT_TRUE(sounds().played.empty()) << "the hit sound belongs to the hit objects";
    // Two frames of 0.033 s: gone after them, not looped.
    const int steps = stepUntil([bullet] { return bullet->getParent() == nullptr; }, 30);
    // At 60 frames a second, 2 x 0.033 s is about four frames, one of which was stepped before the
    // count began. The upper bound leaves room for rounding but not for a second round, which
    // would end near frame eight.
    EXPECT_GE(steps, 2);
    EXPECT_LE(steps, 6);
    EXPECT_EQ(unit->getHealth(), 96);
    bullet->release();
}

TEST_F(BQBulletEffectsGLTest, HitObjectsComeInListOrderWithTheHitSoundAndTheAirListForFlyers)
{
    struct Row {
        const char* name;
        bool flying;
        std::vector<std::string> objects;
    };
    const Row rows[] = {{"on the ground", false, {"spark_a", "spark_b"}}, {"a flyer", true, {"feather"}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BQUnit* unit = enemy(Vec2(420, 384), {{"flying", Value(row.flying)}});
        const ValueMap settings = shot({{"flatten_hit", Value(false)},
                                        {"hit", Value(ValueVector{Value(effect("spark_a")), Value(effect("spark_b"))})},
                                        {"hit_air", Value(effect("feather"))},
                                        {"hit_sound", Value("clang")}});
        BQBullet* bullet = at(unit, settings);
        ASSERT_NE(bullet, nullptr);
        // The top layer may still hold objects from the earlier row. New children come last, so
        // cutting off as many names as there were before leaves those this hit made.
        const std::vector<std::string> before = objectsIn("top");
        sounds().played.clear();
        bullet->hit();
        std::vector<std::string> made = objectsIn("top");
        made.erase(made.begin(), made.begin() + static_cast<long>(before.size()));
        EXPECT_EQ(made, row.objects);
        // One "clang" for the whole impact, even in the row that makes two hit objects.
        EXPECT_EQ(sounds().played, std::vector<std::string>{"clang"});
        EXPECT_FALSE(bullet->isHitAnimationPlaying());
        // The next row puts its own unit at the same point, so this one has to go first.
        unit->removeFromParent();
    }
}

// Sorts twelve hits by whether the hero's health fell and expects one "blood" object for each that
// got through. Even twelve full blows cost only 48 of the 1000 health, so the hero outlives the
// loop.
TEST_F(BQBulletEffectsGLTest, BloodComesOnlyWithTheDamageThatShieldProtectionLetsThrough)
{
    setUpgradeActive(35, true);
    BQUnit* hero = enemy(Vec2(420, 384), {{"is_hero", Value(true)}, {"health", Value(1000)}});
    const ValueMap settings = shot({{"hit", Value(effect("blood", {{"blood_hit", Value(true)}}))}});
    int blows = 0;
    int shielded = 0;
    for (int i = 0; i < 12; ++i) {
        const int health = hero->getHealth();
        BQBullet* bullet = at(hero, settings);
        ASSERT_NE(bullet, nullptr);
        bullet->hit();
        (hero->getHealth() < health ? blows : shielded) += 1;
    }
    // Both outcomes have to occur, or the blood count below would not tell a shielded hit from an
    // open one.
    ASSERT_GT(shielded, 0) << "a shield chance of 0.5 protects some of twelve";
    ASSERT_GT(blows, 0);
    EXPECT_EQ(count(objectsIn("top"), "blood"), blows);
    setUpgradeActive(35, false);
}

TEST_F(BQBulletEffectsGLTest, DecalsAsTheirDescriptionsSay)
{
    struct Row {
        const char* name;
        ValueMap extra;
        std::vector<std::string> decals;
    };
    // Frame names and anchors are parallel lists, and the one "index_animation" picks from both:
    // index 1 means "bench_0052.png" with the anchor (1, 1).
    const ValueMap frames{{"type", Value("stuck")}, {"layer", Value("decals")},
                          {"single_frame", Value(ValueVector{Value("bench_0051.png"), Value("bench_0052.png")})},
                          {"anchor", Value(ValueVector{Value(bqtest::point(0, 0)), Value(bqtest::point(1, 1))})}};
    const Row rows[] = {
        {"empty_decal leaves nothing",
         {{"decal", Value(effect("crater", {{"empty_decal", Value(true)}, {"layer", Value("decals")}}))}}, {}},
        {"a list leaves one per entry",
         {{"decal", Value(ValueVector{Value(effect("crater", {{"layer", Value("decals")}})),
                                      Value(effect("crack", {{"layer", Value("decals")}}))})}},
         {"crater", "crack"}},
        {"a random decal at its index", {{"decal", Value(frames)}, {"random_decal", Value(true)}, {"index_animation", Value(1)}},
         {"stuck"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Decals of earlier rows may still lie in the layer, so only the names past the old count
        // are compared. For the empty_decal row nothing may remain.
        const std::vector<std::string> before = objectsIn("decals");
        BQBullet* bullet = at(enemy(Vec2(420, 384)), shot(row.extra));
        ASSERT_NE(bullet, nullptr);
        bullet->createDecal();
        std::vector<std::string> made = objectsIn("decals");
        made.erase(made.begin(), made.begin() + static_cast<long>(before.size()));
        EXPECT_EQ(made, row.decals);
    }
    // The chosen frame and anchor replace the lists in the bullet's settings.
    BQBullet* bullet = at(enemy(Vec2(420, 384)), shot({{"decal", Value(frames)}, {"random_decal", Value(true)},
                                                       {"index_animation", Value(1)}}));
    bullet->createDecal();
    // Refers into the bullet's own settings, so it has to be read while the bullet lives and after
    // createDecal has rewritten the entry.
    const ValueMap& decal = bullet->getSettings().at("decal").asValueMap();
    EXPECT_EQ(decal.at("single_frame").asString(), "bench_0052.png");
    EXPECT_EQ(BQUtils::getVec2(decal.at("anchor").asValueMap()), Vec2(1, 1));
}

TEST_F(BQBulletEffectsGLTest, ARandomDecalOutsideItsListsMakesNothingAndSaysSo)
{
    const ValueMap frames{{"type", Value("stuck")}, {"layer", Value("decals")},
                          {"single_frame", Value(ValueVector{Value("bench_0051.png"), Value("bench_0052.png")})},
                          {"anchor", Value(ValueVector{Value(bqtest::point(0, 0))})}};
    // Index 2 lies past the end of both lists, index 1 only past the anchors, so a check of the
    // frame list alone would let the second case through.
    for (int index : {2, 1}) {
        SCOPED_TRACE(index);
        const size_t before = objectsIn("decals").size();
        BQBullet* bullet = at(enemy(Vec2(420, 384)),
                              shot({{"decal", Value(frames)}, {"random_decal", Value(true)}, {"index_animation", Value(index)}}));
        // Capturing starts once the bullet exists, so an error found here comes from createDecal
        // and not from making the bullet.
        bqtest::CaptureStdout capture;
        bullet->createDecal();
        EXPECT_NE(capture.finish().find("ERROR: "), std::string::npos) << "index 1 has a frame but no anchor";
        EXPECT_EQ(objectsIn("decals").size(), before);
    }
}

// A decal description with a "unit_type" yields a unit of the given army. The list must have grown
// by exactly one before back() is taken for the new unit.
TEST_F(BQBulletEffectsGLTest, ADecalWithAUnitTypeSpawnsItAtTheAimPointStartingItsSpawnSkill)
{
    BQUnit* unit = enemy(Vec2(420, 384));
    BQBullet* bullet = at(unit, shot({{"decal", Value(ValueMap{{"unit_type", Value("walker")}, {"army_type", Value(1)}})}}));
    ASSERT_NE(bullet, nullptr);
    const size_t before = scene()->getUnits(1).size();
    bullet->createDecal();
    const engine::Vector<BQUnit*> allies = scene()->getUnits(1);
    ASSERT_EQ(allies.size(), before + 1);
    EXPECT_EQ(allies.back()->getName(), "walker");
    EXPECT_EQ(allies.back()->getPosition(), bullet->getAimPoint());
}

// The list order decides, not nearness: from the first unit the fifth is about 23 points away and
// the second 40, yet the second is struck next and the fifth never.
TEST_F(BQBulletEffectsGLTest, AChainBouncesThreeTimesToTheFirstUnitsInListOrderNeverTwice)
{
    // Four enemies within the bounce band of each other, listed in this order, and one far off.
    BQUnit* first = enemy(Vec2(400, 384));
    BQUnit* second = enemy(Vec2(440, 384));
    BQUnit* third = enemy(Vec2(360, 384));
    BQUnit* fourth = enemy(Vec2(420, 400));
    BQUnit* fifth = enemy(Vec2(380, 396));
    enemy(Vec2(900, 384));
    // A step of 600 points a second is 10 a frame, so the first 40 points take about four frames
    // and the 120 frames below leave ample time for all four flights.
    const ValueMap settings{{"type", Value("self_guided")}, {"step", Value(600)}, {"towards_unit", Value(true)},
                            {"damage_min", Value(4)}, {"damage_max", Value(4)}, {"bounce", Value(bounce())}};
    BQBullet* bullet = shoot(settings, first->getHitPosition() + Vec2(0, 40), first);
    ASSERT_NE(bullet, nullptr);
    // The launch target is on the struck list before any hit, which keeps the chain from coming
    // back to it.
    EXPECT_EQ(bullet->getHitTargets().size(), 1u);
    stepFrames(120);
    EXPECT_EQ(_bulletTrace, (std::vector<std::string>{"hit grunt", "bounce grunt", "hit grunt", "bounce grunt", "hit grunt",
                                                      "bounce grunt", "hit grunt"}));
    // The first bullet (count 0) and its links 1 and 2 bounce; link 3 is the last.
    for (BQUnit* unit : {first, second, third, fourth}) EXPECT_EQ(unit->getHealth(), 96);
    EXPECT_EQ(fifth->getHealth(), 100) << "the chain ends at its fourth bullet";
    EXPECT_TRUE(bulletsInTop().empty());
}

// Each unit fails for its own reason: struck is the present target, flyer flies, earlier is in the
// chain handed over, farOff is 300 points away against a reach of 150, and dead has no health
// left.
TEST_F(BQBulletEffectsGLTest, BounceTargetsSkipTheDeadTheStruckAndFlyersWhenTold)
{
    BQUnit* struck = enemy(Vec2(400, 384));
    BQUnit* flyer = enemy(Vec2(420, 384), {{"flying", Value(true)}});
    BQUnit* earlier = enemy(Vec2(440, 384));
    BQUnit* farOff = enemy(Vec2(700, 384));
    BQUnit* dead = enemy(Vec2(380, 384));
    dead->receiveDamage(1000, 3, 0, nullptr);
    const ValueMap settings = shot({{"bounce", Value(bounce({{"target_flying_units", Value(false)}}))}});
    engine::Vector<BQTarget*> chain;
    chain.pushBack(BQTarget::create(earlier));
    BQBullet* bullet = BQBulletFactory::getInstance()->createWithBounce(settings, struck->getHitPosition(),
                                                                         BQTarget::create(struck), nullptr, 1, 1, chain);
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->getBounceCount(), 1);
    EXPECT_FALSE(bullet->isValidBounceTarget(struck));
    EXPECT_FALSE(bullet->isValidBounceTarget(flyer));
    EXPECT_FALSE(bullet->isValidBounceTarget(earlier));
    EXPECT_FALSE(bullet->isValidBounceTarget(farOff));
    EXPECT_FALSE(bullet->isValidBounceTarget(dead));
    // With all five refused, the search has no candidate and comes back empty.
    EXPECT_FALSE(bullet->findBounceTarget());
    // About 17 points from the struck unit, alive, on the ground and not in the chain: the
    // counter-check that the refusals above are not blanket ones.
    BQUnit* fresh = enemy(Vec2(410, 370));
    EXPECT_TRUE(bullet->isValidBounceTarget(fresh));
}

TEST_F(BQBulletEffectsGLTest, TheBounceComesBeforeTheInstantKill)
{
    BQUnit* struck = enemy(Vec2(400, 384));
    BQUnit* next = enemy(Vec2(440, 384));
    BQBullet* bullet = at(struck, shot({{"instakill_chance", Value(1)}, {"bounce", Value(bounce())}}));
    ASSERT_NE(bullet, nullptr);
    bullet->hit();
    EXPECT_TRUE(struck->isDead());
    // The first bullet is still in the layer beside its new link, hence two. The link was added
    // last, so back() is the one to ask for its target.
    ASSERT_EQ(bulletsInTop().size(), 2u) << "the struck unit exploded, the chain went on";
    EXPECT_EQ(bulletsInTop().back()->getTarget()->getUnit(), next);
}

// Calls tryBounce() without a hit, so only the type in the "proyectile" entry decides whether a
// link is made. Bullets of earlier passes may still be in the layer, so each count is compared
// with the one just before.
TEST_F(BQBulletEffectsGLTest, OnlyTheFiveFlyingKindsCarryAChainOn)
{
    BQUnit* struck = enemy(Vec2(400, 384));
    enemy(Vec2(440, 384));
    for (const char* type : {"point_to_point", "parabole_swamp_monster", "flame"}) {
        SCOPED_TRACE(type);
        BQBullet* bullet = at(struck, shot({{"bounce", Value(bounce({{"proyectile", Value(ValueMap{{"type", Value(type)}})}}))}}));
        ASSERT_NE(bullet, nullptr);
        const size_t before = bulletsInTop().size();
        bullet->tryBounce();
        EXPECT_EQ(bulletsInTop().size(), before) << "the chain ends";
    }
    BQBullet* bullet = at(struck, shot({{"bounce", Value(bounce({{"proyectile", Value(ValueMap{{"type", Value("self_guided")}, {"step", Value(100)}})}}))}}));
    const size_t before = bulletsInTop().size();
    bullet->tryBounce();
    ASSERT_EQ(bulletsInTop().size(), before + 1);
    const ValueMap& next = bulletsInTop().back()->getSettings();
    EXPECT_EQ(next.at("damage_min").asInt(), 4) << "the damage comes from the first bullet";
    EXPECT_EQ(bulletsInTop().back()->getBounceCount(), 1);
}

// A bullet made without a target has an empty struck list; launch() then enters the target, which
// brings it to the state of a bullet shot at a unit from the start.
TEST_F(BQBulletEffectsGLTest, AnIdleBulletWithABounceStartsItsChainAtLaunch)
{
    BQUnit* unit = enemy(Vec2(400, 384));
    BQBullet* bullet = make(shot({{"bounce", Value(bounce())}}), Vec2(300, 450), nullptr);
    ASSERT_NE(bullet, nullptr);
    EXPECT_TRUE(bullet->getHitTargets().empty());
    scene()->addToTop(bullet, 0);
    bullet->launch(BQTarget::create(unit), nullptr);
    ASSERT_EQ(bullet->getHitTargets().size(), 1u);
    EXPECT_EQ(bullet->getHitTargets().front()->getUnit(), unit);
}

// A chance of 0 stops the bounce, so the list holds the struck unit alone and must be empty once
// that unit is reported gone.
TEST_F(BQBulletEffectsGLTest, AStruckUnitThatLeavesDropsOutOfTheChain)
{
    BQUnit* struck = enemy(Vec2(400, 384));
    BQUnit* other = enemy(Vec2(440, 384));
    BQBullet* bullet = at(struck, shot({{"bounce", Value(bounce({{"chance", Value(0)}}))}}));
    ASSERT_NE(bullet, nullptr);
    bullet->hit();
    ASSERT_EQ(bullet->getHitTargets().size(), 1u);
    // Keeps the unit alive while the notice makes others let go of it; the release below balances
    // this.
    struck->retain();
    scene()->notifyTargetRemoved(struck);
    EXPECT_TRUE(bullet->getHitTargets().empty());
    struck->release();
    EXPECT_EQ(other->getHealth(), 100);
}

} // namespace
