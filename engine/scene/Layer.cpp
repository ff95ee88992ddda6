/*
 * Wraps three kinds of layer around the scene node: one that hears input, one that draws a flat
 * rectangle and one that draws a two-colour gradient. Input reaches a layer through listeners
 * registered with the event dispatcher, whose callbacks call virtual handlers; the enable setters
 * keep a flag and a listener pointer in step. The drawn kinds store four corner positions and four
 * corner colours. The node's colour and opacity changes refresh the colours through updateColor,
 * and size changes refresh the positions. During a visit draw queues a command and transforms the
 * corners, and the renderer later runs onDraw, which sends both arrays to OpenGL.
 */
#include "engine/scene/Layer.h"

#include "engine/platform/Device.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerAcceleration.h"
#include "engine/foundation/EventListenerKeyboard.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/StringUtils.h"
#include "engine/foundation/Vec4.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <new>

namespace engine {

namespace {

// Autoreleases a freshly allocated object whose init succeeded; deletes it otherwise.
template <typename T, typename Init>
T* finishCreate(T* object, Init&& init)
{
    if (object != nullptr && init(object)) {
        // The autorelease pool now holds the creating reference, so a caller that wants to keep
        // the object must retain it or add it to a parent.
        object->autorelease();
        return object;
    }
    // Reached with null too when the nothrow allocation failed; deleting null does nothing.
    delete object;
    return nullptr;
}

// With a unit direction (x, y), the largest x + y is the square root of two, at 45 degrees.
// LayerGradient::updateColor divides by twice this to bring its corner weights into 0 to 1.
constexpr float kSqrt2 = 1.4142135f;

} // namespace

// ---- Layer ----

Layer::Layer()
{
    // The position then names the lower-left corner, while the anchor set below stays the pivot:
    // scaling and rotating turn about the layer's centre without shifting where it is placed.
    _ignoreAnchorPoint = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer* Layer::create()
{
    return finishCreate(new (std::nothrow) Layer(), [](Layer* layer) { return layer->init(); });
}

bool Layer::init()
{
    setContentSize(_director->getWinSize());
    return true;
}

std::string Layer::getDescription() const
{
    return StringUtils::format("<Layer | Tag = %d>", _tag);
}

// The one handler whose result goes back to the listener; an override decides by it whether to
// claim the touch.
bool Layer::onTouchBegan(Touch* /*touch*/, Event* /*event*/)
{
    return true;
}

// These defaults do nothing, so a subclass can switch an input on and override just the handlers
// it needs.
void Layer::onTouchMoved(Touch* /*touch*/, Event* /*event*/) {}
void Layer::onTouchEnded(Touch* /*touch*/, Event* /*event*/) {}
void Layer::onTouchCancelled(Touch* /*touch*/, Event* /*event*/) {}
void Layer::onTouchesBegan(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}
void Layer::onTouchesMoved(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}
void Layer::onTouchesEnded(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}
void Layer::onTouchesCancelled(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}
void Layer::onAcceleration(Acceleration* /*acceleration*/, Event* /*event*/) {}
void Layer::onKeyPressed(EventKeyboard::KeyCode /*keyCode*/, Event* /*event*/) {}
void Layer::onKeyReleased(EventKeyboard::KeyCode /*keyCode*/, Event* /*event*/) {}

// Mode and swallow flag are read here once, so a later change needs a new listener. The callbacks
// hold a bare this pointer; ~Node removes the listeners registered for the node, which ends their
// use. Returns null when the listener can't be created.
EventListener* Layer::createTouchListener()
{
    // The callbacks go through the virtual handlers, so a subclass's overrides hear the touches.
    if (_touchMode == TouchMode::ONE_BY_ONE) {
        auto* listener = EventListenerTouchOneByOne::create();
        if (listener == nullptr) return nullptr;
        listener->setSwallowTouches(_swallowsTouches);
        listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        return listener;
    }
    auto* listener = EventListenerTouchAllAtOnce::create();
    if (listener == nullptr) return nullptr;
    listener->onTouchesBegan = [this](const std::vector<Touch*>& touches, Event* event) {
        onTouchesBegan(touches, event);
    };
    listener->onTouchesMoved = [this](const std::vector<Touch*>& touches, Event* event) {
        onTouchesMoved(touches, event);
    };
    listener->onTouchesEnded = [this](const std::vector<Touch*>& touches, Event* event) {
        onTouchesEnded(touches, event);
    };
    listener->onTouchesCancelled = [this](const std::vector<Touch*>& touches, Event* event) {
        onTouchesCancelled(touches, event);
    };
    return listener;
}

void Layer::setTouchEnabled(bool enabled)
{
    // Equal values do nothing, which is why a rebuild has to switch touch off and then on again.
    if (enabled == _touchEnabled) return;
    _touchEnabled = enabled;
    if (!enabled) {
        _eventDispatcher->removeEventListener(_touchListener);
        // The dispatcher owned the listener, so the pointer must not be kept past the removal.
        _touchListener = nullptr;
        return;
    }
    if (_touchListener != nullptr) return;
    EventListener* listener = createTouchListener();
    if (listener == nullptr) return;
    // Registering with this layer as the node ties the listener to it: Node's pause, resume and
    // destructor reach it by that target.
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    _touchListener = listener;
}

void Layer::setTouchMode(TouchMode mode)
{
    if (mode == _touchMode) return;
    _touchMode = mode;
    // With touch off, storing the mode is enough, since the next setTouchEnabled(true) reads it.
    // With touch on, the off and on pair below swaps the old listener for one of the new mode.
    if (!_touchEnabled) return;
    setTouchEnabled(false);
    setTouchEnabled(true);
}

void Layer::setSwallowsTouches(bool swallowsTouches)
{
    if (swallowsTouches == _swallowsTouches) return;
    _swallowsTouches = swallowsTouches;
    // Same rebuild as in setTouchMode, because the flag is copied into the listener at creation.
    if (!_touchEnabled) return;
    setTouchEnabled(false);
    setTouchEnabled(true);
}

void Layer::setKeyboardEnabled(bool enabled)
{
    if (enabled == _keyboardEnabled) return;
    _keyboardEnabled = enabled;
    // The old listener goes in both directions, so enabling starts from an empty slot.
    _eventDispatcher->removeEventListener(_keyboardListener);
    _keyboardListener = nullptr;
    if (!enabled) return;
    auto* listener = EventListenerKeyboard::create();
    if (listener == nullptr) return;
    listener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* event) { onKeyPressed(key, event); };
    listener->onKeyReleased = [this](EventKeyboard::KeyCode key, Event* event) { onKeyReleased(key, event); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    _keyboardListener = listener;
}

void Layer::setAccelerometerEnabled(bool enabled)
{
    if (enabled == _accelerometerEnabled) return;
    _accelerometerEnabled = enabled;
    // The device's sensor and this layer's listener are switched together; the listener alone
    // would have no readings to pass on if the sensor were off.
    Device::setAccelerometerEnabled(enabled);
    _eventDispatcher->removeEventListener(_accelerationListener);
    _accelerationListener = nullptr;
    if (!enabled) return;
    auto* listener = EventListenerAcceleration::create(
        [this](Acceleration* acceleration, Event* event) { onAcceleration(acceleration, event); });
    if (listener == nullptr) return;
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    _accelerationListener = listener;
}

void Layer::setAccelerometerInterval(double interval)
{
    // The interval is not stored: a call made before the layer is running, or with the
    // accelerometer off, has no later effect. Set it once the layer has entered.
    if (_accelerometerEnabled && isRunning()) Device::setAccelerometerInterval(static_cast<float>(interval));
}

// ---- LayerColor ----

LayerColor::LayerColor() = default;

LayerColor::~LayerColor() = default;

LayerColor* LayerColor::create()
{
    return finishCreate(new (std::nothrow) LayerColor(), [](LayerColor* layer) { return layer->init(); });
}

LayerColor* LayerColor::create(const RGBAByteColor& color)
{
    // The lambda returns true whatever initWithColor reports, which leaves a failed allocation as
    // the sole source of null.
    return finishCreate(new (std::nothrow) LayerColor(), [&color](LayerColor* layer) {
        layer->initWithColor(color);
        return true;
    });
}

LayerColor* LayerColor::create(const RGBAByteColor& color, float width, float height)
{
    return finishCreate(new (std::nothrow) LayerColor(), [&](LayerColor* layer) {
        layer->initWithColor(color, width, height);
        return true;
    });
}

bool LayerColor::init()
{
    const Size& size = _director->getWinSize();
    return initWithColor(RGBAByteColor(0, 0, 0, 0), size.width, size.height);
}

bool LayerColor::initWithColor(const RGBAByteColor& color)
{
    const Size& size = _director->getWinSize();
    initWithColor(color, size.width, size.height);
    return true;
}

bool LayerColor::initWithColor(const RGBAByteColor& color, float width, float height)
{
    // The qualified call sets the node's size without touching the corners. They are zeroed next,
    // and the virtual setContentSize further down then fills in the right and top coordinates for
    // the requested size.
    Layer::setContentSize(_director->getWinSize());
    // updateColor writes red, green and blue without multiplying them by alpha, so the blend has
    // to do that; the premultiplied default from the class would show translucent colours too
    // bright.
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    _displayedColor = _realColor = RGBByteColor(color.r, color.g, color.b);
    _displayedOpacity = _realOpacity = color.a;
    for (Vec2& corner : _squareVertices) corner = Vec2(0.0f, 0.0f);
    updateColor();
    setContentSize(Size(width, height));
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

std::string LayerColor::getDescription() const
{
    return StringUtils::format("<LayerColor | Tag = %d>", _tag);
}

void LayerColor::setContentSize(const Size& size)
{
    // Corners 1 and 3 lie on the right edge, 2 and 3 on the top edge; the other coordinates stay
    // at zero. They are written before the base call because Node::setContentSize returns early
    // for an unchanged size.
    _squareVertices[1].x = size.width;
    _squareVertices[3].x = size.width;
    _squareVertices[2].y = size.height;
    _squareVertices[3].y = size.height;
    Layer::setContentSize(size);
}

// Node calls this after it recomputes the displayed values. Bytes become fractions, for example 51
// becomes 0.2 and 255 becomes 1.
void LayerColor::updateColor()
{
    const RGBAFloatColor color(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                               _displayedOpacity / 255.0f);
    for (RGBAFloatColor& corner : _squareColors) corner = color;
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags)
{
    _customCommand.init(_globalZOrder, transform, static_cast<int>(flags));
    // The callback runs after this method has returned, so it captures the matrix by value. It
    // reads the vertices from the layer itself, which is why they may be filled in after the
    // command is queued.
    _customCommand.func = [this, transform, flags] { onDraw(transform, flags); };
    renderer->addCommand(&_customCommand);

    for (int i = 0; i < 4; ++i) {
        Vec4 position(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1.0f);
        // The vertices are stored already in view space, to suit the program chosen in
        // initWithColor. Dividing by w matters for a projective matrix; with an affine one w stays
        // 1.
        _modelViewTransform.transformVector(&position);
        _noMVPVertices[i] = Vec3(position.x / position.w, position.y / position.w, position.z / position.w);
    }
}

void LayerColor::onDraw(const Mat4& transform, std::uint32_t /*flags*/)
{
    GLProgram* program = getGLProgram();
    if (program == nullptr) return;
    program->use();
    program->setUniformsForBuiltins(transform);

    GL::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_COLOR));
    // With no buffer bound, OpenGL ES takes the pointers below as addresses in the program's own
    // memory, so both arrays must stay in place until the draw call.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _noMVPVertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    // Four strip vertices make two triangles, corners 0, 1, 2 and corners 1, 2, 3, which together
    // cover the rectangle.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    if (Renderer* renderer = _director->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(4);
    }
}

// ---- LayerGradient ----

LayerGradient* LayerGradient::create()
{
    return finishCreate(new (std::nothrow) LayerGradient(), [](LayerGradient* layer) { return layer->init(); });
}

LayerGradient* LayerGradient::create(const RGBAByteColor& start, const RGBAByteColor& end)
{
    // Points downwards, so the start colour lies along the top edge and the end colour along the
    // bottom.
    return create(start, end, Vec2(0.0f, -1.0f));
}

LayerGradient* LayerGradient::create(const RGBAByteColor& start, const RGBAByteColor& end, const Vec2& vector)
{
    return finishCreate(new (std::nothrow) LayerGradient(), 
        [&](LayerGradient* layer) { return layer->initWithColor(start, end, vector); });
}

bool LayerGradient::init()
{
    return initWithColor(RGBAByteColor(0, 0, 0, 255), RGBAByteColor(0, 0, 0, 255), Vec2(0.0f, -1.0f));
}

bool LayerGradient::initWithColor(const RGBAByteColor& start, const RGBAByteColor& end, const Vec2& vector)
{
    // The gradient's fields must be set before the base call: that call runs the virtual
    // updateColor, which already reads them.
    _endColor = RGBByteColor(end.r, end.g, end.b);
    _endOpacity = end.a;
    _startOpacity = start.a;
    _alongVector = vector;
    _compressedInterpolation = true;
    return LayerColor::initWithColor(RGBAByteColor(start.r, start.g, start.b, 255));
}

std::string LayerGradient::getDescription() const
{
    return StringUtils::format("<LayerGradient | Tag = %d>", _tag);
}

void LayerGradient::setEndColor(const RGBByteColor& color)
{
    _endColor = color;
    updateColor();
}

void LayerGradient::setVector(const Vec2& vector)
{
    _alongVector = vector;
    updateColor();
}

// Blends a colour for each corner from its place along the vector; OpenGL interpolates between the
// corners. The flat fill from the base call is what remains for a zero vector.
void LayerGradient::updateColor()
{
    LayerColor::updateColor();
    const float h = _alongVector.length();
    // A zero vector has no direction: the plain colour stays.
    if (h == 0.0f) return;

    Vec2 u(_alongVector.x / h, _alongVector.y / h);
    if (_compressedInterpolation) {
        // Stretches the direction until |x| + |y| equals the square root of two, so the two
        // extreme corners get the pure colours at any angle. (0, -1) becomes (0, -1.414); without
        // this its weights would run from about 0.15 to 0.85.
        const float factor = 1.0f / (std::fabs(u.x) + std::fabs(u.y)) * kSqrt2;
        u = Vec2(u.x * factor, u.y * factor);
    }

    // The layer's opacity scales both ends: at 128, a start opacity of 255 gives an alpha of about
    // 0.5.
    const float opacity = _displayedOpacity / 255.0f;
    const RGBAFloatColor s(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                           _startOpacity * opacity / 255.0f);
    const RGBAFloatColor e(_endColor.r / 255.0f, _endColor.g / 255.0f, _endColor.b / 255.0f,
                           _endOpacity * opacity / 255.0f);
    // The start colour's share at each corner, in strip order. For (0, -1) the stretched direction
    // gives 0, 0, 1, 1: end colour at the bottom, start colour at the top. For (1, -1) it gives
    // 0.5, 0, 1, 0.5, so the start colour sits in the top left.
    const float t[4] = {
        (kSqrt2 + u.x + u.y) / (2.0f * kSqrt2),
        (kSqrt2 - u.x + u.y) / (2.0f * kSqrt2),
        (kSqrt2 + u.x - u.y) / (2.0f * kSqrt2),
        (kSqrt2 - u.x - u.y) / (2.0f * kSqrt2),
    };
    for (int i = 0; i < 4; ++i) {
        _squareColors[i] = RGBAFloatColor(e.r + (s.r - e.r) * t[i], e.g + (s.g - e.g) * t[i],
                                          e.b + (s.b - e.b) * t[i], e.a + (s.a - e.a) * t[i]);
    }
}

} // namespace engine
