// BQCOTrolley: a stage's trolley that rolls across the map once, or comes back on a second curve and crashes,
// releasing up to three units; enough taps blow it up first, without units, for achievement progress.
#pragma once

#include "game/objects/BQCOTouch.h"

#include <string>

class BQCOTrolley : public BQCOTouch {
public:
    ~BQCOTrolley() override;
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    void onTouch() override;

    // The cart drops what it plays and loops the animation.
    void playCartLoop(std::string name);
    void startSecondRun();
    void crash();
    void addCrashDecal();
    void spawnCrashUnits();
    // Its children go, then the trolley itself, with clean-up.
    void leave();

    BQGameObject* getCart() const { return _cart; }
    int getTouchesLeft() const { return _touchesLeft; }
    int getRollingSound() const { return _rollingSound; }

private:
    // After the crash the trolley leaves once the fall has ended and the units came out, whichever is last.
    void leaveWhenCrashIsOver();

    BQGameObject* _cart = nullptr;
    engine::Vec2 _spawnPoints[3];
    std::string _upName;
    std::string _downName;
    std::string _sideName;
    std::string _fallName;
    int _touchesLeft = 4;
    bool _effectShown = false;
    int _rollingSound = -1;
    bool _fallEnded = false;
    bool _unitsReleased = false;
};
