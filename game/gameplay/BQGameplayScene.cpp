/*
 * Prepares one level for play and drives its loop. Setup has two phases: init stores the level's
 * settings and registers the listeners, while the layers, lives and hero wait until the entry
 * transition has finished. From then on each frame runs the frame list, as many fixed steps as the
 * gathered time allows, and the late list. Game objects join and leave these lists through the add
 * and remove methods, and _running halts the fixed steps alone. Layer pointers stay null until
 * buildLayers has run, and a set _mapContent marks the level as built.
 */
#include "game/gameplay/BQGameplayScene.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventKeyboard.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/EventListenerKeyboard.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/scene/Animate.h"
#include "engine/scene/Animation.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "game/app/BQArmy.h"
#include "game/app/BQGameDifficulty.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQGamePowerUps.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQLayerBackground.h"
#include "game/gameplay/BQLayerDecals.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQTouchTarget.h"
#include "game/gameplay/PanZoomLayer.h"
#include "game/gui/BQGameTutorial.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQLayerIngameGUI.h"
#include "game/gui/BQLayerTop.h"
#include "game/gui/BQNotificationController.h"
#include "game/map/BQComicIntro.h"
#include "game/map/BQLoadingLayer.h"
#include "game/map/BQUIMapCloudLoad.h"
#include "game/map/BQUIVersionAlert.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameSave.h"

#include <algorithm>
#include <new>

using engine::Vec2;

namespace {

constexpr int kBlitzTacticsUpgrade = 0;
constexpr float kFourByThree = 1.3333334f;
constexpr float kZoomRange = 1.3f;
// The scene's children stack by z: camera 0, interface 6, comic 10, doors 120. The doors therefore
// cover the comic, and the comic covers the interface.
constexpr int kArrivalDoorZ = 120;
constexpr int kComicZ = 10;
const char* const kComicsSettingsFile = "comics_settings.plist";

} // namespace

// The scene is deleted directly when init fails, because it has not been autoreleased yet. On
// success the caller gets an autoreleased scene and must retain it or hand it to something that
// does.
BQGameplayScene* BQGameplayScene::create(int level, bool withLoadingLayer)
{
    auto* scene = new (std::nothrow) BQGameplayScene();
    if (scene == nullptr) return nullptr;
    if (!scene->init(level, withLoadingLayer)) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

BQGameplayScene::BQGameplayScene()
{
    cloudAlertAllowed = true;
    // The last level's buttons went with its scene.
    BQNotificationController::getInstance()->clearButtons();
}

BQGameplayScene::~BQGameplayScene()
{
    if (_snowParticles != nullptr) _snowParticles->release();
    // The entity layer hangs below this scene, and the base destructor that lets the children go
    // runs after this body, so the pointer is still usable here. It is null when the level was
    // never built.
    if (_entities != nullptr) _entities->setScreenAwake(false);
    BQTouchTarget::getInstance()->reset();
    // The buttons were nodes of this level: no pointer to them outlives it.
    BQNotificationController::getInstance()->clearButtons();
}

bool BQGameplayScene::init(int level, bool withLoadingLayer)
{
    if (!engine::Scene::init()) return false;
    setName("gameplay_scene");
    BQUtils::setCrashReportValue("scene", "level");
    BQUtils::setCrashReportValue("current_level", BQUtils::toString(level));
    BQUtils::setCrashReportValue("current_hero", BQGameHeroes::getInstance()->getSelectedHeroUnitName());
    BQUtils::setCrashReportValue("current_gamemode", BQUtils::toString(BQGameProgress::getInstance()->getGameMode()));
    BQUtils::setCrashReportValue("current_difficulty",
                                 BQUtils::toString(BQGameDifficulty::getInstance()->getDifficulty()));
    BQGamePowerUps::getInstance()->setCrashReportValues();
    BQTowerMetagameData::getInstance()->setCrashReportValues();
    // Emptied so that a crash report from this level cannot carry a quick menu action of an
    // earlier one.
    for (const char* key : {"last_quickmenu_action_tower", "last_quickmenu_action_key", "last_quickmenu_action_type"}) {
        BQUtils::setCrashReportValue(key, "");
    }
    BQGameTutorial::getInstance()->reset();
    BQGameSettings::getInstance()->resetTowerSettings();

    _level = level;
    // Set long before anything moves: the fixed steps also need update, which is scheduled only
    // once the layers exist.
    _running = true;
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    // With 1.0 an early call pays one gold for each second left on the countdown.
    _earlyCallGoldMultiplier =
        upgrades->isUpgradeActive(kBlitzTacticsUpgrade) ? upgrades->getBlitzTacticsGoldRewardMultiplier() : 1.0f;
    // The doors the loading scene shut open over the arriving level.
    _introAllowed = withLoadingLayer && BQGameProgress::getInstance()->getGameMode() == 0;
    if (withLoadingLayer) {
        if (BQLoadingLayer* door = BQLoadingLayer::create(0, 0, {}, false, true)) addChild(door, kArrivalDoorZ);
    }

    auto* keys = engine::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](engine::EventKeyboard::KeyCode code, engine::Event*) {
        if (code == engine::EventKeyboard::KeyCode::KEY_BACK) onBackKey();
    };
    // The listener is bound to this node and is removed with it, so the captured this does not
    // outlive the scene. The same holds for the frame listener below.
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    auto* frames = engine::EventListenerCustom::create(engine::Animate::FRAME_DISPLAYED_EVENT,
                                                       [this](engine::EventCustom* event) {
                                                           onAnimationFrame(event->getUserData());
                                                       });
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(frames, this);
    return true;
}

// --- Entering ---

void BQGameplayScene::onEnterTransitionDidFinish()
{
    BQScene::onEnterTransitionDidFinish();
    // The callback can come again when the scene returns to the front; the level must not be built
    // a second time.
    if (_mapContent != nullptr) return;
    // Either alert takes the place of the level: nothing is built and update is not scheduled.
    // With both flags set only the version alert shows.
    if (showVersionAlertOnEnter) {
        if (BQUIVersionAlert* alert = BQUIVersionAlert::create()) addChild(alert);
        return;
    }
    if (showCloudLoadOnEnter) {
        if (BQUIMapCloudLoad* alert = BQUIMapCloudLoad::create()) addChild(alert);
        return;
    }
    buildLayers();
    const bool comicShown = addIntroComic();
    // This only registers update. The first call comes from the scheduler after this method has
    // returned, so lives, wave state and hero are in place before the first step.
    scheduleUpdate();

    const int mode = BQGameProgress::getInstance()->getGameMode();
    // updateLives takes a change, not a total. Mode 0 adds 20 and modes 1 and 2 add a single life;
    // any other mode adds none here.
    if (mode == 0) {
        updateLives(20, 0.0f, false);
    } else if (mode == 1 || mode == 2) {
        updateLives(1, 0.0f, false);
    }
    // While this is false the fixed step does not test for victory; otherwise the empty field
    // before the first wave would count as won.
    _lastWaveLaunched = false;
    refreshWaveCounter();
    // A level that did not load stays without entities.
    if (_entities->isLevelLoaded()) {
        _entities->spawnHero(BQGameHeroes::getInstance()->getSelectedHeroUnitName(), BQArmy::kPlayer);
    }
    _entities->playPreBattleMusic();
    if (_tutorialLevel) {
        BQGameTutorial::getInstance()->prepareLevel();
        if (!BQGameSave::getInstance()->getUnlockTowerShowed() && _ingameGUI != nullptr) _ingameGUI->setWaveFlagsInvisible();
    }
    // Without an intro comic the level starts at once, unless its intro cutscene starts it; the comic starts
    // it when it ends.
    if (!_introCutscene && !comicShown) startLevel();
    // Sent even when a comic or cutscene still holds startLevel back, so the entities may hear of
    // the start well before the wave flags show.
    _entities->sendLevelStart();
    BQGameSave::getInstance()->requestCloudLoad();
}

bool BQGameplayScene::addIntroComic()
{
    const engine::ValueMap comics = engine::FileUtils::getInstance()->getValueMapFromFile(kComicsSettingsFile);
    const engine::Value& entry = BQUtils::getValue(comics, "level" + BQUtils::toString(_level));
    // Copied into the member because comics is local to this call. It is filled before the intro
    // is decided on, so getComicSettings also answers for levels that show no intro.
    _comicSettings = entry.getType() == engine::Value::Type::MAP ? entry.asValueMap() : engine::ValueMap();
    const engine::Value& intro = BQUtils::getValue(_comicSettings, "intro");
    if (!_introAllowed || intro.getType() != engine::Value::Type::MAP) return false;
    BQComicIntro* comic = BQComicIntro::create(intro.asValueMap());
    // True may be returned only with a comic really on the scene: the caller then leaves
    // startLevel to the comic's end, and without one the level would never start.
    if (comic == nullptr) return false;
    addChild(comic, kComicZ);
    return true;
}

void BQGameplayScene::buildLayers()
{
    _mapContent = engine::Layer::create();
    _mapContent->setAnchorPoint(Vec2(0.0f, 0.0f));
    // Puts map point (512, 384), the middle of a 1024 x 768 map, on the camera layer's origin. The
    // pan bounds below describe the same rectangle, so the two must change together.
    _mapContent->setPosition(Vec2(-512.0f, -384.0f));
    _background = BQLayerBackground::create();
    _mapContent->addChild(_background, 1);
    _decals = BQLayerDecals::create();
    _mapContent->addChild(_decals, 2);
    _ingameGUI = BQLayerIngameGUI::create();
    // Drawing follows z, not the order of adding: background 1, decals 2, entities 3, top 4,
    // in-game interface 5. The entity layer is added last and still draws below the top layer.
    _mapContent->addChild(_ingameGUI, 5);
    _top = BQLayerTop::create();
    _mapContent->addChild(_top, 4);
    _gui = BQLayerGUI::create();
    _gui->createPowerController();
    // A child of the scene and not of the map content, so it neither pans nor zooms with the
    // camera.
    addChild(_gui, 6);

    // Screens narrower than 4:3 start zoomed in, so the whole map width still fills them.
    const float aspect = BQUtils::getFrameAspectRatio();
    // At an aspect of 1.25 the scale is 1.3333 / 1.25 = 1.0667 and the zoom limit 1.3867; at
    // 1.7778 they are 1.0 and 1.3.
    const float minScale = aspect < kFourByThree ? kFourByThree / aspect : 1.0f;
    _camera = PanZoomLayer::create();
    addChild(_camera);
    _camera->setScale(minScale);
    _camera->setMaxScale(minScale * kZoomRange);
    _camera->setMinScale(minScale);
    _camera->setPanBounds(engine::Rect(-512.0f, -384.0f, 1024.0f, 768.0f));

    // The member is set before loadLevel, with the other layers and the camera already in place,
    // so whatever loading asks of the scene can reach them. The layer joins the map only
    // afterwards.
    _entities = BQLayerEntities::create();
    _entities->loadLevel(_level);
    if (_entities->isLevelLoaded()) prepareFirstUses();
    _mapContent->addChild(_entities, 3);
    _camera->addChild(_mapContent, 0);
    _camera->setPositionClamped(_camera->getPosition());
}

void BQGameplayScene::startLevel()
{
    // On this path no wave flags are shown from here. A tutorial level already viewed starts like
    // any other.
    if (_tutorialLevel && !BQGameSave::getInstance()->isTutorialViewed()) {
        BQGameTutorial::getInstance()->startTutorial();
        // The delayed callbacks run as actions of the scene, so they end with it and their
        // captured this stays valid.
        runAction(BQUtils::delayedCallback([this] {
            if (_gui != nullptr) _gui->showHud();
        }, 1.0f));
        runAction(BQUtils::delayedCallback([this] { showPauseButton(); }, 1.0f));
        return;
    }
    // The first wave waits for its flag (or a script): the flags show without a countdown. A first wave with
    // no units (all left out at load) has no flag to call it: it would never come, and the level never end.
    runAction(BQUtils::delayedCallback([this] {
        showWaveFlags(0.0f);
        if (isFirstWaveWithoutUnits()) {
            engine::log("BQGameplayScene: the first wave has no units to call; it starts at once");
            startNextWave();
        }
    }, 0.5f));
    runAction(BQUtils::delayedCallback([this] { showGUI(); }, 0.5f));
}

bool BQGameplayScene::isFirstWaveWithoutUnits() const
{
    // No wave manager, path or wave gives false, not true: the loop below would find no units on
    // zero paths, and startLevel would launch a wave that does not exist.
    if (_entities == nullptr || _entities->getWaveManager() == nullptr || _entities->getPathCount() == 0) return false;
    if (_entities->getCurrentWaveNumber() != 0 || _entities->getWaveManager()->getWaveCount() == 0) return false;
    for (int path = 0; path < _entities->getPathCount(); ++path) {
        if (!_entities->getWaveSpawnInfo(path).empty()) return false;
    }
    return true;
}

// --- The loop ---

void BQGameplayScene::update(float dt)
{
    preStepUpdate(dt);
    fixedStepUpdate(dt);
    postStepUpdate(dt);
}

void BQGameplayScene::stepObjects(const engine::Vector<BQGameObject*>& list, float dt,
                                  void (BQGameObject::*step)(float))
{
    // A copy: objects may join or leave the list while it is walked; one that left is skipped, not freed.
    const engine::Vector<BQGameObject*> copy = list;
    for (BQGameObject* object : copy) {
        if (object->isInScene()) (object->*step)(dt);
    }
}

void BQGameplayScene::preStepUpdate(float dt)
{
    stepObjects(_frameObjects, dt, &BQGameObject::frameUpdate);
}

void BQGameplayScene::fixedStepUpdate(float dt)
{
    // Time is not gathered while the game is stopped, so resuming does not replay the pause.
    if (!_running) return;
    _accumulator += dt;
    // The comparison is strict, and the remainder carries over to the next frame. From an empty
    // accumulator a frame of 0.05 s makes two steps, not three: 0.05, 0.033333, then 0.016666,
    // which is below the step of 0.016667.
    if (!(_accumulator > kFixedStep)) return;
    int steps = 0;
    // An object may pause or end the level inside a step: the steps stop there, keeping the remainder.
    while (_running) {
        // Tested before each step, so when the last enemy falls in a frame's final step, victory
        // waits for the next step that comes due.
        if (_lastWaveLaunched && (_entities == nullptr || !_entities->hasEnemiesLeft())) {
            onVictory();
            return;
        }
        stepObjects(_priorityFixedObjects, kFixedStep, &BQGameObject::fixedUpdate);
        stepObjects(_fixedObjects, kFixedStep, &BQGameObject::fixedUpdate);
        // Goes last, so the entity layer works on the state both lists have left in this step.
        if (_entities != nullptr) _entities->fixedUpdate(kFixedStep);
        _accumulator -= kFixedStep;
        ++steps;
        // Goes back to the _running test, so a pause made inside this step stops the catch-up even
        // with time left over.
        if (_accumulator > kFixedStep) continue;
        if (steps >= 3) engine::log("\nCritical physics updates count: %i", steps);
        return;
    }
}

void BQGameplayScene::postStepUpdate(float dt)
{
    stepObjects(_lateObjects, dt, &BQGameObject::lateUpdate);
    if (_entities != nullptr) _entities->frameUpdate(dt);
}

// --- Update lists ---

void BQGameplayScene::addFrameUpdateObject(BQGameObject* object)
{
    // Duplicates are not looked for: an object added twice is stepped twice in each pass.
    _frameObjects.pushBack(object);
}

void BQGameplayScene::removeFrameUpdateObject(BQGameObject* object)
{
    _frameObjects.eraseObject(object);
}

void BQGameplayScene::addFixedUpdateObject(BQGameObject* object)
{
    // Any priority but 0 counts, negative ones too: an object at -1 is stepped before those at 0.
    if (object->getUpdatePriority() == 0) {
        _fixedObjects.pushBack(object);
        return;
    }
    _priorityFixedObjects.pushBack(object);
    // Objects of equal priority keep the order in which they joined: adding a 5 to 5, 1 gives 5,
    // 5, 1 with the newcomer second. A priority changed later moves nothing until the next such
    // addition sorts again.
    std::stable_sort(_priorityFixedObjects.begin(), _priorityFixedObjects.end(),
                     [](BQGameObject* a, BQGameObject* b) { return a->getUpdatePriority() > b->getUpdatePriority(); });
}

// The priority may have changed since the object joined: it leaves whichever list holds it.
void BQGameplayScene::removeFixedUpdateObject(BQGameObject* object)
{
    // For an object that joined at 0 and now has 3, the priority list is tried first and does not
    // hold it, so it is taken from the plain list. Left there, it would stay retained and stepped.
    engine::Vector<BQGameObject*>& chosen = object->getUpdatePriority() == 0 ? _fixedObjects : _priorityFixedObjects;
    engine::Vector<BQGameObject*>& other = &chosen == &_fixedObjects ? _priorityFixedObjects : _fixedObjects;
    if (chosen.contains(object)) {
        chosen.eraseObject(object);
    } else {
        other.eraseObject(object);
    }
}

void BQGameplayScene::addLateUpdateObject(BQGameObject* object)
{
    _lateObjects.pushBack(object);
}

void BQGameplayScene::removeLateUpdateObject(BQGameObject* object)
{
    _lateObjects.eraseObject(object);
}

// Frame animations name their sounds in the frames' user information.
void BQGameplayScene::onAnimationFrame(void* userData)
{
    // The cast is unchecked, so whoever sends this event must pass a DisplayedEventInfo or null.
    const auto* info = static_cast<const engine::AnimationFrame::DisplayedEventInfo*>(userData);
    if (info == nullptr || info->userInfo == nullptr) return;
    const engine::Value& id = BQUtils::getValue(*info->userInfo, "id");
    // A frame whose information has no "id" plays nothing.
    if (id.getType() == engine::Value::Type::NONE) return;
    BQGameSoundEngine::getInstance()->playSound(id.asString());
}
