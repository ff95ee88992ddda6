/*
 * Adds per-frame callbacks to the engine's own animation, which keeps doing the timing and the
 * drawing. The callbacks are stored by frame index at initialisation, and the engine's frame hook
 * looks up the index it is given.
 */
#include "game/gameplay/BQAnimateWithCallback.h"

#include <new>

BQAnimateWithCallback* BQAnimateWithCallback::create(engine::Animation* animation, const FrameCallbacks& callbacks)
{
    auto* action = new (std::nothrow) BQAnimateWithCallback();
    if (action == nullptr) return nullptr;
    if (!action->initWithAnimationAndCallbacks(animation, callbacks)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool BQAnimateWithCallback::initWithAnimationAndCallbacks(engine::Animation* animation,
                                                          const FrameCallbacks& callbacks)
{
    if (!initWithAnimation(animation)) return false;
    _callbacks.insert(callbacks.begin(), callbacks.end());
    return true;
}

void BQAnimateWithCallback::onFrameShown(int frameIndex)
{
    const auto entry = _callbacks.find(frameIndex);
    // A frame without an entry and an entry holding an empty callback are treated alike: nothing
    // is called.
    if (entry == _callbacks.end() || !entry->second) return;
    // A copy: the callback may stop this action, which then may go.
    const BQFrameTimeline::FrameCallback callback = entry->second;
    callback(_target, frameIndex);
}
