#include "engine/renderer/RenderCommand.h"

#include "engine/scene/Camera.h"

namespace engine {

RenderCommand::~RenderCommand() = default;

void RenderCommand::init(float globalZOrder, const Mat4& modelViewTransform, int flags)
{
    _globalOrder = globalZOrder;
    if ((flags & FLAGS_RENDER_AS_3D) != 0) {
        // Without a visiting camera the depth keeps its previous value.
        if (Camera* camera = Camera::getVisitingCamera()) _depth = camera->getDepthInView(modelViewTransform);
        _is3D = true;
    } else {
        _is3D = false;
        _depth = 0.0f;
    }
}

} // namespace engine
