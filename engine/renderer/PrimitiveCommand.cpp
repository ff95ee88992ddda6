/*
 * Keeps the values of one primitive draw until execute turns them into GL calls. init copies plain
 * values and bare pointers, so the program state and the primitive must still be alive when
 * execute runs.
 */
#include "engine/renderer/PrimitiveCommand.h"

#include "engine/foundation/Director.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Primitive.h"
#include "engine/renderer/Renderer.h"

namespace engine {

PrimitiveCommand::PrimitiveCommand() { _type = Type::PRIMITIVE_COMMAND; }

PrimitiveCommand::~PrimitiveCommand() = default;

void PrimitiveCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                            BlendFunc blendType, Primitive* primitive, const Mat4& mv, uint32_t flags)
{
    RenderCommand::init(globalOrder, mv, static_cast<int>(flags));
    _textureID = textureID;
    _glProgramState = glProgramState;
    _blendType = blendType;
    _primitive = primitive;
    _mv = mv;
}

void PrimitiveCommand::execute() const
{
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState != nullptr) _glProgramState->apply(_mv);
    // Texture, blend and program state are already set by now, even when there is nothing to draw.
    if (_primitive == nullptr) return;
    _primitive->draw();
    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        // Counts drawn elements: an indexed quad adds 6, not its 4 vertices.
        renderer->addDrawnVertices(_primitive->getCount());
    }
}

} // namespace engine
