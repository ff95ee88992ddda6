/*
 * Steps a node through five small offsets, each laid on the position it had at the start, so the
 * steps never add up to a drift. Pacing comes from the action's elapsed time, not from the
 * progress argument, and stop writes the stored base position back.
 */
#include "game/gameplay/BQRewardShake.h"

#include "engine/scene/Node.h"

#include <new>

namespace {

constexpr float kStepTime = 0.033f;

} // namespace

BQRewardShake* BQRewardShake::create(float duration)
{
    auto* shake = new (std::nothrow) BQRewardShake();
    if (shake == nullptr) return nullptr;
    if (!shake->initWithDuration(duration)) {
        delete shake;
        return nullptr;
    }
    shake->autorelease();
    return shake;
}

bool BQRewardShake::initWithDuration(float duration)
{
    if (!engine::ActionInterval::initWithDuration(duration)) return false;
    _offsets = {engine::Vec2(-1.0f, 1.0f), engine::Vec2(0.0f, 0.0f), engine::Vec2(-1.0f, -2.0f),
                engine::Vec2(-1.0f, -1.0f), engine::Vec2(0.0f, 0.0f)};
    _nextOffset = 0;
    _lastStepTime = 0.0f;
    return true;
}

void BQRewardShake::startWithTarget(engine::Node* target)
{
    engine::ActionInterval::startWithTarget(target);
    _basePosition = target->getPosition();
}

void BQRewardShake::update(float /*t*/)
{
    // One call advances one step at most: after a frame of 0.1 s the pattern still moves on by a
    // single offset.
    if (_target == nullptr || getElapsed() - _lastStepTime < kStepTime) return;
    _target->setPosition(_basePosition + _offsets[static_cast<std::size_t>(_nextOffset)]);
    _lastStepTime = getElapsed();
    // Wraps after the fifth offset: (4 + 1) % 5 is 0.
    _nextOffset = (_nextOffset + 1) % static_cast<int>(_offsets.size());
}

void BQRewardShake::stop()
{
    if (_target != nullptr) _target->setPosition(_basePosition);
    engine::ActionInterval::stop();
}
