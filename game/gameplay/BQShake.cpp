/*
 * Shakes a node by swapping one random offset for another on top of its current position. Since
 * only the shake's own last offset is taken off, movement by other code in between is kept. That
 * offset is the state update and stop share.
 */
#include "game/gameplay/BQShake.h"

#include "engine/scene/Node.h"
#include "game/app/BQRandom.h"

#include <new>

namespace {

// Uniform in [-strength, strength); shakes are presentation, so they never shift the gameplay draws.
float drawOffset(float strength)
{
    // The division scales the draw to a fraction of one: with strength 4, a fraction of 0.25 gives
    // 2 * 4 * 0.25 - 4 = -2.
    const double unit = BQRandom::getInstance()->next(BQRandom::Stream::Presentation) / 4294967296.0;
    return static_cast<float>(2.0 * strength * unit - strength);
}

} // namespace

BQShake* BQShake::create(float duration, float strengthX, float strengthY)
{
    auto* shake = new (std::nothrow) BQShake();
    if (shake == nullptr) return nullptr;
    if (!shake->initWithDuration(duration, strengthX, strengthY)) {
        delete shake;
        return nullptr;
    }
    shake->autorelease();
    return shake;
}

BQShake* BQShake::create(float duration, float strength)
{
    return create(duration, strength, strength);
}

bool BQShake::initWithDuration(float duration, float strengthX, float strengthY)
{
    if (!engine::ActionInterval::initWithDuration(duration)) return false;
    _strengthX = strengthX;
    _strengthY = strengthY;
    return true;
}

BQShake* BQShake::copy() const
{
    return create(getDuration(), _strengthX, _strengthY);
}

void BQShake::update(float /*t*/)
{
    if (_target == nullptr) return;
    // Drawn in a statement of its own because C++ leaves the order of constructor arguments open;
    // x thus takes its draw before y.
    const float x = drawOffset(_strengthX);
    const engine::Vec2 offset(x, drawOffset(_strengthY));
    _target->setPosition(_target->getPosition() - _lastOffset + offset);
    _lastOffset = offset;
}

void BQShake::stop()
{
    if (_target != nullptr) _target->setPosition(_target->getPosition() - _lastOffset);
    // A restarted shake must not take this offset off a second time.
    _lastOffset = engine::Vec2();
    engine::ActionInterval::stop();
}
