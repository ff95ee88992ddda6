/*
 * The lantern loops its glow until the first tap, which closes taps for good, plays the break and
 * adds one step of achievement progress.
 */
#include "game/objects/BQCOTouchDarkLight.h"

#include "engine/scene/ActionInterval.h"
#include "game/progress/BQGameAchievements.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

BQCOTouchDarkLight::~BQCOTouchDarkLight() = default;

bool BQCOTouchDarkLight::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    // An object without "run" gets no glow, as there is nothing to repeat.
    if (engine::ActionInterval* glow = createAnimate("run")) runAction(engine::RepeatForever::create(glow));
    return true;
}

void BQCOTouchDarkLight::onTouch()
{
    setTouchEnabled(false);
    playSounds(ValueMap{{"id", Value("level14_lantern_break")}});
    // The glow repeats forever and would otherwise play on over "action".
    stopAllActions();
    runAction(animateStep("action"));
    BQGameAchievements::getInstance()->addProgress(kAchievement, 1);
}
