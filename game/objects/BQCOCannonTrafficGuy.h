// BQCOCannonTrafficGuy: a figure of the cannons' stage that, once started, fades in walking sideways and then
// waves its signs between idle spells for ever; it has no effect on the game.
#pragma once

#include "game/objects/BQCommonObject.h"

namespace engine {
class EventCustom;
}

class BQCOCannonTrafficGuy : public BQCommonObject {
public:
    // The common init, then its timings; transparent. With "start_on_init" it walks in at once and hears no
    // waves, else it waits for the start of wave "enable_on_wave". Never refuses after the common init.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // Walks in when the starting wave is its "enable_on_wave"; keeps listening.
    void onNextWave(engine::EventCustom* event);

    // Faces its walk (flipped for a distance below 1), "walk" for ever, the fade-in, and the walk, then idle.
    void walkIn();
    // "idle" for ever for a random spell between "cooldown_min" and "cooldown_max", then the signs.
    void playIdle();
    // One of "signs1" to "signs3" for ever for a random spell between the action bounds, then idle.
    void playSigns();

    bool hasStarted() const { return _started; }

private:
    float _idleMin = 0.0f;
    float _idleMax = 0.0f;
    float _signsMin = 0.0f;
    float _signsMax = 0.0f;
    int _startWave = 0;
    float _fadeIn = 0.0f;
    float _walkTime = 0.0f;
    int _walkDistance = 0;
    bool _started = false;
};
