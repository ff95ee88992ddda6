// BQGameTutorial: the tutorial of the first level; so far it has no steps, so it never holds the player up
// (no step waits, pausing and resuming are always allowed).
#pragma once

class BQTower;

class BQGameTutorial {
public:
    static BQGameTutorial* getInstance();
    static void destroyInstance();

    // No step; input allowed.
    void reset()
    {
        _currentStep = -1;
        _inputEnabled = true;
    }
    // When the tutorial was not viewed, moves the level's camera at once to where it starts.
    void prepareLevel();
    void startTutorial() {}
    // -1 while no step waits for the player.
    int getCurrentStep() const { return _currentStep; }
    // Steps: -1 idle, 0 intro, 1 waiting for a tap on the first holder, 2 its quick menu open, 3 tower built.
    void setStep(int step) { _currentStep = step; }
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
    // False while the tutorial's steps hold the notification buttons back.
    bool isInputEnabled() const { return _inputEnabled; }
    void setInputEnabled(bool enabled) { _inputEnabled = enabled; }
    bool allowPause() const { return true; }
    bool allowResume() const { return true; }
    void onWaveFlagCalled() {}

private:
    BQGameTutorial() = default;

    int _currentStep = -1;
    bool _inputEnabled = true;
};
