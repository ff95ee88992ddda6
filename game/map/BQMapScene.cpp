#include "game/map/BQMapScene.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventKeyboard.h"
#include "engine/foundation/EventListenerKeyboard.h"
#include "engine/foundation/Log.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/map/BQLoadingLayer.h"
#include "game/map/BQLoadingScene.h"
#include "game/map/BQUIMapAlert.h"
#include "game/map/BQUIMapCloudLoad.h"
#include "game/map/BQUIMapMenu.h"
#include "game/map/BQUIUtils.h"
#include "game/map/BQUIVersionAlert.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQPlatformBridge.h"

#include <new>

namespace {

constexpr int kDoorZ = 10;
constexpr int kAlertZ = 20;
constexpr int kQuitQuestionZ = 4;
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
    _uiLayer = engine::Layer::create();
    addChild(_uiLayer, 5);
    for (const BQGameCampaign::Record& record : BQGameCampaign::getInstance()->getLevels()) {
        if (record.status >= 1 && record.status <= 7) addFlagForLevel(record.levelIndex);
    }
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
    const std::string name = "flag_" + std::to_string(level);
    if (_map->getChildByName(name) != nullptr) return;
    const engine::ValueMap config = BQGameCampaign::getInstance()->getLevelFlagConfig(level);
    const engine::ValueMap& position = BQUtils::getValue(config, "position").asValueMap();
    engine::ui::Button* flag = BQUIUtils::createButton(
        "map_flag.png", "map_flag.png", "map_flag.png",
        engine::Vec2(BQUtils::getValue(position, "x").asFloat(), BQUtils::getValue(position, "y").asFloat()),
        [this, level](engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
            auto* button = static_cast<engine::ui::Button*>(sender);
            if (type == engine::ui::Widget::TouchEventType::BEGAN) BQUIUtils::onTouchBeganScale(button);
            if (type == engine::ui::Widget::TouchEventType::MOVED) BQUIUtils::onTouchMovedScale(button);
            if (type != engine::ui::Widget::TouchEventType::ENDED) return;
            BQUIUtils::playPressAnimation(button, "generic_button", 1.0f);
            if (!isMenuOpen()) goToLevel(level);
        });
    if (flag == nullptr) return;
    flag->setName(name);
    _map->addChild(flag, 1);
}

void BQMapScene::goToLevel(int level)
{
    BQLoadingLayer* door =
        BQLoadingLayer::create(BQLoadingScene::kMap, BQLoadingScene::kLevel,
                               {{"level", engine::Value(level)}, {"openDoor", engine::Value(true)}}, true, true);
    if (door == nullptr) return;
    // The closing door is the menu now: nothing else on the map acts.
    setMenuOpen(true);
    addChild(door, kDoorZ);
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
    } else if (showCloudLoadOnEnter) {
        showCloudLoadOnEnter = false;
        addCloudAlert();
    }
}
