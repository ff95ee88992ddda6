/*
 * Stays hidden until a wave event carrying the number 1 arrives, then moves through a list of
 * places. appear takes the next place and opens touch once the entrance has played; onTouch closes
 * it, plays the exit and either calls appear again or, once the touch count has reached
 * "touches_to_win", gives the achievement and removes the object.
 */
#include "game/objects/BQCOShaolinMaster.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/objects/BQCharacterScript.h"

#include <cstdlib>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

BQCOShaolinMaster::~BQCOShaolinMaster() = default;

bool BQCOShaolinMaster::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOTouch::init(std::move(settings), position, target, owner)) return false;
    setVisible(false);
    setTouchEnabled(false);
    const Value& places = BQUtils::getValue(_settings, "array_positions");
    if (places.getType() == Value::Type::VECTOR) _places = places.asValueVector();
    if (_places.empty()) {
        engine::log("ERROR: BQCOShaolinMaster: no \"array_positions\": he never appears");
        // Still a success: the object exists but stays hidden, and no listener is registered for
        // it.
        return true;
    }
    _placeIndex = BQUtils::randomInt(0, static_cast<int>(_places.size()) - 1, BQRandom::Stream::Presentation);
    auto* listener = engine::EventListenerCustom::create("bq_event_next_wave",
                                                         [this](engine::EventCustom* event) { onNextWave(event); });
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void BQCOShaolinMaster::onNextWave(engine::EventCustom* event)
{
    const char* text = event != nullptr ? static_cast<const char*>(event->getUserData()) : nullptr;
    // The event carries its number as text. atoi turns text without a leading number into 0, and
    // "10" into 10, so neither starts him.
    if (text != nullptr && std::atoi(text) == 1) appear();
}

void BQCOShaolinMaster::appear()
{
    if (_places.empty()) return;
    // Moves on before use, so with several places the one drawn in init is not the first shown:
    // with 3 places and index 2, (2 + 1) % 3 gives place 0.
    _placeIndex = (_placeIndex + 1) % static_cast<int>(_places.size());
    const Value& place = _places.at(_placeIndex);
    // An entry that is not a map leaves him at his former position.
    if (place.getType() == Value::Type::MAP) setPosition(BQUtils::getVec2(place.asValueMap()));
    stopAllActions();
    BQCharacterScript(this)
        .wait(BQUtils::getValue(_settings, "delay_to_appear").asFloat())
        .call([this] { setVisible(true); })
        .animate("in")
        .openTouch()
        .call([this] { BQCharacterScript::showStill(this, "idle"); })
        .run();
}

void BQCOShaolinMaster::onTouch()
{
    BQCharacterScript::playSound(this, "level24_followthemaster");
    stopAllActions();
    setTouchEnabled(false);
    // Both endings share the steps up to hiding; one of two tails is added below before the script
    // runs.
    BQCharacterScript script(this);
    script.animate("action").animate("out").call([this] { setVisible(false); });
    // Touch stays closed until the next appearance, so the count cannot change before the script ends.
    if (getTouchCount() < BQUtils::getValue(_settings, "touches_to_win").asInt()) {
        // He is already hidden at this step, so the jump to the next place is not seen.
        script.call([this] { appear(); });
    } else {
        script.touchAchievement().remove();
    }
    script.run();
}
