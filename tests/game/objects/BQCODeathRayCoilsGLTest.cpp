/*
 * Checks a coil that goes from idle through charging and active to shooting and back to idle for
 * its cooldown, and that picks targets on the side of its partner. The tests follow it by its
 * state names while stepping frames, and learn of shots from a static list filled by a creator
 * registered under the coil's projectile type. coil() and enemyAt() build both sides; SetUp()
 * empties the list and registers the creator before a coil is made.
 */
#include "game/objects/BQCODeathRayCoils.h"

#include "game/entities/BQBulletFactory.h"
#include "game/entities/BQBulletParabole.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQTarget.h"
#include "tests/game/support/ObjectBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

const Vec2 kCoil(500, 300);

std::vector<BQUnit*>& shots()
{
    static std::vector<BQUnit*> list;
    return list;
}
// Notes the unit aimed at and then makes a real parabole bullet, so the coil goes on with a
// working shot. The target has to exist, as its unit is read without a check.
BQBullet* recordShot(ValueMap settings, Vec2 position, BQTarget* target, BQGameObject* source, int level)
{
    shots().push_back(target->getUnit());
    return createBasicInstance<BQBulletParabole, ValueMap, Vec2, BQTarget*, BQGameObject*, int>(settings, position, target,
                                                                                               source, level);
}

class BQCODeathRayCoilsGLTest : public bqtest::ObjectBench {
protected:
    void SetUp() override
    {
        ObjectBench::SetUp();
        shots().clear();
        BQBulletFactory::getInstance()->registerCreator("bench_ray", &recordShot);
    }
    BQUnit* enemyAt(const Vec2& position)
    {
        // Speed 0 keeps the enemy at its offset, and a health of 1000 leaves its death to the
        // tests that set it to 0.
        BQUnit* unit = placeUnit({{"army_type", Value(0)}, {"health", Value(1000)}, {"walk_type", Value(2)},
                                  {"speed", Value(0)}},
                                 position);
        EXPECT_NE(unit, nullptr);
        return unit;
    }
    BQCODeathRayCoils* coil(const Vec2& partnerOffset)
    {
        const ValueMap settings{{"key", Value("death_ray_coils")},
                                {"animations", animations({{"charge", "bench_short"}, {"shoot", "bench_run"},
                                                           {"run", "bench_short"}})},
                                {"range", Value(300)}, {"cooldown", Value(3.0f)}, {"action_time", Value(0.5f)},
                                {"proyectile", Value(ValueMap{{"type", Value("bench_ray")}})}};
        auto* object = dynamic_cast<BQCODeathRayCoils*>(make(settings, kCoil));
        EXPECT_NE(object, nullptr);
        // The partner is set between making the coil and adding it, so the side is known from the
        // first step in the scene. The setter takes a position, not an offset, hence the sum.
        object->setPartnerPosition(kCoil + partnerOffset);
        scene()->getEntitiesLayer()->addChild(object);
        return object;
    }
};

TEST_F(BQCODeathRayCoilsGLTest, ItChargesTurnsActiveShootsAndRestsAFullCooldown)
{
    BQUnit* unit = enemyAt(kCoil + Vec2(50, 0));
    BQCODeathRayCoils* object = coil(Vec2(400, 0));
    EXPECT_EQ(object->getState(), "idle");
    stepFrames(1);
    EXPECT_EQ(object->getState(), "charging") << "the first step";
    // 28 steps in total, 27 of them since charging began: 0.45 s, short of the glow's 0.466 s. Two
    // more make 0.483 s.
    stepFrames(27);
    EXPECT_EQ(object->getState(), "charging");
    stepFrames(2);
    EXPECT_EQ(object->getState(), "active") << "after the 0.466 s glow";
    // The enemy is in range from the start, but the coil does not see it on turning active: it
    // searches after 0.3 s, which is 18 steps.
    const int shooting = stepUntil([object] { return object->getState() == "shooting"; }, 60);
    EXPECT_NEAR(shooting, 18, 2) << "the first search 0.3 s on";
    // One step more than the 30 of the 0.5 s action time, so the shot has just been made.
    stepFrames(31);
    ASSERT_EQ(shots().size(), 1u) << "at the action time";
    EXPECT_EQ(shots()[0], unit);
    const int idle = stepUntil([object] { return object->getState() == "idle"; }, 60);
    // The shot's animation lasts 60 steps and 31 have passed, which leaves 29.
    EXPECT_NEAR(idle, 29, 2) << "when the 1 s shot ends";
    // The timer is still full when the coil turns idle: the cooldown runs from the end of the
    // shot, not from its beginning. The next charge follows 3 * 60 = 180 steps later.
    EXPECT_NEAR(object->getCooldownTimer(), 3.0f, 0.05f);
    EXPECT_NEAR(stepUntil([object] { return object->getState() == "charging"; }, 300), 180, 2);
}

TEST_F(BQCODeathRayCoilsGLTest, ItShootsOnlyOnItsPartnersSideReadAlongTheFartherAxis)
{
    // Offsets from the coil. With the partner at (-500, 10) the x axis is the farther one, so a
    // unit at (-40, -20) is valid although it lies on the other side in y. With (20, 300) it is y
    // that counts, and (-60, 30) is valid. A unit level with the coil on that axis passes too.
    const struct {
        const char* name;
        Vec2 partner;
        Vec2 unit;
        bool valid;
    } cases[] = {
        {"partner right, unit right", Vec2(500, 0), Vec2(40, 0), true},
        {"partner right, unit level", Vec2(500, 0), Vec2(0, 20), true},
        {"partner right, unit left", Vec2(500, 0), Vec2(-40, 0), false},
        {"partner far left and a little up, unit left", Vec2(-500, 10), Vec2(-40, -20), true},
        {"partner far left and a little up, unit right", Vec2(-500, 10), Vec2(40, 20), false},
        {"partner above, unit above", Vec2(20, 300), Vec2(-60, 30), true},
        {"partner above, unit below", Vec2(20, 300), Vec2(60, -30), false},
        {"partner right, unit out of range", Vec2(500, 0), Vec2(151, 0), false},
    };
    for (const auto& row : cases) {
        BQCODeathRayCoils* object = coil(row.partner);
        BQUnit* unit = enemyAt(kCoil + row.unit);
        // Asked directly and without stepping a frame, so neither state nor cooldown plays a part.
        EXPECT_EQ(object->isValidTarget(unit), row.valid) << row.name;
        unit->setHealth(0);
        EXPECT_FALSE(object->isValidTarget(unit)) << row.name << ": dead";
        // Unit and coil both go, so a row is not affected by the one before.
        unit->removeFromScene();
        object->removeFromParentAndCleanup(true);
    }
}

TEST_F(BQCODeathRayCoilsGLTest, ATargetDeadBeforeTheActionTimeGetsNoShotAndTheCoilStillRests)
{
    BQUnit* unit = enemyAt(kCoil + Vec2(50, 0));
    BQCODeathRayCoils* object = coil(Vec2(400, 0));
    ASSERT_GT(stepUntil([object] { return object->getState() == "shooting"; }, 120), 0);
    // The target was valid when the shooting began and dies before the 0.5 s action time, so the
    // coil has to look at it again before it shoots.
    unit->setHealth(0);
    // 40 steps run past the 30 of the action time, so an empty list means the shot was dropped,
    // not delayed.
    stepFrames(40);
    EXPECT_TRUE(shots().empty());
    stepUntil([object] { return object->getState() == "idle"; }, 60);
    // A shot that was not made costs the same full cooldown as one that was.
    EXPECT_NEAR(object->getCooldownTimer(), 3.0f, 0.05f);
}

} // namespace
