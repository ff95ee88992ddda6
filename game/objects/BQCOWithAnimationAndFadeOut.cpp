/*
 * The frame name is settled during init, which fails before anything is shown if there is none.
 * The display then starts at once or from a delayed callback, and a single sequence carries the
 * object to its removal.
 */
#include "game/objects/BQCOWithAnimationAndFadeOut.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

bool BQCOWithAnimationAndFadeOut::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    _frameName.clear();
    _delay = BQUtils::getValue(_settings, "delay").asFloat();
    _fadeOutTime = BQUtils::getValue(_settings, "fadeout").asFloat();
    // A given subtype must have its entry in "multi_frame"; "single_frame" is no fallback for it.
    const Value& subtype = BQUtils::getValue(_settings, "subtype");
    if (subtype.getType() != Value::Type::NONE) {
        const Value& frames = BQUtils::getValue(_settings, "multi_frame");
        if (frames.getType() != Value::Type::MAP) return false;
        const Value& frame = BQUtils::getValue(frames.asValueMap(), subtype.asString());
        if (frame.getType() == Value::Type::NONE) return false;
        _frameName = frame.asString();
    } else if (BQUtils::hasValue(_settings, "single_frame")) {
        _frameName = BQUtils::getValue(_settings, "single_frame").asString();
    } else {
        return false;
    }
    const Value& delayAppear = BQUtils::getValue(_settings, "delay_appear");
    if (delayAppear.getType() != Value::Type::NONE) {
        runAction(BQUtils::delayedCallback([this] { showAndFade(); }, delayAppear.asFloat()));
    } else {
        showAndFade();
    }
    return true;
}

void BQCOWithAnimationAndFadeOut::showAndFade()
{
    setSpriteFrame(_frameName);
    // The wait counts from the appearance: with "delay_appear" 1, "delay" 2 and "fadeout" 0.5 the
    // object is gone after 3.5 s.
    runAction(engine::Sequence::create(engine::DelayTime::create(_delay), engine::FadeOut::create(_fadeOutTime),
                                       engine::RemoveSelf::create(true), nullptr));
}
