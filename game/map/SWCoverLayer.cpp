#include "game/map/SWCoverLayer.h"

#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"

#include <new>

SWCoverLayer* SWCoverLayer::create()
{
    auto* layer = new (std::nothrow) SWCoverLayer();
    if (layer == nullptr) return nullptr;
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

SWCoverLayer* SWCoverLayer::addUnder(engine::Node* modal)
{
    SWCoverLayer* cover = create();
    if (cover == nullptr) return nullptr;
    const engine::Size size = modal->getContentSize();
    cover->setPosition(
        engine::Vec2(size.width / 2.0f - modal->getPositionX(), size.height / 2.0f - modal->getPositionY()));
    cover->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
    modal->addChild(cover, -1);
    return cover;
}

bool SWCoverLayer::init()
{
    if (!engine::LayerColor::initWithColor(engine::RGBAByteColor(0, 0, 0, 255), kSide, kSide)) return false;
    setOpacity(kOpacity);
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}
