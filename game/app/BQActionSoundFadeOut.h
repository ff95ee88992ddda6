// BQActionSoundFadeOut: lowers one playing effect, by audio id, to silence over the action's duration; the
// effect is left playing at volume 0.
#pragma once

#include "engine/scene/ActionInterval.h"

class BQActionSoundFadeOut : public engine::ActionInterval {
public:
    // Null on failure.
    static BQActionSoundFadeOut* create(int audioID, float duration);

    // Starts from the effect's volume at this moment, 0 when it no longer plays.
    void startWithTarget(engine::Node* target) override;
    void update(float t) override;

protected:
    BQActionSoundFadeOut() = default;

private:
    int _audioID = -1;
    float _startVolume = 1.0f;
    float _targetVolume = 0.0f;
};
