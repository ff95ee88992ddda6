/*
 * Collects the attribute layout of a mesh and replays it when the mesh is drawn.
 * setVertexAttribPointer makes no GL call: it stores a value by attribute name and marks its index
 * in a bit mask. bind then sets up the buffers, arrays and pointers from these, and unbind resets
 * the buffer bindings.
 */
#include "engine/renderer/VertexAttribBinding.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"

namespace engine {

// The position in this list is the attribute index, so the order must not change.
const std::string VertexAttribBinding::attributeNames[11] = {
    GLProgram::ATTRIBUTE_NAME_POSITION,     GLProgram::ATTRIBUTE_NAME_COLOR,
    GLProgram::ATTRIBUTE_NAME_TEX_COORD,    GLProgram::ATTRIBUTE_NAME_TEX_COORD1,
    GLProgram::ATTRIBUTE_NAME_TEX_COORD2,   GLProgram::ATTRIBUTE_NAME_TEX_COORD3,
    GLProgram::ATTRIBUTE_NAME_NORMAL,       GLProgram::ATTRIBUTE_NAME_BLEND_WEIGHT,
    GLProgram::ATTRIBUTE_NAME_BLEND_INDEX,  GLProgram::ATTRIBUTE_NAME_TANGENT,
    GLProgram::ATTRIBUTE_NAME_BINORMAL,
};

void VertexAttribBinding::enableVertexAttributes(uint32_t flags)
{
    GL::enableVertexAttribs(flags);
}

VertexAttribBinding* VertexAttribBinding::create(GLuint vertexBuffer, GLuint indexBuffer)
{
    return createAutoreleased<VertexAttribBinding>(vertexBuffer, indexBuffer);
}

VertexAttribBinding::VertexAttribBinding(GLuint vertexBuffer, GLuint indexBuffer)
    : _vertexBuffer(vertexBuffer), _indexBuffer(indexBuffer)
{
    _attributes.max_load_factor(1.0f);
}

void VertexAttribBinding::setVertexAttribPointer(VertexAttrib* attribute, GLint size, GLenum type,
                                                 GLboolean normalized, GLsizei stride, const GLvoid* pointer)
{
    if (attribute == nullptr) return;
    // Creates the entry on first use; a second call for the same name replaces its pointer.
    VertexAttribValue& value = _attributes[attribute->name];
    value.setVertexAttrib(attribute);
    value.setPointer(size, type, normalized, stride, pointer);
    // Index 2 sets bit 2, adding 4 to the mask. The remainder keeps the shift below 32, beyond
    // which it would be undefined.
    _vertexAttribsFlags |= 1u << (attribute->index % 32);
}

void VertexAttribBinding::bind()
{
    // Must precede the apply calls, since glVertexAttribPointer ties each attribute to the array
    // buffer bound at that moment.
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    enableVertexAttributes(_vertexAttribsFlags);
    for (auto& entry : _attributes) entry.second.apply();
}

void VertexAttribBinding::unbind()
{
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

} // namespace engine
