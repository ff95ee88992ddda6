/*
 * Implements a container widget that arranges its children through a layout manager, clips them by
 * stencil or scissor, draws an optional background behind them and passes keyboard-style focus
 * between them. Changes mark dirty flags, and visit() settles the pending layout before it queues
 * any drawing. The clipping box is computed lazily and narrowed by the nearest clipping ancestor.
 * The background parts are protected children, while the stencil node is no child at all, so life
 * cycle, z order and camera mask are forwarded to it by hand. Focus searches recurse through
 * nested layouts, with _isFocusPassing marking a layout that was handed the search.
 */
#include "engine/ui/Layout.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Log.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/StencilStateManager.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Layer.h"
#include "engine/ui/LayoutManager.h"
#include "engine/ui/LayoutParameter.h"
#include "engine/ui/Scale9Sprite.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

namespace engine {
namespace ui {

namespace {

// Plain function with the signature the type record below takes, so that a Layout can be created
// through its registered name.
Ref* makeLayout()
{
    return Layout::create();
}

// Exact float comparison is enough here: the callers only use it to skip a redundant scissor call,
// so a tiny rounding difference costs one extra call and nothing else.
bool sameRect(const Rect& a, const Rect& b)
{
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
           a.size.height == b.size.height;
}

} // namespace

ObjectFactory::TypeInfo Layout::s_typeInfo("Layout", &makeLayout);

Layout::Layout() : _stencilStateManager(new (std::nothrow) StencilStateManager()) {}

Layout::~Layout()
{
    // Balances the retain() in setClippingEnabled(). The pointer is null when stencil clipping is
    // off, because the disabling branch releases and clears it.
    if (_clippingStencil != nullptr) _clippingStencil->release();
    delete _stencilStateManager;
}

bool Layout::init()
{
    // The constructor allocates with nothrow, so a failed allocation shows up here as null.
    // Initialisation has to fail then, because the stencil render callbacks use the manager
    // without checking it.
    if (_stencilStateManager == nullptr) {
        log("Layout: no stencil state manager");
        return false;
    }
    const bool ok = Widget::init();
    // Default choice of the child that receives focus: the one nearest to the widget that had it.
    // findProperSearchingFunctor() replaces this function during focus moves, depending on the
    // direction.
    onPassFocusToChild = [this](FocusDirection direction, Widget* base) {
        return findNearestChildWidgetIndex(direction, base);
    };
    ignoreContentAdaptWithSize(false);
    setContentSize(Size(0.0f, 0.0f));
    // With the anchor in the lower-left corner, local (0, 0) is also the node's position.
    setAnchorPoint(Vec2(0.0f, 0.0f));
    return ok;
}

// ---- children ----

void Layout::addChild(Node* child)
{
    if (child == nullptr) return;
    addChild(child, child->getLocalZOrder(), child->getTag());
}

void Layout::addChild(Node* child, int localZOrder)
{
    if (child == nullptr) return;
    addChild(child, localZOrder, child->getTag());
}

// The shorter overloads end up here with the child's own z order and tag filled in. A widget gets
// a matching layout parameter before it is added, and the dirty flag postpones the arranging to
// the next doLayout(), so adding ten children leads to one layout pass, not ten.
void Layout::addChild(Node* child, int localZOrder, int tag)
{
    if (child == nullptr) return;
    if (auto* widget = dynamic_cast<Widget*>(child)) supplyTheLayoutParameterLackToChild(widget);
    // Children follow the layout's global z order, as they do in setGlobalZOrder(); the scissor
    // and stencil commands are queued with that same value and have to enclose the children's
    // drawing.
    child->setGlobalZOrder(_globalZOrder);
    Widget::addChild(child, localZOrder, tag);
    _doLayoutDirty = true;
}

// Repeats the steps of the tag overload instead of calling it, since the base class takes either a
// name or a tag. A change to one of the two belongs in the other as well.
void Layout::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (child == nullptr) return;
    if (auto* widget = dynamic_cast<Widget*>(child)) supplyTheLayoutParameterLackToChild(widget);
    child->setGlobalZOrder(_globalZOrder);
    Widget::addChild(child, localZOrder, name);
    _doLayoutDirty = true;
}

void Layout::removeChild(Node* child, bool cleanup)
{
    Widget::removeChild(child, cleanup);
    _doLayoutDirty = true;
}

void Layout::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void Layout::removeAllChildrenWithCleanup(bool cleanup)
{
    Widget::removeAllChildrenWithCleanup(cleanup);
    _doLayoutDirty = true;
}

// Makes sure the child carries the parameter kind that the current layout type works with. A
// parameter of the right kind is kept with its settings; a missing one or one of another kind is
// replaced by a fresh default. In the remaining layout types the child keeps whatever it has.
void Layout::supplyTheLayoutParameterLackToChild(Widget* child)
{
    if (child == nullptr) return;
    switch (_layoutType) {
    case Type::VERTICAL:
    case Type::HORIZONTAL:
        if (dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter()) == nullptr) {
            child->setLayoutParameter(LinearLayoutParameter::create());
        }
        break;
    case Type::RELATIVE:
        if (dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter()) == nullptr) {
            child->setLayoutParameter(RelativeLayoutParameter::create());
        }
        break;
    default:
        break;
    }
}

// ---- layout ----

void Layout::setLayoutType(Type type)
{
    _layoutType = type;
    // Children added under the former type may hold the wrong parameter kind. Going from VERTICAL
    // to HORIZONTAL keeps their parameters, since both use the linear kind; going to RELATIVE
    // replaces the linear ones.
    for (Node* child : _children) {
        if (auto* widget = dynamic_cast<Widget*>(child)) supplyTheLayoutParameterLackToChild(widget);
    }
    _doLayoutDirty = true;
}

// Arranges the children at once instead of waiting for the next visit, for callers that need the
// final positions right away.
void Layout::forceDoLayout()
{
    requestDoLayout();
    doLayout();
}

LayoutManager* Layout::createLayoutManager()
{
    switch (_layoutType) {
    case Type::VERTICAL:
        return LinearVerticalLayoutManager::create();
    case Type::HORIZONTAL:
        return LinearHorizontalLayoutManager::create();
    case Type::RELATIVE:
        return RelativeLayoutManager::create();
    default:
        return nullptr;
    }
}

// Does nothing unless something marked the layout dirty. Sorting comes first, so the manager meets
// the children in their sorted order.
void Layout::doLayout()
{
    if (!_doLayoutDirty) return;
    sortAllChildren();
    // With no manager (absolute) the children stay where they are.
    if (LayoutManager* manager = createLayoutManager()) manager->doLayout(this);
    // Cleared after the manager has run, so a dirty mark set on this layout while its children are
    // being placed does not cause another pass.
    _doLayoutDirty = false;
}

// ---- clipping ----

void Layout::setClippingEnabled(bool enabled)
{
    if (enabled == _clippingEnabled) return;
    // The flag has to change before the stencil is built, because setStencilClippingSize() returns
    // early while clipping is off.
    _clippingEnabled = enabled;
    // Scissor clipping needs no node of its own; the flag alone steers visit().
    if (_clippingType != ClippingType::STENCIL) return;
    if (enabled) {
        _clippingStencil = DrawNode::create(2.0f);
        if (_clippingStencil == nullptr) {
            log("Layout: could not create the clipping stencil");
            return;
        }
        _clippingStencil->setGlobalZOrder(_globalZOrder);
        // The stencil is not in the child list, so entering the running scene does not reach it by
        // itself. If the layout is already running, onEnter() has to be sent now; otherwise
        // Layout::onEnter() sends it later.
        if (_running) _clippingStencil->onEnter();
        _clippingStencil->retain();
        setStencilClippingSize();
    } else if (_clippingStencil != nullptr) {
        if (_running) _clippingStencil->onExit();
        _clippingStencil->release();
        _clippingStencil = nullptr;
    }
}

// Switches clipping off under the old type and on again under the new one, so the stencil node is
// released or created as the change requires. Assigning _clippingType directly would leave a
// stencil behind, or leave stencil clipping without one.
void Layout::setClippingType(ClippingType type)
{
    if (type == _clippingType) return;
    const bool enabled = _clippingEnabled;
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(enabled);
}

// Redraws the stencil as a rectangle covering the content area, in the layout's local coordinates.
// It must run after each size change, which onSizeChanged() takes care of.
void Layout::setStencilClippingSize()
{
    if (!_clippingEnabled || _clippingType != ClippingType::STENCIL || _clippingStencil == nullptr) return;
    const Vec2 points[4] = {Vec2(0.0f, 0.0f), Vec2(_contentSize.width, 0.0f),
                            Vec2(_contentSize.width, _contentSize.height), Vec2(0.0f, _contentSize.height)};
    const RGBAFloatColor green(0.0f, 1.0f, 0.0f, 1.0f);
    // Without clearing, the polygon of the former size would stay in the node and a shrunken
    // layout would still let the old area through.
    _clippingStencil->clear();
    _clippingStencil->drawPolygon(points, 4, green, 0.0f, green);
}

// Returns the clipping box in world coordinates, cut down to the box of the nearest clipping
// ancestor. The result is cached until _clippingRectDirty is set by a resize, by onEnter() or by a
// visit with a changed transform.
const Rect& Layout::getClippingRect()
{
    if (!_clippingRectDirty) return _clippingRect;
    // The content rectangle's lower-left corner in world space: the anchor is already part of the transform.
    const Vec2 world = convertToWorldSpace(Vec2(0.0f, 0.0f));
    const AffineTransform t = getNodeToWorldAffineTransform();
    // The scale comes from the a and d terms of the world transform: a content width of 200 under
    // a scale of 0.5 gives 100. The box is axis-aligned, as a scissor box has to be.
    const float width = _contentSize.width * t.a;
    const float height = _contentSize.height * t.d;

    _clippingParent = nullptr;
    // Climbs through parents as long as they are layouts, passing over those without clipping. The
    // search ends at the first parent of another kind.
    for (Node* parent = _parent; parent != nullptr; parent = parent->getParent()) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (layout == nullptr) break;
        if (layout->isClippingEnabled()) {
            _clippingParent = layout;
            break;
        }
    }

    Rect rect(world.x, world.y, width, height);
    if (_clippingParent != nullptr) {
        // The parent's box has already been cut by its own clipping ancestor, so a single
        // intersection here covers the whole chain.
        const Rect parentRect = _clippingParent->getClippingRect();
        // The four offsets are measured from the uncut box, so the cuts do not influence each
        // other. With a parent spanning x 0 to 100 and a child at x -20 with width 80, leftOffset
        // is -20: the origin moves to 0 and the width drops to 60. The right edge at 60 stays
        // inside, so nothing more is cut.
        const float leftOffset = world.x - parentRect.origin.x;
        if (leftOffset < 0.0f) {
            rect.origin.x = parentRect.origin.x;
            rect.size.width += leftOffset;
        }
        const float rightOffset = (world.x + width) - (parentRect.origin.x + parentRect.size.width);
        if (rightOffset > 0.0f) rect.size.width -= rightOffset;
        const float topOffset = (world.y + height) - (parentRect.origin.y + parentRect.size.height);
        if (topOffset > 0.0f) rect.size.height -= topOffset;
        const float bottomOffset = world.y - parentRect.origin.y;
        if (bottomOffset < 0.0f) {
            rect.origin.y = parentRect.origin.y;
            rect.size.height += bottomOffset;
        }
        // A child completely outside its parent would end up with a negative size. With the parent
        // spanning 0 to 100 and a child 30 wide at x 150, rightOffset is 80 and the width becomes
        // -50, which is raised to 0 and so clips everything.
        rect.size.width = std::max(rect.size.width, 0.0f);
        rect.size.height = std::max(rect.size.height, 0.0f);
    }
    _clippingRect = rect;
    _clippingRectDirty = false;
    return _clippingRect;
}

// Arranging comes before any drawing is queued, so the children are visited at their new
// positions. The clipping mode then decides which visit runs.
void Layout::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags)
{
    if (!_visible) return;
    adaptRenderers();
    doLayout();
    if (!_clippingEnabled) {
        Widget::visit(renderer, parentTransform, parentFlags);
    } else if (_clippingType == ClippingType::STENCIL) {
        stencilClippingVisit(renderer, parentTransform, parentFlags);
    } else {
        scissorClippingVisit(renderer, parentTransform, parentFlags);
    }
}

// Queues the stencil sequence inside its own render group: prepare the stencil, draw the clipping
// shape, switch over to testing, draw the content, restore. The callbacks run when the renderer
// executes the commands, so the order in which they are added is what makes the clipping work.
void Layout::stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags)
{
    if (!_visible) return;
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(MatrixStackType::MODELVIEW);
    _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);

    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    // Everything added from here to popGroup() lands in this layout's own queue, which keeps the
    // stencil changes together with the content they apply to. Each push needs its pop, and the
    // same holds for the matrix stack.
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    StencilStateManager* manager = _stencilStateManager;
    _beforeVisitCmdStencil.init(_globalZOrder);
    // Captures the raw manager pointer, which this layout owns, so the layout has to stay alive
    // until the queued commands have been executed.
    _beforeVisitCmdStencil.func = [manager] { manager->onBeforeVisit(); };
    renderer->addCommand(&_beforeVisitCmdStencil);

    // Visited with the layout's own transform, so the local corners set in
    // setStencilClippingSize() fall exactly on the content area.
    if (_clippingStencil != nullptr) _clippingStencil->visit(renderer, _modelViewTransform, flags);

    _afterDrawStencilCmd.init(_globalZOrder);
    _afterDrawStencilCmd.func = [manager] { manager->onAfterDrawStencil(); };
    renderer->addCommand(&_afterDrawStencilCmd);

    sortAllChildren();
    sortAllProtectedChildren();
    // Drawing order: children with negative z, protected children with negative z, the layout
    // itself, then the remaining protected children and the remaining children. Both indices carry
    // on in the later loops, which relies on the lists having been sorted just above. The
    // background parts have z -2 and -1, so a child with negative z is drawn beneath them.
    ssize_t i = 0;
    for (; i < _children.size() && _children.at(i)->getLocalZOrder() < 0; ++i) {
        _children.at(i)->visit(renderer, _modelViewTransform, flags);
    }
    ssize_t j = 0;
    for (; j < _protectedChildren.size() && _protectedChildren.at(j)->getLocalZOrder() < 0; ++j) {
        _protectedChildren.at(j)->visit(renderer, _modelViewTransform, flags);
    }
    draw(renderer, _modelViewTransform, flags);
    for (; j < _protectedChildren.size(); ++j) _protectedChildren.at(j)->visit(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);

    _afterVisitCmdStencil.init(_globalZOrder);
    _afterVisitCmdStencil.func = [manager] { manager->onAfterVisit(); };
    renderer->addCommand(&_afterVisitCmdStencil);

    renderer->popGroup();
    _director->popMatrix(MatrixStackType::MODELVIEW);
}

// Encloses the normal drawing of the node between two commands that set and restore the scissor
// box. Both callbacks capture this layout, which therefore must outlive the execution of the
// queue.
void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags)
{
    // Its own move or resize changes the box as much as one of its ancestors' does.
    if ((parentFlags & FLAGS_DIRTY_MASK) != 0 || _transformUpdated || _contentSizeDirty) _clippingRectDirty = true;
    _beforeVisitCmdScissor.init(_globalZOrder);
    _beforeVisitCmdScissor.func = [this] { onBeforeVisitScissor(); };
    renderer->addCommand(&_beforeVisitCmdScissor);
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
    _afterVisitCmdScissor.init(_globalZOrder);
    _afterVisitCmdScissor.func = [this] { onAfterVisitScissor(); };
    renderer->addCommand(&_afterVisitCmdScissor);
}

// Runs while the renderer executes the queue. It saves the scissor state found on entry, which may
// belong to an enclosing layout, so that onAfterVisitScissor() can put it back.
void Layout::onBeforeVisitScissor()
{
    GLView* view = _director->getOpenGLView();
    if (view == nullptr) {
        log("Layout: scissor clipping without a GL view");
        return;
    }
    _scissorOldState = view->isScissorEnabled();
    if (!_scissorOldState) glEnable(GL_SCISSOR_TEST);
    _clippingOldRect = view->getScissorRect();
    const Rect& clip = getClippingRect();
    // Setting the box is skipped if the view already uses the same one.
    if (!sameRect(_clippingOldRect, clip)) {
        view->setScissorInPoints(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
    }
}

// Undoes onBeforeVisitScissor(). If the test was on before, an enclosing box is restored where it
// differs; if it was off, switching the test off is enough and the box no longer matters.
void Layout::onAfterVisitScissor()
{
    GLView* view = _director->getOpenGLView();
    if (view == nullptr) return;
    if (_scissorOldState) {
        if (!sameRect(_clippingOldRect, _clippingRect)) {
            view->setScissorInPoints(_clippingOldRect.origin.x, _clippingOldRect.origin.y,
                                     _clippingOldRect.size.width, _clippingOldRect.size.height);
        }
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

// ---- background ----

void Layout::addBackGroundImage()
{
    _backGroundImage = Scale9Sprite::create();
    if (_backGroundImage == nullptr) {
        log("Layout: could not create the background image");
        return;
    }
    _backGroundImage->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    // As a protected child the image stays out of the child list that the focus searches walk
    // through. Its z of -1 puts it above the background colour at -2.
    addProtectedChild(_backGroundImage, -1, -1);
    _backGroundImage->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
}

// Loads the image from a file or a sprite frame, creating the sprite on first use. An empty name
// leaves the present background as it is. Colour and opacity are applied again from the stored
// values after each load.
void Layout::setBackGroundImage(const std::string& fileName, TextureResType texType)
{
    if (fileName.empty()) return;
    if (_backGroundImage == nullptr) {
        addBackGroundImage();
        if (_backGroundImage == nullptr) return;
        _backGroundImage->setScale9Enabled(_backGroundScale9Enabled);
    }
    _backGroundImageFileName = fileName;
    _bgImageTexType = texType;
    const bool ok = texType == TextureResType::LOCAL ? _backGroundImage->initWithFile(fileName)
                                                     : _backGroundImage->initWithSpriteFrameName(fileName);
    if (!ok) log("Layout: could not load the background image \"%s\"", fileName.c_str());
    _backGroundImageTextureSize = _backGroundImage->getContentSize();
    _backGroundImage->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
    // A sliced image is stretched to the layout, a plain one keeps its texture size. In a 200 by
    // 100 layout a 64 by 64 texture is shown at 200 by 100 when sliced, otherwise at 64 by 64,
    // centred on (100, 50).
    _backGroundImage->setPreferredSize(_backGroundScale9Enabled ? _contentSize : _backGroundImageTextureSize);
    _backGroundImage->setColor(_backGroundImageColor);
    _backGroundImage->setOpacity(_backGroundImageOpacity);
}

void Layout::setBackGroundImageScale9Enabled(bool enabled)
{
    if (enabled == _backGroundScale9Enabled) return;
    // Stored before the image is touched, because setBackGroundImage() reads the flag to choose
    // the preferred size.
    _backGroundScale9Enabled = enabled;
    if (_backGroundImage == nullptr) {
        addBackGroundImage();
        if (_backGroundImage == nullptr) return;
        setBackGroundImage(_backGroundImageFileName, _bgImageTexType);
    }
    _backGroundImage->setRenderingType(enabled ? Scale9Sprite::RenderingType::SLICE
                                               : Scale9Sprite::RenderingType::SIMPLE);
    _backGroundImage->setPreferredSize(enabled ? _contentSize : _backGroundImageTextureSize);
    // Insets that were set while slicing was off have only been stored; this hands them to the
    // sprite once slicing is on.
    setBackGroundImageCapInsets(_backGroundImageCapInsets);
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets)
{
    _backGroundImageCapInsets = capInsets;
    if (_backGroundScale9Enabled && _backGroundImage != nullptr) _backGroundImage->setCapInsets(capInsets);
}

// Removes the renderer of the old type and creates the one for the new type, so at most one of the
// two exists. The new renderer takes its colours, opacity and direction from the stored fields, so
// values set before it existed are not lost.
void Layout::setBackGroundColorType(BackGroundColorType type)
{
    if (type == _colorType) return;
    const auto removeSolid = [this] {
        if (_colorRender == nullptr) return;
        removeProtectedChild(_colorRender, true);
        // Removing the child gives up the reference that kept it, so the pointer must not be kept
        // after that. The same goes for the gradient below.
        _colorRender = nullptr;
    };
    const auto removeGradient = [this] {
        if (_gradientRender == nullptr) return;
        removeProtectedChild(_gradientRender, true);
        _gradientRender = nullptr;
    };
    switch (_colorType) {
    case BackGroundColorType::NONE:
        removeSolid();
        removeGradient();
        break;
    case BackGroundColorType::SOLID: removeSolid(); break;
    case BackGroundColorType::GRADIENT: removeGradient(); break;
    }
    _colorType = type;
    switch (type) {
    case BackGroundColorType::SOLID:
        _colorRender = LayerColor::create();
        if (_colorRender == nullptr) {
            log("Layout: could not create the background colour");
            return;
        }
        _colorRender->setContentSize(_contentSize);
        _colorRender->setOpacity(_cOpacity);
        _colorRender->setColor(_cColor);
        addProtectedChild(_colorRender, -2, -1);
        break;
    case BackGroundColorType::GRADIENT:
        _gradientRender = LayerGradient::create();
        if (_gradientRender == nullptr) {
            log("Layout: could not create the background gradient");
            return;
        }
        _gradientRender->setContentSize(_contentSize);
        _gradientRender->setOpacity(_cOpacity);
        _gradientRender->setStartColor(_gStartColor);
        _gradientRender->setEndColor(_gEndColor);
        _gradientRender->setVector(_alongVector);
        addProtectedChild(_gradientRender, -2, -1);
        break;
    case BackGroundColorType::NONE: break;
    }
}

// Sets the two gradient colours. They are stored even without a gradient renderer and picked up
// when setBackGroundColorType() creates one.
void Layout::setBackGroundColor(const RGBByteColor& startColor, const RGBByteColor& endColor)
{
    _gStartColor = startColor;
    if (_gradientRender != nullptr) _gradientRender->setStartColor(startColor);
    _gEndColor = endColor;
    if (_gradientRender != nullptr) _gradientRender->setEndColor(endColor);
}

// ---- size, life cycle, z order ----

void Layout::onSizeChanged()
{
    // The base class goes first; everything below then brings the parts that depend on the content
    // size in line: stencil shape, child layout, clipping box and background.
    Widget::onSizeChanged();
    setStencilClippingSize();
    _doLayoutDirty = true;
    _clippingRectDirty = true;
    if (_backGroundImage != nullptr) {
        _backGroundImage->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
        _backGroundImage->setPreferredSize(_backGroundScale9Enabled ? _contentSize : _backGroundImageTextureSize);
    }
    if (_colorRender != nullptr) _colorRender->setContentSize(_contentSize);
    if (_gradientRender != nullptr) _gradientRender->setContentSize(_contentSize);
}

// The stencil has to move along with the children, since its drawing is queued between the
// commands that carry the layout's own global z order.
void Layout::setGlobalZOrder(float globalZOrder)
{
    Widget::setGlobalZOrder(globalZOrder);
    if (_clippingStencil != nullptr) _clippingStencil->setGlobalZOrder(globalZOrder);
    for (Node* child : _children) child->setGlobalZOrder(globalZOrder);
}

void Layout::setCameraMask(std::uint16_t mask, bool applyChildren)
{
    Widget::setCameraMask(mask, applyChildren);
    if (_clippingStencil != nullptr) _clippingStencil->setCameraMask(mask, applyChildren);
}

void Layout::onEnter()
{
    Widget::onEnter();
    if (_clippingStencil != nullptr) _clippingStencil->onEnter();
    // Position and parents may have changed while the layout was outside the scene, so both the
    // arrangement and the clipping box are worked out again.
    _doLayoutDirty = true;
    _clippingRectDirty = true;
}

void Layout::onExit()
{
    Widget::onExit();
    if (_clippingStencil != nullptr) _clippingStencil->onExit();
}

// ---- cloning ----

Widget* Layout::createCloneInstance()
{
    return Layout::create();
}

// Copies the settings through the setters where renderers, the stencil or the children's
// parameters depend on them, so the clone builds its own nodes instead of sharing the model's. A
// widget of another kind is ignored. onPassFocusToChild is left alone: its default captures the
// layout it belongs to, and the clone has its own from init().
void Layout::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<Layout*>(widget);
    if (model == nullptr) return;
    // Comes before the image, so that loading already uses the right preferred size.
    setBackGroundImageScale9Enabled(model->_backGroundScale9Enabled);
    setBackGroundImage(model->_backGroundImageFileName, model->_bgImageTexType);
    setBackGroundImageCapInsets(model->_backGroundImageCapInsets);
    // Creates the renderer first; the colours, opacity and direction assigned below are then
    // passed to whichever renderer exists.
    setBackGroundColorType(model->_colorType);
    _cColor = model->_cColor;
    if (_colorRender != nullptr) _colorRender->setColor(_cColor);
    setBackGroundColor(model->_gStartColor, model->_gEndColor);
    _cOpacity = model->_cOpacity;
    if (_colorRender != nullptr) _colorRender->setOpacity(_cOpacity);
    if (_gradientRender != nullptr) _gradientRender->setOpacity(_cOpacity);
    _alongVector = model->_alongVector;
    if (_gradientRender != nullptr) _gradientRender->setVector(_alongVector);
    setLayoutType(model->_layoutType);
    setClippingEnabled(model->_clippingEnabled);
    setClippingType(model->_clippingType);
    _isInterceptTouch = model->_isInterceptTouch;
    _loopFocus = model->_loopFocus;
    _passFocusToChild = model->_passFocusToChild;
}

// ---- focus ----

namespace {

bool isWidget(const Node* node) { return dynamic_cast<const Widget*>(node) != nullptr; }

bool isLayout(const Node* node) { return dynamic_cast<const Layout*>(node) != nullptr; }

// Whether some widget child lies before (forward false) or after (forward true) the child at index.
bool hasWidgetBeyond(const Vector<Node*>& children, ssize_t index, bool forward)
{
    if (forward) {
        for (ssize_t i = index + 1; i < children.size(); ++i) {
            if (isWidget(children.at(i))) return true;
        }
    } else {
        for (ssize_t i = index - 1; i >= 0; --i) {
            if (isWidget(children.at(i))) return true;
        }
    }
    return false;
}

} // namespace

// Finds the widget that gets focus after a move in the given direction. If this layout is focused
// or was handed the search, it passes focus down to a child or, where that is not wanted, up to
// its parent layout. Otherwise current is one of its widgets, and the search goes to a sibling
// along the layout's axis or leaves the layout.
Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    auto* parentLayout = dynamic_cast<Layout*>(_parent);
    if (_isFocusPassing || isFocused()) {
        // Cleared before any recursion, so the mark counts for one search only and a later call
        // does not mistake it for a new hand-over.
        _isFocusPassing = false;
        if (_passFocusToChild) {
            Widget* w = passFocusToChild(direction, current);
            // A layout as the result means that no plain widget was found below, since
            // passFocusToChild() returns the layout itself in that case. The search then continues
            // in the parent.
            if (isLayout(w) && parentLayout != nullptr) {
                parentLayout->_isFocusPassing = true;
                return parentLayout->findNextFocusedWidget(direction, this);
            }
            return w;
        }
        if (parentLayout != nullptr) {
            parentLayout->_isFocusPassing = true;
            return parentLayout->findNextFocusedWidget(direction, this);
        }
        return this;
    }
    if (current == nullptr || !(current->isFocused() || isLayout(current))) return current;

    bool previous = false;
    bool inAxis = false;
    if (_layoutType == Type::HORIZONTAL) {
        inAxis = direction == FocusDirection::LEFT || direction == FocusDirection::RIGHT;
        previous = direction == FocusDirection::LEFT;
    } else if (_layoutType == Type::VERTICAL) {
        inAxis = direction == FocusDirection::UP || direction == FocusDirection::DOWN;
        previous = direction == FocusDirection::UP;
    } else {
        // Only horizontal and vertical layouts have an order to move along; in other types focus
        // stays where it is.
        return current;
    }
    switch (direction) {
    case FocusDirection::LEFT:
    case FocusDirection::RIGHT:
    case FocusDirection::UP:
    case FocusDirection::DOWN:
        break;
    default:
        return current;
    }
    if (inAxis) return previous ? getPreviousFocusedWidget(direction, current) : getNextFocusedWidget(direction, current);
    // The direction runs across this layout's axis, such as RIGHT in a vertical column. Focus
    // stays put if nothing lies further that way in the enclosing layouts and none of them loops
    // in that direction; otherwise the base class carries on with this layout as the starting
    // point.
    if (isLastWidgetInContainer(this, direction) && !isWidgetAncestorSupportLoopFocus(current, direction)) return current;
    return Widget::findNextFocusedWidget(direction, this);
}

// Chooses a child to take focus and returns the widget that got it, or this layout if no child can
// take it. A chosen layout continues the search inside itself; a plain widget gets the focus event
// here.
Widget* Layout::passFocusToChild(FocusDirection direction, Widget* current)
{
    if (!checkFocusEnabledChild()) return this;
    // The distances are measured from the widget that really holds focus. The current argument may
    // be just a layout the search has passed through.
    Widget* base = getCurrentFocusedWidget();
    findProperSearchingFunctor(direction, base);
    const int index = onPassFocusToChild ? onPassFocusToChild(direction, base) : findFirstFocusEnabledWidgetIndex();
    Widget* w = getChildWidgetByIndex(index);
    if (auto* layout = dynamic_cast<Layout*>(w)) {
        layout->_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    if (w == nullptr) return this;
    dispatchFocusEvent(current, w);
    return w;
}

// Decides whether entering this layout should pick the nearest or the farthest child, judging by
// where the focused widget lies relative to the first plain widget inside. Moving LEFT from x 300
// into a layout whose first widget is at x 100 picks the nearest child. From x 50 the move has
// wrapped around, so the farthest child is picked and focus arrives at the far end. Without a
// focused widget or a plain widget the present function stays.
void Layout::findProperSearchingFunctor(FocusDirection direction, Widget* base)
{
    if (base == nullptr) return;
    Widget* first = findFirstNonLayoutWidget();
    if (first == nullptr) return;
    const Vec2 b = getWorldCenterPoint(base);
    const Vec2 f = getWorldCenterPoint(first);
    bool nearest = true;
    switch (direction) {
    case FocusDirection::LEFT:
        nearest = b.x > f.x;
        break;
    case FocusDirection::RIGHT:
        nearest = !(b.x > f.x);
        break;
    case FocusDirection::UP:
        nearest = b.y < f.y;
        break;
    case FocusDirection::DOWN:
        nearest = b.y > f.y;
        break;
    default:
        return;
    }
    if (nearest) {
        onPassFocusToChild = [this](FocusDirection d, Widget* w) { return findNearestChildWidgetIndex(d, w); };
    } else {
        onPassFocusToChild = [this](FocusDirection d, Widget* w) { return findFarthestChildWidgetIndex(d, w); };
    }
}

// Gives focus to the child if it accepts focus, entering it when it is a layout. A child that does
// not accept focus is stepped over by continuing the search from it in the same direction, so this
// function and the two searches below call each other.
Widget* Layout::focusChild(FocusDirection direction, Widget* current, Widget* child, bool forward)
{
    if (child->isFocusEnabled()) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            layout->_isFocusPassing = true;
            return layout->findNextFocusedWidget(direction, layout);
        }
        dispatchFocusEvent(current, child);
        return child;
    }
    return forward ? getNextFocusedWidget(direction, child) : getPreviousFocusedWidget(direction, child);
}

// Moves focus to the widget before current. At the start of the list a looping layout wraps to its
// last widget, and a layout without looping either keeps focus or passes the search outward.
// getNextFocusedWidget() is the mirror image.
Widget* Layout::getPreviousFocusedWidget(FocusDirection direction, Widget* current)
{
    const Vector<Node*>& children = getChildren();
    ssize_t i = children.getIndex(current) - 1;
    // Plain nodes between the widgets are stepped over: the search moves from widget to widget.
    while (i >= 0 && !isWidget(children.at(i))) --i;
    if (i >= 0) {
        Widget* w = getChildWidgetByIndex(static_cast<int>(i));
        if (w == nullptr) return current;
        return focusChild(direction, current, w, false);
    }
    if (_loopFocus) {
        // This check ends the recursion: if no child accepted focus, focusChild() would step from
        // widget to widget and wrap around forever.
        if (checkFocusEnabledChild()) {
            Widget* w = getChildWidgetByIndex(static_cast<int>(children.size()) - 1);
            if (w == nullptr) return current;
            return focusChild(direction, current, w, false);
        }
        return isLayout(current) ? current : getCurrentFocusedWidget();
    }
    // At the outer edge in this direction, with no looping ancestor to wrap in, focus does not
    // move. A layout as current is returned as it is; otherwise the widget holding focus is
    // returned.
    if (isLastWidgetInContainer(current, direction) && !isWidgetAncestorSupportLoopFocus(this, direction)) {
        return isLayout(current) ? current : getCurrentFocusedWidget();
    }
    return Widget::findNextFocusedWidget(direction, this);
}

Widget* Layout::getNextFocusedWidget(FocusDirection direction, Widget* current)
{
    const Vector<Node*>& children = getChildren();
    ssize_t i = children.getIndex(current) + 1;
    while (i < children.size() && !isWidget(children.at(i))) ++i;
    if (i < children.size()) {
        Widget* w = getChildWidgetByIndex(static_cast<int>(i));
        if (w == nullptr) return current;
        return focusChild(direction, current, w, true);
    }
    // Wraps to the first widget, again only if some child accepts focus, since the recursion
    // through focusChild() would not end otherwise.
    if (_loopFocus) {
        if (checkFocusEnabledChild()) {
            Widget* w = getChildWidgetByIndex(0);
            if (w == nullptr) return current;
            return focusChild(direction, current, w, true);
        }
        return isLayout(current) ? current : getCurrentFocusedWidget();
    }
    if (isLastWidgetInContainer(current, direction) && !isWidgetAncestorSupportLoopFocus(this, direction)) {
        return isLayout(current) ? current : getCurrentFocusedWidget();
    }
    return Widget::findNextFocusedWidget(direction, this);
}

// Tells whether no widget lies further in the given direction, checked on each level up to the
// outermost layout. Take a row inside a column: for RIGHT on the row's last item, the row has
// nothing after it, the column's axis is not concerned, and the result is true. For RIGHT on the
// first of two items it is false at once. A parent that is neither horizontal nor vertical gives
// false, as its children have no order along an axis.
bool Layout::isLastWidgetInContainer(Widget* widget, FocusDirection direction) const
{
    Node* node = widget;
    while (node != nullptr) {
        auto* parent = dynamic_cast<Layout*>(node->getParent());
        if (parent == nullptr) return true;
        const Vector<Node*>& children = parent->getChildren();
        const ssize_t index = children.getIndex(node);
        const bool hasBefore = hasWidgetBeyond(children, index, false);
        const bool hasAfter = hasWidgetBeyond(children, index, true);
        const Type type = parent->getLayoutType();
        if (type == Type::HORIZONTAL) {
            if (direction == FocusDirection::LEFT && hasBefore) return false;
            if (direction == FocusDirection::RIGHT && hasAfter) return false;
        } else if (type == Type::VERTICAL) {
            if (direction == FocusDirection::UP && hasBefore) return false;
            if (direction == FocusDirection::DOWN && hasAfter) return false;
        } else {
            return false;
        }
        node = parent;
    }
    return true;
}

// Looks for a looping ancestor whose axis matches the direction, starting above the widget itself.
// A looping column does not count for LEFT, and the climb goes on past it. The answer is false at
// the first parent that is not a layout, or at a looping layout without an axis.
bool Layout::isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const
{
    for (Node* node = widget != nullptr ? widget->getParent() : nullptr; node != nullptr; node = node->getParent()) {
        auto* layout = dynamic_cast<Layout*>(node);
        if (layout == nullptr) return false;
        if (!layout->_loopFocus) continue;
        const Type type = layout->getLayoutType();
        if (type == Type::HORIZONTAL) {
            if (direction == FocusDirection::LEFT || direction == FocusDirection::RIGHT) return true;
        } else if (type == Type::VERTICAL) {
            if (direction == FocusDirection::UP || direction == FocusDirection::DOWN) return true;
        } else {
            return false;
        }
    }
    return false;
}

// Falls back to 0 if no child accepts focus, so callers that need a focusable child have to check
// that first, as passFocusToChild() does.
int Layout::findFirstFocusEnabledWidgetIndex() const
{
    const Vector<Node*>& children = getChildren();
    for (ssize_t i = 0; i < children.size(); ++i) {
        auto* w = dynamic_cast<Widget*>(children.at(i));
        if (w != nullptr && w->isFocusEnabled()) return static_cast<int>(i);
    }
    return 0;
}

// Returns the index of the focus-enabled child whose centre is closest to base. For a child layout
// the distance of its closest inner widget counts, not that of its own centre. On a tie the
// earlier child wins, because the comparison is strict. The direction is checked for range but
// does not affect the distances.
int Layout::findNearestChildWidgetIndex(FocusDirection direction, Widget* base)
{
    if (base == nullptr || base == this) return findFirstFocusEnabledWidgetIndex();
    if (static_cast<int>(direction) < 0 || static_cast<int>(direction) > 3) return 0;
    const Vec2 p = getWorldCenterPoint(base);
    const Vector<Node*>& children = getChildren();
    float best = FLT_MAX;
    int found = 0;
    for (ssize_t i = 0; i < children.size(); ++i) {
        auto* w = dynamic_cast<Widget*>(children.at(i));
        if (w == nullptr || !w->isFocusEnabled()) continue;
        auto* layout = dynamic_cast<Layout*>(w);
        const float distance = layout != nullptr ? layout->calculateNearestDistance(base) : (getWorldCenterPoint(w) - p).length();
        if (distance < best) {
            best = distance;
            found = static_cast<int>(i);
        }
    }
    return found;
}

// Counterpart of findNearestChildWidgetIndex() for moves that wrap around. The search starts from
// -FLT_MAX, the value an empty child layout also reports, so such a layout is not chosen.
int Layout::findFarthestChildWidgetIndex(FocusDirection direction, Widget* base)
{
    if (base == nullptr || base == this) return findFirstFocusEnabledWidgetIndex();
    if (static_cast<int>(direction) < 0 || static_cast<int>(direction) > 3) return 0;
    const Vec2 p = getWorldCenterPoint(base);
    const Vector<Node*>& children = getChildren();
    float best = -FLT_MAX;
    int found = 0;
    for (ssize_t i = 0; i < children.size(); ++i) {
        auto* w = dynamic_cast<Widget*>(children.at(i));
        if (w == nullptr || !w->isFocusEnabled()) continue;
        auto* layout = dynamic_cast<Layout*>(w);
        const float distance = layout != nullptr ? layout->calculateFarthestDistance(base) : (getWorldCenterPoint(w) - p).length();
        if (distance > best) {
            best = distance;
            found = static_cast<int>(i);
        }
    }
    return found;
}

// Smallest distance from base to a focus-enabled widget at any depth below this layout. Lengths
// lose their fraction, so 12.7 counts as 12. With no such widget the result stays FLT_MAX, which
// the strict comparison in findNearestChildWidgetIndex() does not accept as closer.
float Layout::calculateNearestDistance(Widget* base)
{
    float distance = FLT_MAX;
    const Vec2 p = getWorldCenterPoint(base);
    for (Node* node : getChildren()) {
        float length = 0.0f;
        if (auto* layout = dynamic_cast<Layout*>(node)) {
            length = layout->calculateNearestDistance(base);
        } else if (auto* w = dynamic_cast<Widget*>(node); w != nullptr && w->isFocusEnabled()) {
            length = std::trunc((getWorldCenterPoint(w) - p).length());
        } else {
            continue;
        }
        distance = std::min(distance, length);
    }
    return distance;
}

// Largest distance, found the same way; -FLT_MAX means that no focus-enabled widget lies below.
float Layout::calculateFarthestDistance(Widget* base)
{
    float distance = -FLT_MAX;
    const Vec2 p = getWorldCenterPoint(base);
    for (Node* node : getChildren()) {
        float length = 0.0f;
        if (auto* layout = dynamic_cast<Layout*>(node)) {
            length = layout->calculateFarthestDistance(base);
        } else if (auto* w = dynamic_cast<Widget*>(node); w != nullptr && w->isFocusEnabled()) {
            length = std::trunc((getWorldCenterPoint(w) - p).length());
        } else {
            continue;
        }
        distance = std::max(distance, length);
    }
    return distance;
}

// Centre of a widget in world space, the common ground for comparing widgets from different
// parents. For a layout the size its children take up is used instead of its content size. A null
// widget gives a default vector.
Vec2 Layout::getWorldCenterPoint(Widget* widget)
{
    if (widget == nullptr) return Vec2();
    auto* layout = dynamic_cast<Layout*>(widget);
    const Size size = layout != nullptr ? layout->getLayoutAccumulatedSize() : widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width / 2.0f, size.height / 2.0f));
}

// Estimates the area taken up by the children. Widths and heights are both summed first; then the
// dimension across the layout's axis is reduced to an average. Nested layouts contribute their own
// accumulated size, without margins.
Size Layout::getLayoutAccumulatedSize() const
{
    Size size;
    int widgetCount = 0;
    for (Node* node : getChildren()) {
        if (auto* layout = dynamic_cast<Layout*>(node)) {
            size = size + layout->getLayoutAccumulatedSize();
            ++widgetCount;
        } else if (auto* w = dynamic_cast<Widget*>(node)) {
            ++widgetCount;
            Size childSize = w->getContentSize();
            if (LayoutParameter* parameter = w->getLayoutParameter()) {
                const Margin& m = parameter->getMargin();
                // Half of the margins is added: 10 on the left and 10 on the right widen the child
                // by 10.
                childSize = childSize + Size(m.left + m.right, m.top + m.bottom) * 0.5f;
            }
            size = size + childSize;
        }
    }
    // No widget children: nothing to average over.
    if (widgetCount == 0) return size;
    // Taking away (n - 1) / n of a sum leaves the average. Two 100 by 40 children in a row sum to
    // 200 by 80; the share is 1/2, so the height drops by 40 and the result is 200 by 40. Types
    // other than horizontal and vertical keep both sums.
    const float share = static_cast<float>(widgetCount - 1) / static_cast<float>(widgetCount);
    if (_layoutType == Type::HORIZONTAL) size = size - Size(0.0f, size.height * share);
    else if (_layoutType == Type::VERTICAL) size = size - Size(size.width * share, 0.0f);
    return size;
}

// Returns the widget at the index, or the next one after it if a plain node sits there. If none
// follows, the search goes backwards from the index. With a widget at 0 and a plain node at 1,
// index 1 yields the widget at 0. Null means there are no widget children at all. An index outside
// the list is tolerated.
Widget* Layout::getChildWidgetByIndex(int index) const
{
    const Vector<Node*>& children = getChildren();
    const ssize_t count = children.size();
    for (ssize_t i = std::max<ssize_t>(index, 0); i < count; ++i) {
        if (auto* w = dynamic_cast<Widget*>(children.at(i))) return w;
    }
    for (ssize_t i = std::min<ssize_t>(index, count) - 1; i >= 0; --i) {
        if (auto* w = dynamic_cast<Widget*>(children.at(i))) return w;
    }
    return nullptr;
}

// Depth-first search in child order, so a widget inside an earlier nested layout comes before a
// later direct child. Whether it accepts focus is not considered, as only its position is used.
Widget* Layout::findFirstNonLayoutWidget()
{
    for (Node* node : getChildren()) {
        if (auto* layout = dynamic_cast<Layout*>(node)) {
            if (Widget* w = layout->findFirstNonLayoutWidget()) return w;
        } else if (auto* w = dynamic_cast<Widget*>(node)) {
            return w;
        }
    }
    return nullptr;
}

// Looks at direct children only: a nested layout counts by its own focus setting, not by what it
// contains.
bool Layout::checkFocusEnabledChild() const
{
    for (Node* node : getChildren()) {
        auto* w = dynamic_cast<Widget*>(node);
        if (w != nullptr && w->isFocusEnabled()) return true;
    }
    return false;
}

} // namespace ui
} // namespace engine
