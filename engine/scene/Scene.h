// engine::Scene: the root node the director runs, drawn once per camera each frame.
#pragma once

#include "engine/foundation/Mat4.h"
#include "engine/scene/Node.h"

#include <string>
#include <vector>

namespace engine {

class Camera;
class EventDispatcher;
class EventListenerCustom;
class NavMesh;
class Renderer;

class Scene : public Node {
public:
    // A scene filling the window; null when its initialisation fails.
    ENGINE_CREATE_FUNC(Scene)

    // Takes the projection listener off the dispatcher it was registered with.
    ~Scene() override;

    // "<Scene | tag = %d>".
    std::string getDescription() const override;
    // Keeps the default camera as the only child.
    void removeAllChildren() override;
    // Content size = the director's window size.
    bool init() override;

    // One pass for the eye (a null projection leaves the camera's own).
    virtual void render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection = nullptr);
    // One pass per visible camera in render order, each over every view.
    virtual void render(Renderer* renderer, const Mat4* eyeTransforms, const Mat4* eyeProjections,
                        unsigned int multiViewCount);

    // Cameras in ascending render order (entry order among equals).
    const std::vector<Camera*>& getCameras();
    Camera* getDefaultCamera() const { return _defaultCamera; }
    // Cameras call it when they join or change depth.
    void setCameraOrderDirty() { _cameraOrderDirty = true; }

    // Advances the navigation mesh once per frame; nothing without one.
    void stepPhysicsAndNavigation(float deltaTime);
    // Retains the mesh (null detaches) and releases the one attached before.
    void setNavMesh(NavMesh* navMesh);
    NavMesh* getNavMesh() const { return _navMesh; }
    // The camera whose pass also draws the navigation mesh's debug geometry.
    void setNavMeshDebugCamera(Camera* camera) { _navMeshDebugCamera = camera; }

protected:
    // Centred on its anchor, with a default camera as child and a projection listener.
    Scene();

private:
    // Cameras add and remove themselves as they enter and exit.
    friend class Camera;

    void onProjectionChanged();

    // Not retained: each camera is a node of this tree.
    std::vector<Camera*> _cameras;
    Camera* _defaultCamera = nullptr;
    bool _cameraOrderDirty = true;
    // Retained, like the dispatcher it was registered with.
    EventListenerCustom* _projectionChangedListener = nullptr;
    EventDispatcher* _projectionListenerDispatcher = nullptr;
    // Retained; never attached by the game.
    NavMesh* _navMesh = nullptr;
    Camera* _navMeshDebugCamera = nullptr;
};

} // namespace engine
