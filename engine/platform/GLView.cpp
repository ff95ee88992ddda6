/*
 * Keeps the mapping between frame pixels and design units, and turns raw platform touches into
 * engine touch events. The frame and design sizes go through the resolution policy to give two
 * scales and a centred viewport rectangle; the camera viewport, scissor box and touch positions
 * are all converted with those same values, so they go stale together until
 * updateDesignResolutionSize runs. Touches live in process-wide slots from their begin to their
 * end or cancel, and each batch leaves as one event through the director's dispatcher.
 */
#include "engine/platform/GLView.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventTouch.h"
#include "engine/foundation/Mat4.h"
#include "engine/foundation/Touch.h"
#include "engine/renderer/FrameBuffer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace engine {

static_assert(GLView::MAX_TOUCHES == EventTouch::MAX_TOUCHES, "the view and its events agree on the slot count");

GLContextAttrs GLView::s_glContextAttrs;
// Slot pointer, used bit and identity entry describe one finger and must change together. The slot
// holds the reference made in handleTouchesBegin until the end or cancel path takes it over.
Touch* GLView::s_touchSlots[GLView::MAX_TOUCHES] = {};
uint32_t GLView::s_usedTouchSlotBits = 0;
std::map<intptr_t, int> GLView::s_touchIdToIndex;

void GLView::setFrameSize(float width, float height)
{
    _screenSize = Size(width, height);
    // The first frame doubles as the design size, which leaves updateDesignResolutionSize a usable
    // divisor before anyone chooses a resolution.
    if (_designResolutionSize.equals(Size::ZERO)) _designResolutionSize = _screenSize;
}

// Only a cropping policy hides part of the design area; every other one shows all of it from its origin.
Size GLView::getVisibleSize() const
{
    if (_resolutionPolicy != ResolutionPolicy::FILL_CROP) return _designResolutionSize;
    // A 960x640 design cropped onto a 1920x1080 frame has scale 2, so 960x540 design points show.
    return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
}

Vec2 GLView::getVisibleOrigin() const
{
    if (_resolutionPolicy != ResolutionPolicy::FILL_CROP) return Vec2(0.0f, 0.0f);
    // Half of the hidden part lies before the origin: in the same example (640 - 540) / 2 gives y
    // = 50.
    return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) * 0.5f,
                (_designResolutionSize.height - _screenSize.height / _scaleY) * 0.5f);
}

Rect GLView::getVisibleRect() const
{
    return Rect(getVisibleOrigin(), getVisibleSize());
}

Rect GLView::getSafeAreaRect() const
{
    return getVisibleRect();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy)
{
    if (width == 0.0f || height == 0.0f) return;
    _designResolutionSize = Size(width, height);
    _resolutionPolicy = resolutionPolicy;
    updateDesignResolutionSize();
}

void GLView::applyResolutionPolicy()
{
    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;
    switch (_resolutionPolicy) {
    case ResolutionPolicy::FILL_CROP:
        // The larger scale covers the whole frame and pushes the other axis past its edges: of 2
        // and 1.6875, 2 wins.
        _scaleX = _scaleY = std::max(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::FIT_ALL:
        // The smaller scale keeps everything inside and leaves bars: with 1.6875 the 960 wide
        // design fills 1620 of 1920 pixels.
        _scaleX = _scaleY = std::min(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::MATCH_HEIGHT:
        _scaleX = _scaleY;
        // The design width is rewritten to suit the frame: 1920 / 1.6875 is 1137.8, rounded up to
        // 1138 so that no gap is left at the sides.
        _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
        break;
    case ResolutionPolicy::MATCH_WIDTH:
        _scaleY = _scaleX;
        _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
        break;
    case ResolutionPolicy::STRETCH:
    case ResolutionPolicy::UNSET:
        break;
    }
}

void GLView::updateDesignResolutionSize()
{
    // The policy divides by the design size and later conversions divide by the scales, so a zero
    // side must stop here, with the old mapping kept.
    if (_screenSize.width <= 0.0f || _screenSize.height <= 0.0f || _designResolutionSize.width <= 0.0f ||
        _designResolutionSize.height <= 0.0f)
        return;
    applyResolutionPolicy();

    const float viewPortW = _designResolutionSize.width * _scaleX;
    const float viewPortH = _designResolutionSize.height * _scaleY;
    // Centring makes the origin negative on a cropped axis: 640 * 2 = 1280 pixels in a 1080 frame
    // start at -100.
    _viewPortRect.setRect((_screenSize.width - viewPortW) * 0.5f, (_screenSize.height - viewPortH) * 0.5f,
                          viewPortW, viewPortH);

    Director* director = Director::getInstance();
    director->setWinSizeFromView(_designResolutionSize);
    // The kind of projection stays the same; it is set again once the director has the new size.
    director->setProjection(director->getProjection());

    // GL gets the whole frame, not _viewPortRect; the offset is added in setViewPortInPoints
    // instead.
    glViewport(0, 0, static_cast<GLsizei>(_screenSize.width), static_cast<GLsizei>(_screenSize.height));
}

void GLView::setViewPortInPoints(float x, float y, float w, float h)
{
    Camera::setDefaultViewport(experimental::Viewport(x * _scaleX + _viewPortRect.origin.x,
                                                      y * _scaleY + _viewPortRect.origin.y, w * _scaleX,
                                                      h * _scaleY));
}

void GLView::setScissorInPoints(float x, float y, float w, float h)
{
    // The casts drop fractions of a pixel, so getScissorRect can read back a slightly different
    // box than was set.
    glScissor(static_cast<GLint>(x * _scaleX + _viewPortRect.origin.x),
              static_cast<GLint>(y * _scaleY + _viewPortRect.origin.y), static_cast<GLsizei>(w * _scaleX),
              static_cast<GLsizei>(h * _scaleY));
}

bool GLView::isScissorEnabled()
{
    return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
}

Rect GLView::getScissorRect()
{
    GLfloat box[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_SCISSOR_BOX, box);
    // Inverse of setScissorInPoints: only the position loses the viewport offset, while the size
    // is just scaled.
    return Rect((box[0] - _viewPortRect.origin.x) / _scaleX, (box[1] - _viewPortRect.origin.y) / _scaleY,
                box[2] / _scaleX, box[3] / _scaleY);
}

void GLView::renderScene(Scene* scene, Renderer* renderer)
{
    if (scene != nullptr) scene->render(renderer, Mat4::IDENTITY, nullptr);
}

EventDispatcher* GLView::getEventDispatcher() const
{
    return Director::getInstance()->getEventDispatcher();
}

Vec2 GLView::toViewPoint(float x, float y) const
{
    // Because the viewport is centred, its offset is the same from the top as from the bottom, so
    // it also suits y-down input. With the cropped example, pixel y = 0 becomes (0 + 100) / 2 =
    // 50.
    return Vec2((x - _viewPortRect.origin.x) / _scaleX, (y - _viewPortRect.origin.y) / _scaleY);
}

int GLView::findSlot(intptr_t id)
{
    const auto found = s_touchIdToIndex.find(id);
    return found == s_touchIdToIndex.end() ? -1 : found->second;
}

int GLView::takeFreeSlot()
{
    for (int slot = 0; slot < MAX_TOUCHES; ++slot) {
        const uint32_t bit = 1u << slot;
        if ((s_usedTouchSlotBits & bit) == 0) {
            // The slot is claimed at once, so the caller must fill it or give it back through
            // freeSlot.
            s_usedTouchSlotBits |= bit;
            return slot;
        }
    }
    return -1;
}

void GLView::freeSlot(int slot, intptr_t id)
{
    // Only the bookkeeping is cleared; the touch is not released, and the caller must still hold
    // its pointer.
    s_touchSlots[slot] = nullptr;
    if (slot < MAX_TOUCHES) s_usedTouchSlotBits &= ~(1u << slot);
    s_touchIdToIndex.erase(id);
}

void GLView::dispatchTouchEvent(EventTouch* event)
{
    EventDispatcher* dispatcher = getEventDispatcher();
    if (dispatcher != nullptr) dispatcher->dispatchEvent(event);
}

void GLView::dispatchTouches(int eventCode, const std::vector<Touch*>& touches)
{
    if (touches.empty()) return;
    // The event lives on the stack, so its address is valid only while the dispatch runs.
    EventTouch event;
    event.setTouches(touches);
    event.setEventCode(static_cast<EventTouch::EventCode>(eventCode));
    dispatchTouchEvent(&event);
}

void GLView::handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[])
{
    std::vector<Touch*> touches;
    touches.reserve(MAX_TOUCHES);
    for (int i = 0; i < num; ++i) {
        // A repeated begin for a finger already tracked is ignored and keeps its first slot and
        // touch.
        if (findSlot(ids[i]) >= 0) continue;
        Touch* touch = new (std::nothrow) Touch();
        if (touch == nullptr) continue;
        const int slot = takeFreeSlot();
        // With all slots taken the finger is dropped. Its identity never enters the map, so its
        // later moves and its end are skipped too.
        if (slot < 0) {
            delete touch;
            continue;
        }
        s_touchSlots[slot] = touch;
        const Vec2 point = toViewPoint(xs[i], ys[i]);
        touch->setTouchInfo(slot, point.x, point.y, 0.0f, 0.0f);
        s_touchIdToIndex[ids[i]] = slot;
        touches.push_back(touch);
    }
    dispatchTouches(static_cast<int>(EventTouch::EventCode::BEGAN), touches);
}

void GLView::handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[])
{
    handleTouchesMove(num, ids, xs, ys, nullptr, nullptr);
}

void GLView::handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[], const float fs[],
                               const float ms[])
{
    std::vector<Touch*> touches;
    touches.reserve(MAX_TOUCHES);
    for (int i = 0; i < num; ++i) {
        const int slot = findSlot(ids[i]);
        if (slot < 0) continue;
        Touch* touch = s_touchSlots[slot];
        if (touch == nullptr) return;
        const Vec2 point = toViewPoint(xs[i], ys[i]);
        // The two arrays are tested separately, so a caller may give one without the other.
        touch->setTouchInfo(slot, point.x, point.y, fs != nullptr ? fs[i] : 0.0f, ms != nullptr ? ms[i] : 0.0f);
        touches.push_back(touch);
    }
    dispatchTouches(static_cast<int>(EventTouch::EventCode::MOVED), touches);
}

void GLView::handleTouchesEnd(int num, const intptr_t ids[], const float xs[], const float ys[])
{
    handleTouchesOfEndOrCancel(static_cast<int>(EventTouch::EventCode::ENDED), num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, const intptr_t ids[], const float xs[], const float ys[])
{
    handleTouchesOfEndOrCancel(static_cast<int>(EventTouch::EventCode::CANCELLED), num, ids, xs, ys);
}

void GLView::handleTouchesOfEndOrCancel(int eventCode, int num, const intptr_t ids[], const float xs[],
                                        const float ys[])
{
    std::vector<Touch*> touches;
    touches.reserve(MAX_TOUCHES);
    for (int i = 0; i < num; ++i) {
        const int slot = findSlot(ids[i]);
        if (slot < 0) continue;
        Touch* touch = s_touchSlots[slot];
        if (touch == nullptr) {
            // Broken bookkeeping ends the call; the touches already taken out of their slots are not leaked.
            for (Touch* taken : touches) taken->release();
            return;
        }
        const Vec2 point = toViewPoint(xs[i], ys[i]);
        touch->setTouchInfo(slot, point.x, point.y, 0.0f, 0.0f);
        touches.push_back(touch);
        // The slot is free before the dispatch, so a touch begun from within a listener can
        // already reuse it; the local list keeps the ended touch alive until the release below.
        freeSlot(slot, ids[i]);
    }
    dispatchTouches(eventCode, touches);
    // A touch no listener kept ends here.
    for (Touch* touch : touches) touch->release();
}

} // namespace engine
