// BQGameTutorial: the first level's tutorial: it walks the player through building a tower, calling a wave,
// the gold of a kill and a second marked place, holding the level's input meanwhile, and opens the hero's
// door at the third wave.
#pragma once

#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vector.h"
#include "game/objects/BQCommonObject.h"

#include <string>

namespace engine {
class EventCustom;
class EventListenerCustom;
class Node;
class Sprite;
}

class BQGameplayScene;
class BQLevelFonts;
class BQTower;
class BQUITooltip;
class ShadowLayer;

class BQGameTutorial final {
public:
    static BQGameTutorial* getInstance();
    static void destroyInstance();

    // A new level scene: no step, no marks or tooltips held, no kill counted, input allowed; the action node
    // leaves its old scene with its actions and listeners.
    void reset();
    // At a tutorial level's load, what its steps show later: the spotlight's program, the hero hint's fonts and
    // the new power's tooltip font.
    static void prepareForLevel(BQLevelFonts& fonts);
    // A tutorial level's scene entered: the action node joins it; when not viewed the camera jumps to where
    // the tutorial starts.
    void prepareLevel();
    // The level starts: listens for waves; when not viewed, holds the input and starts the steps.
    void startTutorial();

    // Steps: -1 idle, 0 intro, 1 waiting for a tap on the first holder, 2 its quick menu open, 3 tower built.
    virtual int getStep() const { return _currentStep; }
    virtual void setStep(int step) { _currentStep = step; }
    int getCurrentStep() const { return getStep(); }

    // With no step every tower answers taps; at step 1 only the one within 20 points of the first holder
    // (527, 368); at any other step none.
    bool canTouchTower(const BQTower* tower) const;
    // A tower was built or upgraded from its quick menu: at step 2 the player did what the step asked.
    void onTowerBuilt();
    // The quick menu opened: at step 1 it offers only its first ring position, and the step waits for the
    // build (2).
    void onQuickMenuShown();
    // The quick menu closed: at step 2 (nothing built) the step waits for the tap again (1).
    void onQuickMenuHidden();
    // At step 3 the wave called early: the flag's hint goes and the kills are watched. Once only.
    void onWaveFlagCalled();

    // False while the tutorial's steps hold the notification buttons back.
    bool isInputEnabled() const { return _inputEnabled; }
    void setInputEnabled(bool enabled) { _inputEnabled = enabled; }
    // A pause or resume asked by the player (not forced): the tutorial's timers follow it; the answer tells
    // whether the level may follow too (not while a kill step holds it).
    bool allowPause();
    bool allowResume();
    bool isPauseAllowed() const { return _pauseAllowed; }

    // The reinforcement power's hint: a hand over its button's drop point and a glow where it lands.
    void showReinforcementHint();
    void hideHandAndGlow();

    int getKillCount() const { return _killCount; }
    engine::Node* getActionNode() const { return _actionNode; }
    ShadowLayer* getSpotlight() const { return _spotlight; }
    BQUITooltip* getTooltip(int number) const;
    BQCommonObject* getHand() const { return _hand; }
    BQCommonObject* getHolderGlow() const { return _holderGlow; }
    BQCommonObject* getSecondHand() const { return _secondHand; }
    BQCommonObject* getSecondGlow() const { return _secondGlow; }
    engine::Sprite* getCoinsHighlight() const { return _coinsHighlight; }
    const engine::Vector<BQCommonObject*>& getEnemyGlows() const { return _enemyGlows; }
    const engine::Vector<BQCommonObject*>& getPlaceGlows() const { return _placeGlows; }

    // The map point of the flag's tooltip: lower on screens of a design height below 576 points.
    static engine::Vec2 getTooltip2Point(float designHeight);

    // The fixed places of the first level the steps point at (map points).
    static const engine::Vec2 kFirstHolder;
    static const engine::Vec2 kHeroDoorTarget;

private:
    BQGameTutorial();
    ~BQGameTutorial();

    void ensureActionNode();
    void onDirectorReset();
    void startIntro();
    void pointAtFirstHolder();
    void moveToWaveFlag();
    void showWaveFlagHint();
    void onUnitDeath(engine::EventCustom* event);
    void showFirstKill(const engine::Vec2& position, bool flipped);
    void endFirstKill();
    void startSecondKill();
    void showSecondKillGlows();
    void endTutorialSteps();
    void restoreZoom();
    void finishTutorial();
    void onNextWave(engine::EventCustom* event);

    void showTooltip1();
    void showTooltip2();
    void showTooltip3(const engine::Vec2& position);
    void showTooltip4();
    // A tutorial text panel at a map point, on the scene over the map; null when it cannot be made.
    BQUITooltip* createTutorialTooltip(const engine::Vec2& mapPoint, const std::string& key,
                                       const engine::Vec2& anchor = engine::Vec2(0.5f, 0.5f));
    // Fades the tooltip out and lets it remove itself; the slot is emptied.
    void dropTooltip(BQUITooltip*& tooltip, float duration);
    // A spotlight at a map point, moved by the offset; one still open closes first.
    void showSpotlight(const engine::Vec2& mapPoint, const engine::Vec2& offset);
    // Closes the open spotlight, once.
    void closeSpotlight();
    // A common object of the key (level 1 settings) on the decals or the entities layer; null when it
    // cannot be made.
    BQCommonObject* addMark(const std::string& key, const engine::Vec2& position, bool onDecals);
    void dismissGlow(BQCommonObject*& glow);
    void dismissGlows(engine::Vector<BQCommonObject*>& glows);
    void after(float seconds, void (BQGameTutorial::*step)());
    void removeDeathListener();
    void dropReferences();
    // No step, no kill, input and pausing allowed.
    void clearState();

    int _currentStep = -1;
    bool _inputEnabled = true;
    bool _pauseAllowed = true;
    int _killCount = 0;
    // Between the first kill and the end of its step; a later kill then waits for that end.
    bool _firstKillShowing = false;
    bool _secondKillWaiting = false;
    engine::Vec2 _savedCameraPosition;

    // Retained: the action node, the marks, tooltips, highlight and spotlight while held.
    engine::Node* _actionNode = nullptr;
    engine::EventListenerCustom* _resetListener = nullptr;
    engine::EventListenerCustom* _waveListener = nullptr;
    engine::EventListenerCustom* _deathListener = nullptr;
    BQCommonObject* _hand = nullptr;
    BQCommonObject* _holderGlow = nullptr;
    BQCommonObject* _secondHand = nullptr;
    BQCommonObject* _secondGlow = nullptr;
    BQCommonObject* _deathGlow = nullptr;
    BQCommonObject* _coinGlow = nullptr;
    engine::Sprite* _coinsHighlight = nullptr;
    BQUITooltip* _tooltip1 = nullptr;
    BQUITooltip* _tooltip2 = nullptr;
    BQUITooltip* _tooltip3 = nullptr;
    BQUITooltip* _tooltip4 = nullptr;
    ShadowLayer* _spotlight = nullptr;
    engine::Vector<BQCommonObject*> _enemyGlows;
    engine::Vector<BQCommonObject*> _placeGlows;
};
