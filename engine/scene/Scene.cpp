/*
 * Runs one drawing pass per visible camera, in ascending render order, over a scene tree that
 * always starts out with a default camera. Each pass publishes its camera as the visiting one,
 * loads a projection per view, visits the tree and flushes the renderer before the next camera
 * begins. A custom event from the dispatcher resets the default camera when the projection
 * changes. The listener, its dispatcher and the navigation mesh are retained here and released in
 * the destructor.
 */
#include "engine/scene/Scene.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/StringUtils.h"
#include "engine/platform/NavMesh.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Camera.h"

#include <algorithm>

namespace engine {

Scene::Scene()
{
    _ignoreAnchorPoint = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _cameraOrderDirty = true;
    _defaultCamera = Camera::create();
    addChild(_defaultCamera);
    if (_eventDispatcher != nullptr) {
        _projectionChangedListener = _eventDispatcher->addCustomEventListener(
            "director_projection_changed", [this](EventCustom*) { onProjectionChanged(); });
    }
    if (_projectionChangedListener != nullptr) {
        _projectionChangedListener->retain();
        _projectionListenerDispatcher = _eventDispatcher;
        _projectionListenerDispatcher->retain();
    }
    Camera::s_visitingCamera = nullptr;
}

// The listener calls back into this scene, so it must leave the dispatcher that holds it, even when the
// scene's own dispatcher has been swapped since.
Scene::~Scene()
{
    if (_navMesh != nullptr) _navMesh->release();
    if (_projectionChangedListener != nullptr) {
        // Removal comes first because it needs both objects alive; the two releases then drop what
        // the constructor retained.
        _projectionListenerDispatcher->removeEventListener(_projectionChangedListener);
        _projectionChangedListener->release();
        _projectionListenerDispatcher->release();
    }
}

std::string Scene::getDescription() const
{
    return StringUtils::format("<Scene | tag = %d>", _tag);
}

bool Scene::init()
{
    setContentSize(_director->getWinSize());
    return true;
}

void Scene::onProjectionChanged()
{
    if (_defaultCamera != nullptr) _defaultCamera->initDefault();
}

const std::vector<Camera*>& Scene::getCameras()
{
    if (_cameraOrderDirty) {
        // A stable sort keeps entry order among equals: orders 2, 1, 1 become 1, 1, 2 with the two
        // 1s as they entered.
        std::stable_sort(_cameras.begin(), _cameras.end(),
                         [](const Camera* a, const Camera* b) { return a->getRenderOrder() < b->getRenderOrder(); });
        _cameraOrderDirty = false;
    }
    return _cameras;
}

void Scene::removeAllChildren()
{
    if (_defaultCamera == nullptr) {
        Node::removeAllChildren();
        return;
    }
    // This extra reference keeps the camera alive while it has no parent; addChild takes over
    // before the release below.
    _defaultCamera->retain();
    Node::removeAllChildren();
    addChild(_defaultCamera);
    _defaultCamera->release();
}

void Scene::render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection)
{
    render(renderer, &eyeTransform, eyeProjection, 1);
}

void Scene::render(Renderer* renderer, const Mat4* eyeTransforms, const Mat4* eyeProjections,
                   unsigned int multiViewCount)
{
    const Mat4 transform = getNodeToParentTransform();
    // A copy: cameras entering or leaving during a pass must not disturb the walk.
    const std::vector<Camera*> cameras = getCameras();
    for (Camera* camera : cameras) {
        if (!camera->isVisible()) continue;
        Camera::s_visitingCamera = camera;
        for (unsigned int i = 0; i < multiViewCount; ++i) {
            if (eyeProjections != nullptr) {
                Mat4 projection;
                // Multiplied by the camera's own projection, this product gives the eye projection
                // back, since the inverse cancels it.
                Mat4::multiply(eyeProjections[i], camera->getProjectionMatrix().getInversed(), &projection);
                camera->setAdditionalProjection(projection);
            }
            if (eyeTransforms != nullptr) camera->setAdditionalTransform(eyeTransforms[i].getInversed());
            _director->pushProjectionMatrix(i);
            // Loaded inside the loop because the next view overwrites the camera's additional
            // matrices.
            _director->loadProjectionMatrix(camera->getViewProjectionMatrix(), i);
        }
        camera->apply();
        camera->clearBackground();
        visit(renderer, transform, 0);
        if (_navMesh != nullptr && camera == _navMeshDebugCamera) _navMesh->debugDraw(renderer);
        // Flushes while this camera and its matrices still apply; restoring or popping first would
        // draw the queued commands with the wrong state.
        if (renderer != nullptr) renderer->render();
        camera->restore();
        for (unsigned int i = 0; i < multiViewCount; ++i) _director->popProjectionMatrix(i);
    }
    Camera::s_visitingCamera = nullptr;
}

void Scene::stepPhysicsAndNavigation(float deltaTime)
{
    if (_navMesh != nullptr) _navMesh->update(deltaTime);
}

void Scene::setNavMesh(NavMesh* navMesh)
{
    if (navMesh == _navMesh) return;
    // The new mesh is retained before the old one is released, and null simply detaches.
    if (navMesh != nullptr) navMesh->retain();
    if (_navMesh != nullptr) _navMesh->release();
    _navMesh = navMesh;
}

} // namespace engine
