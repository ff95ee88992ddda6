/*
 * Builds GL programs from shader text and feeds them their uniforms. The create functions run a
 * fixed sequence: compile both stages, link, then updateUniforms, which finds the built-in
 * uniforms and notes which of them the shaders really use. At draw time, use and then
 * setUniformsForBuiltins upload just those, from the director's matrices and frame count. The
 * setters go through a cache of the last bytes sent per location, so unchanged values cause no GL
 * call. With the null render backend nothing is compiled, and lookups by name give -1.
 */
#include "engine/renderer/GLProgram.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/FileUtils.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Mat4.h"
#include "engine/foundation/RenderBackend.h"
#include "engine/foundation/TimingTrace.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace engine {

// These are lookup keys, used for instance by the camera's depth brush to get its program state;
// they are not GLSL identifiers.
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP = "ShaderPositionTextureColor_noMVP";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_ALPHA_TEST = "ShaderPositionTextureColorAlphaTest";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_ALPHA_TEST_NO_MV =
    "ShaderPositionTextureColorAlphaTest_NoMV";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR_TEX_AS_POINTSIZE = "ShaderPositionColorTexAsPointsize";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR = "ShaderPositionTexture_uColor";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR = "ShaderPositionTextureA8Color";
const char* const GLProgram::SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
const char* const GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR = "ShaderPositionLengthTextureColor";
const char* const GLProgram::SHADER_NAME_LABEL_DISTANCE_FIELD_NORMAL = "ShaderLabelDFNormal";
const char* const GLProgram::SHADER_NAME_LABEL_DISTANCE_FIELD_GLOW = "ShaderLabelDFGlow";
const char* const GLProgram::SHADER_NAME_UI_GRAY_SCALE = "ShaderUIGrayScale";
const char* const GLProgram::SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
const char* const GLProgram::SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
const char* const GLProgram::SHADER_NAME_3D_POSITION = "Shader3DPosition";
const char* const GLProgram::SHADER_NAME_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
const char* const GLProgram::SHADER_NAME_3D_SKIN_POSITION_TEXTURE = "Shader3DSkinPositionTexture";
const char* const GLProgram::SHADER_NAME_3D_POSITION_NORMAL = "Shader3DPositionNormal";
const char* const GLProgram::SHADER_NAME_3D_POSITION_NORMAL_TEXTURE = "Shader3DPositionNormalTexture";
const char* const GLProgram::SHADER_NAME_3D_SKIN_POSITION_NORMAL_TEXTURE = "Shader3DSkinPositionNormalTexture";
const char* const GLProgram::SHADER_NAME_3D_POSITION_BUMPED_NORMAL_TEXTURE = "Shader3DPositionBumpedNormalTexture";
const char* const GLProgram::SHADER_NAME_3D_SKIN_POSITION_BUMPED_NORMAL_TEXTURE =
    "Shader3DSkinPositionBumpedNormalTexture";
const char* const GLProgram::SHADER_NAME_3D_PARTICLE_TEXTURE = "Shader3DParticleTexture";
const char* const GLProgram::SHADER_NAME_3D_PARTICLE_COLOR = "Shader3DParticleColor";
const char* const GLProgram::SHADER_NAME_3D_SKYBOX = "Shader3DSkybox";
const char* const GLProgram::SHADER_NAME_3D_TERRAIN = "Shader3DTerrain";
const char* const GLProgram::SHADER_NAME_CAMERA_CLEAR = "ShaderCameraClear";
const char* const GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR = "#ShaderETC1ASPositionTextureColor";
const char* const GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP =
    "#ShaderETC1ASPositionTextureColor_noMVP";
const char* const GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY = "#ShaderETC1ASPositionTextureGray";
const char* const GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP =
    "#ShaderETC1ASPositionTextureGray_noMVP";
const char* const GLProgram::SHADER_NAME_LAYER_RADIAL_GRADIENT = "ShaderLayerRadialGradient";

// These spellings have to match the declarations in kBuiltinUniformDeclarations, and their EN_
// prefix is what makes parseUniforms pass over them. EN_AmbientColor and EN_alpha_value are not in
// that text, so a shader that uses either must declare it itself.
const char* const GLProgram::UNIFORM_NAME_AMBIENT_COLOR = "EN_AmbientColor";
const char* const GLProgram::UNIFORM_NAME_P_MATRIX = "EN_PMatrix";
const char* const GLProgram::UNIFORM_NAME_MULTIVIEW_P_MATRIX = "EN_MultiViewPMatrix";
const char* const GLProgram::UNIFORM_NAME_MV_MATRIX = "EN_MVMatrix";
const char* const GLProgram::UNIFORM_NAME_MVP_MATRIX = "EN_MVPMatrix";
const char* const GLProgram::UNIFORM_NAME_MULTIVIEW_MVP_MATRIX = "EN_MultiViewMVPMatrix";
const char* const GLProgram::UNIFORM_NAME_NORMAL_MATRIX = "EN_NormalMatrix";
const char* const GLProgram::UNIFORM_NAME_TIME = "EN_Time";
const char* const GLProgram::UNIFORM_NAME_SIN_TIME = "EN_SinTime";
const char* const GLProgram::UNIFORM_NAME_COS_TIME = "EN_CosTime";
const char* const GLProgram::UNIFORM_NAME_RANDOM01 = "EN_Random01";
const char* const GLProgram::UNIFORM_NAME_SAMPLER0 = "EN_Texture0";
const char* const GLProgram::UNIFORM_NAME_SAMPLER1 = "EN_Texture1";
const char* const GLProgram::UNIFORM_NAME_SAMPLER2 = "EN_Texture2";
const char* const GLProgram::UNIFORM_NAME_SAMPLER3 = "EN_Texture3";
const char* const GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE = "EN_alpha_value";

// The first seven names get fixed locations from kFixedAttributes when a program links; the blend,
// tangent and binormal names are not in that table, so the linker picks their locations.
const char* const GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* const GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD1 = "a_texCoord1";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD2 = "a_texCoord2";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD3 = "a_texCoord3";
const char* const GLProgram::ATTRIBUTE_NAME_NORMAL = "a_normal";
const char* const GLProgram::ATTRIBUTE_NAME_BLEND_WEIGHT = "a_blendWeight";
const char* const GLProgram::ATTRIBUTE_NAME_BLEND_INDEX = "a_blendIndex";
const char* const GLProgram::ATTRIBUTE_NAME_TANGENT = "a_tangent";
const char* const GLProgram::ATTRIBUTE_NAME_BINORMAL = "a_binormal";

namespace {

// GLSL ES gives fragment shaders no default float precision, so a precision statement must stand
// before the first float-based declaration, and the built-in matrices follow directly after this
// header.
const char* const kDefaultVertexHeader = "precision highp float;\n precision highp int;\n";
const char* const kDefaultFragmentHeader = "precision mediump float;\n precision mediump int;\n";

// Every stage is compiled behind these declarations, so shaders may use the built-ins without declaring them.
const char* const kBuiltinUniformDeclarations =
    "uniform mat4 EN_PMatrix;\n"
    "uniform mat4 EN_MultiViewPMatrix[4];\n"
    "uniform mat4 EN_MVMatrix;\n"
    "uniform mat4 EN_MVPMatrix;\n"
    "uniform mat4 EN_MultiViewMVPMatrix[4];\n"
    "uniform mat3 EN_NormalMatrix;\n"
    "uniform vec4 EN_Time;\n"
    "uniform vec4 EN_SinTime;\n"
    "uniform vec4 EN_CosTime;\n"
    "uniform vec4 EN_Random01;\n"
    "uniform sampler2D EN_Texture0;\n"
    "uniform sampler2D EN_Texture1;\n"
    "uniform sampler2D EN_Texture2;\n"
    "uniform sampler2D EN_Texture3;\n"
    "//EN INCLUDES END\n\n";

const char* const kDefinePrefix = "\n#define ";

// Names of the built-in uniform slots, in slot order.
const char* const kBuiltinUniformNames[GLProgram::UNIFORM_MAX] = {
    GLProgram::UNIFORM_NAME_AMBIENT_COLOR, GLProgram::UNIFORM_NAME_P_MATRIX,
    GLProgram::UNIFORM_NAME_MULTIVIEW_P_MATRIX, GLProgram::UNIFORM_NAME_MV_MATRIX,
    GLProgram::UNIFORM_NAME_MVP_MATRIX, GLProgram::UNIFORM_NAME_MULTIVIEW_MVP_MATRIX,
    GLProgram::UNIFORM_NAME_NORMAL_MATRIX, GLProgram::UNIFORM_NAME_TIME,
    GLProgram::UNIFORM_NAME_SIN_TIME, GLProgram::UNIFORM_NAME_COS_TIME,
    GLProgram::UNIFORM_NAME_RANDOM01, GLProgram::UNIFORM_NAME_SAMPLER0,
    GLProgram::UNIFORM_NAME_SAMPLER1, GLProgram::UNIFORM_NAME_SAMPLER2,
    GLProgram::UNIFORM_NAME_SAMPLER3,
};

struct FixedAttribute {
    const char* name;
    GLuint index;
};

// Fixed locations let vertex code set its pointers by constant index without asking each program,
// as the depth brush's bindAttributes does.
const FixedAttribute kFixedAttributes[] = {
    {GLProgram::ATTRIBUTE_NAME_POSITION, GLProgram::VERTEX_ATTRIB_POSITION},
    {GLProgram::ATTRIBUTE_NAME_COLOR, GLProgram::VERTEX_ATTRIB_COLOR},
    {GLProgram::ATTRIBUTE_NAME_TEX_COORD, GLProgram::VERTEX_ATTRIB_TEX_COORD},
    {GLProgram::ATTRIBUTE_NAME_TEX_COORD1, GLProgram::VERTEX_ATTRIB_TEX_COORD1},
    {GLProgram::ATTRIBUTE_NAME_TEX_COORD2, GLProgram::VERTEX_ATTRIB_TEX_COORD2},
    {GLProgram::ATTRIBUTE_NAME_TEX_COORD3, GLProgram::VERTEX_ATTRIB_TEX_COORD3},
    {GLProgram::ATTRIBUTE_NAME_NORMAL, GLProgram::VERTEX_ATTRIB_NORMAL},
};

// "A 1;;B" -> "\n#define A 1\n#define B\n"; empty items are skipped.
std::string convertDefines(const std::string& defines)
{
    if (defines.empty()) return std::string();
    std::string text = defines;
    // The loop emits an item only when it meets a semicolon, so the last item needs one too. "A
    // 1;;B" becomes "A 1;;B;": the semicolon at 3 ends "A 1", the one at 4 ends an empty item
    // because start is 4 as well, and the one at 6 ends "B".
    if (text.back() != ';') text += ';';
    std::string converted;
    size_t start = 0;
    for (size_t end = text.find(';'); end != std::string::npos; end = text.find(';', start)) {
        if (end > start) converted += kDefinePrefix + text.substr(start, end - start);
        start = end + 1;
    }
    converted += '\n';
    return converted;
}

// Four matrices, identity beyond the projection stacks the director has.
void fillMultiView(Director* director, const Mat4* modelView, Mat4 (&matrices)[4])
{
    // With two projection stacks, entries 0 and 1 are written and the caller's entries 2 and 3
    // stay as constructed; stacks past the fourth are ignored, since the GLSL arrays hold four
    // matrices.
    const size_t count = std::min<size_t>(director->getProjectionMatrixStackSize(), 4);
    for (size_t i = 0; i < count; ++i) {
        if (modelView != nullptr) {
            Mat4::multiply(director->getProjectionMatrix(i), *modelView, &matrices[i]);
        } else {
            matrices[i] = director->getProjectionMatrix(i);
        }
    }
}

} // namespace

GLProgram* GLProgram::createWithByteArrays(const char* vertexSource, const char* fragmentSource,
                                           const std::string& compileTimeHeaders,
                                           const std::string& compileTimeDefines)
{
    auto* program = new (std::nothrow) GLProgram();
    if (program == nullptr) return nullptr;
    // Linking needs the compiled shaders, and updateUniforms needs a linked program, so this order
    // is fixed. On failure the release runs the destructor, which deletes whatever shaders and
    // program were already made. On success the new program is also left as the current one,
    // because updateUniforms calls use.
    if (!program->initWithByteArrays(vertexSource, fragmentSource, compileTimeHeaders, compileTimeDefines) ||
        !program->link()) {
        program->release();
        return nullptr;
    }
    program->updateUniforms();
    program->autorelease();
    return program;
}

GLProgram* GLProgram::createWithFilenames(const std::string& vertexFile, const std::string& fragmentFile,
                                          const std::string& compileTimeDefines)
{
    const TimingTrace::Span span("program", vertexFile + " " + fragmentFile);
    auto* program = new (std::nothrow) GLProgram();
    if (program == nullptr) return nullptr;
    // The empty header string makes compileShader choose the default precision header for each
    // stage.
    if (!program->initWithFilenames(vertexFile, fragmentFile, "", compileTimeDefines) || !program->link()) {
        program->release();
        return nullptr;
    }
    program->updateUniforms();
    program->autorelease();
    return program;
}

GLProgram::GLProgram() : _director(Director::getInstance())
{
    _userUniforms.max_load_factor(1.0f);
    _vertexAttribs.max_load_factor(1.0f);
    _hashForUniforms.max_load_factor(1.0f);
}

GLProgram::~GLProgram()
{
    // The shader names are still set here only when linking did not succeed, because link deletes
    // the shaders and zeroes their names on success.
    if (_vertShader != 0) glDeleteShader(_vertShader);
    if (_fragShader != 0) glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;
    if (_program != 0) glDeleteProgram(_program);
    clearUniformValueCache();
}

bool GLProgram::initWithByteArrays(const char* vertexSource, const char* fragmentSource,
                                   const std::string& compileTimeHeaders, const std::string& compileTimeDefines)
{
    if (RenderBackend::isNull()) {
        // Nothing to compile for: the program is a name with no attribute or uniform, which draws nothing.
        RenderBackend::generate(nullptr, 1, &_program);
        _vertShader = _fragShader = 0;
        clearUniformValueCache();
        return true;
    }
    _program = glCreateProgram();
    const std::string defines = convertDefines(compileTimeDefines);
    _vertShader = _fragShader = 0;
    // A null source skips its stage without counting as a failure; a program that then lacks a
    // stage is left for the link step to reject. When compilation fails, the shader name stays in
    // its member, so the destructor can delete it.
    if (vertexSource != nullptr &&
        !compileShader(&_vertShader, GL_VERTEX_SHADER, vertexSource, compileTimeHeaders, defines)) {
        return false;
    }
    if (fragmentSource != nullptr &&
        !compileShader(&_fragShader, GL_FRAGMENT_SHADER, fragmentSource, compileTimeHeaders, defines)) {
        return false;
    }
    if (_vertShader != 0) glAttachShader(_program, _vertShader);
    if (_fragShader != 0) glAttachShader(_program, _fragShader);
    // Values cached for an earlier program would make the setters skip uploads that the new one
    // needs, since linking sets its uniforms to zero.
    clearUniformValueCache();
    return true;
}

bool GLProgram::initWithFilenames(const std::string& vertexFile, const std::string& fragmentFile,
                                  const std::string& compileTimeHeaders, const std::string& compileTimeDefines)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    const std::string vertexSource = fileUtils->getStringFromFile(fileUtils->fullPathForFilename(vertexFile));
    const std::string fragmentSource = fileUtils->getStringFromFile(fileUtils->fullPathForFilename(fragmentFile));
    // Both pointers come from strings and so are not null, which means that neither stage is
    // skipped here, even when its text is empty.
    return initWithByteArrays(vertexSource.c_str(), fragmentSource.c_str(), compileTimeHeaders, compileTimeDefines);
}

bool GLProgram::compileShader(GLuint* shader, GLenum type, const char* source, const std::string& headers,
                              const std::string& convertedDefines)
{
    if (source == nullptr) return false;
    // Headers given by the caller replace the default instead of adding to it, so they have to
    // bring the precision statements that a fragment shader needs.
    const char* header = !headers.empty() ? headers.c_str()
                         : type == GL_VERTEX_SHADER ? kDefaultVertexHeader
                                                    : kDefaultFragmentHeader;
    // GL joins the four strings in this order. The defines come after the built-in declarations
    // and before the shader text, so they affect only the latter. A #version line would have to be
    // in the header, because GLSL allows nothing but comments and white space before it.
    const GLchar* sources[] = {header, kBuiltinUniformDeclarations, convertedDefines.c_str(), source};
    *shader = glCreateShader(type);
    glShaderSource(*shader, 4, sources, nullptr);
    glCompileShader(*shader);
    GLint status = 0;
    // Compile errors are reported through this status and not by glCompileShader itself.
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

bool GLProgram::link()
{
    if (RenderBackend::isNull()) return true;
    // A location bound by name takes effect only at the next link, so this has to be done before
    // glLinkProgram. Names that the shaders do not use are allowed.
    for (const FixedAttribute& attribute : kFixedAttributes) {
        glBindAttribLocation(_program, attribute.index, attribute.name);
    }
    glLinkProgram(_program);
    GLint status = GL_FALSE;
    glGetProgramiv(_program, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        // A program that cannot draw must not pass for one: say why, and drop it.
        logLinkFailure();
        glDeleteProgram(_program);
        // With the name zeroed the destructor does not delete the program a second time; the
        // shaders are still held and are deleted there.
        _program = 0;
        return false;
    }
    // Active attributes and uniforms are known only after a successful link, so the tables are
    // read here.
    parseVertexAttribs();
    parseUniforms();
    // Shaders attached to a program are only marked for deletion and live until the program goes,
    // so the linked program stays usable.
    if (_vertShader != 0) glDeleteShader(_vertShader);
    if (_fragShader != 0) glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;
    return true;
}

void GLProgram::logLinkFailure() const
{
    GLint length = 0;
    glGetProgramiv(_program, GL_INFO_LOG_LENGTH, &length);
    // The reported length includes the terminating zero, and the extra element keeps the buffer a
    // valid empty string when the length is 0.
    std::vector<char> text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    if (length > 0) glGetProgramInfoLog(_program, length, nullptr, text.data());
    std::string message = text.data();
    while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) message.pop_back();
    log("GLProgram: failed to link program %u: %s", _program, message.c_str());
}

void GLProgram::parseVertexAttribs()
{
    GLint count = 0;
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTES, &count);
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
    // A program without active attributes reports a count of 0, and then the table stays empty.
    if (count <= 0 || maxLength <= 0) return;
    std::vector<GLchar> name(static_cast<size_t>(maxLength) + 1, '\0');
    for (GLint i = 0; i < count; ++i) {
        VertexAttrib attribute;
        glGetActiveAttrib(_program, static_cast<GLuint>(i), maxLength, nullptr, &attribute.size, &attribute.type,
                          name.data());
        name[static_cast<size_t>(maxLength)] = '\0';
        attribute.name = name.data();
        // The position i in the active list is not the location that glVertexAttribPointer takes,
        // so the location is asked for by name.
        attribute.index = static_cast<GLuint>(glGetAttribLocation(_program, name.data()));
        _vertexAttribs[attribute.name] = attribute;
    }
}

void GLProgram::parseUniforms()
{
    GLint count = 0;
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    if (count <= 0 || maxLength <= 0) return;
    std::vector<GLchar> name(static_cast<size_t>(maxLength) + 1, '\0');
    for (GLint i = 0; i < count; ++i) {
        Uniform uniform;
        glGetActiveUniform(_program, static_cast<GLuint>(i), maxLength, nullptr, &uniform.size, &uniform.type,
                           name.data());
        name[static_cast<size_t>(maxLength)] = '\0';
        std::string text = name.data();
        // Built-ins are left out of the user table, so getUniform returns null for them;
        // updateUniforms finds their locations instead.
        if (text.compare(0, 3, "EN_") == 0) continue;
        // Arrays are reported as "name[0]"; they are recorded under the bare name.
        if (maxLength > 3) {
            // The "[0]" suffix alone takes three characters, so shorter limits cannot hold one.
            // For example, "u_offsets[0]" is stored as "u_offsets", and asking GL for the bare
            // name gives the location of element 0.
            const size_t bracket = text.rfind('[');
            if (bracket != std::string::npos) text.erase(bracket);
        }
        uniform.name = text;
        uniform.location = glGetUniformLocation(_program, text.c_str());
        _userUniforms[text] = uniform;
    }
}

void GLProgram::updateUniforms()
{
    for (int slot = 0; slot < UNIFORM_MAX; ++slot) {
        // A built-in that was declared but not used is optimised away and gives -1. The flags
        // below are drawn from these locations, so a shader that reads only EN_MVPMatrix gets
        // USES_MVP alone and costs a single matrix upload per draw.
        _builtInUniforms[slot] = getUniformLocation(kBuiltinUniformNames[slot]);
    }
    auto used = [this](int slot) { return _builtInUniforms[slot] != -1; };
    _flags = 0;
    if (used(UNIFORM_P_MATRIX)) _flags |= USES_P;
    if (used(UNIFORM_MULTIVIEW_P_MATRIX)) _flags |= USES_MULTIVIEW_P;
    if (used(UNIFORM_MV_MATRIX)) _flags |= USES_MV;
    if (used(UNIFORM_MVP_MATRIX)) _flags |= USES_MVP;
    if (used(UNIFORM_MULTIVIEW_MVP_MATRIX)) _flags |= USES_MULTIVIEW_MVP;
    if (used(UNIFORM_NORMAL_MATRIX)) _flags |= USES_NORMAL;
    // The three time vectors share one flag because setTimeUniforms sends them together; the
    // setters drop those whose location is -1.
    if (used(UNIFORM_TIME) || used(UNIFORM_SIN_TIME) || used(UNIFORM_COS_TIME)) _flags |= USES_TIME;
    if (used(UNIFORM_RANDOM01)) _flags |= USES_RANDOM;

    // glUniform calls act on the current program, so this one has to be made current before its
    // samplers are set.
    use();
    // Sampler i reads texture unit i.
    for (int unit = 0; unit < 4; ++unit) {
        // Adding the unit to the first sampler slot relies on the four sampler slots being
        // consecutive.
        const GLint location = _builtInUniforms[UNIFORM_SAMPLER0 + unit];
        if (location != -1) setUniformLocationWith1i(location, unit);
    }
}

void GLProgram::use() { glUseProgram(_program); }

GLint GLProgram::getUniformLocation(const std::string& name) const
{
    // The result of -1 for the null backend leaves every built-in flag clear, so
    // setUniformsForBuiltins then sends nothing.
    if (RenderBackend::isNull()) return -1;
    return glGetUniformLocation(_program, name.c_str());
}

void GLProgram::bindAttribLocation(const std::string& name, GLuint index) const
{
    // GL applies this at the next link; a program that is already linked keeps its present
    // locations until then.
    glBindAttribLocation(_program, index, name.c_str());
}

GLint GLProgram::getBuiltinUniformLocation(int slot) const
{
    // A slot outside the table gives -1, the same answer as a uniform the program does not use,
    // and the setters ignore it.
    return slot >= 0 && slot < UNIFORM_MAX ? _builtInUniforms[slot] : -1;
}

// The returned pointer refers to the entry in this program's own table, so it must not be used
// after the program is gone. A name that was not found gives null.
Uniform* GLProgram::getUniform(const std::string& name)
{
    auto found = _userUniforms.find(name);
    return found != _userUniforms.end() ? &found->second : nullptr;
}

VertexAttrib* GLProgram::getVertexAttrib(const std::string& name)
{
    auto found = _vertexAttribs.find(name);
    return found != _vertexAttribs.end() ? &found->second : nullptr;
}

// Tells a setter whether the value has to be sent to GL, and remembers the bytes when it says yes.
// The first value for a location is always sent. The cache describes this program's uniforms, so
// the program must be the current one when a setter runs; otherwise GL would store the value in
// another program while the cache here recorded it as sent.
bool GLProgram::updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes)
{
    // GL ignores location -1, so a uniform the shaders do not use costs neither a cache entry nor
    // a call.
    if (location < 0) return false;
    auto found = _hashForUniforms.find(location);
    if (found == _hashForUniforms.end()) {
        void* block = std::malloc(bytes);
        // Without memory for a copy the value is still sent; it is just not remembered, so the
        // next call sends it again.
        if (block == nullptr) return true;
        std::memcpy(block, data, bytes);
        _hashForUniforms.emplace(location, std::make_pair(block, bytes));
        return true;
    }
    std::pair<void*, unsigned int>& entry = found->second;
    // A longer value than before cannot be matched against the stored bytes, so it is sent without
    // comparing. One matrix of 64 bytes followed by four of 256 takes this path and enlarges the
    // block.
    if (entry.second < bytes) {
        void* block = std::realloc(entry.first, bytes);
        if (block == nullptr) return true;
        std::memcpy(block, data, bytes);
        entry = std::make_pair(block, bytes);
        return true;
    }
    // A shorter value is compared with, and written over, only the front of the block. After four
    // matrices, sending one touches the first 64 of 256 bytes; the other 192 still match what GL
    // holds for elements 1 to 3. The comparison is bytewise, so 0.0 and -0.0 count as different.
    if (std::memcmp(entry.first, data, bytes) == 0) return false;
    std::memcpy(entry.first, data, bytes);
    return true;
}

void GLProgram::clearUniformValueCache()
{
    // The map stores raw malloc blocks and does not own them by type, so they have to be freed
    // before the entries are dropped.
    for (auto& entry : _hashForUniforms) std::free(entry.second.first);
    _hashForUniforms.clear();
}

void GLProgram::setUniformLocationWith1i(GLint location, GLint i1)
{
    if (updateUniformLocation(location, &i1, sizeof(i1))) glUniform1i(location, i1);
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat f1)
{
    if (updateUniformLocation(location, &f1, sizeof(f1))) glUniform1f(location, f1);
}

void GLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2)
{
    // The components are gathered in an array so that the cache can compare them as one run of
    // bytes; the 3f and 4f setters do the same.
    const GLfloat floats[2] = {f1, f2};
    if (updateUniformLocation(location, floats, sizeof(floats))) glUniform2f(location, f1, f2);
}

void GLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3)
{
    const GLfloat floats[3] = {f1, f2, f3};
    if (updateUniformLocation(location, floats, sizeof(floats))) glUniform3f(location, f1, f2, f3);
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4)
{
    const GLfloat floats[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, floats, sizeof(floats))) glUniform4f(location, f1, f2, f3, f4);
}

// Here and in the setters below, count is the number of array elements, not of floats. The byte
// size multiplies it by the floats per element, so two vec3 values through the 3fv form are 2 * 3
// * 4 = 24 bytes.
void GLProgram::setUniformLocationWith1fv(GLint location, const GLfloat* floats, unsigned int count)
{
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * count)) {
        glUniform1fv(location, static_cast<GLsizei>(count), floats);
    }
}

void GLProgram::setUniformLocationWith2fv(GLint location, const GLfloat* floats, unsigned int count)
{
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 2 * count)) {
        glUniform2fv(location, static_cast<GLsizei>(count), floats);
    }
}

void GLProgram::setUniformLocationWith3fv(GLint location, const GLfloat* floats, unsigned int count)
{
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 3 * count)) {
        glUniform3fv(location, static_cast<GLsizei>(count), floats);
    }
}

void GLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int count)
{
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 4 * count)) {
        glUniform4fv(location, static_cast<GLsizei>(count), floats);
    }
}

void GLProgram::setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrices, unsigned int count)
{
    if (updateUniformLocation(location, matrices, sizeof(GLfloat) * 9 * count)) {
        // OpenGL ES 2.0 accepts only GL_FALSE for the transpose argument, so callers must supply
        // matrices in column-major order.
        glUniformMatrix3fv(location, static_cast<GLsizei>(count), GL_FALSE, matrices);
    }
}

void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrices, unsigned int count)
{
    if (updateUniformLocation(location, matrices, sizeof(GLfloat) * 16 * count)) {
        glUniformMatrix4fv(location, static_cast<GLsizei>(count), GL_FALSE, matrices);
    }
}

void GLProgram::setUniformsForBuiltins()
{
    // Uses the top-level model-view from the director; callers that have their own transform pass
    // it to the other overload.
    setUniformsForBuiltins(_director->getMatrix(MatrixStackType::MODELVIEW));
}

void GLProgram::setUniformsForBuiltins(const Mat4& modelView)
{
    const Mat4& projection = _director->getMatrix(MatrixStackType::PROJECTION);
    // Each block runs only when its flag is set, which saves the matrix products and uploads for
    // shaders that do not read them. The program has to be in use already, since nothing here
    // makes it current.
    if (_flags & USES_P) setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_P_MATRIX], projection.m, 1);
    if (_flags & USES_MULTIVIEW_P) {
        Mat4 matrices[4];
        fillMultiView(_director, nullptr, matrices);
        // Passing the first matrix with a count of 4 relies on Mat4 being exactly sixteen floats,
        // so that the four lie end to end in memory.
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MULTIVIEW_P_MATRIX], matrices[0].m, 4);
    }
    if (_flags & USES_MV) setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MV_MATRIX], modelView.m, 1);
    if (_flags & USES_MVP) {
        Mat4 modelViewProjection;
        // The projection stands on the left, so a column vector is taken through the model-view
        // first and the projection second.
        Mat4::multiply(projection, modelView, &modelViewProjection);
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MVP_MATRIX], modelViewProjection.m, 1);
    }
    if (_flags & USES_MULTIVIEW_MVP) {
        Mat4 matrices[4];
        fillMultiView(_director, &modelView, matrices);
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MULTIVIEW_MVP_MATRIX], matrices[0].m, 4);
    }
    if (_flags & USES_NORMAL) setNormalMatrix(modelView);
    if (_flags & USES_TIME) setTimeUniforms();
    if (_flags & USES_RANDOM) setRandomUniform();
}

// The inverse transpose of the model-view's rotation and scale part.
void GLProgram::setNormalMatrix(const Mat4& modelView)
{
    Mat4 matrix = modelView;
    // Elements 12 to 14 are the translation in column-major order; normals are directions and must
    // not be shifted by it.
    matrix.m[12] = matrix.m[13] = matrix.m[14] = 0.0f;
    // Inverting and transposing keeps normals perpendicular under uneven scale. With x scaled by 2
    // the diagonal 2, 1, 1 becomes 0.5, 1, 1, so a normal's x shrinks where the surface stretches.
    matrix.inverse();
    matrix.transpose();
    // Takes the first three rows of the first three columns, skipping elements 3, 7 and 11, to
    // make a tightly packed column-major 3x3 matrix.
    const GLfloat normal[9] = {matrix.m[0], matrix.m[1], matrix.m[2], matrix.m[4], matrix.m[5],
                               matrix.m[6], matrix.m[8], matrix.m[9], matrix.m[10]};
    setUniformLocationWithMatrix3fv(_builtInUniforms[UNIFORM_NORMAL_MATRIX], normal, 1);
}

void GLProgram::setTimeUniforms()
{
    // Time follows the frame count and not a clock, so a slow frame advances it no more than a
    // quick one. After 120 frames at an interval of 1/60 it is 2, and EN_Time holds 0.2, 2, 4 and
    // 8.
    const float time = static_cast<float>(_director->getTotalFrames()) * _director->getAnimationInterval();
    setUniformLocationWith4f(_builtInUniforms[UNIFORM_TIME], time / 10.0f, time, time * 2.0f, time * 4.0f);
    setUniformLocationWith4f(_builtInUniforms[UNIFORM_SIN_TIME], time / 8.0f, time / 4.0f, time / 2.0f,
                             std::sin(time));
    setUniformLocationWith4f(_builtInUniforms[UNIFORM_COS_TIME], time / 8.0f, time / 4.0f, time / 2.0f,
                             std::cos(time));
}

void GLProgram::setRandomUniform()
{
    // This is 2 to the power -31, so where RAND_MAX is 2147483647 the results run from 0 to 1; a
    // draw of 1073741824 gives 0.5. The largest draws round up when converted to float and can
    // give exactly 1.
    constexpr float kScale = 1.0f / 2147483648.0f;
    // Separate locals fix the order of the four draws; as function arguments they could be
    // evaluated in any order.
    const float r0 = static_cast<float>(std::rand()) * kScale;
    const float r1 = static_cast<float>(std::rand()) * kScale;
    const float r2 = static_cast<float>(std::rand()) * kScale;
    const float r3 = static_cast<float>(std::rand()) * kScale;
    setUniformLocationWith4f(_builtInUniforms[UNIFORM_RANDOM01], r0, r1, r2, r3);
}

// Forgets the GL names without deleting the objects, so it suits a context that has already taken
// them away; called on live objects it would leak them. The program needs its init, link and
// updateUniforms steps again before it can draw.
void GLProgram::reset()
{
    _vertShader = _fragShader = 0;
    _program = 0;
    std::fill(std::begin(_builtInUniforms), std::end(_builtInUniforms), 0);
    // The cached values belonged to the forgotten program and would otherwise hold back uploads to
    // the next one.
    clearUniformValueCache();
}

std::string GLProgram::getDescription() const
{
    char text[160];
    // The longest possible text, with a 16-digit pointer and three 11-character numbers, is 112
    // characters and fits the buffer. Both shader fields read 0 once a program has linked, since
    // link zeroes those names.
    std::snprintf(text, sizeof(text), "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                  reinterpret_cast<size_t>(this), static_cast<int>(_program), static_cast<int>(_vertShader),
                  static_cast<int>(_fragShader));
    return text;
}

} // namespace engine
