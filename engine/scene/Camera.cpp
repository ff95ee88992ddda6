/*
 * Turns a node's place in the world into the matrices and GL state for drawing through it.
 * Projection is set up from the director's window, while the view is the inverse of the node's
 * world transform, worked out when asked for and cached with the combined matrix. A pass runs
 * apply, clearBackground, the drawing and then restore, which relies on the viewport that apply
 * saved. Entering and leaving the scene graph adds the camera to the scene's camera list and takes
 * it out, and render order is built from frame buffer id and depth.
 */
#include "engine/scene/Camera.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/Vec4.h"
#include "engine/renderer/CameraBackgroundBrush.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace engine {

Camera* Camera::s_visitingCamera = nullptr;
experimental::Viewport Camera::s_defaultViewport;

namespace {

constexpr float kFieldOfView = 60.0f;
constexpr float kPerspectiveNear = 10.0f;
constexpr float kOrthographicNear = -1024.0f;
constexpr float kOrthographicFar = 1024.0f;
// Cameras without a frame buffer sort after every frame buffer id below 127.
constexpr int kNoFrameBufferOrder = 0x7F00;

} // namespace

Camera* Camera::getDefaultCamera()
{
    Scene* scene = Director::getInstance()->getRunningScene();
    return scene != nullptr ? scene->getDefaultCamera() : nullptr;
}

Camera* Camera::create()
{
    auto* camera = new (std::nothrow) Camera();
    if (camera == nullptr) return nullptr;
    camera->initDefault();
    camera->autorelease();
    camera->setDepth(0);
    return camera;
}

Camera::Camera()
{
    _clearBrush = CameraBackgroundBrush::createDepthBrush(1.0f);
    // The camera holds its own reference to the brush until the destructor gives it back.
    if (_clearBrush != nullptr) _clearBrush->retain();
}

Camera::~Camera()
{
    if (_frameBuffer != nullptr) _frameBuffer->release();
    if (_clearBrush != nullptr) _clearBrush->release();
}

bool Camera::initDefault()
{
    Director* director = Director::getInstance();
    const Size& size = director->getWinSize();
    switch (director->getProjection()) {
    case Director::Projection::THREE_D:
        initPerspective(size, director->getZEye());
        break;
    case Director::Projection::TWO_D:
        initOrthographic(size);
        break;
    default:
        break;
    }
    return true;
}

void Camera::initPerspective(const Size& size, float zEye)
{
    _fieldOfView = kFieldOfView;
    _aspectRatio = size.width / size.height;
    _nearPlane = kPerspectiveNear;
    // The plane z = 0 lies zEye in front of the camera, and the far plane half a window height
    // behind that. With height 640 and zEye 554, it is at distance 874.
    _farPlane = zEye + size.height / 2;
    Mat4::createPerspective(_fieldOfView, _aspectRatio, _nearPlane, _farPlane, &_projection);
    // getViewMatrix notices a moved camera but not a new projection, so the combined matrix must
    // be marked stale here.
    _viewProjectionDirty = true;
    _type = Type::PERSPECTIVE;
    // The position must be set before lookAt, which takes the viewing direction from it. The
    // target shares its x and y, so the camera looks straight down negative z.
    setPosition3D(Vec3(size.width / 2, size.height / 2, zEye));
    lookAt(Vec3(size.width / 2, size.height / 2, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
}

void Camera::initOrthographic(const Size& size)
{
    _zoomX = size.width;
    _zoomY = size.height;
    _nearPlane = kOrthographicNear;
    _farPlane = kOrthographicFar;
    // One unit maps to one unit of window size, with the origin at the lower left. The near and
    // far planes lie on both sides of z = 0, so content slightly in front of or behind it is kept.
    Mat4::createOrthographicOffCenter(0.0f, _zoomX, 0.0f, _zoomY, _nearPlane, _farPlane, &_projection);
    _viewProjectionDirty = true;
    _type = Type::ORTHOGRAPHIC;
    setPosition3D(Vec3(0.0f, 0.0f, 0.0f));
    setRotation3D(Vec3(0.0f, 0.0f, 0.0f));
}

const Mat4& Camera::getViewMatrix()
{
    const Mat4 eye = getNodeToWorldTransform();
    // _viewInv holds the world transform behind the current view. A byte comparison may see 0.0
    // and -0.0 as different, which costs no more than an extra inversion.
    if (std::memcmp(eye.m, _viewInv.m, sizeof(eye.m)) != 0) {
        _viewProjectionDirty = true;
        _viewInv = eye;
        _view = eye.getInversed();
    }
    return _view;
}

const Mat4& Camera::getViewProjectionMatrix()
{
    // Called for its effect: it refreshes _view and sets the dirty flag if the camera has moved.
    getViewMatrix();
    if (_viewProjectionDirty) {
        _viewProjectionDirty = false;
        Mat4::multiply(_projection, _view, &_viewProjection);
    }
    return _viewProjection;
}

void Camera::setAdditionalProjection(const Mat4& matrix)
{
    Mat4::multiply(matrix, _projection, &_projection);
    getViewProjectionMatrix();
}

void Camera::lookAt(const Vec3& target, const Vec3& up)
{
    const Vec3 upAxis = up.getNormalized();
    // The axis points from the target back to the camera, because a camera looks along its own
    // negative z. From (0, 0, 10) towards the origin with up (0, 1, 0), z is (0, 0, 1), x is (1,
    // 0, 0) and y is (0, 1, 0), which is no rotation. The up vector must not be parallel to this
    // axis, or the cross product is zero and gives no x axis.
    const Vec3 zAxis = (getPosition3D() - target).getNormalized();
    Vec3 xAxis;
    Vec3::cross(upAxis, zAxis, &xAxis);
    xAxis.normalize();
    Vec3 yAxis;
    Vec3::cross(zAxis, xAxis, &yAxis);
    yAxis.normalize();

    Mat4 rotation;
    rotation.m[0] = xAxis.x;
    rotation.m[1] = xAxis.y;
    rotation.m[2] = xAxis.z;
    rotation.m[3] = 0.0f;
    rotation.m[4] = yAxis.x;
    rotation.m[5] = yAxis.y;
    rotation.m[6] = yAxis.z;
    rotation.m[7] = 0.0f;
    rotation.m[8] = zAxis.x;
    rotation.m[9] = zAxis.y;
    rotation.m[10] = zAxis.z;
    rotation.m[11] = 0.0f;

    Quaternion quaternion;
    rotation.getRotation(&quaternion);
    quaternion.normalize();
    setRotationQuat(quaternion);
}

Vec2 Camera::projectGL(const Vec3& point)
{
    Vec4 clip(point.x, point.y, point.z, 1.0f);
    getViewProjectionMatrix().transformVector(&clip);
    // A point on the camera plane has no perspective division; it is left undivided rather than infinite.
    if (clip.w != 0.0f) {
        clip.x /= clip.w;
        clip.y /= clip.w;
    }
    const Size& size = Director::getInstance()->getWinSize();
    // Maps -1..1 to the window: at width 960, a divided x of 0.5 gives 960 * 1.5 * 0.5 = 720.
    return Vec2(size.width * (clip.x + 1.0f) * 0.5f, size.height * (clip.y + 1.0f) * 0.5f);
}

Vec3 Camera::unprojectGL(const Vec3& point)
{
    Vec3 result;
    unproject(Director::getInstance()->getWinSize(), &point, &result);
    return result;
}

void Camera::unproject(const Size& viewport, const Vec3* source, Vec3* destination)
{
    // Reverses the mapping in projectGL: x 720 of 960 becomes 0.5 again, and a depth of 0..1
    // becomes -1..1.
    Vec4 screen(source->x / viewport.width * 2.0f - 1.0f, source->y / viewport.height * 2.0f - 1.0f,
                source->z * 2.0f - 1.0f, 1.0f);
    getViewProjectionMatrix().getInversed().transformVector(&screen);
    if (screen.w != 0.0f) {
        screen.x /= screen.w;
        screen.y /= screen.w;
        screen.z /= screen.w;
    }
    *destination = Vec3(screen.x, screen.y, screen.z);
}

float Camera::getDepthInView(const Mat4& transform) const
{
    // This method is const and so cannot refresh the cached view; it inverts the transform on each
    // call.
    const Mat4 view = getNodeToWorldTransform().getInversed();
    const float* t = &transform.m[12];
    // Applies just the z row of the view to the translation, negated because points in front have
    // negative view z. With an unrotated camera at z = 10, a translation to z = 4 gives depth 6.
    return -(view.m[2] * t[0] + view.m[6] * t[1] + view.m[10] * t[2] + view.m[14]);
}

void Camera::setDepth(std::int8_t depth)
{
    if (depth == _depth) return;
    _depth = depth;
    if (_scene != nullptr) _scene->setCameraOrderDirty();
}

int Camera::getRenderOrder() const
{
    // A depth spans -128..127, so the step of 256 keeps buffers apart: id 1 at depth 127 gives
    // 383, id 2 at depth -128 gives 384.
    const int base = _frameBuffer != nullptr ? _frameBuffer->getFID() * 256 : kNoFrameBufferOrder;
    return base + _depth;
}

void Camera::setFrameBuffer(experimental::FrameBuffer* frameBuffer)
{
    if (frameBuffer == _frameBuffer) return;
    if (frameBuffer != nullptr) frameBuffer->retain();
    if (_frameBuffer != nullptr) _frameBuffer->release();
    _frameBuffer = frameBuffer;
}

void Camera::apply()
{
    _viewProjectionUpdated = _transformUpdated;
    if (_frameBuffer != nullptr) _frameBuffer->applyFBO();
    applyViewport();
}

void Camera::applyViewport()
{
    // restore puts these values back, so they must be read before glViewport changes them. There
    // is one slot per camera, and a second apply before restore would overwrite it.
    glGetIntegerv(GL_VIEWPORT, _oldViewport);
    if (_frameBuffer != nullptr) {
        const float width = static_cast<float>(_frameBuffer->getWidth());
        const float height = static_cast<float>(_frameBuffer->getHeight());
        // The viewport holds fractions here: a width of 0.5 on a buffer 512 wide gives 256 pixels.
        glViewport(static_cast<GLint>(_viewport._left * width), static_cast<GLint>(_viewport._bottom * height),
                   static_cast<GLsizei>(_viewport._width * width), static_cast<GLsizei>(_viewport._height * height));
        return;
    }
    glViewport(static_cast<GLint>(s_defaultViewport._left), static_cast<GLint>(s_defaultViewport._bottom),
               static_cast<GLsizei>(s_defaultViewport._width), static_cast<GLsizei>(s_defaultViewport._height));
}

void Camera::clearBackground()
{
    if (_clearBrush != nullptr) _clearBrush->drawBackground(this);
}

void Camera::restore()
{
    if (_frameBuffer != nullptr) _frameBuffer->restoreFBO();
    glViewport(_oldViewport[0], _oldViewport[1], _oldViewport[2], _oldViewport[3]);
}

void Camera::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags)
{
    _viewProjectionUpdated = _transformUpdated;
    Node::visit(renderer, parentTransform, parentFlags);
}

void Camera::onEnter()
{
    // A scene that was already assigned through setScene is kept; otherwise the one found above
    // the node is used.
    if (_scene == nullptr) {
        Scene* scene = getScene();
        if (scene != nullptr) setScene(scene);
    }
    Node::onEnter();
}

void Camera::onExit()
{
    setScene(nullptr);
    Node::onExit();
}

void Camera::setScene(Scene* scene)
{
    if (scene == _scene) return;
    if (_scene != nullptr) {
        std::vector<Camera*>& cameras = _scene->_cameras;
        const auto found = std::find(cameras.begin(), cameras.end(), this);
        // Erasing keeps the order of the remaining cameras, so the old scene needs no new sort.
        if (found != cameras.end()) cameras.erase(found);
        _scene = nullptr;
    }
    if (scene == nullptr) return;
    _scene = scene;
    std::vector<Camera*>& cameras = scene->_cameras;
    // The search prevents a double entry. A new camera goes to the end whatever its render order,
    // hence the dirty mark.
    if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) {
        cameras.push_back(this);
        scene->setCameraOrderDirty();
    }
}

} // namespace engine
