/*
 * Exercises GLProgram against a real GL context: building from text or files, the records it keeps
 * of attributes and uniforms, its cache of uniform values, and the built-in uniforms it fills from
 * the Director. Most tests create a program, make it current, call a setter and query GL for what
 * arrived. To prove that a repeated value was held back, some write a stray value directly with GL
 * and check that it survives. Programs from the create functions are already linked, while tests
 * that need the steps apart call initWithByteArrays and link on a local object.
 */
#include "engine/renderer/GLProgram.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Mat4.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/GLTest.h"
#include "tests/support/TempDir.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

using engine::Director;
using engine::GLProgram;
using engine::Mat4;
using engine::MatrixStackType;

namespace {

// The text expected between the precision header and the shader's own source. It is compared byte
// for byte, so a changed declaration, space or line break here must match the one GLProgram
// writes.
const char* const kPrologue =
    "uniform mat4 EN_PMatrix;\nuniform mat4 EN_MultiViewPMatrix[4];\nuniform mat4 EN_MVMatrix;\n"
    "uniform mat4 EN_MVPMatrix;\nuniform mat4 EN_MultiViewMVPMatrix[4];\nuniform mat3 EN_NormalMatrix;\n"
    "uniform vec4 EN_Time;\nuniform vec4 EN_SinTime;\nuniform vec4 EN_CosTime;\nuniform vec4 EN_Random01;\n"
    "uniform sampler2D EN_Texture0;\nuniform sampler2D EN_Texture1;\nuniform sampler2D EN_Texture2;\n"
    "uniform sampler2D EN_Texture3;\n//EN INCLUDES END\n\n";

// Uses no uniforms, so any active uniform in a program built with it comes from the fragment
// stage.
const char* const kPlainVertex =
    "attribute vec4 a_position;\n"
    "void main() { gl_Position = a_position; }\n";

const char* const kPlainFragment = "void main() { gl_FragColor = vec4(1.0); }\n";

// Every GL uniform type a cached setter serves, each kept alive by the output.
const char* const kSetterFragment =
    "uniform float u_f1;\n"
    "uniform vec2 u_f2;\n"
    "uniform vec3 u_f3;\n"
    "uniform vec4 u_f4;\n"
    "uniform int u_i1;\n"
    "uniform float u_fv1[2];\n"
    "uniform vec2 u_fv2[2];\n"
    "uniform vec3 u_fv3[2];\n"
    "uniform vec4 u_fv4[2];\n"
    "uniform mat3 u_m3[2];\n"
    "uniform mat4 u_m4[2];\n"
    "void main() {\n"
    "  vec4 sum = vec4(u_f1 + u_fv1[0] + u_fv1[1] + float(u_i1));\n"
    "  sum.xy += u_f2 + u_fv2[0] + u_fv2[1];\n"
    "  sum.xyz += u_f3 + u_fv3[0] + u_fv3[1] + (u_m3[0] + u_m3[1]) * vec3(1.0);\n"
    "  sum += u_f4 + u_fv4[0] + u_fv4[1] + (u_m4[0] + u_m4[1]) * vec4(1.0);\n"
    "  gl_FragColor = sum;\n"
    "}\n";

// Provides readback helpers and empties the pool after each test, so tests need not release the
// programs they create.
class GLProgramTest : public bqtest::GLTest {
protected:
    void TearDown() override
    {
        // Autoreleased programs must go while their GL context still exists.
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        bqtest::GLTest::TearDown();
    }

    // GL writes the uniform's full value whatever count says, so count must be at least its number
    // of components: 4 for a vec4, 9 for a mat3, 16 for a mat4. For arrays, one call reads one
    // element.
    static std::vector<float> readFloats(GLuint program, GLint location, size_t count)
    {
        std::vector<float> values(count, -1.0f);
        glGetUniformfv(program, location, values.data());
        return values;
    }

    // Asks GL directly rather than the program's own records, so those records can be checked
    // against it. Gives -1 for a name that is not active.
    static GLint location(GLProgram* program, const std::string& name)
    {
        return glGetUniformLocation(program->getProgram(), name.c_str());
    }
};

void expectFloats(const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    // Guards the indexing below. A fatal assertion leaves only this helper, so the calling test
    // carries on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << "[" << i << "]";
}

TEST_F(GLProgramTest, FixedAttributeLocationsWhateverTheDeclarationOrder)
{
    // Declared backwards, so a linker left to itself would not choose these locations.
    const char* vertex =
        "attribute vec3 a_normal;\nattribute vec4 a_texCoord3;\nattribute vec4 a_texCoord2;\n"
        "attribute vec4 a_texCoord1;\nattribute vec2 a_texCoord;\nattribute vec4 a_color;\n"
        "attribute vec4 a_position;\nattribute vec4 a_blendWeight;\n"
        "void main() { gl_Position = a_position + a_color + vec4(a_texCoord, 0.0, 0.0) + a_texCoord1 +\n"
        "  a_texCoord2 + a_texCoord3 + vec4(a_normal, 0.0) + a_blendWeight; }\n";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, kPlainFragment);
    ASSERT_NE(program, nullptr);

    // The locations GLProgram must impose, 0 to 6, in an order unlike that of the declarations.
    const struct {
        const char* name;
        GLint location;
    } cases[] = {
        {"a_position", 0}, {"a_color", 1},     {"a_texCoord", 2}, {"a_texCoord1", 3},
        {"a_texCoord2", 4}, {"a_texCoord3", 5}, {"a_normal", 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(glGetAttribLocation(program->getProgram(), c.name), c.location) << c.name;
        engine::VertexAttrib* attribute = program->getVertexAttrib(c.name);
        ASSERT_NE(attribute, nullptr) << c.name;
        // The recorded index must agree with GL, since callers use it for vertex attribute calls.
        EXPECT_EQ(static_cast<GLint>(attribute->index), c.location) << c.name;
        EXPECT_EQ(attribute->name, c.name);
    }
    // No fixed place: the linker picks one outside the seven.
    engine::VertexAttrib* blendWeight = program->getVertexAttrib("a_blendWeight");
    ASSERT_NE(blendWeight, nullptr);
    // Places 0 to 6 are reserved for the fixed names, so 7 is the lowest index left.
    EXPECT_GE(blendWeight->index, 7u);
    EXPECT_EQ(blendWeight->type, static_cast<GLenum>(GL_FLOAT_VEC4));
    EXPECT_EQ(program->getVertexAttrib("a_missing"), nullptr);
}

TEST_F(GLProgramTest, UniformsAreRecordedUnderBareNamesWithoutBuiltins)
{
    const char* fragment =
        "uniform vec4 u_colors[3];\nuniform float u_scale;\nuniform float EN_Extra;\n"
        "void main() { gl_FragColor = (u_colors[0] + u_colors[1] + u_colors[2]) * u_scale * EN_Extra\n"
        "  * texture2D(EN_Texture0, vec2(0.5)); }\n";
    GLProgram* program = GLProgram::createWithByteArrays(kPlainVertex, fragment);
    ASSERT_NE(program, nullptr);

    engine::Uniform* colors = program->getUniform("u_colors");
    ASSERT_NE(colors, nullptr);
    // The size counts array elements, not components: three vec4 give 3.
    EXPECT_EQ(colors->size, 3);
    EXPECT_EQ(colors->type, static_cast<GLenum>(GL_FLOAT_VEC4));
    EXPECT_EQ(colors->name, "u_colors");
    EXPECT_EQ(colors->location, location(program, "u_colors"));
    // GL reports an array under its first element's name, with [0] at the end. The record is kept
    // without that suffix, so the suffixed name finds nothing.
    EXPECT_EQ(program->getUniform("u_colors[0]"), nullptr);

    engine::Uniform* scale = program->getUniform("u_scale");
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->location, location(program, "u_scale"));
    EXPECT_EQ(scale->size, 1);

    // This uniform is declared by the shader itself and is not in the prologue, yet it is left out
    // too: the EN_ prefix decides.
    EXPECT_EQ(program->getUniform("EN_Extra"), nullptr);
    EXPECT_EQ(program->getUniform("EN_Texture0"), nullptr);
    // Shows that the uniform is active in GL, so it is missing above because of its name and not
    // because the linker removed it.
    EXPECT_NE(location(program, "EN_Extra"), -1);
}

TEST_F(GLProgramTest, SourcesArePrefixedWithHeaderPrologueAndDefines)
{
    // Empty headers bring in the default precision lines, while given headers replace them.
    // Defines are split at semicolons and empty pieces are skipped, so "X;;Y;" becomes a blank
    // line followed by two #define lines.
    const struct {
        const char* headers;
        const char* defines;
        std::string expectedPrefix;
    } cases[] = {
        {"", "", std::string("precision highp float;\n precision highp int;\n") + kPrologue},
        {"", "X", std::string("precision highp float;\n precision highp int;\n") + kPrologue + "\n#define X\n"},
        {"", "X;;Y;", std::string("precision highp float;\n precision highp int;\n") + kPrologue +
                          "\n#define X\n#define Y\n"},
        {"", "A 1;B 2", std::string("precision highp float;\n precision highp int;\n") + kPrologue +
                            "\n#define A 1\n#define B 2\n"},
        {"precision mediump float;\n", "", std::string("precision mediump float;\n") + kPrologue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("headers '") + c.headers + "' defines '" + c.defines + "'");
        // Initialised but not linked on purpose: linking removes the shaders, and with them the
        // source read back below.
        GLProgram program;
        ASSERT_TRUE(program.initWithByteArrays(kPlainVertex, kPlainFragment, c.headers, c.defines));
        EXPECT_EQ(bqtest::attachedSource(program.getProgram(), GL_VERTEX_SHADER), c.expectedPrefix + kPlainVertex);
    }

    GLProgram program;
    ASSERT_TRUE(program.initWithByteArrays(kPlainVertex, kPlainFragment));
    // The fragment stage has its own default precision, mediump, where the vertex stage gets
    // highp.
    EXPECT_EQ(bqtest::attachedSource(program.getProgram(), GL_FRAGMENT_SHADER),
              std::string("precision mediump float;\n precision mediump int;\n") + kPrologue + kPlainFragment);
}

TEST_F(GLProgramTest, DefinesReachTheCompiler)
{
    // Compiles only when both names are defined with their values and no empty define line was written.
    const char* vertex =
        "#if !defined(X) || Y != 7\n#error defines missing\n#endif\n"
        "attribute vec4 a_position;\nvoid main() { gl_Position = a_position; }\n";
    EXPECT_NE(GLProgram::createWithByteArrays(vertex, kPlainFragment, "", "X;;Y 7;"), nullptr);
    // With Y undefined the #if line cannot be passed, so compilation fails and no program is
    // returned.
    EXPECT_EQ(GLProgram::createWithByteArrays(vertex, kPlainFragment, "", "X"), nullptr);
}

TEST_F(GLProgramTest, NullSourceSkipsThatStage)
{
    GLProgram program;
    // Success here means only that the given stage compiled; the program is not linked in this
    // test.
    ASSERT_TRUE(program.initWithByteArrays(kPlainVertex, nullptr));
    GLsizei count = 0;
    // Room for two names, so a second shader attached by mistake would be counted.
    GLuint shaders[2] = {0, 0};
    glGetAttachedShaders(program.getProgram(), 2, &count, shaders);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(bqtest::attachedSource(program.getProgram(), GL_FRAGMENT_SHADER), "<no shader>");
}

TEST_F(GLProgramTest, CompileFailureAnswersNull)
{
    EXPECT_EQ(GLProgram::createWithByteArrays("void main() { undeclared = 1.0; }\n", kPlainFragment), nullptr);
    // GLSL ES does not convert an int to a vec4, so this is a compile error rather than a link
    // error.
    EXPECT_EQ(GLProgram::createWithByteArrays(kPlainVertex, "void main() { gl_FragColor = 1; }\n"), nullptr);
    GLProgram program;
    EXPECT_FALSE(program.initWithByteArrays(kPlainVertex, "not glsl"));
}

TEST_F(GLProgramTest, LinkFailureAnswersNullAndLogsTheDriverMessage)
{
    // Each stage compiles, but the varying's types disagree between them.
    const char* vertex = "attribute vec4 a_position;\nvarying vec4 v_value;\n"
                         "void main() { v_value = a_position; gl_Position = a_position; }\n";
    // Declared vec3 here but vec4 in the vertex stage, a mismatch that only the linker can see.
    const char* fragment = "varying vec3 v_value;\nvoid main() { gl_FragColor = vec4(v_value, 1.0); }\n";

    bqtest::CaptureStdout capture;
    GLProgram* created = GLProgram::createWithByteArrays(vertex, fragment);
    GLProgram program;
    // Repeats by hand what the create function does in one go, to show that compiling succeeds and
    // that link is the step that fails.
    ASSERT_TRUE(program.initWithByteArrays(vertex, fragment));
    const bool linked = program.link();
    const std::string output = capture.finish();

    EXPECT_EQ(created, nullptr);
    EXPECT_FALSE(linked);
    // A failed link also gives up the GL program, so the object is left with no name to use.
    EXPECT_EQ(program.getProgram(), 0u);
    // One message per failure, each carrying the driver's text, which names the varying.
    const std::regex message("GLProgram: failed to link program [0-9]+: [\\s\\S]*?v_value");
    // The driver's text may span lines, so the pattern uses [\s\S], which also matches line
    // breaks. The match is lazy, ending at the first v_value after each header; a greedy one would
    // swallow both messages and count 1 instead of 2.
    EXPECT_EQ(std::distance(std::sregex_iterator(output.begin(), output.end(), message), std::sregex_iterator()), 2)
        << output;
}

TEST_F(GLProgramTest, CreateWithFilenamesReadsBothFiles)
{
    bqtest::TempDir dir;
    const std::string vertexPath = dir.write("shaders/plain.vert", kPlainVertex);
    // Compiles only if TINT is defined, which proves that the third argument reaches the shader
    // read from the file.
    const std::string fragmentPath = dir.write("shaders/plain.frag",
                                               "#ifndef TINT\n#error no define\n#endif\n"
                                               "void main() { gl_FragColor = vec4(TINT); }\n");
    GLProgram* program = GLProgram::createWithFilenames(vertexPath, fragmentPath, "TINT 0.5");
    ASSERT_NE(program, nullptr);
    EXPECT_NE(program->getProgram(), 0u);
    EXPECT_NE(program->getVertexAttrib("a_position"), nullptr);

    // A missing file is an empty text: it compiles but cannot link (no main).
    bqtest::CaptureStdout capture;
    EXPECT_EQ(GLProgram::createWithFilenames(dir.file("shaders/missing.vert"), fragmentPath, "TINT 0.5"), nullptr);
    // The message shows that the missing file got as far as linking and did not fail earlier.
    EXPECT_NE(capture.finish().find("GLProgram: failed to link program"), std::string::npos);
}

TEST_F(GLProgramTest, CacheSuppressesARepeatedValueAndSendsAChangedOne)
{
    GLProgram* program = GLProgram::createWithByteArrays(kPlainVertex, "uniform float u_value;\n"
                                                                       "void main() { gl_FragColor = vec4(u_value); }\n");
    ASSERT_NE(program, nullptr);
    // The glUniform calls write to the current program, both inside the setters and in the direct
    // call below.
    program->use();
    const GLint at = location(program, "u_value");
    ASSERT_NE(at, -1);

    program->setUniformLocationWith1f(at, 1.0f);
    EXPECT_EQ(readFloats(program->getProgram(), at, 1)[0], 1.0f);
    // Changed behind the cache's back: an identical set must not reach GL, so the stray value stays.
    glUniform1f(at, 5.0f);
    program->setUniformLocationWith1f(at, 1.0f);
    EXPECT_EQ(readFloats(program->getProgram(), at, 1)[0], 5.0f);
    program->setUniformLocationWith1f(at, 2.0f);
    EXPECT_EQ(readFloats(program->getProgram(), at, 1)[0], 2.0f);
    // Only the last value is remembered for a location, so going back to an earlier one counts as
    // a change and is sent again.
    program->setUniformLocationWith1f(at, 1.0f);
    EXPECT_EQ(readFloats(program->getProgram(), at, 1)[0], 1.0f);
}

TEST_F(GLProgramTest, UpdateUniformLocationReportsChanges)
{
    // Never initialised: comparing and recording bytes needs no GL program, so any location that
    // is not negative will do.
    GLProgram program;
    // Each answer depends on the value just before it. The fourth step returns to 1 after 2 and is
    // a change; the fifth repeats it and is not.
    const struct {
        float value;
        bool changed;
    } steps[] = {{1.0f, true}, {1.0f, false}, {2.0f, true}, {1.0f, true}, {1.0f, false}};
    for (const auto& step : steps) {
        EXPECT_EQ(program.updateUniformLocation(3, &step.value, sizeof(step.value)), step.changed) << step.value;
    }
    // Locations are independent.
    const float one = 1.0f;
    // The same value was already recorded for location 3, but the first value seen at location 4
    // is still new.
    EXPECT_TRUE(program.updateUniformLocation(4, &one, sizeof(one)));
}

TEST_F(GLProgramTest, GrowingArrayUploadsAndShorterOneComparesItsPrefix)
{
    GLProgram* program = GLProgram::createWithByteArrays(
        kPlainVertex, "uniform vec4 u_vecs[2];\nvoid main() { gl_FragColor = u_vecs[0] + u_vecs[1]; }\n");
    ASSERT_NE(program, nullptr);
    program->use();
    const GLint first = location(program, "u_vecs[0]");
    // Each array element has its own location for reading, so the second vector can be checked
    // separately.
    const GLint second = location(program, "u_vecs[1]");
    const GLuint name = program->getProgram();

    const GLfloat values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Records the first 16 bytes, one vec4, for this location.
    program->setUniformLocationWith4fv(first, values, 1);
    expectFloats(readFloats(name, first, 4), {1, 2, 3, 4}, "count 1");
    // Same first 16 bytes, but more of them: the block grows and everything is sent.
    program->setUniformLocationWith4fv(first, values, 2);
    expectFloats(readFloats(name, second, 4), {5, 6, 7, 8}, "count 2");
    // A count-1 set with the same first vector is suppressed (the stray value survives).
    glUniform4f(first, 9, 9, 9, 9);
    // The stored block is now 32 bytes, but only the 16 given here are compared. They match, so
    // nothing is sent and the 9s stay.
    program->setUniformLocationWith4fv(first, values, 1);
    expectFloats(readFloats(name, first, 4), {9, 9, 9, 9}, "suppressed");
    // Differs from the stored values in its first float only, which is enough for the vector to be
    // sent.
    const GLfloat other[4] = {0, 2, 3, 4};
    program->setUniformLocationWith4fv(first, other, 1);
    expectFloats(readFloats(name, first, 4), {0, 2, 3, 4}, "changed");
}

TEST_F(GLProgramTest, EverySetterSendsItsWholeValue)
{
    GLProgram* program = GLProgram::createWithByteArrays(kPlainVertex, kSetterFragment);
    ASSERT_NE(program, nullptr);
    program->use();
    const GLuint name = program->getProgram();

    // Each second value differs from the first only in its last float, so a setter that caches or
    // sends too few bytes keeps the first value.
    using Setter = void (*)(GLProgram*, GLint, const std::vector<float>&);
    // floats is the length of the whole value and elements the array length passed to the setter.
    // For u_m3 that is 2 matrices of 9 floats, 18 in all. The lambdas capture nothing, so they
    // convert to the plain Setter pointer.
    const struct {
        const char* uniform;
        size_t floats;
        size_t elements;
        Setter set;
    } cases[] = {
        {"u_f1", 1, 1, [](GLProgram* p, GLint l, const std::vector<float>& v) { p->setUniformLocationWith1f(l, v[0]); }},
        {"u_f2", 2, 1,
         [](GLProgram* p, GLint l, const std::vector<float>& v) { p->setUniformLocationWith2f(l, v[0], v[1]); }},
        {"u_f3", 3, 1,
         [](GLProgram* p, GLint l, const std::vector<float>& v) {
             p->setUniformLocationWith3f(l, v[0], v[1], v[2]);
         }},
        {"u_f4", 4, 1,
         [](GLProgram* p, GLint l, const std::vector<float>& v) {
             p->setUniformLocationWith4f(l, v[0], v[1], v[2], v[3]);
         }},
        {"u_fv1", 2, 2,
         [](GLProgram* p, GLint l, const std::vector<float>& v) { p->setUniformLocationWith1fv(l, v.data(), 2); }},
        {"u_fv2", 4, 2,
         [](GLProgram* p, GLint l, const std::vector<float>& v) { p->setUniformLocationWith2fv(l, v.data(), 2); }},
        {"u_fv3", 6, 2,
         [](GLProgram* p, GLint l, const std::vector<float>& v) { p->setUniformLocationWith3fv(l, v.data(), 2); }},
        {"u_fv4", 8, 2,
         [](GLProgram* p, GLint l, const std::vector<float>& v) { p->setUniformLocationWith4fv(l, v.data(), 2); }},
        {"u_m3", 18, 2,
         [](GLProgram* p, GLint l, const std::vector<float>& v) {
             p->setUniformLocationWithMatrix3fv(l, v.data(), 2);
         }},
        {"u_m4", 32, 2,
         [](GLProgram* p, GLint l, const std::vector<float>& v) {
             p->setUniformLocationWithMatrix4fv(l, v.data(), 2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uniform);
        const GLint first = location(program, c.uniform);
        ASSERT_NE(first, -1);
        std::vector<float> value(c.floats);
        // Fills the value with 1, 2, 3 and so on, so that shifted or swapped components show in
        // the comparison.
        for (size_t i = 0; i < c.floats; ++i) value[i] = static_cast<float>(i + 1);
        c.set(program, first, value);
        // For an array this changes the last component of the second element. In u_fv3 the value
        // goes from 1..6 to 1..5 and 100, so comparing or sending only the first vec3 would miss
        // it.
        value.back() = 100.0f;
        c.set(program, first, value);

        // Arrays are read back element by element.
        const size_t perElement = c.floats / c.elements;
        std::vector<float> read = readFloats(name, first, perElement);
        // GL returns only the element at the given location, so the second one is fetched by name
        // and appended to rebuild the whole value.
        if (c.elements == 2) {
            const std::vector<float> tail =
                readFloats(name, location(program, std::string(c.uniform) + "[1]"), perElement);
            read.insert(read.end(), tail.begin(), tail.end());
        }
        expectFloats(read, value, c.uniform);
    }

    const GLint integer = location(program, "u_i1");
    program->setUniformLocationWith1i(integer, 7);
    GLint read = 0;
    glGetUniformiv(name, integer, &read);
    EXPECT_EQ(read, 7);
    // The integer setter uses the cache as well: repeating 7 is not sent, so the stray 3 remains.
    glUniform1i(integer, 3);
    program->setUniformLocationWith1i(integer, 7);
    glGetUniformiv(name, integer, &read);
    EXPECT_EQ(read, 3);
}

TEST_F(GLProgramTest, NegativeLocationsAreIgnored)
{
    GLProgram* program = GLProgram::createWithByteArrays(kPlainVertex, kPlainFragment);
    ASSERT_NE(program, nullptr);
    program->use();
    const float value = 1.0f;
    const GLfloat matrix[16] = {};
    // GL accepts -1 silently, so that case alone would not show whether a call got through; -2 is
    // the one that can.
    for (GLint at : {-1, -2}) {
        SCOPED_TRACE(at);
        EXPECT_FALSE(program->updateUniformLocation(at, &value, sizeof(value)));
        // Asked twice because a first value is otherwise reported as changed; for a negative
        // location the answer is false from the start.
        EXPECT_FALSE(program->updateUniformLocation(at, &value, sizeof(value)));
        // GL itself rejects -2 with an error, so any call that reached it would show.
        program->setUniformLocationWith1f(at, 1.0f);
        program->setUniformLocationWith1i(at, 1);
        program->setUniformLocationWith4f(at, 1.0f, 2.0f, 3.0f, 4.0f);
        program->setUniformLocationWithMatrix4fv(at, matrix, 1);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(GLProgramTest, TimeUniformsFollowTheDirectorsFrameCount)
{
    GLProgram* program = GLProgram::createWithByteArrays(
        kPlainVertex, "void main() { gl_FragColor = EN_Time + EN_SinTime + EN_CosTime; }\n");
    ASSERT_NE(program, nullptr);
    Director* director = Director::getInstance();
    // The expected values rest on this interval: 120 frames at 1/60 second each make t = 2
    // seconds.
    ASSERT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 60.0f);
    for (int frame = 0; frame < 120; ++frame) director->addTotalFrame();
    // Also confirms that the count started from zero, without which t would not be 2.
    ASSERT_EQ(director->getTotalFrames(), 120u);

    program->use();
    program->setUniformsForBuiltins();
    const GLuint name = program->getProgram();
    // The components are t/10, t, 2t and 4t, so t = 2 gives 0.2, 2, 4 and 8.
    expectFloats(readFloats(name, location(program, "EN_Time"), 4), {0.2f, 2.0f, 4.0f, 8.0f}, "EN_Time");
    // The first three components are plain fractions of time, t/8, t/4 and t/2; only the last is
    // the sine of t. EN_CosTime has the same layout with the cosine.
    expectFloats(readFloats(name, location(program, "EN_SinTime"), 4), {0.25f, 0.5f, 1.0f, std::sin(2.0f)},
                 "EN_SinTime");
    expectFloats(readFloats(name, location(program, "EN_CosTime"), 4), {0.25f, 0.5f, 1.0f, std::cos(2.0f)},
                 "EN_CosTime");

    director->addTotalFrame();
    program->setUniformsForBuiltins();
    const float t = 121.0f / 60.0f;
    // One more frame makes t = 121/60, about 2.017. The new values must arrive although the same
    // locations were already set for the frame before.
    expectFloats(readFloats(name, location(program, "EN_Time"), 4), {t / 10, t, 2 * t, 4 * t}, "next frame");
}

TEST_F(GLProgramTest, MatrixUniformsComeFromTheDirectorAndTheModelView)
{
    // Every matrix takes part in gl_Position, including all four entries of both multi-view
    // arrays, so that the linker keeps each one and its location can be read.
    const char* vertex =
        "attribute vec4 a_position;\n"
        "void main() {\n"
        "  mat4 views = EN_MultiViewPMatrix[0] + EN_MultiViewPMatrix[1] + EN_MultiViewPMatrix[2] + EN_MultiViewPMatrix[3]\n"
        "    + EN_MultiViewMVPMatrix[0] + EN_MultiViewMVPMatrix[1] + EN_MultiViewMVPMatrix[2] + EN_MultiViewMVPMatrix[3];\n"
        "  gl_Position = EN_PMatrix * EN_MVMatrix * EN_MVPMatrix * views * a_position\n"
        "    + vec4(EN_NormalMatrix * a_position.xyz, 0.0);\n"
        "}\n";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, kPlainFragment);
    ASSERT_NE(program, nullptr);

    Director* director = Director::getInstance();
    Mat4 projection;
    // A projection other than identity, so that MVP differs from the model-view and a missing
    // factor is noticed.
    Mat4::createOrthographicOffCenter(0, 64, 0, 32, -1, 1, &projection);
    director->loadMatrix(MatrixStackType::PROJECTION, projection);
    // Scale (2, 4, 1), then a translation the normal matrix must ignore.
    const Mat4 modelView(2, 0, 0, 5, 0, 4, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1);
    director->loadMatrix(MatrixStackType::MODELVIEW, modelView);
    Mat4 expectedMVP;
    // Projection on the left, model-view on the right; swapping them would give a different matrix
    // here.
    Mat4::multiply(projection, modelView, &expectedMVP);

    program->use();
    program->setUniformsForBuiltins();
    const GLuint name = program->getProgram();
    // Copies the 16 values in storage order, the order in which GL returns them, so no transposing
    // is needed.
    auto matrix = [](const Mat4& m) { return std::vector<float>(m.m, m.m + 16); };
    expectFloats(readFloats(name, location(program, "EN_PMatrix"), 16), matrix(projection), "P");
    expectFloats(readFloats(name, location(program, "EN_MVMatrix"), 16), matrix(modelView), "MV");
    expectFloats(readFloats(name, location(program, "EN_MVPMatrix"), 16), matrix(expectedMVP), "MVP");
    // The normal matrix is the inverse transpose of the upper 3x3 part. For a scale of (2, 4, 1)
    // that is 1/2, 1/4 and 1 on the diagonal, and the translation (5, 6, 7) has no influence.
    expectFloats(readFloats(name, location(program, "EN_NormalMatrix"), 9), {0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 1},
                 "normal");
    // One projection stack: the first entry is filled, the rest stay identity.
    expectFloats(readFloats(name, location(program, "EN_MultiViewPMatrix[0]"), 16), matrix(projection), "views P");
    expectFloats(readFloats(name, location(program, "EN_MultiViewMVPMatrix[0]"), 16), matrix(expectedMVP),
                 "views MVP");
    for (int i = 1; i < 4; ++i) {
        const std::string index = "[" + std::to_string(i) + "]";
        expectFloats(readFloats(name, location(program, "EN_MultiViewPMatrix" + index), 16), matrix(Mat4::IDENTITY),
                     "views P identity");
        expectFloats(readFloats(name, location(program, "EN_MultiViewMVPMatrix" + index), 16),
                     matrix(Mat4::IDENTITY), "views MVP identity");
    }

    // The one-argument form takes the model-view it is given.
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    expectFloats(readFloats(name, location(program, "EN_MVMatrix"), 16), matrix(Mat4::IDENTITY), "given MV");
    // With an identity model-view the product is the projection alone. The model-view loaded in
    // the Director must not leak in.
    expectFloats(readFloats(name, location(program, "EN_MVPMatrix"), 16), matrix(projection), "given MVP");
}

TEST_F(GLProgramTest, RandomValuesAreTheNextFourRandNumbers)
{
    GLProgram* program = GLProgram::createWithByteArrays(kPlainVertex,
                                                         "void main() { gl_FragColor = EN_Random01; }\n");
    ASSERT_NE(program, nullptr);
    program->use();
    // Seeding twice with the same number makes rand repeat its sequence, so the values worked out
    // here are the ones the program should draw next.
    std::srand(7);
    std::vector<float> expected;
    // Dividing by 2^31 brings the numbers into the range 0 to 1.
    for (int i = 0; i < 4; ++i) expected.push_back(static_cast<float>(std::rand()) / 2147483648.0f);
    std::srand(7);
    // Nothing may call rand between the second seeding and this line, or the four values would
    // shift.
    program->setUniformsForBuiltins();
    expectFloats(readFloats(program->getProgram(), location(program, "EN_Random01"), 4), expected, "random");
}

TEST_F(GLProgramTest, SamplersReadTheirOwnTextureUnits)
{
    GLProgram* program = GLProgram::createWithByteArrays(
        kPlainVertex, "void main() { gl_FragColor = texture2D(EN_Texture0, vec2(0.0)) + texture2D(EN_Texture1, "
                      "vec2(0.0)) + texture2D(EN_Texture2, vec2(0.0)) + texture2D(EN_Texture3, vec2(0.0)); }\n");
    ASSERT_NE(program, nullptr);
    for (int unit = 0; unit < 4; ++unit) {
        // Relies on the four sampler constants being consecutive, so that adding the unit number
        // gives the matching slot.
        const GLint at = program->getBuiltinUniformLocation(GLProgram::UNIFORM_SAMPLER0 + unit);
        ASSERT_EQ(at, location(program, "EN_Texture" + std::to_string(unit)));
        GLint read = -1;
        // The test itself has set no uniform, so the unit numbers found here were assigned while
        // the program was being created.
        glGetUniformiv(program->getProgram(), at, &read);
        EXPECT_EQ(read, unit);
    }
    // The prologue declares this matrix, but neither shader uses it, so it is not active and has
    // no location.
    EXPECT_EQ(program->getBuiltinUniformLocation(GLProgram::UNIFORM_MVP_MATRIX), -1);
    EXPECT_EQ(program->getBuiltinUniformLocation(GLProgram::UNIFORM_AMBIENT_COLOR), -1);
}

TEST_F(GLProgramTest, ResetForgetsNamesAndCachedValues)
{
    const char* fragment = "uniform float u_value;\nvoid main() { gl_FragColor = vec4(u_value) * EN_Time; }\n";
    GLProgram* program = GLProgram::createWithByteArrays(kPlainVertex, fragment);
    ASSERT_NE(program, nullptr);
    program->use();
    program->setUniformLocationWith1f(location(program, "u_value"), 1.0f);
    // Saved now because the program answers 0 after reset, and the test still needs the name to
    // delete the old GL program at the end.
    const GLuint oldName = program->getProgram();

    program->reset();
    EXPECT_EQ(program->getProgram(), 0u);
    // After a reset the slots hold 0 rather than -1, so they mean nothing until updateUniforms has
    // looked the locations up again.
    for (int slot = 0; slot < GLProgram::UNIFORM_MAX; ++slot) EXPECT_EQ(program->getBuiltinUniformLocation(slot), 0);
    // The records of user uniforms outlive the reset, unlike the GL name and the cached values.
    EXPECT_NE(program->getUniform("u_value"), nullptr);

    // Loaded again: the first set after the reload reaches the new GL program.
    ASSERT_TRUE(program->initWithByteArrays(kPlainVertex, fragment));
    ASSERT_TRUE(program->link());
    // Must follow link, because locations exist only in a linked program. It replaces the zeros
    // that reset left in the slots.
    program->updateUniforms();
    EXPECT_NE(program->getProgram(), 0u);
    EXPECT_NE(program->getBuiltinUniformLocation(GLProgram::UNIFORM_TIME), -1);
    program->use();
    const GLint at = location(program, "u_value");
    program->setUniformLocationWith1f(at, 1.0f);
    // The same 1 was set before the reset. Had the cache kept it, the set would have been
    // suppressed and the new program would still hold its initial 0.
    EXPECT_EQ(readFloats(program->getProgram(), at, 1)[0], 1.0f);
    glDeleteProgram(oldName);
}

TEST_F(GLProgramTest, DescriptionNamesTheObjectAndItsGLNames)
{
    GLProgram program;
    ASSERT_TRUE(program.initWithByteArrays(kPlainVertex, kPlainFragment));
    const std::regex format("<GLProgram = [0-9A-F]{8,} \\| Program = ([0-9]+), VertexShader = ([0-9]+), "
                            "FragmentShader = ([0-9]+)>");
    std::smatch match;
    // Kept in a variable because match stores positions inside this string, which must live as
    // long as they are read.
    const std::string before = program.getDescription();
    ASSERT_TRUE(std::regex_match(before, match, format)) << before;
    // The captured groups are decimal GL names; the object's address is matched as hexadecimal but
    // not captured.
    EXPECT_EQ(std::stoul(match[1]), program.getProgram());
    EXPECT_NE(std::stoul(match[2]), 0u);
    EXPECT_NE(std::stoul(match[3]), 0u);

    // The shaders are gone once linked.
    ASSERT_TRUE(program.link());
    const std::string after = program.getDescription();
    ASSERT_TRUE(std::regex_match(after, match, format)) << after;
    // Zero takes the place of the shader names, so the format stays the same and the same pattern
    // fits before and after linking.
    EXPECT_EQ(std::stoul(match[2]), 0u);
    EXPECT_EQ(std::stoul(match[3]), 0u);
}

} // namespace
