// engine::EventDispatcher: the hub that delivers every event to its listeners, by listener id and priority.
#pragma once

#include "engine/foundation/Ref.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Event;
class EventCustom;
class EventListener;
class EventListenerCustom;
class EventListenerTouchAllAtOnce;
class EventListenerTouchOneByOne;
class EventTouch;
class Node;
class Touch;

class EventDispatcher : public Ref {
public:
    // Which lists of an id must be re-sorted before its next dispatch.
    enum class DirtyFlag : int {
        NONE = 0,
        FIXED_PRIORITY = 1,
        SCENE_GRAPH_PRIORITY = 2,
        ALL = 3,
    };

    // Empty and disabled; the director enables it once it has a GL view.
    EventDispatcher();
    ~EventDispatcher() override;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // While disabled every dispatch is dropped.
    void setEnabled(bool enabled) { _isEnabled = enabled; }

    // Binds the listener to the node: it hears in the node's drawing order, front-most first, while the node runs.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Lower priorities hear first: negative ones before every scene-graph listener, positive ones after.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // Creates and registers (fixed priority 1) a listener for the named custom event; returns it, autoreleased.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    // Deferred while a dispatch runs; null or already removed listeners are ignored.
    void removeEventListener(EventListener* listener);
    // Every listener bound to the node (and its descendants when recursive), queued ones included.
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    // Every listener filed under the id.
    void removeCustomEventListeners(const std::string& listenerId);
    // Every listener except those of the internal ids (foreground, background, renderer recreated).
    void removeAllEventListeners();

    // A paused listener stays registered but hears nothing.
    void pauseEventListenersForTarget(Node* node, bool recursive = false);
    void resumeEventListenersForTarget(Node* node, bool recursive = false);

    // The drawing order of the node and its descendants may have changed.
    void setDirtyForNode(Node* node);

    // Delivers the event to the listeners of its id; touch events go to the touch dispatch.
    void dispatchEvent(Event* event);
    // Dispatches a local custom event of that name carrying the user data (not owned).
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);

private:
    // The tests drive the scene-graph sort with a root of their own.
    friend class EventDispatcherTest;

    using ListenerVector = std::vector<EventListener*>;

    // The two lists of one listener id; a list is absent until its first listener arrives.
    struct ListenerLists {
        std::unique_ptr<ListenerVector> fixedListeners;
        std::unique_ptr<ListenerVector> sceneGraphListeners;
        // Leading entries of fixedListeners with a negative priority, as of the last sort.
        int negativeCount = 0;

        bool empty() const;
    };

    // Answers true when the event was stopped.
    using ListenerCallback = std::function<bool(EventListener*)>;

    // Registration.
    void addEventListener(EventListener* listener);
    void forceAddEventListener(EventListener* listener);
    void setDirty(const std::string& listenerId, DirtyFlag flag);
    void updateDirtyFlagForSceneGraph();

    // Sorting.
    void sortEventListeners(const std::string& listenerId);
    void sortEventListenersOfFixedPriority(const std::string& listenerId);
    void sortEventListenersOfSceneGraphPriority(const std::string& listenerId, Node* rootNode);
    void visitTarget(Node* node, bool isRootNode);
    // The running scene, root of the scene-graph sort; null while there is none.
    Node* getSceneGraphRoot() const;

    // Dispatch.
    ListenerLists* findListeners(const std::string& listenerId) const;
    void dispatchEventToListeners(ListenerLists* listeners, const ListenerCallback& onEvent);
    // Touch delivery: one-by-one then all-at-once listeners, through the running scene's cameras.
    void dispatchTouchEvent(EventTouch* event);
    void dispatchTouchEventToListeners(ListenerLists* listeners, const ListenerCallback& onEvent);

    // One touch event's progress: the touches no one-by-one listener swallowed, and where the current one is.
    struct TouchDispatchState {
        std::vector<Touch*> mutableTouches;
        size_t mutablePosition = 0;
        bool needsMutableSet = false;
        bool swallowed = false;
    };
    bool offerTouch(EventListenerTouchOneByOne* listener, Touch* touch, EventTouch* event, TouchDispatchState& state);
    bool deliverTouches(EventListenerTouchAllAtOnce* listener, const std::vector<Touch*>& touches, EventTouch* event);
    bool dispatchThroughCameras(const ListenerVector& sceneGraph, const ListenerCallback& onEvent);

    // Removal and the clean-up after the outermost dispatch.
    bool removeFromList(ListenerVector* list, EventListener* listener);
    void unbindFromNode(EventListener* listener);
    void dropQueuedAdditions(const std::function<bool(EventListener*)>& matches);
    void updateListeners(Event* event);
    void removeUnregisteredListeners(const std::string& listenerId);
    void eraseEmptyEntries();
    void cleanToRemovedListeners();
    static bool takeOut(ListenerLists* lists, EventListener* listener);
    static void freeEmptyLists(ListenerLists* lists);

    std::unordered_map<std::string, std::unique_ptr<ListenerLists>> _listenersById;
    std::unordered_map<std::string, DirtyFlag> _dirtyFlagsById;
    // Scene-graph listeners of each node, in registration order.
    std::unordered_map<Node*, ListenerVector> _listenersByNode;
    // Each node's number from the last scene-graph sort (higher hears earlier).
    std::unordered_map<Node*, int> _nodeOrder;
    // Scratch space of the scene-graph sort, ordered by global z; empty between sorts.
    std::map<float, std::vector<Node*>> _globalZBuckets;
    ListenerVector _pendingAdditions;
    ListenerVector _pendingRemovals;
    std::set<Node*> _dirtyNodes;
    // Nested dispatches running; only the outermost applies the deferred changes.
    int _dispatchDepth = 0;
    bool _isEnabled = false;
    int _nodeOrderCounter = 0;
    std::set<std::string> _internalEventNames;
};

} // namespace engine
