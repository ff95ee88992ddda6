#include "engine/foundation/Director.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"
#include "engine/foundation/Vec4.h"
#include "engine/platform/GLView.h"

#include <new>

namespace engine {

namespace {

Director* s_sharedDirector = nullptr;

// tan(30 degrees) * 2: a 60 degree vertical field of view spans the window height at height / this.
constexpr float kZEyeDivisor = 1.1547005f;

// An unmatched pop would leave nothing to read; the bottom entry stays and the caller's fault is logged.
void popAboveBase(std::stack<Mat4>& stack)
{
    if (stack.size() > 1) {
        stack.pop();
        return;
    }
    log("Director: pop of the last entry of a matrix stack ignored");
}

} // namespace

Director* Director::getInstance()
{
    if (s_sharedDirector == nullptr) {
        s_sharedDirector = new (std::nothrow) Director();
        // Stored before init, so anything init reaches that asks for the director gets this one.
        if (s_sharedDirector != nullptr && !s_sharedDirector->init()) log("Director: initialisation failed");
    }
    return s_sharedDirector;
}

Director::Director() = default;

Director::~Director()
{
    if (_scheduler != nullptr) _scheduler->release();
    if (s_sharedDirector == this) s_sharedDirector = nullptr;
}

bool Director::init()
{
    setDefaultValues();
    _scenesStack.reserve(15);
    _lastUpdate = std::chrono::steady_clock::now();
    _isStopped = false;

    // Services come up in this order: console, scheduler, action manager (a per-frame update at the lowest
    // priority), event dispatcher (disabled), the frame events, texture cache, matrix stacks, renderer and
    // default render state. The ones still missing join at their place as they arrive.
    _scheduler = new (std::nothrow) Scheduler();
    initMatrixStack();
    return _scheduler != nullptr;
}

// The defaults of the "engine.fps", "engine.display_fps" and "engine.gl.projection" settings.
void Director::setDefaultValues()
{
    _animationInterval = static_cast<float>(1.0 / 60);
    _oldAnimationInterval = _animationInterval;
    _displayStats = false;
    _projection = Projection::THREE_D;
}

void Director::setOpenGLView(GLView* view)
{
    if (view == _openGLView) return;
    if (_openGLView != nullptr) _openGLView->release();
    _openGLView = view;
    if (view == nullptr) return;
    view->retain();
    _winSizeInPoints = view->getDesignResolutionSize();
    _statsLabelsNeedCreating = true;
}

std::stack<Mat4>* Director::findMatrixStack(MatrixStackType type)
{
    switch (type) {
    case MatrixStackType::MODELVIEW:
        return &_modelViewMatrixStack;
    case MatrixStackType::PROJECTION:
        return &_projectionMatrixStackList[0];
    case MatrixStackType::TEXTURE:
        return &_textureMatrixStack;
    }
    return nullptr;
}

void Director::pushMatrix(MatrixStackType type)
{
    std::stack<Mat4>* stack = findMatrixStack(type);
    if (stack != nullptr) stack->push(stack->top());
}

void Director::popMatrix(MatrixStackType type)
{
    std::stack<Mat4>* stack = findMatrixStack(type);
    if (stack != nullptr) popAboveBase(*stack);
}

void Director::loadIdentityMatrix(MatrixStackType type)
{
    std::stack<Mat4>* stack = findMatrixStack(type);
    if (stack != nullptr) stack->top() = Mat4::IDENTITY;
}

void Director::loadMatrix(MatrixStackType type, const Mat4& mat)
{
    std::stack<Mat4>* stack = findMatrixStack(type);
    if (stack != nullptr) stack->top() = mat;
}

const Mat4& Director::getMatrix(MatrixStackType type) const
{
    switch (type) {
    case MatrixStackType::PROJECTION:
        return _projectionMatrixStackList[0].top();
    case MatrixStackType::TEXTURE:
        return _textureMatrixStack.top();
    default:
        return _modelViewMatrixStack.top();
    }
}

void Director::initMatrixStack()
{
    _modelViewMatrixStack = std::stack<Mat4>();
    _projectionMatrixStackList.clear();
    _textureMatrixStack = std::stack<Mat4>();

    _modelViewMatrixStack.push(Mat4::IDENTITY);
    _projectionMatrixStackList.emplace_back();
    _projectionMatrixStackList[0].push(Mat4::IDENTITY);
    _textureMatrixStack.push(Mat4::IDENTITY);
}

std::stack<Mat4>* Director::findProjectionStack(size_t index)
{
    if (index < _projectionMatrixStackList.size()) return &_projectionMatrixStackList[index];
    log("Director: no projection stack %zu", index);
    return nullptr;
}

void Director::pushProjectionMatrix(size_t index)
{
    std::stack<Mat4>* stack = findProjectionStack(index);
    if (stack != nullptr) stack->push(stack->top());
}

void Director::popProjectionMatrix(size_t index)
{
    std::stack<Mat4>* stack = findProjectionStack(index);
    if (stack != nullptr) popAboveBase(*stack);
}

void Director::loadProjectionMatrix(const Mat4& mat, size_t index)
{
    std::stack<Mat4>* stack = findProjectionStack(index);
    if (stack != nullptr) stack->top() = mat;
}

const Mat4& Director::getProjectionMatrix(size_t index) const
{
    if (index < _projectionMatrixStackList.size()) return _projectionMatrixStackList[index].top();
    log("Director: no projection stack %zu", index);
    return Mat4::IDENTITY;
}

float Director::getZEye() const
{
    return _winSizeInPoints.height / kZEyeDivisor;
}

Size Director::getWinSizeInPixels() const
{
    return _winSizeInPoints * _contentScaleFactor;
}

Size Director::getVisibleSize() const
{
    return _openGLView != nullptr ? _openGLView->getVisibleSize() : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const
{
    return _openGLView != nullptr ? _openGLView->getVisibleOrigin() : Vec2(0.0f, 0.0f);
}

Rect Director::getSafeAreaRect() const
{
    return _openGLView != nullptr ? _openGLView->getSafeAreaRect() : Rect::ZERO;
}

void Director::getGLToClipTransform(Mat4* transformOut) const
{
    if (transformOut == nullptr) return;
    Mat4::multiply(_projectionMatrixStackList[0].top(), _modelViewMatrixStack.top(), transformOut);
}

// Unprojects the view point onto the scene plane z = 0 through the current projection and model-view.
Vec2 Director::convertToGL(const Vec2& uiPoint) const
{
    if (_openGLView == nullptr) return Vec2(0.0f, 0.0f);
    Mat4 transform;
    getGLToClipTransform(&transform);
    const Mat4 transformInv = transform.getInversed();

    // The clip-space depth of the plane z = 0, so the unprojected point lands on it.
    const float zClip = transform.m[14] / transform.m[15];
    const Size& glSize = _openGLView->getDesignResolutionSize();
    const Vec4 clipCoord(2.0f * uiPoint.x / glSize.width - 1.0f, 1.0f - 2.0f * uiPoint.y / glSize.height, zClip, 1.0f);

    Vec4 glCoord;
    transformInv.transformVector(clipCoord, &glCoord);
    const float factor = 1.0f / glCoord.w;
    return Vec2(glCoord.x * factor, glCoord.y * factor);
}

void Director::setContentScaleFactor(float scaleFactor)
{
    if (scaleFactor == _contentScaleFactor) return;
    _contentScaleFactor = scaleFactor;
    _statsLabelsNeedCreating = true;
}

} // namespace engine
