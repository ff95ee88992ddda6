#include "game/map/BQMapScene.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventKeyboard.h"
#include "engine/foundation/EventListenerKeyboard.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gui/BQGameConfirm.h"
#include "game/map/BQLoadingLayer.h"
#include "game/map/BQLoadingScene.h"
#include "game/map/BQMapFlagsLayer.h"
#include "game/map/BQMapUILayer.h"
#include "game/map/BQUIMapAlert.h"
#include "game/map/BQUIMapCloudLoad.h"
#include "game/map/BQUIMapHUD.h"
#include "game/map/BQUIMapMenu.h"
#include "game/map/BQUIMapStageBriefing.h"
#include "game/map/BQUIUtils.h"
#include "game/map/BQUIVersionAlert.h"
#include "game/map/SWCoverLayer.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQTowerMetagameData.h"
#include "game/progress/BQGameAchievements.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameSave.h"
#include "game/progress/BQPlatformBridge.h"

#include <new>

namespace {

constexpr int kDoorZ = 10;
constexpr int kQuitQuestionZ = 4;
constexpr int kBriefingZ = 4;
// The rating question's text size (the confirm dialog's kind 18).
constexpr float kRatingDialogFontSize = 18.0f;
const char* const kVersionAlertName = "dialog_version_alert";

} // namespace

BQMapScene* BQMapScene::create(bool loadClouds)
{
    auto* scene = new (std::nothrow) BQMapScene();
    if (scene == nullptr) return nullptr;
    if (!scene->init(loadClouds)) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

BQMapScene* BQMapScene::getRunning()
{
    return dynamic_cast<BQMapScene*>(engine::Director::getInstance()->getRunningScene());
}

bool BQMapScene::init(bool loadClouds)
{
    if (!engine::Scene::init()) return false;
    setName("map_scene");
    BQUtils::setCrashReportValue("scene", "map");
    _loadClouds = loadClouds;
    _map = engine::Node::create();
    _map->setName("map");
    addChild(_map, 0);
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    if (engine::Sprite* background = engine::Sprite::createWithSpriteFrameName("map_background.png")) {
        background->setPosition(engine::Vec2(window.width / 2.0f, window.height / 2.0f));
        _map->addChild(background, -1);
    }
    _uiLayer = BQMapUILayer::create();
    if (_uiLayer == nullptr) return false;
    addChild(_uiLayer, 5);
    // The rows and the plate come in when the map hands the player control.
    _uiLayer->hideButtonsInstantly();
    _uiLayer->hideHudInstantly();
    // The doors the loading scene shut open over the map.
    if (BQLoadingLayer* door = BQLoadingLayer::create(BQLoadingScene::kNone, BQLoadingScene::kNone, {}, false, true)) {
        addChild(door, kDoorZ);
    }
    auto* keys = engine::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](engine::EventKeyboard::KeyCode code, engine::Event*) {
        if (code == engine::EventKeyboard::KeyCode::KEY_BACK) onBackKey();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    checkCampaignAchievements();
    return true;
}

void BQMapScene::onBackKey()
{
    if (_currentAlert != nullptr) {
        _currentAlert->close();
        _currentAlert = nullptr;
        return;
    }
    if (auto* briefing = dynamic_cast<BQUIMapStageBriefing*>(_currentMenu)) {
        briefing->hide();
        return;
    }
    if (auto* menu = dynamic_cast<BQUIMapMenu*>(_currentMenu)) {
        menu->hide();
        return;
    }
    BQUIMapAlert* alert = BQUIMapAlert::create(
        "ALERT_WANT_QUIT", [] { BQPlatformBridge::getInstance()->quitGame(); }, [this] { setCurrentAlert(nullptr); });
    if (alert == nullptr) return;
    addChildToUILayer(alert, kQuitQuestionZ);
    setCurrentAlert(alert);
}

void BQMapScene::addChildToUILayer(engine::Node* node, int zOrder)
{
    if (node != nullptr) _uiLayer->addChild(node, zOrder);
}

BQGameObject* BQMapScene::getMapObjectByName(const std::string& name) const
{
    return dynamic_cast<BQGameObject*>(_map->getChildByName(name));
}

void BQMapScene::addFlagForLevel(int level)
{
    if (_flagsLayer != nullptr) _flagsLayer->addFlag(BQGameCampaign::getInstance()->getLevelFlagConfig(level));
}

void BQMapScene::unlockMapRoad(int roadIndex, int level)
{
    if (_flagsLayer != nullptr) _flagsLayer->unlockMapRoad(roadIndex, level);
}

void BQMapScene::addTouchCover()
{
    if (_touchCover != nullptr) return;
    _touchCover = SWCoverLayer::create(nullptr);
    if (_touchCover == nullptr) return;
    _touchCover->setPosition(engine::Vec2(0.0f, 0.0f));
    _touchCover->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
    _touchCover->setOpacity(0);
    addChild(_touchCover, 1);
}

void BQMapScene::enableTouchWithDelay(float seconds)
{
    runAction(BQUtils::delayedCallback(
        [this] {
            if (_touchCover == nullptr) return;
            _touchCover->removeFromParentAndCleanup(true);
            _touchCover = nullptr;
        },
        seconds));
}

BQUIMapHUD* BQMapScene::getHud() const
{
    return _uiLayer->getHud();
}

void BQMapScene::showMapInterface()
{
    _uiLayer->showButtons();
    _uiLayer->showHud();
}

void BQMapScene::hideMapInterface()
{
    _uiLayer->hideButtons();
    _uiLayer->hideHud();
}

void BQMapScene::refreshHudStars()
{
    _uiLayer->refreshHudStars();
}

void BQMapScene::hideUpgradesButtonAlert()
{
    _uiLayer->hideUpgradesAlert();
}

void BQMapScene::hideHeroButtonAlert()
{
    _uiLayer->hideHeroesAlert();
}

void BQMapScene::openStageBriefing(int level)
{
    BQUIMapStageBriefing* briefing = BQUIMapStageBriefing::create(level);
    if (briefing == nullptr) {
        engine::log("ERROR: BQMapScene: no briefing for level %d", level);
        return;
    }
    setCurrentMenu(briefing);
    addChildToUILayer(briefing, kBriefingZ);
    setMenuOpen(true);
    hideMapInterface();
}

void BQMapScene::askForUserRating()
{
    BQGameSave* save = BQGameSave::getInstance();
    save->setAskForRatingPending(false);
    if (!BQUtils::isOSOlderThan10_3()) {
        BQUtils::requestStoreReview();
        save->scheduleAskForRating();
        return;
    }
    BQGameConfirm* confirm = BQGameConfirm::create(
        this, "ASK_FOR_USER_RATING", kRatingDialogFontSize,
        [] {
            BQUtils::requestStoreReview();
            BQGameSave::getInstance()->setHasRatedGame(true);
            BQGameSave::getInstance()->save();
        },
        [] { BQGameSave::getInstance()->scheduleAskForRating(); }, "INGAME_OPTIONS_YES", "LATER");
    if (confirm != nullptr) _uiLayer->addChild(confirm);
}

void BQMapScene::triggerMapStart()
{
    addTouchCover();
    _uiLayer->hideButtonsInstantly();
    _uiLayer->hideHudInstantly();
    _flagsLayer = BQMapFlagsLayer::create();
    if (_flagsLayer == nullptr) return;
    // The map is running: the layer's entry, with the integrity check and every flag, runs in this call.
    _map->addChild(_flagsLayer, 1);
    BQGameCampaign* campaign = BQGameCampaign::getInstance();
    const int result = campaign->getLevelToAnimate();
    const std::vector<int> pending = campaign->getPendingLevels();
    if (campaign->isLevelCompleted(0)) campaign->setFirstPlay(false);
    // The view is not moved yet: the map is one screen until it can pan and zoom.
    if (result != -1 && !campaign->isFirstPlay()) return;
    if (!pending.empty() && !campaign->isFirstPlay()) {
        if (_loadClouds) {
            runAction(engine::Sequence::create(
                engine::DelayTime::create(1.0f), engine::CallFunc::create([this] { enableTouchWithDelay(0.5f); }),
                engine::CallFunc::create([this] { showMapInterface(); }), nullptr));
        } else {
            showMapInterface();
            enableTouchWithDelay(0.5f);
        }
        return;
    }
    if (campaign->isFirstPlay()) {
        campaign->setFirstPlay(false);
        // The hand points at the first flag, or at the next one once the first's win has played.
        const int target = result != -1 ? 1 : 0;
        runAction(BQUtils::delayedCallback([this, target] { showStartHand(target); }, result != -1 ? 11.65f : 1.65f));
        return;
    }
    enableTouchWithDelay(0.5f);
    if (_loadClouds) {
        runAction(BQUtils::delayedCallback([this] { showMapInterface(); }, 1.0f));
    } else {
        showMapInterface();
    }
}

void BQMapScene::addCloudAlert()
{
    // The cloud bridge may call from its own thread: the notice is shown on the main loop.
    retain();
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread([this] {
        showAlert(BQUIMapCloudLoad::create());
        release();
    });
}

void BQMapScene::addVersionAlert()
{
    // Asked from outside the frame (the cloud merge): shown on the main loop, once.
    retain();
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread([this] {
        if (_uiLayer->getChildByName(kVersionAlertName) == nullptr) {
            if (BQUIVersionAlert* alert = BQUIVersionAlert::create()) {
                alert->setName(kVersionAlertName);
                showAlert(alert);
            }
        }
        release();
    });
}

void BQMapScene::showAlert(engine::Node* alert)
{
    if (alert == nullptr) return;
    _map->pause();
    setMenuOpen(true);
    _uiLayer->hideButtonsInstantly();
    _uiLayer->hideHudInstantly();
    _uiLayer->addChild(alert, 0);
}

void BQMapScene::showStartHand(int level)
{
    const engine::ValueMap flag = BQGameCampaign::getInstance()->getLevelFlagConfig(level);
    const engine::Value& position = BQUtils::getValue(flag, "position");
    if (position.getType() != engine::Value::Type::MAP) {
        engine::log("ERROR: BQMapScene: level %d's flag has no \"position\"; no start hand", level);
        return;
    }
    const engine::Vec2 point(BQUtils::getValue(position.asValueMap(), "x").asFloat(),
                             BQUtils::getValue(position.asValueMap(), "y").asFloat());
    _hand = BQGameObject::create();
    if (_hand != nullptr) {
        _hand->loadAnimations("mapFlag_hand_animations.plist");
        _hand->setPosition(point + engine::Vec2(0.0f, 100.0f));
        _hand->setOpacity(0);
        _hand->setAnimationFrame("run", 0);
        _map->addChild(_hand);
        auto* loop = engine::CallFunc::create([this] {
            engine::ActionInterval* run = _hand->createAnimate("run");
            if (run != nullptr) _hand->runAction(engine::RepeatForever::create(run));
        });
        _hand->runAction(engine::Sequence::createWithTwoActions(engine::FadeIn::create(0.3f), loop));
    }
    _startCircle = engine::Sprite::createWithSpriteFrameName("map_starthere_circle.png");
    if (_startCircle != nullptr) {
        _startCircle->setPosition(point);
        _map->addChild(_startCircle);
        _startCircle->runAction(engine::RepeatForever::create(engine::Sequence::createWithTwoActions(
            engine::ScaleTo::create(0.33f, 1.09f), engine::ScaleTo::create(0.33f, 1.0f))));
    }
}

void BQMapScene::checkCampaignAchievements()
{
    BQGameCampaign* campaign = BQGameCampaign::getInstance();
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    const std::pair<bool, int> hits[] = {
        {campaign->isLevelCompleted(1), 25},
        {campaign->isLevelCompleted(6), 36},
        {campaign->isLevelCompleted(11), 45},
        {campaign->isLevelCompleted(16), 54},
        {campaign->isLevelCompleted(31), 74},
        {campaign->areLevelsCompleted(1, 6, true), 35},
        {campaign->areLevelsCompleted(2, 11, true), 44},
        {campaign->areLevelsCompleted(12, 16, true), 53},
        {campaign->areLevelsHeroicCompleted(1, 16), 11},
        {campaign->areLevelsIronCompleted(1, 16), 12},
        {heroes->getLevel(2) >= 10, 2},
        {heroes->getLevel(1) >= 10, 1},
        {heroes->getLevel(0) >= 10, 0},
    };
    // Earned before this map was made (a level won, a hero grown): caught up without banners.
    for (const auto& [hit, index] : hits) {
        if (hit) BQGameAchievements::getInstance()->earn(index, false);
    }
}

void BQMapScene::onEnterTransitionDidFinish()
{
    BQScene::onEnterTransitionDidFinish();
    if (showVersionAlertOnEnter) {
        showVersionAlertOnEnter = false;
        showCloudLoadOnEnter = false;
        addVersionAlert();
        return;
    }
    if (showCloudLoadOnEnter) {
        showCloudLoadOnEnter = false;
        addCloudAlert();
        return;
    }
    // Back from a heroic or iron level: the player's own towers and tower levels return.
    BQGameProgress* progress = BQGameProgress::getInstance();
    if (progress->getGameMode() != 0) {
        progress->restoreTowerLevels();
        BQTowerMetagameData::getInstance()->restoreSelection();
        progress->setGameMode(0);
    }
    BQGameSave::getInstance()->requestCloudLoad();
    BQGameSoundEngine::getInstance()->playSound("map_scene_music");
    const BQGameCampaign* campaign = BQGameCampaign::getInstance();
    if (!_loadClouds || campaign->getLevelStatus(1) != BQGameCampaign::kNew) triggerMapStart();
    // Every badge of the interface recomputes itself.
    engine::EventDispatcher* events = getEventDispatcher();
    for (const char* event : {"on_hero_skill_points_change", "on_upgrade_points_change", "refresh_upgrade_points_alert",
                              "on_gems_change", "refresh_shop_alert"}) {
        events->dispatchCustomEvent(event);
    }
}
