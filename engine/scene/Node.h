// engine::Node: the scene-graph node: a tree of ordered children with a transform, colour and life cycle.
#pragma once

#include "engine/foundation/AffineTransform.h"
#include "engine/foundation/Color.h"
#include "engine/foundation/Geometry.h"
#include "engine/foundation/Mat4.h"
#include "engine/foundation/Quaternion.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/Scheduler.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vec3.h"
#include "engine/foundation/Vector.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

class Action;
class ActionManager;
class Camera;
class Component;
class ComponentContainer;
class Director;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class Renderer;
class Scene;
class Scheduler;
class Touch;

class Node : public Ref {
public:
    // Visit flags handed from parent to child.
    enum {
        FLAG_TRANSFORM_DIRTY = 1 << 0,
        FLAG_CONTENT_SIZE_DIRTY = 1 << 1,
        FLAGS_DIRTY_MASK = FLAG_TRANSFORM_DIRTY | FLAG_CONTENT_SIZE_DIRTY,
    };

    // A plain, autoreleased node; null when its initialisation fails.
    ENGINE_CREATE_FUNC(Node)

    // Releases the services after taking this node's listeners and timers off them.
    ~Node() override;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // "<Node | Tag = %d" (no closing bracket).
    virtual std::string getDescription() const;

    // Drawing order among siblings; a change re-sorts the parent's children and the listener order.
    virtual void setLocalZOrder(int localZOrder);
    virtual void setZOrder(int localZOrder) { setLocalZOrder(localZOrder); }
    // Stores the value without any reordering.
    virtual void storeLocalZOrder(int localZOrder) { _localZOrder = localZOrder; }
    virtual int getLocalZOrder() const { return _localZOrder; }
    virtual int getZOrder() const { return getLocalZOrder(); }
    // Drawing order across the whole scene; a change re-sorts the listener order.
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }

    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return _scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return _scaleY; }
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const { return _scaleZ; }
    // One factor for x, y and z.
    virtual void setScale(float scale);
    // The x factor.
    virtual float getScale() const { return _scaleX; }
    // z is left alone.
    virtual void setScale(float scaleX, float scaleY);

    virtual void setPosition(const Vec2& position) { setPosition(position.x, position.y); }
    // A fraction of the parent's content size, turned into a position at the next visit.
    virtual void setPositionNormalized(const Vec2& position);
    virtual void setNormalizedPosition(const Vec2& position) { setPositionNormalized(position); }
    virtual const Vec2& getPosition() const { return _position; }
    virtual const Vec2& getPositionNormalized() const { return _normalizedPosition; }
    virtual const Vec2& getNormalizedPosition() const { return getPositionNormalized(); }
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x) { setPosition(x, _position.y); }
    virtual float getPositionX() const { return _position.x; }
    virtual void setPositionY(float y) { setPosition(_position.x, y); }
    virtual float getPositionY() const { return _position.y; }
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const;
    virtual void setPositionZ(float positionZ);
    virtual void setVertexZ(float vertexZ) { setPositionZ(vertexZ); }
    virtual float getPositionZ() const { return _positionZ; }
    virtual float getVertexZ() const { return getPositionZ(); }

    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return _skewX; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return _skewY; }

    // A fraction of the content size; (0, 0) is the bottom left corner.
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }

    // Hidden nodes and their subtrees are not visited; showing a node marks its transform.
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    // Degrees; positive turns clockwise on screen. Sets both parts of the Z rotation.
    virtual void setRotation(float rotation);
    virtual float getRotation() const { return _rotationZX; }
    // (x, y, z) degrees; z sets both parts of the Z rotation.
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const;
    // Stored as given; the Euler angles follow from it.
    virtual void setRotationQuat(const Quaternion& quat);
    virtual Quaternion getRotationQuat() const { return _rotationQuat; }
    // The first part of the Z rotation alone (turns the X axis).
    virtual void setRotationSkewX(float rotationX);
    virtual void setRotationX(float rotationX) { setRotationSkewX(rotationX); }
    virtual float getRotationSkewX() const { return _rotationZX; }
    virtual float getRotationX() const { return getRotationSkewX(); }
    // The second part of the Z rotation alone (turns the Y axis).
    virtual void setRotationSkewY(float rotationY);
    virtual void setRotationY(float rotationY) { setRotationSkewY(rotationY); }
    virtual float getRotationSkewY() const { return _rotationZY; }
    virtual float getRotationY() const { return getRotationSkewY(); }

    // The anchor point is not subtracted when placing the node.
    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    virtual void ignoreAnchorPointForPosition(bool ignore) { setIgnoreAnchorPointForPosition(ignore); }
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPoint; }

    // Adds with the child's own local z order. A null child, or one that already has a parent, is refused.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    // Also sets the child's tag.
    virtual void addChild(Node* child, int localZOrder, int tag);
    // Also sets the child's name.
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    // First child in list order with that tag (-1 finds the first untagged child); null when none.
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    // Calls back the children whose names match the path until the callback returns true. The path holds
    // one whole-name regular expression per level, separated by "/"; a leading "//" searches at every depth,
    // a trailing "/.." first steps through any child with an alphanumeric name. An invalid pattern logs a
    // line and matches nothing.
    virtual void enumerateChildren(const std::string& name, const std::function<bool(Node* node)>& callback) const;
    // In ascending local z, then arrival, once sortAllChildren has run.
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual ssize_t getChildrenCount() const { return _children.size(); }
    // Stores the plain back pointer and marks the transform.
    virtual void setParent(Node* parent);
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }

    virtual void removeFromParent() { removeFromParentAndCleanup(true); }
    virtual void removeFromParentAndCleanup(bool cleanup);
    // A node that is not a child is ignored.
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    // Moves the child behind its siblings of equal z at the next sort.
    virtual void reorderChild(Node* child, int localZOrder);
    // Sorts the children when they are marked unsorted, then marks the listener order dirty.
    virtual void sortAllChildren();

    virtual int getTag() const { return _tag; }
    virtual void setTag(int tag) { _tag = tag; }
    virtual const std::string& getName() const { return _name; }
    virtual void setName(const std::string& name);
    // Never freed by the node.
    virtual void* getUserData() { return _userData; }
    virtual const void* getUserData() const { return _userData; }
    virtual void setUserData(void* userData) { _userData = userData; }
    // Retained.
    virtual Ref* getUserObject() { return _userObject; }
    virtual const Ref* getUserObject() const { return _userObject; }
    virtual void setUserObject(Ref* userObject);

    // Takes the program's shared state; nothing when the current state already uses it.
    virtual void setGLProgram(GLProgram* program);
    // Retains the state and binds it to this node.
    virtual void setGLProgramState(GLProgramState* state);

    // True between onEnter and onExit.
    virtual bool isRunning() const { return _running; }
    // Children enter first, then this node resumes and starts running.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    // This node pauses and stops running, then the children exit.
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    // Drops this subtree's timers (actions join with the action system); listeners stay.
    virtual void cleanup();

    // Queues this node's render commands; nothing in the base.
    virtual void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags);
    // With the director's renderer and this node's model-view matrix.
    virtual void draw();
    // Computes the model-view matrix, then draws the negative-z children, this node and the rest.
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags);
    // With the director's renderer and model-view top.
    virtual void visit();

    // The root of this tree when it is a scene; null without a parent (a scene itself included).
    virtual Scene* getScene() const;

    // The rectangle of the content in the parent's space.
    virtual Rect getBoundingBox() const;
    virtual Rect boundingBox() const { return getBoundingBox(); }

    // Swaps dispatchers, taking this node's listeners off the old one.
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    // Swaps action managers; the node's actions on the old one are dropped, not moved.
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return _actionManager; }
    virtual const ActionManager* getActionManager() const { return _actionManager; }
    // Files the action with this node as target, paused until the node runs; returns the action.
    virtual Action* runAction(Action* action);
    // Swaps schedulers; the node's timers on the old one are dropped, not moved.
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return _scheduler; }
    virtual const Scheduler* getScheduler() const { return _scheduler; }

    // Resume and pause this node's timers and listeners (not its children's).
    virtual void resume();
    virtual void pause();
    // The per-frame hook; the base updates the components.
    virtual void update(float delta);
    // Forwards to every child; batched kinds write their vertices here.
    virtual void updateTransform();

    // Node to parent, rebuilt when dirty.
    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    // Node to the given ancestor's space (the whole chain to the root for null).
    virtual Mat4 getNodeToParentTransform(Node* ancestor) const;
    virtual AffineTransform getNodeToParentAffineTransform(Node* ancestor) const;
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual AffineTransform nodeToParentTransform() const { return getNodeToParentAffineTransform(); }
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform parentToNodeTransform() const { return getParentToNodeAffineTransform(); }
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform nodeToWorldTransform() const { return getNodeToWorldAffineTransform(); }
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform worldToNodeTransform() const { return getWorldToNodeAffineTransform(); }

    // Creates the container on first use and schedules the per-frame update (which updates the components)
    // either way; false when the component is null or its name is taken.
    virtual bool addComponent(Component* component);
    // False without a component of that name.
    virtual bool removeComponent(const std::string& name);
    // By the component's name.
    virtual bool removeComponent(Component* component);
    // Also unschedules the per-frame update when there were components.
    virtual void removeAllComponents();
    // Null without a component of that name.
    Component* getComponent(const std::string& name) const;

    // Remove this node's actions from its action manager.
    void stopAllActions();
    void stopAction(Action* action);
    // The first of this node's actions with the tag.
    void stopActionByTag(int tag);

    // The per-frame update(seconds) at priority 0; lower priorities run first. Paused until the node runs.
    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    // A member function called every frame, forever, with the frame time; paused until the node runs.
    void schedule(SEL_SCHEDULE selector);
    // Every timer and the per-frame update of this node.
    void unscheduleAllCallbacks();

    virtual std::uint8_t getOpacity() const { return _realOpacity; }
    virtual std::uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setOpacity(std::uint8_t opacity);
    // displayed = real x parentOpacity / 255, then down the tree when cascading.
    virtual void updateDisplayedOpacity(std::uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setCascadeOpacityEnabled(bool enabled);
    virtual const RGBByteColor& getColor() const { return _realColor; }
    virtual const RGBByteColor& getDisplayedColor() const { return _displayedColor; }
    virtual void setColor(const RGBByteColor& color);
    virtual void updateDisplayedColor(const RGBByteColor& parentColor);
    virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void setCascadeColorEnabled(bool enabled);
    virtual void setOpacityModifyRGB(bool /*value*/) {}
    virtual bool isOpacityModifyRGB() const { return false; }

    // The cameras whose flag shares a bit with the mask see this node.
    virtual void setCameraMask(std::uint16_t mask, bool applyChildren = true);
    std::uint16_t getCameraMask() const { return _cameraMask; }

    virtual bool init() { return true; }

    // Recompute this node's displayed values from its parent and push them down.
    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    // Runs whenever the displayed colour or opacity is recomputed; vertex kinds copy them here.
    virtual void updateColor() {}

    // Computes the position from a normalized one and the model-view matrix; returns the children's flags.
    std::uint32_t processParentFlags(const Mat4& parentTransform, std::uint32_t parentFlags);
    // True without a visiting camera, or when its flag shares a bit with this node's mask.
    bool isVisitableByVisitingCamera() const;
    // parentTransform x the local transform.
    Mat4 transform(const Mat4& parentTransform) const;

    // An extra transform applied inside the node's own space; null removes it.
    void setAdditionalTransform(const Mat4* additionalTransform);
    void setAdditionalTransform(const Mat4& additionalTransform) { setAdditionalTransform(&additionalTransform); }

    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // Relative to the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertTouchToNodeSpace(const Touch* touch) const;

    // The parent's model-view times the local transform, as of the last visit.
    const Mat4& getModelViewTransform() const { return _modelViewTransform; }
    // The local transform changed since the last visit.
    bool isTransformUpdated() const { return _transformUpdated; }

    void setOnEnterCallback(const std::function<void()>& callback) { _onEnterCallback = callback; }
    const std::function<void()>& getOnEnterCallback() const { return _onEnterCallback; }
    void setOnExitCallback(const std::function<void()>& callback) { _onExitCallback = callback; }
    const std::function<void()>& getOnExitCallback() const { return _onExitCallback; }
    void setOnEnterTransitionDidFinishCallback(const std::function<void()>& callback)
    {
        _onEnterTransitionDidFinishCallback = callback;
    }
    const std::function<void()>& getOnEnterTransitionDidFinishCallback() const
    {
        return _onEnterTransitionDidFinishCallback;
    }
    void setOnExitTransitionDidStartCallback(const std::function<void()>& callback)
    {
        _onExitTransitionDidStartCallback = callback;
    }
    const std::function<void()>& getOnExitTransitionDidStartCallback() const
    {
        return _onExitTransitionDidStartCallback;
    }

    // Takes the next process-wide arrival number.
    void updateOrderOfArrival();
    GLProgram* getGLProgram() const;
    GLProgramState* getGLProgramState() const { return _glProgramState; }

protected:
    // Caches the director and retains its scheduler and event dispatcher.
    Node();

    // The body shared by the addChild forms.
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    // For a child just stored in one of this node's lists: parent set, arrival order taken, entered when this
    // node runs, then this node's cascaded colour and opacity passed on.
    void adoptChild(Node* child);
    // Exit notifications when running, cleanup when asked, parent cleared; the caller erases the list entry.
    void unparentChild(Node* child, bool doCleanup);
    // Exit notifications, cleanup, parent cleared, then the entry is erased (releasing the child).
    void detachChild(Node* child, ssize_t index, bool doCleanup);
    // Quaternion from the Euler angles, and back.
    void updateRotationQuat();
    void updateRotation3D();
    // Sets transformDirty, inverseDirty and transformUpdated.
    void markTransformDirty();

    // Degrees; the Z rotation is split in two parts, equal unless set apart by the skew setters.
    float _rotationX = 0.0f;
    float _rotationY = 0.0f;
    float _rotationZX = 0.0f;
    float _rotationZY = 0.0f;
    Quaternion _rotationQuat;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _scaleZ = 1.0f;
    Vec2 _position;
    float _positionZ = 0.0f;
    Vec2 _normalizedPosition;
    bool _usingNormalizedPosition = false;
    bool _normalizedPositionDirty = false;
    float _skewX = 0.0f;
    float _skewY = 0.0f;
    Vec2 _anchorPointInPoints;
    Vec2 _anchorPoint;
    Size _contentSize;
    bool _contentSizeDirty = true;
    Mat4 _modelViewTransform;
    // The caches below are rebuilt lazily by const queries.
    mutable Mat4 _transform;
    mutable bool _transformDirty = true;
    mutable Mat4 _inverse;
    mutable bool _inverseDirty = true;
    // [0] the extra transform, [1] the plain local transform saved beside it; owned.
    mutable Mat4* _additionalTransform = nullptr;
    mutable bool _additionalTransformDirty = false;
    bool _transformUpdated = true;
    // Read together with _localZOrder as one sort key: z in the high 32 bits, arrival in the low.
    std::uint32_t _orderOfArrival = 0;
    std::int32_t _localZOrder = 0;
    float _globalZOrder = 0.0f;
    Vector<Node*> _children;
    Node* _parent = nullptr;
    Director* _director = nullptr;
    int _tag = -1;
    std::string _name;
    std::size_t _hashOfName = 0;
    void* _userData = nullptr;
    Ref* _userObject = nullptr;
    GLProgramState* _glProgramState = nullptr;
    Scheduler* _scheduler = nullptr;
    // The director's, retained; null while the director has none.
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    bool _running = false;
    bool _visible = true;
    bool _ignoreAnchorPoint = false;
    bool _reorderChildDirty = false;
    bool _isTransitionFinished = false;
    // Created on the first component; owned.
    ComponentContainer* _componentContainer = nullptr;
    std::uint8_t _displayedOpacity = 255;
    std::uint8_t _realOpacity = 255;
    RGBByteColor _displayedColor = RGBByteColor(255, 255, 255);
    RGBByteColor _realColor = RGBByteColor(255, 255, 255);
    bool _cascadeColorEnabled = false;
    bool _cascadeOpacityEnabled = false;
    std::uint16_t _cameraMask = 1;
    std::function<void()> _onEnterCallback;
    std::function<void()> _onExitCallback;
    std::function<void()> _onEnterTransitionDidFinishCallback;
    std::function<void()> _onExitTransitionDidStartCallback;

    static std::uint32_t s_globalOrderOfArrival;

private:
    // Sort key: local z in the high 32 bits, arrival in the low 32 bits.
    std::int64_t localZOrderAndArrival() const;
    // Rebuilds _transform from the node's properties.
    void rebuildLocalTransform() const;
};

// Whether the ray through a screen point (camera's GL window coordinates) hits the rectangle in the space
// that worldToLocal maps to; the hit point is written when given.
bool isScreenPointInRect(const Vec2& point, const Camera* camera, const Mat4& worldToLocal, const Rect& rect,
                         Vec3* hitPoint);

} // namespace engine
