// engine::UniformValue: the value a program state holds for one user uniform, applied through the program's cached setters.
#pragma once

#include <GLES2/gl2.h>

#include <functional>

namespace engine {

class GLProgram;
class Mat4;
class Texture2D;
class Vec2;
class Vec3;
class Vec4;
struct Uniform;

class UniformValue {
public:
    using Callback = std::function<void(GLProgram*, Uniform*)>;

    enum class Type : int {
        VALUE = 0,
        POINTER = 1,
        CALLBACK_FN = 2,
    };

    UniformValue() = default;
    // The uniform and its program are not owned.
    UniformValue(Uniform* uniform, GLProgram* program);
    // A copy owns its own callback and its own reference on the texture.
    UniformValue(const UniformValue& other);
    UniformValue& operator=(const UniformValue& other);
    ~UniformValue();

    // Sends the value by kind and by the uniform's GL type; types it has no rule for are skipped.
    void apply();

    void setFloat(float value);
    void setInt(int value);
    void setVec2(const Vec2& value);
    void setVec3(const Vec3& value);
    void setVec4(const Vec4& value);
    void setMat4(const Mat4& value);
    // Not copied: the floats must live until the value is applied.
    void setFloatv(const float* pointer, GLsizei count);
    void setVec2v(const Vec2* pointer, GLsizei count);
    void setVec3v(const Vec3* pointer, GLsizei count);
    void setVec4v(const Vec4* pointer, GLsizei count);
    void setCallback(const Callback& callback);
    // A texture by GL name (not owned) or a texture object (retained), on the given texture unit.
    void setTexture(GLuint textureId, GLuint textureUnit);
    void setTexture(Texture2D* texture, GLuint textureUnit);

    Type getType() const { return _type; }
    Uniform* getUniform() const { return _uniform; }
    void setUniform(Uniform* uniform) { _uniform = uniform; }

private:
    // Frees what the current value owns and makes it a plain value.
    void clear();
    void copyFrom(const UniformValue& other);
    void applyValue();
    void applyPointer();
    void applySampler(GLenum target);
    bool isSampler() const;

    Uniform* _uniform = nullptr;
    GLProgram* _program = nullptr;
    Type _type = Type::VALUE;

    // The matrix is the largest member and comes first, so zero-initialising the union clears every byte.
    union U {
        float matrixValue[16];
        float floatValue;
        int intValue;
        float v2Value[2];
        float v3Value[3];
        float v4Value[4];
        struct {
            const float* pointer;
            GLsizei size;
        } floatv;
        struct {
            GLuint textureId;
            GLuint textureUnit;
            Texture2D* texture;
        } tex;
        Callback* callback;
    } _value = {};
};

} // namespace engine
