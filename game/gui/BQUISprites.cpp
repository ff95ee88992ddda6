/*
 * Looks a frame up in the shared cache before the sprite takes it, so a missing name costs a log
 * line and leaves the sprite as it was; create ignores that failure and still returns its sprite.
 */
#include "game/gui/BQUISprites.h"

#include "engine/foundation/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"

engine::Sprite* BQUISprites::create(const std::string& frame, const char* caller)
{
    engine::Sprite* sprite = engine::Sprite::create();
    if (sprite != nullptr) setFrame(sprite, frame, caller);
    return sprite;
}

bool BQUISprites::setFrame(engine::Sprite* sprite, const std::string& frame, const char* caller)
{
    engine::SpriteFrame* found = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    if (found == nullptr) {
        engine::log("ERROR: %s: no frame %s", caller, frame.c_str());
        return false;
    }
    sprite->setSpriteFrame(found);
    return true;
}
