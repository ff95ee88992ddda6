// MusicFade: moves the sound engine's music volume in a straight line to a target over the action's duration.
#pragma once

#include "engine/scene/ActionInterval.h"

class MusicFade : public engine::ActionInterval {
public:
    // Null on failure.
    static MusicFade* create(float duration, float volume);

    // Starts from the music volume at this moment.
    void startWithTarget(engine::Node* target) override;
    void update(float t) override;
    // A finished fade ends exactly on its target.
    void stop() override;

protected:
    MusicFade() = default;

private:
    float _targetVolume = 0.0f;
    float _startVolume = 0.0f;
};
