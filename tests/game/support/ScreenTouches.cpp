/*
 * Turns a screen point with y up into the window's own pixels and hands it to the view as a touch,
 * so that a test's tap enters where the platform's touches do. Without a view the touch is
 * dropped.
 */
#include "tests/game/support/ScreenTouches.h"

#include "engine/foundation/Director.h"
#include "engine/platform/GLView.h"

#include <cstdint>

namespace bqtest {

void touchScreen(TouchPhase phase, const engine::Vec2& point)
{
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    if (view == nullptr) return;
    const engine::Rect& viewport = view->getViewPortRect();
    // One fixed id ties the phases together: Move, Up and Cancel carry on the touch that Down
    // began.
    intptr_t id = 1;
    // The view's pixels run downwards from the top of the frame.
    float x = viewport.origin.x + point.x * view->getScaleX();
    // With a design height of 768, a scale of 2 and an origin of 0, y = 700 becomes (768 - 700) *
    // 2 = 136.
    float y = viewport.origin.y + (view->getDesignResolutionSize().height - point.y) * view->getScaleY();
    switch (phase) {
    case TouchPhase::Down:
        view->handleTouchesBegin(1, &id, &x, &y);
        break;
    case TouchPhase::Move:
        view->handleTouchesMove(1, &id, &x, &y);
        break;
    case TouchPhase::Up:
        view->handleTouchesEnd(1, &id, &x, &y);
        break;
    case TouchPhase::Cancel:
        view->handleTouchesCancel(1, &id, &x, &y);
        break;
    }
}

void tapScreenPoint(const engine::Vec2& point)
{
    touchScreen(TouchPhase::Down, point);
    touchScreen(TouchPhase::Up, point);
}

} // namespace bqtest
