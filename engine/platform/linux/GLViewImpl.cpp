#include "engine/platform/linux/GLViewImpl.h"

#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventKeyboard.h"
#include "engine/foundation/Log.h"
#include "engine/platform/linux/HeadlessSurface.h"
#include "engine/platform/linux/PngWriter.h"
#include "engine/platform/linux/SDLWindowSurface.h"

#include <new>
#include <utility>

namespace engine {

GLViewImpl* GLViewImpl::createWithSDLWindow(const std::string& title, int width, int height)
{
    return createWithSurface(SDLWindowSurface::create(title, width, height));
}

GLViewImpl* GLViewImpl::createHeadless(int width, int height)
{
    return createWithSurface(HeadlessSurface::create(width, height));
}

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
    return true;
}

void GLViewImpl::end()
{
    _surface.reset();
    release();
}

void GLViewImpl::swapBuffers()
{
    if (_surface != nullptr) _surface->swapBuffers();
}

void GLViewImpl::setIMEKeyboardState(bool open)
{
    if (_surface != nullptr) _surface->setTextInputActive(open);
}

bool GLViewImpl::windowShouldClose()
{
    return _surface == nullptr || _surface->shouldClose();
}

void GLViewImpl::pollEvents()
{
    if (_surface != nullptr) _surface->pollEvents(*this);
}

bool GLViewImpl::setContentScaleFactor(float scaleFactor)
{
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
    setFrameSize(static_cast<float>(width), static_cast<float>(height));
    updateDesignResolutionSize();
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
    return PngWriter::writeRGBA(path, _surface->getWidth(), _surface->getHeight(), _surface->readPixels());
}

} // namespace engine
