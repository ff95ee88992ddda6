/*
 * Turns frame lengths into start positions between 0 and 1, then walks through them as progress
 * rises, remembering the next step between ticks.
 */
#include "game/gameplay/BQFrameTimeline.h"

void BQFrameTimeline::setFrameLengths(const std::vector<float>& lengths)
{
    float total = 0.0f;
    for (float length : lengths) total += length;
    _frameStarts.clear();
    float elapsed = 0.0f;
    for (float length : lengths) {
        // Lengths 1, 1 and 2 give starts 0, 0.25 and 0.5.
        _frameStarts.push_back(total > 0.0f ? elapsed / total : 0.0f);
        elapsed += length;
    }
    _nextStep = 0;
}

void BQFrameTimeline::addCallbacks(const FrameCallbacks& callbacks)
{
    for (const auto& entry : callbacks) _callbacks.insert(entry);
}

void BQFrameTimeline::advance(float t, engine::Node* target, const std::function<int(int step)>& show)
{
    for (int i = _nextStep; i < getStepCount(); ++i) {
        // The first start not yet reached ends the walk. A late tick catches up: t = 0.6 shows all
        // three of those steps in order.
        if (t < _frameStarts[i]) return;
        const int frame = show(i);
        _nextStep = i + 1;
        const auto callback = _callbacks.find(frame);
        if (callback != _callbacks.end() && callback->second) callback->second(target, frame);
    }
}
