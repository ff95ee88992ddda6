/*
 * Adds up the distances between the positions handed to update() and turns the sum into the width
 * of a fill and the place of an icon on it. init() builds the pieces and stores the starting
 * position and health, from which update() works on. A new lowest health also starts a face
 * animation, guarded by a flag that the end of that animation clears.
 */
#include "game/entities/BQProgressBarDemon.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameObject.h"

#include <new>
#include <string>

using engine::Vec2;

BQProgressBarDemon* BQProgressBarDemon::create(const Vec2& position, int health, const Vec2& startPosition,
                                               float totalLength, float remainingLength)
{
    auto* bar = new (std::nothrow) BQProgressBarDemon();
    if (bar == nullptr) return nullptr;
    if (!bar->init(position, health, startPosition, totalLength, remainingLength)) {
        delete bar;
        return nullptr;
    }
    bar->autorelease();
    return bar;
}

bool BQProgressBarDemon::init(const Vec2& position, int health, const Vec2& startPosition, float totalLength,
                              float remainingLength)
{
    if (!engine::Sprite::initWithSpriteFrameName("demon_progress_bar_base.png")) return false;
    setCascadeOpacityEnabled(true);
    _lastPosition = startPosition;
    _facePlaying = false;
    _lowestHealth = health;
    setPosition(position);
    setAnchorPoint(Vec2(0.5f, 1.0f));
    _totalLength = totalLength;
    _remainingLength = remainingLength;

    engine::Sprite* back = engine::Sprite::createWithSpriteFrameName("demon_progress_bar_0002.png");
    _fill = engine::Sprite::createWithSpriteFrameName("demon_progress_bar_0001.png");
    if (back == nullptr || _fill == nullptr) return false;
    back->setAnchorPoint(Vec2(1.0f, 0.5f));
    back->setPosition(Vec2(351.0f, 12.0f));
    addChild(back);
    // Anchored by its right edge, the fill keeps that edge in place while its horizontal scale
    // grows, so it spreads leftwards. Its position is in the coordinates of back, its parent.
    _fill->setAnchorPoint(Vec2(1.0f, 0.0f));
    _fill->setPosition(Vec2(345.0f, 0.0f));
    _fill->setScale(0.0f, 1.0f);
    back->addChild(_fill);

    _icon = BQGameObject::create();
    if (_icon == nullptr) return false;
    _icon->loadAnimations("demon_progress_bar_icon_demon_animations.plist");
    showIdleFace();
    _icon->setPosition(Vec2(kIconStartX, 12.0f));
    addChild(_icon);

    engine::Sprite* castle = engine::Sprite::createWithSpriteFrameName("demon_progress_bar_icon_castle.png");
    if (castle == nullptr) return false;
    castle->setPosition(Vec2(13.5f, 15.0f));
    addChild(castle);
    return true;
}

void BQProgressBarDemon::showIdleFace()
{
    if (_icon->hasAnimation("idle")) _icon->setAnimationFrame("idle", 0);
}

void BQProgressBarDemon::update(const Vec2& position, int health, bool retreating)
{
    const float moved = _lastPosition.distance(position);
    _remainingLength += retreating ? moved : -moved;
    _lastPosition = position;
    if (_totalLength != 0.0f) {
        // With a total of 1000 and 750 remaining the ratio is 0.25: the fill is a quarter wide and
        // the icon stands a quarter of the fill's width left of its start. A ratio above 1 leaves
        // both as they were.
        const float ratio = (_totalLength - _remainingLength) / _totalLength;
        if (ratio <= 1.0f) {
            _fill->setScale(ratio, 1.0f);
            _icon->setPositionX(kIconStartX - ratio * _fill->getContentSize().width);
        }
    }
    if (health >= _lowestHealth) return;
    // Lowered even while a face is playing, so a wound taken during it is used up and starts no
    // second face afterwards.
    _lowestHealth = health;
    if (_facePlaying) return;
    const std::string face = "face" + std::to_string(BQUtils::randomInt(1, 3));
    // An icon file without the face shows none; the bar goes on as before.
    engine::ActionInterval* animate = _icon->hasAnimation(face) ? _icon->createAnimate(face) : nullptr;
    if (animate == nullptr) return;
    _facePlaying = true;
    _icon->runAction(engine::Sequence::create(animate, engine::CallFunc::create([this] {
        showIdleFace();
        _facePlaying = false;
    }), nullptr));
}
