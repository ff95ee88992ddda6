// BQExoSkeletonAnimate: plays one skeletal animation on a skeleton node frame by frame, optionally backwards,
// calling the callbacks registered for the frames it shows.
#pragma once

#include "engine/scene/ActionInterval.h"
#include "game/gameplay/BQFrameTimeline.h"

#include <string>
#include <vector>

class BQExoSkeletonNode;

class BQExoSkeletonAnimate : public engine::ActionInterval {
public:
    using FrameCallbacks = BQFrameTimeline::FrameCallbacks;

    ENGINE_CREATE_FUNC(BQExoSkeletonAnimate)
    ~BQExoSkeletonAnimate() override;

    // Every frame shows once per run, a reversed copy showing them backwards on the forward timing.
    void startWithTarget(engine::Node* target) override;
    void update(float t) override;
    // The same animation, node, callbacks and shift, marked reversed.
    BQExoSkeletonAnimate* reverse() const override;

    virtual bool init() { return true; }
    // This action, ready to run; null (logged) when the node is null or its asset has no animation of
    // that name. The shift is only kept, for reversed copies: playback always starts at the first frame.
    virtual BQExoSkeletonAnimate* initWithAnimation(const std::string& name, BQExoSkeletonNode* node, int shift);
    // The same, after adding the callbacks, keyed by the frame index they follow.
    virtual BQExoSkeletonAnimate* initWithAnimationAndCallbacks(const std::string& name, BQExoSkeletonNode* node,
                                                                const FrameCallbacks& callbacks, int shift);
    virtual BQExoSkeletonNode* getAnimatedNode() const { return _animatedNode; }
    // Retains the new node before releasing the old one.
    virtual void setAnimatedNode(BQExoSkeletonNode* node);

    const std::vector<float>& getFrameStarts() const { return _timeline.getFrameStarts(); }
    int getAnimationIndex() const { return _animationIndex; }
    int getShift() const { return _shift; }
    bool isReversed() const { return _reversed; }

protected:
    BQExoSkeletonAnimate() = default;

private:
    BQFrameTimeline _timeline;
    int _animationIndex = -1;
    BQExoSkeletonNode* _animatedNode = nullptr;
    int _shift = 0;
    bool _reversed = false;
};
