/*
 * Builds and closes the common frame of a full-screen menu. A subclass calls initMenu() first,
 * adds its own content, then calls finishMenu(), and later closeMenu() once to leave. The running
 * map scene is the shared state: it carries the backdrop and is told when the menu is gone.
 */
#include "game/map/BQUIMapMenu.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQUIMapMenuBackground.h"
#include "game/map/SWCoverLayer.h"
#include "game/progress/BQGameSave.h"

#include <memory>

namespace {

constexpr int kBackgroundZ = 4;

} // namespace

bool BQUIMapMenu::initMenu(bool withBackground, int coverOpacity)
{
    if (!engine::Sprite::init()) return false;
    setCascadeOpacityEnabled(true);
    if (withBackground) {
        BQMapScene* map = BQMapScene::getRunning();
        _background = BQUIMapMenuBackground::create();
        if (map == nullptr || _background == nullptr) {
            engine::log("ERROR: BQUIMapMenu: no backdrop outside the map");
            _background = nullptr;
        } else {
            // The backdrop belongs to the map's interface layer, not to this menu, so removing the
            // menu would not remove it; closeMenu() has to fade it out itself.
            map->addChildToUILayer(_background, kBackgroundZ);
        }
    }
    setContentSize(engine::Size(1024.0f, 768.0f));
    const engine::Size& window = engine::Director::getInstance()->getWinSize();
    setPosition(engine::Vec2(window.width / 2.0f, window.height / 2.0f));
    _cover = SWCoverLayer::addUnder(this, this);
    if (_cover != nullptr) _cover->setOpacity(static_cast<uint8_t>(coverOpacity));
    return true;
}

void BQUIMapMenu::finishMenu()
{
    setScale(BQUtils::getWideScreenScale());
}

void BQUIMapMenu::closeMenu(bool postHideEvent, const std::function<void()>& onHidden)
{
    // A second call does nothing, so the event, the save and onHidden happen once per menu.
    if (_closing) return;
    _closing = true;
    if (postHideEvent) engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("bq_menu_hide");
    BQGameSave::getInstance()->save();
    if (BQMapScene* map = BQMapScene::getRunning()) {
        map->setMenuOpen(false);
        map->setCurrentMenu(nullptr);
    }
    if (_background == nullptr) {
        if (onHidden) onHidden();
        removeFromParentAndCleanup(true);
        return;
    }
    // Held until the fade's callback is gone, whether it ran or the scene ended first.
    retain();
    // The deleter balances the retain above: the copies of the fade's callback share this pointer,
    // and the last one destroyed releases the menu.
    std::shared_ptr<BQUIMapMenu> held(this, [](BQUIMapMenu* menu) { menu->release(); });
    _background->hide(
        [held, onHidden] {
            if (onHidden) onHidden();
            held->removeFromParentAndCleanup(true);
        },
        true);
}
