/*
 * Fills in a mesh draw command and puts its material into GL state. The init overloads store the
 * mesh and material, and generateMaterialID condenses the material into a 32-bit id for quick
 * comparison between commands. When a batch is drawn, useMaterial binds what init stored.
 */
#include "engine/renderer/TrianglesCommand.h"

#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture2D.h"

#include <xxhash.h>

#include <cstring>

namespace engine {

TrianglesCommand::TrianglesCommand() { _type = Type::TRIANGLES_COMMAND; }

TrianglesCommand::~TrianglesCommand() = default;

void TrianglesCommand::init(float globalOrder, Texture2D* texture, GLProgramState* glProgramState,
                            BlendFunc blendType, const Triangles& triangles, const Mat4& mv, uint32_t flags)
{
    // The texture must not be null. The alpha name is set afterwards because it is not part of the
    // hashed material; hasSameMaterial compares it separately.
    init(globalOrder, texture->getName(), glProgramState, blendType, triangles, mv, flags);
    _alphaTextureID = texture->getAlphaTextureName();
}

void TrianglesCommand::generateMaterialID()
{
    // Laid out byte by byte so the id does not depend on padding or on the size of a pointer.
    unsigned char record[24] = {};
    const uint64_t address = reinterpret_cast<uintptr_t>(_glProgramState);
    const uint32_t texture = _textureID;
    const uint32_t source = _blendType.src;
    const uint32_t destination = _blendType.dst;
    // Lowest byte first: texture 258 (0x0102) gives record[8] = 2 and record[9] = 1. The last four
    // bytes stay zero and are hashed too.
    for (int i = 0; i < 8; ++i) record[i] = static_cast<unsigned char>(address >> (8 * i));
    for (int i = 0; i < 4; ++i) {
        record[8 + i] = static_cast<unsigned char>(texture >> (8 * i));
        record[12 + i] = static_cast<unsigned char>(source >> (8 * i));
        record[16 + i] = static_cast<unsigned char>(destination >> (8 * i));
    }
    _materialID = XXH32(record, sizeof(record), 0);
}

void TrianglesCommand::useMaterial() const
{
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _textureID);
    if (_alphaTextureID != 0) {
        // The active unit stays 1 afterwards.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, _alphaTextureID);
    }
    GL::blendFunc(_blendType.src, _blendType.dst);
    // Without a program state, whatever program is current stays in use.
    if (_glProgramState != nullptr) _glProgramState->apply(_mv);
}

} // namespace engine
