#include "game/objects/BQCOWithMultipleLoopAnimations.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"

#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr int kLoopChain = 0;
// Far more repetitions than any idle time asks for; keeps the conversion of a huge ratio defined.
constexpr double kMostRepetitions = 1e6;

bool isNumber(const Value& value)
{
    switch (value.getType()) {
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
    case Value::Type::UNSIGNED:
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
        return true;
    default:
        return false;
    }
}

// The smallest whole number of plays that fills the time; below 2 it is one play, and an idle that takes
// no time (which the time would divide by) plays once.
int repetitionsFor(float idleTime, float playTime)
{
    if (!(playTime > 0.0f)) return 1;
    const double plays = std::ceil(static_cast<double>(idleTime) / playTime);
    if (!(plays >= 2.0)) return 1;
    return static_cast<int>(std::min(plays, kMostRepetitions));
}

} // namespace

bool BQCOWithMultipleLoopAnimations::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    const Value& animations = BQUtils::getValue(_settings, "animations");
    if (animations.getType() == Value::Type::MAP) initAnimations(animations.asValueMap());
    flipX(BQUtils::getValue(_settings, "flipped").asBool());
    const Value& scale = BQUtils::getValue(_settings, "scale");
    if (isNumber(scale)) setScale(scale.asFloat());
    _loopIndex = 0;
    restartChain(kLoopChain, [this] { playNextLoop(); });
    return true;
}

void BQCOWithMultipleLoopAnimations::playNextLoop()
{
    const Value& loops = BQUtils::getValue(_settings, "loops");
    if (loops.getType() != Value::Type::VECTOR || loops.asValueVector().empty()) {
        engine::log("ERROR: BQCOWithMultipleLoopAnimations \"%s\": no \"loops\": nothing plays", getKey().c_str());
        return;
    }
    const engine::ValueVector& list = loops.asValueVector();
    const int count = static_cast<int>(list.size());
    const Value& entry = list[static_cast<std::size_t>(_loopIndex % count)];
    const ValueMap loop = entry.getType() == Value::Type::MAP ? entry.asValueMap() : ValueMap();
    _idleAnimation = BQUtils::getValue(loop, "animation_idle").asString();
    _endAnimation = BQUtils::getValue(loop, "animation_end").asString();
    _minIdleTime = BQUtils::getValue(loop, "min_cooldown").asFloat();
    _maxIdleTime = BQUtils::getValue(loop, "max_cooldown").asFloat();

    engine::ActionInterval* idle = animateStep(_idleAnimation);
    const float idleTime = BQUtils::randomUniform(_minIdleTime, _maxIdleTime, BQRandom::Stream::Presentation);
    _idleRepetitions = repetitionsFor(idleTime, idle->getDuration());
    stopAllActions();
    engine::Vector<engine::FiniteTimeAction*> steps;
    steps.pushBack(engine::Repeat::create(idle, static_cast<unsigned int>(_idleRepetitions)));
    steps.pushBack(animateStep(_endAnimation));
    // A loop of no time turns once per frame, not for ever within one.
    steps.pushBack(engine::CallFunc::create([this] { restartChain(kLoopChain, [this] { playNextLoop(); }); }));
    runAction(engine::Sequence::create(steps));
    _loopIndex = (_loopIndex + 1) % count;
}
