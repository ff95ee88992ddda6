/*
 * Leads a new player through the first level: build a tower on one holder, call the wave, then
 * watch two kills explained. A step number moves on as the level reports events, and decides which
 * towers may be touched. The waits between scenes are timed actions on one helper node placed in
 * the level, so pausing or removing that node stops the whole sequence. Hence the node must be
 * attached by the level preparation before the tutorial starts, and a reset must part it from a
 * level left midway. Marks, tooltips and the spotlight are retained here and given up as their
 * scene ends.
 */
#include "game/gui/BQGameTutorial.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/platform/GLView.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/ShadowLayer.h"
#include "game/gui/BQNotificationController.h"
#include "game/gui/BQNotificationTooltip.h"
#include "game/gui/BQUITooltip.h"
#include "game/modifiers/powers/BQPower.h"
#include "game/objects/BQCOTutorialHolderGlow.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/progress/BQGameSave.h"

#include <cstdlib>

using engine::Vec2;

// The one tower place that can be touched in step 1; canTouchTower measures the distance to this
// point.
const Vec2 BQGameTutorial::kFirstHolder(527.0f, 368.0f);
const Vec2 BQGameTutorial::kHeroDoorTarget(53.0f, 284.0f);

namespace {

// Made on first use by getInstance and owned here until destroyInstance.
BQGameTutorial* s_instance = nullptr;

const Vec2 kStartCamera(527.0f, 250.0f);
const Vec2 kHandAtHolder(528.0f, 445.0f);
const Vec2 kHolderGlow(528.0f, 368.0f);
const Vec2 kWaveFlagSpot(316.0f, 608.0f);
const Vec2 kSpotShift(0.0f, 110.0f);
const Vec2 kWaveFlagCameraShift(95.0f, -110.0f);
const Vec2 kTooltip1(488.0f, 506.0f);
const Vec2 kTooltip2(320.0f, 675.0f);
const Vec2 kTooltip2Low(200.0f, 555.0f);
const Vec2 kTooltip4(170.0f, 285.0f);
const Vec2 kSecondKillCamera(665.0f, 340.0f);
const Vec2 kSecondKillSpot(123.0f, 284.0f);
const Vec2 kPlaces[] = {Vec2(58.0f, 229.0f), Vec2(58.0f, 327.0f)};
const Vec2 kReinforcementHand(528.0f, 535.0f);
const Vec2 kReinforcementGlow(528.0f, 448.0f);
constexpr float kDeathGlowShift = 26.0f;
constexpr float kTooltip3Rise = 70.0f;
// The distance must be below this: a tower at (540, 368) is 13 points off and accepted, one at
// (550, 368) is 23 off and refused.
constexpr float kFirstHolderReach = 20.0f;
constexpr float kLowDesignHeight = 576.0f;
constexpr float kSpotCloseTime = 0.366f;
constexpr float kIntroZoom = 1.3f;
constexpr int kHeroTooltipKind = 2;
constexpr int kTooltipZ = 5;
constexpr int kCoinsZ = 6;
constexpr int kSpotlightZ = 4;

BQGameplayScene* scene()
{
    return BQUtils::getGameplayScene();
}

// Keeps a retained reference in the slot, releasing the one it held.
template <typename T>
void hold(T*& slot, T* value)
{
    // The new value is retained before the old one is released, so putting the same object in its
    // own slot can't destroy it in between.
    if (value != nullptr) value->retain();
    if (slot != nullptr) slot->release();
    slot = value;
}

// The node takes itself off its parent at the end, so the caller may release its own reference as
// soon as the action runs.
engine::Sequence* fadeAndRemove(float duration)
{
    return engine::Sequence::create(engine::FadeOut::create(duration), engine::RemoveSelf::create(true), nullptr);
}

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

BQGameTutorial::BQGameTutorial()
{
    ensureActionNode();
}

// reset takes care of the wave and death listeners and of the node's place in the level. What
// remains is the director listener, which has a fixed priority and so does not go away with the
// node, and the node's own retain.
BQGameTutorial::~BQGameTutorial()
{
    reset();
    if (_actionNode == nullptr) return;
    if (_resetListener != nullptr) _actionNode->getEventDispatcher()->removeEventListener(_resetListener);
    _actionNode->release();
}

void BQGameTutorial::ensureActionNode()
{
    if (_actionNode != nullptr) return;
    _actionNode = engine::Node::create();
    if (_actionNode == nullptr) return;
    // create hands back an autoreleased node, which would be gone after the frame without this.
    _actionNode->retain();
    // The node belongs to the director that made it: when that director goes (a game started again in the
    // same process), the node goes with it and the next level gets a new one.
    _resetListener = engine::EventListenerCustom::create(engine::Director::EVENT_RESET,
                                                         [this](engine::EventCustom*) { onDirectorReset(); });
    _actionNode->getEventDispatcher()->addEventListenerWithFixedPriority(_resetListener, 1);
}

void BQGameTutorial::onDirectorReset()
{
    // The dispatcher drops every listener right after this event.
    _resetListener = nullptr;
    _waveListener = nullptr;
    _deathListener = nullptr;
    dropReferences();
    if (_actionNode != nullptr) {
        // Stops the timed steps, whose callbacks point to this object, before the node is let go.
        _actionNode->cleanup();
        _actionNode->release();
        _actionNode = nullptr;
    }
    clearState();
}

// --- Level life ---

void BQGameTutorial::reset()
{
    ensureActionNode();
    if (_actionNode != nullptr) {
        // Left mid-tutorial: its timers and listeners must not reach into the next level.
        removeDeathListener();
        if (_waveListener != nullptr) {
            _actionNode->getEventDispatcher()->removeEventListener(_waveListener);
            _waveListener = nullptr;
        }
        // Leaving the parent with cleanup also ends the node's waiting actions, and with them the
        // steps still to come.
        _actionNode->removeFromParentAndCleanup(true);
        // A level left from the pause menu may have paused the node through allowPause; still
        // paused, it would run no step in the next level.
        _actionNode->resume();
    }
    dropReferences();
    clearState();
}

void BQGameTutorial::clearState()
{
    // -1 means that no step is active, and in that state canTouchTower accepts every tower.
    _currentStep = -1;
    _killCount = 0;
    _inputEnabled = true;
    _pauseAllowed = true;
    _firstKillShowing = false;
    _secondKillWaiting = false;
}

// Gives up the references only: marks and tooltips still in the scene stay there until their
// parent goes. The casts are needed because the type of hold can't be deduced from a bare nullptr.
void BQGameTutorial::dropReferences()
{
    hold(_hand, static_cast<BQCommonObject*>(nullptr));
    hold(_holderGlow, static_cast<BQCommonObject*>(nullptr));
    hold(_secondHand, static_cast<BQCommonObject*>(nullptr));
    hold(_secondGlow, static_cast<BQCommonObject*>(nullptr));
    hold(_deathGlow, static_cast<BQCommonObject*>(nullptr));
    hold(_coinGlow, static_cast<BQCommonObject*>(nullptr));
    hold(_coinsHighlight, static_cast<engine::Sprite*>(nullptr));
    for (BQUITooltip** tooltip : {&_tooltip1, &_tooltip2, &_tooltip3, &_tooltip4}) {
        hold(*tooltip, static_cast<BQUITooltip*>(nullptr));
    }
    hold(_spotlight, static_cast<ShadowLayer*>(nullptr));
    _enemyGlows.clear();
    _placeGlows.clear();
}

void BQGameTutorial::prepareForLevel(BQLevelFonts& fonts)
{
    ShadowLayer::prepareProgram();
    BQNotificationTooltipHero::prepareFonts(fonts);
    BQPower::prepareNewPowerTooltip(fonts);
}

void BQGameTutorial::prepareLevel()
{
    BQGameplayScene* level = scene();
    if (level == nullptr || _actionNode == nullptr) return;
    // A node can have one parent, so it leaves the previous level before it joins this one.
    _actionNode->removeFromParentAndCleanup(true);
    level->addChild(_actionNode);
    // The zero duration puts the camera in place at once, before the player sees the level move.
    if (!BQGameSave::getInstance()->isTutorialViewed()) level->moveCameraTo(kStartCamera, 0.0f);
    _pauseAllowed = true;
}

// A player who has already seen the tutorial gets the wave listener and nothing else. For a new
// one, step 0 refuses all towers until pointAtFirstHolder sets step 1, 2.0 + 1.5 = 3.5 seconds
// later.
void BQGameTutorial::startTutorial()
{
    if (_actionNode == nullptr) return;
    if (!BQGameSave::getInstance()->isTutorialViewed()) {
        _inputEnabled = false;
        _currentStep = 0;
        after(2.0f, &BQGameTutorial::startIntro);
        if (BQGameplayScene* level = scene()) {
            level->lockCamera();
            level->hideHeroAndPowers();
            level->lockHeroPortrait();
        }
    }
    // Drops the listener of an earlier start, so that a wave is not heard twice.
    if (_waveListener != nullptr) _actionNode->getEventDispatcher()->removeEventListener(_waveListener);
    _waveListener = engine::EventListenerCustom::create("bq_event_next_wave",
                                                        [this](engine::EventCustom* event) { onNextWave(event); });
    _actionNode->getEventDispatcher()->addEventListenerWithSceneGraphPriority(_waveListener, _actionNode);
}

// The wait belongs to the helper node: it stands still while the node is paused and is lost when
// the node is cleaned up. Steps with arguments can't go through here and use a lambda instead.
void BQGameTutorial::after(float seconds, void (BQGameTutorial::*step)())
{
    if (_actionNode == nullptr) return;
    _actionNode->runAction(BQUtils::delayedCallback([this, step] { (this->*step)(); }, seconds));
}

// --- Steps 1 to 3: the first tower ---

void BQGameTutorial::startIntro()
{
    // The zoom takes 1.2 seconds and the next step comes after 1.5, so the camera is at rest
    // before its position is saved there.
    if (BQGameplayScene* level = scene()) level->zoomCameraTo(true, kIntroZoom, 1.2f);
    showSpotlight(kFirstHolder, Vec2());
    after(1.5f, &BQGameTutorial::pointAtFirstHolder);
}

// Opens the holder to touches and remembers the camera, which endTutorialSteps brings back to this
// place.
void BQGameTutorial::pointAtFirstHolder()
{
    _currentStep = 1;
    if (BQGameplayScene* level = scene()) _savedCameraPosition = level->getCameraPosition();
    hold(_hand, addMark("tutorial_hand", kHandAtHolder, false));
    hold(_holderGlow, addMark("tutorial_holder_glow", kHolderGlow, true));
}

bool BQGameTutorial::canTouchTower(const BQTower* tower) const
{
    if (_currentStep == -1) return true;
    if (_currentStep != 1 || tower == nullptr) return false;
    return tower->getPosition().distance(kFirstHolder) < kFirstHolderReach;
}

// The hand and the glow are just faded to 0, not removed, because onQuickMenuHidden needs them
// again if the player closes the menu without building.
void BQGameTutorial::onQuickMenuShown()
{
    if (_currentStep != 1) return;
    if (BQGameplayScene* level = scene()) level->focusQuickMenuItem(0);
    _currentStep = 2;
    for (BQCommonObject* mark : {_hand, _holderGlow}) {
        if (mark != nullptr) mark->runAction(engine::FadeTo::create(0.1f, 0));
    }
    showTooltip1();
}

// Goes back to step 1 so the holder can be touched again. Once a tower stands the step is 3, and a
// menu that closes then changes nothing.
void BQGameTutorial::onQuickMenuHidden()
{
    if (_currentStep != 2) return;
    _currentStep = 1;
    for (BQCommonObject* mark : {_hand, _holderGlow}) {
        if (mark != nullptr) mark->runAction(engine::FadeTo::create(0.3f, 255));
    }
    // Kept for the next opening.
    if (_tooltip1 != nullptr) _tooltip1->runAction(engine::FadeTo::create(0.1f, 0));
}

// Ends the holder scene for good: a tower reported outside step 2 is ignored, and here the marks
// are removed, not only faded.
void BQGameTutorial::onTowerBuilt()
{
    if (_currentStep != 2) return;
    closeSpotlight();
    _currentStep = 3;
    for (BQCommonObject** mark : {&_hand, &_holderGlow}) {
        if (*mark != nullptr) (*mark)->removeFromParentAndCleanup(true);
        hold(*mark, static_cast<BQCommonObject*>(nullptr));
    }
    dropTooltip(_tooltip1, 0.1f);
    after(1.3f, &BQGameTutorial::moveToWaveFlag);
}

// --- The wave flag ---

void BQGameTutorial::moveToWaveFlag()
{
    // The spotlight waits for the end of the 1.5 second pan, because its map point is converted to
    // a screen place at the moment it is made. The hint follows at 2.7 seconds, which is 1.3 + 2.7
    // = 4.0 after the tower.
    if (BQGameplayScene* level = scene()) level->moveCameraBy(kWaveFlagCameraShift, 1.5f);
    _actionNode->runAction(BQUtils::delayedCallback([this] { showSpotlight(kWaveFlagSpot, kSpotShift); }, 1.5f));
    after(2.7f, &BQGameTutorial::showWaveFlagHint);
}

void BQGameTutorial::showWaveFlagHint()
{
    if (BQGameplayScene* level = scene()) {
        level->showWaveFlags(0.0f);
        level->showAllWaveFlags();
    }
    showTooltip2();
}

// Deaths are counted from this call on, so nothing that dies earlier can start the kill scenes.
// The step stays at 3 until endTutorialSteps, which is why the other conditions are needed to tell
// a first call from a later one.
void BQGameTutorial::onWaveFlagCalled()
{
    // The hint of step 3 serves one call; a second call finds it gone.
    if (_currentStep != 3 || _tooltip2 == nullptr || _deathListener != nullptr || _killCount != 0) return;
    dropTooltip(_tooltip2, 0.15f);
    closeSpotlight();
    _deathListener = engine::EventListenerCustom::create("bq_event_unit_death",
                                                         [this](engine::EventCustom* event) { onUnitDeath(event); });
    _actionNode->getEventDispatcher()->addEventListenerWithSceneGraphPriority(_deathListener, _actionNode);
}

// --- The kills ---

void BQGameTutorial::onUnitDeath(engine::EventCustom* event)
{
    auto* unit = static_cast<BQUnit*>(event->getUserData());
    // The first kill freezes the level and is explained, the second leads to the last scene. A
    // third finds the count at 2 and does nothing.
    if (_killCount == 0) {
        if (unit == nullptr) return;
        _killCount = 1;
        _firstKillShowing = true;
        if (BQGameplayScene* level = scene()) level->pauseGame(true, true);
        // From here to endFirstKill allowPause and allowResume answer false, so the scene is not
        // broken by another pause.
        _pauseAllowed = false;
        const Vec2 position = unit->getPosition();
        const bool flipped = unit->isFlippedX();
        // The glow sits 26 points to one side depending on the facing: for a unit at x 300 that is
        // 326 when flipped and 274 when not.
        const Vec2 glowAt = position + Vec2(flipped ? kDeathGlowShift : -kDeathGlowShift, 0.0f);
        showSpotlight(glowAt, kSpotShift);
        // Position and facing are copied into the callback, since the dead unit may no longer
        // exist a second later.
        _actionNode->runAction(
            BQUtils::delayedCallback([this, position, flipped] { showFirstKill(position, flipped); }, 1.0f));
        return;
    }
    if (_killCount == 1) {
        _killCount = 2;
        // A kill while the first kill is still shown (the same frame) waits for its end.
        if (_firstKillShowing) {
            _secondKillWaiting = true;
        } else {
            after(1.0f, &BQGameTutorial::startSecondKill);
        }
    }
}

// Shows the explanation one second after the death: a glow where the unit fell, glows on the other
// enemies, and the coin counter picked out, with a tooltip 70 points above the unit. All of it
// stays for 3 seconds.
void BQGameTutorial::showFirstKill(const Vec2& position, bool flipped)
{
    hold(_deathGlow, addMark("tutorial_enemy_glow", position + Vec2(flipped ? kDeathGlowShift : -kDeathGlowShift, 0.0f),
                             true));
    BQGameplayScene* level = scene();
    if (level != nullptr) _enemyGlows = level->addTutorialEnemyGlows();

    // 106.2 is 118 times 0.9, the scale the interface here takes above 7 inches; the height is the
    // same in both cases.
    const Vec2 hud = BQUtils::getScreenDiagonalInches() > 7.0f ? Vec2(106.2f, 27.0f) : Vec2(118.0f, 27.0f);
    Vec2 coins = BQUtils::getSafeAreaPosition(hud, 1 | 8);
    if (BQUtils::isIPhoneWithSafeArea()) coins -= Vec2(25.0f, 0.0f);
    if (level != nullptr) {
        if (engine::Sprite* highlight = engine::Sprite::createWithSpriteFrameName("tutorial_coins_hud.png")) {
            highlight->setPosition(coins);
            highlight->setOpacity(0);
            highlight->runAction(engine::FadeTo::create(0.6f, 255));
            // The coin marks go on the level itself and not through addMark, because their place
            // is measured in the safe area and not on the map.
            level->addChild(highlight, kCoinsZ);
            hold(_coinsHighlight, highlight);
        } else {
            engine::log("ERROR: BQGameTutorial: no frame tutorial_coins_hud.png");
        }
        const engine::ValueMap settings = BQGameSettings::getInstance()->getCommonSettings("tutorial_coin_glow", 1);
        if (BQCommonObject* glow = BQCommonObjectFactory::getInstance()->create(settings, coins, nullptr, nullptr)) {
            glow->setOpacity(0);
            glow->runAction(engine::FadeTo::create(0.6f, 255));
            level->addChild(glow, kCoinsZ);
            hold(_coinGlow, glow);
        }
    }
    showTooltip3(position + Vec2(0.0f, kTooltip3Rise));
    after(3.0f, &BQGameTutorial::endFirstKill);
}

// Clears the scene before the level runs again. A second kill that came meanwhile is taken up now,
// and its scene starts a second later, so the level moves on a little between the two pauses.
void BQGameTutorial::endFirstKill()
{
    dismissGlow(_deathGlow);
    dismissGlows(_enemyGlows);
    dismissGlow(_coinGlow);
    if (_coinsHighlight != nullptr) _coinsHighlight->runAction(fadeAndRemove(0.15f));
    // The sprite's parent still holds it, so it finishes fading after this reference is gone.
    hold(_coinsHighlight, static_cast<engine::Sprite*>(nullptr));
    dropTooltip(_tooltip3, 0.15f);
    if (BQGameplayScene* level = scene()) level->resumeGame(true);
    _pauseAllowed = true;
    closeSpotlight();
    _firstKillShowing = false;
    if (_secondKillWaiting) {
        _secondKillWaiting = false;
        after(1.0f, &BQGameTutorial::startSecondKill);
    }
}

// Two kills are all that is needed, so the death listener goes at the start. The camera travels
// for 1.5 seconds, the spotlight opens on its arrival, and the glows come one second after that.
void BQGameTutorial::startSecondKill()
{
    BQGameplayScene* level = scene();
    if (level != nullptr) level->pauseGame(true, true);
    _pauseAllowed = false;
    removeDeathListener();
    if (level != nullptr) level->moveCameraTo(kSecondKillCamera, 1.5f);
    _actionNode->runAction(BQUtils::delayedCallback([this] { showSpotlight(kSecondKillSpot, Vec2()); }, 1.5f));
    after(2.5f, &BQGameTutorial::showSecondKillGlows);
}

void BQGameTutorial::showSecondKillGlows()
{
    for (const Vec2& place : kPlaces) {
        // A mark that can't be made is left out, as the vector takes no null.
        if (BQCommonObject* glow = addMark("tutorial_enemy_glow", place, true)) _placeGlows.pushBack(glow);
    }
    showTooltip4();
    after(3.0f, &BQGameTutorial::endTutorialSteps);
}

void BQGameTutorial::endTutorialSteps()
{
    BQGameplayScene* level = scene();
    if (level != nullptr) level->resumeGame(true);
    _pauseAllowed = true;
    dismissGlows(_placeGlows);
    closeSpotlight();
    dropTooltip(_tooltip4, 0.15f);
    if (level != nullptr) level->moveCameraTo(_savedCameraPosition, 1.5f);
    after(1.5f, &BQGameTutorial::restoreZoom);
    _currentStep = -1;
    after(3.0f, &BQGameTutorial::finishTutorial);
}

void BQGameTutorial::restoreZoom()
{
    if (BQGameplayScene* level = scene()) level->zoomCameraTo(false, 1.0f, 1.5f);
}

// Lifts the locks of startTutorial except the one on the hero portrait, which onNextWave opens at
// wave 3.
void BQGameTutorial::finishTutorial()
{
    _inputEnabled = true;
    if (BQGameplayScene* level = scene()) {
        level->unlockCamera();
        level->showHeroAndPowers();
        level->showPauseButton();
    }
}

void BQGameTutorial::removeDeathListener()
{
    // Only the tutorial's own: skills, powers and bosses keep hearing deaths.
    if (_deathListener == nullptr || _actionNode == nullptr) return;
    _actionNode->getEventDispatcher()->removeEventListener(_deathListener);
    _deathListener = nullptr;
}

// --- Wave 3 ---

void BQGameTutorial::onNextWave(engine::EventCustom* event)
{
    const char* text = static_cast<const char*>(event->getUserData());
    // The event carries the wave number as text: "3" goes on, while "2" or text without a number,
    // which atoi reads as 0, returns.
    if (text == nullptr || std::atoi(text) != 3) return;
    BQGameSave* save = BQGameSave::getInstance();
    if (save->isTutorialViewed()) return;
    // The tutorial counts as seen only from wave 3 on, so a player who leaves earlier gets it
    // again. Once this is set, later visits to wave 3 return above.
    save->setTutorialViewed(true);
    save->setSaveRequested(true);
    save->save();
    if (BQGameplayScene* level = scene()) level->unlockHeroPortrait(kHeroDoorTarget);
    BQNotificationController::getInstance()->showNotification("", kHeroTooltipKind);
}

// --- Pausing ---

bool BQGameTutorial::allowPause()
{
    // The waiting steps freeze along with the level: one due in 2 seconds still has those 2
    // seconds left after allowResume.
    if (_actionNode != nullptr) _actionNode->pause();
    return _pauseAllowed;
}

bool BQGameTutorial::allowResume()
{
    if (_actionNode != nullptr) _actionNode->resume();
    return _pauseAllowed;
}

// --- The reinforcement hint ---

void BQGameTutorial::showReinforcementHint()
{
    // hideHandAndGlow leaves the old pair in the scene at opacity 0, so it is taken out before
    // hold replaces the references.
    for (BQCommonObject** mark : {&_secondHand, &_secondGlow}) {
        if (*mark != nullptr) (*mark)->removeFromParentAndCleanup(true);
    }
    hold(_secondHand, addMark("tutorial_hand", kReinforcementHand, false));
    hold(_secondGlow, addMark("tutorial_holder_glow", kReinforcementGlow, true));
}

void BQGameTutorial::hideHandAndGlow()
{
    if (_secondHand != nullptr) _secondHand->runAction(engine::FadeTo::create(0.1f, 0));
    if (_secondGlow != nullptr) {
        // An action still running on the glow could raise its opacity again during the fade.
        _secondGlow->stopAllActions();
        _secondGlow->runAction(engine::FadeTo::create(0.1f, 0));
    }
}

// --- Tooltips, spotlight, marks ---

Vec2 BQGameTutorial::getTooltip2Point(float designHeight)
{
    // A design height of exactly 576 gets the normal point; 575 gets the low one.
    return designHeight < kLowDesignHeight ? kTooltip2Low : kTooltip2;
}

// Null also for a tooltip that has not been shown yet or has already been dropped.
BQUITooltip* BQGameTutorial::getTooltip(int number) const
{
    switch (number) {
    case 1: return _tooltip1;
    case 2: return _tooltip2;
    case 3: return _tooltip3;
    case 4: return _tooltip4;
    default: return nullptr;
    }
}

BQUITooltip* BQGameTutorial::createTutorialTooltip(const Vec2& mapPoint, const std::string& key, const Vec2& anchor)
{
    BQGameplayScene* level = scene();
    if (level == nullptr) return nullptr;
    // The map point is converted once, for the camera as it stands now, and the box hangs on the
    // level, so the camera should be at rest when this is called.
    BQUITooltip* tooltip = BQUITooltip::create(level->convertMapToWorld(mapPoint), "tutorial_text_background",
                                               engine::Size(224.0f, 0.0f), anchor,
                                               BQLocalization::translate(key, ""), "Comic_Book.ttf", 19,
                                               15.0f, 15.0f, engine::RGBByteColor(246, 255, 0), 1, Vec2(),
                                               BQUITooltip::kIntroDelayedFade);
    if (tooltip == nullptr) {
        engine::log("ERROR: BQGameTutorial: the tooltip %s cannot be made", key.c_str());
        return nullptr;
    }
    level->addChild(tooltip, kTooltipZ);
    return tooltip;
}

void BQGameTutorial::showTooltip1()
{
    if (_tooltip1 != nullptr) {
        _tooltip1->runAction(engine::FadeTo::create(0.3f, 255));
        return;
    }
    // The box stands on its point rather than round it: centred there, its lower half covered the top items of
    // the first holder's quick menu, which opens under it.
    hold(_tooltip1, createTutorialTooltip(kTooltip1, "BQ7_TUTORIAL_TOOLTIP_1", Vec2(0.5f, 0.0f)));
}

void BQGameTutorial::showTooltip2()
{
    if (_tooltip2 != nullptr) {
        _tooltip2->setVisible(true);
        return;
    }
    const engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    // With no view the height is the limit itself, which is not below it, so the normal point is
    // used.
    const float height = view != nullptr ? view->getDesignResolutionSize().height : kLowDesignHeight;
    hold(_tooltip2, createTutorialTooltip(getTooltip2Point(height), "BQ7_TUTORIAL_TOOLTIP_2"));
}

void BQGameTutorial::showTooltip3(const Vec2& position)
{
    if (_tooltip3 != nullptr) {
        _tooltip3->setVisible(true);
        return;
    }
    hold(_tooltip3, createTutorialTooltip(position, "BQ7_TUTORIAL_TOOLTIP_3"));
}

void BQGameTutorial::showTooltip4()
{
    if (_tooltip4 != nullptr) {
        _tooltip4->setVisible(true);
        return;
    }
    hold(_tooltip4, createTutorialTooltip(kTooltip4, "BQ7_TUTORIAL_TOOLTIP_4"));
}

// The slot is emptied at once while the box fades out under its parent, so a later show makes a
// new one. Its running actions are stopped first, or a fade in could work against this one.
void BQGameTutorial::dropTooltip(BQUITooltip*& tooltip, float duration)
{
    if (tooltip == nullptr) return;
    tooltip->stopAllActions();
    tooltip->runAction(fadeAndRemove(duration));
    hold(tooltip, static_cast<BQUITooltip*>(nullptr));
}

// One spotlight is open at a time: the previous one starts closing before the new one is made. The
// offset is added after the conversion from the map, so it is not part of the map point.
void BQGameTutorial::showSpotlight(const Vec2& mapPoint, const Vec2& offset)
{
    BQGameplayScene* level = scene();
    if (level == nullptr || level->getMapContentLayer() == nullptr) return;
    closeSpotlight();
    ShadowLayer* spotlight = ShadowLayer::create(level->convertMapToWorld(mapPoint), 260.0f, 0.6f, 0.89f);
    if (spotlight == nullptr) return;
    spotlight->setScale(2.0f);
    spotlight->setPosition(spotlight->getPosition() + offset);
    level->getMapContentLayer()->addChild(spotlight, kSpotlightZ);
    hold(_spotlight, spotlight);
}

// The layer's parent keeps it alive for the 0.366 seconds of closing; here it is forgotten right
// away, so a second call does nothing.
void BQGameTutorial::closeSpotlight()
{
    if (_spotlight == nullptr) return;
    _spotlight->close(kSpotCloseTime);
    hold(_spotlight, static_cast<ShadowLayer*>(nullptr));
}

// The mark is owned by the layer it is added to. A caller that wants to reach it later has to
// retain it, as hold and the glow vector do.
BQCommonObject* BQGameTutorial::addMark(const std::string& key, const Vec2& position, bool onDecals)
{
    BQGameplayScene* level = scene();
    if (level == nullptr) return nullptr;
    const engine::ValueMap settings = BQGameSettings::getInstance()->getCommonSettings(key, 1);
    BQCommonObject* mark = BQCommonObjectFactory::getInstance()->create(settings, position, nullptr, nullptr);
    if (mark == nullptr) {
        engine::log("ERROR: BQGameTutorial: the mark %s cannot be made", key.c_str());
        return nullptr;
    }
    if (onDecals) {
        level->addToDecals(mark);
    } else {
        level->addToEntities(mark, 0);
    }
    return mark;
}

// The tutorial's own glow type ends through its dismiss, other objects are removed on the spot. An
// empty slot is accepted, since a cast of null gives null.
void BQGameTutorial::dismissGlow(BQCommonObject*& glow)
{
    if (auto* holderGlow = dynamic_cast<BQCOTutorialHolderGlow*>(glow)) {
        holderGlow->dismiss();
    } else if (glow != nullptr) {
        glow->removeFromParentAndCleanup(true);
    }
    hold(glow, static_cast<BQCommonObject*>(nullptr));
}

void BQGameTutorial::dismissGlows(engine::Vector<BQCommonObject*>& glows)
{
    for (BQCommonObject* glow : glows) {
        BQCommonObject* held = glow;
        // dismissGlow releases the slot it is given, so the local copy needs a reference of its
        // own. The vector's reference is untouched and goes with the clear below.
        held->retain();
        dismissGlow(held);
    }
    glows.clear();
}
