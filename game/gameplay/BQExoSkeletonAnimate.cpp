#include "game/gameplay/BQExoSkeletonAnimate.h"

#include "engine/foundation/Log.h"
#include "game/gameplay/BQExoSkeletonData.h"
#include "game/gameplay/BQExoSkeletonNode.h"

#include <new>

BQExoSkeletonAnimate* BQExoSkeletonAnimate::create()
{
    auto* action = new (std::nothrow) BQExoSkeletonAnimate();
    if (action == nullptr) return nullptr;
    if (!action->init()) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

BQExoSkeletonAnimate::~BQExoSkeletonAnimate()
{
    if (_animatedNode != nullptr) _animatedNode->release();
}

BQExoSkeletonAnimate* BQExoSkeletonAnimate::initWithAnimation(const std::string& name, BQExoSkeletonNode* node,
                                                              int shift)
{
    BQExoSkeletonData* pose = node != nullptr ? node->getData() : nullptr;
    const int index = pose != nullptr ? pose->findAnimationIndex(name) : -1;
    if (index < 0) {
        engine::log("ERROR: BQExoSkeletonAnimate: no skeletal animation %s to play", name.c_str());
        return nullptr;
    }
    const BQExoSkeletonAnimation* animation = pose->getAsset()->getAnimations().at(index);
    _animationIndex = index;
    _shift = shift;
    initWithDuration(animation->duration);
    _nextStep = 0;
    _stepCount = static_cast<int>(animation->frames.size());
    setAnimatedNode(node);
    _frameStarts.clear();
    float elapsed = 0.0f;
    for (const BQExoSkeletonAnimationFrame* frame : animation->frames) {
        // A zero-length animation has no fractions to give: every frame starts at once, in order.
        _frameStarts.push_back(animation->duration > 0.0f ? elapsed / animation->duration : 0.0f);
        elapsed += frame->duration;
    }
    return this;
}

BQExoSkeletonAnimate* BQExoSkeletonAnimate::initWithAnimationAndCallbacks(const std::string& name,
                                                                          BQExoSkeletonNode* node,
                                                                          const FrameCallbacks& callbacks, int shift)
{
    for (const auto& entry : callbacks) _callbacks.insert(entry);
    return initWithAnimation(name, node, shift);
}

void BQExoSkeletonAnimate::setAnimatedNode(BQExoSkeletonNode* node)
{
    if (node != nullptr) node->retain();
    if (_animatedNode != nullptr) _animatedNode->release();
    _animatedNode = node;
}

void BQExoSkeletonAnimate::startWithTarget(engine::Node* target)
{
    engine::ActionInterval::startWithTarget(target);
    _nextStep = 0;
}

void BQExoSkeletonAnimate::update(float t)
{
    for (int i = _nextStep; i < _stepCount; ++i) {
        if (t < _frameStarts[i]) return;
        const int frame = _reversed ? _stepCount - 1 - i : i;
        if (_animatedNode != nullptr) _animatedNode->showFrame(frame, _animationIndex);
        _nextStep = i + 1;
        const auto callback = _callbacks.find(frame);
        if (callback != _callbacks.end() && callback->second) callback->second(_target, frame);
    }
}

BQExoSkeletonAnimate* BQExoSkeletonAnimate::reverse() const
{
    BQExoSkeletonData* pose = _animatedNode != nullptr ? _animatedNode->getData() : nullptr;
    if (pose == nullptr || _animationIndex < 0) return nullptr;
    BQExoSkeletonAnimate* reversed = create();
    if (reversed == nullptr) return nullptr;
    const std::string& name = pose->getAsset()->getAnimations().at(_animationIndex)->name;
    if (reversed->initWithAnimationAndCallbacks(name, _animatedNode, _callbacks, _shift) == nullptr) return nullptr;
    reversed->_reversed = true;
    return reversed;
}
