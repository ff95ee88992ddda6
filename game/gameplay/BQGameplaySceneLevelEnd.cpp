// Lives, victory and defeat, pausing, the back key and the alerts of the gameplay scene.
#include "game/gameplay/BQGameplayScene.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Scheduler.h"
#include "engine/foundation/TimingTrace.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Layer.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQWaveManager.h"
#include "game/gui/BQGameHud.h"
#include "game/gui/BQGameMenuPause.h"
#include "game/gui/BQGameTutorial.h"
#include "game/gui/BQLayerGUI.h"
#include "game/gui/BQMenuDefeat.h"
#include "game/gui/BQMenuEndGameVictory.h"
#include "game/gui/BQNotificationTooltipBase.h"
#include "game/map/BQComicOutro.h"
#include "game/map/BQUIMapCloudLoad.h"
#include "game/map/BQUIVersionAlert.h"
#include "game/progress/BQGameAchievements.h"
#include "game/progress/BQGameCampaign.h"
#include "game/progress/BQGameProgress.h"
#include "game/progress/BQGameSave.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// showVersionAlert looks for a child with this name to tell whether the alert is already up, so
// the check holds only while the alert node carries the same name.
const char* const kVersionAlertName = "dialog_version_alert";
constexpr int kOutroZ = 10;

// Runs the call on the main thread at the next scheduler update, keeping the scene alive until then.
void onMainThread(BQGameplayScene* scene, const std::function<void()>& call)
{
    // The reference is taken before the call is queued and given back after it has run. Without it
    // the scene could be destroyed in between, and the this pointer held by the queued call would
    // dangle. The inner function is captured by copy, so the caller's temporary may go at once.
    scene->retain();
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread([scene, call] {
        call();
        scene->release();
    });
}

} // namespace

// --- Lives, defeat, victory ---

void BQGameplayScene::prepareFirstUses()
{
    engine::TimingTrace::Span span("prepare_level", BQUtils::toString(_level));
    // How the level will end is not known yet, so the banner texts of both results are prepared.
    BQMenuEndGame::prepareForLevel({BQMenuEndGameVictory::bannerText(), BQMenuDefeat::bannerText()}, _levelFonts);
    if (_tutorialLevel) BQGameTutorial::prepareForLevel(_levelFonts);
    BQGameAchievements::getInstance()->prepareBannerFonts(_levelFonts);
    // The entity layer must exist by now: from here on it is used without a null check.
    _entities->preparePathArrows();
    // The units the waves bring, the bosses among them.
    std::vector<std::string> waveUnits;
    if (const BQWaveManager* waves = _entities->getWaveManager()) {
        for (const BQWaveManager::Wave& wave : waves->getWaves()) {
            for (const auto& subwave : wave) {
                // Only the keys are collected, not the counts. An enemy that comes in several
                // subwaves is therefore listed several times.
                for (const auto& [key, count] : subwave->getEnemyCounts()) waveUnits.push_back(key);
            }
        }
    }
    BQUnitFactory::getInstance()->prepareForLevel(waveUnits, _levelFonts);
}

// Positive values add lives; zero or negative ones take them and can end the level. With 3 lives
// and a delta of -5 the amount becomes max(-5, -3) = -3, which leaves 0 and starts the defeat. The
// delay holds back only the defeat menu: the state, the gems and the save are settled at once.
void BQGameplayScene::updateLives(int delta, float delay, bool forceDefeat)
{
    if (_gui == nullptr) return;
    if (delta >= 1) {
        _gui->addLives(delta);
    } else {
        if (_gui->getLives() < 1) return;
        // An escape worth more than the lives left takes what is left: the count stops at 0.
        _gui->addLives(std::max(delta, -_gui->getLives()));
        // A delta of 0, as a forced defeat may pass, costs no life and so makes no sound.
        if (delta < 0) BQGameSoundEngine::getInstance()->playSound("loose_life_sound");
    }
    if (_gui->getLives() >= 1 && !forceDefeat) return;
    // A level already won or lost (a boss script, a forced defeat) ends only once.
    if (_gameOver) return;

    BQGameSoundEngine::getInstance()->stopAllSounds();
    _running = false;
    // Set before the menu is scheduled, so that a further escape during the delay, or a late
    // onVictory, finds the level already ended and returns early.
    setGameOver(true);
    engine::TimingTrace::mark("level_over", "defeat");
    _gui->hideAll();
    runAction(BQUtils::delayedCallback([this] {
        if (BQMenuDefeat* menu = BQMenuDefeat::create()) addToGUI(menu, 0);
        deselectAll();
    }, delay));
    // Gems gathered in a lost level are kept. They and the counter are updated before the save, so
    // that it can include them.
    BQGameProgress::getInstance()->addGems(_levelGems);
    incrementCounter("defeat_count");
    BQGameSave* save = BQGameSave::getInstance();
    save->setSaveRequested(true);
    save->save();
}

// 18 or more lives give 3 stars, 6 to 17 give 2 and fewer give 1. Without the interface layer the
// lives read as 0, which still gives 1 star.
int BQGameplayScene::getStarsForLives() const
{
    const int lives = _gui != nullptr ? _gui->getLives() : 0;
    if (lives >= 18) return 3;
    if (lives >= 6) return 2;
    return 1;
}

void BQGameplayScene::onVictory()
{
    // The first result stands: a win reported after a defeat, or a second time, changes nothing
    // and pays no gems.
    if (_gameOver) return;
    BQGameSoundEngine::getInstance()->stopAllSounds();
    _running = false;
    setGameOver(true);
    engine::TimingTrace::mark("level_over", "victory");

    const int mode = BQGameProgress::getInstance()->getGameMode();
    BQGameCampaign* campaign = BQGameCampaign::getInstance();
    // Only the campaign mode records stars; modes 1 and 2 just mark the level as completed.
    // Another mode records no completion, yet the gems and the victory counter below still apply.
    if (mode == 0) {
        campaign->setLevelCompleted(_level, getStarsForLives());
    } else if (mode == 1) {
        campaign->setHeroicCompleted(_level, true);
    } else if (mode == 2) {
        campaign->setIronCompleted(_level, true);
    }
    BQGameSave* save = BQGameSave::getInstance();
    if (_tutorialLevel) save->setTutorialViewed(true);
    BQGameProgress::getInstance()->addGems(_levelGems);
    incrementCounter("victory_count");
    hideGUI();
    // A campaign win of a level with an outro plays it instead of the victory menu; the challenges keep their
    // own menus.
    const engine::Value& outro = BQUtils::getValue(_comicSettings, "outro");
    BQComicOutro* comic = mode == 0 && outro.getType() == engine::Value::Type::MAP
                              ? BQComicOutro::create(outro.asValueMap())
                              : nullptr;
    // This covers both a level without an outro map and a comic that could not be created, so the
    // player gets the victory menu in either case.
    if (comic != nullptr) {
        addChild(comic, kOutroZ);
    } else {
        // Even with no delay the menu goes through an action, so it is built on a later step and
        // not in the middle of this method.
        runAction(BQUtils::delayedCallback([this] { showVictoryMenu(); }, 0.0f));
    }
    // Granted ahead of the save below, so that what the win unlocks can be part of it.
    if (_entities != nullptr) _entities->grantWinAchievements();
    save->setSaveRequested(true);
    save->save();
}

void BQGameplayScene::showVictoryMenu()
{
    BQMenuEndGame* menu = nullptr;
    switch (BQGameProgress::getInstance()->getGameMode()) {
    case 0:
        menu = BQMenuEndGameCampaign::create();
        break;
    case 1:
        menu = BQMenuEndGameHeroic::create();
        break;
    case 2:
        menu = BQMenuEndGameIron::create();
        break;
    default:
        break;
    }
    // An unknown mode, or a menu that could not be created, leaves nothing to add; the selection
    // is cleared all the same.
    if (menu != nullptr) addToGUI(menu, 0);
    deselectAll();
}

// A counter that was never stored has the type NONE and counts as 0, so its first increment writes
// 1; a stored 4 becomes 5. Nothing is saved here: updateLives and onVictory do that afterwards.
void BQGameplayScene::incrementCounter(const char* key)
{
    BQGameSave* save = BQGameSave::getInstance();
    const engine::Value count = save->getGlobalConfigurationValue(key);
    const int previous = count.getType() == engine::Value::Type::NONE ? 0 : count.asInt();
    save->setGlobalConfigurationValue(key, engine::Value(previous + 1));
}

void BQGameplayScene::refreshWaveCounter()
{
    if (_gui == nullptr || _entities == nullptr) return;
    const int total = _entities->getCountedWaves();
    // The current number is capped at the total: wave 11 of 10 counted waves shows as 10/10.
    const int current = std::min(_entities->getCurrentWaveNumber(), total);
    _gui->setWaveText(BQUtils::toString(current) + "/" + BQUtils::toString(total));
}

// --- Pause ---

void BQGameplayScene::pauseGame(bool force, bool pauseGUI)
{
    // A tutorial may refuse the pause, and then nothing has been changed. Forcing skips the
    // question.
    if (_tutorialLevel && !force && !BQGameTutorial::getInstance()->allowPause()) return;
    if (_entities != nullptr) _entities->setScreenAwake(false);
    // Only the map's tree is paused here. The interface keeps running unless pauseGUI asks
    // otherwise, and actions run on the scene itself are not part of that tree.
    if (_mapContent != nullptr) BQUtils::pauseRecursive(_mapContent);
    // A figure of the level may sit on the display, outside the map.
    if (BQGameHud* hud = _gui != nullptr ? _gui->getHud() : nullptr) hud->pauseContent();
    if (pauseGUI && _gui != nullptr) _gui->pauseGUI();
    _running = false;
}

void BQGameplayScene::resumeGame(bool force)
{
    if (_tutorialLevel && !force && !BQGameTutorial::getInstance()->allowResume()) return;
    if (_entities != nullptr) _entities->setScreenAwake(true);
    if (_mapContent != nullptr) BQUtils::resumeRecursive(_mapContent);
    if (BQGameHud* hud = _gui != nullptr ? _gui->getHud() : nullptr) hud->resumeContent();
    // Resumed whether or not the matching pause had stopped it, since the scene does not remember
    // the pauseGUI argument.
    if (_gui != nullptr) _gui->resumeGUI();
    // A level that has its result stays ended: its step must not run behind the end menu.
    _running = !_gameOver;
}

void BQGameplayScene::showPauseMenu()
{
    // The pause menu does not open over another pause menu, a tooltip, a comic, the cover or a
    // level that has ended.
    if (_pauseMenu != nullptr || _notificationTooltip != nullptr || _comic != nullptr || _gameOver ||
        _coverLayer != nullptr || _gui == nullptr) {
        return;
    }
    if (BQGameMenuPause* menu = BQGameMenuPause::create()) addToGUI(menu, 1);
}

// One press does one thing: it closes the pause menu if there is one, else an open tooltip, else
// it asks for the pause menu, which showPauseMenu may still refuse.
void BQGameplayScene::onBackKey()
{
    if (_pauseMenu != nullptr) {
        _pauseMenu->close();
    } else if (_notificationTooltip == nullptr) {
        showPauseMenu();
    } else {
        _notificationTooltip->close();
    }
}

// --- Alerts ---

void BQGameplayScene::addCloudAlert()
{
    onMainThread(this, [this] { showCloudAlert(); });
}

void BQGameplayScene::showCloudAlert()
{
    pauseGame(false, true);
    deselectAll();
    // The wait runs on the scene, not on the map that was just paused, so it still elapses. The
    // interface layer is looked up again when the alert is made.
    runAction(BQUtils::delayedCallback([this] {
        BQUIMapCloudLoad* alert = BQUIMapCloudLoad::create();
        if (alert == nullptr) return;
        if (_gui != nullptr) {
            _gui->addChild(alert, 0);
        } else {
            addChild(alert);
        }
    }, 0.1f));
}

void BQGameplayScene::addVersionAlert()
{
    onMainThread(this, [this] { showVersionAlert(); });
}

void BQGameplayScene::showVersionAlert()
{
    // Before the layers exist (a popup shown on entering) the alert goes to the scene itself.
    engine::Node* parent = _gui != nullptr ? static_cast<engine::Node*>(_gui) : this;
    // Tested before pausing, so a repeated request leaves the game and the selection untouched.
    if (parent->getChildByName(kVersionAlertName) != nullptr) return;
    pauseGame(false, true);
    deselectAll();
    if (BQUIVersionAlert* alert = BQUIVersionAlert::create()) parent->addChild(alert, 0);
}
