// The blazing watcher's locked beam on the bullet bench: the gem's and the mages' sequence, the beam at its
// time, charge steps that raise the beam's level, the closing when the target is lost, the blast variant and
// the info panel at the charge level.
#include "game/skills/BQSkillTowerSimpleAnimationRangeLocked.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQBulletRay.h"
#include "game/entities/BQTowerDarkArmyBlazingWatcher.h"
#include "game/entities/BQUnit.h"
#include "game/skills/BQSkillFactory.h"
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

// The enemy starts here, where the beam's range of 300 reaches it. Moving it to kFar, 380 to the
// right, is how the tests make the skill lose its target without killing anything.
const Vec2 kNear(320.0f, 384.0f);
const Vec2 kFar(700.0f, 384.0f);

class BQSkillTowerSimpleAnimationRangeLockedGLTest : public bqtest::BulletBench {
protected:
    void SetUp() override
    {
        BulletBench::SetUp();
        // The frame counts matter to the timings below. The gem's closings have 3 frames so that
        // they are over within the 7 steps the tests allow, and the 6 frames of "chargedBlast" set
        // when the blast closes.
        for (const auto& animation : std::vector<std::pair<const char*, int>>{
                 {"idle", 1}, {"in", 2}, {"loop", 2}, {"out", 2}, {"shootIn", 3}, {"shootLoop", 2}, {"shootOut", 3},
                 {"shootLevel4Loop", 2}, {"shootLevel4Out", 3}, {"chargedBlast", 6}, {"run", 2}, {"level4Run", 2}}) {
            addAnimation(animation.first, animation.second);
        }
    }

    // A beam that outlasts every test, doing no harm; its damage at each level tells the info panel's level.
    static ValueMap ray()
    {
        // The damage arrays are read by level and max is min plus one, so a pair names its level:
        // 30 and 31 can come from level 3 alone. There is a fixed frame but no out animation, so
        // an ended beam leaves its parent in the same step, which the tests check through
        // getParent().
        return ValueMap{{"type", Value("ray")},
                        {"animations", Value(ValueMap{{"fixed_frame", Value("bench_0051.png")}})},
                        {"duration", Value(60)},
                        {"hit_time", Value(50)},
                        {"damage_type", Value(3)},
                        {"damage_min", Value(ValueVector{Value(10), Value(20), Value(30), Value(40), Value(50)})},
                        {"damage_max", Value(ValueVector{Value(11), Value(21), Value(31), Value(41), Value(51)})}};
    }

    // A watcher with three mages and a gem whose "range_locked" (id "beam", main, range 300) has the extra keys.
    BQTowerDarkArmyBlazingWatcher* watcher(const ValueMap& extra)
    {
        ValueMap skill{{"key", Value("range_locked")},
                       {"id", Value("beam")},
                       {"main", Value(true)},
                       {"range", Value(300)},
                       {"cooldown", Value(1)},
                       {"proyectile", Value(ray())},
                       {"shoot_position", bqtest::point(0, 40)},
                       {"sparkles", Value(withAnimations({{"position", bqtest::point(0, 30)}}, {"run", "level4Run"}))}};
        // Extra keys are written last and replace a default of the same name.
        for (const auto& entry : extra) skill[entry.first] = entry.second;
        ValueVector mages;
        // The mages stand in a row at x -20, 0 and 20.
        for (int i = 0; i < 3; ++i) {
            mages.emplace_back(withAnimations({{"position", bqtest::point(-20 + 20 * i, 10)}}, {"idle", "in", "loop", "out"}));
        }
        ValueMap settings = withSkills(withAnimations({{"type", Value("dark_army_blazing_watcher_level1")}}, {"idle"}),
                                       ValueVector{Value(skill)});
        settings["mages"] = Value(mages);
        settings["gem"] = Value(withAnimations({{"position", bqtest::point(0, 50)}},
                                               {"idle", "shootIn", "shootLoop", "shootOut", "chargedBlast",
                                                "shootLevel4Loop", "shootLevel4Out"}));
        auto* tower = dynamic_cast<BQTowerDarkArmyBlazingWatcher*>(placeTower(settings, 0));
        // An ASSERT cannot be used in a function that returns a value, so a failed cast is
        // reported here and the null pointer is still returned.
        EXPECT_NE(tower, nullptr);
        return tower;
    }

    static BQSkillTowerSimpleAnimationRangeLocked* beamSkill(BQTower* tower)
    {
        // The cast gives null when the tower holds another kind of skill under "beam", so callers
        // assert on the result before they use it.
        return dynamic_cast<BQSkillTowerSimpleAnimationRangeLocked*>(tower->getSkill("beam"));
    }

    // Steps until the skill has a beam; the frames stepped.
    int stepUntilBeam(BQSkillTowerSimpleAnimationRangeLocked* skill)
    {
        // The limit of 120 frames is 2 s, well past the 0.5 s at which the beam is due. Callers
        // check that the result is above 0.
        return stepUntil([skill] { return skill->getBeam() != nullptr; }, 120);
    }
};

// One run is followed from start to finish. The frame counts add up from one step to the next, so
// an extra step put in between shifts the later expectations.
TEST_F(BQSkillTowerSimpleAnimationRangeLockedGLTest, ChargesOneLevelPerSecondUpToTheMaximumWithTheLevel4LooksFromTheThirdStep)
{
    BQUnit* target = enemy(kNear, {{"health", Value(1000)}});
    BQTowerDarkArmyBlazingWatcher* tower = watcher({{"increment_cooldown", Value(1)}, {"increment_max", Value(5)}});
    BQSkillTowerSimpleAnimationRangeLocked* skill = beamSkill(tower);
    ASSERT_NE(skill, nullptr);
    ASSERT_EQ(tower->getMages().size(), 3u);

    // The mages come in at once and the gem starts shooting after 0.166 s; the beam goes at 0.5 s.
    ASSERT_GE(stepUntil([tower, skill] { return tower->getCurrentSkill() == skill; }, 10), 0);
    EXPECT_FALSE(skill->isShooting());
    // A started animation shows after the next step. This step is the 1 added to the count below.
    stepFrames(1);
    for (BQGameObject* mage : tower->getMages()) EXPECT_EQ(shownAnimation(mage), "in");
    // At 60 frames a second, 0.166 s is 9.96 frames, hence 10 with one frame of tolerance.
    const int shooting = 1 + stepUntil([skill] { return skill->isShooting(); }, 30);
    EXPECT_NEAR(shooting, 10, 1) << "0.166 s after the start";
    stepFrames(1);
    EXPECT_EQ(shownAnimation(tower->getGem()), "shootIn");
    // The 1 is the step taken to see "shootIn". With it the sum counts from the skill's start, and
    // 0.5 s is 30 frames.
    const int beamFrame = shooting + 1 + stepUntilBeam(skill);
    EXPECT_NEAR(beamFrame, 30, 1) << "0.5 s after the start";
    for (BQGameObject* mage : tower->getMages()) EXPECT_EQ(shownAnimation(mage), "loop");
    EXPECT_EQ(shownAnimation(tower->getGem()), "shootLoop");
    auto* beam = dynamic_cast<BQBulletRay*>(skill->getBeam());
    ASSERT_NE(beam, nullptr);
    // The skill lets go of the beam when the target is lost, but the test reads getParent() after
    // that. The reference keeps the object alive until the release() at the end.
    beam->retain();
    EXPECT_EQ(beam->getLevel(), 1) << "a charging beam starts at level 1";
    EXPECT_EQ(beam->getTarget()->getUnit(), target);

    // Levels 2 to 5 after 1, 2, 3 and 4 s of beam; nothing more after that.
    std::vector<int> raisedAt;
    int level = 1;
    // Six seconds cover the four raises, due by frame 240, and leave two more in which a wrong
    // fifth one would show up.
    for (int frame = 1; frame <= 6 * 60; ++frame) {
        stepFrames(1);
        if (skill->getChargeLevel() == level) continue;
        level = skill->getChargeLevel();
        // The frame is noted before the extra step below, so the looks check does not distort the
        // measured time.
        raisedAt.push_back(frame);
        EXPECT_EQ(beam->getLevel(), level);
        // The looks show from the next frame.
        stepFrames(1);
        // The extra step has to be counted as well, or the later raises would seem to come one
        // frame earlier for each raise before them.
        ++frame;
        // Level 4 is reached by the third raise. Levels 2 and 3 must still show the ordinary
        // looks, so both sides are compared as booleans.
        const bool strong = level >= 4;
        EXPECT_EQ(shownAnimation(tower->getGem()) == "shootLevel4Loop", strong) << level;
        EXPECT_EQ(shownAnimation(skill->getSparkles()) == "level4Run", strong) << level;
    }
    ASSERT_EQ(raisedAt.size(), 4u);
    // The raises are expected at frames 60, 120, 180 and 240. The tolerance does not grow with i,
    // so a drift adding up from charge to charge would fail.
    for (size_t i = 0; i < raisedAt.size(); ++i) EXPECT_NEAR(raisedAt[i], 60 * static_cast<int>(i + 1), 1) << i;
    EXPECT_EQ(skill->getChargeLevel(), 5);
    EXPECT_EQ(traceEvents("beam"), (std::vector<std::string>{"start", "action", "charge 2", "charge 3", "charge 4", "charge 5"}));

    // The target goes: the beam ends on the next step with the strongest closing, and the skill finishes
    // when the gem's end is over.
    target->setPosition(kFar);
    stepFrames(1);
    EXPECT_EQ(skill->getBeam(), nullptr);
    EXPECT_EQ(beam->getParent(), nullptr) << "a beam without an out animation ends at once";
    stepFrames(1);
    EXPECT_EQ(shownAnimation(tower->getGem()), "shootLevel4Out");
    for (BQGameObject* mage : tower->getMages()) EXPECT_EQ(shownAnimation(mage), "out");
    EXPECT_EQ(tower->getCurrentSkill(), skill);
    stepFrames(7);
    EXPECT_EQ(tower->getCurrentSkill(), nullptr);
    // The level goes back to 1 when the skill finishes. Losing the beam alone does not reset it,
    // as the next test shows.
    EXPECT_EQ(skill->getChargeLevel(), 1);
    EXPECT_FALSE(skill->isShooting());
    EXPECT_EQ(traceEvents("beam").back(), "finish");
    beam->release();
}

TEST_F(BQSkillTowerSimpleAnimationRangeLockedGLTest, ATargetLeavingTheBandEndsTheBeamOnTheNextStepEvenWhileCharging)
{
    BQUnit* target = enemy(kNear, {{"health", Value(1000)}});
    BQTowerDarkArmyBlazingWatcher* tower = watcher({{"increment_cooldown", Value(1)}, {"increment_max", Value(5)}});
    BQSkillTowerSimpleAnimationRangeLocked* skill = beamSkill(tower);
    ASSERT_NE(skill, nullptr);
    ASSERT_GT(stepUntilBeam(skill), 0);
    BQBullet* beam = skill->getBeam();
    beam->retain();
    // 90 frames are 1.5 s of beam: the charge at frame 60 has happened and the one at 120 is half
    // way. The target is thus lost in the middle of a charge.
    stepFrames(90);
    ASSERT_EQ(skill->getChargeLevel(), 2);
    target->setPosition(kFar);
    stepFrames(1);
    EXPECT_EQ(skill->getBeam(), nullptr);
    EXPECT_EQ(beam->getParent(), nullptr);
    EXPECT_EQ(skill->getChargeLevel(), 2) << "no more charging";
    stepFrames(1);
    // At level 2 the gem closes with the ordinary "shootOut". The level 4 closing belongs to a
    // beam that got that far.
    EXPECT_EQ(shownAnimation(tower->getGem()), "shootOut");
    stepFrames(7);
    EXPECT_EQ(tower->getCurrentSkill(), nullptr);
    EXPECT_EQ(traceCount("beam", "charge 3"), 0);
    beam->release();
}

TEST_F(BQSkillTowerSimpleAnimationRangeLockedGLTest, WithoutAMaximumTheBeamNeverChargesAndTakesTheSkillLevel)
{
    enemy(kNear, {{"health", Value(1000)}});
    // A missing "increment_max" and one of 1 must behave alike. "increment_cooldown" is given in
    // both cases, so the maximum alone is what stops the charging.
    for (const ValueMap& extra : {ValueMap{{"level", Value(2)}, {"increment_cooldown", Value(1)}},
                                  ValueMap{{"level", Value(2)}, {"increment_cooldown", Value(1)}, {"increment_max", Value(1)}}}) {
        BQTowerDarkArmyBlazingWatcher* tower = watcher(extra);
        BQSkillTowerSimpleAnimationRangeLocked* skill = beamSkill(tower);
        ASSERT_NE(skill, nullptr);
        EXPECT_EQ(skill->getIncrementMax(), 1);
        ASSERT_GT(stepUntilBeam(skill), 0);
        // A beam that does not charge is shot at the skill's own level, here 2, where a charging
        // one starts at 1.
        EXPECT_EQ(skill->getBeam()->getLevel(), 2);
        // With an "increment_cooldown" of 1, three seconds would have brought three charges.
        stepFrames(3 * 60);
        EXPECT_EQ(skill->getChargeLevel(), 1);
        EXPECT_EQ(skill->getBeam()->getLevel(), 2);
        EXPECT_EQ(traceCount("beam", "charge 2"), 0);
        // The beam would last 60 s, so the run is cancelled by hand. The tower then goes as well,
        // because watcher() puts the next one on holder 0 again.
        skill->cancel(true);
        EXPECT_EQ(skill->getBeam(), nullptr);
        tower->removeFromGame();
        stepFrames(1);
    }
}

TEST_F(BQSkillTowerSimpleAnimationRangeLockedGLTest, ABlastReadsNoChargeKeysClosesWhenItsAnimationEndsAndFinishesLater)
{
    enemy(kNear, {{"health", Value(1000)}});
    BQTowerDarkArmyBlazingWatcher* tower = watcher(
        {{"is_instakill", Value(true)}, {"increment_cooldown", Value(1)}, {"increment_max", Value(5)}});
    BQSkillTowerSimpleAnimationRangeLocked* skill = beamSkill(tower);
    ASSERT_NE(skill, nullptr);
    EXPECT_TRUE(skill->isInstakill());
    // The settings ask for 5 levels, one a second, but a blast keeps the defaults of 1 and 0.
    EXPECT_EQ(skill->getIncrementMax(), 1);
    EXPECT_FLOAT_EQ(skill->getIncrementCooldown(), 0.0f);
    // The blast's 6 frames end at about 0.37 s: the closing stops the tower's pending shot, and the skill
    // finishes 0.4 s later.
    const std::vector<std::string> gem = stepWatchingAnimations(tower->getGem(), 26);
    EXPECT_EQ(gem, (std::vector<std::string>{"idle", "chargedBlast", "idle"}));
    for (BQGameObject* mage : tower->getMages()) EXPECT_EQ(shownAnimation(mage), "out");
    EXPECT_EQ(tower->getCurrentSkill(), skill);
    const int finished = stepUntil([tower] { return tower->getCurrentSkill() == nullptr; }, 60);
    EXPECT_NEAR(finished, 24, 2);
    EXPECT_EQ(skill->getBeam(), nullptr);
    EXPECT_EQ(traceCount("beam", "action"), 0) << "the closing came before the blast's shot";
    EXPECT_EQ(skill->getChargeLevel(), 1);
}

TEST_F(BQSkillTowerSimpleAnimationRangeLockedGLTest, TheInfoPanelsDamageFollowsTheChargeLevelAndFallsBackAfterTheFinish)
{
    BQUnit* target = enemy(kNear, {{"health", Value(1000)}});
    BQTowerDarkArmyBlazingWatcher* tower = watcher({{"increment_cooldown", Value(1)}, {"increment_max", Value(5)}});
    // The multiplier shows that the panel gives the tower's damage, not the bare settings: 10 and
    // 11 at level 1 become 20 and 22.
    tower->setDamageMultiplier(2.0f);
    BQSkillTowerSimpleAnimationRangeLocked* skill = beamSkill(tower);
    ASSERT_NE(skill, nullptr);
    // getInfo() is called anew each time, so the same lambda can be compared before, during and
    // after the charge.
    const auto damage = [skill] {
        const ValueMap info = skill->getInfo().at("damage").asValueMap();
        return std::make_pair(info.at("min").asFloat(), info.at("max").asFloat());
    };
    EXPECT_EQ(damage(), std::make_pair(20.0f, 22.0f));
    EXPECT_EQ(skill->getInfo().at("range").asInt(), 300);
    ASSERT_GT(stepUntilBeam(skill), 0);
    // Charges come at 60 and 120 frames of beam, so 125 frames give level 3 with a few to spare.
    // Its 30 and 31 are doubled to 60 and 62.
    stepFrames(2 * 60 + 5);
    EXPECT_EQ(skill->getChargeLevel(), 3);
    EXPECT_EQ(damage(), std::make_pair(60.0f, 62.0f));
    target->setPosition(kFar);
    // Ten steps cover the loss of the beam and the gem's 3-frame closing, after which the level is
    // 1 again.
    stepFrames(10);
    EXPECT_EQ(tower->getCurrentSkill(), nullptr);
    EXPECT_EQ(damage(), std::make_pair(20.0f, 22.0f));
}

TEST_F(BQSkillTowerSimpleAnimationRangeLockedGLTest, AnOwnerThatIsNoBlazingWatcherIsRefused)
{
    BQTower* plain = placeTower(withAnimations({{"type", Value("plain_tower")}}, {"idle"}), 1);
    ASSERT_NE(plain, nullptr);
    ValueMap settings{{"key", Value("range_locked")}, {"range", Value(300)}, {"proyectile", Value(ray())},
                      {"shoot_position", bqtest::point(0, 40)}, {"sparkles", Value(ValueMap())}};
    // The capture starts just before the creation and is finished before the expectations, so it
    // holds what create() printed and leaves failure messages on the real output.
    bqtest::CaptureStdout capture;
    BQSkill* skill = BQSkillFactory::getInstance()->create(plain, settings);
    const std::string output = capture.finish();
    EXPECT_EQ(skill, nullptr);
    EXPECT_NE(output.find("ERROR: BQSkillTowerSimpleAnimationRangeLocked"), std::string::npos) << output;
}

} // namespace
