// BQAnimateWithCallback: the engine's frame animation that also calls a callback right after the frame of its
// index shows, in every loop.
#pragma once

#include "engine/scene/Animate.h"
#include "game/gameplay/BQFrameTimeline.h"

class BQAnimateWithCallback : public engine::Animate {
public:
    using FrameCallbacks = BQFrameTimeline::FrameCallbacks;

    // Null for a null animation. Clones and reverses are plain engine animates, without the callbacks.
    static BQAnimateWithCallback* create(engine::Animation* animation, const FrameCallbacks& callbacks);

    // The engine animate's initialisation, then the callbacks; a frame index already held keeps its callback.
    virtual bool initWithAnimationAndCallbacks(engine::Animation* animation, const FrameCallbacks& callbacks);

    const FrameCallbacks& getCallbacks() const { return _callbacks; }

protected:
    BQAnimateWithCallback() = default;

    void onFrameShown(int frameIndex) override;

private:
    FrameCallbacks _callbacks;
};
