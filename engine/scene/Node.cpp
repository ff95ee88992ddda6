#include "engine/scene/Node.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"

#include <algorithm>

namespace engine {

std::uint32_t Node::s_globalOrderOfArrival = 0;

Node::Node()
{
    Director* director = Director::getInstance();
    _eventDispatcher = director != nullptr ? director->getEventDispatcher() : nullptr;
    if (_eventDispatcher != nullptr) _eventDispatcher->retain();
}

Node::~Node()
{
    for (Node* child : _children) child->_parent = nullptr;
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->removeEventListenersForTarget(this, false);
        _eventDispatcher->release();
    }
    // _children releases every child after this body.
}

void Node::setLocalZOrder(int localZOrder)
{
    if (getLocalZOrder() == localZOrder) return;
    storeLocalZOrder(localZOrder);
    if (_parent != nullptr) _parent->reorderChild(this, localZOrder);
    if (_eventDispatcher != nullptr) _eventDispatcher->setDirtyForNode(this);
}

void Node::setGlobalZOrder(float globalZOrder)
{
    if (_globalZOrder == globalZOrder) return;
    _globalZOrder = globalZOrder;
    if (_eventDispatcher != nullptr) _eventDispatcher->setDirtyForNode(this);
}

void Node::addChild(Node* child)
{
    addChild(child, child->getLocalZOrder());
}

void Node::addChild(Node* child, int localZOrder)
{
    if (_children.empty()) _children.reserve(4);
    _reorderChildDirty = true;
    _children.pushBack(child);
    child->storeLocalZOrder(localZOrder);
    child->_parent = this;
    child->updateOrderOfArrival();
    if (_running) child->onEnter();
}

void Node::reorderChild(Node* child, int localZOrder)
{
    _reorderChildDirty = true;
    child->updateOrderOfArrival();
    child->storeLocalZOrder(localZOrder);
}

std::int64_t Node::localZOrderAndArrival() const
{
    constexpr std::int64_t kArrivalRange = std::int64_t(1) << 32;
    return static_cast<std::int64_t>(_localZOrder) * kArrivalRange + static_cast<std::int64_t>(_orderOfArrival);
}

void Node::sortAllChildren()
{
    if (!_reorderChildDirty) return;
    // Arrival numbers are unique, so the key orders siblings totally.
    std::sort(_children.begin(), _children.end(),
              [](const Node* a, const Node* b) { return a->localZOrderAndArrival() < b->localZOrderAndArrival(); });
    _reorderChildDirty = false;
    // Listener order follows drawing order.
    if (_eventDispatcher != nullptr) _eventDispatcher->setDirtyForNode(this);
}

void Node::updateOrderOfArrival()
{
    _orderOfArrival = ++s_globalOrderOfArrival;
}

// Indexes rather than iterators: entering code may add children.
void Node::onEnter()
{
    for (ssize_t i = 0; i < _children.size(); ++i) _children.at(i)->onEnter();
    resume();
    _running = true;
}

void Node::onExit()
{
    pause();
    _running = false;
    for (ssize_t i = 0; i < _children.size(); ++i) _children.at(i)->onExit();
}

Scene* Node::getScene() const
{
    return nullptr;
}

void Node::setEventDispatcher(EventDispatcher* dispatcher)
{
    if (dispatcher == _eventDispatcher) return;
    if (_eventDispatcher != nullptr) _eventDispatcher->removeEventListenersForTarget(this, false);
    if (dispatcher != nullptr) dispatcher->retain();
    if (_eventDispatcher != nullptr) _eventDispatcher->release();
    _eventDispatcher = dispatcher;
}

void Node::resume()
{
    if (_eventDispatcher != nullptr) _eventDispatcher->resumeEventListenersForTarget(this, false);
}

void Node::pause()
{
    if (_eventDispatcher != nullptr) _eventDispatcher->pauseEventListenersForTarget(this, false);
}

} // namespace engine
