/*
 * Holds one uniform's value in a union and sends it to the GL program on apply. A setter first
 * clears the old value, then stores the new one, and nothing reaches GL until apply runs. The kind
 * tag says whether the union holds a plain value, a borrowed array or an owned callback, and for
 * plain values the uniform's GL type says which member is meant. Copying and clearing follow the
 * same two tests, so ownership of callbacks and textures stays balanced.
 */
#include "engine/renderer/UniformValue.h"

#include "engine/foundation/Mat4.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vec3.h"
#include "engine/foundation/Vec4.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/Texture2D.h"

#include <cstring>

namespace engine {

// Begins as a plain value of all zero bytes, which apply would send as zero.
UniformValue::UniformValue(Uniform* uniform, GLProgram* program) : _uniform(uniform), _program(program) {}

UniformValue::UniformValue(const UniformValue& other)
{
    copyFrom(other);
}

UniformValue& UniformValue::operator=(const UniformValue& other)
{
    // Assigning a value to itself would otherwise free the callback or texture before copying it.
    if (this != &other) {
        // Must come before copyFrom, since clear needs the old uniform to know whether a texture
        // reference is held.
        clear();
        copyFrom(other);
    }
    return *this;
}

UniformValue::~UniformValue()
{
    clear();
}

// Besides choosing how to apply, this decides whether the union's texture pointer counts as an
// owned reference; without a uniform it does not.
bool UniformValue::isSampler() const
{
    return _uniform != nullptr && (_uniform->type == GL_SAMPLER_2D || _uniform->type == GL_SAMPLER_CUBE);
}

void UniformValue::copyFrom(const UniformValue& other)
{
    // Set before the ownership test below, because isSampler reads this object's own uniform.
    _uniform = other._uniform;
    _program = other._program;
    _type = other._type;
    _value = other._value;
    // Sharing the callback or the texture reference would free it twice.
    if (_type == Type::CALLBACK_FN) {
        _value.callback = new Callback(*other._value.callback);
    } else if (_type == Type::VALUE && isSampler() && _value.tex.texture != nullptr) {
        _value.tex.texture->retain();
    }
}

void UniformValue::clear()
{
    if (_type == Type::CALLBACK_FN) {
        delete _value.callback;
    } else if (_type == Type::VALUE && isSampler() && _value.tex.texture != nullptr) {
        _value.tex.texture->release();
    }
    // Zeroing the whole union matters: bytes left from an old value could later be taken for a
    // texture pointer and released.
    _value = {};
    _type = Type::VALUE;
}

// As with the other plain setters, the call must match the uniform's GL type, because applyValue
// picks the union member by that type and not by the setter used.
void UniformValue::setFloat(float value)
{
    clear();
    _value.floatValue = value;
}

void UniformValue::setInt(int value)
{
    clear();
    _value.intValue = value;
}

void UniformValue::setVec2(const Vec2& value)
{
    clear();
    _value.v2Value[0] = value.x;
    _value.v2Value[1] = value.y;
}

void UniformValue::setVec3(const Vec3& value)
{
    clear();
    _value.v3Value[0] = value.x;
    _value.v3Value[1] = value.y;
    _value.v3Value[2] = value.z;
}

void UniformValue::setVec4(const Vec4& value)
{
    clear();
    _value.v4Value[0] = value.x;
    _value.v4Value[1] = value.y;
    _value.v4Value[2] = value.z;
    _value.v4Value[3] = value.w;
}

void UniformValue::setMat4(const Mat4& value)
{
    clear();
    // Copies all 16 floats, so the caller's matrix may change or go away afterwards.
    std::memcpy(_value.matrixValue, value.m, sizeof(_value.matrixValue));
}

void UniformValue::setFloatv(const float* pointer, GLsizei count)
{
    clear();
    // Set after clear, which resets the kind to VALUE.
    _type = Type::POINTER;
    _value.floatv.pointer = pointer;
    _value.floatv.size = count;
}

void UniformValue::setVec2v(const Vec2* pointer, GLsizei count)
{
    // Relies on Vec2 being two adjacent floats. The count stays in vectors: 3 Vec2 values store a
    // size of 3, although 6 floats are read.
    setFloatv(reinterpret_cast<const float*>(pointer), count);
}

void UniformValue::setVec3v(const Vec3* pointer, GLsizei count)
{
    setFloatv(reinterpret_cast<const float*>(pointer), count);
}

void UniformValue::setVec4v(const Vec4* pointer, GLsizei count)
{
    setFloatv(reinterpret_cast<const float*>(pointer), count);
}

void UniformValue::setCallback(const Callback& callback)
{
    clear();
    // From here on clear deletes the callback, so the kind and the pointer must change together.
    _type = Type::CALLBACK_FN;
    _value.callback = new Callback(callback);
}

void UniformValue::setTexture(GLuint textureId, GLuint textureUnit)
{
    // Leaves the texture pointer null, so a texture given by name is never released here.
    clear();
    _value.tex.textureId = textureId;
    _value.tex.textureUnit = textureUnit;
}

void UniformValue::setTexture(Texture2D* texture, GLuint textureUnit)
{
    // Retained before the old value lets go, in case it is the same texture.
    if (texture != nullptr && isSampler()) texture->retain();
    clear();
    // A null texture stores name 0, which unbinds the unit's texture on apply.
    _value.tex.textureId = texture != nullptr ? texture->getName() : 0;
    _value.tex.textureUnit = textureUnit;
    // Kept just when it was retained above, so that clear releases exactly the references taken.
    _value.tex.texture = isSampler() ? texture : nullptr;
}

void UniformValue::apply()
{
    // A value without a uniform or program is silently skipped.
    if (_uniform == nullptr || _program == nullptr) return;
    switch (_type) {
    case Type::VALUE:
        applyValue();
        break;
    case Type::POINTER:
        applyPointer();
        break;
    case Type::CALLBACK_FN:
        (*_value.callback)(_program, _uniform);
        break;
    }
}

// The uniform's type selects both the union member read and the setter called.
void UniformValue::applyValue()
{
    const GLint location = _uniform->location;
    switch (_uniform->type) {
    case GL_INT:
        _program->setUniformLocationWith1i(location, _value.intValue);
        break;
    case GL_FLOAT:
        _program->setUniformLocationWith1f(location, _value.floatValue);
        break;
    case GL_FLOAT_VEC2:
        _program->setUniformLocationWith2f(location, _value.v2Value[0], _value.v2Value[1]);
        break;
    case GL_FLOAT_VEC3:
        _program->setUniformLocationWith3f(location, _value.v3Value[0], _value.v3Value[1], _value.v3Value[2]);
        break;
    case GL_FLOAT_VEC4:
        _program->setUniformLocationWith4f(location, _value.v4Value[0], _value.v4Value[1], _value.v4Value[2],
                                           _value.v4Value[3]);
        break;
    case GL_FLOAT_MAT4:
        _program->setUniformLocationWithMatrix4fv(location, _value.matrixValue, 1);
        break;
    case GL_SAMPLER_2D:
        applySampler(GL_TEXTURE_2D);
        break;
    case GL_SAMPLER_CUBE:
        applySampler(GL_TEXTURE_CUBE_MAP);
        break;
    default:
        break;
    }
}

void UniformValue::applySampler(GLenum target)
{
    // The shader gets the unit's number, not the texture's name: for unit 3 the uniform becomes 3
    // and the texture is bound on GL_TEXTURE0 + 3. That unit stays active afterwards.
    _program->setUniformLocationWith1i(_uniform->location, static_cast<GLint>(_value.tex.textureUnit));
    glActiveTexture(GL_TEXTURE0 + _value.tex.textureUnit);
    glBindTexture(target, _value.tex.textureId);
}

void UniformValue::applyPointer()
{
    const GLint location = _uniform->location;
    const float* pointer = _value.floatv.pointer;
    // The count must not be negative, as the cast would turn it into a huge one.
    const auto count = static_cast<unsigned int>(_value.floatv.size);
    // The type gives the floats per element: a count of 3 on a GL_FLOAT_VEC4 uniform covers 12
    // floats. Matrix, integer and sampler uniforms are skipped for pointer values.
    switch (_uniform->type) {
    case GL_FLOAT:
        _program->setUniformLocationWith1fv(location, pointer, count);
        break;
    case GL_FLOAT_VEC2:
        _program->setUniformLocationWith2fv(location, pointer, count);
        break;
    case GL_FLOAT_VEC3:
        _program->setUniformLocationWith3fv(location, pointer, count);
        break;
    case GL_FLOAT_VEC4:
        _program->setUniformLocationWith4fv(location, pointer, count);
        break;
    default:
        break;
    }
}

} // namespace engine
