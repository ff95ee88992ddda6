/*
 * Gives a decoration its lookup name and optional still frame from the settings; reacting to units
 * is left to subclasses, as the hooks are empty.
 */
#include "game/objects/BQCOPathSegmentDeco.h"

#include "game/app/BQUtils.h"

bool BQCOPathSegmentDeco::init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    setName(BQUtils::getValue(_settings, "name").asString());
    if (BQUtils::hasValue(_settings, "single_frame")) {
        setSpriteFrame(BQUtils::getValue(_settings, "single_frame").asString());
    }
    return true;
}
