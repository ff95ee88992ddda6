// The tank hero's soldier skill and the storm dragon's lightning on the skill bench: where the soldiers go and
// how a fallen one is replaced; how the two lightning attacks hold each other back, light the clouds and fire.
#include "game/app/BQUtils.h"
#include "game/entities/BQBullet.h"
#include "game/entities/BQCOHeroDinayunCloud.h"
#include "game/entities/BQUnitHeroDinayun.h"
#include "game/entities/BQUnitHeroTank.h"
#include "game/gameplay/BQNodeAnimatedByLayers.h"
#include "game/skills/BQSkillHeroDinayunAttack.h"
#include "game/skills/BQSkillUnitAnimationHeroTankSoldiers.h"
#include "game/skills/BQSkillUnitSpawn.h"
#include "tests/game/support/SkillBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

using bqtest::at;

// Three units and a "loop_time" of 3 make one action per soldier in the first run.
// "cooldown_appear" sets the wait before that run, 2 s; the 5 s of "cooldown" apply between later
// ones.
ValueMap soldierSkill()
{
    return ValueMap{{"key", Value("hero_tank_soldiers")}, {"id", Value("expendables")}, {"level", Value(1)},
                    {"units", Value(ValueVector{Value("expendable"), Value("expendable"), Value("expendable")})},
                    {"loop_time", Value(3)}, {"animation_loop", Value("deploy")}, {"cooldown", Value(5)},
                    {"cooldown_appear", Value(2)}, {"spawn_point", Value(at(-20, 0))}};
}

// Equal minimum and maximum leave no spread in the damage.
ValueMap bolt()
{
    return ValueMap{{"type", Value("parabole")}, {"t1", Value(10)}, {"step", Value(30)}, {"g", Value(-1.0f)},
                    {"towards_unit", Value(true)}, {"damage_min", Value(5)}, {"damage_max", Value(5)}};
}

// Targets count from 100 to 400 points away. With more than one target the bolts leave half a
// second apart, into the "top" layer, which is where bullets() looks for them.
ValueMap lightning(const char* id, float cooldown, int maxTargets)
{
    return ValueMap{{"key", Value("range_dinayun")}, {"id", Value(id)}, {"level", Value(1)}, {"range", Value(400)},
                    {"min_range", Value(100)}, {"cooldown", Value(cooldown)}, {"max_targets", Value(maxTargets)},
                    {"delay_between_rays", Value(0.5f)}, {"proyectile", Value(bolt())},
                    {"offset_position_target", Value(at(0, 120))}, {"proyectile_layer", Value("top")}};
}

// Bench for both heroes. writeLevelFiles() supplies the settings and the cloud animation list,
// SetUp() adds the animations they name, and the tests then spawn units by their settings key and
// follow the skills through trace counts.
class BQSkillHeroSoldiersAndLightningGLTest : public bqtest::SkillBench {
protected:
    void writeLevelFiles() override
    {
        // Frames 1 to 2 on layers 1 to 3; the prefix and the layer numbers have to agree with what
        // SetUp() adds for the clouds.
        ValueMap run{{"prefix", Value("bench_cloud")}, {"fromIndex", Value(1)}, {"toIndex", Value(2)},
                     {"layerStart", Value(1)}, {"layerEnd", Value(3)}};
        writeAssetPlist(BQUnitHeroDinayun::kCloudAnimations,
                        {{"animations", Value(ValueMap{{"hero_storm_dragon_cloud_run", Value(run)}})}});
        ValueMap tank{{"health", Value(500)}, {"walk_type", Value(0)}, {"speed", Value(40)},
                      {"angles", Value(ValueVector())}, {"smoke_config", Value(ValueMap())},
                      {"hit_position_vector", Value(ValueVector{Value(at(0, 20))})},
                      {"skills", Value(ValueVector{Value(soldierSkill())})}};
        // The main attack has a 2 s cooldown and one target, the ricochet 3 s and two targets. The
        // different cooldowns let a test tell which of the two was loaded.
        ValueMap dragon{{"health", Value(300)}, {"walk_type", Value(0)}, {"speed", Value(60)},
                        {"skills", Value(ValueVector{Value(lightning(BQSkillHeroDinayunAttack::kMainId, 2, 1)),
                                                     Value(lightning(BQSkillHeroDinayunAttack::kRicochetId, 3, 2))})}};
        // The "spawn" skill has no id, so the factory gives it its key. Its traced starts
        // therefore count the soldiers' entrances.
        const ValueMap soldier{{"health", Value(50)}, {"walk_type", Value(0)}, {"speed", Value(60)},
                               {"skills", Value(ValueVector{Value(ValueMap{{"key", Value("spawn")}})})}};
        // Health far above the 5 points of a bolt keeps a target alive through the test.
        const ValueMap enemy{{"health", Value(1000)}, {"walk_type", Value(2)}};
        writeAssetPlist("units_settings.plist",
                        {{"heroes", Value(ValueMap{{"hero_tank", Value(withAnimations(tank, {"idle", "deploy"}))},
                                                   {"hero_dianyun", Value(withAnimations(dragon, {"idle"}))},
                                                   {"expendable", Value(soldier)},
                                                   {"target", Value(enemy)}})}});
    }

    void SetUp() override
    {
        SkillBench::SetUp();
        addAnimation("idle", 2);
        addAnimation("deploy", 3);
        // Reads the list that writeLevelFiles() wrote under the same name, so that file must exist
        // by now.
        BQUtils::loadAnimationFile(BQUnitHeroDinayun::kCloudAnimations);
        // One animation per layer, named by the run's key plus the layer number:
        // "hero_storm_dragon_cloud_run1" to "hero_storm_dragon_cloud_run3".
        for (int layer = 1; layer <= 3; ++layer) addAnimation("hero_storm_dragon_cloud_run" + std::to_string(layer), 2);
    }

    // Counts only the bullets that are direct children of the "top" layer; other nodes there are
    // passed over.
    static int bullets()
    {
        int found = 0;
        for (engine::Node* child : BQUtils::getGameplayLayer("top")->getChildren()) {
            if (dynamic_cast<BQBullet*>(child) != nullptr) ++found;
        }
        return found;
    }
};

TEST_F(BQSkillHeroSoldiersAndLightningGLTest, TheFirstDeploymentPutsThreeSoldiersBehindTheTankAndAFallenOneIsReplaced)
{
    const Vec2 place = pathNode(0, 50) + Vec2(0, 40);
    auto* tank = dynamic_cast<BQUnitHeroTank*>(spawnUnit("hero_tank", place, 1));
    ASSERT_NE(tank, nullptr);
    auto* skill = dynamic_cast<BQSkillUnitAnimationHeroTankSoldiers*>(tank->getSkill("expendables"));
    ASSERT_NE(skill, nullptr);
    EXPECT_TRUE(skill->isFirstDeploymentPending());
    EXPECT_FLOAT_EQ(skill->getRemainingCooldown(), 2.0f) << "\"cooldown_appear\"";
    // The path node nearest to the tank is the origin from which all expected rally points below
    // are counted.
    const bqDataPath start = scene()->findNearestPathNode(place, 25, false, 1, false, true);
    // The replacement ends up seven nodes before this one, so a smaller index could run off the
    // start of the path.
    ASSERT_GE(start.nodeIndex, 10);

    // "cooldown_appear" holds the first deployment back 2 s, however often the tank asks for it meanwhile.
    skill->queueDeployment();
    stepFrames(60);
    skill->queueDeployment();
    EXPECT_TRUE(skill->isFirstDeploymentPending());
    const int waited = stepUntil([this] { return traceCount("expendables", "start") == 1; }, 120);
    ASSERT_NE(waited, -1);
    // The 60 frames already stepped count too: together they must come to 120 frames, the 2 s,
    // give or take two.
    EXPECT_NEAR(60 + waited, 2 * 60, 2);
    EXPECT_FALSE(skill->isFirstDeploymentPending());
    ASSERT_NE(stepUntil([this] { return traceCount("expendables", "finish") == 1; }, 120), -1);
    EXPECT_EQ(traceCount("expendables", "start"), 1) << "one deployment for all the calls";
    EXPECT_EQ(traceCount("expendables", "action"), 3);
    EXPECT_TRUE(skill->getUnitsToDeploy().empty());
    EXPECT_EQ(skill->getLoopTime(), 1) << "later executions deploy one at a time";
    ASSERT_EQ(tank->getSoldiers().size(), 3);
    stepFrames(60);
    // A copy in order of deployment, because the tank's own list changes once a soldier is
    // replaced.
    std::vector<BQUnit*> soldiers(tank->getSoldiers().begin(), tank->getSoldiers().end());
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(soldiers[k]->getArmyType(), tank->getArmyType());
        // Each soldier moves one lane on and one node further back. From lane 0, node 50 the three
        // would stand at lane 0 node 46, lane 1 node 45 and lane 2 node 44.
        EXPECT_EQ(soldiers[k]->getRallyPoint(), pathNode((start.subPathIndex + k) % 3, start.nodeIndex - 4 - k)) << k;
    }
    // Nothing left to deploy: a queued run does not even start.
    skill->queueDeployment();
    stepFrames(2);
    EXPECT_EQ(traceCount("expendables", "start"), 1);

    // The third falls; one cooldown later the skill passes the nodes still held and places one new soldier.
    const Vec2 fallen = soldiers[2]->getRallyPoint();
    // The soldier has to reach his post before he falls, since the place where the body lies
    // decides which node the replacement gets.
    ASSERT_NE(stepUntil([&] { return soldiers[2]->getPosition().distance(fallen) < 1.0f; }, 300), -1);
    soldiers[2]->kill(false, false, {});
    // Four seconds stay short of the 5 s cooldown; the wait after them allows up to three more for
    // the second run to start and finish.
    stepFrames(4 * 60);
    EXPECT_EQ(traceCount("expendables", "start"), 1) << "waits its cooldown of 5 s";
    ASSERT_NE(stepUntil([this] { return traceCount("expendables", "finish") == 2; }, 3 * 60), -1);
    EXPECT_EQ(traceCount("expendables", "action"), 4);
    stepFrames(60);
    // The body left the game after its second: its node is free again, but on the bench's narrow road it lies
    // within 20 points of the second soldier, so the replacement takes the next node back.
    EXPECT_EQ(traceCount("spawn", "start"), 4) << "one entrance more";
    ASSERT_EQ(tank->getSoldiers().size(), 3);
    EXPECT_FALSE(tank->getSoldiers().back()->isDead());
    // The fourth place in the same pattern: with k = 3 the lane wraps round to the first one, and
    // the node is 4 + 3 = 7 back.
    EXPECT_EQ(tank->getSoldiers().back()->getRallyPoint(), pathNode(start.subPathIndex, start.nodeIndex - 7));
    EXPECT_TRUE(skill->getUnitsToDeploy().empty());
}

TEST_F(BQSkillHeroSoldiersAndLightningGLTest, TheTwoLightningAttacksHoldEachOtherBackAndLightTheClouds)
{
    auto* dragon = dynamic_cast<BQUnitHeroDinayun*>(spawnUnit("hero_dianyun", Vec2(400, 300), 1));
    ASSERT_NE(dragon, nullptr);
    auto* main = dynamic_cast<BQSkillHeroDinayunAttack*>(dragon->getSkill(BQSkillHeroDinayunAttack::kMainId));
    auto* ricochet = dynamic_cast<BQSkillHeroDinayunAttack*>(dragon->getSkill(BQSkillHeroDinayunAttack::kRicochetId));
    ASSERT_TRUE(main != nullptr && ricochet != nullptr);
    EXPECT_EQ(main->getMinRange(), 100);
    auto* cloud = dynamic_cast<BQCOHeroDinayunCloud*>(dragon->getFrontClouds()->getChildren().front());
    ASSERT_NE(cloud, nullptr);
    // Tells whether one layer of the first front cloud is showing. The main attack shows index 2,
    // the ricochet index 1.
    auto layer = [cloud](int index) { return cloud->getLayeredNode()->getLayers().at(index)->isVisible(); };

    // Ricochet 1 s from ready: a main attack adds its own 2 s.
    ricochet->resetCooldown();
    // Two of the ricochet's 3 s pass. No target is spawned in this test, which starts both attacks
    // itself.
    stepFrames(120);
    ASSERT_NEAR(ricochet->getRemainingCooldown(), 1.0f, 0.02f);
    main->start();
    // The main attack's 2 s go on top of the second still left, 1 + 2 = 3, instead of replacing
    // it.
    EXPECT_NEAR(ricochet->getRemainingCooldown(), 3.0f, 0.02f);
    EXPECT_FLOAT_EQ(main->getRemainingCooldown(), 2.0f);
    EXPECT_NE(dragon->getCurrentSkill(), main) << "it never holds the dragon";
    EXPECT_TRUE(layer(2));
    EXPECT_FALSE(layer(1));
    // A ricochet restarts the main attack in full, even when it was ready.
    main->clearCooldown();
    ricochet->start();
    EXPECT_FLOAT_EQ(main->getRemainingCooldown(), 2.0f);
    EXPECT_FLOAT_EQ(ricochet->getRemainingCooldown(), 3.0f);
    EXPECT_TRUE(layer(1));
}

TEST_F(BQSkillHeroSoldiersAndLightningGLTest, BoltsFallOnTargetsInTheRingOneAfterAnother)
{
    auto* dragon = dynamic_cast<BQUnitHeroDinayun*>(spawnUnit("hero_dianyun", Vec2(400, 300), 1));
    ASSERT_NE(dragon, nullptr);
    auto* main = dragon->getSkill(BQSkillHeroDinayunAttack::kMainId);
    auto* ricochet = dragon->getSkill(BQSkillHeroDinayunAttack::kRicochetId);
    // One too close, two in the ring.
    BQUnit* near = spawnUnit("target", Vec2(450, 300));
    BQUnit* first = spawnUnit("target", Vec2(550, 300));
    BQUnit* second = spawnUnit("target", Vec2(250, 300));
    ASSERT_TRUE(near != nullptr && first != nullptr && second != nullptr);
    EXPECT_FALSE(main->isValidTarget(near)) << "inside the min range";
    EXPECT_TRUE(main->isValidTarget(first));
    // Two seconds on the main attack outlast the 42 frames at most that this test steps, so the
    // bullets counted come from the ricochet.
    main->resetCooldown();
    ricochet->clearCooldown();
    // The dragon's own skill loop fires the ricochet once it is past its cooldown.
    ASSERT_NE(stepUntil([this] { return traceCount(BQSkillHeroDinayunAttack::kRicochetId, "start") == 1; }, 10), -1);
    stepFrames(1);
    EXPECT_EQ(traceCount(BQSkillHeroDinayunAttack::kRicochetId, "shot target"), 1);
    EXPECT_EQ(bullets(), 1);
    // Half a second is 30 frames. This brings the count since the start to 28, too early for the
    // second bolt; the four frames after it reach 32, just past it.
    stepFrames(27);
    EXPECT_EQ(traceCount(BQSkillHeroDinayunAttack::kRicochetId, "shot target"), 1);
    stepFrames(4);
    EXPECT_EQ(traceCount(BQSkillHeroDinayunAttack::kRicochetId, "shot target"), 2) << "the second bolt half a second later";
}

} // namespace

