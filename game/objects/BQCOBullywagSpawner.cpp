/*
 * Loops "idle" until playOnce is called, then loops "active" while a timed sequence on the same
 * node places the effect and goes back to idle. Loops and sequence are all actions of this node,
 * so one stopAllActions ends the whole performance. A call during a performance therefore drops
 * its remaining steps and starts again from the beginning.
 */
#include "game/objects/BQCOBullywagSpawner.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/objects/BQCommonObjectTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kEffectDelay = 1.733f;
constexpr float kBackToIdle = 0.167f;

} // namespace

bool BQCOBullywagSpawner::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    playIdle();
    return true;
}

void BQCOBullywagSpawner::playIdle()
{
    runAction(engine::RepeatForever::create(animateStep("idle")));
}

float BQCOBullywagSpawner::playOnce(const ValueMap& /*config*/)
{
    // The moment a controller asks for the performance: a run's trace times the units by it.
    BQCommonObjectTrace::record(this, "play");
    stopAllActions();
    runAction(engine::RepeatForever::create(animateStep("active")));
    auto placeEffect = [this] {
        const Value& fx = BQUtils::getValue(_settings, "fx");
        if (fx.getType() == Value::Type::MAP) BQUtils::spawnCommonObject(fx.asValueMap(), 0, getPosition(), false);
    };
    auto backToIdle = [this] {
        stopAllActions();
        playIdle();
    };
    // Idle returns at 1.733 + 0.167 = 1.9 s, the moment playOnce answers as kSpawnDelay; the three
    // constants have to change together.
    runAction(engine::Sequence::create(engine::DelayTime::create(kEffectDelay), engine::CallFunc::create(placeEffect),
                                       engine::DelayTime::create(kBackToIdle), engine::CallFunc::create(backToIdle),
                                       nullptr));
    return kSpawnDelay;
}
