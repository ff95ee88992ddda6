// engine::ProtectedNode: a node with a second, protected child list for a kind's own internal nodes.
#pragma once

#include "engine/scene/Node.h"

namespace engine {

class ProtectedNode : public Node {
public:
    ENGINE_CREATE_FUNC(ProtectedNode)

    // Removes (with cleanup) every protected child.
    ~ProtectedNode() override;

    // With the child's own local z order and tag.
    virtual void addProtectedChild(Node* child);
    // With the child's own tag.
    virtual void addProtectedChild(Node* child, int localZOrder);
    // Protected children take this node's global z order. A null child, or one with a parent, is refused.
    virtual void addProtectedChild(Node* child, int localZOrder, int tag);
    // The first protected child in list order with the tag; null when none.
    virtual Node* getProtectedChildByTag(int tag);
    // A node that is not a protected child is ignored.
    virtual void removeProtectedChild(Node* child, bool cleanup = true);
    virtual void removeProtectedChildByTag(int tag, bool cleanup = true);
    virtual void removeAllProtectedChildren() { removeAllProtectedChildrenWithCleanup(true); }
    virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);
    // Moves the child behind its protected siblings of equal z at the next sort.
    virtual void reorderProtectedChild(Node* child, int localZOrder);
    // Sorts by local z then arrival when marked unsorted; unlike sortAllChildren, leaves listeners alone.
    virtual void sortAllProtectedChildren();

    // In ascending local z, then arrival, once sortAllProtectedChildren has run.
    const Vector<Node*>& getProtectedChildren() const { return _protectedChildren; }

    // Draws negative normal, negative protected, this node, other protected, other normal children.
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    using Node::visit;

    // Each runs Node's operation, then forwards to the protected children in list order.
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;

    // Protected children always take the displayed opacity and colour, cascading or not.
    void updateDisplayedOpacity(std::uint8_t parentOpacity) override;
    void updateDisplayedColor(const RGBByteColor& parentColor) override;
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;
    void setCameraMask(std::uint16_t mask, bool applyChildren = true) override;
    void setGlobalZOrder(float globalZOrder) override;

protected:
    ProtectedNode() = default;

    Vector<Node*> _protectedChildren;
    bool _reorderProtectedChildDirty = false;
};

} // namespace engine
