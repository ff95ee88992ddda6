/*
 * The object moves through a ring of states in which each one starts the next: idle leads to walk
 * and walk back to idle, while a tap leads to the ball, then unroll, then idle. Only idle opens
 * taps, so neither a walk nor a ball can be interrupted by one.
 */
#include "game/objects/BQCOTouchArmadillo.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/objects/BQCharacterScript.h"

using engine::ValueMap;
using engine::Vec2;

BQCOTouchArmadillo::~BQCOTouchArmadillo() = default;

bool BQCOTouchArmadillo::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    _far = getPosition() + Vec2(20.0f, 0.0f);
    _home = position;
    flipX(BQUtils::randomInt(0, 1, BQRandom::Stream::Presentation) > 0);
    idle();
    return true;
}

void BQCOTouchArmadillo::idle()
{
    setTouchEnabled(true);
    stopAllActions();
    runAction(animateStep("idle"));
    const int rest = BQUtils::randomInt(3, 10, BQRandom::Stream::Presentation);
    BQCharacterScript(this).wait(static_cast<float>(rest)).call([this] { walk(); }).run();
}

void BQCOTouchArmadillo::walk()
{
    setTouchEnabled(false);
    stopAllActions();
    // From _home it heads for _far; a position that differs from _home in any way counts as away
    // and sends it back.
    const Vec2 destination = getPosition() == _home ? _far : _home;
    BQCharacterScript::face(this, destination);
    BQCharacterScript::loop(this, "walk");
    BQCharacterScript(this).step(engine::MoveTo::create(kWalkTime, destination)).call([this] { idle(); }).run();
}

void BQCOTouchArmadillo::onTouch()
{
    setTouchEnabled(false);
    stopAllActions();
    runAction(animateStep("toBall"));
    // This wait runs beside "toBall", not after it, so the 20 s count from the tap.
    BQCharacterScript(this).wait(kBallTime).call([this] { unroll(); }).run();
    // The step is lent until unroll takes it back, so armadillos that are balls at the same time
    // add up.
    BQCharacterScript::addProgress(kAchievementIndex, 1);
}

void BQCOTouchArmadillo::unroll()
{
    // Once the achievement is earned the store holds it at its cap, so this step changes nothing.
    BQCharacterScript::addProgress(kAchievementIndex, -1);
    BQCharacterScript(this).animate("toIdle").call([this] { idle(); }).run();
}
