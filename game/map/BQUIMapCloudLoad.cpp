/*
 * Fills the shared save-alert layout with one text and an OK button, whose press closes the popup
 * and puts a loading door over the running scene.
 */
#include "game/map/BQUIMapCloudLoad.h"

#include "engine/foundation/Director.h"
#include "game/map/BQLoadingLayer.h"
#include "game/map/BQLoadingScene.h"
#include "game/map/BQMapScene.h"

namespace {

constexpr int kDoorZ = 10;
constexpr float kTextWidth = 442.0f;

} // namespace

bool BQUIMapCloudLoad::init()
{
    if (!engine::Sprite::init()) return false;
    if (!_layout.build(this, "REMOTE_SAVE_BETTER", kTextWidth, [this] { onOkTouch(); })) return false;
    playIntro();
    return true;
}

void BQUIMapCloudLoad::onOkTouch()
{
    // A press while the popup leaves would close a second door.
    if (_closing) return;
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    if (auto* map = dynamic_cast<BQMapScene*>(running)) map->setMenuOpen(false);
    // This sets _closing, which the guard above relies on to turn a second press away.
    close();
    if (running == nullptr) return;
    if (BQLoadingLayer* door = BQLoadingLayer::create(BQLoadingScene::kMap, BQLoadingScene::kMainScreen, {}, true, true)) {
        // The door is added to the scene and not to the popup, which removes itself.
        running->addChild(door, kDoorZ);
    }
}

void BQUIMapCloudLoad::close()
{
    if (_closing) return;
    _closing = true;
    _layout.close(this);
}
