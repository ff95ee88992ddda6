#include "game/rooms/BQUIMapRoomSprites.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/Touch.h"
#include "engine/scene/Sprite.h"
#include "game/app/BQUtils.h"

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

bool BQUIMapRoomSprites::touchInside(engine::Sprite* sprite, engine::Touch* touch)
{
    const engine::Vec2 point = sprite->convertToNodeSpace(touch->getLocation());
    return BQUtils::getTouchRect(sprite, 0.0f, 0.0f, 0.0f, 0.0f).containsPoint(point);
}
