/*
 * Connects a drawing surface to the engine's view: frame calls go down to the surface, while its
 * resizes, back key and text come up through the handle methods. The view owns the surface from
 * creation until end, after which the calls that forward to it do nothing or return a fallback.
 * Text input is gated by one open flag, and text still being composed is committed when the
 * keyboard closes. Screenshots read the pixels on the calling thread and can leave the PNG writing
 * to another.
 */
#include "engine/platform/linux/GLViewImpl.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventKeyboard.h"
#include "engine/foundation/IMEDispatcher.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/RenderBackend.h"
#include "engine/foundation/TimingTrace.h"
#include "engine/platform/linux/HeadlessSurface.h"
#include "engine/platform/linux/NullSurface.h"
#include "engine/platform/linux/PngWriter.h"
#include "engine/platform/linux/SDLWindowSurface.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

namespace engine {

namespace {

// Points of the platform's small system font, which sets the caret's distance above the keyboard.
constexpr float kSmallSystemFontSize = 12.0f;

} // namespace

GLViewImpl* GLViewImpl::createWithSDLWindow(const std::string& title, int width, int height)
{
    return createWithSurface(SDLWindowSurface::create(title, width, height));
}

GLViewImpl* GLViewImpl::createHeadless(int width, int height)
{
    if (RenderBackend::isNull()) return createWithSurface(std::make_unique<NullSurface>(width, height));
    return createWithSurface(HeadlessSurface::create(width, height));
}

// Takes over the surface, so a failed start frees it along with the view. A back end that couldn't
// be created arrives as null and gives a null view.
GLViewImpl* GLViewImpl::createWithSurface(std::unique_ptr<GLSurface> surface)
{
    if (surface == nullptr) return nullptr;
    auto* view = new (std::nothrow) GLViewImpl();
    if (view == nullptr || !view->initWithSurface(std::move(surface))) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

// Frame and design size both start as the drawable's pixel size.
bool GLViewImpl::initWithSurface(std::unique_ptr<GLSurface> surface)
{
    if (surface == nullptr) return false;
    _surface = std::move(surface);
    setFrameSize(static_cast<float>(_surface->getWidth()), static_cast<float>(_surface->getHeight()));
    // An unset or empty variable leaves the insets at zero.
    if (const char* text = std::getenv("BQ_SAFE_AREA"); text != nullptr && *text != '\0') {
        float insets[4];
        if (parseSafeAreaInsets(text, insets)) {
            setSafeAreaInsets(insets[0], insets[1], insets[2], insets[3]);
        } else {
            log("ERROR: BQ_SAFE_AREA=%s is not \"left,bottom,right,top\" in points, ignored", text);
        }
    }
    return true;
}

bool GLViewImpl::parseSafeAreaInsets(const std::string& text, float insets[4])
{
    const char* at = text.c_str();
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        // strtof sets errno on a range error but doesn't clear it on success, so an old error
        // would otherwise refuse a good number.
        errno = 0;
        const float value = std::strtof(at, &end);
        // end == at means no number was found. strtof also accepts "inf" and "nan", which the
        // finite check turns away.
        if (end == at || errno != 0 || !std::isfinite(value) || value < 0.0f) return false;
        // The separator must follow at once and the text must end after the fourth number:
        // "0,34,0" fails at the third, where the end stands in place of a comma.
        if (*end != (i < 3 ? ',' : '\0')) return false;
        // Written one by one, so after a false result the first entries may already have changed.
        insets[i] = value;
        at = end + 1;
    }
    return true;
}

void GLViewImpl::setSafeAreaInsets(float left, float bottom, float right, float top)
{
    _safeAreaInsets[0] = left;
    _safeAreaInsets[1] = bottom;
    _safeAreaInsets[2] = right;
    _safeAreaInsets[3] = top;
}

Rect GLViewImpl::getSafeAreaRect() const
{
    const float left = _safeAreaInsets[0];
    const float bottom = _safeAreaInsets[1];
    const float right = _safeAreaInsets[2];
    const float top = _safeAreaInsets[3];
    if (left == 0.0f && bottom == 0.0f && right == 0.0f && top == 0.0f) return getVisibleRect();
    // Insets in points become pixels, then design points (y down) inside the design area.
    const float s = getContentScaleFactor();
    const Rect& viewport = getViewPortRect();
    const Size& design = getDesignResolutionSize();
    // With a content scale of 2, a left inset of 10 points is 20 pixels; with the viewport
    // starting at 8 and a view scale of 2 that is (20 - 8) / 2 = 6 design points. An inset that
    // ends inside the border beside the design area comes out negative and is clamped to 0.
    const float minX = std::max((left * s - viewport.origin.x) / getScaleX(), 0.0f);
    const float maxY = std::min((_screenSize.height - bottom * s - viewport.origin.y) / getScaleY(), design.height);
    const float maxX = std::min((_screenSize.width - right * s - viewport.origin.x) / getScaleX(), design.width);
    const float minY = std::max((top * s - viewport.origin.y) / getScaleY(), 0.0f);
    const Director* director = Director::getInstance();
    // With y down, maxY is the lower edge, so this corner becomes the rect's origin and the second
    // one gives its size.
    const Vec2 first = director->convertToGL(Vec2(minX, maxY));
    const Vec2 second = director->convertToGL(Vec2(maxX, minY));
    return Rect(first.x, first.y, second.x - first.x, second.y - first.y);
}

void GLViewImpl::end()
{
    // The surface goes first, because release may delete this view.
    _surface.reset();
    release();
}

void GLViewImpl::swapBuffers()
{
    if (_surface != nullptr) _surface->swapBuffers();
}

// Opening an open keyboard, or closing a closed one, posts nothing.
void GLViewImpl::setIMEKeyboardState(bool open)
{
    if (open == _textInputActive) return;
    // Must run before the surface stops text input, so that the text being composed is typed
    // rather than lost.
    if (!open) unmarkText();
    // Set before the notifications go out, so a listener that asks for the same state again
    // returns at the first line.
    _textInputActive = open;
    if (_surface != nullptr) _surface->setTextInputActive(open);
    if (open)
        postKeyboardShow();
    else
        postKeyboardHide();
}

bool GLViewImpl::windowShouldClose()
{
    // A view without a surface counts as closed, so a loop that asks this ends after end.
    return _surface == nullptr || _surface->shouldClose();
}

void GLViewImpl::pollEvents()
{
    if (_surface != nullptr) _surface->pollEvents(*this);
}

bool GLViewImpl::setContentScaleFactor(float scaleFactor)
{
    // Changes the view's design scales only; getContentScaleFactor goes on answering with the
    // surface's own factor.
    _scaleX = _scaleY = scaleFactor;
    return true;
}

float GLViewImpl::getContentScaleFactor() const
{
    return _surface != nullptr ? _surface->getContentScaleFactor() : 1.0f;
}

bool GLViewImpl::makeContextCurrent()
{
    return _surface != nullptr && _surface->makeCurrent();
}

bool GLViewImpl::isContextCurrent() const
{
    return _surface != nullptr && _surface->isCurrent();
}

bool GLViewImpl::isVisible() const
{
    return _surface != nullptr && _surface->isVisible();
}

bool GLViewImpl::hasVSync() const
{
    return _surface != nullptr && _surface->hasVSync();
}

void GLViewImpl::handleBackKey(bool pressed)
{
    EventDispatcher* dispatcher = getEventDispatcher();
    if (dispatcher == nullptr) return;
    EventKeyboard event(EventKeyboard::KeyCode::KEY_BACK, pressed);
    dispatcher->dispatchEvent(&event);
}

void GLViewImpl::handleSurfaceResize(int width, int height)
{
    // The frame must be new before the design resolution is laid onto it.
    setFrameSize(static_cast<float>(width), static_cast<float>(height));
    updateDesignResolutionSize();
}

void GLViewImpl::handleTextInput(const char* text, size_t length)
{
    if (!_textInputActive) return;
    // The committed text takes the composed text's place; if that were kept, unmarkText would
    // later type it as well.
    _markedText.clear();
    IMEDispatcher::getInstance()->dispatchInsertText(text, length);
}

void GLViewImpl::handleDeleteBackward()
{
    if (!_textInputActive) return;
    _markedText.clear();
    IMEDispatcher::getInstance()->dispatchDeleteBackward();
}

void GLViewImpl::handleMarkedText(const std::string& text)
{
    if (_textInputActive) _markedText = text;
}

void GLViewImpl::unmarkText()
{
    if (_markedText.empty()) return;
    // Moved out and cleared before dispatching, so a listener that closes the keyboard from here
    // finds nothing left to commit a second time.
    const std::string text = std::move(_markedText);
    _markedText.clear();
    IMEDispatcher::getInstance()->dispatchInsertText(text.data(), text.size());
}

IMEKeyboardNotificationInfo GLViewImpl::makeKeyboardInfo() const
{
    // Worked out in pixels and then divided by the view scales: a viewport starting at -40 with a
    // vertical scale of 2 gives a strip 20 design points high.
    Rect pixels(0.0f, 0.0f, _screenSize.width, 0.0f);
    // A design area sticking out below the frame: the strip reaches down to the design area's bottom.
    if (_viewPortRect.origin.y < 0.0f) pixels.size.height -= _viewPortRect.origin.y;
    const Rect design(pixels.origin.x / _scaleX, pixels.origin.y / _scaleY, pixels.size.width / _scaleX,
                      pixels.size.height / _scaleY);
    IMEKeyboardNotificationInfo info;
    // Equal begin and end with no duration describe a keyboard that is simply there, with no slide
    // to follow.
    info.begin = design;
    info.end = design;
    info.duration = 0.0f;
    return info;
}

void GLViewImpl::postKeyboardShow()
{
    IMEDispatcher* dispatcher = IMEDispatcher::getInstance();
    IMEKeyboardNotificationInfo info = makeKeyboardInfo();
    dispatcher->dispatchKeyboardWillShow(info);
    // Made again because a listener of the first notification may have changed the view's layout.
    info = makeKeyboardInfo();
    dispatcher->dispatchKeyboardDidShow(info);
    // The caret sits a small system font's height above the keyboard, in view points from the top.
    const float viewHeight = _screenSize.height / getContentScaleFactor();
    const Rect& end = info.end;
    // For a view 720 points high and an empty strip at the bottom, the caret's y is 720 - (0 + 0 +
    // 12) = 708.
    _caretRect = Rect(end.origin.x, viewHeight - (end.origin.y + end.size.height + kSmallSystemFontSize),
                      end.size.width, 0.0f);
    _keyboardShown = true;
}

void GLViewImpl::postKeyboardHide()
{
    IMEDispatcher* dispatcher = IMEDispatcher::getInstance();
    IMEKeyboardNotificationInfo info = makeKeyboardInfo();
    dispatcher->dispatchKeyboardWillHide(info);
    // Cleared between the two notifications, so listeners of the second already see no caret.
    _caretRect = Rect::ZERO;
    info = makeKeyboardInfo();
    dispatcher->dispatchKeyboardDidHide(info);
    _keyboardShown = false;
}

std::vector<uint8_t> GLViewImpl::readPixels()
{
    return _surface != nullptr ? _surface->readPixels() : std::vector<uint8_t>();
}

bool GLViewImpl::saveScreenshot(const std::string& path)
{
    if (_surface == nullptr) {
        log("GLViewImpl: no surface to take a screenshot of");
        return false;
    }
    std::vector<uint8_t> pixels = _surface->readPixels();
    TimingTrace::mark("screenshot_read");
    // The pixels are moved, not copied, into the writer, and the call returns once the writing is
    // over.
    return PngWriter::writeRGBA(path, _surface->getWidth(), _surface->getHeight(), std::move(pixels));
}

std::future<bool> GLViewImpl::saveScreenshotInBackground(const std::string& path)
{
    if (_surface == nullptr) {
        log("GLViewImpl: no surface to take a screenshot of");
        // A future that is already answered lets the caller treat this failure like a failed
        // write.
        std::promise<bool> none;
        none.set_value(false);
        return none.get_future();
    }
    // Only the read needs the GL context; encoding and writing need nothing of the view.
    std::vector<uint8_t> pixels = _surface->readPixels();
    TimingTrace::mark("screenshot_read");
    // The path is copied and the pixels are moved into the task, so the view may end meanwhile.
    // The future's destructor waits for the task, so a caller that drops it at once waits for the
    // write.
    return std::async(std::launch::async, &PngWriter::writeRGBA, path, _surface->getWidth(), _surface->getHeight(),
                      std::move(pixels));
}

} // namespace engine
