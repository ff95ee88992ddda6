/*
 * Runs a penguin as a ring of callbacks: idle waits for a random cooldown, randomAction plays an
 * animation or a walk, and its end leads back to idle. A tap turns touch off and, if
 * "is_madagascar" is set, breaks into the ring with a special performance. Each of these stages
 * stops the running actions first, so an earlier chain cannot go on beside the new one. Touch
 * comes back on in idle.
 */
#include "game/objects/BQCOPenguin.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/objects/BQCharacterScript.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

BQCOPenguin::~BQCOPenguin() = default;

bool BQCOPenguin::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    _heading = true;
    _madagascar = BQUtils::getValue(_settings, "is_madagascar").asBool();
    _infiltrated = BQUtils::getValue(_settings, "is_infiltrated").asBool();
    _cooldownLow = BQUtils::getValue(_settings, "min_cooldown").asFloat();
    _cooldownHigh = BQUtils::getValue(_settings, "max_cooldown").asFloat();
    _origin = position;
    const Value& destiny = BQUtils::getValue(_settings, "destiny");
    if (destiny.getType() == Value::Type::MAP) {
        _destination = BQUtils::getVec2(destiny.asValueMap());
    } else {
        engine::log("ERROR: BQCOPenguin: no \"destiny\": its walks go to where it started");
        _destination = _origin;
    }
    const Value& actions = BQUtils::getValue(_settings, "actions");
    if (actions.getType() == Value::Type::VECTOR) _actions = actions.asValueVector();
    if (_actions.empty()) engine::log("ERROR: BQCOPenguin: no \"actions\" to pick from: it only idles");
    flipX(BQUtils::randomInt(0, 1, BQRandom::Stream::Presentation) > 0);
    idle();
    return true;
}

void BQCOPenguin::idle()
{
    setTouchEnabled(true);
    stopAllActions();
    BQCharacterScript::loop(this, "idle");
    // Without actions no wait is started, so randomAction is not reached from here with an empty
    // list, where its range would be 0 to -1.
    if (_actions.empty()) return;
    BQCharacterScript(this)
        .waitBetween(_cooldownLow, _cooldownHigh)
        .call([this] { restartChain(0, [this] { randomAction(); }); })
        .run();
}

void BQCOPenguin::randomAction()
{
    stopAllActions();
    const int count = static_cast<int>(_actions.size());
    // An action listed twice is picked twice as often: "walk", "walk" and one other make two walks
    // in three.
    const std::string action =
        _actions.at(BQUtils::randomInt(0, count - 1, BQRandom::Stream::Presentation)).asString();
    if (action != "walk") {
        BQCharacterScript(this).animate(action).call([this] { idle(); }).run();
        return;
    }
    const Vec2 target = _heading ? _destination : _origin;
    // Turned at the start of the walk, so a walk cut short by a tap still counts, and the next one
    // heads for the other end from wherever the penguin stands.
    _heading = !_heading;
    BQCharacterScript::face(this, target);
    BQCharacterScript::loop(this, "walk");
    const float time = BQUtils::getValue(_settings, "move_time").asFloat();
    // The time is the same for any distance, so a walk begun partway goes more slowly.
    BQCharacterScript(this).step(engine::MoveTo::create(time, target)).call([this] { idle(); }).run();
}

void BQCOPenguin::onTouch()
{
    setTouchEnabled(false);
    // For an ordinary penguin the tap leaves the current action running; touch returns when idle
    // next runs.
    if (!_madagascar) return;
    if (_infiltrated) {
        madagascar();
    } else {
        fly();
    }
}

void BQCOPenguin::fly()
{
    stopAllActions();
    BQCharacterScript(this).animate("fly").call([this] { idle(); }).run();
}

void BQCOPenguin::madagascar()
{
    stopAllActions();
    // Runs beside the script below, so the sound comes 0.15 s into the animation and not after it.
    runAction(animateStep("madagascar"));
    BQCharacterScript(this).wait(0.15f).call([this] { BQCharacterScript::playSound(this, "level8_penguin"); }).run();
    // Counted at once, without waiting for the animation. Nothing here leads back to idle, so
    // touch stays off and further taps do not add to it.
    BQCharacterScript::addProgress(kAchievementIndex, 1);
}
