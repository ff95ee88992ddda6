// engine::GLProgramState: one shader program paired with the uniform and attribute values a node wants for it.
#pragma once

#include "engine/foundation/Ref.h"
#include "engine/renderer/UniformValue.h"
#include "engine/renderer/VertexAttribValue.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace engine {

class GLProgram;
class Mat4;
class Node;
class Texture2D;
class Vec2;
class Vec3;
class Vec4;

class GLProgramState : public Ref {
public:
    // A private, autoreleased state; null only when allocation fails.
    static GLProgramState* create(GLProgram* program);
    // The shared state of the program, from the program-state cache.
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* program);
    // The shared state of the program cached under the name; null for an unknown name.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& name);
    // The same, swapping three names for their separate-alpha variants when the texture has an alpha companion.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& name, Texture2D* texture);

    GLProgramState() = default;
    ~GLProgramState() override;
    GLProgramState(const GLProgramState&) = delete;
    GLProgramState& operator=(const GLProgramState&) = delete;

    // Retains the program and records a disabled value for each attribute and a zero value for each user uniform.
    bool init(GLProgram* program);

    // Uses the program with its built-in uniforms for the model-view, then applies attributes and uniforms.
    void apply(const Mat4& modelView);
    void applyGLProgram(const Mat4& modelView);
    // Enables the arrays of enabled attributes when asked, then sets their pointers.
    void applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    // Null when the program has no such user uniform.
    UniformValue* getUniformValue(const std::string& name);
    // Each setter ignores a name the program does not have.
    void setUniformFloat(const std::string& name, float value);
    void setUniformInt(const std::string& name, int value);
    void setUniformVec2(const std::string& name, const Vec2& value);
    void setUniformVec3(const std::string& name, const Vec3& value);
    void setUniformVec4(const std::string& name, const Vec4& value);
    void setUniformMat4(const std::string& name, const Mat4& value);
    // The floats are not copied and must outlive the state's use of them.
    void setUniformFloatv(const std::string& name, const float* pointer, GLsizei count);
    void setUniformVec2v(const std::string& name, const Vec2* pointer, GLsizei count);
    void setUniformVec3v(const std::string& name, const Vec3* pointer, GLsizei count);
    void setUniformVec4v(const std::string& name, const Vec4* pointer, GLsizei count);
    void setUniformCallback(const std::string& name, const UniformValue::Callback& callback);
    // Texture by GL name (not owned) or object (retained) on the given texture unit.
    void setUniformTexture(const std::string& name, GLuint textureId, GLuint textureUnit);
    void setUniformTexture(const std::string& name, Texture2D* texture, GLuint textureUnit);

    // Enables the attribute's value (a name the program does not have is ignored).
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                GLsizei stride, const GLvoid* pointer);
    void setVertexAttribCallback(const std::string& name, const VertexAttribValue::Callback& callback);
    // Bit i set when the attribute at location i has an enabled value.
    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }

    GLProgram* getGLProgram() const { return _glprogram; }
    // Remembers the node last bound to the state; not retained.
    void setNodeBinding(Node* node) { _nodeBinding = node; }
    Node* getNodeBinding() const { return _nodeBinding; }

protected:
    // Points every record at the program's current uniform and attribute descriptions, once.
    void updateUniformsAndAttributes();

private:
    VertexAttribValue* findAttribute(const std::string& name);
    void markAttributeEnabled(const VertexAttribValue& value);

    bool _uniformAttributeValueDirty = true;
    std::unordered_map<std::string, GLint> _uniformsByName;
    std::unordered_map<GLint, UniformValue> _uniforms;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    uint32_t _vertexAttribsFlags = 0;
    GLProgram* _glprogram = nullptr;
    Node* _nodeBinding = nullptr;
};

} // namespace engine
