// The corrosive soul's trail on the skill bench: one particle a burst standing, two walking sideways (the
// second 20 points behind it), bursts 0.1 to 0.3 s apart, none after its death.
#include "game/entities/BQUnitCorrosiveSoul.h"

#include "game/app/BQUtils.h"
#include "game/objects/BQCommonObject.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// The fixture puts a soul on the bench and finds its particles by a mark of their own, so that
// other objects in the same layer aren't counted.
class BQUnitCorrosiveSoulGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        // The particles don't go away after their animation, so the number in the layer only grows
        // with new bursts and can be compared from frame to frame.
        const ValueMap particle{{"key", Value("fx_with_animation")}, {"layer", Value("decals")},
                                {"bench_mark", Value("soul_particle")}, {"destroy_after_anim", Value(false)}};
        ValueMap soul = withAnimations({{"health", Value(100)}, {"walk_type", Value(0)}, {"speed", Value(30)},
                                        {"particle", Value(particle)}},
                                       {"idle", "walk"});
        writeAssetPlist("units_settings.plist", {{"units", Value(ValueMap{{"corrosive_soul", Value(soul)}})}});
    }

    void SetUp() override
    {
        SkillBench::SetUp();
        addAnimation("idle", 2);
        addAnimation("walk", 2);
    }

    BQUnitCorrosiveSoul* spawn(const Vec2& position)
    {
        return dynamic_cast<BQUnitCorrosiveSoul*>(spawnUnit("corrosive_soul", position));
    }

    static std::vector<BQCommonObject*> particles() { return markedObjects("decals", "soul_particle"); }

    // Steps a frame at a time and notes the frames at which new particles came, with their number.
    std::vector<std::pair<int, int>> bursts(int frames)
    {
        std::vector<std::pair<int, int>> seen;
        // Particles already there are left out, so only those that come during this call are
        // noted. The frame numbers also start at 1 with each call.
        std::size_t count = particles().size();
        for (int frame = 1; frame <= frames; ++frame) {
            stepFrames(1);
            const std::size_t now = particles().size();
            if (now > count) seen.emplace_back(frame, static_cast<int>(now - count));
            count = now;
        }
        return seen;
    }
};

// Checks the first particle's place over the soul, then the size and the spacing of the bursts
// that follow.
TEST_F(BQUnitCorrosiveSoulGLTest, AStillSoulShedsOneParticleOverItEveryTenthToThirdOfASecond)
{
    BQUnitCorrosiveSoul* soul = spawn(Vec2(400, 300));
    ASSERT_NE(soul, nullptr);
    const std::vector<BQCommonObject*> first = particles();
    ASSERT_EQ(first.size(), 1u) << "the first burst comes with it";
    const Vec2 offset = first.front()->getPosition() - soul->getPosition();
    EXPECT_FLOAT_EQ(offset.x, 0.0f);
    EXPECT_GE(offset.y, 27.0f);
    EXPECT_LE(offset.y, 31.0f);
    // The height is five less than the distance above the soul: a particle 29 points up has a
    // height of 24.
    EXPECT_FLOAT_EQ(first.front()->getHeight(), offset.y - 5.0f);
    EXPECT_GE(first.front()->getScale(), 0.5f);
    const auto seen = bursts(120);
    // Even with 19 frames between bursts, six of them take 114 frames and fit into the 120.
    ASSERT_GE(seen.size(), 6u) << "two seconds at 0.1 to 0.3 s";
    int previous = 0;
    for (const auto& burst : seen) {
        EXPECT_EQ(burst.second, 1) << "frame " << burst.first;
        // Zero means that no burst has been seen yet, so the first one has nothing to be measured
        // against.
        if (previous > 0) {
            EXPECT_GE(burst.first - previous, 6) << "0.1 s at least";
            // 0.3 s is 18 frames, and one more is allowed because a burst can only come on a whole
            // frame.
            EXPECT_LE(burst.first - previous, 19) << "0.3 s at most";
        }
        previous = burst.first;
    }
}

// Sends the soul to the right, expects pairs of particles, and then kills it to see the trail
// stop.
TEST_F(BQUnitCorrosiveSoulGLTest, AWalkingSoulShedsASecondParticleBehindItAndNoneOnceDead)
{
    BQUnitCorrosiveSoul* soul = spawn(Vec2(300, 300));
    ASSERT_NE(soul, nullptr);
    soul->moveToRallyPoint(Vec2(700, 300), false, true);
    // The soul has to be moving already when the counting starts, or a burst with a single
    // particle could be among those noted.
    stepFrames(2);
    ASSERT_TRUE(soul->isMoving());
    ASSERT_EQ(soul->getFacing(), BQUnit::kFacingRight);
    const std::size_t before = particles().size();
    const auto seen = bursts(60);
    ASSERT_FALSE(seen.empty());
    for (const auto& burst : seen) EXPECT_EQ(burst.second, 2) << "frame " << burst.first;
    const std::vector<BQCommonObject*> all = particles();
    ASSERT_GE(all.size(), before + 2);
    // The last burst: the one behind first, then the one over it.
    const Vec2 behind = all[all.size() - 2]->getPosition();
    const Vec2 over = all.back()->getPosition();
    EXPECT_FLOAT_EQ(over.x - behind.x, 20.0f) << "20 points behind a soul heading right";
    EXPECT_FLOAT_EQ(over.y, behind.y);

    // Death can take the soul out of the scene, so the test holds it until its last use and
    // releases it at the end.
    soul->retain();
    soul->receiveDamage(1000, 0, 0, {});
    ASSERT_TRUE(soul->isDead());
    stepFrames(1);
    // Counted one frame after the death, and the 60 frames that follow are longer than three of
    // the longest pauses between bursts.
    const std::size_t atDeath = particles().size();
    stepFrames(60);
    EXPECT_EQ(particles().size(), atDeath) << "the trail ends with its life";
    soul->release();
}

} // namespace
