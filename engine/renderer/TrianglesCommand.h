// engine::TrianglesCommand: an indexed triangle mesh with one material, which the renderer merges with its neighbours.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/foundation/Mat4.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/VertexTypes.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace engine {

class GLProgramState;
class Texture2D;

class TrianglesCommand : public RenderCommand {
public:
    // The mesh as the owner keeps it; the command does not own the arrays.
    struct Triangles {
        V3F_C4B_T2F* verts = nullptr;
        unsigned short* indices = nullptr;
        int32_t vertCount = 0;
        int32_t indexCount = 0;
    };

    TrianglesCommand();
    ~TrianglesCommand() override;

    // Cuts the index count to a multiple of 3; recomputes the material id only when the material changed.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, BlendFunc blendType,
              const Triangles& triangles, const Mat4& mv, uint32_t flags)
    {
        RenderCommand::init(globalOrder, mv, static_cast<int>(flags));
        _triangles = triangles;
        // A trailing partial triangle cannot be drawn.
        _triangles.indexCount -= _triangles.indexCount % 3;
        _mv = mv;
        if (_textureID != textureID || _blendType.src != blendType.src || _blendType.dst != blendType.dst ||
            _glProgramState != glProgramState) {
            _textureID = textureID;
            _blendType = blendType;
            _glProgramState = glProgramState;
            generateMaterialID();
        }
    }
    // The same with the texture's name, then takes its companion alpha texture (0 without one).
    void init(float globalOrder, Texture2D* texture, GLProgramState* glProgramState, BlendFunc blendType,
              const Triangles& triangles, const Mat4& mv, uint32_t flags);

    // Binds the texture(s), sets the blend function and applies the program state; once per merged batch.
    void useMaterial() const;

    // Equal ids are necessary but not enough: a 32-bit hash can collide, so the renderer merges two commands
    // only when this also finds the same texture, alpha texture, program state and blend.
    bool hasSameMaterial(const TrianglesCommand& other) const
    {
        return _materialID == other._materialID && _textureID == other._textureID &&
               _alphaTextureID == other._alphaTextureID && _glProgramState == other._glProgramState &&
               _blendType == other._blendType;
    }

    uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    GLuint getAlphaTextureID() const { return _alphaTextureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    const Triangles& getTriangles() const { return _triangles; }
    const V3F_C4B_T2F* getVertices() const { return _triangles.verts; }
    const unsigned short* getIndices() const { return _triangles.indices; }
    int32_t getVertexCount() const { return _triangles.vertCount; }
    int32_t getIndexCount() const { return _triangles.indexCount; }
    const Mat4& getModelView() const { return _mv; }
    // True for quad commands: 4 vertices and the 6 indices of the shared quad pattern per quad.
    bool isQuads() const { return _isQuads; }

protected:
    // XXH32 of the program-state address, texture and blend factors.
    void generateMaterialID();

    // The model-view first: what init compares (the material) then lies at the end, beside a derived command's
    // own fields, so that a command re-initialised every frame reads one cold cache line instead of two.
    Mat4 _mv;
    Triangles _triangles;
    uint32_t _materialID = 0;
    GLuint _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLE;
    GLuint _alphaTextureID = 0;
    bool _isQuads = false;

    // Lets tests force equal ids on different materials, as a hash collision would.
    friend class TrianglesCommandTestAccess;
};

} // namespace engine
