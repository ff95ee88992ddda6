/*
 * Runs a whole gameplay scene in fixed steps of game time and checks what the entity layer does
 * over that time: sounds, screen-edge indicators, draw order, waves and the end of the level.
 * SetUp() writes the settings files but only fills the data and mode maps, so a test edits those
 * maps first and then calls load(), which writes them out and starts the scene. After that steps()
 * moves time on, and the checks read the scene, the recorded sounds, the test skill's journal and
 * the power controller's call list. Wave and pause calls act between steps, so the step counts in
 * the tests are measured from the last such call.
 */
#include "game/gameplay/BQLayerEntities.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/platform/GLView.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/progress/BQGameSave.h"
#include "game/gui/BQLayerGUI.h"
#include "game/modifiers/BQPowerController.h"
#include "game/modifiers/powers/BQPower.h"
#include "tests/game/support/LevelFiles.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/game/support/SkillBench.h"
#include "tests/game/support/TestEntities.h"
#include "tests/support/Frames.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using bqtest::point;
using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Frames of this length make one frame equal one fixed step, which lets the tests count steps
// instead of seconds.
constexpr float kStep = BQGameplayScene::kFixedStep;
// Steps in a second of game time.
constexpr int kSecond = 60;
// A unit spawned at node n has kPathNodes - n - 1 nodes left, so node 159 leaves 200 - 159 - 1 =
// 40.
constexpr int kPathNodes = 200;

// A level of one path of 200 nodes along y = 384 (it runs off the right of the screen at node 147), waves
// of grunts, the enemies "grunt" (walks at 60 points a second, 1 skull), "brute" (10 skulls) and "slug"
// (a path walker that stands still), and a level object "lamp" whose skill starts on every level event.
class BQLayerEntitiesStepGLTest : public bqtest::LevelGLTest {
protected:
    // The base class goes first. The journal is reached through a free function and not held by
    // the fixture, so it is cleared here to keep entries of an earlier test out of this one's
    // counts.
    void SetUp() override
    {
        LevelGLTest::SetUp();
        bqtest::journal().clear();
        bqtest::registerTestSkill({"probe"});
        sounds = bqtest::RecordingSoundEngine::install();
        const ValueMap grunt{{"health", Value(100)}, {"speed", Value(60)}, {"skulls", Value(1)}, {"walk_type", Value(1)}};
        // A copy of the grunt's map, so changing the skulls here leaves the grunt at 1.
        ValueMap brute = grunt;
        brute["skulls"] = Value(10);
        // With speed 0 the slug keeps its node and position however long a test steps, so it does
        // not reach the exit by itself and cost lives.
        ValueMap slug = grunt;
        slug["speed"] = Value(0);
        writeAssetPlist("units_settings.plist",
                        {{"units", Value(ValueMap{{"grunt", Value(grunt)}, {"brute", Value(brute)}, {"slug", Value(slug)}})}});
        // The skill listens for all three events. Which of them reaches the lamp depends on the
        // key that addLamp() puts on the level object.
        const ValueVector events{Value("on_wave"), Value("on_no_more_enemies"), Value("on_level_start")};
        const ValueVector lampSkills{
            Value(ValueMap{{"key", Value("probe")}, {"id", Value("lamp")}, {"run_on_events", Value(events)}})};
        writeAssetPlist("commons_settings.plist", {{"lamp", Value(ValueMap{{"skills", Value(lampSkills)}})}});
        // Held in memory until load() writes it, so a test can add or replace entries first. A
        // change made after load() does not reach the running scene.
        data = ValueMap{{"paths", Value(ValueVector{Value(bqtest::levelPath(384.0f, ValueMap(), kPathNodes))})},
                        {"grid", Value(bqtest::levelGridColumn())},
                        {"waveFlags", Value(ValueVector{})},
                        {"hero_position", point(300, 200)},
                        {"music", Value(ValueMap{{"battle", Value("music_battle")}, {"preBattle", Value("music_calm")}})}};
        mode = ValueMap{{"waves", Value(bqtest::levelWaves(4))}, {"custom_spawners", Value(ValueMap{})}};
    }

    // Writes the level's files and runs its scene up to the frame from which each frame is one fixed step.
    BQLayerEntities* load(int gameMode = 0)
    {
        // Both files must exist before the scene starts and reads them. The layer itself gives
        // their names, and the mode file's name depends on the game mode as well as the level.
        writeAssetPlist(BQLayerEntities::getLevelDataFileName(kLevel), data);
        writeAssetPlist(BQLayerEntities::getLevelModeFileName(kLevel, gameMode), mode);
        scene = runGameplayScene(kLevel, gameMode);
        layer = scene->getEntitiesLayer();
        EXPECT_TRUE(layer->isLevelLoaded());
        // This step is already part of the game time, so a test's own count starts one step in.
        steps(1);
        return layer;
    }

    static void steps(int count) { bqtest::runFrames(count, kStep); }

    // A level object of the data file that hears the level event.
    void addLamp(const char* event)
    {
        // Works on a copy of the list and stores it back, so several calls add up instead of
        // replacing each other. It has to be called before load().
        ValueVector objects = BQUtils::getValue(data, "objects").asValueVector();
        objects.emplace_back(ValueMap{{"type", Value("lamp")}, {"position", point(50, 50)}, {"id", Value("lamp")},
                                      {event, Value(true)}});
        data["objects"] = Value(objects);
    }

    // Puts an enemy on path 0, sub-path 0, with its spawn skill left out so that nothing but the
    // unit itself takes part in the test.
    BQUnit* enemyAt(int node, const std::string& key = "slug")
    {
        BQUnit* unit = layer->spawnUnitOnPath(BQPathSpawn(key, 0, 0, node).withoutSpawnSkill());
        EXPECT_NE(unit, nullptr);
        return unit;
    }

    // Counts since SetUp() installed the recording engine. Music is counted here too, under its
    // own name.
    int played(const std::string& name) const
    {
        return static_cast<int>(std::count(sounds->played.begin(), sounds->played.end(), name));
    }

    // The list grows over the whole level, so an unchanged list after a wave means that the wave
    // made no new call.
    std::vector<std::string> powerCalls() const
    {
        return scene->getGUILayer()->getPowerController()->getCalls();
    }

    // Steps until the level is over, at most the count; answers the steps taken.
    int stepsUntilOver(int limit)
    {
        // Stepping one at a time makes the answer exact: a level that ends in the very first step
        // gives 1. If the limit runs out the answer is -1, so a check for more than 0 means that
        // the level did end.
        for (int step = 1; step <= limit; ++step) {
            steps(1);
            if (scene->isGameOver()) return step;
        }
        return -1;
    }

    static constexpr int kLevel = 5;
    ValueMap data;
    ValueMap mode;
    bqtest::RecordingSoundEngine* sounds = nullptr;
    // The scene and the layer stay null until load(), and a second load() in one test replaces
    // both pointers.
    BQGameplayScene* scene = nullptr;
    BQLayerEntities* layer = nullptr;
};

// --- The fixed and frame steps ---

TEST_F(BQLayerEntitiesStepGLTest, AmbienceSoundsPlayByGameTime)
{
    // Equal minimum and maximum leave no room for chance: the sound is due at 10 s, 20 s, 30 s and
    // so on.
    data["ambience_sounds"] = Value(ValueVector{Value(ValueMap{{"sounds", Value(ValueVector{Value("wind")})},
                                                               {"cooldown_min", Value(10)},
                                                               {"cooldown_max", Value(10)}})});
    load();
    // With the step of load() this makes about 591 steps, just short of the 600 that 10 s need.
    // The next 20 steps cross that mark.
    steps(10 * kSecond - 10);
    EXPECT_EQ(played("wind"), 0);
    steps(20);
    EXPECT_EQ(played("wind"), 1) << "10 s of fixed steps";
    // Frames of 0.1 s run six steps each: the same game time brings the same sounds.
    bqtest::runFrames(95, 0.1f);
    // 95 frames of six steps are 570, about 1181 steps in all, still short of the 1200 of the
    // second sound.
    EXPECT_EQ(played("wind"), 1);
    bqtest::runFrames(10, 0.1f);
    EXPECT_EQ(played("wind"), 2);
    // 1800 more steps lead from about 1241 to 3041 and pass the marks at 1800, 2400 and 3000:
    // three more sounds, five in all.
    steps(30 * kSecond);
    EXPECT_EQ(played("wind"), 5);
}

// An indicator needs two things at once: the unit must be close enough to the end of its path and
// must stand outside the visible area. The units here vary the node and the position separately.
TEST_F(BQLayerEntitiesStepGLTest, OffScreenIndicatorsShowNearTheExitOutsideTheDesignArea)
{
    load();
    // 200 - 139 - 1 = 60 nodes left.
    BQUnit* far = enemyAt(kPathNodes - 61);
    BQUnit* near = enemyAt(kPathNodes - 41);
    // On the same node as the one before, but moved to the middle of the screen, so only its
    // position can keep the indicator away.
    BQUnit* inside = enemyAt(kPathNodes - 41);
    inside->setPosition(Vec2(500, 384));
    BQUnit* corner = enemyAt(kPathNodes - 41);
    // Beyond the right and the upper edge together, so the indicator has to be held back on both
    // axes.
    corner->setPosition(Vec2(1100, 800));
    steps(1);

    EXPECT_EQ(far->getOffscreenIndicator()->getParent(), nullptr) << "60 nodes before the end";
    EXPECT_EQ(inside->getOffscreenIndicator()->getParent(), nullptr) << "inside the design area";
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    const engine::Rect safe = view->getSafeAreaRect();
    BQGameObject* indicator = near->getOffscreenIndicator();
    ASSERT_NE(indicator->getParent(), nullptr) << "40 nodes before the end, off the screen";
    EXPECT_EQ(indicator->getParent(), scene->getGUILayer());
    // The indicator sits 40 points inside the right edge, while y needs no limit and stays the
    // unit's own 384.
    EXPECT_FLOAT_EQ(indicator->getPositionX(), safe.getMaxX() - 40.0f);
    EXPECT_FLOAT_EQ(indicator->getPositionY(), 384.0f);
    EXPECT_FLOAT_EQ(near->getOffscreenIndicatorArrow()->getRotation(), 0.0f) << "pointing right";

    BQGameObject* cornerIndicator = corner->getOffscreenIndicator();
    ASSERT_NE(cornerIndicator->getParent(), nullptr);
    const Vec2 at = cornerIndicator->getPosition();
    EXPECT_FLOAT_EQ(at.x, safe.getMaxX() - 40.0f);
    EXPECT_FLOAT_EQ(at.y, safe.getMaxY() - 40.0f);
    // The arrow points from the held-back indicator to the unit. atan2 gives radians counted
    // counter-clockwise and the node's rotation is in degrees clockwise, hence the negative
    // factor: a unit as far up as it is to the right would give -45.
    const float expected = std::atan2(800.0f - at.y, 1100.0f - at.x) * -57.29578f;
    EXPECT_NEAR(corner->getOffscreenIndicatorArrow()->getRotation(), expected, 1e-3f);
    EXPECT_LT(expected, -10.0f) << "up and to the right";

    // Only the position changes, not the node, and that is enough to take the indicator off the
    // GUI layer.
    near->setPosition(Vec2(900, 384));
    steps(1);
    EXPECT_EQ(indicator->getParent(), nullptr) << "back on the screen";
}

// The depth is y minus height: 600 for the first unit, 100 for the second and 500 - 450 = 50 for
// the third. The largest is drawn first and the smallest last, on top.
TEST_F(BQLayerEntitiesStepGLTest, ChildrenAreDrawnFromTheTopOfTheScreenDown)
{
    load();
    BQUnit* high = enemyAt(20);
    high->setPosition(Vec2(100, 600));
    BQUnit* low = enemyAt(20);
    low->setPosition(Vec2(100, 100));
    BQUnit* lifted = enemyAt(20);
    // Standing at 500 but 450 up in the air, it draws as if it stood at 50: over the others.
    lifted->setPosition(Vec2(100, 500));
    lifted->setHeight(450.0f);
    // These z orders go against the depths, so an order taken from them would put the second unit
    // above the others.
    high->setLocalZOrder(-5);
    low->setLocalZOrder(9);
    steps(1);
    std::vector<engine::Node*> order;
    // The order of the child list after a step is the order of drawing. Other children of the
    // layer are passed over.
    for (engine::Node* child : layer->getChildren()) {
        if (child == high || child == low || child == lifted) order.push_back(child);
    }
    EXPECT_EQ(order, (std::vector<engine::Node*>{high, low, lifted})) << "y - height, whatever the z order";
}

TEST_F(BQLayerEntitiesStepGLTest, ChildrenAtOneDepthKeepTheirOrderFromFrameToFrame)
{
    load();
    // Enough children that a sort does more than insert, in pairs side by side at one depth.
    std::vector<BQUnit*> units;
    for (int i = 0; i < 30; ++i) {
        BQUnit* unit = enemyAt(20);
        // The integer division gives two neighbours one y: units 6 and 7 both stand at 100 + 15 *
        // 3 = 145, at x 100 and 120.
        unit->setPosition(Vec2(100.0f + 20.0f * static_cast<float>(i % 2), 100.0f + 15.0f * static_cast<float>(i / 2)));
        units.push_back(unit);
    }
    const auto drawOrder = [&] {
        std::vector<engine::Node*> order;
        for (engine::Node* child : layer->getChildren()) {
            if (std::find(units.begin(), units.end(), child) != units.end()) order.push_back(child);
        }
        return order;
    };
    steps(1);
    const std::vector<engine::Node*> first = drawOrder();
    for (std::size_t i = 1; i < first.size(); ++i) {
        // Equal values are allowed, because the two units of a pair share their y.
        EXPECT_GE(first[i - 1]->getPositionY(), first[i]->getPositionY()) << "from the top of the screen down";
    }
    // Nothing moves between these steps, so any change would come from sorting equal depths
    // differently.
    for (int frame = 0; frame < 6; ++frame) {
        steps(1);
        // Overlapping, the one drawn over the other would otherwise change from frame to frame.
        EXPECT_EQ(drawOrder(), first) << "frame " << frame;
    }
}

// --- Waves ---

TEST_F(BQLayerEntitiesStepGLTest, TheFirstWaveStartsTheBattleMusicPowersAndTheNextWaveEvent)
{
    addLamp("run_on_waves");
    load();
    EXPECT_EQ(played("music_calm"), 1) << "the pre-battle music from the start";
    std::vector<std::string> waves;
    // The callback writes to the local list by reference, so the listener is removed at the end of
    // the test, before the list goes away.
    auto* listener = engine::Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        "bq_event_next_wave", [&waves](engine::EventCustom* event) {
            // The event carries the wave number as a C string. Copying it into the list keeps it
            // after the callback returns.
            waves.emplace_back(static_cast<const char*>(event->getUserData()));
        });
    EXPECT_EQ(layer->getCurrentWaveNumber(), 0);

    EXPECT_TRUE(bqtest::journalEntries("lamp.start").empty());
    // No step runs between this call and the checks, so the event, the music and the powers must
    // all follow inside the call.
    scene->startNextWave();
    EXPECT_EQ(bqtest::journalEntries("lamp.start").size(), 1u) << "\"on_wave\" to the lamp";
    EXPECT_EQ(layer->getCurrentWaveNumber(), 1);
    EXPECT_EQ(played("music_battle"), 1);
    EXPECT_EQ(sounds->musicStops, 1) << "the pre-battle music stopped first";
    EXPECT_EQ(powerCalls(), std::vector<std::string>{"openPowers"});
    scene->startNextWave();
    EXPECT_EQ(played("music_battle"), 1) << "later waves leave the music alone";
    EXPECT_EQ(powerCalls(), std::vector<std::string>{"openPowers"});
    EXPECT_EQ(waves, (std::vector<std::string>{"1", "2"}));
    // Both values move on together: the second wave becomes the current one and the first is kept
    // as the previous.
    EXPECT_EQ(platform().getCrashValues().at("current_wave_prev"), "1");
    EXPECT_EQ(platform().getCrashValues().at("current_wave"), "2");
    engine::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(BQLayerEntitiesStepGLTest, AStartWithNoWaveLeftRepeatsNothingOfTheLastWave)
{
    // Two waves make the second the last one, which is also the one that has a spawner event
    // below.
    mode["waves"] = Value(bqtest::levelWaves(2));
    // The last wave's event sends a unit down the path once; a repeat of the event would send another.
    const ValueMap batch{{"spawns", Value(ValueVector{Value(ValueMap{{"is_unit", Value(true)}, {"type", Value("slug")},
                                                                     {"cant", Value(1)}, {"interval", Value(0)}})})}};
    // The event "wave2" names the group "g", and with a delay of 0 its slug comes at once.
    mode["custom_spawners"] = Value(ValueMap{
        {"groups", Value(ValueMap{{"g", Value(ValueVector{Value("group1")})}})},
        {"events", Value(ValueMap{{"wave2", Value(ValueVector{Value(ValueMap{{"delay", Value(0.0f)}, {"group", Value("g")},
                                                                             {"config", Value(batch)}})})}})}});
    load();
    std::vector<std::string> waves;
    auto* listener = engine::Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        "bq_event_next_wave", [&waves](engine::EventCustom* event) {
            waves.emplace_back(static_cast<const char*>(event->getUserData()));
        });
    scene->startNextWave();
    scene->startNextWave();
    // A second of steps gives the event's batch time to spawn before the enemies are counted.
    steps(kSecond);
    const std::size_t enemies = layer->getEnemyUnits().size();
    EXPECT_EQ(enemies, 3u) << "a grunt a wave and the event's slug";

    // Both calls come after the last wave. The wave number, the event list and the crash value
    // must all stay at 2.
    for (int again = 0; again < 2; ++again) scene->startNextWave();
    steps(kSecond);
    EXPECT_EQ(layer->getCurrentWaveNumber(), 2);
    EXPECT_EQ(layer->getEnemyUnits().size(), enemies) << "the last wave's event did not run again";
    EXPECT_EQ(waves, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(platform().getCrashValues().at("current_wave"), "2");
    engine::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(BQLayerEntitiesStepGLTest, TheTutorialOpensOnePowerAtEachOfItsWavesTwoToFour)
{
    data["tutorial"] = Value(true);
    // Five waves, one more than the last that opens a power, to show that the fifth adds nothing.
    mode["waves"] = Value(bqtest::levelWaves(5));
    // Seen before: its steps (which hide and pause the powers) are not this test's.
    BQGameSave::getInstance()->setTutorialViewed(true);
    load();
    ASSERT_TRUE(scene->isTutorialLevel());
    const std::vector<std::vector<std::string>> expected{
        {},
        {"openPower reinforcement_melee"},
        {"openPower reinforcement_melee", "openPower power_hero_ultimate"},
        {"openPower reinforcement_melee", "openPower power_hero_ultimate", "openPower power_soul_impact"},
        {"openPower reinforcement_melee", "openPower power_hero_ultimate", "openPower power_soul_impact"}};
    // The index starts at 0, so expected[1] belongs to wave 2. Each entry holds all calls made so
    // far, not just the new one.
    for (std::size_t wave = 0; wave < expected.size(); ++wave) {
        scene->startNextWave();
        EXPECT_EQ(powerCalls(), expected[wave]) << "wave " << wave + 1;
    }
}

// The bar's three main powers start shut: a tutorial of three waves opens the reinforcement and the hero's
// power, never the soul impact; in a level that is no tutorial the first wave opens them all.
TEST_F(BQLayerEntitiesStepGLTest, AThreeWaveTutorialNeverOpensTheSoulImpact)
{
    // All three powers start closed, so an open one at the end can only have been opened by a
    // wave.
    const ValueMap shut{{"type", Value(2)}, {"init_closed", Value(true)}};
    ValueMap hero{{"health", Value(100)}, {"walk_type", Value(0)}, {"power", Value(ValueMap{{"type", Value(4)},
                                                                                          {"init_closed", Value(true)}})}};
    writeAssetPlist("power_settings.plist", {{"power_soul_impact", Value(shut)}, {"reinforcement_melee", Value(shut)}});
    // The character leads to its unit by name, and the hero's own power is described in that
    // unit's settings.
    const ValueMap character{{"type", Value("BQ7_HERO_VERUK")}, {"unit", Value("sample_hero")}};
    writeAssetPlist("metagame_settings.plist",
                    {{"heroes", Value(ValueMap{{"characters", Value(ValueVector{Value(character)})}})}});
    writeAssetPlist("units_settings.plist", {{"heroes", Value(ValueMap{{"sample_hero", Value(hero)}})}});
    BQGameSave::getInstance()->setTutorialViewed(true);
    // The same three waves run once as a tutorial and once as an ordinary level, so the flag alone
    // makes the difference.
    for (const bool tutorial : {true, false}) {
        data["tutorial"] = Value(tutorial);
        mode["waves"] = Value(bqtest::levelWaves(3));
        load();
        BQPowerController* powers = scene->getGUILayer()->getPowerController();
        ASSERT_EQ(powers->getPowers().size(), 3u);
        for (int wave = 0; wave < 3; ++wave) {
            scene->startNextWave();
            steps(kSecond);
        }
        // Still closed after three tutorial waves, since its turn would come at wave 4. Open in
        // the ordinary level.
        EXPECT_EQ(powers->getPower("power_soul_impact")->isClosed(), tutorial);
        EXPECT_FALSE(powers->getPower("reinforcement_melee")->isClosed());
        EXPECT_FALSE(powers->getPower("power_hero_ultimate")->isClosed());
    }
}

TEST_F(BQLayerEntitiesStepGLTest, KeepingTheScreenOnWaitsForTheFirstWave)
{
    // The driver must be chosen before the video subsystem starts. The dummy one needs no display.
    ASSERT_EQ(setenv("SDL_VIDEODRIVER", "dummy", 1), 0);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    load();
    // Gives the test a known starting state, since SDL keeps this setting for the whole process.
    SDL_EnableScreenSaver();
    // The wish is only remembered here. The first wave puts it into effect, without a second call.
    layer->setScreenAwake(true);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled()) << "no wave yet";
    scene->startNextWave();
    EXPECT_FALSE(SDL_IsScreenSaverEnabled()) << "the first wave keeps it on";
    layer->setScreenAwake(false);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
    layer->setScreenAwake(true);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(BQLayerEntitiesStepGLTest, TheFirstWaveCalledSpawnsWalkersThatEndTheUnopposedLevelInDefeat)
{
    mode["waves"] = Value(ValueVector{Value(bqtest::levelWave("brute", 3, 15))});
    load();
    steps(10 * kSecond);
    EXPECT_TRUE(layer->getEnemyUnits().empty()) << "the first wave waits for its call";

    scene->startNextWave();
    ASSERT_EQ(layer->getEnemyUnits().size(), 1u) << "the first at once";
    const float x = layer->getEnemyUnits().at(0)->getPositionX();
    // 62 steps cover the spawns at 0, 0.5 and 1 s with two steps to spare. In that time the first
    // brute walks about 62 points, so the check for 50 leaves some room.
    steps(kSecond + 2);
    EXPECT_EQ(layer->getEnemyUnits().size(), 3u) << "one every half second";
    EXPECT_GT(layer->getEnemyUnits().at(0)->getPositionX(), x + 50.0f) << "walking their path";
    EXPECT_TRUE(scene->isLastWaveLaunched());
    EXPECT_GT(stepsUntilOver(30 * kSecond), 0);
    // Two brutes are enough: 20 - 2 * 10 = 0.
    EXPECT_EQ(scene->getGUILayer()->getLives(), 0) << "20 lives, 10 skulls a brute";
    EXPECT_EQ(scene->getStarsForLives(), 1);
}

// --- The end of the level ---

TEST_F(BQLayerEntitiesStepGLTest, AllWavesOutAndNoEnemyIsAVictoryInTheSameStep)
{
    load();
    steps(5);
    // No wave was started and no enemy exists, so this flag is the last thing missing for a
    // victory.
    scene->setLastWaveLaunched();
    steps(1);
    EXPECT_TRUE(scene->isGameOver());
    EXPECT_FALSE(scene->isGameRunning());
}

TEST_F(BQLayerEntitiesStepGLTest, AnObjectWaitingForNoMoreEnemiesHoldsTheVictoryUntilItLeaves)
{
    addLamp("run_no_more_enemies");
    load();
    scene->setLastWaveLaunched();
    // Far longer than the five seconds or so of the check for dead enemies, so it is the
    // registered lamp that holds the level open.
    steps(20 * kSecond);
    EXPECT_FALSE(scene->isGameOver());
    EXPECT_EQ(bqtest::journalEntries("lamp.start").size(), 1u) << "sent once";
    EXPECT_TRUE(layer->isNoMoreEnemiesSent());

    // Takes the lamp off the level events only. The lookup returns a plain node, so the cast
    // relies on the id belonging to a game object.
    layer->removeFromLevelEvents(static_cast<BQGameObject*>(layer->getObjectById("lamp")));
    EXPECT_EQ(stepsUntilOver(kSecond), 1);
    EXPECT_EQ(bqtest::journalEntries("lamp.start").size(), 1u);
}

TEST_F(BQLayerEntitiesStepGLTest, DeadEnemiesStillListedAreAVictoryAboutFiveSecondsAfterTheLastDeath)
{
    load();
    BQUnit* enemy = enemyAt(20);
    scene->setLastWaveLaunched();
    steps(8 * kSecond);
    EXPECT_FALSE(scene->isGameOver());
    // Dead but still listed, as during a death animation.
    enemy->setHealth(0);
    const int step = stepsUntilOver(10 * kSecond);
    // The check does not fall on an exact step, so the test accepts 297 to 309 steps.
    EXPECT_TRUE(5 * kSecond - 3 <= step && step <= 5 * kSecond + 9) << step << " steps after the death";
    // The unit is still listed at the victory, so it is its health that counts and not the length
    // of the list.
    EXPECT_EQ(layer->getEnemyUnits().size(), 1u);
}

TEST_F(BQLayerEntitiesStepGLTest, APauseAcrossTheFinalCheckStillEndsInVictoryAfterResuming)
{
    load();
    BQUnit* enemy = enemyAt(20);
    scene->setLastWaveLaunched();
    steps(8 * kSecond);
    enemy->setHealth(0);
    steps(kSecond);
    // The pause starts one second after the death and lasts ten, so the five-second mark falls
    // inside it.
    scene->pauseGame(true, false);
    steps(10 * kSecond);
    EXPECT_FALSE(scene->isGameOver()) << "no victory while paused";
    scene->resumeGame(true);
    // Victory comes within a second of resuming, after about two seconds of running play. The wait
    // therefore goes on during the pause and only the verdict is put off.
    EXPECT_GT(stepsUntilOver(kSecond), 0) << "the final check waited for the level to run";
}

TEST_F(BQLayerEntitiesStepGLTest, ALivingEnemyAfterTheFirstQuietCheckPutsTheFinalCheckOff)
{
    load();
    BQUnit* enemy = enemyAt(20);
    scene->setLastWaveLaunched();
    steps(6 * kSecond);
    enemy->setHealth(0);
    // Three seconds are less than the five the check needs, so the level is still open when the
    // enemy comes back.
    steps(3 * kSecond);
    // Back to life before the final check: the count starts again from its next death.
    enemy->setHealth(10);
    // Six seconds after the first death: without a fresh start of the count the level would be
    // over by now.
    steps(3 * kSecond);
    EXPECT_FALSE(scene->isGameOver());
    enemy->setHealth(0);
    const int step = stepsUntilOver(10 * kSecond);
    EXPECT_TRUE(5 * kSecond - 3 <= step && step <= 5 * kSecond + 9) << step;
}

TEST_F(BQLayerEntitiesStepGLTest, AHeldVictoryWaitsForItsLastHolderWhoeverHeldItTwice)
{
    load();
    // Only the addresses of these two variables matter. They stand for two different holders.
    int first = 0;
    int second = 0;
    scene->holdVictory(&first);
    scene->holdVictory(&first);
    scene->holdVictory(&second);
    scene->setLastWaveLaunched();
    steps(10 * kSecond);
    EXPECT_FALSE(scene->isGameOver()) << "two boss scenes still to play";
    // One release ends both holds of the first holder, so holds are kept per holder and not
    // counted.
    scene->releaseVictory(&first);
    steps(10 * kSecond);
    EXPECT_FALSE(scene->isGameOver()) << "one still to play";
    scene->releaseVictory(&second);
    const int step = stepsUntilOver(10 * kSecond);
    EXPECT_GT(step, 0);
    // At most 309 steps after the last release.
    EXPECT_LE(step, 5 * kSecond + 9) << "the ordinary end check, once let go";
}

} // namespace
