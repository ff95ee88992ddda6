// engine::RenderCommand: the base record of one piece of drawing that a node queues for the renderer.
#pragma once

#include "engine/foundation/Mat4.h"

#include <cstdint>

namespace engine {

class RenderCommand {
public:
    enum class Type : int32_t {
        UNKNOWN_COMMAND = 0,
        CUSTOM_COMMAND = 2,
        BATCH_COMMAND = 3,
        GROUP_COMMAND = 4,
        MESH_COMMAND = 5,
        PRIMITIVE_COMMAND = 6,
        TRIANGLES_COMMAND = 7,
    };

    // The only render flag a command reads: the node draws in 3D.
    static constexpr int FLAGS_RENDER_AS_3D = 8;

    virtual ~RenderCommand();

    // Stores the global order; with the 3D flag takes the depth from the visiting camera, else clears 3D and depth.
    // Inline: every sprite of every frame comes through here.
    void init(float globalZOrder, const Mat4& modelViewTransform, int flags)
    {
        _globalOrder = globalZOrder;
        if ((flags & FLAGS_RENDER_AS_3D) != 0) {
            init3D(modelViewTransform);
        } else {
            _is3D = false;
            _depth = 0.0f;
        }
    }

    Type getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }
    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool isTransparent) { _isTransparent = isTransparent; }
    bool isSkipBatching() const { return _skipBatching; }
    void setSkipBatching(bool value) { _skipBatching = value; }
    bool is3D() const { return _is3D; }
    void set3D(bool value) { _is3D = value; }
    float getDepth() const { return _depth; }

protected:
    RenderCommand() = default;

    // Marks the command 3D and takes its depth from the visiting camera, if any.
    void init3D(const Mat4& modelViewTransform);

    Type _type = Type::UNKNOWN_COMMAND;
    float _globalOrder = 0.0f;
    bool _isTransparent = true;
    bool _skipBatching = false;
    bool _is3D = false;
    float _depth = 0.0f;
};

} // namespace engine
