#include "game/map/BQUIMapCloudLoad.h"

#include "engine/foundation/Director.h"
#include "engine/scene/ActionInstant.h"
#include "engine/ui/Button.h"
#include "game/app/BQLocalization.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/map/BQLoadingLayer.h"
#include "game/map/BQLoadingScene.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQUIUtils.h"

namespace {

constexpr int kDoorZ = 10;
constexpr float kOkY = -80.0f;

} // namespace

bool BQUIMapCloudLoad::init()
{
    if (!engine::Sprite::init()) return false;
    BQUIUtils::addCentredPanel(this, engine::Size(480.0f, 240.0f), BQLocalization::translate("REMOTE_SAVE_BETTER"));
    _okButton = BQUIUtils::createCommonButton(BQLocalization::translate("BUTTON_OK"), engine::Vec2(0.0f, kOkY),
                                              BQUIUtils::standardTouch([this](engine::ui::Widget*) { onOk(); }));
    if (_okButton != nullptr) addChild(_okButton, 2);
    return true;
}

void BQUIMapCloudLoad::onOk()
{
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    if (running == nullptr) return;
    int origin = BQLoadingScene::kNone;
    if (auto* map = dynamic_cast<BQMapScene*>(running)) {
        map->setMenuOpen(false);
        origin = BQLoadingScene::kMap;
    } else if (dynamic_cast<BQGameplayScene*>(running) != nullptr) {
        origin = BQLoadingScene::kLevel;
    }
    if (BQLoadingLayer* door = BQLoadingLayer::create(origin, BQLoadingScene::kMap, {}, true, true)) {
        running->addChild(door, kDoorZ);
    }
    // Out of the touch handler first: the popup goes on its next action step.
    if (_okButton != nullptr) _okButton->setEnabled(false);
    setVisible(false);
    runAction(engine::RemoveSelf::create());
}
