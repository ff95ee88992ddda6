#include "game/map/BQMainScreen.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventKeyboard.h"
#include "engine/foundation/EventListenerKeyboard.h"
#include "game/app/BQGameAssets.h"
#include "game/app/BQGameResources.h"
#include "game/app/BQUtils.h"
#include "game/map/BQLoadingLayer.h"
#include "game/map/BQLoadingScene.h"
#include "game/map/BQMainMenuLayer.h"
#include "game/map/BQMainMenuNewsView.h"
#include "game/map/BQMainMenuPrivacyAlert.h"
#include "game/map/BQUIMapAlert.h"
#include "game/map/BQUIVersionAlert.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameSave.h"
#include "game/progress/BQPlatformBridge.h"
#include "game/progress/UserAgeConsent.h"

#include <new>

namespace {

const char* const kVersionAlertName = "dialog_version_alert";

} // namespace

const char* const BQMainScreen::kAssetList = "mainScreenScene.assets.plist";
const char* const BQMainScreen::kAssetGroups[2] = {"splash", "mainMenu"};

BQMainScreen* BQMainScreen::create()
{
    auto* scene = new (std::nothrow) BQMainScreen();
    if (scene == nullptr) return nullptr;
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

bool BQMainScreen::init()
{
    if (!engine::Scene::init()) return false;
    setName("main_screen");
    BQUtils::setCrashReportValue("scene", "main_menu");
    // Listed in the loading queue, so the next loading scene unloads them.
    BQGameResources* resources = BQGameResources::getInstance();
    std::vector<engine::Value>& queue = resources->getLoadQueue();
    queue.clear();
    resources->resetLoadIndex();
    for (const char* group : kAssetGroups) {
        queue.push_back(BQLoadingScene::makeLoadEntry(kAssetList, group, {}, "", ""));
        loadGameAssetsFromFile(kAssetList, group);
        resources->incrementLoadIndex();
    }
    _menu = BQMainMenuLayer::create();
    if (_menu != nullptr) {
        addChild(_menu, 2);
        showMenuOrPrivacyAlert();
    }
    auto* keys = engine::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](engine::EventKeyboard::KeyCode code, engine::Event*) {
        if (code == engine::EventKeyboard::KeyCode::KEY_BACK) onBackKey();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    return true;
}

void BQMainScreen::showMenuOrPrivacyAlert()
{
    const UserAgeConsent* consent = UserAgeConsent::getInstance();
    const bool answered = consent->getUserYear() != -1 &&
                          (consent->isUnderConsentAge() || BQGameSave::getInstance()->getAcceptedPrivacyPolicy());
    if (answered) {
        _menu->playIntro(true);
        return;
    }
    // The dialog shows the menu's buttons when it closes.
    if (BQMainMenuPrivacyAlert* alert = BQMainMenuPrivacyAlert::create()) {
        addChild(alert, 5);
        alert->setMainMenuLayer(_menu);
        _menu->playIntro(false);
    } else {
        _menu->playIntro(true);
    }
}

void BQMainScreen::onBackKey()
{
    if (_menu != nullptr && _menu->getNewsView() != nullptr) {
        _menu->getNewsView()->close();
        return;
    }
    if (_currentAlert != nullptr) {
        _currentAlert->close();
        _currentAlert = nullptr;
        return;
    }
    BQUIMapAlert* alert = BQUIMapAlert::create(
        "ALERT_WANT_QUIT", [] { BQPlatformBridge::getInstance()->quitGame(); }, [this] { setCurrentAlert(nullptr); });
    if (alert == nullptr) return;
    addChild(alert, 4);
    setCurrentAlert(alert);
}

void BQMainScreen::startGame()
{
    // One door only, however often the button is pressed.
    if (_starting) return;
    _starting = true;
    BQGameCampaign* campaign = BQGameCampaign::getInstance();
    BQLoadingLayer* door = nullptr;
    if (campaign->getLevelStatus(0) == 1) {
        campaign->setFirstPlay(true);
        door = BQLoadingLayer::create(BQLoadingScene::kMainScreen, BQLoadingScene::kLevel,
                                      {{"level", engine::Value(0)}, {"openDoor", engine::Value(true)}}, true, true);
    } else {
        door = BQLoadingLayer::create(BQLoadingScene::kMainScreen, BQLoadingScene::kMap,
                                      {{"load_clouds", engine::Value(true)}}, true, true);
    }
    if (door != nullptr) addChild(door, 10);
}

void BQMainScreen::addVersionAlert()
{
    if (getChildByName(kVersionAlertName) != nullptr) return;
    if (BQUIVersionAlert* alert = BQUIVersionAlert::create()) {
        alert->setName(kVersionAlertName);
        addChild(alert, 4);
    }
    if (_menu != nullptr) _menu->disableStartButton();
}
