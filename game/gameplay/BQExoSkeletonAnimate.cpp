/*
 * Plays a named skeletal animation by turning progress into frame numbers. Initialisation resolves
 * the name to an index in the node's asset and gives the frame durations to the timeline, and each
 * update shows the frames the timeline reports. A reversed copy is initialised the same way and
 * differs only in how it maps steps to frames.
 */
#include "game/gameplay/BQExoSkeletonAnimate.h"

#include "engine/foundation/Log.h"
#include "game/gameplay/BQExoSkeletonData.h"
#include "game/gameplay/BQExoSkeletonNode.h"

BQExoSkeletonAnimate::~BQExoSkeletonAnimate()
{
    if (_animatedNode != nullptr) _animatedNode->release();
}

BQExoSkeletonAnimate* BQExoSkeletonAnimate::initWithAnimation(const std::string& name, BQExoSkeletonNode* node,
                                                              int shift)
{
    BQExoSkeletonData* pose = node != nullptr ? node->getData() : nullptr;
    // A null node, a node without a pose and an unknown name all end as -1, so the one check below
    // covers them.
    const int index = pose != nullptr ? pose->findAnimationIndex(name) : -1;
    if (index < 0) {
        engine::log("ERROR: BQExoSkeletonAnimate: no skeletal animation %s to play", name.c_str());
        return nullptr;
    }
    const BQExoSkeletonAnimation* animation = pose->getAsset()->getAnimations().at(index);
    _animationIndex = index;
    _shift = shift;
    initWithDuration(animation->duration);
    setAnimatedNode(node);
    std::vector<float> durations;
    for (const BQExoSkeletonAnimationFrame* frame : animation->frames) durations.push_back(frame->duration);
    _timeline.setFrameLengths(durations);
    return this;
}

BQExoSkeletonAnimate* BQExoSkeletonAnimate::initWithAnimationAndCallbacks(const std::string& name,
                                                                          BQExoSkeletonNode* node,
                                                                          const FrameCallbacks& callbacks, int shift)
{
    _timeline.addCallbacks(callbacks);
    return initWithAnimation(name, node, shift);
}

void BQExoSkeletonAnimate::setAnimatedNode(BQExoSkeletonNode* node)
{
    // The given node may be the one already held; releasing first could destroy it before it is
    // retained again.
    if (node != nullptr) node->retain();
    if (_animatedNode != nullptr) _animatedNode->release();
    _animatedNode = node;
}

void BQExoSkeletonAnimate::startWithTarget(engine::Node* target)
{
    engine::ActionInterval::startWithTarget(target);
    _timeline.restart();
}

void BQExoSkeletonAnimate::update(float t)
{
    _timeline.advance(t, _target, [this](int step) {
        // With 5 steps, step 0 shows frame 4 and step 4 shows frame 0. The mirrored number is also
        // returned, so a callback stays tied to its frame and not to its place in time.
        const int frame = _reversed ? _timeline.getStepCount() - 1 - step : step;
        if (_animatedNode != nullptr) _animatedNode->showFrame(frame, _animationIndex);
        return frame;
    });
}

BQExoSkeletonAnimate* BQExoSkeletonAnimate::reverse() const
{
    BQExoSkeletonData* pose = _animatedNode != nullptr ? _animatedNode->getData() : nullptr;
    // The index is -1 until an initialisation has succeeded, so an action that was never set up
    // cannot be reversed.
    if (pose == nullptr || _animationIndex < 0) return nullptr;
    BQExoSkeletonAnimate* reversed = create();
    if (reversed == nullptr) return nullptr;
    const std::string& name = pose->getAsset()->getAnimations().at(_animationIndex)->name;
    if (reversed->initWithAnimationAndCallbacks(name, _animatedNode, _timeline.getCallbacks(), _shift) == nullptr) return nullptr;
    reversed->_reversed = true;
    return reversed;
}
