// BQAnimateByLayers: plays one animation set on a layered node, every layer on the same frame, calling the
// callbacks registered for the frames it shows.
#pragma once

#include "engine/scene/ActionInterval.h"
#include "game/gameplay/BQFrameTimeline.h"

#include <vector>

class BQNodeAnimatedByLayers;

class BQAnimateByLayers : public engine::ActionInterval {
public:
    using FrameCallbacks = BQFrameTimeline::FrameCallbacks;

    ENGINE_CREATE_FUNC(BQAnimateByLayers)
    ~BQAnimateByLayers() override;

    void startWithTarget(engine::Node* target) override;
    // Shows every frame whose start the progress has reached, each followed by its callback.
    void update(float t) override;

    virtual bool init() { return true; }
    // Timed by the set's first layer animation; false (logged) without a node, that set or its first layer.
    [[nodiscard]] virtual bool initWithAnimationSet(int setIndex, BQNodeAnimatedByLayers* node);
    // The same, after adding the callbacks, keyed by the frame index they follow.
    [[nodiscard]] virtual bool initWithAnimationSetAndCallbacks(int setIndex, BQNodeAnimatedByLayers* node,
                                                                const FrameCallbacks& callbacks);
    virtual BQNodeAnimatedByLayers* getAnimatedNode() const { return _animatedNode; }
    // Retains the new node before releasing the old one.
    virtual void setAnimatedNode(BQNodeAnimatedByLayers* node);

    const std::vector<float>& getFrameStarts() const { return _timeline.getFrameStarts(); }
    int getSetIndex() const { return _setIndex; }

protected:
    BQAnimateByLayers() = default;

private:
    BQFrameTimeline _timeline;
    int _setIndex = 0;
    BQNodeAnimatedByLayers* _animatedNode = nullptr;
};
