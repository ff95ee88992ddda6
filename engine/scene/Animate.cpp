/*
 * Plays an animation's frames on a sprite by comparing the action's progress with precomputed
 * split times. Initialisation turns the frames' delay units into start fractions of one loop.
 * Starting resolves the sprite and keeps its present frame if that is to be restored; updates show
 * the frames that have come due, and stopping puts the kept frame back. The next frame index and
 * the executed loop count carry the position between updates. Starting and stopping read the
 * animation directly, so a successful initialisation must come first.
 */
#include "engine/scene/Animate.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/TypeCast.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace engine {

const char* const Animate::FRAME_DISPLAYED_EVENT = "ENAnimationFrameDisplayedNotification";

Animate* Animate::create(Animation* animation)
{
    auto* animate = new (std::nothrow) Animate();
    if (animate == nullptr) return nullptr;
    if (!animate->initWithAnimation(animation)) {
        // Not yet handed to the autorelease pool, so it is deleted directly.
        delete animate;
        return nullptr;
    }
    animate->autorelease();
    return animate;
}

Animate::~Animate()
{
    if (_animation != nullptr) _animation->release();
    if (_origFrame != nullptr) _origFrame->release();
    if (_frameDisplayedEvent != nullptr) _frameDisplayedEvent->release();
}

bool Animate::initWithAnimation(Animation* animation)
{
    if (animation == nullptr) {
        log("Animate::initWithAnimation: argument Animation must be non-nullptr");
        return false;
    }
    initWithDuration(animation->getDuration() * static_cast<float>(animation->getLoops()));
    _nextFrame = 0;
    setAnimation(animation);
    if (_origFrame != nullptr) _origFrame->release();
    _origFrame = nullptr;
    _executedLoops = 0;

    // Splits come from the delay units alone: going through the seconds per unit would divide 0 by 0
    // when the delay per unit is 0 and then no frame would ever show. With no units every frame is due at once.
    const float total = animation->getTotalDelayUnits();
    const auto& frames = animation->getFrames();
    _splitTimes.clear();
    _splitTimes.reserve(static_cast<std::size_t>(frames.size()));
    float accumulated = 0.0f;
    for (AnimationFrame* frame : frames) {
        // A split is the frame's start, taken before its own delay is added: delay units 1, 2, 1
        // give 0, 0.25 and 0.75.
        _splitTimes.push_back(total > 0.0f ? accumulated / total : 0.0f);
        accumulated += frame->getDelayUnits();
    }
    return true;
}

// Swaps only the reference; duration and split times are computed in initWithAnimation.
void Animate::setAnimation(Animation* animation)
{
    if (animation == _animation) return;
    if (animation != nullptr) animation->retain();
    if (_animation != nullptr) _animation->release();
    _animation = animation;
}

Animate* Animate::clone() const
{
    // The copy gets its own animation; if that is null, create logs and returns null.
    return _animation != nullptr ? create(_animation->clone()) : nullptr;
}

Animate* Animate::reverse() const
{
    if (_animation == nullptr) return nullptr;
    const auto& frames = _animation->getFrames();
    Vector<AnimationFrame*> reversed(frames.size());
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        AnimationFrame* copy = *it != nullptr ? (*it)->clone() : nullptr;
        if (copy == nullptr) break;
        reversed.pushBack(copy);
    }
    Animation* animation = Animation::create(reversed, _animation->getDelayPerUnit(), _animation->getLoops());
    if (animation == nullptr) return nullptr;
    animation->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return create(animation);
}

void Animate::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Drops the frame kept by an earlier start, so a restart does not leak it.
    if (_origFrame != nullptr) _origFrame->release();
    _origFrame = nullptr;
    _sprite = castByType<Sprite>(target);
    if (_sprite == nullptr) {
        log("Animate: the target is not a sprite; no frames are shown");
    } else if (_animation->getRestoreOriginalFrame()) {
        _origFrame = _sprite->getSpriteFrame();
        // Retained because update replaces the sprite's frame, which might otherwise release the
        // last reference to it.
        if (_origFrame != nullptr) _origFrame->retain();
    }
    _nextFrame = 0;
    _executedLoops = 0;
}

void Animate::stop()
{
    if (_animation->getRestoreOriginalFrame() && _target != nullptr && _sprite != nullptr) {
        _sprite->setSpriteFrame(_origFrame);
    }
    ActionInterval::stop();
}

void Animate::update(float t)
{
    if (_sprite == nullptr) return;
    // At t = 1 the loop arithmetic is skipped: with 3 loops, fmod(3, 1) would give 0 and the
    // frames still due at the end would not show.
    if (t < 1.0f) {
        t *= static_cast<float>(_animation->getLoops());
        const auto loopNumber = static_cast<unsigned int>(t);
        // With 3 loops, t = 0.5 becomes 1.5: loop 1 exceeds 0 executed loops, so playback restarts
        // at frame 0 with t = 0.5. Frames of the previous loop not yet shown are skipped.
        if (loopNumber > _executedLoops) {
            _nextFrame = 0;
            ++_executedLoops;
        }
        t = std::fmod(t, 1.0f);
    }

    const auto& frames = _animation->getFrames();
    // Frames added after initialisation have no split time and are never shown.
    const int count = static_cast<int>(std::min(frames.size(), static_cast<ssize_t>(_splitTimes.size())));
    Sprite* sprite = _sprite;
    for (int i = _nextFrame; i < count; ++i) {
        // Stopping at the first frame not yet due relies on split times that never decrease; a
        // split equal to t counts as due.
        if (_splitTimes[static_cast<std::size_t>(i)] > t) break;
        _currFrameIndex = i;
        AnimationFrame* frame = frames.at(i);
        sprite->setSpriteFrame(frame->getSpriteFrame());
        if (!frame->getUserInfo().empty()) announceFrame(frame);
        // Advanced before the hook runs, so a subclass already sees the position after this frame.
        _nextFrame = i + 1;
        onFrameShown(i);
    }
}

void Animate::announceFrame(AnimationFrame* frame)
{
    // Created on first use and reused until the destructor releases it; if allocation fails, the
    // frame stays shown but is not announced.
    if (_frameDisplayedEvent == nullptr) {
        _frameDisplayedEvent = new (std::nothrow) EventCustom(FRAME_DISPLAYED_EVENT);
        if (_frameDisplayedEvent == nullptr) return;
    }
    _frameDisplayedEventInfo.target = _target;
    // Points into the frame rather than copying, and the next announcement overwrites the struct,
    // so listeners must copy whatever they want to keep.
    _frameDisplayedEventInfo.userInfo = &frame->getUserInfo();
    _frameDisplayedEvent->setUserData(&_frameDisplayedEventInfo);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(_frameDisplayedEvent);
}

} // namespace engine
