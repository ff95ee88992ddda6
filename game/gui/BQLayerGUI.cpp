/*
 * Forwards the level's interface calls to the parts that do the work and slides the boss's bar
 * itself. init makes the HUD, the pause button and the info panel as children; the power
 * controller, the hero portrait and the boss bar are handed in later, so calls to them are guarded
 * by a null check and do nothing until then. The boss bar's slide is kept in its shown position
 * and two flags, which the setter, the remover and the two slide methods share. The group methods
 * at the end fan one call out to several parts.
 */
#include "game/gui/BQLayerGUI.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gui/BQGameHud.h"
#include "game/gui/BQGameInfo.h"
#include "game/gui/BQGamePause.h"
#include "game/gui/BQHeroPortrait.h"
#include "game/gui/BQNotificationController.h"
#include "game/map/BQUIUtils.h"
#include "game/modifiers/BQPowerController.h"

namespace {

// Used in both directions: taken off the bar's starting height to get the shown place, and added
// back to get the hidden one.
constexpr float kBossBarRise = 100.0f;
constexpr float kShowTime = 0.25f;
constexpr float kHideTime = 0.2f;

} // namespace

BQLayerGUI::~BQLayerGUI()
{
    // The only part released by hand, because the setter retained it; the other pointers are not
    // retained by this class.
    if (_powerController != nullptr) _powerController->release();
}

bool BQLayerGUI::init()
{
    if (!engine::Layer::init()) return false;
    _hud = BQGameHud::create();
    // A part that cannot be made does not fail the layer: its pointer stays null and the later
    // calls that need it are skipped.
    if (_hud != nullptr) addChild(_hud, 0);
    _pauseButton = BQGamePause::create();
    if (_pauseButton != nullptr) addChild(_pauseButton, 0);
    _info = BQGameInfo::create();
    if (_info != nullptr) addChild(_info, 0);
    return true;
}

void BQLayerGUI::setPowerController(BQPowerController* controller)
{
    if (controller == _powerController) return;
    // Retained before the old one is released, so an object that only the old controller keeps
    // alive survives the swap. Null is accepted and leaves the layer without a controller.
    if (controller != nullptr) controller->retain();
    if (_powerController != nullptr) _powerController->release();
    _powerController = controller;
}

void BQLayerGUI::createPowerController()
{
    setPowerController(BQPowerController::create());
}

void BQLayerGUI::reducePowerCooldowns(int seconds)
{
    if (_powerController != nullptr) _powerController->reduceCooldowns(seconds);
}

int BQLayerGUI::getGold() const
{
    // Without a HUD the answer is 0, which a caller cannot tell from an empty purse.
    return _hud != nullptr ? _hud->getGold() : 0;
}

void BQLayerGUI::addGold(int amount)
{
    if (_hud != nullptr) _hud->addGold(amount);
}

int BQLayerGUI::getLives() const
{
    return _hud != nullptr ? _hud->getLives() : 0;
}

void BQLayerGUI::addLives(int delta)
{
    if (_hud != nullptr) _hud->addLives(delta);
}

void BQLayerGUI::setWaveText(const std::string& text)
{
    if (_hud != nullptr) _hud->setWaveText(text);
}

void BQLayerGUI::selectObject(BQGameObject* object)
{
    if (_info != nullptr) _info->selectObject(object);
}

BQGameObject* BQLayerGUI::getSelectedObject() const
{
    return _info != nullptr ? _info->getSelectedObject() : nullptr;
}

// --- The hero portrait ---

void BQLayerGUI::setHeroPortrait(BQHeroPortrait* portrait)
{
    // Null is ignored, so a portrait once set cannot be cleared through here.
    if (portrait == nullptr || portrait == _heroPortrait) return;
    _heroPortrait = portrait;
    // A portrait that already has a parent stays where it is; only the pointer is taken.
    if (portrait->getParent() == nullptr) addChild(portrait, 0);
}

void BQLayerGUI::lockHeroPortrait()
{
    if (_heroPortrait != nullptr) _heroPortrait->lockHero();
}

void BQLayerGUI::unlockHeroPortrait(const engine::Vec2& movePoint)
{
    if (_heroPortrait != nullptr) _heroPortrait->unlockHero(movePoint);
}

// --- The boss bar ---

void BQLayerGUI::setHealthBarBoss(engine::Node* bar, bool show)
{
    if (bar == nullptr) return;
    // One bar at a time, the newest boss's: an older one stays with its boss, unseen.
    if (_bossBar != nullptr && _bossBar != bar) _bossBar->setVisible(false);
    bar->setVisible(true);
    _bossBar = bar;
    // Both flags describe the previous bar's slide. Left set, they would make the show or hide
    // call for the new bar return early.
    _bossBarShowing = false;
    _bossBarHiding = false;
    // The bar is made above the visible top.
    _bossBarShownPosition = bar->getPosition() - engine::Vec2(0.0f, kBossBarRise);
    if (bar->getParent() == nullptr) addChild(bar, 0);
    if (show) showHealthBarBoss();
}

void BQLayerGUI::removeHealthBarBoss(engine::Node* bar)
{
    if (bar == nullptr) return;
    // Compared before the removal below, which may free the bar. An older, unseen bar can be
    // removed without disturbing the current one.
    if (bar == _bossBar) {
        _bossBar = nullptr;
        _bossBarShowing = false;
        _bossBarHiding = false;
    }
    // Only a bar that is a child of this layer is taken out; one with another parent is left
    // there.
    if (bar->getParent() == this) bar->removeFromParentAndCleanup(true);
}

void BQLayerGUI::showHealthBarBoss()
{
    if (_bossBar == nullptr || _bossBarShowing) return;
    // True only while the slide runs; the callback at its end clears it.
    _bossBarShowing = true;
    _bossBarHiding = false;
    // Stops a slide the other way together with its closing callback, which is why the opposite
    // flag has to be cleared by hand above.
    _bossBar->stopAllActions();
    _bossBar->runAction(engine::Sequence::createWithTwoActions(
        BQUIUtils::moveToEaseOut(_bossBarShownPosition, kShowTime),
        engine::CallFunc::create([this] { _bossBarShowing = false; })));
}

void BQLayerGUI::hideHealthBarBoss()
{
    if (_bossBar == nullptr || _bossBarHiding) return;
    _bossBarShowing = false;
    _bossBarHiding = true;
    _bossBar->stopAllActions();
    // The same scheme as the show slide, aimed at the shown place plus the rise, which is where
    // the bar was made.
    _bossBar->runAction(engine::Sequence::createWithTwoActions(
        BQUIUtils::moveToEaseIn(_bossBarShownPosition + engine::Vec2(0.0f, kBossBarRise), kHideTime),
        engine::CallFunc::create([this] { _bossBarHiding = false; })));
}

// --- Everything at once ---

void BQLayerGUI::showAll()
{
    showHud();
    showPauseButton();
    showHealthBarBoss();
    if (_heroPortrait != nullptr) _heroPortrait->show();
    if (_powerController != nullptr) {
        _powerController->showReinforcementPower();
        _powerController->showDizezuPower();
    }
    BQNotificationController::getInstance()->showButtons();
}

void BQLayerGUI::hideAll()
{
    if (_hud != nullptr) _hud->hide();
    if (_pauseButton != nullptr) _pauseButton->hide();
    if (_heroPortrait != nullptr) _heroPortrait->hide();
    hideHealthBarBoss();
    // Showing everything again does not bring the selection back; it has to be made anew.
    selectObject(nullptr);
    if (_powerController != nullptr) {
        _powerController->hideReinforcementPower();
        _powerController->hideDizezuPower();
    }
    BQNotificationController::getInstance()->hideButtons();
}

void BQLayerGUI::showHeroAndPowers()
{
    if (_heroPortrait != nullptr) _heroPortrait->show();
    // Returning here is harmless only while the powers come last; a step that does not need the
    // controller belongs above this line.
    if (_powerController == nullptr) return;
    _powerController->showReinforcementPower();
    _powerController->showDizezuPower();
}

void BQLayerGUI::hideHeroAndPowers()
{
    if (_heroPortrait != nullptr) _heroPortrait->hide();
    selectObject(nullptr);
    if (_powerController == nullptr) return;
    _powerController->hideReinforcementPower();
    _powerController->hideDizezuPower();
}

void BQLayerGUI::showHud()
{
    if (_hud != nullptr) _hud->show();
}

void BQLayerGUI::showPauseButton()
{
    if (_pauseButton != nullptr) _pauseButton->show();
}

void BQLayerGUI::pauseGUI()
{
    // The portrait is paused with its whole subtree, so a respawn cover or a slide stops too. The
    // HUD, the pause button and the boss bar are not touched.
    if (_heroPortrait != nullptr) BQUtils::pauseRecursive(_heroPortrait);
    if (_powerController != nullptr) _powerController->pause();
}

void BQLayerGUI::resumeGUI()
{
    if (_heroPortrait != nullptr) BQUtils::resumeRecursive(_heroPortrait);
    if (_powerController != nullptr) _powerController->resume();
}
