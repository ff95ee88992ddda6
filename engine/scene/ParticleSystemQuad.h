// engine::ParticleSystemQuad: a particle system drawn as one textured quad per live particle, in one quad command.
#pragma once

#include "engine/foundation/Geometry.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/VertexTypes.h"
#include "engine/scene/ParticleSystem.h"

#include <GLES2/gl2.h>

#include <string>

namespace engine {

class ParticleSystemQuad : public ParticleSystem {
public:
    // Autoreleased; null when initWithDictionary fails.
    static ParticleSystemQuad* create(const ValueMap& dictionary);

    // Frees the arrays and deletes the GL buffers.
    ~ParticleSystemQuad() override;
    ParticleSystemQuad(const ParticleSystemQuad&) = delete;
    ParticleSystemQuad& operator=(const ParticleSystemQuad&) = delete;

    // The particle arrays, then one zeroed quad and six indices per slot, the GL buffers and the shader state.
    bool initWithTotalParticles(int numberOfParticles) override;
    // The whole texture.
    void setTexture(Texture2D* texture) override;
    // rect in points; every slot's texture coordinates cover it.
    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    // Notes what the live particles' quads are made from now; they are made when first drawn, uploaded or read,
    // since a step that nothing draws needs none.
    void updateParticleQuads() override;
    // Copies the quads into the vertex buffer.
    void postStep() override;
    // Queues the live particles' quads as one quad command; nothing without live particles.
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    using Node::draw;
    // Grows every array when needed (their contents are lost), then restarts the system.
    void setTotalParticles(int totalParticles) override;
    std::string getDescription() const override;

    // The quad of slot i belongs to particle i.
    const V3F_C4B_T2F_Quad* getQuads() const;
    const GLushort* getIndices() const { return _indices; }
    GLuint getVAOName() const { return _vaoName; }
    const GLuint* getBuffersVBO() const { return _buffersVBO; }

protected:
    ParticleSystemQuad() = default;

    // Every slot's texture coordinates from a rectangle in points.
    void initTexCoordsWithRect(const Rect& rect);
    // The whole texture's coordinates, when there is a texture.
    void updateTexCoords();
    // Slot i (base 4i): base, base + 1, base + 2, base + 3, base + 2, base + 1.
    void initIndices();
    // Replaces any old buffers (and vertex array object where supported) with ones holding the arrays.
    void setupBuffers();
    void deleteBuffers();
    // Replaces the quad and index arrays with zeroed ones for count slots; false (arrays kept) on failure.
    bool allocateQuads(int count);
    // Makes the quads noted by the last updateParticleQuads, if not made yet.
    void makeDueQuads() const;


    V3F_C4B_T2F_Quad* _quads = nullptr;
    GLushort* _indices = nullptr;
    GLuint _vaoName = 0;
    GLuint _buffersVBO[2] = {0, 0};
    QuadCommand _quadCommand;

private:
    // The emitter as updateParticleQuads saw it.
    struct QuadsSource {
        bool due = false;
        bool opacityModifyRGB = false;
        PositionType positionType = PositionType::FREE;
        Vec2 position;
        Mat4 worldToNode;
        Vec2 origin;
    };

    // The drawing position of particle i.
    Vec2 drawingPosition(int i, const QuadsSource& source) const;

    bool _useVAO = false;
    mutable QuadsSource _quadsSource;
};

// A gently falling snow preset.
class ParticleSnow : public ParticleSystemQuad {
public:
    ENGINE_CREATE_FUNC(ParticleSnow)
    // Autoreleased; null when the preset cannot be set up.
    static ParticleSnow* createWithTotalParticles(int numberOfParticles);

    // initWithTotalParticles(700).
    bool init() override { return initWithTotalParticles(700); }
    bool initWithTotalParticles(int numberOfParticles) override;

    // The soft white dot cached under "/__firePngData", made on first use; null when it cannot be made.
    static Texture2D* getDefaultTexture();

protected:
    ParticleSnow() = default;
};

} // namespace engine
