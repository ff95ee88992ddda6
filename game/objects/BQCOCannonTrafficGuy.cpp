/*
 * Runs a small endless loop of actions for a decorative figure. Either init or the
 * "bq_event_next_wave" listener starts walkIn, whose final callback enters playIdle; from there
 * playIdle and playSigns hand over to each other through delayed callbacks, each choosing its own
 * random duration. Those two begin by stopping all actions, so one loop runs at a time. Their
 * random draws come from the Presentation stream.
 */
#include "game/objects/BQCOCannonTrafficGuy.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/objects/BQCommonObjectTrace.h"

#include <cstdlib>

using engine::ValueMap;
using engine::Vec2;

bool BQCOCannonTrafficGuy::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    // The parameter has been moved into the base init by now, so the values are read from the
    // stored _settings.
    const ValueMap& s = _settings;
    _idleMin = BQUtils::getValue(s, "cooldown_min").asFloat();
    _idleMax = BQUtils::getValue(s, "cooldown_max").asFloat();
    _signsMin = BQUtils::getValue(s, "cooldown_action_min").asFloat();
    _signsMax = BQUtils::getValue(s, "cooldown_action_max").asFloat();
    _startWave = BQUtils::getValue(s, "enable_on_wave").asInt();
    _fadeIn = BQUtils::getValue(s, "fade_in").asFloat();
    _walkTime = BQUtils::getValue(s, "move_duration").asFloat();
    _walkDistance = BQUtils::getValue(s, "move_distance").asInt();
    // Stays invisible until the FadeIn of walkIn raises the opacity.
    setOpacity(0);
    if (BQUtils::getValue(s, "start_on_init").asBool()) {
        walkIn();
        return true;
    }
    auto* listener = engine::EventListenerCustom::create("bq_event_next_wave",
                                                         [this](engine::EventCustom* event) { onNextWave(event); });
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void BQCOCannonTrafficGuy::onNextWave(engine::EventCustom* event)
{
    const char* text = event != nullptr ? static_cast<const char*>(event->getUserData()) : nullptr;
    // Text that is not a number reads as 0, so it would match a start wave of 0.
    if (text != nullptr && std::atoi(text) == _startWave) walkIn();
}

void BQCOCannonTrafficGuy::walkIn()
{
    _started = true;
    BQCommonObjectTrace::record(this, "walk");
    flipX(_walkDistance < 1);
    loopStep("walk");
    // Fade and walk run side by side. playIdle stops all actions when the walk ends, so a
    // "fade_in" longer than "move_duration" is cut short and leaves the figure partly transparent.
    runAction(engine::FadeIn::create(_fadeIn));
    runAction(BQUtils::sequenceWithCallback(engine::MoveBy::create(_walkTime, Vec2(static_cast<float>(_walkDistance), 0)),
                                            [this] { playIdle(); }));
}

void BQCOCannonTrafficGuy::playIdle()
{
    // Must come before loopStep, since it would also stop a loop that had just been started.
    stopAllActions();
    loopStep("idle");
    const float wait = BQUtils::randomUniform(_idleMin, _idleMax, BQRandom::Stream::Presentation);
    restartChain(0, [this, wait] { runAction(BQUtils::delayedCallback([this] { playSigns(); }, wait)); });
}

void BQCOCannonTrafficGuy::playSigns()
{
    stopAllActions();
    const std::string name = "signs" + BQUtils::toString(BQUtils::randomInt(1, 3, BQRandom::Stream::Presentation));
    BQCommonObjectTrace::record(this, name.c_str());
    loopStep(name);
    const float wait = BQUtils::randomUniform(_signsMin, _signsMax, BQRandom::Stream::Presentation);
    restartChain(1, [this, wait] { runAction(BQUtils::delayedCallback([this] { playIdle(); }, wait)); });
}
