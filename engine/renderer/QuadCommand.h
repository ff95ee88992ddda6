// engine::QuadCommand: a triangles command over a run of quads that all share one process-wide index array.
#pragma once

#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TrianglesCommand.h"

#include <memory>
#include <vector>

namespace engine {

class QuadCommand : public TrianglesCommand {
public:
    // At most this many quads fit the shared index array (65536 entries, 6 per quad).
    static constexpr int MAX_QUADS = 65536 / 6;

    QuadCommand();
    // Frees the shared arrays this command replaced.
    ~QuadCommand() override;

    // Makes sure the shared index array covers the quads, then initialises the triangles over them.
    // Inline: every sprite of every frame comes through here, nearly always with indices already in place.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, BlendFunc blendType,
              V3F_C4B_T2F_Quad* quads, int quadCount, const Mat4& mv, uint32_t flags)
    {
        if (quadCount < 0 || quadCount > MAX_QUADS || quadCount * 6 > _indexSize) {
            quadCount = fitQuadCount(quadCount);
        }
        Triangles triangles;
        triangles.verts = reinterpret_cast<V3F_C4B_T2F*>(quads);
        triangles.indices = s_sharedIndices;
        triangles.vertCount = quadCount * 4;
        triangles.indexCount = quadCount * 6;
        TrianglesCommand::init(globalOrder, textureID, glProgramState, blendType, triangles, mv, flags);
    }
    // The same with the texture's name, then takes its companion alpha texture.
    void init(float globalOrder, Texture2D* texture, GLProgramState* glProgramState, BlendFunc blendType,
              V3F_C4B_T2F_Quad* quads, int quadCount, const Mat4& mv, uint32_t flags)
    {
        init(globalOrder, texture->getName(), glProgramState, blendType, quads, quadCount, mv, flags);
        _alphaTextureID = texture->getAlphaTextureName();
    }

    // How many shared index entries this command last ensured; -1 before its first init.
    int getIndexSize() const { return _indexSize; }

protected:
    // Grows the shared array when needed and rewrites its whole pattern; false when growing failed.
    bool reIndex(int indicesCount);
    // The quad count init draws: what the shared array covers.
    int fitQuadCount(int quadCount);

    int _indexSize = -1;
    // Made only by a command that replaced a shared array, which few ever do: a pointer keeps every command smaller.
    std::unique_ptr<std::vector<unsigned short*>> _ownedIndices;

private:
    friend class QuadCommandTestAccess;

    static unsigned short* s_sharedIndices;
    static int s_sharedCapacity;
};

} // namespace engine
