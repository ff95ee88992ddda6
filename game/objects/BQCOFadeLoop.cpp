/*
 * Repeats an opacity swing by letting the last step of one action sequence start the next, through
 * the inherited restartChain. Init sets the frame and the opacity first, then schedules the first
 * swing; after that fadeCycle keeps itself going and reads its settings again on each turn.
 */
#include "game/objects/BQCOFadeLoop.h"

#include "engine/foundation/Vector.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"

using engine::ValueMap;
using engine::Vec2;

namespace {

// The first swing and the later ones share this chain number.
constexpr int kFadeChain = 0;

float secondsOf(const ValueMap& settings, const char* key)
{
    return BQUtils::getValue(settings, key).asFloat();
}

std::uint8_t opacityOf(const ValueMap& settings, const char* key)
{
    // Keeps the low byte, so a setting outside 0 to 255 wraps instead of being clamped: 300 gives
    // 44 and -1 gives 255.
    return static_cast<std::uint8_t>(BQUtils::getValue(settings, key).asInt() & 0xFF);
}

} // namespace

bool BQCOFadeLoop::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    setSpriteFrame(BQUtils::getValue(_settings, "single_frame").asString());
    setOpacity(opacityOf(_settings, "init_opacity"));
    runAction(BQUtils::delayedCallback([this] { restartChain(kFadeChain, [this] { fadeCycle(); }); },
                                       secondsOf(_settings, "delay_start")));
    return true;
}

void BQCOFadeLoop::fadeCycle()
{
    engine::Vector<engine::FiniteTimeAction*> steps;
    steps.pushBack(engine::FadeTo::create(secondsOf(_settings, "duration_fade_start"), opacityOf(_settings, "opacity_start")));
    steps.pushBack(engine::DelayTime::create(secondsOf(_settings, "delay_mid")));
    steps.pushBack(engine::FadeTo::create(secondsOf(_settings, "duration_fade_mid"), opacityOf(_settings, "opacity_mid")));
    steps.pushBack(engine::DelayTime::create(secondsOf(_settings, "delay_restart")));
    // A swing without timings turns once per frame, not for ever within one.
    steps.pushBack(engine::CallFunc::create([this] { restartChain(kFadeChain, [this] { fadeCycle(); }); }));
    runAction(engine::Sequence::create(steps));
}
