/*
 * Overlays native views on the rendered scene by keeping them under a private root node that is
 * visited when the director reports the end of a draw. Adding the first view creates that root and
 * registers three listeners: draw, touch and director reset. On each draw, frames given in points
 * with y down are turned into node positions with y up, then rendered through a temporary
 * projection measured in points. Touches travel the other way, from design coordinates to points,
 * and a claimed touch stays with one view until it ends or is cancelled. A director reset undoes
 * the whole setup, and the next added view rebuilds it.
 */
#include "engine/platform/linux/NativeViewHost.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/Mat4.h"
#include "engine/foundation/Touch.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/foundation/Log.h"
#include "engine/scene/Sprite.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <new>
#include <cmath>

namespace engine {

namespace {

// Ahead of every scene-graph and ordinary listener: a native view lies over the whole GL view.
constexpr int kTouchPriority = -(1 << 20);
// Before the after-draw listeners that read the frame back (screenshots use positive priorities).
constexpr int kDrawPriority = -(1 << 20);

} // namespace

// ---- NativeView

void NativeView::setFrame(const Rect& frame)
{
    // The new frame is stored before the hook runs because overrides read it back through
    // getFrame. A pure move skips the hook and takes effect when layoutInHost runs at the next
    // draw.
    const bool resized = !frame.size.equals(_frame.size);
    _frame = frame;
    if (resized) frameSizeChanged();
}

// Opacity is a byte, so 0.5 becomes 127.5 and rounds to 128. Cascading is switched on so that the
// child sprite carrying the picture fades with the view.
void NativeView::setAlpha(float alpha)
{
    _alpha = std::clamp(alpha, 0.0f, 1.0f);
    setCascadeOpacityEnabled(true);
    setOpacity(static_cast<std::uint8_t>(std::lround(_alpha * 255.0f)));
}

void NativeView::removeFromSuperview()
{
    if (_superviewed) NativeViewHost::getInstance()->removeSubview(this);
}

// Alpha plays no part here: a fully transparent view still counts as hit unless it is hidden.
bool NativeView::containsPlatformPoint(const Vec2& point) const
{
    return !_hidden && _frame.containsPoint(point);
}

// With a view 360 points tall, a frame at y 210 and 100 high gets its bottom edge at 360 - 210 -
// 100 = 50 in y-up space.
void NativeView::layoutInHost(float viewHeight)
{
    setPosition(Vec2(_frame.origin.x, viewHeight - _frame.origin.y - _frame.size.height));
    setContentSize(_frame.size);
}

bool NativeView::showPixels(Sprite* sprite, Texture2D*& texture, const uint8_t* rgba, int width, int height)
{
    if (texture != nullptr && texture->getPixelsWide() == width && texture->getPixelsHigh() == height) {
        // A failed refill leaves the existing texture in place on the sprite.
        if (texture->updateWithData(rgba, 0, 0, width, height)) return true;
        log("NativeView: a %d x %d picture could not be uploaded", width, height);
        return false;
    }
    auto* fresh = new (std::nothrow) Texture2D();
    const Size pixels(static_cast<float>(width), static_cast<float>(height));
    // The byte count is widened before multiplying so that a large picture cannot overflow an int;
    // each RGBA pixel takes 4 bytes.
    if (fresh == nullptr || !fresh->initWithData(rgba, static_cast<int64_t>(width) * height * 4,
                                                 Texture2D::PixelFormat::RGBA8888, width, height, pixels)) {
        log("NativeView: no texture for a %d x %d picture", width, height);
        delete fresh;
        return false;
    }
    if (texture != nullptr) texture->release();
    // The reference from new passes to the caller's pointer, which the caller must release, as
    // NativeWebView does in its destructor.
    texture = fresh;
    sprite->setTexture(texture);
    sprite->setTextureRect(Rect(Vec2(0.0f, 0.0f), pixels));
    // NativeWebView keeps its sprite hidden until a first picture exists, so showing it belongs to
    // the first successful upload.
    sprite->setVisible(true);
    return true;
}

// ---- NativeViewHost

NativeViewHost* NativeViewHost::getInstance()
{
    // The host is never deleted, so the listeners can capture this without outliving it.
    static NativeViewHost* instance = new NativeViewHost();
    return instance;
}

void NativeViewHost::addSubview(NativeView* view)
{
    if (view == nullptr || view->_superviewed) return;
    // Must come first: it creates the root that the view is attached to below.
    listen();
    view->retain();
    view->_superviewed = true;
    _subviews.push_back(view);
    _root->addChild(view, static_cast<int>(_subviews.size()));
}

void NativeViewHost::removeSubview(NativeView* view)
{
    const auto found = std::find(_subviews.begin(), _subviews.end(), view);
    if (found == _subviews.end()) return;
    // The list's reference is still held after the erase, which keeps the view alive through the
    // cancel and the detach until the last release.
    _subviews.erase(found);
    view->_superviewed = false;
    if (_touchedView == view) {
        // A view leaving in mid-touch is told so, and the separate reference taken when it claimed
        // the touch is given back.
        view->touchCancelled();
        view->release();
        _touchedView = nullptr;
    }
    _root->removeChild(view, true);
    view->release();
}

// A 1280 x 720 frame with a content scale factor of 2 gives 640 x 360 points. Without a GL view
// the size is zero.
Size NativeViewHost::getViewSize() const
{
    const GLView* glView = Director::getInstance()->getOpenGLView();
    if (glView == nullptr) return Size::ZERO;
    const float scale = glView->getContentScaleFactor();
    const Size& frame = glView->getFrameSize();
    return Size(frame.width / scale, frame.height / scale);
}

Vec2 NativeViewHost::platformPointOfTouch(const Touch* touch)
{
    const GLView* glView = Director::getInstance()->getOpenGLView();
    if (glView == nullptr || touch == nullptr) return Vec2(0.0f, 0.0f);
    const Vec2 design = touch->getLocationInView();
    const Rect& viewPort = glView->getViewPortRect();
    const float scale = glView->getContentScaleFactor();
    // Design x 100 at scale 2 with a left bar of 80 pixels is frame pixel 280, or 140 points at a
    // content scale factor of 2.
    return Vec2((design.x * glView->getScaleX() + viewPort.origin.x) / scale,
                (design.y * glView->getScaleY() + viewPort.origin.y) / scale);
}

// World coordinates go through the design resolution's scale into frame pixels, then into points; the y axis
// flips because platform views grow downwards.
Rect NativeViewHost::frameOfNode(const Node* node)
{
    Director* director = Director::getInstance();
    const GLView* glView = director->getOpenGLView();
    if (glView == nullptr || node == nullptr) return Rect::ZERO;
    const Size& frameSize = glView->getFrameSize();
    const float s = glView->getContentScaleFactor();
    const Size& winSize = director->getWinSize();
    const Size& content = node->getContentSize();
    const Vec2 leftBottom = node->convertToWorldSpace(Vec2(0.0f, 0.0f));
    const Vec2 rightTop = node->convertToWorldSpace(Vec2(content.width, content.height));
    // Take a 1280 x 720 frame, a 640 x 360 design, view scale 2 and s = 2. A node from (100, 50)
    // to (300, 150) gives x = (640 - 440) / 2 = 100, y = (360 + 60) / 2 = 210, and a size of 200 x
    // 100.
    const float x = (frameSize.width / 2 + (leftBottom.x - winSize.width / 2) * glView->getScaleX()) / s;
    const float y = (frameSize.height / 2 - (rightTop.y - winSize.height / 2) * glView->getScaleY()) / s;
    const float width = (rightTop.x - leftBottom.x) * glView->getScaleX() / s;
    const float height = (rightTop.y - leftBottom.y) * glView->getScaleY() / s;
    return Rect(x, y, width, height);
}

void NativeViewHost::listen()
{
    if (_root == nullptr) {
        _root = Node::create();
        _root->retain();
        _root->onEnter();
    }
    // The touch listener is created last and cleared on reset, so it stands for the whole set and
    // keeps later calls from registering twice.
    if (_touchListener != nullptr) return;

    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    _resetListener = EventListenerCustom::create(Director::EVENT_RESET, [this](EventCustom*) { directorReset(); });
    _resetListener->retain();
    dispatcher->addEventListenerWithFixedPriority(_resetListener, kDrawPriority);

    _drawListener = EventListenerCustom::create(Director::EVENT_AFTER_DRAW, [this](EventCustom*) { drawSubviews(); });
    _drawListener->retain();
    dispatcher->addEventListenerWithFixedPriority(_drawListener, kDrawPriority);

    _touchListener = EventListenerTouchOneByOne::create();
    _touchListener->retain();
    // A touch claimed by a view must not also reach the scene underneath.
    _touchListener->setSwallowTouches(true);
    _touchListener->onTouchBegan = [this](Touch* touch, Event*) { return onTouchBegan(touch); };
    _touchListener->onTouchMoved = [this](Touch* touch, Event*) { onTouchMoved(touch); };
    _touchListener->onTouchEnded = [this](Touch* touch, Event*) { onTouchEnded(touch); };
    _touchListener->onTouchCancelled = [this](Touch* touch, Event*) { onTouchCancelled(touch); };
    dispatcher->addEventListenerWithFixedPriority(_touchListener, kTouchPriority);
}

void NativeViewHost::directorReset()
{
    // Runs while the view is still listed and attached; the handler ignores its argument, so null
    // is fine.
    onTouchCancelled(nullptr);
    const std::vector<NativeView*> views = std::move(_subviews);
    _subviews.clear();
    // Cleared before the teardown, so a view calling removeFromSuperview during it does not come
    // back to the host.
    for (NativeView* view : views) view->_superviewed = false;
    if (_root != nullptr) {
        // Balances the onEnter made in listen.
        _root->onExit();
        _root->removeAllChildrenWithCleanup(true);
        _root->release();
        _root = nullptr;
    }
    for (NativeView* view : views) view->release();
    if (_drawListener != nullptr) _drawListener->release();
    if (_touchListener != nullptr) _touchListener->release();
    if (_resetListener != nullptr) _resetListener->release();
    _drawListener = nullptr;
    _touchListener = nullptr;
    _resetListener = nullptr;
}

void NativeViewHost::drawSubviews()
{
    Director* director = Director::getInstance();
    GLView* glView = director->getOpenGLView();
    Renderer* renderer = director->getRenderer();
    if (glView == nullptr || renderer == nullptr || _root == nullptr) return;
    // Also true for an empty list, so the GL state is left alone when there is nothing to show.
    if (std::none_of(_subviews.begin(), _subviews.end(), [](NativeView* v) { return !v->isHidden(); })) return;

    // The views cover the whole frame, letterbox bars included, in points with y up.
    const Size size = getViewSize();
    const Size& frame = glView->getFrameSize();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glViewport(0, 0, static_cast<GLsizei>(frame.width), static_cast<GLsizei>(frame.height));
    director->pushMatrix(MatrixStackType::PROJECTION);
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024, &projection);
    director->loadMatrix(MatrixStackType::PROJECTION, projection);

    // Layout is redone on each draw, so frame and hidden changes need no notice to the host.
    for (NativeView* view : _subviews) {
        view->layoutInHost(size.height);
        view->setVisible(!view->isHidden());
    }
    _root->visit(renderer, Mat4::IDENTITY, 0);
    // The queued commands must run before the viewport is put back, or the views would be drawn
    // into the scene's viewport.
    renderer->render();

    director->popMatrix(MatrixStackType::PROJECTION);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// A touch anywhere ends text entry in views it misses; the front-most shown view under it may claim it.
bool NativeViewHost::onTouchBegan(Touch* touch)
{
    const Vec2 point = platformPointOfTouch(touch);
    const std::vector<NativeView*> views = _subviews; // a view may leave while being told
    for (NativeView* view : views) {
        if (view->isFirstResponder() && !view->containsPlatformPoint(point)) view->resignFirstResponder();
    }
    // One touch is tracked at a time. A second finger is declined here, though it has already
    // ended text entry above.
    if (_touchedView != nullptr) return false;
    for (auto it = _subviews.rbegin(); it != _subviews.rend(); ++it) {
        NativeView* view = *it;
        if (!view->containsPlatformPoint(point)) continue;
        // A refusal ends the search: views further back are not asked, and the touch goes on to
        // the other listeners.
        if (!view->touchBegan(point)) return false;
        view->retain();
        _touchedView = view;
        return true;
    }
    return false;
}

void NativeViewHost::onTouchMoved(Touch* touch)
{
    if (_touchedView != nullptr) _touchedView->touchMoved(platformPointOfTouch(touch));
}

void NativeViewHost::onTouchEnded(Touch* touch)
{
    NativeView* view = _touchedView;
    // Cleared before the view is told, so a view that removes itself in touchEnded is not sent a
    // cancel as well. The claim's reference keeps it alive until the release below.
    _touchedView = nullptr;
    if (view == nullptr) return;
    view->touchEnded(platformPointOfTouch(touch));
    view->release();
}

void NativeViewHost::onTouchCancelled(Touch* /*touch*/)
{
    NativeView* view = _touchedView;
    _touchedView = nullptr;
    if (view == nullptr) return;
    view->touchCancelled();
    view->release();
}

} // namespace engine
