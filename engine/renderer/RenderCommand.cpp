#include "engine/renderer/RenderCommand.h"

#include "engine/scene/Camera.h"

namespace engine {

RenderCommand::~RenderCommand() = default;

void RenderCommand::init3D(const Mat4& modelViewTransform)
{
    // Without a visiting camera the depth keeps its previous value.
    if (Camera* camera = Camera::getVisitingCamera()) _depth = camera->getDepthInView(modelViewTransform);
    _is3D = true;
}

} // namespace engine
