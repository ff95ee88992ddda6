/*
 * Draws its children through a mask made by another node, the stencil. A visit queues, inside one
 * render group, a callback that prepares the stencil state, the stencil's own drawing, a callback
 * that switches from writing the mask to using it, the children, and a callback that ends the
 * clipping. The stencil is retained but is not a child, so enter, exit, transition and camera mask
 * changes are passed on to it by hand. Threshold and inversion live in the state manager, which
 * this node owns.
 */
#include "engine/scene/ClippingNode.h"

#include "engine/foundation/Director.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/StencilStateManager.h"

#include <new>

namespace engine {

namespace {

void setProgramRecursively(Node* node, GLProgram* program)
{
    node->setGLProgram(program);
    for (Node* child : node->getChildren()) setProgramRecursively(child, program);
}

} // namespace

ClippingNode::ClippingNode() : _stencilStateManager(new (std::nothrow) StencilStateManager()) {}

ClippingNode::~ClippingNode()
{
    if (_stencil != nullptr) {
        // Others may still hold the stencil after the release, so its actions are stopped
        // explicitly.
        _stencil->stopAllActions();
        _stencil->release();
    }
    delete _stencilStateManager;
}

ClippingNode* ClippingNode::create()
{
    auto* node = new (std::nothrow) ClippingNode();
    if (node != nullptr && node->init()) {
        node->autorelease();
        return node;
    }
    // Reached with a null node or one whose init failed; deleting null does nothing.
    delete node;
    return nullptr;
}

bool ClippingNode::init()
{
    return init(nullptr);
}

bool ClippingNode::init(Node* stencil)
{
    // Without its manager the node could not clip at all.
    if (_stencilStateManager == nullptr) return false;
    setStencil(stencil);
    return true;
}

void ClippingNode::setStencil(Node* stencil)
{
    if (stencil == _stencil) return;
    if (_stencil != nullptr) {
        // The outgoing stencil gets its exit calls while this node still holds a reference, so it
        // cannot disappear in the middle of them.
        if (_stencil->isRunning()) {
            _stencil->onExitTransitionDidStart();
            _stencil->onExit();
        }
        _stencil->release();
    }
    _stencil = stencil;
    if (_stencil != nullptr) {
        _stencil->retain();
        // If this node is already running, its own onEnter has passed and the new stencil must be
        // entered here. With a transition still under way, the finish call is left to
        // onEnterTransitionDidFinish.
        if (_running) {
            _stencil->onEnter();
            if (_isTransitionFinished) _stencil->onEnterTransitionDidFinish();
        }
    }
    _originStencilProgram = _stencil != nullptr ? _stencil->getGLProgram() : nullptr;
}

bool ClippingNode::hasContent() const
{
    return !_children.empty();
}

float ClippingNode::getAlphaThreshold() const
{
    return _stencilStateManager->getAlphaThreshold();
}

void ClippingNode::setAlphaThreshold(float threshold)
{
    _stencilStateManager->setAlphaThreshold(threshold);
}

bool ClippingNode::isInverted() const
{
    return _stencilStateManager->isInverted();
}

void ClippingNode::setInverted(bool inverted)
{
    _stencilStateManager->setInverted(inverted);
}

void ClippingNode::onEnter()
{
    Node::onEnter();
    if (_stencil != nullptr) _stencil->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish()
{
    Node::onEnterTransitionDidFinish();
    if (_stencil != nullptr) _stencil->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart()
{
    // Leaving runs in the reverse order of entering: the stencil goes first, then the node and its
    // children.
    if (_stencil != nullptr) _stencil->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit()
{
    if (_stencil != nullptr) _stencil->onExit();
    Node::onExit();
}

void ClippingNode::setCameraMask(std::uint16_t mask, bool applyChildren)
{
    Node::setCameraMask(mask, applyChildren);
    // The base call does not know the stencil, which would otherwise keep its old mask and could
    // be skipped by the camera that draws the children.
    if (_stencil != nullptr) _stencil->setCameraMask(mask, applyChildren);
}

void ClippingNode::applyAlphaTestProgram()
{
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_ALPHA_TEST_NO_MV);
    if (program == nullptr) return;
    // GL writes uniforms to the program in use, so the program is bound before the threshold is
    // set.
    program->use();
    program->setUniformLocationWith1f(program->getUniformLocation("EN_alpha_value"),
                                      _stencilStateManager->getAlphaThreshold());
    setProgramRecursively(_stencil, program);
}

void ClippingNode::visitChildren(Renderer* renderer, std::uint32_t flags)
{
    ssize_t i = 0;
    if (!_children.empty()) {
        // The loop below stops at the first child that is not negative, so the children must be in
        // order first.
        sortAllChildren();
        for (; i < _children.size() && _children.at(i)->getLocalZOrder() < 0; ++i) {
            _children.at(i)->visit(renderer, _modelViewTransform, flags);
        }
    }
    // The node's own drawing falls between the two groups, and i carries on where the first loop
    // stopped. With orders -1, 0 and 2, the first child is visited, then the node draws, then the
    // other two are visited.
    if (isVisitableByVisitingCamera()) draw(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);
}

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags)
{
    // A node without children queues nothing, even if it has a stencil. Leaving here, before the
    // matrix and group are pushed, keeps pushes and pops balanced.
    if (!_visible || !hasContent()) return;
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(MatrixStackType::MODELVIEW);
    _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);

    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    // Commands added from here to popGroup go into this group's queue, which keeps the mask steps
    // together with the drawing they affect.
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    StencilStateManager* manager = _stencilStateManager;
    _beforeVisitCmd.init(_globalZOrder);
    // The callbacks capture the manager pointer, which stays valid no longer than this node,
    // because the destructor deletes the manager.
    _beforeVisitCmd.func = [manager] { manager->onBeforeVisit(); };
    renderer->addCommand(&_beforeVisitCmd);

    // Without a stencil the mask is empty: nothing shows, or everything when inverted.
    if (_stencil != nullptr) {
        // A threshold of 1 or more leaves the stencil's own programs in place; 0.5, for example,
        // replaces them throughout its subtree.
        if (manager->getAlphaThreshold() < 1.0f) applyAlphaTestProgram();
        // Visiting with this node's transform makes the stencil move, turn and scale with it as a
        // child would.
        _stencil->visit(renderer, _modelViewTransform, flags);
    }

    _afterDrawStencilCmd.init(_globalZOrder);
    _afterDrawStencilCmd.func = [manager] { manager->onAfterDrawStencil(); };
    // Must be queued after the stencil and before the children, as it marks the point where the
    // mask is finished.
    renderer->addCommand(&_afterDrawStencilCmd);

    visitChildren(renderer, flags);

    _afterVisitCmd.init(_globalZOrder);
    _afterVisitCmd.func = [manager] { manager->onAfterVisit(); };
    renderer->addCommand(&_afterVisitCmd);

    renderer->popGroup();
    _director->popMatrix(MatrixStackType::MODELVIEW);
}

} // namespace engine
