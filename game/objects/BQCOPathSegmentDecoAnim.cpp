#include "game/objects/BQCOPathSegmentDecoAnim.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"

bool BQCOPathSegmentDecoAnim::init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCOPathSegmentDeco::init(std::move(settings), position, target, owner)) return false;
    loop("idle");
    return true;
}

void BQCOPathSegmentDecoAnim::activate()
{
    loop(BQUtils::getValue(_settings, "animation_name").asString());
}

void BQCOPathSegmentDecoAnim::deactivate()
{
    loop("idle");
}

void BQCOPathSegmentDecoAnim::loop(const std::string& name)
{
    stopAllActions();
    // A missing animation is a step of no time (logged once), which the endless repeat simply ends.
    runAction(engine::RepeatForever::create(animateStep(name)));
}
