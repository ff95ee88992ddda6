/*
 * Repeats one flight for ever: fly places the bird at its start, waits, moves it to the end point
 * and then schedules itself again through restartChain. The positions, pause bounds and duration
 * are read from the settings on each flight.
 */
#include "game/objects/BQCOCondor.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"

using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr int kFlightChain = 0;

} // namespace

bool BQCOCondor::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    setSpriteFrame(BQUtils::getValue(_settings, "single_frame").asString());
    fly();
    return true;
}

void BQCOCondor::fly()
{
    // The jump back comes before the pause, so the bird waits at its start point and MoveTo
    // crosses from there.
    setPosition(pointSetting("position"));
    // The pause only changes the picture.
    const int pause = BQUtils::randomInt(BQUtils::getValue(_settings, "min_cooldown").asInt(),
                                         BQUtils::getValue(_settings, "max_cooldown").asInt(),
                                         BQRandom::Stream::Presentation);
    // A condor without pauses and flight time flies once per frame, not for ever within one.
    runAction(engine::Sequence::create(
        engine::DelayTime::create(static_cast<float>(pause)),
        engine::MoveTo::create(BQUtils::getValue(_settings, "duration").asFloat(), pointSetting("end_position")),
        engine::CallFunc::create([this] { restartChain(kFlightChain, [this] { fly(); }); }), nullptr));
}
