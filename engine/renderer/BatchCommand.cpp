/*
 * Records an atlas draw in init and issues it in execute, from the stored pointers, so program and
 * atlas must stay alive until then.
 */
#include "engine/renderer/BatchCommand.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"

namespace engine {

BatchCommand::BatchCommand() { _type = Type::BATCH_COMMAND; }

BatchCommand::~BatchCommand() = default;

void BatchCommand::init(float globalOrder, GLProgram* shader, BlendFunc blendType, TextureAtlas* textureAtlas,
                        const Mat4& modelViewTransform, uint32_t flags)
{
    RenderCommand::init(globalOrder, modelViewTransform, static_cast<int>(flags));
    Texture2D* texture = textureAtlas == nullptr ? nullptr : textureAtlas->getTexture();
    // A null texture gives name 0, GL's default texture.
    _textureID = texture == nullptr ? 0 : texture->getName();
    _shader = shader;
    _blendType = blendType;
    _textureAtlas = textureAtlas;
    _mv = modelViewTransform;
}

void BatchCommand::execute()
{
    // Without a program or an atlas, nothing is drawn and no GL state changes.
    if (_shader == nullptr || _textureAtlas == nullptr) return;
    _shader->use();
    // Uniform writes reach the program in use, so use() comes first.
    _shader->setUniformsForBuiltins(_mv);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    _textureAtlas->drawQuads();
}

} // namespace engine
