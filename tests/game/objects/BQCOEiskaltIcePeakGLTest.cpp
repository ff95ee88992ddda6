/*
 * Places an ice peak, or a pool that spawns smaller pools, at the middle of a bench scene and
 * reads the result off unit health and child objects. The peak strikes while it is being created,
 * so units have to stand in place before peak() is called, and their health can be read without
 * stepping a frame. Spawned pools may come after a delay, so their test steps frames at 60 to the
 * second.
 */
#include "game/objects/BQCOEiskaltIcePeak.h"

#include "game/entities/BQUnit.h"
#include "game/objects/BQCODragonKingBossPool.h"
#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

const Vec2 kCentre(400, 300);
// 58 makes the shares telling: a fifth is 11.6, which shows the fraction being dropped, and a half
// is exactly 29.
constexpr int kHealth = 58;

class BQCOEiskaltIcePeakGLTest : public bqtest::ObjectBench {
protected:
    BQUnit* unitAt(const Vec2& position, const ValueMap& extra = {})
    {
        return placeStandingUnit(position, kHealth, extra);
    }
    // Lays extra over the defaults by key, so a test can replace the range or the duration but not
    // the army, which is set last. The strike has happened by the time this returns.
    BQCommonObject* peak(const ValueMap& extra)
    {
        ValueMap settings{{"key", Value("eiskalt_ice_peak")}, {"animations", runAnimation()}, {"duration", Value(2.0f)},
                          {"range", Value(150)}, {"target_army", Value(0)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        settings["army_type"] = Value(1);
        BQCommonObject* object = place(settings, kCentre);
        EXPECT_NE(dynamic_cast<BQCOEiskaltIcePeak*>(object), nullptr);
        return object;
    }
    static int hurt(const std::vector<BQUnit*>& units)
    {
        int count = 0;
        for (BQUnit* unit : units) count += unit->getHealth() < kHealth ? 1 : 0;
        return count;
    }
};

// One factor per level, counted from 1: level 2 takes 0.2.
const Value kFactors(ValueVector{Value(0.1f), Value(0.2f), Value(0.3f)});

TEST_F(BQCOEiskaltIcePeakGLTest, OneUnitTakesItsLevelsShareOfItsFullHealthOnceAtCreation)
{
    std::vector<BQUnit*> inRange{unitAt(kCentre + Vec2(20, 0)), unitAt(kCentre + Vec2(-20, 0))};
    // Health is lowered first so that a share of full health can be told from a share of the
    // present one: 11 off 40 leaves 29, while a fifth of 40 would be 8 and leave 32.
    inRange[0]->setHealth(40);
    inRange[1]->setHealth(40);
    BQUnit* outside = unitAt(kCentre + Vec2(0, 120));
    peak({{"hp_damage_factor", kFactors}, {"level", Value(2)}, {"max_units", Value(1)}});
    int struck = 0;
    for (BQUnit* unit : inRange) {
        // 20 % of 58 is 11.6: 11 taken from what is left.
        if (unit->getHealth() == 29) ++struck;
        else EXPECT_EQ(unit->getHealth(), 40);
    }
    EXPECT_EQ(struck, 1);
    EXPECT_EQ(outside->getHealth(), kHealth);
    stepFrames(90);
    // 29 and 40 make 69 whichever of the two was struck; the 90 frames are 1.5 s, still within the
    // peak's duration of 2 s.
    EXPECT_EQ(inRange[0]->getHealth() + inRange[1]->getHealth(), 69) << "never again";
}

TEST_F(BQCOEiskaltIcePeakGLTest, ItStrikesAsManyAsItMayFindAndLeavesTheDeadAndTheLeftOutAlone)
{
    struct Case {
        const char* name;
        ValueMap peak;
        ValueMap unit;
        bool struck;
    };
    // A missing "flying" key differs from false: without it a flyer is struck, with false it is
    // spared.
    const std::vector<Case> cases = {
        {"no flying key: flyers too", {}, {{"flying", Value(true)}}, true},
        {"flying false", {{"flying", Value(false)}}, {{"flying", Value(true)}}, false},
        {"flying true", {{"flying", Value(true)}}, {{"flying", Value(true)}}, true},
        {"flying false keeps walkers", {{"flying", Value(false)}}, {}, true},
        {"no boss", {{"exclude_boss", Value(true)}}, {{"is_boss", Value(true)}}, false},
        {"no hero", {{"exclude_hero", Value(true)}}, {{"is_hero", Value(true)}}, false},
        {"bosses when not left out", {}, {{"is_boss", Value(true)}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BQUnit* unit = unitAt(kCentre, c.unit);
        ValueMap settings = c.peak;
        settings["hp_damage_factor"] = Value(0.5f);
        BQCommonObject* object = peak(settings);
        EXPECT_EQ(unit->getHealth(), c.struck ? kHealth - 29 : kHealth);
        // Both leave the scene before the next case; a unit left at the centre could take the next
        // peak's strike in place of the one being checked.
        object->removeFromParentAndCleanup(true);
        scene()->removeEntity(unit);
    }

    // Three allowed, two in range: both; the dead one neither counts nor is struck.
    BQUnit* dead = unitAt(kCentre);
    dead->setHealth(0);
    std::vector<BQUnit*> two{unitAt(kCentre + Vec2(30, 0)), unitAt(kCentre + Vec2(-30, 10))};
    peak({{"hp_damage_factor", Value(0.5f)}, {"max_units", Value(3)}});
    EXPECT_EQ(hurt(two), 2);
    EXPECT_EQ(dead->getHealth(), 0);

    // Without a factor nobody is struck.
    std::vector<BQUnit*> spared{unitAt(kCentre + Vec2(0, 20))};
    peak({{"max_units", Value(3)}});
    EXPECT_EQ(hurt(spared), 0);
}

class BQCODragonKingBossPoolGLTest : public BQCOEiskaltIcePeakGLTest {
protected:
    BQCODragonKingBossPool* pool(const ValueVector& pools)
    {
        const ValueMap settings{{"key", Value("dragon_king_pool")}, {"animations", runAnimation()},
                                {"duration", Value(10.0f)}, {"destroy_on_end", Value(false)}, {"pools", Value(pools)}};
        auto* object = dynamic_cast<BQCODragonKingBossPool*>(place(settings, kCentre));
        EXPECT_NE(object, nullptr);
        return object;
    }
    static ValueMap flash(const ValueMap& extra)
    {
        ValueMap settings{{"key", Value("fx_with_animation")}, {"animations", animations({{"run", "bench_run"}})},
                          {"destroy_after_anim", Value(false)}};
        for (const auto& entry : extra) settings[entry.first] = entry.second;
        return settings;
    }
    static std::vector<BQCommonObject*> pools(BQCommonObject* object) { return objectsIn(object); }
};

TEST_F(BQCODragonKingBossPoolGLTest, ADelayedPoolComesAtItsTimeBehindThePoolAtOneOfItsOffsets)
{
    const ValueVector offsets{bqtest::point(10, 0), bqtest::point(-10, 0)};
    // The delayed entry is listed first but becomes the second child, since children are added as
    // their delays run out.
    BQCODragonKingBossPool* object =
        pool({Value(flash({{"delay", Value(2.0f)}, {"offset", Value(offsets)}})), Value(flash({}))});
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(pools(object).size(), 1u) << "the undelayed one at once";
    EXPECT_EQ(pools(object)[0]->getPosition(), Vec2(0, 0)) << "no offset";
    EXPECT_EQ(pools(object)[0]->getLocalZOrder(), -1);
    // 2 s are 120 frames: after 119 the second pool must still be absent, and two more leave one
    // frame of slack.
    stepFrames(119);
    EXPECT_EQ(pools(object).size(), 1u);
    stepFrames(2);
    ASSERT_EQ(pools(object).size(), 2u);
    BQCommonObject* late = pools(object)[1];
    EXPECT_EQ(late->getLocalZOrder(), -1) << "behind the pool";
    EXPECT_TRUE(late->getPosition() == Vec2(10, 0) || late->getPosition() == Vec2(-10, 0));
    EXPECT_TRUE(late->isCascadeOpacityEnabled());
    // Opacity is set on the parent alone, so the child's displayed 100 proves that it is passed
    // down.
    object->setOpacity(100);
    EXPECT_EQ(late->getDisplayedOpacity(), 100) << "the pools fade with it";
}

TEST_F(BQCODragonKingBossPoolGLTest, BothOffsetsAreDrawnAndAnEmptyListGivesTheCentre)
{
    const ValueVector offsets{bqtest::point(10, 0), bqtest::point(-10, 0)};
    int right = 0;
    // If both offsets are equally likely, 20 draws land on one side about once in 524288 runs.
    for (int i = 0; i < 20; ++i) {
        BQCODragonKingBossPool* object = pool({Value(flash({{"offset", Value(offsets)}}))});
        right += pools(object).at(0)->getPositionX() > 0.0f ? 1 : 0;
        object->removeFromParentAndCleanup(true);
    }
    EXPECT_GT(right, 0);
    EXPECT_LT(right, 20);
    BQCODragonKingBossPool* empty = pool({Value(flash({{"offset", Value(ValueVector{})}}))});
    ASSERT_EQ(pools(empty).size(), 1u);
    EXPECT_EQ(pools(empty)[0]->getPosition(), Vec2(0, 0));
}

} // namespace
