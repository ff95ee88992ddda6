/*
 * Keeps a program together with the values to send to it, so that several settings can be recorded
 * first and applied at draw time. init asks the linked program for its active names and creates a
 * record for each attribute and uniform the program object knows. Setters find a record by name
 * and change it; apply makes the program current, then applies the attribute and uniform records.
 * Each of these paths first runs updateUniformsAndAttributes, which binds the records to the
 * program's descriptions once. States can be private, through create, or shared per program
 * through the state cache.
 */
#include "engine/renderer/GLProgramState.h"

#include "engine/foundation/Mat4.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramStateCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture2D.h"

#include <vector>

namespace engine {

namespace {

// Names of the program's active uniforms or attributes, as the linker reports them.
std::vector<std::string> activeNames(GLuint program, bool uniforms)
{
    GLint count = 0;
    GLint maxLength = 0;
    glGetProgramiv(program, uniforms ? GL_ACTIVE_UNIFORMS : GL_ACTIVE_ATTRIBUTES, &count);
    glGetProgramiv(program, uniforms ? GL_ACTIVE_UNIFORM_MAX_LENGTH : GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
    std::vector<std::string> names;
    // A program without active entries reports zero, and the result is then empty.
    if (count <= 0 || maxLength <= 0) return names;
    // One buffer serves every name. OpenGL null-terminates each name it writes, so a short name
    // after a long one picks up no leftover characters.
    std::vector<GLchar> name(static_cast<size_t>(maxLength) + 1, '\0');
    for (GLint i = 0; i < count; ++i) {
        GLint size = 0;
        GLenum type = 0;
        if (uniforms) {
            glGetActiveUniform(program, static_cast<GLuint>(i), maxLength, nullptr, &size, &type, name.data());
        } else {
            glGetActiveAttrib(program, static_cast<GLuint>(i), maxLength, nullptr, &size, &type, name.data());
        }
        names.emplace_back(name.data());
    }
    return names;
}

// The program's record of a user uniform; arrays are recorded under their bare name.
Uniform* findUserUniform(GLProgram* program, const std::string& activeName)
{
    // The exact name goes first, so the brackets are cut only when that finds nothing.
    if (Uniform* uniform = program->getUniform(activeName)) return uniform;
    // Cuts at the last bracket, so only the final index goes: "lights[2].color[0]" is looked up as
    // "lights[2].color".
    const size_t bracket = activeName.rfind('[');
    return bracket == std::string::npos ? nullptr : program->getUniform(activeName.substr(0, bracket));
}

// Separate-alpha variants of the programs that sample a colour texture.
std::string alphaVariantName(const std::string& name)
{
    if (name == GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR) {
        return GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR;
    }
    if (name == GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP) {
        return GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP;
    }
    // The grey-scale program uses the vertex shader without MVP, so its counterpart is the NO_MVP
    // grey variant.
    if (name == GLProgram::SHADER_NAME_UI_GRAY_SCALE) return GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP;
    return name;
}

} // namespace

GLProgramState* GLProgramState::create(GLProgram* program)
{
    return createAndInit<GLProgramState>(program);
}

GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* program)
{
    return GLProgramStateCache::getInstance()->getGLProgramState(program);
}

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& name)
{
    // The lookup may compile the program, and it answers null both for an unknown name and for one
    // that failed to build.
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(name);
    return program != nullptr ? getOrCreateWithGLProgram(program) : nullptr;
}

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& name, Texture2D* texture)
{
    // Zero means that the texture has no separate alpha texture; such a texture, or none at all,
    // keeps the plain name.
    const bool separateAlpha = texture != nullptr && texture->getAlphaTextureName() != 0;
    return getOrCreateWithGLProgramName(separateAlpha ? alphaVariantName(name) : name);
}

GLProgramState::~GLProgramState()
{
    // The values were made from records that belong to the program, so they go before the release
    // that may destroy it.
    _uniforms.clear();
    _attributes.clear();
    if (_glprogram != nullptr) _glprogram->release();
}

bool GLProgramState::init(GLProgram* program)
{
    _uniformsByName.max_load_factor(1.0f);
    _uniforms.max_load_factor(1.0f);
    _attributes.max_load_factor(1.0f);
    // Retaining before the release below keeps the program alive when init is given the one
    // already held.
    if (program != nullptr) program->retain();
    if (_glprogram != nullptr) _glprogram->release();
    _glprogram = program;
    // A null program is accepted and leaves a state without records, on which the setters and
    // apply have no effect.
    if (program == nullptr) return true;

    for (const std::string& name : activeNames(program->getProgram(), false)) {
        VertexAttrib* attribute = program->getVertexAttrib(name);
        if (attribute != nullptr) _attributes[name] = VertexAttribValue(attribute);
    }
    for (const std::string& name : activeNames(program->getProgram(), true)) {
        Uniform* uniform = findUserUniform(program, name);
        // An active uniform for which the program object has no record gets no value here, so
        // setters ignore its name.
        if (uniform == nullptr) continue;
        _uniforms[uniform->location] = UniformValue(uniform, program);
        // Uses the record's own name, so an array found as "name[0]" is set through the bare name.
        _uniformsByName[uniform->name] = uniform->location;
    }
    return true;
}

void GLProgramState::updateUniformsAndAttributes()
{
    // The flag starts true and is cleared only at the end of this method, so the work is done
    // once; with a null program it stays set.
    if (!_uniformAttributeValueDirty || _glprogram == nullptr) return;
    for (const auto& entry : _uniformsByName) {
        _uniforms[entry.second].setUniform(_glprogram->getUniform(entry.first));
    }
    // Rebuilt from the records. Setters trigger this update before marking their attribute, so the
    // reset cannot wipe a bit they add.
    _vertexAttribsFlags = 0;
    for (auto& entry : _attributes) {
        entry.second.setVertexAttrib(_glprogram->getVertexAttrib(entry.first));
        if (entry.second.isEnabled()) markAttributeEnabled(entry.second);
    }
    _uniformAttributeValueDirty = false;
}

void GLProgramState::markAttributeEnabled(const VertexAttribValue& value)
{
    // The remainder keeps the shift within the 32 bits of the mask, as a larger shift would be
    // undefined: index 3 sets bit 3, value 8.
    if (value.getVertexAttrib() != nullptr) _vertexAttribsFlags |= 1u << (value.getVertexAttrib()->index % 32);
}

// The program goes first because OpenGL sends uniform values to the program currently in use.
void GLProgramState::apply(const Mat4& modelView)
{
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView)
{
    updateUniformsAndAttributes();
    if (_glprogram == nullptr) return;
    _glprogram->use();
    _glprogram->setUniformsForBuiltins(modelView);
}

// With no enabled attribute it returns before touching any OpenGL state. Passing false leaves
// enabling the arrays to the caller.
void GLProgramState::applyAttributes(bool applyAttribFlags)
{
    updateUniformsAndAttributes();
    if (_vertexAttribsFlags == 0) return;
    if (applyAttribFlags) GL::enableVertexAttribs(_vertexAttribsFlags);
    for (auto& entry : _attributes) entry.second.apply();
}

// Called on its own, it needs applyGLProgram to have run first, so that the right program is in
// use.
void GLProgramState::applyUniforms()
{
    updateUniformsAndAttributes();
    for (auto& entry : _uniforms) entry.second.apply();
}

// Goes from name to location to value. The pointer leads into the map, whose elements keep their
// address when it grows, so it stays valid while the entry exists.
UniformValue* GLProgramState::getUniformValue(const std::string& name)
{
    updateUniformsAndAttributes();
    auto found = _uniformsByName.find(name);
    if (found == _uniformsByName.end()) return nullptr;
    auto value = _uniforms.find(found->second);
    return value != _uniforms.end() ? &value->second : nullptr;
}

// Like the setters after it, only changes the record; the record is applied in applyUniforms.
void GLProgramState::setUniformFloat(const std::string& name, float value)
{
    if (UniformValue* uniform = getUniformValue(name)) uniform->setFloat(value);
}

void GLProgramState::setUniformInt(const std::string& name, int value)
{
    if (UniformValue* uniform = getUniformValue(name)) uniform->setInt(value);
}

void GLProgramState::setUniformVec2(const std::string& name, const Vec2& value)
{
    if (UniformValue* uniform = getUniformValue(name)) uniform->setVec2(value);
}

void GLProgramState::setUniformVec3(const std::string& name, const Vec3& value)
{
    if (UniformValue* uniform = getUniformValue(name)) uniform->setVec3(value);
}

void GLProgramState::setUniformVec4(const std::string& name, const Vec4& value)
{
    if (UniformValue* uniform = getUniformValue(name)) uniform->setVec4(value);
}

void GLProgramState::setUniformMat4(const std::string& name, const Mat4& value)
{
    if (UniformValue* uniform = getUniformValue(name)) uniform->setMat4(value);
}

void GLProgramState::setUniformFloatv(const std::string& name, const float* pointer, GLsizei count)
{
    if (UniformValue* uniform = getUniformValue(name)) uniform->setFloatv(pointer, count);
}

void GLProgramState::setUniformVec2v(const std::string& name, const Vec2* pointer, GLsizei count)
{
    if (UniformValue* uniform = getUniformValue(name)) uniform->setVec2v(pointer, count);
}

void GLProgramState::setUniformVec3v(const std::string& name, const Vec3* pointer, GLsizei count)
{
    if (UniformValue* uniform = getUniformValue(name)) uniform->setVec3v(pointer, count);
}

void GLProgramState::setUniformVec4v(const std::string& name, const Vec4* pointer, GLsizei count)
{
    if (UniformValue* uniform = getUniformValue(name)) uniform->setVec4v(pointer, count);
}

void GLProgramState::setUniformCallback(const std::string& name, const UniformValue::Callback& callback)
{
    if (UniformValue* uniform = getUniformValue(name)) uniform->setCallback(callback);
}

void GLProgramState::setUniformTexture(const std::string& name, GLuint textureId, GLuint textureUnit)
{
    if (UniformValue* uniform = getUniformValue(name)) uniform->setTexture(textureId, textureUnit);
}

void GLProgramState::setUniformTexture(const std::string& name, Texture2D* texture, GLuint textureUnit)
{
    if (UniformValue* uniform = getUniformValue(name)) uniform->setTexture(texture, textureUnit);
}

VertexAttribValue* GLProgramState::findAttribute(const std::string& name)
{
    updateUniformsAndAttributes();
    auto found = _attributes.find(name);
    return found != _attributes.end() ? &found->second : nullptr;
}

void GLProgramState::setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                            GLsizei stride, const GLvoid* pointer)
{
    VertexAttribValue* value = findAttribute(name);
    if (value == nullptr) return;
    value->setPointer(size, type, normalized, stride, pointer);
    // Adds the bit directly, because the full rebuild of the mask runs only once.
    markAttributeEnabled(*value);
}

void GLProgramState::setVertexAttribCallback(const std::string& name, const VertexAttribValue::Callback& callback)
{
    VertexAttribValue* value = findAttribute(name);
    if (value == nullptr) return;
    value->setCallback(callback);
    markAttributeEnabled(*value);
}

} // namespace engine
