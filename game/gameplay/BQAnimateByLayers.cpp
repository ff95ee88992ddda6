/*
 * Plays a set of layer animations in step, with the set's first layer as the clock. Initialisation
 * takes the duration and the frame lengths from that layer and hands the lengths to the timeline.
 * Each update then passes the progress on, and the timeline calls back with the steps to show on
 * the node.
 */
#include "game/gameplay/BQAnimateByLayers.h"

#include "engine/foundation/Log.h"
#include "engine/scene/Animation.h"
#include "game/gameplay/BQNodeAnimatedByLayers.h"

BQAnimateByLayers::~BQAnimateByLayers()
{
    if (_animatedNode != nullptr) _animatedNode->release();
}

bool BQAnimateByLayers::initWithAnimationSet(int setIndex, BQNodeAnimatedByLayers* node)
{
    const engine::Animation* first = nullptr;
    // The order matters: the index is checked against both ends before it is used, and the set is
    // known to have a layer before front() is called.
    if (node != nullptr && setIndex >= 0 && setIndex < static_cast<int>(node->getAnimationSets().size()) &&
        !node->getAnimationSets()[setIndex].empty()) {
        first = node->getAnimationSets()[setIndex].front();
    }
    if (first == nullptr) {
        engine::log("ERROR: BQAnimateByLayers: no animation set %d to play", setIndex);
        return false;
    }
    initWithDuration(first->getDuration());
    _setIndex = setIndex;
    setAnimatedNode(node);
    // Only the first layer times the set; the loop count is not applied.
    std::vector<float> units;
    for (const engine::AnimationFrame* frame : first->getFrames()) units.push_back(frame->getDelayUnits());
    _timeline.setFrameLengths(units);
    return true;
}

bool BQAnimateByLayers::initWithAnimationSetAndCallbacks(int setIndex, BQNodeAnimatedByLayers* node,
                                                         const FrameCallbacks& callbacks)
{
    // Added before the set is checked, so the callbacks stay registered even when the
    // initialisation below returns false.
    _timeline.addCallbacks(callbacks);
    return initWithAnimationSet(setIndex, node);
}

void BQAnimateByLayers::setAnimatedNode(BQNodeAnimatedByLayers* node)
{
    if (node != nullptr) node->retain();
    if (_animatedNode != nullptr) _animatedNode->release();
    _animatedNode = node;
}

void BQAnimateByLayers::startWithTarget(engine::Node* target)
{
    engine::ActionInterval::startWithTarget(target);
    _timeline.restart();
}

void BQAnimateByLayers::update(float t)
{
    _timeline.advance(t, _target, [this](int step) {
        if (_animatedNode != nullptr) _animatedNode->showFrame(step, _setIndex);
        // The returned number is the frame index that selects the callback; here it equals the
        // step.
        return step;
    });
}
