// BQFrameTimeline: when each frame of a frame-by-frame animation begins within one run, which step shows next
// and the callbacks that follow frames; the skeletal and layered animate actions step through it.
#pragma once

#include <functional>
#include <map>
#include <vector>

namespace engine {
class Node;
}

class BQFrameTimeline {
public:
    using FrameCallback = std::function<void(engine::Node* target, int frameIndex)>;
    using FrameCallbacks = std::map<int, FrameCallback>;

    // Frame k starts at the share of the lengths before it; with no length at all every frame starts at once,
    // so a zero-length run shows them all, in order, on its only tick.
    void setFrameLengths(const std::vector<float>& lengths);
    // Adds the callbacks, keyed by the frame index they follow; a key already held keeps its callback.
    void addCallbacks(const FrameCallbacks& callbacks);
    void restart() { _nextStep = 0; }
    // Shows every step from the next one whose start the progress t has reached: show(step) shows it and
    // answers the frame index it showed, whose callback (if any) then runs with the target.
    void advance(float t, engine::Node* target, const std::function<int(int step)>& show);

    const std::vector<float>& getFrameStarts() const { return _frameStarts; }
    const FrameCallbacks& getCallbacks() const { return _callbacks; }
    int getStepCount() const { return static_cast<int>(_frameStarts.size()); }

private:
    std::vector<float> _frameStarts;
    int _nextStep = 0;
    FrameCallbacks _callbacks;
};
