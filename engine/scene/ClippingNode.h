// engine::ClippingNode: draws its children only where a stencil node, drawn into the stencil buffer alone,
// leaves its shape.
#pragma once

#include "engine/foundation/Mat4.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/scene/Node.h"

#include <cstdint>

namespace engine {

class GLProgram;
class StencilStateManager;

class ClippingNode : public Node {
public:
    // Without a stencil; null when init fails.
    static ClippingNode* create();

    // Stops the stencil's actions and releases it.
    ~ClippingNode() override;
    ClippingNode(const ClippingNode&) = delete;
    ClippingNode& operator=(const ClippingNode&) = delete;

    bool init() override;
    virtual bool init(Node* stencil);

    // The mask: retained, never a child (its parent stays null); it runs exactly while this node runs.
    Node* getStencil() const { return _stencil; }
    void setStencil(Node* stencil);
    // Whether there is at least one child: without one nothing is drawn, the stencil included.
    virtual bool hasContent() const;

    // Below 1 the stencil draws through the alpha-test program, so pixels at or under it leave no mark.
    float getAlphaThreshold() const;
    void setAlphaThreshold(float threshold);
    // Inverted: the children show outside the stencil shape.
    bool isInverted() const;
    void setInverted(bool inverted);

    // The stencil enters and exits with this node.
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    // Also on the stencil.
    void setCameraMask(std::uint16_t mask, bool applyChildren = true) override;
    // Queues the stencil and the children between the stencil steps, all in one group of their own.
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    using Node::visit;

protected:
    ClippingNode();

    // Gives the alpha-test program to the stencil and its whole subtree.
    void applyAlphaTestProgram();
    void visitChildren(Renderer* renderer, std::uint32_t flags);

    Node* _stencil = nullptr;
    GLProgram* _originStencilProgram = nullptr;
    StencilStateManager* _stencilStateManager = nullptr;
    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmd;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmd;
};

} // namespace engine
