#include "engine/platform/GLView.h"

namespace engine {

// Without a cropping resolution policy the whole design area shows, from its origin.
Size GLView::getVisibleSize() const
{
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const
{
    return Vec2(0.0f, 0.0f);
}

Rect GLView::getVisibleRect() const
{
    return Rect(getVisibleOrigin(), getVisibleSize());
}

Rect GLView::getSafeAreaRect() const
{
    return getVisibleRect();
}

} // namespace engine
