/*
 * Alternates between an idle animation and a single scene. loop repeats "loop" and, after a random
 * pause, calls run; run plays "run" once and hands back to loop through restartChain. Each starts
 * by stopping everything on the node, so the two do not play together.
 */
#include "game/objects/BQCOWickedSistersDeco.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr int kSceneChain = 0;

} // namespace

bool BQCOWickedSistersDeco::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    const Value& animations = BQUtils::getValue(_settings, "animations");
    if (animations.getType() == Value::Type::MAP) initAnimations(animations.asValueMap());
    _shortestPause = BQUtils::getValue(_settings, "min_cooldown").asFloat();
    _longestPause = BQUtils::getValue(_settings, "max_cooldown").asFloat();
    loop();
    return true;
}

void BQCOWickedSistersDeco::loop()
{
    // Comes first because it clears every action of the node, which would include the pause
    // started below.
    stopAllActions();
    setAnimationFrame("loop", 0);
    runAction(engine::RepeatForever::create(animateStep("loop")));
    // The pause only changes the picture.
    const float pause = BQUtils::randomUniform(_shortestPause, _longestPause, BQRandom::Stream::Presentation);
    // Runs beside the endless animation, which would not finish by itself; the stopAllActions in
    // run ends it.
    runAction(BQUtils::delayedCallback([this] { run(); }, pause));
}

void BQCOWickedSistersDeco::run()
{
    stopAllActions();
    // Without pauses and a "run" of no time the scene turns once per frame, not for ever within one.
    runAction(engine::Sequence::create(
        animateStep("run"), engine::CallFunc::create([this] { restartChain(kSceneChain, [this] { loop(); }); }),
        nullptr));
}
