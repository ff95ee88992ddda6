/*
 * Runs real gameplay scenes over a GL context and checks the level from entry to its result:
 * layers, fixed-step loop, lives, pause menu, alerts and sounds. A test gets its scene from the
 * fixture's runGameplayScene, then drives it either by calling the scene's update with a chosen
 * frame time or by running whole frames at 1/60 s, which also advances actions and delayed calls.
 * Objects placed in the entities layer write their updates to the fixture's shared log, so the
 * order and number of steps can be compared as a list of names. The two sound fixtures at the end
 * build on the same base and add a generated tone and a sound table.
 */
#include "game/gameplay/BQGameplayScene.h"

#include "game/app/BQGameSoundEngine.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventKeyboard.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Animate.h"
#include "engine/scene/Animation.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Label.h"
#include "game/gameplay/BQLayerBackground.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/gui/BQGameHud.h"
#include "game/gui/BQGameMenuPause.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQLayerIngameGUI.h"
#include "game/gui/BQLayerTop.h"
#include "game/gui/BQMenuDefeat.h"
#include "game/gui/BQMenuEndGameVictory.h"
#include "game/gui/BQNotificationTooltipBase.h"
#include "game/map/BQUIMapCloudLoad.h"
#include "game/map/BQUIVersionAlert.h"
#include "game/modifiers/BQPowerController.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameSave.h"
#include "tests/engine/platform/AudioFixtures.h"
#include "tests/game/support/BQGameSoundEngineTestAccess.h"
#include "tests/game/support/LevelGLTest.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/Frames.h"
#include "tests/support/GLTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using engine::Value;
using engine::Vec2;
using engine::experimental::AudioEngine;
using engine::experimental::AudioEngineTestAccess;

namespace {

using Log = std::vector<std::string>;

// An object in all three update lists that writes "<name>.<pass>" for each update it gets, and may act in
// its fixed update.
class StepObject : public BQGameObject {
public:
    // The priority is set before the object is added to a layer, so it joins the scene with its
    // final priority. The returned object is autoreleased: the layer it is added to must keep it.
    static StepObject* create(Log* log, const std::string& name, int priority = 0)
    {
        auto* object = new StepObject();
        object->initEmpty();
        object->autorelease();
        object->_log = log;
        object->_name = name;
        object->setUpdatePriority(priority);
        return object;
    }

    StepObject()
    {
        // Set in the constructor, so the object asks for all three passes before it can enter a
        // scene.
        _joinsFrameUpdate = true;
        _joinsFixedUpdate = true;
        _joinsLateUpdate = true;
    }

    void frameUpdate(float dt) override
    {
        BQGameObject::frameUpdate(dt);
        _log->push_back(_name + ".frame");
    }
    void fixedUpdate(float dt) override
    {
        BQGameObject::fixedUpdate(dt);
        // The fixed pass writes the bare name without a dot, which is how fixedOnly tells it from
        // the other two passes. Names given to create must therefore contain no dot.
        _log->push_back(_name);
        // Called after the entry is written, so an object that removes itself or pauses the level
        // still shows the step in which it did so.
        if (onFixed) onFixed();
    }
    void lateUpdate(float dt) override
    {
        BQGameObject::lateUpdate(dt);
        _log->push_back(_name + ".late");
    }

    // May stay empty. It runs in the middle of a step, while the scene is going through its
    // objects, which is what the removal and pause tests rely on.
    std::function<void()> onFixed;

private:
    // Not owned: it points to the log of the fixture that made the object.
    Log* _log = nullptr;
    std::string _name;
};

class BQGameplaySceneGLTest : public bqtest::LevelGLTest {
protected:
    // The campaign keeps records of the map's levels 0 to 9.
    void SetUp() override
    {
        bqtest::LevelGLTest::SetUp();
        engine::ValueVector flags;
        for (int level = 0; level < 10; ++level) flags.emplace_back(engine::ValueMap{{"level_index", Value(level)}});
        writeAssetPlist("metagame_settings.plist", {{"map", Value(engine::ValueMap{{"flags", Value(flags)}})}});
    }

    // Only the fixed updates of the log.
    static Log fixedOnly(const Log& log)
    {
        Log fixed;
        for (const std::string& entry : log) {
            // For a 0.04 s frame the log "a.frame", "a", "a", "a.late" comes out as "a", "a".
            if (entry.find('.') == std::string::npos) fixed.push_back(entry);
        }
        return fixed;
    }

    StepObject* addObject(BQGameplayScene* scene, const std::string& name, int priority = 0)
    {
        StepObject* object = StepObject::create(&log, name, priority);
        // The layer already belongs to the running scene, so the object gets updates from the next
        // call of the scene's update.
        scene->getEntitiesLayer()->addChild(object);
        return object;
    }

    // The level's lives set to the count, through the scene's own operation.
    static void setLives(BQGameplayScene* scene, int lives)
    {
        // updateLives takes a change, not a total: going from 20 lives to 5 passes -15, and asking
        // for the current count passes 0. The last argument is false so that the call does not
        // force a defeat.
        scene->updateLives(lives - scene->getGUILayer()->getLives(), 0.0f, false);
    }

    // A counter that was not written yet reads as 0, so tests can compare it before any victory or
    // defeat has been recorded.
    static int counter(const char* key) { return BQGameSave::getInstance()->getGlobalConfigurationValue(key).asInt(); }

    // Counts direct children only, and a child of a class derived from T counts as well.
    template <typename T>
    static int childrenOfKind(engine::Node* parent)
    {
        int count = 0;
        for (engine::Node* child : parent->getChildren()) count += dynamic_cast<T*>(child) != nullptr ? 1 : 0;
        return count;
    }


    // Each test has its own fixture object and so starts with an empty log. A test that reads the
    // log in several scenes has to clear it between them.
    Log log;
};

// --- The layer stack ---

TEST_F(BQGameplaySceneGLTest, EnteringBuildsTheLayerStackWithTheCameraShowingTheWholeMap)
{
    BQGameplayScene* scene = runGameplayScene(4);
    EXPECT_EQ(scene->getName(), "gameplay_scene");
    PanZoomLayer* camera = scene->getCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getParent(), scene);
    EXPECT_EQ(camera->getLocalZOrder(), 0);
    // The camera stands at the middle of a 1024 by 768 screen and the map content is moved back by
    // the same amount. At scale 1 the two cancel out, 512 - 512 and 384 - 384, which puts the
    // map's corner at the screen's.
    EXPECT_EQ(camera->getPosition(), Vec2(512, 384));
    EXPECT_FLOAT_EQ(camera->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(camera->getMinScale(), 1.0f);
    EXPECT_FLOAT_EQ(camera->getMaxScale(), 1.3f);
    engine::Layer* map = scene->getMapContentLayer();
    EXPECT_EQ(map->getParent(), camera);
    EXPECT_EQ(map->getPosition(), Vec2(-512, -384));
    EXPECT_EQ(map->convertToWorldSpace(Vec2(0, 0)), Vec2(0, 0)) << "the map's origin is the screen's";

    // The stacking order inside the map content, from the background up to the in-game GUI. These
    // five move and zoom with the camera, while the GUI layer checked after them hangs directly on
    // the scene and does not.
    const std::vector<std::pair<engine::Node*, int>> inMap = {{scene->getBackgroundLayer(), 1},
                                                              {scene->getDecalsLayer(), 2},
                                                              {scene->getEntitiesLayer(), 3},
                                                              {scene->getTopLayer(), 4},
                                                              {scene->getIngameGUILayer(), 5}};
    for (const auto& layer : inMap) {
        ASSERT_NE(layer.first, nullptr);
        EXPECT_EQ(layer.first->getParent(), map);
        EXPECT_EQ(layer.first->getLocalZOrder(), layer.second);
    }
    EXPECT_EQ(scene->getGUILayer()->getParent(), scene);
    EXPECT_EQ(scene->getGUILayer()->getLocalZOrder(), 6);
    EXPECT_NE(scene->getGUILayer()->getPowerController(), nullptr);
    EXPECT_TRUE(scene->isGameRunning());
    EXPECT_FALSE(scene->isGameOver());
    EXPECT_TRUE(scene->cloudAlertAllowed);
}

TEST_F(BQGameplaySceneGLTest, TheStagePictureOfTheLevelLiesAtTheMapsOrigin)
{
    // The two frames differ in width, 64 against 32, so the width checked below shows which
    // level's picture was taken.
    writeSheet("stages.plist", "stages.png", {{"Stage_3.png", 64, 48}, {"Stage_4.png", 32, 16}});
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("stages.plist");
    BQGameplayScene* scene = runGameplayScene(4);
    engine::Sprite* stage = scene->getBackgroundLayer()->getStageSprite();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->getContentSize().width, 32.0f) << "the frame of level 4";
    EXPECT_EQ(stage->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(stage->getPosition(), Vec2(0, 0));
    EXPECT_EQ(scene->getBackgroundLayer()->getChildrenCount(), 1);
    // Starting level 5 replaces the running scene, so everything asked of the first scene has to
    // come before this line.
    EXPECT_EQ(runGameplayScene(5)->getBackgroundLayer()->getStageSprite(), nullptr) << "no frame, no picture";
}

// The fixture's tear-down destroys the GL context; each set-up after it makes a new one in the same process.
TEST_F(BQGameplaySceneGLTest, ALevelDrawsItsStageAgainInEachNewGLContext)
{
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        if (run > 0) {
            // The first run uses the set-up made by the test framework and the last one is torn
            // down by it. Only the runs between need these calls, and every set-up stays paired
            // with one tear-down.
            TearDown();
            SetUp();
        }
        // The sheet has to be written and loaded again in each run, as the texture of the previous
        // run belonged to the destroyed context. The picture covers 32 by 16 units, so the pixel
        // at (4, 4) lies inside it and (48, 40) outside.
        writeSheet("stages.plist", "stages.png", {{"Stage_4.png", 32, 16, 0x20C040FF}});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("stages.plist");
        runGameplayScene(4);
        bqtest::runFrames(2, 1.0f / 60);
        EXPECT_EQ(pixel(4, 4), bqtest::rgba(0x20, 0xC0, 0x40)) << "the stage picture at the map's origin";
        EXPECT_EQ(pixel(48, 40), bqtest::rgba(0, 0, 0)) << "beside it, the clear colour";
    }
}

TEST_F(BQGameplaySceneGLTest, TheHudShowsTwentyLivesAndSlidesInHalfASecondAfterTheStart)
{
    BQGameplayScene* scene = runGameplayScene(1);
    BQGameHud* hud = scene->getGUILayer()->getHud();
    EXPECT_EQ(hud->getLives(), 20);
    EXPECT_EQ(hud->getLivesLabel()->getString(), "20");
    EXPECT_EQ(hud->getWaveLabel()->getString(), "0/0") << "no waves are loaded";
    EXPECT_EQ(hud->getPosition(), hud->getShownPosition() + Vec2(0, 100)) << "out of view at first";
    // Twenty frames are 0.33 s, still inside the half second before the slide.
    bqtest::runFrames(20, 1.0f / 60);
    EXPECT_EQ(hud->getPosition(), hud->getShownPosition() + Vec2(0, 100));
    // Half a second, then a slide of a quarter.
    bqtest::runFrames(25, 1.0f / 60);
    EXPECT_NE(hud->getPosition(), hud->getShownPosition()) << "still sliding";
    // The 45 frames so far add up to the nominal 0.75 s, but the slide has not reached its end
    // yet. Five more bring the total to 0.83 s and leave room for that lag.
    bqtest::runFrames(5, 1.0f / 60);
    EXPECT_EQ(hud->getPosition(), hud->getShownPosition());
    EXPECT_EQ(scene->getGUILayer()->getPowerController()->getCalls(),
              (std::vector<std::string>{"showReinforcementPower", "showDizezuPower"}));
}

TEST_F(BQGameplaySceneGLTest, AScreenNarrowerThanFourByThreeStartsZoomedIn)
{
    BQGameplayScene* scene = runGameplayScene(1, 0, engine::Size(1024, 1024));
    PanZoomLayer* camera = scene->getCamera();
    // The screen is as high as it is wide, so the smallest scale is 1024 / 768 = 1.3333, at which
    // the map's height fills the screen. The largest scale stays 1.3 times the smallest, here
    // about 1.733.
    EXPECT_FLOAT_EQ(camera->getMinScale(), 1.3333334f);
    EXPECT_FLOAT_EQ(camera->getScaleX(), 1.3333334f);
    EXPECT_FLOAT_EQ(camera->getMaxScale(), 1.3333334f * 1.3f);
}

// A scene entered with a pending alert shows only the alert: no layers, no loop.
TEST_F(BQGameplaySceneGLTest, APendingAlertOnEntryReplacesTheLevel)
{
    // The cloud flag is set in both passes. With the version flag set too, only the version alert
    // appears, so it takes precedence over the cloud dialog.
    for (const bool version : {true, false}) {
        // An ordinary level runs first, so that replaceScene below swaps a running scene for the
        // one with the alert.
        bqtest::LevelGLTest::runGameplayScene(9);
        BQGameplayScene* scene = BQGameplayScene::create(2, false);
        // Both flags must be set before the scene is entered, because entering decides between the
        // alert and the level.
        scene->showVersionAlertOnEnter = version;
        scene->showCloudLoadOnEnter = true;
        engine::Director::getInstance()->replaceScene(scene);
        bqtest::runFrames(2, 1.0f / 60);
        EXPECT_EQ(scene->getGUILayer(), nullptr);
        EXPECT_EQ(scene->getCamera(), nullptr);
        EXPECT_EQ(childrenOfKind<BQUIVersionAlert>(scene), version ? 1 : 0);
        EXPECT_EQ(childrenOfKind<BQUIMapCloudLoad>(scene), version ? 0 : 1);
    }
}

// --- The loop ---

TEST_F(BQGameplaySceneGLTest, AFrameOfExactlyOneStepRunsNoneAndKeepsTheRemainder)
{
    BQGameplayScene* scene = runGameplayScene(1);
    addObject(scene, "a");
    // The accumulated time equals the step, and a step runs only when the time exceeds it. The
    // whole 0.016667 s is carried over, and the extra 0.001 s of the next frame is enough to
    // release one step.
    scene->update(0.016667f);
    EXPECT_EQ(fixedOnly(log), Log{}) << "the test is strictly greater";
    EXPECT_FLOAT_EQ(scene->getStepAccumulator(), 0.016667f);
    scene->update(0.001f);
    EXPECT_EQ(fixedOnly(log), Log{"a"});
}

TEST_F(BQGameplaySceneGLTest, StepsPerFrameAndTheCriticalCountLog)
{
    // Each step takes 0.016667 s off the accumulated time. From 0.06 that leaves 0.0433, 0.0267
    // and 0.01, so three steps run. From 0.1, five steps leave 0.016665, just under a sixth. The
    // message appears from three steps on: the frame with two does not write it.
    struct Case {
        float dt;
        int steps;
        bool logged;
    } const cases[] = {{0.06f, 3, true}, {0.04f, 2, false}, {0.1f, 5, true}, {0.01f, 0, false}};
    for (const Case& c : cases) {
        BQGameplayScene* scene = runGameplayScene(1);
        // Cleared after the new scene has started, since the object of the previous case wrote to
        // the same log.
        log.clear();
        addObject(scene, "a");
        // The capture spans only the update, so output from starting the scene cannot match the
        // searched line.
        bqtest::CaptureStdout capture;
        scene->update(c.dt);
        const std::string out = capture.finish();
        EXPECT_EQ(fixedOnly(log).size(), static_cast<size_t>(c.steps)) << c.dt;
        const std::string line = "\nCritical physics updates count: " + std::to_string(c.steps);
        EXPECT_EQ(out.find(line) != std::string::npos, c.logged) << c.dt << ": " << out;
    }
}

TEST_F(BQGameplaySceneGLTest, EachFrameRunsThePreStepListThenTheStepsThenThePostStepList)
{
    BQGameplayScene* scene = runGameplayScene(1);
    addObject(scene, "a");
    // Two steps fit into 0.04 s, which shows that the frame and late passes run once per frame and
    // not once per step.
    scene->update(0.04f);
    EXPECT_EQ(log, (Log{"a.frame", "a", "a", "a.late"}));
}

TEST_F(BQGameplaySceneGLTest, ObjectsThatLeaveMidStepAreNeitherRepeatedNorSkipped)
{
    BQGameplayScene* scene = runGameplayScene(1);
    StepObject* a = addObject(scene, "a");
    StepObject* b = addObject(scene, "b");
    StepObject* c = addObject(scene, "c");
    addObject(scene, "d");
    // Object a leaves during its own update, so the list shrinks at the position being visited.
    // Object b removes one that is still waiting for its turn.
    a->onFixed = [a] { a->removeFromParentAndCleanup(true); };
    b->onFixed = [c] { c->removeFromParentAndCleanup(true); };
    scene->update(0.04f);
    // In the first step a runs and leaves, b runs and takes c out before its turn, and d must
    // still be reached. The second step has only b and d, and b's repeated removal finds c already
    // without a parent.
    EXPECT_EQ(fixedOnly(log), (Log{"a", "b", "d", "b", "d"}));
    EXPECT_EQ(scene->getFixedUpdateObjects().size(), 2);
}

TEST_F(BQGameplaySceneGLTest, PriorityObjectsStepFirstHighestFirst)
{
    BQGameplayScene* scene = runGameplayScene(1);
    // Added in an order that matches neither the priorities nor the expected result. Objects with
    // equal priority, here the two zeros, keep the order in which they were added.
    addObject(scene, "zero");
    addObject(scene, "five", 5);
    addObject(scene, "nine", 9);
    addObject(scene, "zero2");
    scene->update(0.02f);
    EXPECT_EQ(fixedOnly(log), (Log{"nine", "five", "zero", "zero2"}));
}

TEST_F(BQGameplaySceneGLTest, AnObjectWhosePriorityChangedStillLeavesAndIsReleased)
{
    BQGameplayScene* scene = runGameplayScene(1);
    for (const int from : {5, 0}) {
        StepObject* object = addObject(scene, "a", from);
        // Keeps the object alive after its removal, so that its reference count can still be read.
        object->retain();
        // The count without the references the scene holds. It must be back at this value after
        // the removal; a higher one would mean that a list still holds the object.
        const unsigned int heldByTest = object->getReferenceCount() - 4; // parent and three lists
        // The object now sits in the list for its old priority, 5 to 0 in one pass and 0 to 7 in
        // the other. Removal therefore cannot choose the list by the present priority alone.
        object->setUpdatePriority(from == 0 ? 7 : 0);
        object->removeFromParentAndCleanup(true);
        EXPECT_TRUE(scene->getFixedUpdateObjects().empty()) << from;
        EXPECT_TRUE(scene->getPriorityFixedUpdateObjects().empty()) << from;
        EXPECT_EQ(object->getReferenceCount(), heldByTest) << from;
        object->release();
    }
}

// --- Lives, victory, defeat ---

TEST_F(BQGameplaySceneGLTest, CampaignStarsFromTheLivesLeft)
{
    // Pairs of lives and stars on both sides of each limit: 5 gives one star and 6 two, 17 still
    // two and 18 three. Twenty is the untouched starting count.
    const std::vector<std::pair<int, int>> cases = {{5, 1}, {6, 2}, {17, 2}, {18, 3}, {20, 3}};
    int level = 1;
    for (const auto& c : cases) {
        BQGameplayScene* scene = runGameplayScene(level);
        setLives(scene, c.first);
        EXPECT_EQ(scene->getStarsForLives(), c.second) << c.first;
        // No enemy is in the level, so once the last wave counts as launched the next update finds
        // the level won. Each case uses its own level, which keeps the recorded stars apart.
        scene->setLastWaveLaunched();
        scene->update(0.02f);
        EXPECT_TRUE(scene->isGameOver());
        EXPECT_EQ(BQGameCampaign::getInstance()->getLevelStars(level), c.second) << c.first << " lives";
        ++level;
    }
    EXPECT_EQ(counter("victory_count"), 5);
}

TEST_F(BQGameplaySceneGLTest, VictoryRecordsTheModeShowsItsMenuAndAddsTheLevelGems)
{
    // The second argument is the mode, and 2 is iron. Its victory goes into a record of its own,
    // so the campaign's completion of level 3 must stay unset.
    BQGameplayScene* scene = runGameplayScene(3, 2);
    scene->addLevelGems(12);
    scene->setLastWaveLaunched();
    scene->update(0.02f);
    EXPECT_TRUE(scene->isGameOver());
    EXPECT_FALSE(scene->isGameRunning());
    EXPECT_TRUE(BQGameCampaign::getInstance()->isIronCompleted(3));
    EXPECT_FALSE(BQGameCampaign::getInstance()->isLevelCompleted(3));
    EXPECT_EQ(BQGameProgress::getInstance()->getGems(), 12);
    EXPECT_EQ(counter("victory_count"), 1) << "a missing counter starts at 1";
    EXPECT_EQ(childrenOfKind<BQMenuEndGameIron>(scene->getGUILayer()), 0) << "the menu comes a frame later";
    // The result and the gems are there as soon as update returns, but the menu and the hiding of
    // the HUD need frames to run.
    bqtest::runFrames(2, 1.0f / 60);
    EXPECT_EQ(childrenOfKind<BQMenuEndGameIron>(scene->getGUILayer()), 1);
    BQGameHud* hud = scene->getGUILayer()->getHud();
    EXPECT_EQ(hud->getPosition(), hud->getShownPosition() + Vec2(0, 100)) << "the HUD is hidden";
}

TEST_F(BQGameplaySceneGLTest, HeroicAndIronStartWithOneLifeAndTheFirstEscapeLoses)
{
    for (const int mode : {1, 2}) {
        // The loop value serves as both level and mode: heroic on level 1, iron on level 2.
        BQGameplayScene* scene = runGameplayScene(mode, mode);
        EXPECT_EQ(scene->getGUILayer()->getLives(), 1) << mode;
        scene->updateLives(-1, 0.0f, false);
        EXPECT_TRUE(scene->isGameOver()) << mode;
        EXPECT_FALSE(scene->isGameRunning()) << mode;
        bqtest::runFrames(1, 1.0f / 60);
        EXPECT_EQ(childrenOfKind<BQMenuDefeat>(scene->getGUILayer()), 1) << mode;
        // A second escape after the loss must neither take the count to -1 nor record another
        // defeat, which is why the counter below ends at 2, one for each mode.
        scene->updateLives(-1, 0.0f, false);
        EXPECT_EQ(scene->getGUILayer()->getLives(), 0) << "nothing more once the level is lost";
    }
    EXPECT_EQ(counter("defeat_count"), 2);
}

TEST_F(BQGameplaySceneGLTest, AForcedDefeatWithLivesLeftShowsTheMenuAfterTheDelay)
{
    BQGameSave::getInstance()->setGlobalConfigurationValue("defeat_count", Value(4));
    BQGameplayScene* scene = runGameplayScene(1);
    scene->addLevelGems(3);
    // No life is lost; the last argument alone ends the level. The delay of half a second applies
    // to the menu only, not to the counter or the gems.
    scene->updateLives(0, 0.5f, true);
    EXPECT_TRUE(scene->isGameOver());
    EXPECT_EQ(scene->getGUILayer()->getLives(), 20);
    EXPECT_EQ(counter("defeat_count"), 5) << "counted at once, not after the delay";
    EXPECT_EQ(BQGameProgress::getInstance()->getGems(), 3);
    // 24 frames are 0.4 s, before the delay ends; the 8 that follow bring it to 0.53 s.
    bqtest::runFrames(24, 1.0f / 60);
    EXPECT_EQ(childrenOfKind<BQMenuDefeat>(scene->getGUILayer()), 0);
    bqtest::runFrames(8, 1.0f / 60);
    EXPECT_EQ(childrenOfKind<BQMenuDefeat>(scene->getGUILayer()), 1);
}

// Boss scripts, the end-game check and forced defeats may each end a level: only the first counts.
TEST_F(BQGameplaySceneGLTest, ASecondResultIsIgnored)
{
    BQGameplayScene* won = runGameplayScene(1);
    won->onVictory();
    // A forced defeat after a victory must leave the defeat counter and the menus as they are, and
    // so must the repeated victory.
    won->updateLives(0, 0.0f, true);
    won->onVictory();
    bqtest::runFrames(2, 1.0f / 60);
    EXPECT_EQ(counter("victory_count"), 1);
    EXPECT_EQ(counter("defeat_count"), 0);
    EXPECT_EQ(childrenOfKind<BQMenuDefeat>(won->getGUILayer()), 0);
    EXPECT_EQ(childrenOfKind<BQMenuEndGameCampaign>(won->getGUILayer()), 1);

    BQGameplayScene* lost = runGameplayScene(2);
    // More than the 20 lives at the start, so the level is lost at once and the victory on the
    // next line comes too late.
    lost->updateLives(-25, 0.0f, false);
    lost->onVictory();
    bqtest::runFrames(2, 1.0f / 60);
    // Still 1 from the first scene, as the counters are kept in the save and not in the scene.
    EXPECT_EQ(counter("victory_count"), 1);
    EXPECT_EQ(counter("defeat_count"), 1);
    EXPECT_FALSE(BQGameCampaign::getInstance()->isLevelCompleted(2));
    EXPECT_EQ(childrenOfKind<BQMenuEndGameCampaign>(lost->getGUILayer()), 0);
}

TEST_F(BQGameplaySceneGLTest, VictoryIsReportedOnlyAfterResuming)
{
    BQGameplayScene* scene = runGameplayScene(1);
    addObject(scene, "a");
    scene->pauseGame(true, true);
    scene->setLastWaveLaunched();
    // Long enough for five steps if the level were running, and the last wave is already launched,
    // so only the pause holds back both the steps and the victory.
    scene->update(0.1f);
    EXPECT_FALSE(scene->isGameOver());
    EXPECT_EQ(log, (Log{"a.frame", "a.late"})) << "paused: the frame passes run, no fixed step";
    scene->resumeGame(true);
    scene->update(0.02f);
    EXPECT_TRUE(scene->isGameOver());
    EXPECT_TRUE(BQGameCampaign::getInstance()->isLevelCompleted(1));
}

TEST_F(BQGameplaySceneGLTest, AnEscapeWorthMoreThanTheLivesLeftStopsTheCountAtZero)
{
    struct Case {
        int lives;
        int escape;
    };
    // The first two rows would go below zero, 1 - 3 = -2 and 2 - 20 = -18; the last lands exactly
    // on it. All three must end with 0 lives and a lost level.
    for (const Case& row : {Case{1, -3}, Case{2, -20}, Case{3, -3}}) {
        BQGameplayScene* scene = runGameplayScene(1);
        setLives(scene, row.lives);
        scene->updateLives(row.escape, 0.0f, false);
        EXPECT_EQ(scene->getGUILayer()->getLives(), 0) << row.lives << " lives, " << row.escape;
        EXPECT_TRUE(scene->isGameOver()) << row.lives << " lives, " << row.escape;
    }
}

TEST_F(BQGameplaySceneGLTest, ResumingALevelThatHasItsResultDoesNotStartItsStepAgain)
{
    for (const bool won : {false, true}) {
        log.clear();
        BQGameplayScene* scene = runGameplayScene(1);
        addObject(scene, "a");
        if (won) {
            scene->onVictory();
        } else {
            scene->updateLives(-20, 0.0f, false);
        }
        // Pausing and resuming must not switch the loop back on: resumeGame has to respect the
        // result that is already set. The 0.1 s frame that follows would otherwise run five steps.
        scene->pauseGame(true, true);
        scene->resumeGame(true);
        EXPECT_FALSE(scene->isGameRunning()) << (won ? "won" : "lost");
        scene->update(0.1f);
        EXPECT_TRUE(fixedOnly(log).empty()) << (won ? "won" : "lost") << ": no fixed step behind the end menu";
    }
}

TEST_F(BQGameplaySceneGLTest, AnObjectThatPausesTheLevelEndsTheFramesSteps)
{
    BQGameplayScene* scene = runGameplayScene(1);
    StepObject* a = addObject(scene, "a");
    a->onFixed = [scene] { scene->pauseGame(true, false); };
    // Time for two steps. The pause comes inside the first, so the loop has to look at the running
    // state again before each further step.
    scene->update(0.04f);
    EXPECT_EQ(fixedOnly(log), Log{"a"}) << "no second step once paused";
    scene->setLastWaveLaunched();
    scene->update(0.04f);
    EXPECT_FALSE(scene->isGameOver()) << "no victory test while paused";
}

// --- Pause, back key, alerts ---

TEST_F(BQGameplaySceneGLTest, TheBackKeyOpensThenClosesThePauseMenu)
{
    BQGameplayScene* scene = runGameplayScene(1);
    BQLayerGUI* gui = scene->getGUILayer();
    engine::Node* walker = engine::Node::create();
    scene->getEntitiesLayer()->addChild(walker);
    // The walker moves 60 units a second, so any frame that reaches it while the menu is open
    // would show in its position.
    walker->runAction(engine::MoveBy::create(1.0f, Vec2(60, 0)));
    pressBack();
    ASSERT_NE(scene->getPauseMenu(), nullptr);
    EXPECT_EQ(scene->getPauseMenu()->getParent(), gui);
    EXPECT_EQ(scene->getPauseMenu()->getLocalZOrder(), 1);
    EXPECT_FALSE(scene->isGameRunning());
    bqtest::runFrames(10, 1.0f / 60);
    EXPECT_EQ(walker->getPosition(), Vec2(0, 0)) << "the map's descendants are paused";
    // Asked for again while the menu is open, it must add no second menu and must not pause the
    // powers twice; the list of calls at the end holds one pause and one resume.
    scene->showPauseMenu();
    EXPECT_EQ(childrenOfKind<BQGameMenuPause>(gui), 1) << "never two";
    pressBack();
    // The scene lets go of the menu at once and the level runs on, although the node stays in the
    // GUI for a moment longer. The ten frames below, 0.17 s, are enough for it to leave.
    EXPECT_EQ(scene->getPauseMenu(), nullptr);
    EXPECT_EQ(childrenOfKind<BQGameMenuPause>(gui), 1) << "the closing menu stays while the music fades back";
    EXPECT_TRUE(scene->isGameRunning());
    bqtest::runFrames(10, 1.0f / 60);
    EXPECT_EQ(childrenOfKind<BQGameMenuPause>(gui), 0);
    EXPECT_GT(walker->getPositionX(), 0.0f);
    EXPECT_EQ(gui->getPowerController()->getCalls(), (std::vector<std::string>{"pause", "resume"}));
}

TEST_F(BQGameplaySceneGLTest, TheBackKeyClosesAnOpenNotificationTooltipInstead)
{
    BQGameplayScene* scene = runGameplayScene(1);
    auto* tooltip = new BQNotificationTooltipBase();
    tooltip->init();
    tooltip->autorelease();
    scene->addToGUI(tooltip, 0);
    // Adding the tooltip to the GUI only displays it. The scene must also be told about it, since
    // this is what blocks the pause menu and directs the back key to the tooltip.
    scene->setNotificationTooltip(tooltip);
    scene->showPauseMenu();
    EXPECT_EQ(scene->getPauseMenu(), nullptr) << "no pause menu over a tooltip";
    pressBack();
    EXPECT_EQ(scene->getNotificationTooltip(), nullptr);
    EXPECT_EQ(scene->getPauseMenu(), nullptr);
    EXPECT_EQ(childrenOfKind<BQNotificationTooltipBase>(scene->getGUILayer()), 0);
    // With the tooltip gone, the same key opens the pause menu again.
    pressBack();
    EXPECT_NE(scene->getPauseMenu(), nullptr);
}

TEST_F(BQGameplaySceneGLTest, NoPauseMenuOnceTheLevelIsOver)
{
    BQGameplayScene* scene = runGameplayScene(1);
    scene->onVictory();
    pressBack();
    EXPECT_EQ(scene->getPauseMenu(), nullptr);
}

TEST_F(BQGameplaySceneGLTest, TheVersionAlertComesOnTheMainThreadOnce)
{
    BQGameplayScene* scene = runGameplayScene(1);
    std::thread cloud([scene] {
        scene->addVersionAlert();
        scene->addVersionAlert();
    });
    // Joined before any check, so both requests are already made and the result does not depend on
    // timing. The alert itself appears only when the main thread's queue is run.
    cloud.join();
    EXPECT_TRUE(scene->isGameRunning()) << "nothing happens on the calling thread";
    bqtest::runMainThreadQueue();
    BQLayerGUI* gui = scene->getGUILayer();
    EXPECT_EQ(childrenOfKind<BQUIVersionAlert>(gui), 1);
    EXPECT_NE(gui->getChildByName("dialog_version_alert"), nullptr);
    EXPECT_FALSE(scene->isGameRunning());
    // Covers a request made while the alert is already showing, whereas the pair above was queued
    // before any alert existed.
    scene->addVersionAlert();
    bqtest::runMainThreadQueue();
    EXPECT_EQ(childrenOfKind<BQUIVersionAlert>(gui), 1);
}

TEST_F(BQGameplaySceneGLTest, TheCloudAlertIsQueuedForTheMainThreadAndShownAfterATenthOfASecond)
{
    BQGameplayScene* scene = runGameplayScene(1);
    std::thread cloud([scene] { scene->addCloudAlert(); });
    cloud.join();
    EXPECT_TRUE(scene->isGameRunning()) << "the cloud's thread pauses nothing";
    // Running the queue pauses the level at once, while the dialog waits for its delay. The 8
    // frames below are 0.13 s, just past the tenth of a second.
    bqtest::runMainThreadQueue();
    EXPECT_FALSE(scene->isGameRunning());
    EXPECT_EQ(childrenOfKind<BQUIMapCloudLoad>(scene->getGUILayer()), 0);
    bqtest::runFrames(8, 1.0f / 60);
    EXPECT_EQ(childrenOfKind<BQUIMapCloudLoad>(scene->getGUILayer()), 1);
}

// A sound table of one long tone under two names, over the null OpenAL device.
class BQGameplaySceneSoundGLTest : public BQGameplaySceneGLTest {
protected:
    void SetUp() override
    {
        BQGameplaySceneGLTest::SetUp();
        // Needs the sox command on the machine. It writes a mono 16-bit tone of four seconds; if
        // that fails, the assertion ends the set-up and the test body does not run.
        const std::string tone = "sox -q -n -r 22050 -b 16 -c 1 -e signed-integer '" + assetRoot() + "hum.caf' synth 4 sine 220";
        ASSERT_EQ(std::system(tone.c_str()), 0) << tone;
        const engine::ValueMap hum{{"file", Value("hum")}};
        writeAssetPlist("sounds.plist", {{"sounds", Value(engine::ValueMap{{"hum", Value(hum)}, {"loose_life_sound", Value(hum)}})},
                                         {"groups", Value(engine::ValueMap{})},
                                         {"profiles", Value(engine::ValueMap{{"fx", Value(engine::ValueMap{{"max_instances", Value(20)}})}})}});
    }

    void TearDown() override
    {
        BQGameplaySceneGLTest::TearDown();
        // Ended after the base tear-down, so that whatever is torn down there can still reach the
        // audio engine.
        AudioEngine::end();
    }

    // Sends the event an animation sends when it displays a frame, without needing an animation.
    // Only the address of the map is passed on, which is enough because the listeners run before
    // the dispatch returns.
    static void showFrame(const engine::ValueMap& userInfo)
    {
        engine::AnimationFrame::DisplayedEventInfo info;
        info.userInfo = &userInfo;
        engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(
            engine::Animate::FRAME_DISPLAYED_EVENT, &info);
    }
};

TEST_F(BQGameplaySceneSoundGLTest, LostLivesAndAnimationFramesPlayTheirSoundsAndTheEndStopsThem)
{
    BQGameplayScene* scene = runGameplayScene(1);
    scene->updateLives(-1, 0.0f, false);
    EXPECT_EQ(AudioEngineTestAccess::instanceCount(), 1u) << "loose_life_sound";
    // A life gained and a change of zero must both leave the count at one instance, the sound of
    // the first loss.
    scene->updateLives(1, 0.0f, false);
    scene->updateLives(0, 0.0f, false);
    EXPECT_EQ(AudioEngineTestAccess::instanceCount(), 1u) << "only a loss plays it";
    showFrame({{"id", Value("hum")}});
    EXPECT_EQ(AudioEngineTestAccess::instanceCount(), 2u);
    showFrame({{"sound", Value("hum")}});
    EXPECT_EQ(AudioEngineTestAccess::instanceCount(), 2u) << "a frame without an id plays nothing";
    // Forces a defeat with lives left, so both playing instances must stop although no life is
    // lost here.
    scene->updateLives(0, 0.0f, true);
    EXPECT_EQ(AudioEngineTestAccess::instanceCount(), 0u) << "the defeat stops every sound";
}

// The tone also plays as looping music at 0.8.
class BQGameMenuPauseSoundGLTest : public BQGameplaySceneSoundGLTest {
protected:
    void SetUp() override
    {
        BQGameplaySceneSoundGLTest::SetUp();
        const engine::ValueMap hum{{"file", Value("hum")}, {"loop", Value(true)}};
        const engine::ValueMap theme{
            {"file", Value("hum")}, {"loop", Value(true)}, {"volume", Value(0.8f)}, {"profile", Value("music")}};
        const engine::ValueMap profile{{"max_instances", Value(20)}};
        // Replaces the table written by the base set-up but keeps its tone file. The effect and
        // the music share that file; they differ in profile and volume, and both loop, so neither
        // ends by itself during a test.
        writeAssetPlist("sounds.plist",
                        {{"sounds", Value(engine::ValueMap{{"hum", Value(hum)}, {"theme", Value(theme)}})},
                         {"groups", Value(engine::ValueMap{})},
                         {"profiles", Value(engine::ValueMap{{"fx", Value(profile)}, {"music", Value(profile)}})}});
    }

    // The audio engine's volume of the music.
    static float musicVolume() { return AudioEngine::getVolume(BQGameSoundEngineTestAccess::musicID()); }

    static void playTheme()
    {
        BQGameSoundEngine::getInstance()->playSound("theme");
        ASSERT_NE(BQGameSoundEngineTestAccess::musicID(), AudioEngine::INVALID_AUDIO_ID);
    }
};

TEST_F(BQGameMenuPauseSoundGLTest, OpeningFadesTheMusicOutAndPausesEffectsClosingBringsBothBack)
{
    BQGameplayScene* scene = runGameplayScene(1);
    playTheme();
    BQGameSoundEngine* sound = BQGameSoundEngine::getInstance();
    const int effect = sound->playSound("hum");
    ASSERT_NE(effect, AudioEngine::INVALID_AUDIO_ID);
    pressBack();
    // No frame has run since the key press: the effect is paused at once, and only the music is
    // faded.
    EXPECT_EQ(AudioEngineTestAccess::state(effect), static_cast<int>(AudioEngine::AudioInstanceState::PAUSED));
    // Four frames are 0.067 s of the 0.1 s fade, so the volume must lie between the two ends. Four
    // more make 0.13 s, and it must be exactly 0.
    bqtest::runFrames(4, 1.0f / 60);
    EXPECT_GT(sound->getMusicVolume(), 0.0f) << "0.1 s to fade out";
    EXPECT_LT(sound->getMusicVolume(), 0.8f);
    bqtest::runFrames(4, 1.0f / 60);
    EXPECT_EQ(sound->getMusicVolume(), 0.0f);
    EXPECT_EQ(musicVolume(), 0.0f);
    pressBack();
    EXPECT_EQ(scene->getPauseMenu(), nullptr);
    EXPECT_EQ(AudioEngineTestAccess::state(effect), static_cast<int>(AudioEngine::AudioInstanceState::PLAYING));
    bqtest::runFrames(8, 1.0f / 60);
    EXPECT_EQ(sound->getMusicVolume(), 0.8f);
    EXPECT_FLOAT_EQ(musicVolume(), 0.8f);
}

TEST_F(BQGameMenuPauseSoundGLTest, AMenuClosedWhileItsMusicFadesOutBringsTheMusicBack)
{
    runGameplayScene(1);
    playTheme();
    // The fade out would outlast the shorter fade back.
    pressBack();
    pressBack();
    // The two presses follow each other without a frame between them. Twelve frames are 0.2 s,
    // past the end of both fades, so a fade out that was still running would have left the volume
    // at 0.
    bqtest::runFrames(12, 1.0f / 60);
    EXPECT_EQ(BQGameSoundEngine::getInstance()->getMusicVolume(), 0.8f);
    EXPECT_FLOAT_EQ(musicVolume(), 0.8f);
}

TEST_F(BQGameMenuPauseSoundGLTest, TheMenuKeepsMutedMusicSilent)
{
    runGameplayScene(1);
    BQGameSoundEngine* sound = BQGameSoundEngine::getInstance();
    // Muted before the theme starts, so the music is silent from its first moment.
    sound->toggleMusicMute();
    playTheme();
    // The first pass opens the menu and the second closes it. The volume is read after every
    // frame, as a fade that ignored the mute could be heard for a few frames and still end at 0.
    for (int pass = 0; pass < 2; ++pass) {
        pressBack();
        for (int frame = 0; frame < 8; ++frame) {
            bqtest::runFrames(1, 1.0f / 60);
            EXPECT_EQ(musicVolume(), 0.0f) << pass << " " << frame;
        }
    }
    sound->toggleMusicMute();
    EXPECT_FLOAT_EQ(musicVolume(), 0.8f) << "unmuting restores the music's own volume";
}

} // namespace
