/*
 * Keeps one chain of actions running at a time: either the foot cycle or the drink, each of which
 * leads back to appear. Both start by stopping the object's actions, so a pending wait never fires
 * into the other chain.
 */
#include "game/objects/BQCOTouchKermit.h"

#include "game/app/BQUtils.h"
#include "game/objects/BQCharacterScript.h"

using engine::ValueMap;
using engine::Vec2;

BQCOTouchKermit::~BQCOTouchKermit() = default;

bool BQCOTouchKermit::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    _cooldownLow = BQUtils::getValue(_settings, "min_cooldown").asFloat();
    _cooldownHigh = BQUtils::getValue(_settings, "max_cooldown").asFloat();
    BQCharacterScript::showStill(this, "idle");
    BQCharacterScript(this).waitBetween(_cooldownLow, _cooldownHigh).call([this] { appear(); }).run();
    return true;
}

void BQCOTouchKermit::appear()
{
    stopAllActions();
    // Touch is not closed here, so a tap may cut the foot animation or the wait.
    BQCharacterScript(this)
        .animate("foot")
        .call([this] { BQCharacterScript::showStill(this, "idle"); })
        .waitBetween(_cooldownLow, _cooldownHigh)
        .call([this] { restartChain(0, [this] { appear(); }); })
        .run();
}

void BQCOTouchKermit::onTouch()
{
    // This also drops the pending call to appear, which is why the chain below has to end with
    // one; otherwise the foot cycle would stop for good after the first drink.
    stopAllActions();
    setTouchEnabled(false);
    BQCharacterScript(this)
        .animate("drink")
        .touchAchievement()
        .openTouch()
        .call([this] { BQCharacterScript::showStill(this, "idle"); })
        .waitBetween(_cooldownLow, _cooldownHigh)
        .call([this] { appear(); })
        .run();
}
