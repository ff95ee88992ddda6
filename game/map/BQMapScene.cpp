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
#include "game/app/BQTowerMetagameData.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameSave.h"
#include "game/progress/BQPlatformBridge.h"

#include <new>

namespace {

constexpr int kDoorZ = 10;
constexpr int kAlertZ = 20;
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
    _map->pause();
    _uiLayer->setVisible(false);
    if (BQUIMapCloudLoad* alert = BQUIMapCloudLoad::create()) addChild(alert, kAlertZ);
}

void BQMapScene::addVersionAlert()
{
    // Asked from outside the frame (the cloud merge): shown on the main loop.
    retain();
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread([this] {
        if (getChildByName(kVersionAlertName) == nullptr) {
            _map->pause();
            _uiLayer->setVisible(false);
            if (BQUIVersionAlert* alert = BQUIVersionAlert::create()) {
                alert->setName(kVersionAlertName);
                addChild(alert, kAlertZ);
            }
        }
        release();
    });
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
    const BQGameCampaign* campaign = BQGameCampaign::getInstance();
    if (!_loadClouds || campaign->getLevelStatus(1) != BQGameCampaign::kNew) triggerMapStart();
    // Every badge of the interface recomputes itself.
    engine::EventDispatcher* events = getEventDispatcher();
    for (const char* event : {"on_hero_skill_points_change", "on_upgrade_points_change", "refresh_upgrade_points_alert",
                              "on_gems_change", "refresh_shop_alert"}) {
        events->dispatchCustomEvent(event);
    }
}
