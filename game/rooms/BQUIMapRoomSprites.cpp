/*
 * Makes and changes sprites by frame name, plays one-shot effects and tests touches for the rooms.
 * Missing art is logged and survived, so callers can use what sprite() returns without a null
 * check.
 */
#include "game/rooms/BQUIMapRoomSprites.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/Touch.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"

engine::Sprite* BQUIMapRoomSprites::sprite(const std::string& frame, engine::Node* parent,
                                          const engine::Vec2& position, int z, const char* room)
{
    engine::Sprite* made = engine::Sprite::createWithSpriteFrameName(frame);
    if (made == nullptr) {
        engine::log("ERROR: %s: no frame %s", room, frame.c_str());
        made = engine::Sprite::create();
    }
    made->setPosition(position);
    if (parent != nullptr) parent->addChild(made, z);
    return made;
}

void BQUIMapRoomSprites::setFrame(engine::Sprite* sprite, const std::string& frame, const char* room)
{
    engine::SpriteFrame* found = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    if (found == nullptr) {
        engine::log("ERROR: %s: no frame %s", room, frame.c_str());
        return;
    }
    sprite->setSpriteFrame(found);
}

void BQUIMapRoomSprites::playEffectOnce(const engine::ValueMap& settings, const std::string& animation,
                                        engine::Node* parent, const engine::Vec2& position, int z, const char* room)
{
    // Without a parent no effect is made at all, since there would be nothing to show it in.
    BQGameObject* effect = parent != nullptr ? BQGameObject::create(settings, position) : nullptr;
    if (effect == nullptr) return;
    engine::ActionInterval* run = effect->createAnimate(animation);
    // Checked before addChild, so an effect that cannot play does not stay in the parent as a
    // still picture.
    if (run == nullptr) {
        engine::log("ERROR: %s: the effect has no animation %s", room, animation.c_str());
        return;
    }
    effect->runAction(engine::Sequence::createWithTwoActions(run, engine::RemoveSelf::create(true)));
    parent->addChild(effect, z);
}

bool BQUIMapRoomSprites::touchInside(engine::Sprite* sprite, engine::Touch* touch)
{
    // The touch is brought into the sprite's own coordinates, so the test holds wherever the
    // sprite's parents have been moved or scaled, such as inside a scrolled list.
    const engine::Vec2 point = sprite->convertToNodeSpace(touch->getLocation());
    return BQUtils::getTouchRect(sprite, 0.0f, 0.0f, 0.0f, 0.0f).containsPoint(point);
}
