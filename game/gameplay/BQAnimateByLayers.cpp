#include "game/gameplay/BQAnimateByLayers.h"

#include "engine/foundation/Log.h"
#include "engine/scene/Animation.h"
#include "game/gameplay/BQNodeAnimatedByLayers.h"

#include <new>

BQAnimateByLayers* BQAnimateByLayers::create()
{
    auto* action = new (std::nothrow) BQAnimateByLayers();
    if (action == nullptr) return nullptr;
    if (!action->init()) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

BQAnimateByLayers::~BQAnimateByLayers()
{
    if (_animatedNode != nullptr) _animatedNode->release();
}

bool BQAnimateByLayers::initWithAnimationSet(int setIndex, BQNodeAnimatedByLayers* node)
{
    const engine::Animation* first = nullptr;
    if (node != nullptr && setIndex >= 0 && setIndex < static_cast<int>(node->getAnimationSets().size()) &&
        !node->getAnimationSets()[setIndex].empty()) {
        first = node->getAnimationSets()[setIndex].front();
    }
    if (first == nullptr) {
        engine::log("ERROR: BQAnimateByLayers: no animation set %d to play", setIndex);
        return false;
    }
    initWithDuration(first->getDuration());
    _nextStep = 0;
    _setIndex = setIndex;
    _stepCount = static_cast<int>(first->getFrames().size());
    setAnimatedNode(node);
    _frameStarts.clear();
    const float total = first->getTotalDelayUnits();
    float units = 0.0f;
    for (const engine::AnimationFrame* frame : first->getFrames()) {
        // No delay units at all: every frame starts at once, in order.
        _frameStarts.push_back(total > 0.0f ? units / total : 0.0f);
        units += frame->getDelayUnits();
    }
    return true;
}

bool BQAnimateByLayers::initWithAnimationSetAndCallbacks(int setIndex, BQNodeAnimatedByLayers* node,
                                                         const FrameCallbacks& callbacks)
{
    for (const auto& entry : callbacks) _callbacks.insert(entry);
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
    _nextStep = 0;
}

void BQAnimateByLayers::update(float t)
{
    for (int i = _nextStep; i < _stepCount; ++i) {
        if (t < _frameStarts[i]) return;
        if (_animatedNode != nullptr) _animatedNode->showFrame(i, _setIndex);
        _nextStep = i + 1;
        const auto callback = _callbacks.find(i);
        if (callback != _callbacks.end() && callback->second) callback->second(_target, i);
    }
}
