/*
 * Spreads one mute state and one enabled state over a list of targets. A target takes on both when
 * it is added, and later changes are passed to the whole list; the group holds a reference to each
 * entry until it is removed or the group is destroyed.
 */
#include "engine/platform/audio/SNAudioInterruptTargetGroup.h"

#include <algorithm>
#include <new>

namespace engine {

namespace {
constexpr std::size_t kInitialCapacity = 32;
}

SNAudioInterruptTargetGroup* SNAudioInterruptTargetGroup::create()
{
    auto* group = new (std::nothrow) SNAudioInterruptTargetGroup();
    if (group != nullptr) group->autorelease();
    return group;
}

SNAudioInterruptTargetGroup::SNAudioInterruptTargetGroup()
{
    _children.reserve(kInitialCapacity);
}

SNAudioInterruptTargetGroup::~SNAudioInterruptTargetGroup()
{
    for (SNAudioInterruptTarget* child : _children) child->release();
}

void SNAudioInterruptTargetGroup::addAudioInterruptTarget(SNAudioInterruptTarget* target)
{
    if (target == nullptr) return;
    // Needed because the setters below skip unchanged values and would not bring a late arrival
    // into line.
    target->setMute(_mute);
    target->setEnabled(_enabled);
    target->retain();
    _children.push_back(target);
}

void SNAudioInterruptTargetGroup::removeAudioInterruptTarget(SNAudioInterruptTarget* target)
{
    auto it = std::find(_children.begin(), _children.end(), target);
    // Releases only what the group retained. A target added twice has two entries, and one call
    // removes one.
    if (it == _children.end()) return;
    // Erased before the release, which may destroy the target.
    _children.erase(it);
    target->release();
}

void SNAudioInterruptTargetGroup::setMute(bool mute)
{
    if (mute == _mute) return;
    _mute = mute;
    for (SNAudioInterruptTarget* child : _children) child->setMute(mute);
}

void SNAudioInterruptTargetGroup::setEnabled(bool enabled)
{
    if (enabled == _enabled) return;
    _enabled = enabled;
    for (SNAudioInterruptTarget* child : _children) child->setEnabled(enabled);
}

} // namespace engine
