// engine::Layer, engine::LayerColor and engine::LayerGradient: full-window nodes that hear input, and their
// solid-colour and two-colour gradient kinds.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/foundation/EventKeyboard.h"
#include "engine/foundation/Geometry.h"
#include "engine/foundation/Mat4.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vec3.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/scene/Node.h"
#include "engine/scene/TextureProtocol.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Acceleration;
class Event;
class EventListener;
class Touch;

class Layer : public Node {
public:
    enum class TouchMode : std::int32_t {
        ALL_AT_ONCE = 0,
        ONE_BY_ONE = 1,
    };

    // Window-sized; null when init fails.
    static Layer* create();

    // "<Layer | Tag = %d>".
    std::string getDescription() const override;
    // Takes the director's window size as the content size.
    bool init() override;

    // Handlers the listeners call; game layers override them. The one-by-one form claims every touch.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);
    virtual void onAcceleration(Acceleration* acceleration, Event* event);

    // A change re-registers the touch listener when touch is on.
    virtual void setTouchMode(TouchMode mode);
    virtual TouchMode getTouchMode() const { return _touchMode; }
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const { return _swallowsTouches; }
    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    virtual void setAccelerometerEnabled(bool enabled);
    virtual void setAccelerometerInterval(double interval);
    virtual bool isKeyboardEnabled() const { return _keyboardEnabled; }
    virtual void setKeyboardEnabled(bool enabled);
    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);
    virtual bool isKeypadEnabled() const { return isKeyboardEnabled(); }
    virtual void setKeypadEnabled(bool enabled) { setKeyboardEnabled(enabled); }

    // Registers (or removes) a touch listener of the current mode with scene-graph priority.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }

    // The registered listeners (owned by the dispatcher); null when off.
    EventListener* getTouchListener() const { return _touchListener; }
    EventListener* getKeyboardListener() const { return _keyboardListener; }
    EventListener* getAccelerationListener() const { return _accelerationListener; }

protected:
    Layer();

    bool _touchEnabled = false;
    bool _accelerometerEnabled = false;
    bool _keyboardEnabled = false;
    EventListener* _touchListener = nullptr;
    EventListener* _keyboardListener = nullptr;
    EventListener* _accelerationListener = nullptr;
    TouchMode _touchMode = TouchMode::ALL_AT_ONCE;
    bool _swallowsTouches = true;

private:
    EventListener* createTouchListener();
};

class LayerColor : public Layer, public BlendProtocol {
public:
    // Transparent black over the window.
    static LayerColor* create();
    // Null only when the allocation fails.
    static LayerColor* create(const RGBAByteColor& color);
    static LayerColor* create(const RGBAByteColor& color, float width, float height);

    ~LayerColor() override;

    bool init() override;
    virtual bool initWithColor(const RGBAByteColor& color);
    virtual bool initWithColor(const RGBAByteColor& color, float width, float height);

    // "<LayerColor | Tag = %d>".
    std::string getDescription() const override;
    // Also moves the rectangle's right and top corners.
    void setContentSize(const Size& size) override;
    // Queues the rectangle; its corners are transformed on the CPU here.
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    using Node::draw;

    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

protected:
    friend class LayerTestAccess;

    LayerColor();

    // Every corner gets the displayed colour and opacity.
    void updateColor() override;
    // Run by the renderer at the command's place.
    void onDraw(const Mat4& transform, std::uint32_t flags);

    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    // Triangle-strip order: (0, 0), (w, 0), (0, h), (w, h).
    Vec2 _squareVertices[4];
    RGBAFloatColor _squareColors[4];
    CustomCommand _customCommand;
    Vec3 _noMVPVertices[4];
};

class LayerGradient : public LayerColor {
public:
    // Opaque black to opaque black along (0, -1).
    static LayerGradient* create();
    static LayerGradient* create(const RGBAByteColor& start, const RGBAByteColor& end);
    static LayerGradient* create(const RGBAByteColor& start, const RGBAByteColor& end, const Vec2& vector);

    bool init() override;
    // The layer's own opacity is 255; the start and end opacities apply on top of it.
    virtual bool initWithColor(const RGBAByteColor& start, const RGBAByteColor& end, const Vec2& vector);
    using LayerColor::initWithColor;

    // "<LayerGradient | Tag = %d>".
    std::string getDescription() const override;

    // The start colour is the node's own colour.
    void setStartColor(const RGBByteColor& color) { setColor(color); }
    const RGBByteColor& getStartColor() const { return getColor(); }
    void setEndColor(const RGBByteColor& color);
    const RGBByteColor& getEndColor() const { return _endColor; }
    std::uint8_t getStartOpacity() const { return _startOpacity; }
    std::uint8_t getEndOpacity() const { return _endOpacity; }
    // From start to end; (0, 0) draws the plain colour.
    void setVector(const Vec2& vector);
    const Vec2& getVector() const { return _alongVector; }
    bool isCompressedInterpolation() const { return _compressedInterpolation; }

protected:
    LayerGradient() = default;

    void updateColor() override;

    RGBByteColor _endColor = RGBByteColor::BLACK;
    std::uint8_t _startOpacity = 255;
    std::uint8_t _endOpacity = 255;
    Vec2 _alongVector = Vec2(0.0f, -1.0f);
    bool _compressedInterpolation = true;
};

} // namespace engine
