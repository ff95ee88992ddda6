/*
 * Takes over the release step of a scroll so that the glide starts with the finger's velocity
 * times the list's own factor.
 */
#include "game/map/BQListView.h"

#include "engine/ui/ScrollViewBar.h"

#include <new>

BQListView* BQListView::create()
{
    auto* list = new (std::nothrow) BQListView();
    if (list == nullptr) return nullptr;
    if (!list->init()) {
        delete list;
        return nullptr;
    }
    list->autorelease();
    return list;
}

// The scroll view's release with the velocity scaled; the list view's snapping is never used by the game.
void BQListView::handleReleaseLogic(engine::Touch* touch)
{
    if (!_bePressed) return;
    engine::Vec3 current;
    engine::Vec3 previous;
    // The last move is gathered first so that it counts in the velocity computed below.
    if (calculateCurrAndPrevTouchPoints(touch, &current, &previous)) {
        gatherTouchMove(engine::Vec2(current.x - previous.x, current.y - previous.y));
    }
    _bePressed = false;
    if (!startBounceBackIfNeeded() && _inertiaScrollEnabled) {
        // Factor 0.5 turns a velocity of 800 into 400; factor 0 gives the zero vector, and no
        // glide starts.
        const engine::Vec2 velocity = calculateTouchMoveVelocity() * _inertiaFactor;
        if (velocity != engine::Vec2()) startInertiaScroll(velocity);
    }
    forEachScrollBar([](engine::ui::ScrollViewBar* bar) { bar->onTouchEnded(); });
    if (_scrolling) processScrollingEndedEvent();
}
