#include "game/map/BQMainScreen.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventKeyboard.h"
#include "engine/foundation/EventListenerKeyboard.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQGameAssets.h"
#include "game/app/BQGameResources.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQExoSkeletonNode.h"
#include "game/gameplay/BQGameObject.h"
#include "game/map/BQLoadingLayer.h"
#include "game/map/BQLoadingScene.h"
#include "game/map/BQMainMenuLayer.h"
#include "game/map/BQMainMenuNewsView.h"
#include "game/map/BQMainMenuPrivacyAlert.h"
#include "game/map/BQUIMapAlert.h"
#include "game/map/BQUIVersionAlert.h"
#include "game/progress/BQBridgeGameServices.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameSave.h"
#include "game/progress/BQPlatformBridge.h"
#include "game/progress/UserAgeConsent.h"

#include <new>

namespace {

const char* const kVersionAlertName = "dialog_version_alert";
// The asset list and the groups of it that the title loads (and lists in the loading queue): the logo's, then
// the menu's.
const char* const kAssetList = "mainScreenScene.assets.plist";
const char* const kAssetGroups[2] = {"splash", "mainMenu"};

} // namespace

BQMainScreen* BQMainScreen::create()
{
    return createReadingTheSaveAfterFirstFrame(nullptr);
}

BQMainScreen* BQMainScreen::createReadingTheSaveAfterFirstFrame(std::function<void()> saveRead)
{
    auto* scene = new (std::nothrow) BQMainScreen();
    if (scene == nullptr) return nullptr;
    scene->_readSaveAfterFirstFrame = static_cast<bool>(saveRead);
    scene->_saveRead = std::move(saveRead);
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
    BQUtils::setCrashReportValue("scene", "splash");
    if (!_readSaveAfterFirstFrame) signInAndReadSave();
    loadAssets();
    playSplash();
    auto* keys = engine::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](engine::EventKeyboard::KeyCode code, engine::Event*) {
        if (code == engine::EventKeyboard::KeyCode::KEY_BACK) onBackKey();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    return true;
}

void BQMainScreen::signInAndReadSave()
{
    // The quiet sign-in starts before the save is read; its answer comes on a later turn.
    BQBridgeGameServices::getInstance()->authenticate();
    BQGameSave::getInstance()->load();
}

void BQMainScreen::loadAssets()
{
    // Listed in the loading queue, so the next loading scene unloads them.
    BQGameResources* resources = BQGameResources::getInstance();
    std::vector<engine::Value>& queue = resources->getLoadQueue();
    queue.clear();
    resources->resetLoadIndex();
    for (const char* group : kAssetGroups) queue.push_back(BQLoadingScene::makeLoadEntry(kAssetList, group, {}, "", ""));
    // Only the logo's pictures and animation before the first frame. Its sounds (the first plays 0.15 s in, and
    // preloading starts the audio device) and the menu's group load in the first update after it. A read-ahead of
    // the menu's sheets would only be taken over by that load, so none is made.
    engine::ValueMap logo = readGameAssetsFile(kAssetList, kAssetGroups[0]);
    engine::ValueMap sounds;
    if (const auto found = logo.find("sounds"); found != logo.end()) {
        sounds.emplace(found->first, found->second);
        logo.erase(found);
    }
    loadGameAssets(logo);
    resources->incrementLoadIndex();
    runAction(engine::CallFunc::create([this, sounds] {
        if (_readSaveAfterFirstFrame) {
            signInAndReadSave();
            const std::function<void()> saveRead = std::move(_saveRead);
            saveRead();
        }
        loadGameAssets(sounds);
        loadMainMenuAssets();
    }));
}

void BQMainScreen::loadMainMenuAssets()
{
    if (_mainMenuLoaded) return;
    _mainMenuLoaded = true;
    loadGameAssetsFromFile(kAssetList, kAssetGroups[1]);
    BQGameResources::getInstance()->incrementLoadIndex();
}

void BQMainScreen::playSplash()
{
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    _splashNode = engine::Sprite::create();
    _splashNode->setPosition(window.width / 2.0f, window.height / 2.0f);
    _splashNode->setCascadeOpacityEnabled(true);
    if (BQGameObject* logo = BQGameObject::create()) {
        logo->createExoSkeleton("animation_splash");
        logo->runAction(engine::Sequence::create(
            engine::DelayTime::create(kSplashSoundDelay),
            engine::CallFunc::create([] { BQGameSoundEngine::getInstance()->playSound("splash"); }), nullptr));
        if (engine::ActionInterval* animate = logo->createAnimate("stonelogo")) logo->runAction(animate);
        _splashNode->addChild(logo);
        // The opaque square hides the figure on the first frame, so the figure is drawn from the second on: the
        // first frame then needs the square's program only, not the sprite's too.
        if (engine::Node* figure = logo->getExoSkeletonNode()) {
            figure->setVisible(false);
            figure->runAction(engine::Show::create());
        }
        // A black square over the logo hides it at first and again at the end.
        engine::LayerColor* black = engine::LayerColor::create(engine::RGBAByteColor(0, 0, 0, 255), 400.0f, 400.0f);
        black->setPosition(-200.0f, -200.0f);
        logo->addChild(black);
        black->runAction(engine::Sequence::create(
            engine::FadeOut::create(kSplashRevealTime), engine::DelayTime::create(kSplashHoldTime),
            engine::FadeIn::create(kSplashCoverTime), engine::CallFunc::create([this] { onSplashFinished(); }),
            nullptr));
    } else {
        runAction(engine::Sequence::create(engine::DelayTime::create(kSplashTime),
                                           engine::CallFunc::create([this] { onSplashFinished(); }), nullptr));
    }
    addChild(_splashNode, 0);
}

void BQMainScreen::onSplashFinished()
{
    BQGameSoundEngine::getInstance()->stopMusic();
    loadMainMenuAssets();
    _menu = BQMainMenuLayer::create();
    _splashNode->setVisible(false);
    if (_menu == nullptr) return;
    if (_versionAlertPending) _menu->disableStartButton();
    addChild(_menu, 2);
    showMenuOrPrivacyAlert();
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
    if (_currentAlert != nullptr) {
        _currentAlert->close();
        _currentAlert = nullptr;
        return;
    }
    if (_menu != nullptr && _menu->getNewsView() != nullptr) {
        _menu->getNewsView()->close();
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
    if (_loadingLayer != nullptr) return;
    _loadingLayer = BQLoadingLayer::create(BQLoadingScene::kMainScreen, BQLoadingScene::kMap, {}, true, false);
    if (_loadingLayer == nullptr) return;
    _loadingLayer->setVisible(false);
    addChild(_loadingLayer, -10);
    BQGameCampaign* campaign = BQGameCampaign::getInstance();
    engine::ValueMap params;
    if (campaign->getLevelStatus(0) == BQGameCampaign::kNew) {
        campaign->setFirstPlay(true);
        params = {{"level", engine::Value(0)}, {"openDoor", engine::Value(true)}};
        _loadingLayer->setTargetScene(BQLoadingScene::kLevel);
    } else {
        params = {{"load_clouds", engine::Value(true)}};
    }
    _loadingLayer->setParams(params);
    _loadingLayer->setLocalZOrder(10);
    _loadingLayer->setVisible(true);
    _loadingLayer->start(true);
}

void BQMainScreen::addVersionAlert()
{
    if (getChildByName(kVersionAlertName) != nullptr) return;
    if (BQUIVersionAlert* alert = BQUIVersionAlert::create()) {
        alert->setName(kVersionAlertName);
        addChild(alert, 4);
    }
    if (_menu != nullptr) {
        _menu->disableStartButton();
    } else {
        _versionAlertPending = true;
    }
}
