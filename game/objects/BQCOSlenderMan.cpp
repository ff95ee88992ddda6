/*
 * Moves a figure through one of two repeating rounds, depending on whether it has been tapped.
 * Untapped, it goes through appear, onAppeared and leave, then a random cooldown. The first tap
 * sets _touched, which nothing but init clears, and from then on leave and onTurned alternate. A
 * tap while he is turned plays the exit, gives the touch achievement and removes him.
 */
#include "game/objects/BQCOSlenderMan.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/objects/BQCharacterScript.h"

using engine::ValueMap;
using engine::Vec2;

namespace {
// The repeated animation while he stands or stays turned.
constexpr int kLoopTag = 2;
}

BQCOSlenderMan::~BQCOSlenderMan() = default;

bool BQCOSlenderMan::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    _showing = false;
    _ended = false;
    setTouchEnabled(false);
    _cooldownLow = BQUtils::getValue(_settings, "min_cooldown").asFloat();
    _cooldownHigh = BQUtils::getValue(_settings, "max_cooldown").asFloat();
    _touched = false;
    _onEvent = BQUtils::getValue(_settings, "animation_on_event").asString();
    _onEventLoop = BQUtils::getValue(_settings, "animation_on_event_loop").asString();
    _delayOnEvent = BQUtils::getValue(_settings, "delay_loop_on_event").asFloat();
    _notTouch = BQUtils::getValue(_settings, "animation_not_touch").asString();
    _end = BQUtils::getValue(_settings, "animation_end").asString();
    _endLoop = BQUtils::getValue(_settings, "animation_end_loop").asString();
    _delayEnd = BQUtils::getValue(_settings, "delay_loop_end").asFloat();
    _out = BQUtils::getValue(_settings, "animation_out").asString();
    setVisible(false);
    appear();
    return true;
}

void BQCOSlenderMan::appear()
{
    setTouchEnabled(true);
    setVisible(true);
    stopAllActions();
    BQCharacterScript(this).animate(_onEvent).call([this] { onAppeared(); }).run();
}

void BQCOSlenderMan::onAppeared()
{
    // A tap during the entrance animation only sets the flag; it takes effect here, and the
    // standing loop is skipped.
    if (_touched) {
        leave();
        return;
    }
    _showing = true;
    // Runs beside the timed script below; the stopAllActions in leave or onTouch ends it.
    BQCharacterScript::loop(this, _onEventLoop, kLoopTag);
    BQCharacterScript(this).wait(_delayOnEvent).call([this] { leave(); }).run();
}

void BQCOSlenderMan::leave()
{
    _showing = false;
    setTouchEnabled(false);
    stopAllActions();
    if (_touched) {
        BQCharacterScript(this).animate(_end).call([this] { onTurned(); }).run();
        return;
    }
    BQCharacterScript(this)
        .animate(_notTouch)
        .waitBetween(_cooldownLow, _cooldownHigh)
        .call([this] { restartChain(0, [this] { appear(); }); })
        .run();
}

void BQCOSlenderMan::onTurned()
{
    _ended = true;
    setTouchEnabled(true);
    // Tagged so that the script below can stop the loop alone: stopAllActions would end that
    // script along with it.
    BQCharacterScript::loop(this, _endLoop, kLoopTag);
    BQCharacterScript(this)
        .wait(_delayEnd)
        .closeTouch()
        .call([this] { stopActionByTag(kLoopTag); })
        .step(animateStep(_end, true))
        .waitBetween(_cooldownLow, _cooldownHigh)
        .call([this] { restartChain(1, [this] { leave(); }); })
        .run();
}

void BQCOSlenderMan::onTouch()
{
    if (_showing) {
        setTouchEnabled(false);
        stopAllActions();
        // leave runs after the animation, when _touched has been set below, so it goes on to the
        // turned round and not to the cooldown.
        BQCharacterScript(this).animate(_notTouch).call([this] { leave(); }).run();
    } else if (_ended) {
        // Also drops the script of onTurned, whose later steps would otherwise call leave in the
        // middle of the exit.
        stopAllActions();
        setTouchEnabled(false);
        BQCharacterScript(this).animate(_out).touchAchievement().remove().run();
    }
    _touched = true;
}
