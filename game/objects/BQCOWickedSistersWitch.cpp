/*
 * An endless chain of actions drives the picture: each pause ends in a callback that plays one
 * animation and queues the next pause behind it. A power change cuts the chain and begins a new
 * one with the transition in front.
 */
#include "game/objects/BQCOWickedSistersWitch.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kShortestPause = 5.0f;
constexpr float kLongestPause = 10.0f;

} // namespace

bool BQCOWickedSistersWitch::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    const Value& animations = BQUtils::getValue(_settings, "animations");
    if (animations.getType() == Value::Type::MAP) initAnimations(animations.asValueMap());
    setAnimationFrame("idle", 0);
    _poison = true;
    runAction(pauseThenStir());
    return true;
}

engine::FiniteTimeAction* BQCOWickedSistersWitch::pauseThenStir()
{
    // The pause only changes the picture.
    const float pause = BQUtils::randomUniform(kShortestPause, kLongestPause, BQRandom::Stream::Presentation);
    return engine::Sequence::create(engine::DelayTime::create(pause), engine::CallFunc::create([this] { stir(); }),
                                    nullptr);
}

void BQCOWickedSistersWitch::stir()
{
    runAction(engine::Sequence::create(animateStep("stir"), pauseThenStir(), nullptr));
}

void BQCOWickedSistersWitch::changePower()
{
    // Without this the old pause would still run out and start a second chain of stirs beside the
    // new one.
    stopAllActions();
    // The flag still holds the old state here, so true picks "toBasic"; it flips afterwards.
    runAction(engine::Sequence::create(animateStep(_poison ? "toBasic" : "toPoison"), pauseThenStir(), nullptr));
    _poison = !_poison;
}
