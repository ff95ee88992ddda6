// engine::Camera: a scene node with a projection and a view from its own transform, through which a scene is drawn.
#pragma once

#include "engine/foundation/Geometry.h"
#include "engine/foundation/Mat4.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vec3.h"
#include "engine/renderer/FrameBuffer.h"
#include "engine/scene/Node.h"

#include <cstdint>

namespace engine {

class CameraBackgroundBrush;
class Renderer;
class Scene;

class Camera : public Node {
public:
    enum class Type : int {
        PERSPECTIVE = 1,
        ORTHOGRAPHIC = 2,
    };

    // Set up for the director's projection, autoreleased, depth 0.
    static Camera* create();
    // The running scene's default camera; null without a running scene.
    static Camera* getDefaultCamera();
    // The camera of the current pass; null outside a scene's render.
    static Camera* getVisitingCamera() { return s_visitingCamera; }
    // The window-pixel viewport of cameras without a frame buffer; the GL view sets it.
    static void setDefaultViewport(const experimental::Viewport& viewport) { s_defaultViewport = viewport; }

    // Releases the frame buffer and the clear brush.
    ~Camera() override;

    // Perspective or orthographic over the director's window, by the director's projection; always true.
    bool initDefault();

    Type getType() const { return _type; }
    float getFOV() const { return _fieldOfView; }
    float getAspectRatio() const { return _aspectRatio; }
    float getZoomX() const { return _zoomX; }
    float getZoomY() const { return _zoomY; }
    float getNearPlane() const { return _nearPlane; }
    float getFarPlane() const { return _farPlane; }

    const Mat4& getProjectionMatrix() const { return _projection; }
    // Re-inverted only when the world transform changed.
    const Mat4& getViewMatrix();
    // Re-multiplied only when the view or the projection changed.
    const Mat4& getViewProjectionMatrix();
    // Projection = matrix times projection (an eye's extra projection).
    void setAdditionalProjection(const Mat4& matrix);
    // Turns the camera at its position to face the target.
    virtual void lookAt(const Vec3& target, const Vec3& up = Vec3(0.0f, 1.0f, 0.0f));

    // A world point in GL window coordinates (origin bottom left) of the director's window.
    Vec2 projectGL(const Vec3& point);
    // A window point with a depth in 0..1 back into the world, over the director's window.
    Vec3 unprojectGL(const Vec3& point);
    void unproject(const Size& viewport, const Vec3* source, Vec3* destination);
    // Distance in front of the camera of the transform's translation.
    float getDepthInView(const Mat4& transform) const;

    // Rank among the scene's cameras; lower draws first.
    void setDepth(std::int8_t depth);
    std::int8_t getDepth() const { return _depth; }
    // The sort key of the scene's cameras: frame buffer id times 256 (0x7F00 without one) plus depth.
    int getRenderOrder() const;

    // The bit a node's camera mask must share to be drawn by this camera.
    unsigned short getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(unsigned short flag) { _cameraFlag = flag; }
    // Whether the camera moved since its last visit, as of its last apply.
    bool isViewProjectionUpdated() const { return _viewProjectionUpdated; }

    CameraBackgroundBrush* getBackgroundBrush() const { return _clearBrush; }
    // Retains the frame buffer the camera draws into; null draws into the default viewport.
    void setFrameBuffer(experimental::FrameBuffer* frameBuffer);
    experimental::FrameBuffer* getFrameBuffer() const { return _frameBuffer; }
    // Fractions of the frame buffer; used only with a frame buffer.
    void setViewport(const experimental::Viewport& viewport) { _viewport = viewport; }

    // A camera pass: apply, clearBackground, the scene's visit and render, restore.
    void apply();
    // Saves the GL viewport, then sets the camera's.
    void applyViewport();
    void clearBackground();
    // Puts back the frame buffer binding and the GL viewport found by apply.
    void restore();

    // Copies the transform-updated flag before the node's visit.
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    using Node::visit;
    // Joins the scene found above it.
    void onEnter() override;
    // Leaves its scene.
    void onExit() override;
    // Leaves the old scene's camera list and joins the new one's (marking its order dirty).
    void setScene(Scene* scene);

protected:
    // Depth -1 and a depth brush of depth 1.0.
    Camera();

private:
    // Scenes set the visiting camera around each camera pass, the touch dispatch around each camera's listeners.
    friend class Scene;
    friend class EventDispatcher;

    static Camera* s_visitingCamera;
    static experimental::Viewport s_defaultViewport;

    void initPerspective(const Size& size, float zEye);
    void initOrthographic(const Size& size);

    Scene* _scene = nullptr;
    Mat4 _projection;
    Mat4 _view;
    Mat4 _viewInv;
    Mat4 _viewProjection;
    Type _type = Type::PERSPECTIVE;
    float _fieldOfView = 0.0f;
    float _zoomX = 0.0f;
    float _zoomY = 0.0f;
    float _aspectRatio = 0.0f;
    float _nearPlane = 0.0f;
    float _farPlane = 0.0f;
    bool _viewProjectionDirty = true;
    bool _viewProjectionUpdated = false;
    unsigned short _cameraFlag = 1;
    std::int8_t _depth = -1;
    CameraBackgroundBrush* _clearBrush = nullptr;
    experimental::Viewport _viewport;
    experimental::FrameBuffer* _frameBuffer = nullptr;
    GLint _oldViewport[4] = {0, 0, 0, 0};
};

} // namespace engine
