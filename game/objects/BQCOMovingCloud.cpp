#include "game/objects/BQCOMovingCloud.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"

#include <algorithm>

using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr int kDriftChain = 0;

} // namespace

bool BQCOMovingCloud::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    setSpriteFrame(BQUtils::getValue(_settings, "single_frame").asString());
    drift(firstLegTime());
    return true;
}

float BQCOMovingCloud::firstLegTime() const
{
    const float duration = BQUtils::getValue(_settings, "duration").asFloat();
    const int endX = static_cast<int>(pointSetting("end_position").x);
    const int resetX = static_cast<int>(pointSetting("reset_position").x);
    // Equal x would divide by 0: the leg takes a whole drift.
    if (endX == resetX) return duration;
    const int ahead = static_cast<int>(static_cast<float>(endX) - getPositionX());
    // A cloud placed past its end point goes there at once.
    return std::max(0.0f, duration * static_cast<float>(ahead) / static_cast<float>(endX - resetX));
}

void BQCOMovingCloud::drift(float seconds)
{
    // A cloud without a duration jumps once per frame, not for ever within one.
    runAction(engine::Sequence::create(
        engine::MoveTo::create(seconds, pointSetting("end_position")),
        engine::CallFunc::create([this] { restartChain(kDriftChain, [this] { reset(); }); }), nullptr));
}

void BQCOMovingCloud::reset()
{
    setPosition(pointSetting("reset_position"));
    drift(BQUtils::getValue(_settings, "duration").asFloat());
}
