/*
 * Routes an event to the listeners filed under its id and lets callbacks add or remove listeners
 * meanwhile. Registration takes one reference and files the listener by id and, for scene-graph
 * listeners, by node too. During a dispatch additions wait in a queue, while removed listeners
 * keep their place, marked unregistered. Dirty marks put off sorting until an id is next
 * dispatched. A depth counter tells nested dispatches from the outermost one, whose
 * updateListeners erases the leftovers and files the queue. Touch and mouse events reach
 * scene-graph listeners through the running scene's cameras, other events reach them directly.
 */
#include "engine/foundation/EventDispatcher.h"

#include "engine/foundation/Event.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventListener.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/EventTouch.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Touch.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <algorithm>

namespace engine {

namespace {

// Room reserved up front to avoid early reallocations, not a limit: a 101st listener still goes
// in.
constexpr size_t kListenerListCapacity = 100;
constexpr size_t kPendingListCapacity = 50;

// Counts one running dispatch for as long as it lives, whichever way the dispatch ends.
class DispatchDepthGuard {
public:
    explicit DispatchDepthGuard(int& depth) : _depth(depth) { ++_depth; }
    ~DispatchDepthGuard() { --_depth; }
    DispatchDepthGuard(const DispatchDepthGuard&) = delete;
    DispatchDepthGuard& operator=(const DispatchDepthGuard&) = delete;

private:
    int& _depth;
};

bool hasFlag(EventDispatcher::DirtyFlag flags, EventDispatcher::DirtyFlag flag)
{
    return (static_cast<int>(flags) & static_cast<int>(flag)) != 0;
}

// Fixed and scene-graph sorting can be due for one id at the same time, so marks are joined rather
// than overwritten.
EventDispatcher::DirtyFlag withFlag(EventDispatcher::DirtyFlag flags, EventDispatcher::DirtyFlag flag)
{
    return static_cast<EventDispatcher::DirtyFlag>(static_cast<int>(flags) | static_cast<int>(flag));
}

// Only enabled, running (not paused) and still registered listeners hear events.
bool isCallable(const EventListener* listener)
{
    return listener->isEnabled() && !listener->isPaused() && listener->isRegistered();
}

// A listener object sits in at most one list; registering it twice would file it twice and unbalance
// its references, so the second registration is refused.
bool refuseIfRegistered(const EventListener* listener)
{
    if (!listener->isRegistered()) return false;
    log("EventDispatcher: listener for \"%s\" is already registered; not added again",
        listener->getListenerID().c_str());
    return true;
}

// Makes the list on first use. A null list therefore means that no listener of that kind is filed,
// and readers must test for it.
std::vector<EventListener*>& listOf(std::unique_ptr<std::vector<EventListener*>>& list)
{
    if (!list) {
        list = std::make_unique<std::vector<EventListener*>>();
        list->reserve(kListenerListCapacity);
    }
    return *list;
}

void freeEmptyList(std::unique_ptr<std::vector<EventListener*>>& list)
{
    if (list && list->empty()) list.reset();
}

template <typename T>
bool eraseFirst(std::vector<T>& list, T value)
{
    auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

} // namespace

// A list not yet made and a list without entries count alike. Unregistered listeners still waiting
// for the clean-up do count as entries, so an id being dispatched does not look empty when its
// last listener is removed.
bool EventDispatcher::ListenerLists::empty() const
{
    return (!fixedListeners || fixedListeners->empty()) && (!sceneGraphListeners || sceneGraphListeners->empty());
}

// Looks in the scene-graph list first, then in the fixed list.
bool EventDispatcher::takeOut(ListenerLists* lists, EventListener* listener)
{
    if (lists->sceneGraphListeners && eraseFirst(*lists->sceneGraphListeners, listener)) return true;
    return lists->fixedListeners && eraseFirst(*lists->fixedListeners, listener);
}

// Sets emptied lists back to null, so no walk may still hold raw pointers to them. That is why it
// runs from the clean-up of the outermost dispatch.
void EventDispatcher::freeEmptyLists(ListenerLists* lists)
{
    freeEmptyList(lists->sceneGraphListeners);
    freeEmptyList(lists->fixedListeners);
}

EventDispatcher::EventDispatcher()
{
    _pendingAdditions.reserve(kPendingListCapacity);
    _pendingRemovals.reserve(kPendingListCapacity);
    // Listeners of these names survive removeAllEventListeners; only the destructor, which clears
    // the set first, removes them as well.
    _internalEventNames.insert("event_come_to_foreground");
    _internalEventNames.insert("event_come_to_background");
    _internalEventNames.insert("event_renderer_recreated");
}

EventDispatcher::~EventDispatcher()
{
    // Without internal names every listener goes, and the tables are left empty.
    _internalEventNames.clear();
    removeAllEventListeners();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node)
{
    if (listener == nullptr || !listener->checkAvailable() || refuseIfRegistered(listener)) return;
    if (node == nullptr) {
        log("EventDispatcher: scene-graph listener for \"%s\" has no node; not added",
            listener->getListenerID().c_str());
        return;
    }
    listener->setAssociatedNode(node);
    // Zero is the mark by which forceAddEventListener recognises a scene-graph listener, which is
    // why a fixed priority of 0 is refused.
    listener->setFixedPriority(0);
    // Set before the listener is filed or queued, so a second registration is refused even while
    // the first one waits in the queue.
    listener->setRegistered(true);
    addEventListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority)
{
    if (listener == nullptr || !listener->checkAvailable() || refuseIfRegistered(listener)) return;
    if (fixedPriority == 0) {
        log("EventDispatcher: fixed priority 0 is reserved for scene-graph listeners; \"%s\" not added",
            listener->getListenerID().c_str());
        return;
    }
    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setRegistered(true);
    // Without a node there is no later resume call for this listener, so a pause left from an
    // earlier registration is lifted here.
    listener->setPaused(false);
    addEventListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback)
{
    // A fresh listener cannot be registered yet, so that check is left out. Priority 1 puts it
    // behind the scene-graph listeners. The result is what removeEventListener needs later; a
    // listener that is not available is returned unregistered.
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    if (listener != nullptr && listener->checkAvailable()) {
        listener->setAssociatedNode(nullptr);
        listener->setFixedPriority(1);
        listener->setRegistered(true);
        listener->setPaused(false);
        addEventListener(listener);
    }
    return listener;
}

// While a dispatch runs the lists must not change under it, so newcomers wait in the queue.
void EventDispatcher::addEventListener(EventListener* listener)
{
    // This reference belongs to the registration, whether the listener is filed or queued; each
    // way of removing it has to give back exactly this one.
    listener->retain();
    if (_dispatchDepth == 0) {
        forceAddEventListener(listener);
    } else {
        _pendingAdditions.push_back(listener);
    }
}

void EventDispatcher::forceAddEventListener(EventListener* listener)
{
    // Runs outside any dispatch or at the end of the outermost one, because it may create lists
    // and make a vector reallocate under a walk.
    const std::string& listenerId = listener->getListenerID();
    std::unique_ptr<ListenerLists>& lists = _listenersById[listenerId];
    if (!lists) lists = std::make_unique<ListenerLists>();

    if (listener->getFixedPriority() != 0) {
        listOf(lists->fixedListeners).push_back(listener);
        setDirty(listenerId, DirtyFlag::FIXED_PRIORITY);
        return;
    }
    listOf(lists->sceneGraphListeners).push_back(listener);
    setDirty(listenerId, DirtyFlag::SCENE_GRAPH_PRIORITY);
    Node* node = listener->getAssociatedNode();
    _listenersByNode[node].push_back(listener);
    // A listener on a node that is not running starts paused and hears nothing until
    // resumeEventListenersForTarget reaches its node.
    if (!node->isRunning()) listener->setPaused(true);
}

void EventDispatcher::setDirty(const std::string& listenerId, DirtyFlag flag)
{
    DirtyFlag& flags = _dirtyFlagsById[listenerId];
    flags = withFlag(flags, flag);
}

namespace {

// The node and those under it that have listeners go into the set.
template <typename ListenersByNode>
void markListeningNodesUnder(Node* node, const ListenersByNode& listeners, std::set<Node*>& marked)
{
    // Nodes without listeners are left out, since only listeners have an order to refresh; their
    // children are still searched.
    if (listeners.count(node) != 0) marked.insert(node);
    for (Node* child : node->getChildren()) markListeningNodesUnder(child, listeners, marked);
}

} // namespace

void EventDispatcher::setDirtyForNode(Node* node)
{
    if (node == nullptr || _listenersByNode.empty()) return;
    // A node with more children than there are listening nodes (a crowded layer, re-sorted every frame): each
    // listening node is asked whether it lies under it, rather than every node of its tree whether it listens.
    if (static_cast<size_t>(node->getChildrenCount()) > _listenersByNode.size()) {
        // Climbing starts at the listening node itself, so the given node is marked too when it
        // listens. With 200 children and 3 listening nodes this costs three climbs instead of a
        // walk over 200 subtrees.
        for (const auto& entry : _listenersByNode) {
            for (const Node* above = entry.first; above != nullptr; above = above->getParent()) {
                if (above == node) {
                    _dirtyNodes.insert(entry.first);
                    break;
                }
            }
        }
        return;
    }
    markListeningNodesUnder(node, _listenersByNode, _dirtyNodes);
}

// Turns marked nodes into marks on the ids their listeners use, so that one moved node re-sorts
// just those ids. A node whose listeners have gone since it was marked is passed over.
void EventDispatcher::updateDirtyFlagForSceneGraph()
{
    for (Node* node : _dirtyNodes) {
        auto it = _listenersByNode.find(node);
        if (it == _listenersByNode.end()) continue;
        for (EventListener* listener : it->second) setDirty(listener->getListenerID(), DirtyFlag::SCENE_GRAPH_PRIORITY);
    }
    _dirtyNodes.clear();
}

void EventDispatcher::sortEventListeners(const std::string& listenerId)
{
    auto it = _dirtyFlagsById.find(listenerId);
    if (it == _dirtyFlagsById.end() || it->second == DirtyFlag::NONE) return;
    const DirtyFlag flags = it->second;
    // Cleared before sorting, because the branch without a scene below sets the scene-graph mark
    // anew; clearing afterwards would lose that request.
    it->second = DirtyFlag::NONE;

    if (hasFlag(flags, DirtyFlag::FIXED_PRIORITY)) sortEventListenersOfFixedPriority(listenerId);
    if (!hasFlag(flags, DirtyFlag::SCENE_GRAPH_PRIORITY)) return;
    Node* root = getSceneGraphRoot();
    if (root != nullptr) {
        sortEventListenersOfSceneGraphPriority(listenerId, root);
    } else {
        // Without a running scene there is no drawing order yet; try again at a later dispatch.
        _dirtyFlagsById[listenerId] = DirtyFlag::SCENE_GRAPH_PRIORITY;
    }
}

void EventDispatcher::sortEventListenersOfFixedPriority(const std::string& listenerId)
{
    ListenerLists* lists = findListeners(listenerId);
    if (lists == nullptr || !lists->fixedListeners) return;
    ListenerVector& listeners = *lists->fixedListeners;
    // The stable sort keeps registration order among equal priorities. Priorities 3, -2, -5, 1
    // become -5, -2, 1, 3, and the count below ends at 2: the listeners at 0 and 1 run before the
    // scene graph, those from 2 on after it.
    std::stable_sort(listeners.begin(), listeners.end(), [](const EventListener* a, const EventListener* b) {
        return a->getFixedPriority() < b->getFixedPriority();
    });
    int negativeCount = 0;
    while (negativeCount < static_cast<int>(listeners.size()) && listeners[negativeCount]->getFixedPriority() < 0) {
        ++negativeCount;
    }
    lists->negativeCount = negativeCount;
}

void EventDispatcher::sortEventListenersOfSceneGraphPriority(const std::string& listenerId, Node* rootNode)
{
    ListenerLists* lists = findListeners(listenerId);
    if (lists == nullptr || !lists->sceneGraphListeners) return;
    // The numbering is rebuilt from the root for each id that needs sorting, so numbers from an
    // earlier tree do not mix with new ones.
    _nodeOrderCounter = 0;
    _nodeOrder.clear();
    visitTarget(rootNode, true);

    // Nodes outside the walked tree count as 0 and so come last.
    auto orderOf = [this](const EventListener* listener) {
        auto it = _nodeOrder.find(listener->getAssociatedNode());
        return it == _nodeOrder.end() ? 0 : it->second;
    };
    ListenerVector& listeners = *lists->sceneGraphListeners;
    // Higher numbers come first: what is drawn on top hears the event before what it covers.
    // Listeners on one node compare equal and keep their order.
    std::stable_sort(listeners.begin(), listeners.end(), [&orderOf](const EventListener* a, const EventListener* b) {
        return orderOf(a) > orderOf(b);
    });
}

// Numbers the nodes with listeners in drawing order: children with negative local z, the node, the others;
// then global z buckets ascending, so the node drawn last gets the highest number.
void EventDispatcher::visitTarget(Node* node, bool isRootNode)
{
    // The loops below split the children at the first local z that is not negative, which works
    // only on sorted children.
    node->sortAllChildren();
    const Vector<Node*>& children = node->getChildren();
    const ssize_t count = children.size();
    ssize_t i = 0;
    for (; i < count && children.at(i)->getLocalZOrder() < 0; ++i) visitTarget(children.at(i), false);
    // For a listening parent P with children A (local z -1) and B (local z 0), all at global z 0,
    // the bucket receives A, P, B. They get 1, 2, 3, so the listeners are called in the order B,
    // P, A. With global z 5, A would get 3 and be called first.
    if (_listenersByNode.count(node) != 0) _globalZBuckets[node->getGlobalZOrder()].push_back(node);
    for (; i < count; ++i) visitTarget(children.at(i), false);

    // Numbers are given out once the whole tree is in the buckets, since global z can lift a node
    // above others from a quite different branch.
    if (!isRootNode) return;
    for (const auto& bucket : _globalZBuckets) {
        for (Node* bucketNode : bucket.second) _nodeOrder[bucketNode] = ++_nodeOrderCounter;
    }
    _globalZBuckets.clear();
}

// Only scene-graph listeners ask, and they have nodes, which exist only once the director does.
Node* EventDispatcher::getSceneGraphRoot() const
{
    return Director::getInstance()->getRunningScene();
}

// The lists sit behind their own pointer, so the answer stays valid while other ids are added,
// until this id's entry is erased.
EventDispatcher::ListenerLists* EventDispatcher::findListeners(const std::string& listenerId) const
{
    auto it = _listenersById.find(listenerId);
    return it == _listenersById.end() ? nullptr : it->second.get();
}

void EventDispatcher::dispatchEvent(Event* event)
{
    if (!_isEnabled || event == nullptr) return;
    if (event->getType() == Event::Type::TOUCH) {
        // Touch events skip the shortcut below because they have no single id: two listener ids
        // share them, and dispatchTouchEvent looks up both.
        updateDirtyFlagForSceneGraph();
        DispatchDepthGuard depth(_dispatchDepth);
        dispatchTouchEvent(static_cast<EventTouch*>(event));
        return;
    }
    const std::string& listenerId = listenerIdForEvent(event);
    ListenerLists* lists = findListeners(listenerId);
    // Most of a frame's events have no listener: with nothing left to add or remove there is nothing to call,
    // sort or tidy, and the nodes marked for sorting wait for the next dispatch that has listeners.
    if (lists == nullptr && _pendingAdditions.empty() && _pendingRemovals.empty()) return;
    updateDirtyFlagForSceneGraph();
    DispatchDepthGuard depth(_dispatchDepth);

    sortEventListeners(listenerId);
    // Sorting reorders the lists in place; it neither makes nor frees them.
    if (lists != nullptr) {
        auto onEvent = [event](EventListener* listener) {
            event->setCurrentTarget(listener->getAssociatedNode());
            const std::function<void(Event*)>& callback = listener->getEventCallback();
            if (callback) callback(event);
            return event->isStopped();
        };
        if (event->getType() == Event::Type::MOUSE) {
            dispatchTouchEventToListeners(lists, onEvent);
        } else {
            dispatchEventToListeners(lists, onEvent);
        }
    }
    // Runs after a stopped event too, so that removals and additions made by its callbacks still
    // take effect.
    updateListeners(event);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData)
{
    // The event lives on the stack for this one call, so listeners must not keep its address.
    EventCustom event(eventName);
    event.setUserData(userData);
    dispatchEvent(&event);
}

// Negative fixed priorities, then scene-graph listeners, then the other fixed priorities; the first
// listener that stops the event ends it. Indexes, not iterators: callbacks may dispatch again.
void EventDispatcher::dispatchEventToListeners(ListenerLists* listeners, const ListenerCallback& onEvent)
{
    // These pointers stay valid through nested dispatches: new listeners are queued, removed ones
    // keep their place, and updateListeners does nothing at a depth above 1.
    ListenerVector* fixed = listeners->fixedListeners.get();
    ListenerVector* sceneGraph = listeners->sceneGraphListeners.get();

    size_t i = 0;
    if (fixed != nullptr && !fixed->empty() && listeners->negativeCount > 0) {
        for (; i < static_cast<size_t>(listeners->negativeCount) && i < fixed->size(); ++i) {
            EventListener* listener = (*fixed)[i];
            // Tested just before the call, so a listener that an earlier callback removed, paused
            // or disabled is passed over in this same walk.
            if (isCallable(listener) && onEvent(listener)) return;
        }
    }
    if (sceneGraph != nullptr) {
        const size_t count = sceneGraph->size();
        for (size_t j = 0; j < count && j < sceneGraph->size(); ++j) {
            EventListener* listener = (*sceneGraph)[j];
            if (isCallable(listener) && onEvent(listener)) return;
        }
    }
    if (fixed != nullptr) {
        const size_t count = fixed->size();
        // Goes on from where the negative part ended. With five fixed listeners and a
        // negativeCount of 2, the first loop covers 0 and 1 and this one 2 to 4.
        for (; i < count && i < fixed->size(); ++i) {
            EventListener* listener = (*fixed)[i];
            if (isCallable(listener) && onEvent(listener)) return;
        }
    }
}

// Each touch is offered to the one-by-one listeners first; the touches none of them swallowed then go,
// together, to the all-at-once listeners.
void EventDispatcher::dispatchTouchEvent(EventTouch* event)
{
    sortEventListeners(EventListenerTouchOneByOne::LISTENER_ID);
    sortEventListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    ListenerLists* oneByOne = findListeners(EventListenerTouchOneByOne::LISTENER_ID);
    ListenerLists* allAtOnce = findListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    if (oneByOne == nullptr && allAtOnce == nullptr) return;

    TouchDispatchState state;
    // Swallowed touches need taking out only when both kinds of listener exist; with one-by-one
    // listeners alone nobody reads the remaining set.
    state.needsMutableSet = oneByOne != nullptr && allAtOnce != nullptr;
    const std::vector<Touch*> eventTouches = event->getTouches();
    state.mutableTouches = eventTouches;

    if (oneByOne != nullptr) {
        for (Touch* touch : eventTouches) {
            state.swallowed = false;
            dispatchTouchEventToListeners(oneByOne, [this, event, touch, &state](EventListener* listener) {
                return offerTouch(static_cast<EventListenerTouchOneByOne*>(listener), touch, event, state);
            });
            // After a stop, offerTouch has already run the clean-up, which may have freed these
            // lists, so nothing here may touch them again.
            if (event->isStopped()) return;
            // The position follows the current touch within the shrinking set. For touches A, B,
            // C, A is kept and the position becomes 1; B is swallowed and erased at 1, which moves
            // C there, so the position must stay at 1.
            if (!state.swallowed) ++state.mutablePosition;
        }
    }

    // Without one-by-one listeners this is still the full set. When all touches were swallowed,
    // the all-at-once listeners are not called, rather than called with an empty list.
    if (allAtOnce != nullptr && !state.mutableTouches.empty()) {
        dispatchTouchEventToListeners(allAtOnce, [this, event, &state](EventListener* listener) {
            return deliverTouches(static_cast<EventListenerTouchAllAtOnce*>(listener), state.mutableTouches, event);
        });
        if (event->isStopped()) return;
    }
    updateListeners(event);
}

// One touch to one one-by-one listener; answers true to end the walk for this touch.
bool EventDispatcher::offerTouch(EventListenerTouchOneByOne* listener, Touch* touch, EventTouch* event,
                                 TouchDispatchState& state)
{
    // The camera walk collects its listeners beforehand, so one may have been removed by a
    // callback since then.
    if (!listener->isRegistered()) return false;
    event->setCurrentTarget(listener->getAssociatedNode());

    bool claimed = false;
    Vector<Touch*>& claimedTouches = listener->getClaimedTouches();
    const EventTouch::EventCode code = event->getEventCode();
    if (code == EventTouch::EventCode::BEGAN) {
        if (listener->onTouchBegan) {
            claimed = listener->onTouchBegan(touch, event);
            // A listener removed inside its own onTouchBegan does not claim, whatever it answered.
            if (claimed && listener->isRegistered()) claimedTouches.pushBack(touch);
        }
    } else if (claimedTouches.contains(touch)) {
        // A claim made at the beginning holds for the later phases: a swallowing listener goes on
        // hiding this touch from those after it, even when it has no callback for the phase.
        // Touches it did not claim at the start are not reported to it.
        claimed = true;
        if (code == EventTouch::EventCode::MOVED) {
            if (listener->onTouchMoved) listener->onTouchMoved(touch, event);
        } else {
            const auto& onEnd =
                code == EventTouch::EventCode::ENDED ? listener->onTouchEnded : listener->onTouchCancelled;
            if (onEnd) onEnd(touch, event);
            // A listener removed inside the call keeps the touch until it is destroyed.
            if (listener->isRegistered()) claimedTouches.eraseObject(touch);
        }
    }

    // The callers return at once on a stopped event and skip their own updateListeners, so it has
    // to happen here. It may release the listener, which is therefore not used afterwards.
    if (event->isStopped()) {
        updateListeners(event);
        return true;
    }
    // Claiming alone does not end the walk: without the swallow flag, listeners further down are
    // offered the touch too and may claim it as well.
    if (claimed && listener->isRegistered() && listener->isSwallowTouches()) {
        if (state.needsMutableSet && state.mutablePosition < state.mutableTouches.size()) {
            state.mutableTouches.erase(state.mutableTouches.begin() + static_cast<std::ptrdiff_t>(state.mutablePosition));
            state.swallowed = true;
        }
        return true;
    }
    return false;
}

// The touches left after the one-by-one phase to one all-at-once listener; true ends the walk.
bool EventDispatcher::deliverTouches(EventListenerTouchAllAtOnce* listener, const std::vector<Touch*>& touches,
                                     EventTouch* event)
{
    if (!listener->isRegistered()) return false;
    event->setCurrentTarget(listener->getAssociatedNode());

    // Points at the listener's own callback to avoid copying the function object; it stays null
    // for an unknown event code, and then nothing is called.
    const std::function<void(const std::vector<Touch*>&, Event*)>* callback = nullptr;
    switch (event->getEventCode()) {
    case EventTouch::EventCode::BEGAN:
        callback = &listener->onTouchesBegan;
        break;
    case EventTouch::EventCode::MOVED:
        callback = &listener->onTouchesMoved;
        break;
    case EventTouch::EventCode::ENDED:
        callback = &listener->onTouchesEnded;
        break;
    case EventTouch::EventCode::CANCELLED:
        callback = &listener->onTouchesCancelled;
        break;
    }
    if (callback != nullptr && *callback) (*callback)(touches, event);

    if (event->isStopped()) {
        updateListeners(event);
        return true;
    }
    return false;
}

// Like dispatchEventToListeners, but the scene-graph listeners hear through the running scene's cameras,
// the camera drawn last first, and only for nodes that camera shows.
void EventDispatcher::dispatchTouchEventToListeners(ListenerLists* listeners, const ListenerCallback& onEvent)
{
    ListenerVector* fixed = listeners->fixedListeners.get();
    ListenerVector* sceneGraph = listeners->sceneGraphListeners.get();

    size_t i = 0;
    if (fixed != nullptr && listeners->negativeCount > 0) {
        for (; i < static_cast<size_t>(listeners->negativeCount) && i < fixed->size(); ++i) {
            EventListener* listener = (*fixed)[i];
            if (isCallable(listener) && onEvent(listener)) return;
        }
    }
    // An ended walk also keeps the event from the fixed listeners with priorities above zero.
    if (sceneGraph != nullptr && !sceneGraph->empty() && dispatchThroughCameras(*sceneGraph, onEvent)) return;
    if (fixed != nullptr) {
        const size_t count = fixed->size();
        for (; i < count && i < fixed->size(); ++i) {
            EventListener* listener = (*fixed)[i];
            if (isCallable(listener) && onEvent(listener)) return;
        }
    }
}

// Answers true when a callback ended the walk. The visiting camera is cleared afterwards either way.
bool EventDispatcher::dispatchThroughCameras(const ListenerVector& sceneGraph, const ListenerCallback& onEvent)
{
    Scene* scene = Director::getInstance()->getRunningScene();
    // Without a running scene there are no cameras to hear through; false lets the remaining fixed
    // listeners have their turn.
    if (scene == nullptr) return false;

    // A snapshot, so all cameras work on the same listeners. A pause made by a callback during
    // this walk takes effect only at the next one.
    ListenerVector callable;
    for (EventListener* listener : sceneGraph) {
        if (isCallable(listener)) callable.push_back(listener);
    }
    // A copy: a callback may add or remove cameras.
    const std::vector<Camera*> cameras = scene->getCameras();
    bool ended = false;
    for (auto it = cameras.rbegin(); it != cameras.rend() && !ended; ++it) {
        Camera* camera = *it;
        if (!camera->isVisible()) continue;
        // Tells the callbacks through which camera the node is being touched; it changes with each
        // round of the loop.
        Camera::s_visitingCamera = camera;
        for (EventListener* listener : callable) {
            Node* node = listener->getAssociatedNode();
            // Removal unbinds a listener from its node, so the null test passes over those removed
            // since the snapshot. One shared bit is enough: camera flag 2 shows a node with mask
            // 3, flag 4 does not.
            if (node == nullptr || (camera->getCameraFlag() & node->getCameraMask()) == 0) continue;
            if (onEvent(listener)) {
                ended = true;
                break;
            }
        }
    }
    Camera::s_visitingCamera = nullptr;
    return ended;
}

void EventDispatcher::removeEventListener(EventListener* listener)
{
    if (listener == nullptr) return;
    // A listener already waiting for the clean-up has given back its registration reference; going
    // on would release it once too often.
    if (std::find(_pendingRemovals.begin(), _pendingRemovals.end(), listener) != _pendingRemovals.end()) return;

    bool found = false;
    // Searches the lists of all ids by address. It can stop at the first hit, because
    // refuseIfRegistered keeps a listener from being filed twice.
    for (auto it = _listenersById.begin(); it != _listenersById.end();) {
        const std::string listenerId = it->first;
        ListenerLists* lists = it->second.get();
        if (removeFromList(lists->sceneGraphListeners.get(), listener)) {
            found = true;
            setDirty(listenerId, DirtyFlag::SCENE_GRAPH_PRIORITY);
        } else if (removeFromList(lists->fixedListeners.get(), listener)) {
            found = true;
            // Erasing a listener with a negative priority makes the stored negativeCount too
            // large; this mark has it counted again at the next dispatch of the id.
            setDirty(listenerId, DirtyFlag::FIXED_PRIORITY);
        }
        if (lists->empty()) {
            _dirtyFlagsById.erase(listenerId);
            it = _listenersById.erase(it);
        } else {
            ++it;
        }
        if (found) {
            listener->release(); // the reference taken at registration
            return;
        }
    }

    // Still queued means it is in no list and under no node yet, so leaving the queue and giving
    // back the reference is enough.
    if (eraseFirst(_pendingAdditions, listener)) {
        listener->setRegistered(false);
        listener->release();
    }
}

// Unregisters the listener when it is in the list; during a dispatch it stays in place (skipped) and
// pendingRemovals keeps it alive until the clean-up.
bool EventDispatcher::removeFromList(ListenerVector* list, EventListener* listener)
{
    if (list == nullptr) return false;
    auto it = std::find(list->begin(), list->end(), listener);
    if (it == list->end()) return false;
    // A second reference. Outside a dispatch it is given back a few lines below; during one it
    // passes to _pendingRemovals. The caller releases the registration's own, so the listener may
    // be destroyed there but not in here.
    listener->retain();
    listener->setRegistered(false);
    unbindFromNode(listener);
    if (_dispatchDepth == 0) {
        list->erase(it);
        listener->release();
    } else {
        _pendingRemovals.push_back(listener);
    }
    return true;
}

void EventDispatcher::unbindFromNode(EventListener* listener)
{
    Node* node = listener->getAssociatedNode();
    if (node == nullptr) return;
    auto it = _listenersByNode.find(node);
    if (it != _listenersByNode.end()) {
        eraseFirst(it->second, listener);
        // Nodes without listeners must not stay in this table: its size and its keys tell
        // setDirtyForNode and visitTarget which nodes listen.
        if (it->second.empty()) _listenersByNode.erase(it);
    }
    listener->setAssociatedNode(nullptr);
}

// Queued listeners are in neither table, so each removal by node or by id has to search the queue
// separately; otherwise they would be filed when the dispatch ends, after having been removed.
void EventDispatcher::dropQueuedAdditions(const std::function<bool(EventListener*)>& matches)
{
    for (auto it = _pendingAdditions.begin(); it != _pendingAdditions.end();) {
        EventListener* listener = *it;
        if (!matches(listener)) {
            ++it;
            continue;
        }
        it = _pendingAdditions.erase(it);
        listener->setAssociatedNode(nullptr);
        listener->setRegistered(false);
        listener->release();
    }
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive)
{
    if (node == nullptr) return;
    // Both tables hold bare node addresses, so a node about to go must leave them, or an old entry
    // could later be taken for a new node at the same address.
    _nodeOrder.erase(node);
    _dirtyNodes.erase(node);

    auto it = _listenersByNode.find(node);
    if (it != _listenersByNode.end()) {
        const ListenerVector listeners = it->second; // removal edits the node's list
        for (EventListener* listener : listeners) removeEventListener(listener);
    }
    dropQueuedAdditions([node](EventListener* listener) { return listener->getAssociatedNode() == node; });

    if (!recursive) return;
    for (Node* child : node->getChildren()) removeEventListenersForTarget(child, true);
}

// The id is read again after the table entry is erased, so it must not be a reference to that
// entry's key or to a string owned by one of the listeners.
void EventDispatcher::removeCustomEventListeners(const std::string& listenerId)
{
    auto it = _listenersById.find(listenerId);
    if (it != _listenersById.end()) {
        ListenerLists* lists = it->second.get();
        for (ListenerVector* list : {lists->sceneGraphListeners.get(), lists->fixedListeners.get()}) {
            if (list == nullptr) continue;
            for (EventListener* listener : *list) {
                listener->setRegistered(false);
                unbindFromNode(listener);
                // During a dispatch the registration reference is kept, so the listener outlives
                // the running walk; removeUnregisteredListeners gives it back later.
                if (_dispatchDepth == 0) listener->release();
            }
            // During a dispatch they stay, unregistered, until the clean-up of a dispatch of this id.
            if (_dispatchDepth == 0) list->clear();
        }
        _dirtyFlagsById.erase(listenerId);
        if (_dispatchDepth == 0) _listenersById.erase(it);
    }
    dropQueuedAdditions([&listenerId](EventListener* listener) { return listener->getListenerID() == listenerId; });
}

void EventDispatcher::removeAllEventListeners()
{
    // The ids are copied first because each removal can erase the entry that a running iteration
    // stands on.
    std::vector<std::string> listenerIds;
    bool internalMet = false;
    for (const auto& entry : _listenersById) {
        if (_internalEventNames.count(entry.first) != 0) {
            internalMet = true;
        } else {
            listenerIds.push_back(entry.first);
        }
    }
    for (const std::string& listenerId : listenerIds) removeCustomEventListeners(listenerId);
    // When internal names were met, the table has to keep their entries, and the other ids have
    // already been removed one by one.
    if (_dispatchDepth == 0 && !internalMet) _listenersById.clear();
}

void EventDispatcher::pauseEventListenersForTarget(Node* node, bool recursive)
{
    if (node == nullptr) return;
    auto it = _listenersByNode.find(node);
    if (it != _listenersByNode.end()) {
        for (EventListener* listener : it->second) listener->setPaused(true);
    }
    // A listener added during the running dispatch is not yet filed under its node, so the queue
    // is searched as well.
    for (EventListener* listener : _pendingAdditions) {
        if (listener->getAssociatedNode() == node) listener->setPaused(true);
    }
    if (!recursive) return;
    for (Node* child : node->getChildren()) pauseEventListenersForTarget(child, true);
}

void EventDispatcher::resumeEventListenersForTarget(Node* node, bool recursive)
{
    if (node == nullptr) return;
    auto it = _listenersByNode.find(node);
    if (it != _listenersByNode.end()) {
        for (EventListener* listener : it->second) listener->setPaused(false);
    }
    for (EventListener* listener : _pendingAdditions) {
        if (listener->getAssociatedNode() == node) listener->setPaused(false);
    }
    // The place in the drawing order may have changed while the node was paused, so listening
    // nodes in its tree are marked for a new sort.
    setDirtyForNode(node);
    if (!recursive) return;
    for (Node* child : node->getChildren()) resumeEventListenersForTarget(child, true);
}

void EventDispatcher::updateListeners(Event* event)
{
    // The depth still counts the dispatch that is ending.
    if (_dispatchDepth > 1) return;

    if (event->getType() == Event::Type::TOUCH) {
        removeUnregisteredListeners(EventListenerTouchOneByOne::LISTENER_ID);
        removeUnregisteredListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    } else {
        // Covers just the id that was dispatched. Single removals under other ids are handled by
        // cleanToRemovedListeners below.
        removeUnregisteredListeners(listenerIdForEvent(event));
    }
    eraseEmptyEntries();

    ListenerVector additions;
    additions.swap(_pendingAdditions);
    // Filing comes before the last clean-up. A listener removed and added again in one dispatch,
    // with the same kind of priority, is appended behind its old entry, and the clean-up then
    // takes out the first of the two, the old one.
    for (EventListener* listener : additions) forceAddEventListener(listener);
    // Keep the reserved room of the queue for the next dispatch.
    additions.clear();
    additions.swap(_pendingAdditions);

    if (!_pendingRemovals.empty()) cleanToRemovedListeners();
}

void EventDispatcher::removeUnregisteredListeners(const std::string& listenerId)
{
    ListenerLists* lists = findListeners(listenerId);
    if (lists == nullptr) return;
    for (std::unique_ptr<ListenerVector>* list : {&lists->sceneGraphListeners, &lists->fixedListeners}) {
        if (!*list) continue;
        ListenerVector& listeners = **list;
        for (auto it = listeners.begin(); it != listeners.end();) {
            EventListener* listener = *it;
            if (listener->isRegistered()) {
                ++it;
                continue;
            }
            it = listeners.erase(it);
            // One release is right in both cases: a listener removed singly holds the reference of
            // its queue entry, which goes with it, and one removed with its whole id holds its
            // registration reference. Left in the queue, it would be released again later.
            eraseFirst(_pendingRemovals, listener);
            listener->release();
        }
    }
    freeEmptyLists(lists);
}

// An id without an entry lets dispatchEvent return early, so emptied entries are worth erasing.
void EventDispatcher::eraseEmptyEntries()
{
    for (auto it = _listenersById.begin(); it != _listenersById.end();) {
        if (it->second->empty()) {
            _dirtyFlagsById.erase(it->first);
            it = _listenersById.erase(it);
        } else {
            ++it;
        }
    }
}

// For listeners removed while another id was dispatched, such as one for "b" removed inside a
// callback for "a". The reference held for the queue is given back even when the listener is no
// longer in a list.
void EventDispatcher::cleanToRemovedListeners()
{
    ListenerVector removals;
    removals.swap(_pendingRemovals);
    for (EventListener* listener : removals) {
        ListenerLists* lists = findListeners(listener->getListenerID());
        if (lists != nullptr && takeOut(lists, listener)) freeEmptyLists(lists);
        listener->release();
    }
    removals.clear();
    removals.swap(_pendingRemovals);
}

} // namespace engine
