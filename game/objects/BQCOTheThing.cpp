/*
 * The touch count decides what stage the object is in: below the set tap it barks and goes back to
 * its idle cycle, at the set tap it changes and starts a loop, above it it dies and is removed.
 * With "touches_to_thing" at 3, taps 1 and 2 bark, tap 3 changes it and tap 4 ends it. If the last
 * tap doesn't come, a timer stands in for it by raising the count and calling onTouch itself.
 */
#include "game/objects/BQCOTheThing.h"

#include "game/app/BQUtils.h"
#include "game/gameplay/BQFadeOut.h"
#include "game/objects/BQCharacterScript.h"

using engine::ValueMap;
using engine::Vec2;

BQCOTheThing::~BQCOTheThing() = default;

bool BQCOTheThing::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    BQCharacterScript::showStill(this, "idle");
    _touchesToThing = BQUtils::getValue(_settings, "touches_to_thing").asInt();
    _cooldownLow = BQUtils::getValue(_settings, "min_cooldown").asFloat();
    _cooldownHigh = BQUtils::getValue(_settings, "max_cooldown").asFloat();
    idleCycle();
    return true;
}

void BQCOTheThing::idleCycle()
{
    const float pause = BQUtils::randomUniform(_cooldownLow, _cooldownHigh, BQRandom::Stream::Presentation);
    const char* pick = BQUtils::randomSign(BQRandom::Stream::Presentation) > 0 ? "sniff" : "dig";
    BQCharacterScript(this)
        .wait(pause)
        .animate(pick)
        .call([this] { BQCharacterScript::showStill(this, "idle"); })
        .call([this] { restartChain(0, [this] { idleCycle(); }); })
        .run();
}

void BQCOTheThing::onTouch()
{
    // Closed first, so that taps during the bark or the change don't count; those scripts open it
    // again, while the death script leaves it closed until the object is gone.
    setTouchEnabled(false);
    stopAllActions();
    const int taps = getTouchCount();
    if (taps < _touchesToThing) {
        BQCharacterScript::playSound(this, "level21_thethingachievement_dogbarks", 0.3f);
        BQCharacterScript(this)
            .animate("bark")
            .call([this] { BQCharacterScript::showStill(this, "idle"); })
            .openTouch()
            .call([this] { idleCycle(); })
            .run();
    } else if (taps == _touchesToThing) {
        BQCharacterScript::playSound(this, "level21_thethingachievement_tentacles_loopstart");
        BQCharacterScript(this).animate("death").openTouch().call([this] { startTentacleLoop(); }).run();
    } else {
        stopLoopSound();
        BQCharacterScript::playSound(this, "level21_thethingachievement_tentacles_loopend");
        BQCharacterScript(this).animate("thingDeath").touchAchievement().step(BQFadeOut::create(0.6f)).remove().run();
    }
}

void BQCOTheThing::startTentacleLoop()
{
    BQCharacterScript::playSound(this, "level21_thethingachievement_tentacles_loop", 0.0f, true);
    BQCharacterScript::loop(this, "thingLoop");
    // The count goes up by hand, as it would for a real tap. Left at _touchesToThing, it would
    // make onTouch play the change again instead of the death.
    const int taps = getTouchCount();
    BQCharacterScript(this)
        .wait(5.0f)
        .call([this, taps] { setTouchCount(taps + 1); })
        .call([this] { onTouch(); })
        .run();
}
