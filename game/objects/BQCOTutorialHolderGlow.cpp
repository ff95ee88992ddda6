/*
 * Shows a glow whose opacity and scale are driven by separate actions, so the fades and the
 * endless pulse do not disturb each other; dismiss ends the pulse by removing the node.
 */
#include "game/objects/BQCOTutorialHolderGlow.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"

bool BQCOTutorialHolderGlow::init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    if (BQUtils::hasValue(_settings, "single_frame")) {
        setSpriteFrame(BQUtils::getValue(_settings, "single_frame").asString());
    }
    setOpacity(0);
    runAction(engine::FadeIn::create(kFadeTime));
    // The scale swings between 0.98 and 1.077, or 1.013 with "big_scale", taking 0.33 s each way.
    const float high = BQUtils::getValue(_settings, "big_scale").asBool() ? kBigPulse : kPulse;
    runAction(engine::RepeatForever::create(engine::Sequence::createWithTwoActions(
        engine::ScaleTo::create(kFadeTime, high), engine::ScaleTo::create(kFadeTime, kPulseLow))));
    return true;
}

void BQCOTutorialHolderGlow::dismiss()
{
    runAction(engine::Sequence::createWithTwoActions(engine::FadeOut::create(kFadeTime),
                                                     engine::RemoveSelf::create(true)));
}
