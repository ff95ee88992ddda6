/*
 * Turns the running tap count into three one-way steps. The first tap leaves touch open, so the
 * second may cut the call short; the second and third close it while the change of form plays.
 * callAgain opens it again after the second, and nothing here does so after the third.
 */
#include "game/objects/BQCOTouchGroot.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/progress/BQGameAchievements.h"

using engine::ValueMap;
using engine::Vec2;

BQCOTouchGroot::~BQCOTouchGroot() = default;

bool BQCOTouchGroot::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    runAction(animateStep("idle1"));
    return true;
}

void BQCOTouchGroot::onTouch()
{
    switch (getTouchCount()) {
    case 1: playCall(); break;
    case 2: transformToSecond(); break;
    case 3: transformToGroot(); break;
    default: break;
    }
}

void BQCOTouchGroot::playCall()
{
    stopAllActions();
    runAction(animateStep("call1"));
}

void BQCOTouchGroot::transformToSecond()
{
    setTouchEnabled(false);
    stopAllActions();
    runAction(engine::Sequence::create(animateStep("to2"), engine::CallFunc::create([this] { callAgain(); }), nullptr));
}

void BQCOTouchGroot::callAgain()
{
    // Opened before the call plays, so the third tap need not wait for "call2" to end.
    setTouchEnabled(true);
    stopAllActions();
    runAction(animateStep("call2"));
}

void BQCOTouchGroot::transformToGroot()
{
    setTouchEnabled(false);
    stopAllActions();
    // The dance is started by the last step of the sequence; stopping this object's actions before
    // then would lose both the dance and its progress.
    runAction(engine::Sequence::create(animateStep("toGroot"), engine::CallFunc::create([this] { dance(); }), nullptr));
}

void BQCOTouchGroot::dance()
{
    stopAllActions();
    // An endless action cannot be followed by another step in a sequence, so the loop runs on its
    // own. Without a "dance" animation the loop is skipped, but the progress still counts.
    if (engine::ActionInterval* step = createAnimate("dance")) runAction(engine::RepeatForever::create(step));
    BQGameAchievements::getInstance()->addProgress(kAchievement, 1);
}
