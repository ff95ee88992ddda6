// engine::VertexAttribBinding: binds a mesh's vertex and index buffers and its attribute arrays for a mesh pass.
#pragma once

#include "engine/foundation/Ref.h"
#include "engine/renderer/VertexAttribValue.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace engine {

class VertexAttribBinding : public Ref {
public:
    // Attribute names by attribute index: the seven with fixed locations, then the four without.
    static const std::string attributeNames[11];

    // Enables the array of every set bit, lowest first; 0 makes no GL call.
    static void enableVertexAttributes(uint32_t flags);

    // Autoreleased binding of the two buffer names (not owned) with no attribute values.
    static VertexAttribBinding* create(GLuint vertexBuffer, GLuint indexBuffer);

    VertexAttribBinding(GLuint vertexBuffer, GLuint indexBuffer);
    ~VertexAttribBinding() override = default;
    VertexAttribBinding(const VertexAttribBinding&) = delete;
    VertexAttribBinding& operator=(const VertexAttribBinding&) = delete;

    // Stores an enabled pointer value for the attribute (keyed by its name) and sets its location's flag.
    void setVertexAttribPointer(VertexAttrib* attribute, GLint size, GLenum type, GLboolean normalized,
                                GLsizei stride, const GLvoid* pointer);

    // Binds both buffers, enables the flagged arrays and applies every attribute value.
    void bind();
    // Unbinds both buffers; enabled arrays stay enabled.
    void unbind();

    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }

private:
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    uint32_t _vertexAttribsFlags = 0;
};

} // namespace engine
