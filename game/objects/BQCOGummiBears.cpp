/*
 * Cycles between waiting and peeking: wait schedules peek, peek picks a door and leads to endPeek,
 * and that goes back to wait. A tap during a peek leaves this path for openDoor, which rejoins it
 * at endPeek. _currentDoor carries the choice from peek to openDoor, and _seen remembers the
 * opened doors until the next init.
 */
#include "game/objects/BQCOGummiBears.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/progress/BQGameAchievements.h"

#include <string>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr BQRandom::Stream kLooks = BQRandom::Stream::Presentation;
// The closing sound waits for each door's own animation.
constexpr float kCloseDelays[3] = {1.45f, 0.9f, 1.45f};

} // namespace

BQCOGummiBears::~BQCOGummiBears() = default;

bool BQCOGummiBears::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    for (bool& seen : _seen) seen = false;
    wait();
    return true;
}

void BQCOGummiBears::wait()
{
    setTouchEnabled(false);
    stopAllActions();
    runAction(animateStep("idle"));
    const float pause = static_cast<float>(BQUtils::randomInt(3, 8, kLooks));
    runAction(engine::Sequence::create(engine::DelayTime::create(pause),
                                       engine::CallFunc::create([this] { peek(); }), nullptr));
}

void BQCOGummiBears::peek()
{
    setTouchEnabled(true);
    _currentDoor = BQUtils::randomInt(1, 3, kLooks);
    stopAllActions();
    runAction(engine::Sequence::create(animateStep("gummi" + std::to_string(_currentDoor) + "Eyes"),
                                       engine::CallFunc::create([this] { endPeek(); }), nullptr));
}

void BQCOGummiBears::endPeek()
{
    setTouchEnabled(false);
    wait();
}

void BQCOGummiBears::onTouch()
{
    openDoor();
}

void BQCOGummiBears::openDoor()
{
    setTouchEnabled(false);
    // Cancels the peek's pending endPeek, which would otherwise return to wait and cut off the
    // door's animation.
    stopAllActions();
    playSounds(ValueMap{{"id", Value("level13_bearsmalldoor_open")}});
    runAction(engine::Sequence::create(animateStep("gummi" + std::to_string(_currentDoor)),
                                       engine::CallFunc::create([this] { endPeek(); }), nullptr));
    // Doors count from 1 and the arrays from 0: door 2 plays "gummi2", marks _seen[1] and gives
    // its closing sound a delay of 0.9.
    _seen[_currentDoor - 1] = true;
    playSounds(ValueMap{{"id", Value("level13_bearsmalldoor_close")}, {"delay", Value(kCloseDelays[_currentDoor - 1])}});
    // Opening doors 1, 1, 2 and 3 adds nothing until the fourth tap, which adds 1.
    if (_seen[0] && _seen[1] && _seen[2]) BQGameAchievements::getInstance()->addProgress(kAchievement, 1);
}
