/*
 * Plays a wyvern that stays invisible until playOnce is called: one action loops its animation
 * while a second fades it in, holds, fades it out and then ends both.
 */
#include "game/objects/BQCOWyvernSpawner.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/objects/BQCommonObjectTrace.h"

using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kFade = 0.366f;

} // namespace

bool BQCOWyvernSpawner::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    // Comes after the common init, which may itself set an opacity from the settings.
    setOpacity(0);
    return true;
}

float BQCOWyvernSpawner::playOnce(const ValueMap& config)
{
    // The moment a controller asks for the performance: a run's trace times the units by it.
    BQCommonObjectTrace::record(this, "play");
    // Drops an earlier run, whose closing callback would otherwise stop the new loop midway.
    stopAllActions();
    runAction(engine::RepeatForever::create(animateStep("run")));
    // With a "loop_duration" of 3 the run lasts 0.366 + 3 + 0.366 = 3.732 s.
    runAction(engine::Sequence::create(engine::FadeIn::create(kFade),
                                       engine::DelayTime::create(BQUtils::getValue(config, "loop_duration").asFloat()),
                                       engine::FadeOut::create(kFade),
                                       engine::CallFunc::create([this] { stopAllActions(); }), nullptr));
    return 0.0f;
}
