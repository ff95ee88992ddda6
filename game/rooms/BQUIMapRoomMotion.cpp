/*
 * Builds the short engine actions that rooms run on their pieces as these leave, flash, light up,
 * pulse or fly between slots. Nothing is kept between calls: the changes live in the nodes passed
 * in, and the actions play on after the call returns. The effects that can be restarted stop the
 * node's running actions first, so a repeat replaces the earlier motion. The two flights instead
 * take a copy, start its sequence and add it to the room, and that sequence ends by removing the
 * copy.
 */
#include "game/rooms/BQUIMapRoomMotion.h"

#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/map/BQUIUtils.h"

void BQUIMapRoomMotion::sinkOut(engine::Node* node)
{
    if (node == nullptr) return;
    node->stopAllActions();
    // Up 3 and then down 15 leaves the node 12 below where it stood; the fade lasts as long as the
    // drop, so both end together.
    node->runAction(engine::Sequence::createWithTwoActions(
        engine::MoveBy::create(0.016f, engine::Vec2(0.0f, 3.0f)),
        engine::Spawn::createWithTwoActions(engine::MoveBy::create(0.0833f, engine::Vec2(0.0f, -15.0f)),
                                            engine::FadeOut::create(0.0833f))));
}

void BQUIMapRoomMotion::flashOut(engine::Node* flash, float opacity, float seconds)
{
    if (flash == nullptr) return;
    flash->stopAllActions();
    flash->setVisible(true);
    // The cast drops the fraction, so the opacity must lie within 0 to 255; the default 204.0f
    // becomes 204.
    flash->setOpacity(static_cast<uint8_t>(opacity));
    flash->runAction(engine::Sequence::createWithTwoActions(
        engine::EaseIn::create(engine::FadeTo::create(seconds, 0), 2.0f), engine::Hide::create()));
}

void BQUIMapRoomMotion::lightSelection(engine::Node* frame)
{
    frame->stopAllActions();
    frame->setOpacity(125);
    frame->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(0.0333f),
                                                           engine::FadeTo::create(0.03333f, 255)));
}

void BQUIMapRoomMotion::pressPortrait(engine::Node* picture, engine::Node* frame, bool pressed)
{
    for (engine::Node* node : {picture, frame}) {
        if (pressed) {
            BQUIUtils::pressScale(node, true, 1.0f);
        } else {
            BQUIUtils::playPressAnimation(node, "", 1.0f);
        }
    }
}

void BQUIMapRoomMotion::pulseGlow(engine::Sprite* glow)
{
    glow->setScale(1.0f);
    glow->setOpacityModifyRGB(true);
    glow->setVisible(true);
    // RepeatForever does not end by itself, so without this a second call would leave two loops
    // fading the same glow.
    glow->stopAllActions();
    glow->runAction(engine::RepeatForever::create(engine::Sequence::createWithTwoActions(
        engine::FadeTo::create(0.33f, 204), engine::FadeTo::create(0.33f, 255))));
}

engine::Vec2 BQUIMapRoomMotion::pickUpIcon(engine::Node* room, engine::Sprite* icon, const engine::Vec2& place,
                                           const engine::Vec2& touchPoint)
{
    // With place (100, 50) and touch (90, 45) the offset is (10, 5); touchPoint + offset is then
    // place again, so the icon does not jump when picked up.
    const engine::Vec2 offset = place - touchPoint;
    if (icon == nullptr) return offset;
    if (icon->getParent() == nullptr) room->addChild(icon, kFlightZ);
    icon->setPosition(touchPoint + offset);
    return offset;
}

void BQUIMapRoomMotion::flyIconIn(engine::Node* room, engine::Sprite* copy, const engine::Vec2& from, bool fromDrag,
                                  const engine::Vec2& home, const std::function<void()>& arrived)
{
    copy->setPosition(from);
    if (fromDrag) {
        copy->runAction(engine::Sequence::create(engine::MoveTo::create(0.25f, home), engine::CallFunc::create(arrived),
                                                 engine::RemoveSelf::create(true), nullptr));
    } else {
        // Not dragged: 0.25 seconds of flight at 1.15 and 0.1 of shrinking, so arrived runs after
        // 0.35 seconds, with the copy still in the room.
        copy->setScale(1.15f);
        copy->runAction(engine::Sequence::create(engine::MoveTo::create(0.25f, home),
                                                 engine::ScaleTo::create(0.1f, 1.0f), engine::CallFunc::create(arrived),
                                                 engine::RemoveSelf::create(true), nullptr));
    }
    room->addChild(copy, kFlightZ);
}

void BQUIMapRoomMotion::flyIconBack(engine::Node* room, engine::Sprite* copy, const engine::Vec2& from,
                                    const engine::Vec2& home, const std::function<void()>& arrived)
{
    copy->setPosition(from);
    copy->runAction(engine::Sequence::create(engine::MoveTo::create(0.2f, home), engine::CallFunc::create(arrived),
                                             engine::RemoveSelf::create(true), nullptr));
    room->addChild(copy, kFlightZ);
}
