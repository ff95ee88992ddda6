/*
 * Gives a node a second, separate list of children that is drawn and notified along with the
 * ordinary ones. Adding and reordering only mark the list as dirty; visit sorts it when needed and
 * then weaves both lists around the node's own drawing. The overrides further down call Node's
 * version first and then pass the same event or setting on to the protected list.
 */
#include "engine/scene/ProtectedNode.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"

#include <algorithm>

namespace engine {

namespace {

// The sort key Node uses for its children: local z in the high 32 bits, arrival in the low. Node keeps the
// arrival number protected; a pointer to member formed through this class may read it on any node.
struct ArrivalAccess : ProtectedNode {
    static std::uint32_t arrivalOf(const Node* node) { return node->*(&ArrivalAccess::_orderOfArrival); }
};

std::int64_t sortKey(const Node* node)
{
    // Multiplied rather than shifted, since z may be negative. The arrival number stays below 2^32
    // and so only breaks ties: z 1 with arrival 5 gives 4294967301, and z -1 with arrival 5 gives
    // -4294967291, still below any key for z 0.
    constexpr std::int64_t kArrivalRange = std::int64_t(1) << 32;
    return static_cast<std::int64_t>(node->getLocalZOrder()) * kArrivalRange +
           static_cast<std::int64_t>(ArrivalAccess::arrivalOf(node));
}

} // namespace

ProtectedNode::~ProtectedNode()
{
    // Done here, while this object is still a ProtectedNode and its list exists; by the time
    // Node's destructor runs, both are gone.
    removeAllProtectedChildrenWithCleanup(true);
}

// ---- protected children ----

void ProtectedNode::addProtectedChild(Node* child)
{
    // A null child is passed on with placeholder values, so that the check and the log message
    // stay in the last overload.
    addProtectedChild(child, child != nullptr ? child->getLocalZOrder() : 0);
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder)
{
    addProtectedChild(child, localZOrder, child != nullptr ? child->getTag() : -1);
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag)
{
    if (child == nullptr) {
        log("ProtectedNode::addProtectedChild: the child is null; not added");
        return;
    }
    // A node in two lists would keep a parent pointer to only one of them.
    if (child->getParent() != nullptr) {
        log("ProtectedNode::addProtectedChild: the child already has a parent; remove it first. Not added");
        return;
    }
    if (_protectedChildren.empty()) _protectedChildren.reserve(4);
    _reorderProtectedChildDirty = true;
    _protectedChildren.pushBack(child);
    child->setLocalZOrder(localZOrder);
    child->setTag(tag);
    // The child takes over this node's global z, replacing its own; setGlobalZOrder keeps the two
    // equal later.
    child->setGlobalZOrder(_globalZOrder);
    adoptChild(child);
}

Node* ProtectedNode::getProtectedChildByTag(int tag)
{
    // The list is searched in its current order, so among children sharing a tag the first one
    // there wins.
    for (Node* child : _protectedChildren) {
        if (child->getTag() == tag) return child;
    }
    return nullptr;
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup)
{
    if (_protectedChildren.empty()) return;
    const ssize_t index = _protectedChildren.getIndex(child);
    // Not one of the protected children, perhaps an ordinary child: left untouched.
    if (index == -1) return;
    // Detached while the list still holds it; erasing first could drop the last reference to a
    // child that is still in use here.
    unparentChild(child, cleanup);
    _protectedChildren.erase(index);
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup)
{
    Node* child = getProtectedChildByTag(tag);
    if (child != nullptr) removeProtectedChild(child, cleanup);
}

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup)
{
    // Indexes: exiting code may touch the list.
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i) unparentChild(_protectedChildren.at(i), cleanup);
    _protectedChildren.clear();
}

void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder)
{
    if (child == nullptr) return;
    _reorderProtectedChildDirty = true;
    // Renewing the arrival number places the child after siblings with the same z, even when its z
    // does not change.
    child->updateOrderOfArrival();
    child->setLocalZOrder(localZOrder);
}

void ProtectedNode::sortAllProtectedChildren()
{
    if (!_reorderProtectedChildDirty) return;
    // std::sort does not keep equal elements in order; the arrival number in the key is what
    // settles the order of children with the same z.
    std::sort(_protectedChildren.begin(), _protectedChildren.end(),
              [](const Node* a, const Node* b) { return sortKey(a) < sortKey(b); });
    _reorderProtectedChildDirty = false;
}

// ---- visit ----

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags)
{
    // Hides both lists too, and returns before the matrix push so that push and pop stay paired.
    if (!_visible) return;
    // parentTransform is used only here, so this has to come before _modelViewTransform is read.
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(MatrixStackType::MODELVIEW);
    _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);

    sortAllChildren();
    sortAllProtectedChildren();
    ssize_t i = 0;
    // Stops at the first child whose z is not negative, which is right only because the lists were
    // just sorted. i and j keep their places for the loops after draw. Children at -1 and 2 with
    // protected ones at -1 and 0 give: child -1, protected -1, this node, protected 0, child 2.
    for (; i < _children.size() && _children.at(i)->getLocalZOrder() < 0; ++i) {
        _children.at(i)->visit(renderer, _modelViewTransform, flags);
    }
    ssize_t j = 0;
    for (; j < _protectedChildren.size() && _protectedChildren.at(j)->getLocalZOrder() < 0; ++j) {
        _protectedChildren.at(j)->visit(renderer, _modelViewTransform, flags);
    }
    // The camera test covers only this node's own drawing; the children are visited either way.
    if (isVisitableByVisitingCamera()) draw(renderer, _modelViewTransform, flags);
    for (; j < _protectedChildren.size(); ++j) _protectedChildren.at(j)->visit(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);

    _director->popMatrix(MatrixStackType::MODELVIEW);
}

// ---- life cycle ----

// Indexes rather than iterators below: entering and exiting code may add protected children.
void ProtectedNode::onEnter()
{
    Node::onEnter();
    // The size is read again on each round, so a child appended meanwhile is reached as well.
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i) _protectedChildren.at(i)->onEnter();
}

void ProtectedNode::onEnterTransitionDidFinish()
{
    Node::onEnterTransitionDidFinish();
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i) _protectedChildren.at(i)->onEnterTransitionDidFinish();
}

void ProtectedNode::onExitTransitionDidStart()
{
    Node::onExitTransitionDidStart();
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i) _protectedChildren.at(i)->onExitTransitionDidStart();
}

void ProtectedNode::onExit()
{
    Node::onExit();
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i) _protectedChildren.at(i)->onExit();
}

void ProtectedNode::cleanup()
{
    Node::cleanup();
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i) _protectedChildren.at(i)->cleanup();
}

// ---- colour, opacity, cameras and global z ----

void ProtectedNode::updateDisplayedOpacity(std::uint8_t parentOpacity)
{
    // Comes first because the loop hands on _displayedOpacity, which this call brings up to date.
    Node::updateDisplayedOpacity(parentOpacity);
    // Protected children take the opacity whether or not it cascades to the others.
    for (Node* child : _protectedChildren) child->updateDisplayedOpacity(_displayedOpacity);
}

void ProtectedNode::updateDisplayedColor(const RGBByteColor& parentColor)
{
    Node::updateDisplayedColor(parentColor);
    // Protected children take the colour whether or not it cascades to the others.
    for (Node* child : _protectedChildren) child->updateDisplayedColor(_displayedColor);
}

void ProtectedNode::disableCascadeOpacity()
{
    // Drops the parent's share from this node's own opacity. The children are then given 255, as
    // if their parent were fully opaque.
    _displayedOpacity = _realOpacity;
    for (Node* child : _children) child->updateDisplayedOpacity(255);
    for (Node* child : _protectedChildren) child->updateDisplayedOpacity(255);
}

void ProtectedNode::disableCascadeColor()
{
    // White is the neutral parent colour, so each child shows its own colour again.
    for (Node* child : _children) child->updateDisplayedColor(RGBByteColor::WHITE);
    for (Node* child : _protectedChildren) child->updateDisplayedColor(RGBByteColor::WHITE);
}

void ProtectedNode::setCameraMask(std::uint16_t mask, bool applyChildren)
{
    Node::setCameraMask(mask, applyChildren);
    // Without applyChildren the mask stays on this node, and the protected children keep theirs.
    if (!applyChildren) return;
    for (Node* child : _protectedChildren) child->setCameraMask(mask, true);
}

void ProtectedNode::setGlobalZOrder(float globalZOrder)
{
    Node::setGlobalZOrder(globalZOrder);
    for (Node* child : _protectedChildren) child->setGlobalZOrder(globalZOrder);
}

} // namespace engine
