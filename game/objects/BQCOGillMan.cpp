/*
 * Moves through three taps, told apart by _started and _monsterPhase: the first starts the drink
 * cycle, the second switches to the monster cycle and the third ends the object. Both cycles are
 * the same script from runWindowCycle, which asks for its own cycle again at the end. After a tap
 * the object is deaf until a cycle opens its window.
 */
#include "game/objects/BQCOGillMan.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/objects/BQCharacterScript.h"

using engine::ValueMap;
using engine::Vec2;

BQCOGillMan::~BQCOGillMan() = default;

bool BQCOGillMan::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    _started = false;
    _monsterPhase = false;
    _cooldownLow = BQUtils::getValue(_settings, "min_cooldown").asFloat();
    _cooldownHigh = BQUtils::getValue(_settings, "max_cooldown").asFloat();
    BQCharacterScript::loop(this, "idle");
    const Vec2 places[2] = {Vec2(10.0f, -25.0f), Vec2(15.0f, -10.0f)};
    for (int i = 0; i < 2; ++i) {
        BQGameObject* ripple = BQGameObject::create();
        // A ripple that cannot be made leaves its slot null, which onTouch checks before the fade.
        if (ripple == nullptr) continue;
        ripple->loadAnimations("stage_27_ripple_animations.plist");
        if (engine::ActionInterval* run = ripple->createAnimate("run")) ripple->runAction(engine::RepeatForever::create(run));
        ripple->setPosition(places[i]);
        addChild(ripple, -1);
        _ripples[i] = ripple;
    }
    return true;
}

void BQCOGillMan::onTouch()
{
    setTouchEnabled(false);
    if (!_started) {
        _started = true;
        drinkCycle();
        return;
    }
    if (!_monsterPhase) {
        _monsterPhase = true;
        // Ends the drink cycle in mid-window, with its loop; otherwise its closing steps would run
        // on beside the monster cycle.
        stopAllActions();
        BQCharacterScript(this).animate("back").call([this] { monsterCycle(); }).run();
        return;
    }
    stopAllActions();
    BQCharacterScript::playDescription(this, "sound_attack");
    BQCharacterScript(this).animate("attack").touchAchievement().remove().run();
    for (BQGameObject* ripple : _ripples) {
        if (ripple != nullptr) ripple->runAction(engine::FadeOut::create(1.33f));
    }
}

void BQCOGillMan::drinkCycle()
{
    stopAllActions();
    runWindowCycle("prep", [this] { startDrinkWindow(); }, "drink", "delay_drink", "back", 0, [this] { drinkCycle(); });
}

void BQCOGillMan::startDrinkWindow()
{
    BQCharacterScript::playDescription(this, "sound_drink");
    setTouchEnabled(true);
}

void BQCOGillMan::monsterCycle()
{
    stopAllActions();
    BQCharacterScript::playDescription(this, "sound_appear");
    runWindowCycle("sale", [this] { setTouchEnabled(true); }, "loop", "delay_monster", "hide", 1, [this] { monsterCycle(); });
}

// The loop's tag lets the script stop it alone when the window closes. A tap inside the window
// stops the script as well, so the closing animation and the repeat then do not happen. The loop
// name is captured as a bare pointer and read in a later step, so it must outlive the call, as a
// string literal does.
void BQCOGillMan::runWindowCycle(const char* opening, const std::function<void()>& openWindow, const char* loop,
                                 const char* windowKey, const char* closing, int chain, const std::function<void()>& again)
{
    // The loop runs beside the script from the window's start until the window closes.
    BQCharacterScript(this)
        .animate(opening)
        .call(openWindow)
        .call([this, loop] { BQCharacterScript::loop(this, loop, kLoopTag); })
        .wait(BQUtils::getValue(_settings, windowKey).asFloat())
        .call([this] { stopActionByTag(kLoopTag); })
        .closeTouch()
        .animate(closing)
        .waitBetween(_cooldownLow, _cooldownHigh)
        .call([this, chain, again] { restartChain(chain, again); })
        .run();
}
