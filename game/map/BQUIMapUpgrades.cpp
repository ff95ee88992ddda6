/*
 * Keeps a menu screen that is built hidden, revealed by show() together with its background, and
 * taken off its parent by hide(). The _closing flag links the two: hide() acts once, until show()
 * clears it.
 */
#include "game/map/BQUIMapUpgrades.h"

#include "engine/ui/Label.h"
#include "game/app/BQLocalization.h"
#include "game/map/BQMapScene.h"
#include "game/map/BQUIMapMenuBackground.h"
#include "game/map/BQUIUtils.h"
#include "game/progress/BQGameSave.h"

#include <new>

BQUIMapUpgrades* BQUIMapUpgrades::create()
{
    auto* screen = new (std::nothrow) BQUIMapUpgrades();
    if (screen == nullptr) return nullptr;
    if (!screen->init()) {
        delete screen;
        return nullptr;
    }
    screen->autorelease();
    return screen;
}

bool BQUIMapUpgrades::init()
{
    if (!initMenu(false, 0)) return false;
    BQUIUtils::addCentredPanel(this, engine::Size(480.0f, 200.0f), BQLocalization::translate("MAP_BUTTON_UPGRADES"));
    _menuBackground = BQUIMapMenuBackground::create();
    if (_menuBackground != nullptr) _menuBackground->setVisible(false);
    finishMenu();
    setVisible(false);
    return true;
}

void BQUIMapUpgrades::show()
{
    _closing = false;
    setVisible(true);
    if (auto* background = dynamic_cast<BQUIMapMenuBackground*>(_menuBackground)) {
        // Actions still running on the background could fight the intro, so they are stopped and
        // full opacity is restored before it plays.
        background->stopAllActions();
        background->setOpacity(255);
        background->setVisible(true);
        background->playIntro();
    }
}

void BQUIMapUpgrades::hide()
{
    if (_closing) return;
    _closing = true;
    // Progress is saved on each real close, even when no map is running.
    BQGameSave::getInstance()->save();
    if (BQMapScene* map = BQMapScene::getRunning()) {
        map->setMenuOpen(false);
        map->setCurrentMenu(nullptr);
    }
    setVisible(false);
    if (auto* background = dynamic_cast<BQUIMapMenuBackground*>(_menuBackground)) background->hide(nullptr, false);
    // Passing false keeps the node's actions and callbacks for another show(), but whoever reuses
    // the screen must hold a reference and add it to a parent again.
    removeFromParentAndCleanup(false);
}

void BQUIMapUpgrades::refresh()
{
}

void BQUIMapUpgrades::refreshTexts()
{
    // Without a label named "text" among the direct children, nothing changes.
    if (auto* text = dynamic_cast<engine::Label*>(getChildByName("text"))) {
        text->setString(BQLocalization::translate("MAP_BUTTON_UPGRADES"));
    }
}
