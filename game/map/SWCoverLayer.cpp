/*
 * A black, partly transparent layer that swallows touches, so that nodes under a modal get none,
 * and tells its menu, if any, when a touch ends. Before each draw it works out its position and
 * scale afresh from its parent, so values set from outside last only until the next visit.
 */
#include "game/map/SWCoverLayer.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"
#include "game/map/BQUIMapMenu.h"

#include <cmath>
#include <new>

SWCoverLayer* SWCoverLayer::create(BQUIMapMenu* menu)
{
    auto* layer = new (std::nothrow) SWCoverLayer();
    if (layer == nullptr) return nullptr;
    if (!layer->init(menu)) {
        // Not yet in the autorelease pool, so a failed layer is deleted directly.
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

SWCoverLayer* SWCoverLayer::addUnder(engine::Node* modal, BQUIMapMenu* menu)
{
    SWCoverLayer* cover = create(menu);
    if (cover == nullptr) return nullptr;
    const engine::Size size = modal->getContentSize();
    // Assumes a modal anchored at its centre: one 400 wide at x 500 has its left edge at 300, so
    // the cover goes to -300.
    cover->setPosition(
        engine::Vec2(size.width / 2.0f - modal->getPositionX(), size.height / 2.0f - modal->getPositionY()));
    cover->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
    modal->addChild(cover, -1);
    return cover;
}

bool SWCoverLayer::init(BQUIMapMenu* menu)
{
    const engine::Size& window = engine::Director::getInstance()->getWinSize();
    if (!engine::LayerColor::initWithColor(engine::RGBAByteColor(0, 0, 0, 0), window.width, window.height)) {
        return false;
    }
    _menu = menu;
    _touchThrough = false;
    setPosition(engine::Vec2(0.0f, 0.0f));
    // A square replaces the window's size; spanWindow later scales it until one of its units
    // equals one window point.
    setContentSize(engine::Size(kSide, kSide));
    setOpacity(kOpacity);
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    // Scene graph priority follows the drawing order, so buttons above the cover get a touch
    // first.
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

bool SWCoverLayer::onTouchBegan(engine::Touch*, engine::Event*)
{
    // There is no position test: true claims a touch anywhere, while false lets it pass and brings
    // no onTouchEnded.
    return !_touchThrough;
}

void SWCoverLayer::onTouchEnded(engine::Touch*, engine::Event*)
{
    // The menu is a plain pointer and has to outlive the cover's touches.
    if (_menu != nullptr) _menu->onCoverTouch();
}

void SWCoverLayer::visit(engine::Renderer* renderer, const engine::Mat4& parentTransform, std::uint32_t parentFlags)
{
    // Parents move and scale after the cover is placed (rooms take the wide-screen scale last): follow them.
    spanWindow();
    engine::LayerColor::visit(renderer, parentTransform, parentFlags);
}

void SWCoverLayer::spanWindow()
{
    engine::Node* parent = getParent();
    if (parent == nullptr) return;
    // A parent at (100, 50) with scale 2 gives the origin (-50, -25) and a unit of 0.5, which
    // cancels the parent's scale.
    const engine::Vec2 origin = parent->convertToNodeSpace(engine::Vec2(0.0f, 0.0f));
    const engine::Vec2 unit = parent->convertToNodeSpace(engine::Vec2(1.0f, 1.0f)) - origin;
    setAnchorPoint(engine::Vec2(0.0f, 0.0f));
    if (!getPosition().equals(origin)) setPosition(origin);
    // A parent scaled to 0 has no usable inverse; the last good scale is then kept.
    if (std::isfinite(unit.x) && std::isfinite(unit.y) && unit.x > 0.0f && unit.y > 0.0f &&
        (getScaleX() != unit.x || getScaleY() != unit.y)) {
        setScaleX(unit.x);
        setScaleY(unit.y);
    }
}
