/*
 * Builds timed sequences of sprite frames as reference-counted objects. An AnimationFrame holds
 * one retained sprite frame, its length in delay units and a map of user data; an Animation holds
 * a vector of them and the seconds one unit lasts. The create functions hand objects over
 * autoreleased, so a caller that keeps one must retain it.
 */
#include "engine/scene/Animation.h"

#include "engine/scene/SpriteFrame.h"

#include <new>

namespace engine {

namespace {

template <class T>
T* autoreleased(T* object)
{
    if (object != nullptr) object->autorelease();
    return object;
}

} // namespace

// ---- AnimationFrame ----

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo)
{
    auto* frame = new (std::nothrow) AnimationFrame();
    if (frame != nullptr) frame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo);
    return autoreleased(frame);
}

AnimationFrame::~AnimationFrame()
{
    if (_spriteFrame != nullptr) _spriteFrame->release();
}

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo)
{
    setSpriteFrame(spriteFrame);
    _delayUnits = delayUnits;
    // Comparing addresses keeps a caller that passes this frame's own getUserInfo() from assigning
    // the map to itself.
    if (&userInfo != &_userInfo) _userInfo = userInfo;
    return true;
}

void AnimationFrame::setSpriteFrame(SpriteFrame* frame)
{
    // Order matters when the same frame is set again: releasing first could destroy it just before
    // it is stored.
    if (frame != nullptr) frame->retain();
    if (_spriteFrame != nullptr) _spriteFrame->release();
    _spriteFrame = frame;
}

AnimationFrame* AnimationFrame::clone() const
{
    SpriteFrame* copy = _spriteFrame != nullptr ? _spriteFrame->clone() : nullptr;
    return create(copy, _delayUnits, _userInfo);
}

// ---- Animation ----

Animation* Animation::create()
{
    return autoreleased(new (std::nothrow) Animation());
}

Animation* Animation::create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops)
{
    auto* animation = new (std::nothrow) Animation();
    if (animation != nullptr) animation->initWithAnimationFrames(frames, delayPerUnit, loops);
    return autoreleased(animation);
}

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops)
{
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    setFrames(frames);
    // Frames of 1, 2 and 1 units total 4, so at 0.1 seconds per unit getDuration gives 0.4.
    for (AnimationFrame* frame : _frames) _totalDelayUnits += frame->getDelayUnits();
    return true;
}

void Animation::addSpriteFrame(SpriteFrame* spriteFrame)
{
    _frames.pushBack(AnimationFrame::create(spriteFrame, 1.0f, ValueMap()));
    _totalDelayUnits += 1.0f;
}

Animation* Animation::clone() const
{
    Animation* copy = create(_frames, _delayPerUnit, _loops);
    // create has no parameter for the restore flag, so it is carried over separately.
    if (copy != nullptr) copy->setRestoreOriginalFrame(_restoreOriginalFrame);
    return copy;
}

} // namespace engine
