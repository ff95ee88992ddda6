#include "game/gui/BQLayerGUI.h"

#include "game/gameplay/BQGameObject.h"
#include "game/gui/BQGameHud.h"
#include "game/modifiers/BQPowerController.h"

BQLayerGUI::~BQLayerGUI()
{
    if (_powerController != nullptr) _powerController->release();
    if (_selected != nullptr) _selected->release();
}

void BQLayerGUI::selectObject(BQGameObject* object)
{
    if (object == _selected) return;
    BQGameObject* previous = _selected;
    _selected = object;
    if (object != nullptr) object->retain();
    if (previous != nullptr) {
        previous->onDeselected();
        previous->release();
    }
    if (object != nullptr) object->onSelected();
}

bool BQLayerGUI::init()
{
    if (!engine::Layer::init()) return false;
    _hud = BQGameHud::create();
    if (_hud != nullptr) addChild(_hud, 0);
    return true;
}

void BQLayerGUI::setPowerController(BQPowerController* controller)
{
    if (controller == _powerController) return;
    if (controller != nullptr) controller->retain();
    if (_powerController != nullptr) _powerController->release();
    _powerController = controller;
}

void BQLayerGUI::createPowerController()
{
    setPowerController(BQPowerController::create());
}

int BQLayerGUI::getGold() const
{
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

void BQLayerGUI::showAll()
{
    showHud();
    if (_powerController != nullptr) {
        _powerController->showReinforcementPower();
        _powerController->showDizezuPower();
    }
}

void BQLayerGUI::hideAll()
{
    if (_hud != nullptr) _hud->hide();
    selectObject(nullptr);
    if (_powerController != nullptr) {
        _powerController->hideReinforcementPower();
        _powerController->hideDizezuPower();
    }
}

void BQLayerGUI::showHud()
{
    if (_hud != nullptr) _hud->show();
}

void BQLayerGUI::pauseGUI()
{
    if (_powerController != nullptr) _powerController->pause();
}

void BQLayerGUI::resumeGUI()
{
    if (_powerController != nullptr) _powerController->resume();
}
