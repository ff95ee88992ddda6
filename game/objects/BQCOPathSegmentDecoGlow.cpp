/*
 * Switches a decoration between an endless pulse and a fade-out. Both calls stop all running
 * actions first, so the two never compete for the opacity.
 */
#include "game/objects/BQCOPathSegmentDecoGlow.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"

namespace {

std::uint8_t opacityOf(const engine::ValueMap& settings, const char* key)
{
    // Only the low eight bits are kept: 255 stays 255, but 256 becomes 0.
    return static_cast<std::uint8_t>(BQUtils::getValue(settings, key).asInt() & 0xFF);
}

} // namespace

bool BQCOPathSegmentDecoGlow::init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOPathSegmentDeco::init(std::move(settings), position, target, owner)) return false;
    setVisible(false);
    return true;
}

float BQCOPathSegmentDecoGlow::fadeTime() const
{
    return BQUtils::getValue(_settings, "fade_time").asFloat();
}

void BQCOPathSegmentDecoGlow::activate()
{
    stopAllActions();
    setVisible(true);
    const std::uint8_t low = opacityOf(_settings, "fade_min");
    const std::uint8_t high = opacityOf(_settings, "fade_max");
    // The first half fades from the current opacity, so without this it would start wherever an
    // interrupted fade-out had stopped.
    setOpacity(low);
    // A pulse of no time ends in its first frame rather than turning for ever.
    runAction(engine::RepeatForever::create(engine::Sequence::createWithTwoActions(
        engine::FadeTo::create(fadeTime(), high), engine::FadeTo::create(fadeTime(), low))));
}

void BQCOPathSegmentDecoGlow::deactivate()
{
    stopAllActions();
    // Entering again before the end stops this sequence, and the pending hide goes with it.
    runAction(engine::Sequence::createWithTwoActions(engine::FadeOut::create(fadeTime()), engine::Hide::create()));
}
