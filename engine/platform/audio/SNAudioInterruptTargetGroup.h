// engine::SNAudioInterruptTargetGroup: passes mute and enable switches on to a set of audio objects.
#pragma once

#include "engine/platform/audio/SNAudioInterruptTarget.h"

#include <vector>

namespace engine {

class SNAudioInterruptTargetGroup : public SNAudioInterruptTarget {
public:
    // Unmuted and enabled, no members; autoreleased.
    static SNAudioInterruptTargetGroup* create();
    ~SNAudioInterruptTargetGroup() override;

    // The new member takes the group's mute and enabled values; the group retains it.
    void addAudioInterruptTarget(SNAudioInterruptTarget* target);
    // Removes that very object.
    void removeAudioInterruptTarget(SNAudioInterruptTarget* target);

    bool mute() const override { return _mute; }
    // On a change: stored, then passed to every member in order.
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

private:
    SNAudioInterruptTargetGroup();

    bool _mute = false;
    bool _enabled = true;
    std::vector<SNAudioInterruptTarget*> _children;
};

} // namespace engine
