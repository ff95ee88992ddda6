// engine::GLProgram: one linked GL ES 2 shader program with the engine's built-in uniforms and a uniform value cache.
#pragma once

#include "engine/foundation/Ref.h"

#include <GLES2/gl2.h>

#include <string>
#include <unordered_map>
#include <utility>

namespace engine {

class Director;
class Mat4;

// An active vertex attribute as the linker reported it; index is its location.
struct VertexAttrib {
    GLuint index = 0;
    GLint size = 0;
    GLenum type = 0;
    std::string name;
};

// An active user uniform as the linker reported it (arrays under their bare name).
struct Uniform {
    GLint location = -1;
    GLint size = 0;
    GLenum type = 0;
    std::string name;
};

class GLProgram : public Ref {
public:
    // Fixed attribute locations, bound before every link.
    enum {
        VERTEX_ATTRIB_POSITION = 0,
        VERTEX_ATTRIB_COLOR,
        VERTEX_ATTRIB_TEX_COORD,
        VERTEX_ATTRIB_TEX_COORD1,
        VERTEX_ATTRIB_TEX_COORD2,
        VERTEX_ATTRIB_TEX_COORD3,
        VERTEX_ATTRIB_NORMAL,
        VERTEX_ATTRIB_MAX,
    };

    // Slots of the built-in uniform locations.
    enum {
        UNIFORM_AMBIENT_COLOR = 0,
        UNIFORM_P_MATRIX,
        UNIFORM_MULTIVIEW_P_MATRIX,
        UNIFORM_MV_MATRIX,
        UNIFORM_MVP_MATRIX,
        UNIFORM_MULTIVIEW_MVP_MATRIX,
        UNIFORM_NORMAL_MATRIX,
        UNIFORM_TIME,
        UNIFORM_SIN_TIME,
        UNIFORM_COS_TIME,
        UNIFORM_RANDOM01,
        UNIFORM_SAMPLER0,
        UNIFORM_SAMPLER1,
        UNIFORM_SAMPLER2,
        UNIFORM_SAMPLER3,
        UNIFORM_MAX,
    };

    // Program-cache keys of the built-in programs.
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR;
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR_ALPHA_TEST;
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR_ALPHA_TEST_NO_MV;
    static const char* const SHADER_NAME_POSITION_COLOR;
    static const char* const SHADER_NAME_POSITION_COLOR_TEX_AS_POINTSIZE;
    static const char* const SHADER_NAME_POSITION_COLOR_NO_MVP;
    static const char* const SHADER_NAME_POSITION_TEXTURE;
    static const char* const SHADER_NAME_POSITION_TEXTURE_U_COLOR;
    static const char* const SHADER_NAME_POSITION_TEXTURE_A8_COLOR;
    static const char* const SHADER_NAME_POSITION_U_COLOR;
    static const char* const SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR;
    static const char* const SHADER_NAME_LABEL_DISTANCE_FIELD_NORMAL;
    static const char* const SHADER_NAME_LABEL_DISTANCE_FIELD_GLOW;
    static const char* const SHADER_NAME_UI_GRAY_SCALE;
    static const char* const SHADER_NAME_LABEL_NORMAL;
    static const char* const SHADER_NAME_LABEL_OUTLINE;
    static const char* const SHADER_NAME_3D_POSITION;
    static const char* const SHADER_NAME_3D_POSITION_TEXTURE;
    static const char* const SHADER_NAME_3D_SKIN_POSITION_TEXTURE;
    static const char* const SHADER_NAME_3D_POSITION_NORMAL;
    static const char* const SHADER_NAME_3D_POSITION_NORMAL_TEXTURE;
    static const char* const SHADER_NAME_3D_SKIN_POSITION_NORMAL_TEXTURE;
    static const char* const SHADER_NAME_3D_POSITION_BUMPED_NORMAL_TEXTURE;
    static const char* const SHADER_NAME_3D_SKIN_POSITION_BUMPED_NORMAL_TEXTURE;
    static const char* const SHADER_NAME_3D_PARTICLE_TEXTURE;
    static const char* const SHADER_NAME_3D_PARTICLE_COLOR;
    static const char* const SHADER_NAME_3D_SKYBOX;
    static const char* const SHADER_NAME_3D_TERRAIN;
    static const char* const SHADER_NAME_CAMERA_CLEAR;
    static const char* const SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR;
    static const char* const SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP;
    static const char* const SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY;
    static const char* const SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP;
    static const char* const SHADER_NAME_LAYER_RADIAL_GRADIENT;

    // Built-in uniform names, in slot order, and the alpha-test threshold.
    static const char* const UNIFORM_NAME_AMBIENT_COLOR;
    static const char* const UNIFORM_NAME_P_MATRIX;
    static const char* const UNIFORM_NAME_MULTIVIEW_P_MATRIX;
    static const char* const UNIFORM_NAME_MV_MATRIX;
    static const char* const UNIFORM_NAME_MVP_MATRIX;
    static const char* const UNIFORM_NAME_MULTIVIEW_MVP_MATRIX;
    static const char* const UNIFORM_NAME_NORMAL_MATRIX;
    static const char* const UNIFORM_NAME_TIME;
    static const char* const UNIFORM_NAME_SIN_TIME;
    static const char* const UNIFORM_NAME_COS_TIME;
    static const char* const UNIFORM_NAME_RANDOM01;
    static const char* const UNIFORM_NAME_SAMPLER0;
    static const char* const UNIFORM_NAME_SAMPLER1;
    static const char* const UNIFORM_NAME_SAMPLER2;
    static const char* const UNIFORM_NAME_SAMPLER3;
    static const char* const UNIFORM_NAME_ALPHA_TEST_VALUE;

    // Attribute names; the first seven have fixed locations, the last four none.
    static const char* const ATTRIBUTE_NAME_POSITION;
    static const char* const ATTRIBUTE_NAME_COLOR;
    static const char* const ATTRIBUTE_NAME_TEX_COORD;
    static const char* const ATTRIBUTE_NAME_TEX_COORD1;
    static const char* const ATTRIBUTE_NAME_TEX_COORD2;
    static const char* const ATTRIBUTE_NAME_TEX_COORD3;
    static const char* const ATTRIBUTE_NAME_NORMAL;
    static const char* const ATTRIBUTE_NAME_BLEND_WEIGHT;
    static const char* const ATTRIBUTE_NAME_BLEND_INDEX;
    static const char* const ATTRIBUTE_NAME_TANGENT;
    static const char* const ATTRIBUTE_NAME_BINORMAL;

    // Compiled, linked and with its uniforms looked up; null when a stage fails to compile or the link fails.
    static GLProgram* createWithByteArrays(const char* vertexSource, const char* fragmentSource,
                                           const std::string& compileTimeHeaders = "",
                                           const std::string& compileTimeDefines = "");
    // The same from two shader files found through the search paths.
    static GLProgram* createWithFilenames(const std::string& vertexFile, const std::string& fragmentFile,
                                          const std::string& compileTimeDefines = "");

    GLProgram();
    ~GLProgram() override;
    GLProgram(const GLProgram&) = delete;
    GLProgram& operator=(const GLProgram&) = delete;

    // Creates the GL program and compiles and attaches each given stage (a null source skips it).
    // Headers replace the default precision lines; defines are ";"-separated items.
    bool initWithByteArrays(const char* vertexSource, const char* fragmentSource,
                            const std::string& compileTimeHeaders = "",
                            const std::string& compileTimeDefines = "");
    // Reads both files whole and compiles them; a missing file compiles as an empty text.
    bool initWithFilenames(const std::string& vertexFile, const std::string& fragmentFile,
                           const std::string& compileTimeHeaders = "",
                           const std::string& compileTimeDefines = "");

    // Binds the fixed attribute locations and links. A failure logs the driver's message and zeroes the name.
    bool link();
    // Looks up the built-in uniforms and points the samplers at texture units 0 to 3.
    void updateUniforms();
    // glUseProgram, unconditionally.
    void use();

    GLuint getProgram() const { return _program; }
    // Asked of GL every time.
    GLint getUniformLocation(const std::string& name) const;
    // Takes effect at the next link.
    void bindAttribLocation(const std::string& name, GLuint index) const;
    // Location of a built-in uniform slot (UNIFORM_*), -1 when unused, 0 before updateUniforms.
    GLint getBuiltinUniformLocation(int slot) const;

    // Records from the last link; null when the name is not active.
    Uniform* getUniform(const std::string& name);
    VertexAttrib* getVertexAttrib(const std::string& name);

    // Cached setters: GL is called only when the bytes at the location change; negative locations are ignored.
    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith1fv(GLint location, const GLfloat* floats, unsigned int count);
    void setUniformLocationWith2fv(GLint location, const GLfloat* floats, unsigned int count);
    void setUniformLocationWith3fv(GLint location, const GLfloat* floats, unsigned int count);
    void setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int count);
    void setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrices, unsigned int count);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrices, unsigned int count);

    // Stores the bytes for the location; true when they differ from what was stored (or nothing was).
    bool updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes);

    // Sends the built-in uniforms the program uses, with the director's current model-view matrix.
    void setUniformsForBuiltins();
    void setUniformsForBuiltins(const Mat4& modelView);

    // Forgets the GL names, built-in locations and cached values before the same object is loaded again.
    void reset();

    virtual std::string getDescription() const;

private:
    // Which built-in uniforms the program uses, from updateUniforms.
    enum : unsigned char {
        USES_TIME = 0x01,
        USES_NORMAL = 0x02,
        USES_MVP = 0x04,
        USES_MULTIVIEW_MVP = 0x08,
        USES_MV = 0x10,
        USES_P = 0x20,
        USES_MULTIVIEW_P = 0x40,
        USES_RANDOM = 0x80,
    };

    bool compileShader(GLuint* shader, GLenum type, const char* source, const std::string& headers,
                       const std::string& convertedDefines);
    void parseVertexAttribs();
    void parseUniforms();
    void clearUniformValueCache();
    void logLinkFailure() const;
    void setTimeUniforms();
    void setRandomUniform();
    void setNormalMatrix(const Mat4& modelView);

    GLuint _program = 0;
    GLuint _vertShader = 0;
    GLuint _fragShader = 0;
    GLint _builtInUniforms[UNIFORM_MAX] = {};
    std::unordered_map<std::string, Uniform> _userUniforms;
    std::unordered_map<std::string, VertexAttrib> _vertexAttribs;
    // Location -> last sent bytes (malloc'd) and the block's size.
    std::unordered_map<GLint, std::pair<void*, unsigned int>> _hashForUniforms;
    Director* _director = nullptr;
    unsigned char _flags = 0;
};

} // namespace engine
