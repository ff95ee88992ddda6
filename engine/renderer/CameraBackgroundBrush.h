// engine::CameraBackgroundBrush: how a camera clears its background before drawing; the depth brush fills the
// depth buffer with one constant depth.
#pragma once

#include "engine/foundation/Ref.h"
#include "engine/renderer/VertexTypes.h"

#include <GLES2/gl2.h>

namespace engine {

class Camera;
class CameraBackgroundDepthBrush;
class GLProgramState;

class CameraBackgroundBrush : public Ref {
public:
    enum class BrushType : int {
        NONE = 0,
        DEPTH = 1,
    };

    // An autoreleased depth brush; null when its GL set-up fails.
    static CameraBackgroundDepthBrush* createDepthBrush(float depth);

    // Releases the program state.
    ~CameraBackgroundBrush() override;
    CameraBackgroundBrush(const CameraBackgroundBrush&) = delete;
    CameraBackgroundBrush& operator=(const CameraBackgroundBrush&) = delete;

    virtual BrushType getBrushType() const { return BrushType::NONE; }
    // Clears the camera's background; the plain brush leaves it as it is.
    virtual void drawBackground(Camera* camera);
    virtual bool isValid() { return true; }
    virtual bool init() { return true; }

    // Null until a brush needs a program: a depth brush takes its own at its first draw.
    GLProgramState* getGLProgramState() const { return _glProgramState; }

protected:
    CameraBackgroundBrush() = default;

    GLProgramState* _glProgramState = nullptr;
};

class CameraBackgroundDepthBrush : public CameraBackgroundBrush {
public:
    // Deletes the quad's buffers (and vertex array object).
    ~CameraBackgroundDepthBrush() override;

    BrushType getBrushType() const override { return BrushType::DEPTH; }
    // Draws a screen-filling quad at the brush's depth, writing depth only (colour too with clear colour).
    void drawBackground(Camera* camera) override;
    // Uploads the quad. The "ShaderCameraClear" program's shared state is taken at the first draw that is not
    // left out, so a brush that never has to draw never compiles it.
    bool init() override;

    float getDepth() const { return _depth; }

private:
    friend class CameraBackgroundBrush;

    CameraBackgroundDepthBrush() = default;
    // The program's shared state, taken on the first call; null (logged by the cache) without the program.
    GLProgramState* programState();
    void initQuad();
    void bindAttributes() const;
    void drawQuad() const;

    float _depth = 0.0f;
    bool _clearColor = false;
    V3F_C4B_T2F_Quad _quad{};
    GLuint _vao = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
};

} // namespace engine
