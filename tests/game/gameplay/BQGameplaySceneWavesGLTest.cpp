/*
 * Loads small hand-made waves into a running level and checks that the scene's wave calls reach
 * the wave manager, the custom spawners, the HUD and the player's rewards. A wave is launched, two
 * fixed steps bring up the countdown to the next one, and the test then calls early, cancels,
 * waits it out or forces a fight's wave. Wave lengths are given in frames at 30 to the second,
 * while the fixed step is 1/60 s, so a 30-frame countdown takes 60 steps. Achievements and
 * upgrades are singletons set up by the fixture before a scene exists.
 */
#include "game/gameplay/BQGameplayScene.h"

#include "engine/ui/Label.h"
#include "game/app/BQGameUpgrades.h"
#include "game/gameplay/BQGenericSpawnerController.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQMegaGenericSpawnerController.h"
#include "game/gameplay/BQWaveManager.h"
#include "game/gui/BQGameHud.h"
#include "game/gui/BQLayerGUI.h"
#include "game/modifiers/BQPowerController.h"
#include "game/progress/BQGameAchievements.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/SkillBench.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

constexpr float kStep = BQGameplayScene::kFixedStep;
// The index under which the early-call achievement's progress is read.
constexpr int kCallEarlyWaves = 4;

// A wave of one grunt whose flags show at once and count down the frames.
Value oneGrunt(int intervalFrames)
{
    // One enemy with no interval, so the wave has a single release. The wave's own interval is the
    // countdown that leads up to it, not the one after it: with waves of 90 and 12 frames, the
    // countdown following the first launch lasts 12 frames, or 0.4 s.
    const Value spawn(ValueMap{{"enemy", Value("grunt")}, {"cant", Value(1)}, {"interval", Value(0)}});
    const Value subwave(ValueMap{{"path_index", Value(0)}, {"spawns", Value(ValueVector{spawn})}});
    return Value(ValueMap{{"interval", Value(intervalFrames)}, {"flagDelay", Value(0)},
                          {"subwaves", Value(ValueVector{subwave})}});
}

// A level scene with the blitz-tactics upgrade (early-call gold x 1.5), the early-call achievement counting to
// 10, and a sound engine that notes what it plays.
class BQGameplaySceneWavesGLTest : public bqtest::LevelGLTest {
protected:
    // The settings are written before the upgrade is switched on by its place in the list; 0 is
    // the one entry in it. The achievement needs 10, which leaves its counter room to move for
    // both paid calls below.
    void SetUp() override
    {
        LevelGLTest::SetUp();
        const Value blitz(ValueMap{{"upgrade_type", Value("BQ7_UPGRADE_TACTICIAN_BLITZ_TACTICS")}, {"cost", Value(1)}});
        const Value callEarly(ValueMap{{"id", Value("BQ7_ACHIEVEMENT_CALL_EARLY_WAVES")}, {"quantity_needed", Value(10)}});
        writeAssetPlist("metagame_settings.plist",
                        {{"upgrades", Value(ValueMap{{"upgrades", Value(ValueVector{blitz})}})},
                         {"achievements", Value(ValueMap{{"data", Value(ValueVector{callEarly})}})}});
        writeAssetPlist("upgrades_settings.plist", {{"blitz_tactics_gold_reward_multiplier", Value(1.5f)}});
        BQGameUpgrades::getInstance()->setUpgradeActive(0, true);
        sounds = bqtest::RecordingSoundEngine::install();
    }

    bqtest::RecordingSoundEngine* sounds = nullptr;
};

// Seconds left are rounded to the nearest whole number, and that number drives everything:
// multiplied by 1.5 and rounded up it is the gold, and unmultiplied it is the cooldown cut. So 96
// frames give 5 gold but reduce cooldowns by 3.
TEST_F(BQGameplaySceneWavesGLTest, AnEarlyCallPaysForTheRoundedSecondsLeft)
{
    struct Case {
        int countdownFrames;
        int gold;
        const char* cooldowns;
    };
    // 0.4 s counts as nothing, 0.5 s as 1 s (ceil 1.5 = 2), 3.2 s as 3 s (ceil 4.5 = 5).
    for (const Case& c : {Case{12, 0, nullptr}, Case{15, 2, "reduceCooldowns 1"}, Case{96, 5, "reduceCooldowns 3"}}) {
        SCOPED_TRACE(c.countdownFrames);
        // Every row gets a new level, so no countdown or power controller call is carried over
        // from the row before.
        BQGameplayScene* scene = runGameplayScene(1);
        ASSERT_FLOAT_EQ(scene->getEarlyCallGoldMultiplier(), 1.5f);
        BQLayerEntities* entities = scene->getEntitiesLayer();
        entities->loadWaves({oneGrunt(90), oneGrunt(c.countdownFrames)}, ValueMap{{"events", Value(ValueMap{})}});
        BQWaveManager* waves = entities->getWaveManager();
        EXPECT_EQ(scene->rewardEarlyCall(), 0) << "no countdown yet";
        waves->launchWave();
        // Two steps bring up the countdown with its full length. The 15-frame row depends on this:
        // with one more step 0.5 - 1/60, about 0.483 s, would be left, which rounds to 0 and pays
        // nothing.
        waves->update(kStep);
        waves->update(kStep);
        ASSERT_TRUE(waves->isCountdownActive());

        // Gold and achievement progress are read before the call and compared as differences,
        // since the achievements outlive the scene and already hold what earlier rows added.
        const int gold = scene->getGold();
        const int achieved = BQGameAchievements::getInstance()->getQuantityCurrent(kCallEarlyWaves);
        sounds->played.clear();
        EXPECT_EQ(scene->rewardEarlyCall(), c.gold);
        EXPECT_EQ(scene->getGold(), gold + c.gold);
        const std::vector<std::string>& calls = scene->getGUILayer()->getPowerController()->getCalls();
        // A call worth nothing must leave no trace: no cooldown cut, no coin sound and no
        // achievement progress, not merely zero gold.
        if (c.cooldowns == nullptr) {
            EXPECT_TRUE(calls.empty());
            EXPECT_TRUE(sounds->played.empty());
            EXPECT_EQ(BQGameAchievements::getInstance()->getQuantityCurrent(kCallEarlyWaves), achieved);
        } else {
            EXPECT_EQ(calls, std::vector<std::string>{c.cooldowns});
            EXPECT_EQ(sounds->played, std::vector<std::string>{"coins_sound"});
            EXPECT_EQ(BQGameAchievements::getInstance()->getQuantityCurrent(kCallEarlyWaves), achieved + 1);
        }
    }
}

TEST_F(BQGameplaySceneWavesGLTest, TheScenesWaveServicesReachTheManagerAndTheSpawners)
{
    BQGameplayScene* scene = runGameplayScene(1);
    BQLayerEntities* entities = scene->getEntitiesLayer();
    // With no waves loaded the services still have to answer, with wave 0, not finished and
    // nothing to count.
    EXPECT_EQ(scene->getCurrentWaveNumber(), 0);
    EXPECT_FALSE(scene->isCurrentWaveFinished());
    EXPECT_EQ(entities->getCountedWaves(), 0);

    entities->loadWaves({oneGrunt(30), oneGrunt(30), oneGrunt(30)}, ValueMap{{"events", Value(ValueMap{})}});
    // One of the three waves is kept out of the displayed total, which gives 3 - 1 = 2. It is
    // still launched like the others.
    entities->setUncountedWaves(1);
    EXPECT_EQ(entities->getCountedWaves(), 2);
    BQWaveManager* waves = entities->getWaveManager();
    scene->startNextWave();
    EXPECT_EQ(scene->getCurrentWaveNumber(), 1);
    // This is already true straight after the launch, with no update in between, so it does not
    // say that the wave's enemies are beaten.
    EXPECT_TRUE(scene->isCurrentWaveFinished());
    // Spawn info is asked for by index from 0, whereas the current wave number starts at 1 with
    // the first launch.
    EXPECT_EQ(entities->getWaveSpawnInfo(0), (std::map<std::string, int>{{"grunt", 1}}));

    scene->stopWaves();
    EXPECT_FALSE(waves->isRunning());
    scene->startWaves();
    EXPECT_TRUE(waves->isRunning());
    // After these two steps the whole countdown is still ahead: 30 frames at 30 to the second is
    // 1.0 s.
    entities->fixedUpdate(kStep);
    entities->fixedUpdate(kStep);
    ASSERT_TRUE(waves->isCountdownActive());
    EXPECT_FLOAT_EQ(entities->getTimeToNextWave().first, 1.0f);
    scene->cancelWaveCountdown();
    EXPECT_FALSE(waves->isCountdownActive());

    // The countdown's end launches the next wave through the scene.
    entities->fixedUpdate(kStep);
    entities->fixedUpdate(kStep);
    // With the two steps above this makes 62 steps of 1/60 s, a little over one second. That is
    // enough for one 30-frame countdown but not for two, so the number is 2 and not 3.
    for (int i = 0; i < 60; ++i) entities->fixedUpdate(kStep);
    EXPECT_EQ(scene->getCurrentWaveNumber(), 2);
    EXPECT_FALSE(scene->isLastWaveLaunched());
    scene->startNextWave();
    // The last-wave flag is read after an update, not right after the launch, so this step has to
    // stay between the two.
    entities->fixedUpdate(kStep);
    EXPECT_TRUE(scene->isLastWaveLaunched()) << "the last wave out is told to the scene";
    EXPECT_EQ(scene->getGUILayer()->getHud()->getWaveLabel()->getString(), "2/2")
        << "each launch refreshes the counter, the uncounted wave left out";
}

// A boss fight's wave: launched at once when it has not come, nothing when it has (on its timer or called
// early), and a warning, never an error, when the level has no such wave.
TEST_F(BQGameplaySceneWavesGLTest, AFightsWaveComesOnceAndAMissingOneIsOnlyAWarning)
{
    BQGameplayScene* scene = runGameplayScene(1);
    BQLayerEntities* entities = scene->getEntitiesLayer();
    // The second wave's 3600 frames are two minutes. Its countdown cannot run out within the few
    // steps taken, so only startFightWave can bring that wave out.
    entities->loadWaves({oneGrunt(30), oneGrunt(3600)}, ValueMap{{"events", Value(ValueMap{})}});
    BQWaveManager* waves = entities->getWaveManager();
    scene->startNextWave();
    entities->fixedUpdate(kStep);
    entities->fixedUpdate(kStep);
    ASSERT_TRUE(waves->isCountdownActive());

    // Fight waves are named by wave number, starting at 1, and not by index. Wave 1 went out with
    // startNextWave, so the answer is false and nothing moves.
    EXPECT_FALSE(scene->startFightWave(1)) << "out already";
    EXPECT_EQ(scene->getCurrentWaveNumber(), 1);
    EXPECT_TRUE(scene->startFightWave(2));
    EXPECT_EQ(scene->getCurrentWaveNumber(), 2);
    EXPECT_FALSE(waves->isCountdownActive()) << "its countdown dropped";
    EXPECT_FALSE(scene->startFightWave(2)) << "no second launch";
    EXPECT_EQ(scene->getCurrentWaveNumber(), 2);

    bqtest::CaptureStdout capture;
    EXPECT_FALSE(scene->startFightWave(3));
    const std::string log = capture.finish();
    EXPECT_EQ(scene->getCurrentWaveNumber(), 2);
    EXPECT_NE(log.find("WARNING: BQGameplayScene: the level has no wave 3"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

TEST_F(BQGameplaySceneWavesGLTest, TheScenesSpawnerServicesReachTheCustomSpawners)
{
    BQGameplayScene* scene = runGameplayScene(1);
    BQLayerEntities* entities = scene->getEntitiesLayer();
    // Five grunts a second apart keep the queue filled after two frames, so stopping the
    // controller has something to clear.
    const Value grunts(ValueMap{{"is_unit", Value(true)}, {"type", Value("grunt")}, {"cant", Value(5)}, {"interval", Value(1.0f)}});
    const Value entry(ValueMap{{"delay", Value(0.0f)}, {"group", Value("g")},
                               {"config", Value(ValueMap{{"spawns", Value(ValueVector{grunts})}})}});
    // The event's entry names a group, and the group lists the controllers that may take the
    // batch. With "group1" alone in group "g" there is no choice to make, so the test knows where
    // to look.
    entities->loadWaves({oneGrunt(30)}, {{"groups", Value(ValueMap{{"g", Value(ValueVector{Value("group1")})}})},
                                         {"events", Value(ValueMap{{"go", Value(ValueVector{entry})}})}});
    auto* group = dynamic_cast<BQGenericSpawnerController*>(entities->getCustomSpawnerController()->getController("group1"));
    ASSERT_NE(group, nullptr);
    scene->triggerSpawnerEvent("go", false);
    // The frames run through the whole scene instead of a direct update, which shows that the
    // level itself steps its custom spawners.
    bqtest::runFrames(2, kStep);
    ASSERT_EQ(group->getSpawners().size(), 1u);
    EXPECT_FALSE(group->getSpawners()[0]->getQueue().empty());
    // Stopping empties the queue but leaves the spawner in the group's list, which is why it can
    // still be read at index 0.
    scene->stopSpawnerController();
    EXPECT_TRUE(group->getSpawners()[0]->getQueue().empty());
}

} // namespace
