/*
 * Keeps a tree of nodes and carries life cycle, colour, transforms and drawing from parents down
 * to children. Property setters mostly store a value and raise dirty flags; the matrices are
 * rebuilt when a getter or a visit next needs them. A visit refreshes the node's model-view
 * matrix, sorts the children if their order changed, and draws those with negative order, then the
 * node, then the rest. Entering resumes a node's timers, actions and listeners, and exiting pauses
 * them, through a scheduler, action manager and event dispatcher that the node retains. Displayed
 * colour and opacity are the node's own values multiplied by those of a cascading parent.
 */
#include "engine/scene/Node.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"
#include "engine/foundation/StringUtils.h"
#include "engine/foundation/Touch.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/Action.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentContainer.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <vector>

namespace engine {

namespace {

// Node angles are held in degrees, while the standard trigonometric functions work in radians.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

// Lets the setters below swap reference-counted members without a null test at each call.
template <typename T>
void retainIfAny(T* object)
{
    if (object != nullptr) object->retain();
}

template <typename T>
void releaseIfAny(T* object)
{
    if (object != nullptr) object->release();
}

using ChildCallback = std::function<bool(Node* node)>;

// One pattern per level of a "/"-separated path; empty levels are kept ("a/" has an empty second level).
std::vector<std::string> splitLevels(const std::string& path)
{
    std::vector<std::string> levels;
    std::size_t start = 0;
    // For "a/b" the first pass stores "a" and moves start to 2; no further slash is found, and "b"
    // is added after the loop.
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start)) {
        levels.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    // Runs even for an empty path or one without a slash, so there is at least one level and
    // enumerateByPath can index level 0.
    levels.push_back(path.substr(start));
    return levels;
}

// Compiled up front, so an invalid pattern at any level fails the whole search before any callback runs.
// The pattern library throws on invalid patterns; that must not reach the game.
bool compileLevels(const std::string& name, const std::string& path, std::vector<std::regex>* patterns)
{
    try {
        // The regex constructor throws on a bad pattern. The output may then hold the levels
        // before it, so the caller must drop the list when this returns false.
        for (const std::string& level : splitLevels(path)) patterns->emplace_back(level);
    } catch (const std::regex_error& error) {
        log("Node::enumerateChildren: invalid name pattern \"%s\": %s", name.c_str(), error.what());
        return false;
    }
    return true;
}

// A whole-name match; a match the pattern library gives up on counts as none.
bool nameMatches(const Node* child, const std::regex& pattern)
{
    try {
        return std::regex_match(child->getName(), pattern);
    } catch (const std::regex_error& error) {
        log("Node::enumerateChildren: matching \"%s\" failed: %s", child->getName().c_str(), error.what());
        return false;
    }
}

// True when the callback asked to stop. Children in list order, as they stand (not re-sorted).
bool enumerateByPath(const Node* node, const std::vector<std::regex>& patterns, std::size_t level,
                     const ChildCallback& callback)
{
    const Vector<Node*>& children = node->getChildren();
    const bool lastLevel = level + 1 == patterns.size();
    // The size is read again on each pass because the callback is outside code and may change the
    // list.
    for (ssize_t i = 0; i < children.size(); ++i) {
        Node* child = children.at(i);
        if (!nameMatches(child, patterns[level])) continue;
        // The callback sees just the nodes that match the final level; a match at an earlier level
        // leads one step deeper. For "a/b", a child "a" is not reported, but its child "b" is.
        if (lastLevel ? callback(child) : enumerateByPath(child, patterns, level + 1, callback)) return true;
    }
    return false;
}

// This node's children first, then depth first through every descendant's children.
bool enumerateRecursively(const Node* node, const std::vector<std::regex>& patterns, const ChildCallback& callback)
{
    // The whole path is tried afresh from each node reached, so "//a/b" finds a "b" under an "a"
    // at any depth. A true result passes straight up and ends the search.
    if (enumerateByPath(node, patterns, 0, callback)) return true;
    const Vector<Node*>& children = node->getChildren();
    for (ssize_t i = 0; i < children.size(); ++i) {
        if (enumerateRecursively(children.at(i), patterns, callback)) return true;
    }
    return false;
}

} // namespace

// One counter for the whole program, so arrival numbers can be compared between siblings however
// they came into the tree.
std::uint32_t Node::s_globalOrderOfArrival = 0;

Node::Node() : _director(Director::getInstance())
{
    _scheduler = _director->getScheduler();
    _actionManager = _director->getActionManager();
    _eventDispatcher = _director->getEventDispatcher();
    // The node holds its own reference to the three services, so they outlive it even if the
    // director lets go of them; the destructor and the service setters give the references back.
    retainIfAny(_scheduler);
    retainIfAny(_actionManager);
    retainIfAny(_eventDispatcher);
}

Node::~Node()
{
    releaseIfAny(_userObject);
    releaseIfAny(_glProgramState);
    // A child may be retained elsewhere and outlive this node, so its parent pointer is cleared
    // here rather than left pointing at freed memory.
    for (Node* child : _children) child->_parent = nullptr;
    removeAllComponents();
    delete _componentContainer;
    _componentContainer = nullptr;
    if (_actionManager != nullptr) {
        // The services know this node by its address, so it is taken off their books before the
        // reference is released and the memory goes away.
        _actionManager->removeAllActionsFromTarget(this);
        _actionManager->release();
    }
    if (_scheduler != nullptr) {
        _scheduler->unscheduleAllForTarget(this);
        _scheduler->release();
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->removeEventListenersForTarget(this, false);
        _eventDispatcher->release();
    }
    delete[] _additionalTransform;
    // _children releases every child after this body.
}

std::string Node::getDescription() const
{
    return StringUtils::format("<Node | Tag = %d", _tag);
}

// ---- ordering ----

void Node::setLocalZOrder(int localZOrder)
{
    if (getLocalZOrder() == localZOrder) return;
    // Stored here as well because a node without a parent has nobody to do it. With a parent,
    // reorderChild also gives a new arrival number: a node moved to order 1 lands after the
    // siblings that already have order 1.
    storeLocalZOrder(localZOrder);
    if (_parent != nullptr) _parent->reorderChild(this, localZOrder);
    if (_eventDispatcher != nullptr) _eventDispatcher->setDirtyForNode(this);
}

void Node::setGlobalZOrder(float globalZOrder)
{
    // Sibling order is left alone; the value goes to render commands, as in LayerColor::draw, and
    // the listeners are marked for sorting anew.
    if (_globalZOrder == globalZOrder) return;
    _globalZOrder = globalZOrder;
    if (_eventDispatcher != nullptr) _eventDispatcher->setDirtyForNode(this);
}

void Node::reorderChild(Node* child, int localZOrder)
{
    if (child == nullptr) return;
    // Sorting waits for the next visit. The child is not looked up in the list, so the caller must
    // pass a child of this node.
    _reorderChildDirty = true;
    child->updateOrderOfArrival();
    child->storeLocalZOrder(localZOrder);
}

std::int64_t Node::localZOrderAndArrival() const
{
    // Local order fills the upper 32 bits and arrival the lower, so arrival decides just between
    // equal orders. Order 1 with arrival 5 gives 4294967301, and order -1 with arrival 5 gives
    // -4294967291. Multiplying instead of shifting keeps negative orders well defined.
    constexpr std::int64_t kArrivalRange = std::int64_t(1) << 32;
    return static_cast<std::int64_t>(_localZOrder) * kArrivalRange + static_cast<std::int64_t>(_orderOfArrival);
}

void Node::sortAllChildren()
{
    // Adding or reordering many children between two visits costs a single sort.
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

// ---- tree ----

void Node::addChild(Node* child)
{
    // A null child is let through with order 0, so that the helper can log it in one place.
    addChild(child, child != nullptr ? child->getLocalZOrder() : 0);
}

void Node::addChild(Node* child, int localZOrder)
{
    // Keeps the child's own tag (and so its name).
    addChildHelper(child, localZOrder, child != nullptr ? child->_tag : -1, std::string(), true);
}

void Node::addChild(Node* child, int localZOrder, int tag)
{
    addChildHelper(child, localZOrder, tag, std::string(), true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name)
{
    // The -1 is not used: with setTag false the helper sets the name and leaves the child's tag as
    // it was.
    addChildHelper(child, localZOrder, -1, name, false);
}

void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag)
{
    if (child == nullptr) {
        log("Node::addChild: the child is null; not added");
        return;
    }
    // A node in two trees would keep a parent pointer to only one of them.
    if (child->_parent != nullptr) {
        log("Node::addChild: the child already has a parent; remove it first. Not added");
        return;
    }
    if (_children.empty()) _children.reserve(4);
    _transformUpdated = true;
    _reorderChildDirty = true;
    // The list takes a reference to the child, which is what keeps it alive while it is in the
    // tree.
    _children.pushBack(child);
    child->storeLocalZOrder(localZOrder);
    if (setTag) {
        child->setTag(tag);
    } else {
        child->setName(name);
    }
    // Comes last because it may run the child's onEnter, which should find its order and its tag
    // or name in place.
    adoptChild(child);
}

void Node::adoptChild(Node* child)
{
    child->setParent(this);
    child->updateOrderOfArrival();
    // A node joining a running parent missed the parent's own onEnter, so it is entered here, and
    // told that the transition has finished if that has already happened. Under a parent that is
    // not running, it waits for the parent's onEnter loop.
    if (_running) {
        child->onEnter();
        if (_isTransitionFinished) child->onEnterTransitionDidFinish();
    }
    // Recomputes from this node downwards, so the new child takes on the inherited colour at once.
    if (_cascadeColorEnabled) updateCascadeColor();
    if (_cascadeOpacityEnabled) updateCascadeOpacity();
}

Node* Node::getChildByTag(int tag) const
{
    // Looks at direct children and returns the first match in the list's present order, so with
    // duplicate tags the answer may change after a sort.
    for (Node* child : _children) {
        if (child->_tag == tag) return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const
{
    const std::size_t hash = std::hash<std::string>()(name);
    for (Node* child : _children) {
        // Comparing hashes first avoids most string comparisons; the string test is still needed
        // because different names can share a hash.
        if (child->_hashOfName == hash && child->_name == name) return child;
    }
    return nullptr;
}

void Node::setParent(Node* parent)
{
    _parent = parent;
    markTransformDirty();
}

void Node::removeFromParentAndCleanup(bool cleanup)
{
    // The parent's list drops its reference, which may be the last one. Nothing may touch this
    // node after the call unless someone has retained it.
    if (_parent != nullptr) _parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup)
{
    if (_children.empty()) return;
    const ssize_t index = _children.getIndex(child);
    if (index != -1) detachChild(child, index, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup)
{
    // Removes one match per call; siblings with the same tag stay, and an unknown tag is ignored.
    Node* child = getChildByTag(tag);
    if (child != nullptr) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup)
{
    Node* child = getChildByName(name);
    if (child != nullptr) removeChild(child, cleanup);
}

void Node::unparentChild(Node* child, bool doCleanup)
{
    // Exit handlers run first, while the parent pointer is still set and the list still holds the
    // child, so they can look up the tree.
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // Without cleanup, actions and timers stay registered but paused by onExit, so the node can be
    // added again later and carry on.
    if (doCleanup) child->cleanup();
    child->setParent(nullptr);
}

void Node::detachChild(Node* child, ssize_t index, bool doCleanup)
{
    unparentChild(child, doCleanup);
    // Erased last: the list's reference may be all that keeps the child alive during the steps
    // above.
    _children.erase(index);
}

void Node::removeAllChildrenWithCleanup(bool cleanup)
{
    // Indexes: exiting code may touch the list.
    for (ssize_t i = 0; i < _children.size(); ++i) unparentChild(_children.at(i), cleanup);
    _children.clear();
}

void Node::enumerateChildren(const std::string& name, const std::function<bool(Node* node)>& callback) const
{
    // Calling an empty std::function would throw.
    if (!callback) return;
    const std::size_t length = name.length();
    std::string path = name;
    // The prefix needs something after it, so "//" by itself is not taken as a recursive search.
    const bool recursive = length > 2 && path.compare(0, 2, "//") == 0;
    if (recursive) path.erase(0, 2);
    if (length > 3 && path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0) {
        // A trailing "/.." becomes a leading level that matches alphanumeric names. For "item/.."
        // the path turns into "[[:alnum:]]+/item", which reports children named "item" one level
        // below this node's children. A parent called "my_box" would not match, because of the
        // underscore.
        path = "[[:alnum:]]+/" + path.substr(0, path.size() - 3);
    }
    std::vector<std::regex> patterns;
    if (!compileLevels(name, path, &patterns)) return;
    if (recursive) {
        enumerateRecursively(this, patterns, callback);
    } else {
        enumerateByPath(this, patterns, 0, callback);
    }
}

Scene* Node::getScene() const
{
    // A node without a parent gets null, even when it is itself a scene.
    if (_parent == nullptr) return nullptr;
    const Node* root = _parent;
    while (root->_parent != nullptr) root = root->_parent;
    // Null as well when the topmost node is not a scene, as with a subtree that has not been added
    // to one.
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

// ---- identity and user data ----

void Node::setName(const std::string& name)
{
    _name = name;
    // getChildByName rejects on the hash before it looks at the string, so name and hash have to
    // change together.
    _hashOfName = std::hash<std::string>()(name);
}

void Node::setUserObject(Ref* userObject)
{
    // Retain first, so setting the same object again cannot free it.
    retainIfAny(userObject);
    releaseIfAny(_userObject);
    _userObject = userObject;
}

void Node::setGLProgramState(GLProgramState* state)
{
    if (state == _glProgramState) return;
    releaseIfAny(_glProgramState);
    _glProgramState = state;
    if (_glProgramState == nullptr) return;
    _glProgramState->retain();
    // The state is told which node it serves; a null state has already returned above and leaves
    // the node without a program.
    _glProgramState->setNodeBinding(this);
}

void Node::setGLProgram(GLProgram* program)
{
    if (_glProgramState != nullptr && _glProgramState->getGLProgram() == program) return;
    releaseIfAny(_glProgramState);
    _glProgramState = GLProgramState::getOrCreateWithGLProgram(program);
    if (_glProgramState == nullptr) return;
    _glProgramState->retain();
    _glProgramState->setNodeBinding(this);
}

GLProgram* Node::getGLProgram() const
{
    // Null without a state; drawing code such as LayerColor::onDraw tests for that and skips its
    // draw.
    return _glProgramState != nullptr ? _glProgramState->getGLProgram() : nullptr;
}

// ---- life cycle ----

// Indexes rather than iterators below: entering and exiting code may add children.
void Node::onEnter()
{
    if (_onEnterCallback) _onEnterCallback();
    if (_componentContainer != nullptr && !_componentContainer->isEmpty()) _componentContainer->onEnter();
    // Cleared on each entry, so a child added before the transition ends is not told too early
    // that it has finished.
    _isTransitionFinished = false;
    for (ssize_t i = 0; i < _children.size(); ++i) _children.at(i)->onEnter();
    resume();
    // Set after the children's loop on purpose. A child added to this node while the loop runs is
    // not entered by adoptChild, as _running is still false, and the loop reaches it by index
    // instead. Setting it earlier would enter such a child twice.
    _running = true;
}

void Node::onEnterTransitionDidFinish()
{
    if (_onEnterTransitionDidFinishCallback) _onEnterTransitionDidFinishCallback();
    _isTransitionFinished = true;
    for (ssize_t i = 0; i < _children.size(); ++i) _children.at(i)->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart()
{
    if (_onExitTransitionDidStartCallback) _onExitTransitionDidStartCallback();
    for (ssize_t i = 0; i < _children.size(); ++i) _children.at(i)->onExitTransitionDidStart();
}

void Node::onExit()
{
    if (_onExitCallback) _onExitCallback();
    if (_componentContainer != nullptr && !_componentContainer->isEmpty()) _componentContainer->onExit();
    // Pausing and clearing _running come before the children exit, so a child added from exit code
    // is not entered.
    pause();
    _running = false;
    for (ssize_t i = 0; i < _children.size(); ++i) _children.at(i)->onExit();
}

void Node::cleanup()
{
    // Actions and timers are dropped for the whole subtree, while event listeners stay registered
    // until the node is destroyed or changes dispatcher.
    if (_actionManager != nullptr) _actionManager->removeAllActionsFromTarget(this);
    if (_scheduler != nullptr) _scheduler->unscheduleAllForTarget(this);
    for (ssize_t i = 0; i < _children.size(); ++i) _children.at(i)->cleanup();
}

void Node::resume()
{
    // Covers this node's own timers, actions and listeners; the children are resumed by their own
    // onEnter.
    if (_scheduler != nullptr) _scheduler->resumeTarget(this);
    if (_actionManager != nullptr) _actionManager->resumeTarget(this);
    if (_eventDispatcher != nullptr) _eventDispatcher->resumeEventListenersForTarget(this, false);
}

void Node::pause()
{
    if (_scheduler != nullptr) _scheduler->pauseTarget(this);
    if (_actionManager != nullptr) _actionManager->pauseTarget(this);
    if (_eventDispatcher != nullptr) _eventDispatcher->pauseEventListenersForTarget(this, false);
}

void Node::update(float delta)
{
    // Passes the frame time to the components. It needs the scheduled update that addComponent
    // asks for.
    if (_componentContainer != nullptr && !_componentContainer->isEmpty()) _componentContainer->visit(delta);
}

void Node::updateTransform()
{
    for (Node* child : _children) child->updateTransform();
}

// ---- services ----

void Node::setEventDispatcher(EventDispatcher* dispatcher)
{
    if (dispatcher == _eventDispatcher) return;
    // Listeners are not carried over to the new dispatcher: they are removed from the old one and
    // have to be registered again.
    if (_eventDispatcher != nullptr) _eventDispatcher->removeEventListenersForTarget(this, false);
    retainIfAny(dispatcher);
    releaseIfAny(_eventDispatcher);
    _eventDispatcher = dispatcher;
}

void Node::setScheduler(Scheduler* scheduler)
{
    if (scheduler == _scheduler) return;
    // Timers held by the old scheduler are dropped, not moved. The new scheduler is retained
    // before the old one is released.
    if (_scheduler != nullptr) _scheduler->unscheduleAllForTarget(this);
    retainIfAny(scheduler);
    releaseIfAny(_scheduler);
    _scheduler = scheduler;
}

void Node::setActionManager(ActionManager* actionManager)
{
    if (actionManager == _actionManager) return;
    // Running actions end here, since the new manager knows nothing of them.
    if (_actionManager != nullptr) _actionManager->removeAllActionsFromTarget(this);
    retainIfAny(actionManager);
    releaseIfAny(_actionManager);
    _actionManager = actionManager;
}

// ---- actions ----

Action* Node::runAction(Action* action)
{
    // The last argument adds the action paused while the node is not running; resume() in onEnter
    // then starts it. An action given to a node before it joins the scene therefore loses no time.
    if (_actionManager != nullptr) _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions()
{
    if (_actionManager != nullptr) _actionManager->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action)
{
    if (_actionManager != nullptr) _actionManager->removeAction(action);
}

void Node::stopActionByTag(int tag)
{
    if (_actionManager != nullptr) _actionManager->removeActionByTag(tag, this);
}

// ---- timers and per-frame updates ----

void Node::scheduleUpdateWithPriority(int priority)
{
    // As with runAction, a node outside a running scene gets its update paused until it enters.
    if (_scheduler != nullptr) _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::unscheduleUpdate()
{
    if (_scheduler != nullptr) _scheduler->unscheduleUpdate(this);
}

void Node::schedule(SEL_SCHEDULE selector)
{
    if (_scheduler != nullptr) _scheduler->schedule(selector, this, 0.0f, REPEAT_FOREVER, 0.0f, !_running);
}

void Node::unscheduleAllCallbacks()
{
    if (_scheduler != nullptr) _scheduler->unscheduleAllForTarget(this);
}

// ---- components ----

bool Node::addComponent(Component* component)
{
    // The container is made on first use, so nodes without components carry just a null pointer,
    // which the other methods test for.
    if (_componentContainer == nullptr) _componentContainer = new ComponentContainer(this);
    // Components are driven from update(), which would not be called without this.
    scheduleUpdate();
    return _componentContainer->add(component);
}

bool Node::removeComponent(const std::string& name)
{
    return _componentContainer != nullptr && _componentContainer->remove(name);
}

bool Node::removeComponent(Component* component)
{
    return _componentContainer != nullptr && _componentContainer->remove(component);
}

void Node::removeAllComponents()
{
    if (_componentContainer != nullptr) _componentContainer->removeAll();
}

Component* Node::getComponent(const std::string& name) const
{
    return _componentContainer != nullptr ? _componentContainer->get(name) : nullptr;
}

// ---- colour and opacity ----

void Node::setOpacity(std::uint8_t opacity)
{
    // The real value is the node's own setting and the displayed one is what gets drawn. The
    // cascade call then lowers the displayed value if the parent passes its opacity on.
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(std::uint8_t parentOpacity)
{
    // The fraction is cut off: 200 under a parent at 128 gives 100.39, stored as 100. A parent
    // value of 255 leaves the node's own value unchanged. Starting from the real value each time
    // keeps repeated updates from adding up.
    _displayedOpacity = static_cast<std::uint8_t>(_realOpacity * (parentOpacity / 255.0));
    // Lets a subclass rebuild what it derives from the value, such as LayerColor's corner colours,
    // before the children are updated.
    updateColor();
    if (!_cascadeOpacityEnabled) return;
    for (Node* child : _children) child->updateDisplayedOpacity(_displayedOpacity);
}

void Node::setCascadeOpacityEnabled(bool enabled)
{
    if (_cascadeOpacityEnabled == enabled) return;
    _cascadeOpacityEnabled = enabled;
    if (enabled) {
        updateCascadeOpacity();
    } else {
        disableCascadeOpacity();
    }
}

void Node::updateCascadeOpacity()
{
    std::uint8_t parentOpacity = 255;
    // One step up is enough, because the parent's displayed opacity already includes what it took
    // from its own ancestors.
    if (_parent != nullptr && _parent->isCascadeOpacityEnabled()) parentOpacity = _parent->getDisplayedOpacity();
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity()
{
    _displayedOpacity = _realOpacity;
    // 255 is the neutral factor, so the children go back to their own opacity and hand that on if
    // they cascade.
    for (Node* child : _children) child->updateDisplayedOpacity(255);
}

void Node::setColor(const RGBByteColor& color)
{
    // Works like setOpacity, channel by channel: the real colour is kept so that the displayed one
    // can be worked out again whenever the parent's changes.
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

void Node::updateDisplayedColor(const RGBByteColor& parentColor)
{
    // Each channel is scaled on its own, so a pure red parent leaves a child's red as it is and
    // takes its green and blue to 0.
    const auto channel = [](std::uint8_t real, std::uint8_t parent) {
        return static_cast<std::uint8_t>(real * (parent / 255.0));
    };
    _displayedColor.r = channel(_realColor.r, parentColor.r);
    _displayedColor.g = channel(_realColor.g, parentColor.g);
    _displayedColor.b = channel(_realColor.b, parentColor.b);
    updateColor();
    if (!_cascadeColorEnabled) return;
    for (Node* child : _children) child->updateDisplayedColor(_displayedColor);
}

void Node::setCascadeColorEnabled(bool enabled)
{
    if (_cascadeColorEnabled == enabled) return;
    _cascadeColorEnabled = enabled;
    if (enabled) {
        updateCascadeColor();
    } else {
        disableCascadeColor();
    }
}

void Node::updateCascadeColor()
{
    // White is the neutral factor, used at the root and below a parent that does not cascade its
    // colour.
    RGBByteColor parentColor = RGBByteColor::WHITE;
    if (_parent != nullptr && _parent->isCascadeColorEnabled()) parentColor = _parent->getDisplayedColor();
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor()
{
    for (Node* child : _children) child->updateDisplayedColor(RGBByteColor::WHITE);
}

void Node::setCameraMask(std::uint16_t mask, bool applyChildren)
{
    // The mask decides which cameras draw the node, see isVisitableByVisitingCamera. Passing it
    // down covers the children present now; one added later keeps its own mask.
    _cameraMask = mask;
    if (!applyChildren) return;
    for (Node* child : _children) child->setCameraMask(mask, true);
}

// ---- transform properties ----

void Node::markTransformDirty()
{
    // Three flags, because different readers clear them: the local matrix getter clears the first,
    // the inverse getter the second and a visit the third. With a single flag, reading a matrix
    // between frames would hide the change from the next visit.
    _transformDirty = _inverseDirty = _transformUpdated = true;
}

void Node::setScaleX(float scaleX)
{
    if (_scaleX == scaleX) return;
    _scaleX = scaleX;
    markTransformDirty();
}

void Node::setScaleY(float scaleY)
{
    if (_scaleY == scaleY) return;
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setScaleZ(float scaleZ)
{
    if (_scaleZ == scaleZ) return;
    _scaleZ = scaleZ;
    markTransformDirty();
}

void Node::setScale(float scale)
{
    // All three axes must already match for the call to be skipped, because the axes can also be
    // set one by one.
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale) return;
    _scaleX = _scaleY = _scaleZ = scale;
    markTransformDirty();
}

void Node::setScale(float scaleX, float scaleY)
{
    // The Z scale is left as it is, unlike in the one-argument form.
    if (_scaleX == scaleX && _scaleY == scaleY) return;
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setPosition(float x, float y)
{
    if (_position.x == x && _position.y == y) return;
    _position.x = x;
    _position.y = y;
    markTransformDirty();
    // An absolute position replaces the fractional one; with the flag left on, a later change of
    // the parent's size would overwrite it.
    _usingNormalizedPosition = false;
}

void Node::getPosition(float* x, float* y) const
{
    *x = _position.x;
    *y = _position.y;
}

void Node::setPositionNormalized(const Vec2& position)
{
    if (_normalizedPosition.equals(position)) return;
    _normalizedPosition = position;
    // The fraction is just stored here. processParentFlags turns it into a position during a
    // visit, when the parent's size is at hand.
    _usingNormalizedPosition = true;
    _normalizedPositionDirty = true;
    markTransformDirty();
}

void Node::setPositionZ(float positionZ)
{
    if (_positionZ == positionZ) return;
    markTransformDirty();
    _positionZ = positionZ;
}

void Node::setPosition3D(const Vec3& position)
{
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

Vec3 Node::getPosition3D() const
{
    return Vec3(_position.x, _position.y, _positionZ);
}

void Node::setSkewX(float skewX)
{
    if (_skewX == skewX) return;
    _skewX = skewX;
    markTransformDirty();
}

void Node::setSkewY(float skewY)
{
    if (_skewY == skewY) return;
    _skewY = skewY;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchorPoint)
{
    if (_anchorPoint.equals(anchorPoint)) return;
    _anchorPoint = anchorPoint;
    // The anchor is kept in points as well as in fractions: (0.5, 0.5) on a 200 by 100 node gives
    // (100, 50). setContentSize must recompute it, since it depends on both values.
    _anchorPointInPoints = Vec2(_contentSize.width * anchorPoint.x, _contentSize.height * anchorPoint.y);
    markTransformDirty();
}

void Node::setContentSize(const Size& contentSize)
{
    if (_contentSize.equals(contentSize)) return;
    _contentSize = contentSize;
    _anchorPointInPoints = Vec2(contentSize.width * _anchorPoint.x, contentSize.height * _anchorPoint.y);
    // The next visit passes this on as a flag, and children placed by fraction then work out their
    // positions again.
    _contentSizeDirty = true;
    markTransformDirty();
}

void Node::setVisible(bool visible)
{
    if (_visible == visible) return;
    _visible = visible;
    // A node that was hidden missed the visits that would have refreshed its model-view matrix.
    if (visible) markTransformDirty();
}

void Node::setRotation(float rotation)
{
    if (_rotationZX == rotation) return;
    // Both parts get the same angle, which lets updateRotationQuat put the Z rotation into the
    // quaternion.
    _rotationZX = _rotationZY = rotation;
    markTransformDirty();
    updateRotationQuat();
}

void Node::setRotationSkewX(float rotationX)
{
    if (_rotationZX == rotationX) return;
    // Turning one axis part alone usually leaves the two unequal, and the Z rotation then moves
    // from the quaternion into rebuildLocalTransform.
    _rotationZX = rotationX;
    markTransformDirty();
    updateRotationQuat();
}

void Node::setRotationSkewY(float rotationY)
{
    if (_rotationZY == rotationY) return;
    _rotationZY = rotationY;
    markTransformDirty();
    updateRotationQuat();
}

void Node::setRotation3D(const Vec3& rotation)
{
    if (_rotationX == rotation.x && _rotationY == rotation.y && _rotationZX == rotation.z) return;
    markTransformDirty();
    _rotationX = rotation.x;
    _rotationY = rotation.y;
    _rotationZX = _rotationZY = rotation.z;
    updateRotationQuat();
}

Vec3 Node::getRotation3D() const
{
    // With a split Z rotation, the third value is the X part alone.
    return Vec3(_rotationX, _rotationY, _rotationZX);
}

void Node::setRotationQuat(const Quaternion& quat)
{
    // The quaternion is kept exactly as given; the angles are derived from it for the getters and
    // are not used to build it again here.
    _rotationQuat = quat;
    updateRotation3D();
    markTransformDirty();
}

// The Z half angle is negated so that a positive rotation turns clockwise on screen. A split Z rotation
// stays out of the quaternion; the local transform applies it as a correction.
void Node::updateRotationQuat()
{
    const float halfX = _rotationX * 0.5f * kDegreesToRadians;
    const float halfY = _rotationY * 0.5f * kDegreesToRadians;
    // For a plain rotation of 90 the half angle is -45 degrees, which gives z = -0.707 and w =
    // 0.707.
    const float halfZ = _rotationZX == _rotationZY ? _rotationZX * 0.5f * -kDegreesToRadians : 0.0f;
    const float cx = std::cos(halfX), sx = std::sin(halfX);
    const float cy = std::cos(halfY), sy = std::sin(halfY);
    const float cz = std::cos(halfZ), sz = std::sin(halfZ);
    _rotationQuat.x = sx * cy * cz - cx * sy * sz;
    _rotationQuat.y = cx * sy * cz + sx * cy * sz;
    _rotationQuat.z = cx * cy * sz - sx * sy * cz;
    _rotationQuat.w = cx * cy * cz + sx * sy * sz;
}

void Node::updateRotation3D()
{
    const float x = _rotationQuat.x, y = _rotationQuat.y, z = _rotationQuat.z, w = _rotationQuat.w;
    _rotationX = std::atan2(2.0f * (y * z + x * w), 1.0f - 2.0f * (x * x + y * y)) * kRadiansToDegrees;
    // Rounding can push the sine slightly past 1, for example to 1.0000001, and asin would then
    // return NaN.
    const float sinY = std::max(-1.0f, std::min(1.0f, 2.0f * (y * w - x * z)));
    _rotationY = std::asin(sinY) * kRadiansToDegrees;
    // The minus sign undoes the negated Z angle of updateRotationQuat: z = -0.707 and w = 0.707
    // give 90 again.
    _rotationZX = _rotationZY = -std::atan2(2.0f * (x * y + z * w), 1.0f - 2.0f * (y * y + z * z)) * kRadiansToDegrees;
}

void Node::setIgnoreAnchorPointForPosition(bool ignore)
{
    if (_ignoreAnchorPoint == ignore) return;
    _ignoreAnchorPoint = ignore;
    markTransformDirty();
}

// ---- transforms ----

void Node::rebuildLocalTransform() const
{
    // Builds translation, rotation, scale, skew and the shift by the anchor, multiplied in that
    // order. A point thus meets them in reverse: it is moved so that the anchor is the origin,
    // then skewed, scaled, rotated and placed.
    float x = _position.x;
    float y = _position.y;
    const float z = _positionZ;
    if (_ignoreAnchorPoint) {
        // Cancels the anchor shift at the end, so the position names the lower-left corner. For a
        // 200 by 100 node at (0, 0) with a centred anchor, the translation is (100, 50) and the
        // later shift brings the corner back to (0, 0). At scale 2 the corner lands at (-100,
        // -50), so the node grows about its centre.
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }
    const bool needsSkew = _skewX != 0.0f || _skewY != 0.0f;

    Mat4 rotation;
    Mat4::createRotation(_rotationQuat, &rotation);
    if (_rotationZX != _rotationZY) {
        // The two parts turn the X and Y axes separately; the quaternion holds no Z part then.
        const float rx = -_rotationZX * kDegreesToRadians;
        const float ry = -_rotationZY * kDegreesToRadians;
        const float cx = std::cos(rx), sx = std::sin(rx);
        const float cy = std::cos(ry), sy = std::sin(ry);
        float* m = rotation.m;
        for (int column = 0; column < 3; ++column) {
            // Both old values are saved first, because each new entry needs the two of them.
            const float a = m[column * 4];
            const float b = m[column * 4 + 1];
            m[column * 4] = cy * a - sx * b;
            m[column * 4 + 1] = sy * a + cx * b;
        }
    }
    Mat4 translation;
    Mat4::createTranslation(x, y, z, &translation);
    Mat4::multiply(translation, rotation, &_transform);

    float* m = _transform.m;
    if (_scaleX != 1.0f) {
        // Scaling a column equals multiplying by a scale matrix on the right, at three products
        // instead of a full multiplication.
        m[0] *= _scaleX, m[1] *= _scaleX, m[2] *= _scaleX;
    }
    if (_scaleY != 1.0f) {
        m[4] *= _scaleY, m[5] *= _scaleY, m[6] *= _scaleY;
    }
    if (_scaleZ != 1.0f) {
        m[8] *= _scaleZ, m[9] *= _scaleZ, m[10] *= _scaleZ;
    }
    if (needsSkew) {
        Mat4 skew;
        // Just the two shear terms are set; the other entries come from Mat4's default
        // constructor. At a skew X of 45 degrees the tangent is 1, so a point moves right by its
        // own height.
        skew.m[1] = std::tan(_skewY * kDegreesToRadians);
        skew.m[4] = std::tan(_skewX * kDegreesToRadians);
        _transform.multiply(skew);
    }
    if (_anchorPointInPoints.x != 0.0f || _anchorPointInPoints.y != 0.0f) {
        const float ax = _anchorPointInPoints.x;
        const float ay = _anchorPointInPoints.y;
        // Multiplies by a translation of minus the anchor on the right. The columns already hold
        // rotation, scale and skew, so this step must stay last.
        m[12] += -ax * m[0] - ay * m[4];
        m[13] += -ax * m[1] - ay * m[5];
        m[14] += -ax * m[2] - ay * m[6];
    }
}

const Mat4& Node::getNodeToParentTransform() const
{
    if (_transformDirty) rebuildLocalTransform();
    if (_additionalTransform != nullptr) {
        // [1] keeps the plain transform so the extra one is applied once, inside the node's own space.
        if (_transformDirty) _additionalTransform[1] = _transform;
        // The product starts from the plain copy in [1], not from _transform. _transformUpdated
        // stays set until a visit clears it, so repeated calls before then would otherwise apply
        // the extra transform again and again.
        if (_transformUpdated) Mat4::multiply(_additionalTransform[1], _additionalTransform[0], &_transform);
    }
    // Cleared after the block above, which still has to know whether the matrix was rebuilt in
    // this call.
    _transformDirty = false;
    _additionalTransformDirty = false;
    return _transform;
}

AffineTransform Node::getNodeToParentAffineTransform() const
{
    AffineTransform result;
    GLToCGAffine(getNodeToParentTransform().m, &result);
    return result;
}

Mat4 Node::getNodeToParentTransform(Node* ancestor) const
{
    Mat4 result = getNodeToParentTransform();
    // Climbs to the ancestor without including its own transform. With null, or a node that is not
    // an ancestor, the climb goes on to the root.
    for (const Node* p = _parent; p != nullptr && p != ancestor; p = p->_parent) {
        Mat4::multiply(p->getNodeToParentTransform(), result, &result);
    }
    return result;
}

AffineTransform Node::getNodeToParentAffineTransform(Node* ancestor) const
{
    AffineTransform result = getNodeToParentAffineTransform();
    for (const Node* p = _parent; p != nullptr && p != ancestor; p = p->_parent) {
        // Here the child's transform is the first argument, the reverse of the Mat4::multiply
        // order in the matrix form above.
        result = AffineTransformConcat(result, p->getNodeToParentAffineTransform());
    }
    return result;
}

void Node::setNodeToParentTransform(const Mat4& transform)
{
    _transform = transform;
    // Clearing the flag keeps the next getter from rebuilding over the given matrix. It lasts
    // until a property setter marks the transform dirty again.
    _transformDirty = false;
    _transformUpdated = true;
    if (_additionalTransform != nullptr) _additionalTransform[1] = transform;
}

void Node::setAdditionalTransform(const Mat4* additionalTransform)
{
    if (additionalTransform == nullptr) {
        if (_additionalTransform != nullptr) {
            // Puts back the plain matrix saved in [1], so that taking the extra transform away
            // leaves no trace of it in _transform.
            _transform = _additionalTransform[1];
            delete[] _additionalTransform;
            _additionalTransform = nullptr;
        }
    } else {
        if (_additionalTransform == nullptr) {
            _additionalTransform = new Mat4[2];
            // On first use the present matrix is saved as the plain one; later calls replace just
            // the extra transform in [0].
            _additionalTransform[1] = _transform;
        }
        _additionalTransform[0] = *additionalTransform;
    }
    _transformUpdated = _additionalTransformDirty = _inverseDirty = true;
}

const Mat4& Node::getParentToNodeTransform() const
{
    if (_inverseDirty) {
        // Inverted on demand and kept, so repeated reads cost nothing until the flag is raised
        // again.
        _inverse = getNodeToParentTransform().getInversed();
        _inverseDirty = false;
    }
    return _inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const
{
    AffineTransform result;
    GLToCGAffine(getParentToNodeTransform().m, &result);
    return result;
}

Mat4 Node::getNodeToWorldTransform() const
{
    return getNodeToParentTransform(nullptr);
}

AffineTransform Node::getNodeToWorldAffineTransform() const
{
    return getNodeToParentAffineTransform(nullptr);
}

Mat4 Node::getWorldToNodeTransform() const
{
    // Worked out afresh on each call: an ancestor can move without marking this node, so a stored
    // result could be stale.
    return getNodeToWorldTransform().getInversed();
}

AffineTransform Node::getWorldToNodeAffineTransform() const
{
    return AffineTransformInvert(getNodeToWorldAffineTransform());
}

Mat4 Node::transform(const Mat4& parentTransform) const
{
    Mat4 result;
    Mat4::multiply(parentTransform, getNodeToParentTransform(), &result);
    return result;
}

namespace {

Vec2 applyToPoint(const Mat4& transform, const Vec2& point)
{
    Vec3 result;
    // A w of 1 makes the translation count; the point is taken to lie in the z = 0 plane.
    transform.transformVector(point.x, point.y, 0.0f, 1.0f, &result);
    return Vec2(result.x, result.y);
}

} // namespace

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const
{
    return applyToPoint(getWorldToNodeTransform(), worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const
{
    return applyToPoint(getNodeToWorldTransform(), nodePoint);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const
{
    // Measures from the anchor instead of the lower-left corner: with a centred anchor on a 200 by
    // 100 node, (100, 50) in node space becomes (0, 0).
    return convertToNodeSpace(worldPoint) - _anchorPointInPoints;
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const
{
    return convertToNodeSpace(touch->getLocation());
}

Rect Node::getBoundingBox() const
{
    const Rect rect(0.0f, 0.0f, _contentSize.width, _contentSize.height);
    // The result is in the parent's space and upright: a 200 by 100 node turned by 90 degrees
    // gives a box 100 wide and 200 high. Children that stick out are not included.
    return RectApplyAffineTransform(rect, getNodeToParentAffineTransform());
}

// ---- visit and draw ----

std::uint32_t Node::processParentFlags(const Mat4& parentTransform, std::uint32_t parentFlags)
{
    // A fractional position is worked out again when the parent's size changed, as told by its
    // flags, or when the fraction itself is new. (0.5, 0.25) in an 800 by 600 parent becomes (400,
    // 150).
    const bool wantsPosition = (parentFlags & FLAG_CONTENT_SIZE_DIRTY) != 0 || _normalizedPositionDirty;
    // Without a parent there is nothing to be a fraction of: the position waits until there is one.
    if (_usingNormalizedPosition && wantsPosition && _parent != nullptr) {
        const Size& parentSize = _parent->getContentSize();
        _position.x = _normalizedPosition.x * parentSize.width;
        _position.y = _normalizedPosition.y * parentSize.height;
        markTransformDirty();
        _normalizedPositionDirty = false;
    }
    // Returns with the node's own dirty flags still set, so that a camera which does see the node
    // finds them on its visit.
    if (!isVisitableByVisitingCamera()) return parentFlags;

    std::uint32_t flags = parentFlags;
    // The node's changes are added to those of the parent and handed down, so moving one node
    // makes its whole visited subtree refresh its matrices.
    if (_transformUpdated) flags |= FLAG_TRANSFORM_DIRTY;
    if (_contentSizeDirty) flags |= FLAG_CONTENT_SIZE_DIRTY;
    // With neither kind of change, the model-view matrix from the last visit is still right and
    // the multiplication is skipped.
    if ((flags & FLAGS_DIRTY_MASK) != 0) Mat4::multiply(parentTransform, getNodeToParentTransform(), &_modelViewTransform);
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

bool Node::isVisitableByVisitingCamera() const
{
    const Camera* camera = Camera::getVisitingCamera();
    // When no camera is visiting, nothing is filtered out; otherwise the camera's flag must share
    // a bit with the node's mask.
    return camera == nullptr || (camera->getCameraFlag() & _cameraMask) != 0;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags)
{
    // Hides the whole subtree, as the children are reached from here.
    if (!_visible) return;
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(MatrixStackType::MODELVIEW);
    // Keeps the director's matrix stack in step with the tree for code that reads it, such as
    // visit() without arguments. The push and the pop at the end must stay paired.
    _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);

    const bool visibleByCamera = isVisitableByVisitingCamera();
    ssize_t i = 0;
    if (!_children.empty()) {
        sortAllChildren();
        // After sorting, the negative orders come first, so one index can serve both loops.
        // Children at -1, 0 and 2 are visited as -1, then this node draws, then 0 and 2.
        for (; i < _children.size() && _children.at(i)->_localZOrder < 0; ++i) {
            _children.at(i)->visit(renderer, _modelViewTransform, flags);
        }
    }
    // The camera test covers this node's own drawing alone; its children are visited regardless,
    // since they have masks of their own.
    if (visibleByCamera) draw(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);

    _director->popMatrix(MatrixStackType::MODELVIEW);
}

void Node::visit()
{
    // A copy: the visit pushes onto the stack the reference would point into.
    const Mat4 parentTransform = _director->getMatrix(MatrixStackType::MODELVIEW);
    // The flag forces the model-view matrix to be worked out, because the stack's matrix may
    // differ from the one used last time.
    visit(_director->getRenderer(), parentTransform, FLAG_TRANSFORM_DIRTY);
}

void Node::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, std::uint32_t /*flags*/)
{
}

void Node::draw()
{
    // Uses the matrix from the last visit, so it reflects changes made since then only after
    // another visit.
    draw(_director->getRenderer(), _modelViewTransform, FLAG_TRANSFORM_DIRTY);
}

bool isScreenPointInRect(const Vec2& point, const Camera* camera, const Mat4& worldToLocal, const Rect& rect,
                         Vec3* hitPoint)
{
    if (camera == nullptr || rect.size.width <= 0.0f || rect.size.height <= 0.0f) return false;
    Camera* ray = const_cast<Camera*>(camera);
    // The screen point becomes a ray: it is unprojected at depths -1 and 1, and both ends are then
    // moved into the rectangle's own space, where the rectangle lies in the z = 0 plane.
    Vec3 nearPoint = ray->unprojectGL(Vec3(point.x, point.y, -1.0f));
    Vec3 farPoint = ray->unprojectGL(Vec3(point.x, point.y, 1.0f));
    worldToLocal.transformVector(nearPoint.x, nearPoint.y, nearPoint.z, 1.0f, &nearPoint);
    worldToLocal.transformVector(farPoint.x, farPoint.y, farPoint.z, 1.0f, &farPoint);

    const Vec3 direction = farPoint - nearPoint;
    const Vec3 a(rect.origin.x, rect.origin.y, 0.0f);
    const Vec3 b = Vec3(rect.origin.x + rect.size.width, rect.origin.y, 0.0f) - a;
    const Vec3 c = Vec3(rect.origin.x, rect.origin.y + rect.size.height, 0.0f) - a;
    Vec3 normal;
    // The two edges give a normal along z with the length width times height. The size test at the
    // top is what keeps it from being zero.
    Vec3::cross(b, c, &normal);
    const float facing = normal.dot(direction);
    // The ray runs parallel to the rectangle's plane, so there is no single point to report, and
    // the division below would be by zero.
    if (facing == 0.0f) return false;
    // The fraction of the way from near to far at which the ray meets the plane. With the near end
    // at z = 10 and the far end at z = -10, it is 0.5.
    const float t = (normal.dot(a) - normal.dot(nearPoint)) / facing;
    const Vec3 hit = nearPoint + direction * t;
    // Written even when the point lies outside the rectangle, but left untouched by the early
    // returns above.
    if (hitPoint != nullptr) *hitPoint = hit;
    return rect.containsPoint(Vec2(hit.x, hit.y));
}

} // namespace engine
