// BQGameTutorial: the tutorial of the first level; so far it has no steps, so it never holds the player up
// (no step waits, pausing and resuming are always allowed).
#pragma once

class BQGameTutorial {
public:
    static BQGameTutorial* getInstance();
    static void destroyInstance();

    // No step.
    void reset() { _currentStep = -1; }
    // When the tutorial was not viewed, moves the level's camera at once to where it starts.
    void prepareLevel();
    void startTutorial() {}
    // -1 while no step waits for the player.
    int getCurrentStep() const { return _currentStep; }
    bool allowPause() const { return true; }
    bool allowResume() const { return true; }
    void onWaveFlagCalled() {}

private:
    BQGameTutorial() = default;

    int _currentStep = -1;
};
