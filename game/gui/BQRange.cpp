/*
 * Draws an ellipse from four sprites that share one frame and stretches the node to the wanted
 * size. show goes through setPrefix, so one object can change its look between uses, and hide
 * detaches it with its sprites intact for the next show.
 */
#include "game/gui/BQRange.h"

#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"

#include <new>

namespace {

// x and y place the sprite in the unscaled square: 69 and 207 are one and three quarters of 276,
// the centres of its four quadrants.
struct Quarter {
    bool flipX;
    bool flipY;
    float x;
    float y;
};

// The frame is the top-left quarter; the others are its mirror images.
const Quarter kQuarters[] = {
    {false, true, 69.0f, 69.0f},
    {false, false, 69.0f, 207.0f},
    {true, true, 207.0f, 69.0f},
    {true, false, 207.0f, 207.0f},
};
constexpr float kSide = 276.0f;
// The content is 276 wide, the scale divides by 275.
constexpr float kScaleDivisor = 275.0f;

} // namespace

BQRange* BQRange::create(const std::string& prefix)
{
    auto* range = new (std::nothrow) BQRange();
    if (range == nullptr) return nullptr;
    if (!range->init(prefix)) {
        delete range;
        return nullptr;
    }
    range->autorelease();
    return range;
}

bool BQRange::init(const std::string& prefix)
{
    if (!BQGameObject::initEmpty()) return false;
    setContentSize(engine::Size(kSide, kSide));
    setPrefix(prefix);
    return true;
}

void BQRange::setPrefix(const std::string& prefix)
{
    if (prefix == _prefix) return;
    _prefix = prefix;
    removeAllChildren();
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(prefix + "_circle.png");
    for (const Quarter& quarter : kQuarters) {
        engine::Sprite* sprite = engine::Sprite::create();
        if (sprite == nullptr) continue;
        if (frame != nullptr) sprite->setSpriteFrame(frame);
        sprite->setFlippedX(quarter.flipX);
        sprite->setFlippedY(quarter.flipY);
        sprite->setPosition(engine::Vec2(quarter.x, quarter.y));
        addChild(sprite);
    }
}

void BQRange::show(const engine::Vec2& position, int width, int height, engine::Node* parent, const std::string& prefix)
{
    setPrefix(prefix);
    // A width of 550 gives a scale of 2, so the content spans 552.
    setScale(static_cast<float>(width) / kScaleDivisor, static_cast<float>(height) / kScaleDivisor);
    setPosition(position);
    // A range that already has a parent stays under it until hide, even when another parent is
    // passed.
    if (getParent() == nullptr && parent != nullptr) parent->addChild(this, 0);
}

void BQRange::hide()
{
    removeFromParentAndCleanup(false);
}
