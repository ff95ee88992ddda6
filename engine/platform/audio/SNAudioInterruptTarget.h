// engine::SNAudioInterruptTarget: anything of the legacy audio stack that can be muted and switched off.
#pragma once

#include "engine/foundation/Ref.h"

namespace engine {

class SNAudioInterruptTarget : public Ref {
public:
    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

} // namespace engine
