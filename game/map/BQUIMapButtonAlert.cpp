/*
 * Makes a badge sprite at a given position and sets it pulsing for good as part of its init.
 */
#include "game/map/BQUIMapButtonAlert.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"

#include <new>

namespace {

const char* const kFrame = "map_mainbuttons_alert.png";
// The time of one way: the badge grows to 1.05 in 0.33 s and shrinks back to 1 in another 0.33 s,
// so a full beat takes 0.66 s.
constexpr float kPulseHalf = 0.33f;
constexpr float kPulseScale = 1.05f;

} // namespace

BQUIMapButtonAlert* BQUIMapButtonAlert::create(const engine::Vec2& position)
{
    auto* alert = new (std::nothrow) BQUIMapButtonAlert();
    if (alert == nullptr) return nullptr;
    if (!alert->init(position)) {
        delete alert;
        return nullptr;
    }
    alert->autorelease();
    return alert;
}

bool BQUIMapButtonAlert::init(const engine::Vec2& position)
{
    // Without the frame init stops here, and create() deletes the badge and returns null.
    if (!initWithSpriteFrameName(kFrame)) {
        engine::log("ERROR: BQUIMapButtonAlert: no frame %s", kFrame);
        return false;
    }
    setPosition(position);
    // The pulse runs while the badge exists, shown or not.
    runAction(engine::RepeatForever::create(engine::Sequence::createWithTwoActions(
        engine::ScaleTo::create(kPulseHalf, kPulseScale), engine::ScaleTo::create(kPulseHalf, 1.0f))));
    return true;
}
