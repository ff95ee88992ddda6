#include "game/gui/BQGameTutorial.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/progress/BQGameSave.h"

namespace {

BQGameTutorial* s_instance = nullptr;

} // namespace

BQGameTutorial* BQGameTutorial::getInstance()
{
    if (s_instance == nullptr) s_instance = new BQGameTutorial();
    return s_instance;
}

void BQGameTutorial::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

void BQGameTutorial::prepareLevel()
{
    if (BQGameSave::getInstance()->isTutorialViewed()) return;
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->moveCameraTo(engine::Vec2(527.0f, 250.0f), 0.0f);
}

bool BQGameTutorial::canTouchTower(const BQTower* tower) const
{
    if (_currentStep == -1) return true;
    if (_currentStep != 1 || tower == nullptr) return false;
    return tower->getPosition().distance(engine::Vec2(527.0f, 368.0f)) < 20.0f;
}

void BQGameTutorial::onTowerBuilt()
{
    if (_currentStep == 2) _currentStep = 3;
}

void BQGameTutorial::onQuickMenuShown()
{
    if (_currentStep != 1) return;
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->focusQuickMenuItem(0);
    _currentStep = 2;
}

void BQGameTutorial::onQuickMenuHidden()
{
    if (_currentStep == 2) _currentStep = 1;
}
