// engine::NativeViewHost: the views floating over the GL view (web pages, video, text input), which this
// platform has no window system to composite: the engine draws them after each frame and routes their touches.
//
// A native view's frame is in platform points, origin at the view's top-left, y down, as a subview of the
// platform view would have it. The host draws its views in front of everything the director drew (before any
// after-draw screenshot is taken) and gives a touch to the front-most shown view under it that wants it.
#pragma once

#include "engine/foundation/Geometry.h"
#include "engine/foundation/Vec2.h"
#include "engine/scene/Node.h"

#include <vector>

namespace engine {

class EventListenerCustom;
class Sprite;
class Texture2D;
class EventListenerTouchOneByOne;
class Touch;

class NativeView : public Node {
public:
    // Frame in platform points (x, y of the top-left corner, y down).
    void setFrame(const Rect& frame);
    const Rect& getFrame() const { return _frame; }
    virtual void setHidden(bool hidden) { _hidden = hidden; }
    bool isHidden() const { return _hidden; }
    void setAlpha(float alpha);
    float getAlpha() const { return _alpha; }

    // Whether the view is in the host's list.
    bool hasSuperview() const { return _superviewed; }
    void removeFromSuperview();

    // A shown view under the point (platform points).
    bool containsPlatformPoint(const Vec2& point) const;

    // Touches in platform points; a view that answers true to began gets the rest of that touch.
    virtual bool touchBegan(const Vec2& /*point*/) { return false; }
    virtual void touchMoved(const Vec2& /*point*/) {}
    virtual void touchEnded(const Vec2& /*point*/) {}
    virtual void touchCancelled() {}

    // Text entry: a view that holds the keyboard gives it up when a touch lands anywhere outside it.
    virtual bool isFirstResponder() const { return false; }
    virtual void resignFirstResponder() {}

protected:
    NativeView() = default;
    // Puts an RGBA picture (top row first) on the sprite: the texture is refilled when the size is the same,
    // else replaced (texture holds one reference). False (logged) when the upload fails.
    static bool showPixels(Sprite* sprite, Texture2D*& texture, const uint8_t* rgba, int width, int height);
    // Places the node for a host view viewHeight points tall (node space is y up).
    virtual void layoutInHost(float viewHeight);
    // Called when the frame's size changed.
    virtual void frameSizeChanged() {}

private:
    friend class NativeViewHost;
    Rect _frame;
    bool _hidden = false;
    float _alpha = 1.0f;
    bool _superviewed = false;
};

class NativeViewHost {
public:
    static NativeViewHost* getInstance();

    // Puts the view in front of the others (retained); a view already there stays where it is.
    void addSubview(NativeView* view);
    void removeSubview(NativeView* view);
    const std::vector<NativeView*>& getSubviews() const { return _subviews; }

    // The platform view's size in points: the GL view's frame over its content scale factor.
    Size getViewSize() const;
    // Platform points (y down) of a touch's position on the GL view.
    static Vec2 platformPointOfTouch(const Touch* touch);
    // Where a node's content box lands in platform points, as the axis-aligned box between its transformed
    // bottom-left and top-right corners.
    static Rect frameOfNode(const Node* node);

    // Draws the shown views over the current frame; the director's after-draw event calls it.
    void drawSubviews();

private:
    NativeViewHost() = default;
    void listen();
    // A reset director drops every listener, and the host's root and views were made under it: the host lets go
    // of them all, and the next view added starts it afresh on the director that runs then.
    void directorReset();
    bool onTouchBegan(Touch* touch);
    void onTouchMoved(Touch* touch);
    void onTouchEnded(Touch* touch);
    void onTouchCancelled(Touch* touch);

    std::vector<NativeView*> _subviews; // back to front, retained
    // The root the views are visited under, running so their actions and timers work.
    Node* _root = nullptr;
    EventListenerCustom* _drawListener = nullptr;
    EventListenerTouchOneByOne* _touchListener = nullptr;
    EventListenerCustom* _resetListener = nullptr;
    // The view that claimed the current touch (retained while it lasts).
    NativeView* _touchedView = nullptr;
};

} // namespace engine
