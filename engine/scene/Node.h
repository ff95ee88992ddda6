// engine::Node: the scene-graph node: a tree of children ordered by z, with the event listeners bound to it.
#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Vector.h"

#include <cstdint>

namespace engine {

class EventDispatcher;
class Scene;

class Node : public Ref {
public:
    // A plain, autoreleased node; null when its initialisation fails.
    ENGINE_CREATE_FUNC(Node)

    // Releases the dispatcher after removing this node's listeners (not its children's).
    ~Node() override;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Drawing order among siblings; a change re-sorts the parent's children and the listener order.
    virtual void setLocalZOrder(int localZOrder);
    // Stores the value without any reordering.
    virtual void storeLocalZOrder(int localZOrder) { _localZOrder = localZOrder; }
    virtual int getLocalZOrder() const { return _localZOrder; }
    // Drawing order across the whole scene; a change re-sorts the listener order.
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }

    virtual void setVisible(bool visible) { _visible = visible; }
    virtual bool isVisible() const { return _visible; }

    // Adds with the child's own local z order.
    virtual void addChild(Node* child);
    // Retains the child, gives it the z order and a fresh arrival number; a running parent makes it enter.
    virtual void addChild(Node* child, int localZOrder);
    // In ascending local z, then arrival, once sortAllChildren has run.
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }
    // Moves the child behind its siblings of equal z at the next sort.
    virtual void reorderChild(Node* child, int localZOrder);
    // Sorts the children when they are marked unsorted, then marks the listener order dirty.
    virtual void sortAllChildren();

    // True between onEnter and onExit.
    virtual bool isRunning() const { return _running; }
    // Children enter first, then this node's listeners resume and it starts running.
    virtual void onEnter();
    // This node's listeners pause and it stops running, then the children exit.
    virtual void onExit();

    // The root of this node's tree when it is a scene; there is no scene class yet, so always null.
    virtual Scene* getScene() const;

    // Swaps dispatchers, taking this node's listeners off the old one.
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }

    // Pause and resume the listeners bound to this node.
    virtual void resume();
    virtual void pause();

    virtual bool init() { return true; }

    // Takes the next process-wide arrival number.
    void updateOrderOfArrival();

protected:
    // Takes the director's event dispatcher, when it has one.
    Node();

private:
    // Sort key: local z in the high 32 bits, arrival in the low 32 bits.
    std::int64_t localZOrderAndArrival() const;

    static std::uint32_t s_globalOrderOfArrival;

    std::uint32_t _orderOfArrival = 0;
    int _localZOrder = 0;
    float _globalZOrder = 0.0f;
    Vector<Node*> _children;
    Node* _parent = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    bool _running = false;
    bool _visible = true;
    bool _reorderChildDirty = false;
};

} // namespace engine
