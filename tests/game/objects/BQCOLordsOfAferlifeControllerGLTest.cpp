/*
 * Tests the controller of a boss fight with two lords, from the spoken intro over the circling
 * heads to the summoning, the shared health bar and the win. Waves and the death of enemies only
 * set pending flags, and a later circling step of the heads acts on them. Most tests first run 600
 * frames to get past the intro, then drive the controller directly or through the scene's waves.
 * What it did is read from its getters, the trace of spoken lines, marked effects and the cover
 * layer that hides the interface.
 */
#include "game/objects/BQCOLordsOfAferlifeController.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "game/app/BQGameSettings.h"
#include "game/app/bqDataPath.h"
#include "game/entities/BQUnit.h"
#include "game/entities/BQUnitLordOfAfterlife.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gui/BQHealthBarBoss.h"
#include "game/skills/BQSkillUnitTaunt.h"
#include "tests/game/support/LevelFiles.h"
#include "tests/game/support/ObjectBench.h"
#include "tests/support/CaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// The ids under which the controller looks up its taunt skills: the side a head is on, then the
// lord's colour. A missing one is logged by its id.
const char* const kTaunts[] = {"taunt_left_blue", "taunt_right_blue", "taunt_left_violet", "taunt_right_violet"};

ValueVector keys(std::initializer_list<const char*> names)
{
    ValueVector list;
    for (const char* name : names) list.emplace_back(name);
    return list;
}

class BQCOLordsOfAferlifeControllerGLTest : public bqtest::ObjectBench {
protected:
    void writeLevelFiles() override
    {
        ObjectBench::writeLevelFiles();
        const ValueVector death{Value(ValueMap{{"key", Value("lords_death")}})};
        // The lords' health differs on purpose for the checks: 100 and 60 add up to a bar of 160,
        // and a maximum of 100 identifies unit_1.
        const ValueMap blue{{"health", Value(100)}, {"walk_type", Value(1)}, {"speed", Value(1)}, {"skills", Value(death)}};
        const ValueMap violet{{"health", Value(60)}, {"walk_type", Value(1)}, {"speed", Value(1)}, {"skills", Value(death)}};
        const ValueMap grunt{{"health", Value(10)}, {"speed", Value(1.0f)}};
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"grunt", Value(grunt)},
                                                  {"lord_of_afterlife", Value(blue)},
                                                  {"lord_of_afterlife_2", Value(violet)}})}});
        // The entry name has to match the "tooltip_taunt_config" given in taunt().
        writeAssetPlist("tooltip_settings.plist",
                        {{"taunt_bench", Value(ValueMap{{"main_text", Value(ValueMap{
                                                            {"text", Value("")},
                                                            {"font", Value(ValueMap{{"name", Value("Comic_Book.ttf")},
                                                                                    {"size", Value(15)}})}})}})}});
    }

    void SetUp() override
    {
        ObjectBench::SetUp();
        ValueMap heads;
        for (const char* name : {"head_run", "head_flash"}) {
            addAnimation(name, 4);
            heads[name] = Value(ValueMap{});
        }
        // The four head files offer the same two animations, so both heads and their effects find
        // the names they ask for.
        for (const char* file : {"lord_head_1_animations.plist", "lord_head_2_animations.plist",
                                 "lord_head_1_fx_animations.plist", "lord_head_2_fx_animations.plist"}) {
            BQGameSettings::getInstance()->animationFiles[file] = Value(ValueMap{{"animations", Value(heads)}});
        }
    }

    static ValueMap taunt(const char* id)
    {
        // The id doubles as the intro text, while the battle and end texts are the same for all
        // four taunts. Tests therefore tell speakers apart by skill id, not by text.
        return ValueMap{{"key", Value("taunt")}, {"id", Value(id)}, {"tooltip_taunt_config", Value("taunt_bench")},
                        {"tooltip_size", Value(ValueMap{{"x", Value(150)}, {"y", Value(0)}})},
                        {"text", Value(keys({id}))}, {"text_battle", Value(keys({"BATTLE"}))},
                        {"text_end", Value(keys({"END"}))}};
    }
    // Builds a complete configuration and then lays the extra entries over it by key, so a test
    // names only what it changes.
    static ValueMap settings(ValueMap extra = {})
    {
        ValueVector skills;
        for (const char* id : kTaunts) skills.emplace_back(taunt(id));
        const ValueMap effect{{"key", Value("fx_with_animation")}, {"layer", Value("decals")},
                              {"animations", runAnimation()}};
        ValueMap base{{"key", Value("lords_afterlife_controller")},
                      {"layer", Value("entities")},
                      {"skills", Value(skills)},
                      {"cooldown_taunt", Value(5.0f)},
                      {"trigger_wave", Value(2)},
                      {"spawn_positions", Value(ValueVector{Value(ValueMap{{"path", Value(0)}, {"path_node", Value(10)}}),
                                                            Value(ValueMap{{"path", Value(0)}, {"path_node", Value(30)}})})},
                      {"effect", Value(effect)},
                      {"effect_2", Value(ValueMap(effect))},
                      {"spawn_delay", Value(2.0f)},
                      {"unit_1", Value("lord_of_afterlife")},
                      {"unit_2", Value("lord_of_afterlife_2")},
                      {"life_bar_boss", Value(ValueMap{{"name", Value("LORDS")}})},
                      {"show_wave_flags_delay", Value(3.0f)},
                      {"win_level_delay", Value(2.0f)}};
        // Both effects start from the same map; the marks go on the copies inside the base
        // settings, so that markedObjects can tell them apart.
        base["effect_2"].asValueMap()["bench_mark"] = Value("effect_2");
        base["effect"].asValueMap()["bench_mark"] = Value("effect");
        // Runs last so that an extra entry wins over a default, including an empty Value that
        // switches a setting off.
        for (auto& entry : extra) base[entry.first] = entry.second;
        return base;
    }
    BQCOLordsOfAferlifeController* controller(ValueMap extra = {})
    {
        auto* made = dynamic_cast<BQCOLordsOfAferlifeController*>(place(settings(std::move(extra)), Vec2(512, 700)));
        EXPECT_NE(made, nullptr);
        return made;
    }
    static void wave(const char* number)
    {
        engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("bq_event_next_wave",
                                                                                   const_cast<char*>(number));
    }
    // The lords on the path's nodes 10 and 30, unit_1 on the first.
    static void bringLords(BQCOLordsOfAferlifeController* object)
    {
        // Skips the summoning effects and the "spawn_delay", so the lords can be read right after
        // the call.
        object->spawnLords(bqDataPath{0, 0, 10}, bqDataPath{0, 0, 30}, 1);
    }
    // The taunt ids that showed a line since the last call, in order.
    std::vector<std::string> spoken()
    {
        std::vector<std::string> ids;
        for (const auto& entry : trace()) {
            // A match at position 0 means the event begins with "say ". Other events are passed
            // over but are cleared with the rest.
            if (entry.event.rfind("say ", 0) == 0) ids.push_back(entry.skillId);
        }
        clearTrace();
        return ids;
    }
    // The cover layer exists just as long as the interface is hidden, so its presence is the test.
    bool interfaceHidden() const { return scene()->getCoverLayer() != nullptr; }
};

TEST_F(BQCOLordsOfAferlifeControllerGLTest, TheIntroSpeaksTheBlueLordThenTheVioletOneAndGivesTheInterfaceBack)
{
    BQCOLordsOfAferlifeController* object = controller();
    EXPECT_EQ(object->getHeadHolder(0)->getPosition(), BQCOLordsOfAferlifeController::kHolder1);
    EXPECT_EQ(object->getHeadHolder(1)->getPosition(), BQCOLordsOfAferlifeController::kHolder2);
    EXPECT_TRUE(object->getHead(0)->isFlippedX());
    EXPECT_FALSE(object->getHead(1)->isFlippedX());
    stepFrames(3);
    EXPECT_TRUE(interfaceHidden());
    clearTrace();
    // At height 768 and scale 1 the camera stays: the step starts 1.2 s after set-up, the first line 0.75 s later.
    const int first = stepUntil([&] { return !trace().empty(); }, 200);
    // 1.2 s are 72 frames and 0.75 s are 45, together 117; the 3 steps run before the wait are
    // added back.
    EXPECT_NEAR(3 + first, 117, 2);
    EXPECT_EQ(spoken(), std::vector<std::string>{"taunt_left_blue"});
    // spoken() clears the trace whenever there is something in it, so an event that is no line
    // does not end the wait. The second line follows 4 s, or 240 frames, after the first.
    const int second = stepUntil([&] { return !trace().empty() && !spoken().empty(); }, 400);
    EXPECT_NEAR(second, 240, 3);
    EXPECT_TRUE(interfaceHidden());
    // 8.25 s are 495 frames from the start of the step. The first line took 45 of them and the
    // second 240 more, which leaves about 210, inside the window of 200 to 230.
    ASSERT_GE(stepUntil([&] { return !interfaceHidden(); }, 230), 200) << "8.25 s after the step began";
    // The heads now swap sides every 2.7 s, the one heading left flipped.
    stepFrames(10);
    EXPECT_FALSE(object->getHead(0)->isFlippedX());
    EXPECT_TRUE(object->getHead(1)->isFlippedX());
    float right = 0.0f;
    // One swap takes 162 frames, so 180 steps in all pass its end and the head is already on its
    // way back. The largest x is kept for that reason, rather than the last one.
    for (int frame = 0; frame < 170; ++frame) {
        stepFrames(1);
        right = std::max(right, object->getHeadHolder(0)->getPositionX());
    }
    EXPECT_NEAR(right, BQCOLordsOfAferlifeController::kHolder2.x, 0.5f);
    ASSERT_GT(object->getHeadHolder(0)->getPositionX(), BQCOLordsOfAferlifeController::kHeadsSwapX);
    // The speaker follows where the heads are now: with the blue head past kHeadsSwapX, the violet
    // lord speaks for the left side.
    EXPECT_EQ(object->getSpeaker(true), dynamic_cast<BQSkillUnitTaunt*>(object->getSkill("taunt_left_violet")));
}

TEST_F(BQCOLordsOfAferlifeControllerGLTest, ABossFightAndATauntBattlePendingTogetherStartTheBossFight)
{
    // Moves the trigger from wave 2 to wave 1, so that one wave sets off both the taunts and the
    // watch.
    BQCOLordsOfAferlifeController* object = controller({{"trigger_wave", Value(1)}});
    entities()->loadWaves(bqtest::levelWaves(2), {});
    // The intro ends 1.2 s plus 8.25 s after set-up, at about frame 567, so 600 frames leave it
    // behind.
    stepFrames(600);
    ASSERT_FALSE(interfaceHidden());
    // Wave 1 is both the taunts' start and the trigger wave: once its grunt is dead the watch arms the fight.
    scene()->startNextWave();
    // The wave's grunt has to be on the field first; killing the army earlier would leave it to
    // appear afterwards.
    ASSERT_GE(stepUntil([&] { return scene()->hasLivingEnemies(); }, 60), 0);
    scene()->killArmy(0, false);
    ASSERT_GE(stepUntil([&] { return object->isBossFightPending(); }, 61), 0);
    // The taunt battle is armed 5 s after the wave's start, before the next circling step.
    object->setBossFightPending(false);
    ASSERT_GE(stepUntil([&] { return object->isTauntBattlePending(); }, 300), 0);
    object->setBossFightPending(true);
    clearTrace();
    // A pending flag waits for the next circling step. These are 2.7 s, or 162 frames, apart, so
    // 170 steps are sure to contain one.
    ASSERT_GE(stepUntil([&] { return interfaceHidden(); }, 170), 0);
    EXPECT_FALSE(object->isBossFightPending());
    EXPECT_TRUE(object->isTauntBattlePending()) << "left as it is";
    // Both lords say their end lines, then the summoning.
    stepFrames(600);
    const std::vector<std::string> lines = spoken();
    ASSERT_EQ(lines.size(), 2u);
    // Only the sides are checked, left before right, since the colour on a side depends on how far
    // the heads have swapped.
    EXPECT_NE(lines[0].find("_left_"), std::string::npos);
    EXPECT_NE(lines[1].find("_right_"), std::string::npos);
    EXPECT_NE(object->getHeadEffect(0), nullptr);
}

TEST_F(BQCOLordsOfAferlifeControllerGLTest, TheWatchRetriesEverySecondAcrossWavesUntilTheEnemiesAreGone)
{
    BQCOLordsOfAferlifeController* object = controller();
    entities()->loadWaves(bqtest::levelWaves(3), {});
    stepFrames(600);
    // An enemy placed by hand, apart from those of the waves, that keeps the field from being
    // empty until killArmy.
    BQUnit* enemy = placeUnit({{"health", Value(10)}, {"army_type", Value(0)}}, Vec2(600, 384));
    scene()->startNextWave();
    scene()->startNextWave();
    // The trigger wave, 2, has just begun. 200 frames give the watch about three tries, and each
    // must find an enemy alive.
    stepFrames(200);
    EXPECT_FALSE(object->isBossFightPending());
    // The third wave is past the trigger number, yet the watch must go on and not be dropped.
    scene()->startNextWave();
    stepFrames(100);
    EXPECT_FALSE(object->isBossFightPending()) << "still alive";
    scene()->killArmy(0, false);
    // Read before any further step, because the test does not retain the unit and it may be
    // removed once it is dead.
    ASSERT_TRUE(enemy->isDead());
    // The limit of 120 is generous; the real bound is the one below, a wait of at most one second,
    // or 60 frames, and a spare step.
    const int armed = stepUntil([&] { return object->isBossFightPending(); }, 120);
    (void)enemy;
    EXPECT_GE(armed, 0);
    EXPECT_LE(armed, 61);
}

TEST_F(BQCOLordsOfAferlifeControllerGLTest, TheLordsShareOneBarAndTheSecondDeathKillsTheEnemiesAndWins)
{
    // Runs the same fight with the blue lord dying first and then with the violet one, since the
    // bar and the win must not depend on the order.
    for (bool blueFirst : {true, false}) {
        BQCOLordsOfAferlifeController* object = controller();
        stepFrames(600);
        BQUnit* grunt = placeUnit({{"health", Value(10)}, {"army_type", Value(0)}}, Vec2(600, 384));
        // Retained so that isDead() can still be asked after the grunt's death has taken it from
        // the scene; the release below balances it.
        grunt->retain();
        bringLords(object);
        BQUnit* blue = object->getLord(0);
        BQUnit* violet = object->getLord(1);
        ASSERT_NE(dynamic_cast<BQUnitLordOfAfterlife*>(blue), nullptr);
        ASSERT_NE(dynamic_cast<BQUnitLordOfAfterlife*>(violet), nullptr);
        EXPECT_EQ(blue->getPosition(), pathNode(0, 10));
        EXPECT_EQ(violet->getPosition(), pathNode(0, 30));
        BQHealthBarBoss* bar = object->getHealthBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_FLOAT_EQ(bar->getMaxValue(), 160.0f);
        EXPECT_FLOAT_EQ(bar->getCurrentValue(), 160.0f);
        // Damage to either lord lowers the shared bar as much.
        blue->receiveDamage(30, 0, 0, nullptr);
        // 160 less 30 is 130, and less the violet lord's 20 it is 110, of which 70 are blue's and
        // 40 violet's.
        EXPECT_FLOAT_EQ(bar->getCurrentValue(), 130.0f);
        violet->receiveDamage(20, 0, 0, nullptr);
        EXPECT_FLOAT_EQ(bar->getCurrentValue(), 110.0f);

        BQUnit* firstDead = blueFirst ? blue : violet;
        BQUnit* survivor = blueFirst ? violet : blue;
        firstDead->receiveDamage(1000, 0, 0, nullptr);
        EXPECT_EQ(object->getLordsKilled(), 1);
        // The blow of 1000 far exceeds what the lord has left, so the bar must lose only his
        // share: from 110 to 40 if blue dies first, to 70 if violet does.
        EXPECT_FLOAT_EQ(bar->getCurrentValue(), static_cast<float>(survivor->getHealth())) << "the survivor alone";
        EXPECT_FALSE(grunt->isDead());
        survivor->receiveDamage(1000, 0, 0, nullptr);
        EXPECT_EQ(object->getLordsKilled(), 2);
        EXPECT_TRUE(grunt->isDead()) << "every enemy dies with the second lord";
        EXPECT_FALSE(scene()->isGameOver());
        // The "win_level_delay" of 2 s is 120 frames: still running after 119 steps, over by step
        // 122.
        stepFrames(119);
        EXPECT_FALSE(scene()->isGameOver());
        stepFrames(3);
        EXPECT_TRUE(scene()->isGameOver()) << "won 2 s later";
        grunt->release();
        if (blueFirst) {
            // A second level for the other order.
            TearDown();
            SetUp();
        }
    }
}

TEST_F(BQCOLordsOfAferlifeControllerGLTest, WithoutAWinDelayTheEnemiesDieButNoVictoryIsForced)
{
    // An empty Value replaces the default of 2 s, so the controller has no delay to count down.
    BQCOLordsOfAferlifeController* object = controller({{"win_level_delay", Value()}});
    stepFrames(600);
    bringLords(object);
    object->getLord(0)->receiveDamage(1000, 0, 0, nullptr);
    object->getLord(1)->receiveDamage(1000, 0, 0, nullptr);
    EXPECT_EQ(object->getLordsKilled(), 2);
    // More than three times the 120 frames after which the default delay would have won the level.
    stepFrames(400);
    EXPECT_FALSE(scene()->isGameOver());
}

TEST_F(BQCOLordsOfAferlifeControllerGLTest, ALordGoneWithoutDyingLeavesTheBarToTheOther)
{
    BQCOLordsOfAferlifeController* object = controller();
    stepFrames(600);
    bringLords(object);
    BQUnit* blue = object->getLord(0);
    // Keeps the unit valid through its removal from the parent, which would otherwise be free to
    // destroy it.
    blue->retain();
    // The removal is announced while the unit is still in its layer, and the controller drops its
    // pointer on this notice. Nothing has lowered the lord's health, so this is no death.
    scene()->notifyTargetRemoved(blue);
    blue->removeFromParentAndCleanup(true);
    EXPECT_EQ(object->getLord(0), nullptr);
    // The blue lord's 100 leave the bar of 160 at once, without a step, and 60 remain for the
    // violet one.
    EXPECT_FLOAT_EQ(object->getHealthBar()->getCurrentValue(), 60.0f);
    object->getLord(1)->receiveDamage(10, 0, 0, nullptr);
    EXPECT_FLOAT_EQ(object->getHealthBar()->getCurrentValue(), 50.0f);
    blue->release();
}

TEST_F(BQCOLordsOfAferlifeControllerGLTest, UnitOneComesWhereEffectTwoShowed)
{
    BQCOLordsOfAferlifeController* object = controller();
    stepFrames(600);
    object->summonLords();
    const std::vector<BQCommonObject*> second = markedObjects("decals", "effect_2");
    const std::vector<BQCommonObject*> first = markedObjects("decals", "effect");
    ASSERT_EQ(second.size(), 1u);
    ASSERT_EQ(first.size(), 1u);
    // Both positions are copied before time passes, so the later checks do not need the effects to
    // be still there.
    const Vec2 whereEffect2 = second[0]->getPosition();
    const Vec2 whereEffect = first[0]->getPosition();
    // If the two places were the same, the distance checks at the end could not show which lord
    // came where.
    EXPECT_NE(whereEffect2, whereEffect);
    // A "spawn_delay" of 2 s is 120 frames, which the window of 115 to 130 encloses.
    ASSERT_GE(stepUntil([&] { return object->getLord(0) != nullptr; }, 130), 115) << "after \"spawn_delay\"";
    EXPECT_EQ(object->getLord(0)->getMaxHealth(), 100) << "unit_1";
    // The lords may already have started to walk when they are seen, hence a small distance
    // instead of equal positions.
    EXPECT_LT(object->getLord(0)->getPosition().distance(whereEffect2), 2.0f);
    EXPECT_LT(object->getLord(1)->getPosition().distance(whereEffect), 2.0f);
}

TEST_F(BQCOLordsOfAferlifeControllerGLTest, MissingTauntsLordsOrSpawnPointsAreSkippedWithAnError)
{
    // The log is taken while the script runs; the checks come after it.
    bqtest::CaptureStdout capture;
    BQCOLordsOfAferlifeController* object =
        controller({{"skills", Value(ValueVector{})}, {"unit_1", Value("nobody")}, {"unit_2", Value("nobody_either")}});
    stepFrames(600);
    const bool introOver = !interfaceHidden();
    // Starts the fight directly, with no wave or pending flag, and must hide the interface even
    // though no lord can come.
    object->initBossFight();
    const bool fightHides = interfaceHidden();
    // 1.2 s, the 8.25 s of lines and the 2 s of the summoning.
    stepFrames(720);
    const bool noLord = object->getLord(0) == nullptr && object->getLord(1) == nullptr;
    const bool noBar = object->getHealthBar() == nullptr;
    const bool back = !interfaceHidden();
    // This one has its taunts and lords but no places for them, so only the summoning can fail. It
    // joins the first controller in the same scene.
    BQCOLordsOfAferlifeController* pointless = controller({{"spawn_positions", Value(ValueVector{})}});
    stepFrames(600);
    pointless->summonLords();
    const bool stillBack = !interfaceHidden();
    const std::string log = capture.finish();
    EXPECT_TRUE(introOver) << "the intro ran without its lines";
    EXPECT_TRUE(fightHides);
    EXPECT_TRUE(noLord);
    EXPECT_TRUE(noBar);
    EXPECT_TRUE(back) << "no lord came: the interface is back";
    EXPECT_TRUE(stillBack);
    EXPECT_NE(log.find("ERROR: BQCOLordsOfAferlifeController: no taunt skill \"taunt_left_violet\""), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR: BQCOLordsOfAferlifeController: no lord came"), std::string::npos);
    EXPECT_NE(log.find("ERROR: BQCOLordsOfAferlifeController: \"spawn_positions\" needs two entries"), std::string::npos);
}

} // namespace
