// The heroes' companions on the skill bench: the horse's particles by facing and its life span, and the
// frost creature's rolling sound with its lifetime skill.
#include "game/entities/BQUnitHeroEiskaltFrosty.h"
#include "game/entities/BQUnitHeroJackoHorse.h"

#include "game/app/BQUtils.h"
#include "game/objects/BQCommonObject.h"
#include "game/skills/BQSkill.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Two companions share one settings file, and the tests watch them from outside: the horse through
// the marked particles it leaves on the decals layer, the frosty through the bench's log of played
// and stopped sounds. Units that die or are removed are retained by the test, so that they can
// still be asked about their state afterwards.
class BQUnitHeroCompanionsGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        // The mark lets the tests pick these particles out of the layer. They are not destroyed
        // after their animation, so a growing count can be read as a new emission.
        const ValueMap particle{{"key", Value("fx_with_animation")}, {"layer", Value("decals")},
                                {"bench_mark", Value("horse_particle")}, {"destroy_after_anim", Value(false)}};
        // At 60 steps a second a speed of 60 is one unit per step, which the position tolerance
        // below relies on. The "duration" of 2 seconds is what the life span test measures.
        const ValueMap horse{{"health", Value(100)}, {"walk_type", Value(0)}, {"speed", Value(60)}, {"duration", Value(2)},
                             {"particles", Value(ValueVector{Value(particle)})}};
        const ValueMap lifetime{{"key", Value("lifetime")}, {"id", Value("lifetime")}, {"cooldown", Value(30)}};
        // With a death animation: the death and the removal come apart.
        const ValueMap frosty = withAnimations({{"health", Value(100)}, {"walk_type", Value(0)}, {"fade_time", Value(0)},
                                                {"skills", Value(ValueVector{Value(lifetime)})}},
                                               {"idle", "death"});
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"hero_jacko_horse", Value(horse)},
                                                  {"hero_eiskalt_frosty", Value(frosty)}})}});
    }

    void SetUp() override
    {
        SkillBench::SetUp();
        addAnimation("idle", 2);
        addAnimation("death", 6);
    }

    // Gives null when the key produces a unit of another class, so the null check in each test
    // also proves which class the key stands for.
    template <typename Unit>
    Unit* spawn(const std::string& key, const Vec2& position)
    {
        return dynamic_cast<Unit*>(spawnUnit(key, position, 1));
    }

    // Collects the particles anew on each call; a list taken earlier does not grow.
    static std::vector<BQCommonObject*> particles() { return markedObjects("decals", "horse_particle"); }

    // Counts repeated stops of the same id as well, which is how a second stop at removal becomes
    // visible.
    int stops(int id) const { return static_cast<int>(std::count(sounds().stopped.begin(), sounds().stopped.end(), id)); }
};

TEST_F(BQUnitHeroCompanionsGLTest, TheHorsesParticlesFallBehindItByItsFacing)
{
    BQUnitHeroJackoHorse* horse = spawn<BQUnitHeroJackoHorse>("hero_jacko_horse", Vec2(400, 300));
    ASSERT_NE(horse, nullptr);
    ASSERT_EQ(particles().size(), 1u) << "the first emission comes with it";
    // From (400, 300) this is an offset of (-20, 20), different from both offsets used once the
    // horse faces left or right.
    EXPECT_EQ(particles().front()->getPosition(), Vec2(380, 320)) << "before its first facing";

    const struct {
        Vec2 towards;
        Vec2 offset;
    } rows[] = {{Vec2(-200, 0), Vec2(13, 20)}, {Vec2(200, 0), Vec2(-13, 20)}};
    for (const auto& row : rows) {
        horse->moveToRallyPoint(horse->getPosition() + row.towards, false, true);
        // Counted after the move order, so the emission waited for belongs to the new facing. The
        // longest gap of 0.2 s is 12 steps, and the limit of 20 leaves room; stepUntil gives -1 if
        // nothing came.
        const std::size_t before = particles().size();
        ASSERT_NE(stepUntil([before] { return particles().size() > before; }, 20), -1) << "0.1 to 0.2 s apart";
        const Vec2 expected = horse->getPosition() + row.offset;
        // The emission came during the last step: the horse has moved at most one step since.
        EXPECT_NEAR(particles().back()->getPosition().x, expected.x, 1.5f);
        // The walk is purely horizontal, so the height has to match without the allowance given to
        // x.
        EXPECT_FLOAT_EQ(particles().back()->getPosition().y, expected.y);
    }
}

TEST_F(BQUnitHeroCompanionsGLTest, TheHorseLeavesAfterItsDurationAndAKilledOneStopsEmitting)
{
    BQUnitHeroJackoHorse* horse = spawn<BQUnitHeroJackoHorse>("hero_jacko_horse", Vec2(400, 300));
    BQUnitHeroJackoHorse* killed = spawn<BQUnitHeroJackoHorse>("hero_jacko_horse", Vec2(200, 300));
    ASSERT_TRUE(horse && killed);
    // Removal takes the unit out of its parent, which could free it. The extra reference keeps
    // isRemoved, getParent and the position readable until the matching release.
    horse->retain();
    killed->retain();
    killed->receiveDamage(1000, 0, 0, {});
    ASSERT_TRUE(killed->isDead());
    // Assigns particles to a horse by distance alone. The horses stand at 400 and 200, so the
    // windows 300 to 500 and 100 to 300 do not overlap, the bounds being exclusive. This works
    // only while both stay where they were spawned.
    const auto from = [](BQUnit* unit) {
        int count = 0;
        for (BQCommonObject* particle : particles()) count += particle->getPositionX() < unit->getPositionX() + 100.0f &&
                                                             particle->getPositionX() > unit->getPositionX() - 100.0f;
        return count;
    };
    const int killedBefore = from(killed);
    stepFrames(60);
    EXPECT_EQ(from(killed), killedBefore) << "no emission after its death";
    // At the slowest pace one second holds five emissions, and the one made at spawning is the
    // sixth.
    EXPECT_GE(from(horse), 6) << "a second at 0.1 to 0.2 s";
    EXPECT_FALSE(horse->isRemoved());
    // "duration" 2, then the 0.3 s fade.
    const int more = stepUntil([horse] { return horse->isRemoved(); }, 3 * 60);
    ASSERT_NE(more, -1);
    // The 60 steps already taken count too: 2.3 s are 138 steps, so about 78 more are expected,
    // give or take 3.
    EXPECT_NEAR(60 + more, 2.3f * 60, 3);
    EXPECT_EQ(horse->getParent(), nullptr) << "taken out at once";
    horse->release();
    killed->release();
}

TEST_F(BQUnitHeroCompanionsGLTest, TheFrostysRollingSoundGoesToItsLifetimeAndStopsAtDeathAndRemoval)
{
    BQUnitHeroEiskaltFrosty* frosty = spawn<BQUnitHeroEiskaltFrosty>("hero_eiskalt_frosty", Vec2(400, 300));
    ASSERT_NE(frosty, nullptr);
    const int roll = frosty->getRollSoundId();
    // An id of -1 would mean that no sound is running, and the counts below would then prove
    // nothing.
    ASSERT_NE(roll, -1);
    EXPECT_EQ(std::count(sounds().played.begin(), sounds().played.end(), BQUnitHeroEiskaltFrosty::kRollSound), 1);
    BQSkill* lifetime = frosty->getSkill("lifetime");
    ASSERT_NE(lifetime, nullptr);
    // The skill gets the id of this very loop through its settings, not a sound of its own.
    EXPECT_EQ(BQUtils::getValue(lifetime->getSettings(), "loopSoundId").asInt(), roll);

    frosty->retain();
    frosty->receiveDamage(1000, 0, 0, {});
    ASSERT_TRUE(frosty->isDead());
    stepFrames(1);
    // Exactly one stop shows that the death has been handled while the removal is still to come;
    // the six-frame death animation keeps them apart.
    EXPECT_EQ(stops(roll), 1) << "at its death";
    frosty->removeUnit(true);
    EXPECT_EQ(stops(roll), 2) << "and again at its removal, harmlessly";
    EXPECT_EQ(frosty->getParent(), nullptr) << "at once, though asked to hide first";
    frosty->release();
}

// Removal alone must silence the loop, since no death has done so before. Both the stop and the
// removed state are checked without a step in between.
TEST_F(BQUnitHeroCompanionsGLTest, AFrostyRemovedAliveStopsItsSoundOnce)
{
    BQUnitHeroEiskaltFrosty* frosty = spawn<BQUnitHeroEiskaltFrosty>("hero_eiskalt_frosty", Vec2(400, 300));
    ASSERT_NE(frosty, nullptr);
    frosty->retain();
    const int roll = frosty->getRollSoundId();
    frosty->removeUnit(false);
    EXPECT_EQ(stops(roll), 1);
    EXPECT_TRUE(frosty->isRemoved());
    frosty->release();
}

} // namespace
