/*
 * Checks that a GLProgramState stores uniform and attribute values for one program and passes them
 * to GL when applied. The fixture builds a program with many kinds of uniform; tests create states
 * on it, set values by name, call apply and read the outcome back from GL or from a drawn pixel.
 * Ownership is followed through reference counts and through the use count of a shared pointer
 * captured by callbacks, which is why the autorelease pool is emptied before counts are compared.
 * The last two tests cover states shared through the cache and the choice of a program variant for
 * textures with an alpha texture.
 */
#include "engine/renderer/GLProgramState.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Mat4.h"
#include "engine/foundation/Vec2.h"
#include "engine/foundation/Vec3.h"
#include "engine/foundation/Vec4.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramStateCache.h"
#include "engine/renderer/Texture2D.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/GLTest.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using engine::GLProgram;
using engine::GLProgramCache;
using engine::GLProgramState;
using engine::GLProgramStateCache;
using engine::UniformValue;

namespace {

// Every user uniform kind; the extras are scaled by u_vec4.w so that zero leaves the colour alone.
const char* const kVertex = R"(
attribute vec4 a_position;
uniform mat4 u_matrix;
varying vec4 v_extra;
void main()
{
    gl_Position = EN_MVPMatrix * a_position;
    v_extra = u_matrix[0];
}
)";
// Each uniform feeds gl_FragColor because a linker may drop one that has no effect, and a dropped
// uniform has no location to set or read. GL starts uniforms at zero, so u_vec4.w stays 0 and
// hides the extras until a test sets it.
const char* const kFragment = R"(
uniform float amount;
uniform vec3 color;
uniform int u_int;
uniform vec2 u_vec2;
uniform vec4 u_vec4;
uniform float u_floats[3];
uniform vec2 u_vec2s[2];
uniform vec3 u_vec3s[2];
uniform vec4 u_vec4s[2];
uniform sampler2D u_texture;
uniform samplerCube u_cube;
varying vec4 v_extra;
void main()
{
    vec4 extra = v_extra + vec4(u_vec2, u_floats[0] + u_floats[1] + u_floats[2], float(u_int))
               + vec4(u_vec2s[1], 0.0, 0.0) + vec4(u_vec3s[1], 0.0) + u_vec4s[1]
               + texture2D(u_texture, vec2(0.5)) + textureCube(u_cube, vec3(1.0));
    gl_FragColor = vec4(color * amount, 1.0) + extra * u_vec4.w;
}
)";
// A program with one uniform of its own and none of the names above.
const char* const kPlainFragment = "uniform vec4 u_tint;\nvoid main() { gl_FragColor = u_tint; }\n";
const char* const kPlainVertex = "attribute vec4 a_position;\nvoid main() { gl_Position = EN_MVPMatrix * a_position; }\n";

// Corners in clip space, ordered around the edge so that a triangle fan of four vertices covers
// the whole viewport.
const GLfloat kFullScreen[] = {-1, -1, 1, -1, 1, 1, -1, 1};

// Holds one program for the test's whole life through its own reference, so states and caches can
// come and go without destroying it.
class GLProgramStateTest : public bqtest::GLTest {
protected:
    void SetUp() override
    {
        bqtest::GLTest::SetUp();
        _program = GLProgram::createWithByteArrays(kVertex, kFragment);
        ASSERT_NE(_program, nullptr);
        // The created program belongs to the autorelease pool, so this reference must be taken
        // before the pool is emptied on the next line.
        _program->retain();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    void TearDown() override
    {
        // Teardown runs from the holders to the held: caches drop their states and programs, the
        // pool drops what is left, then the fixture gives up its program. The base class comes
        // last because deleting GL objects needs the context.
        GLProgramStateCache::destroyInstance();
        GLProgramCache::destroyInstance();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        // Null when the assertion in SetUp failed, since the framework still runs TearDown after
        // that.
        if (_program != nullptr) _program->release();
        bqtest::GLTest::TearDown();
    }

    // A state the test owns (the autorelease reference is turned into its own).
    GLProgramState* ownState(GLProgram* program)
    {
        GLProgramState* state = GLProgramState::create(program);
        state->retain();
        // Leaves the caller's reference as the only one, so tests can compare exact counts. It
        // also drops any other object still waiting in the pool, such as a program created just
        // before the call.
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        return state;
    }

    GLint location(const char* name) { return glGetUniformLocation(_program->getProgram(), name); }
    std::vector<GLfloat> floats(const char* name, size_t count)
    {
        // GL writes as many floats as the uniform's type holds, whatever count was asked for, so
        // the buffer has room for the largest, a mat4 with 16. It is cut to count afterwards; the
        // -1 filler shows up if GL wrote nothing.
        std::vector<GLfloat> out(16, -1.0f);
        glGetUniformfv(_program->getProgram(), location(name), out.data());
        out.resize(count);
        return out;
    }

    // Builds a 1x1 white texture from one 4-byte pixel. The caller owns the reference that comes
    // from new and must release it.
    static engine::Texture2D* makeTexture()
    {
        auto* texture = new engine::Texture2D();
        const uint32_t white = 0xFFFFFFFF;
        EXPECT_TRUE(texture->initWithData(&white, 4, engine::Texture2D::PixelFormat::RGBA8888, 1, 1, {1, 1}));
        return texture;
    }

    GLProgram* _program = nullptr;
};

TEST_F(GLProgramStateTest, InitRecordsUserUniformsButNotBuiltInsOrUnknownNames)
{
    // Taken as a baseline, so the checks measure only what the state adds: one reference while it
    // lives and none after its release.
    const unsigned int programRefs = _program->getReferenceCount();
    GLProgramState* state = ownState(_program);
    EXPECT_EQ(_program->getReferenceCount(), programRefs + 1);
    EXPECT_EQ(state->getGLProgram(), _program);
    for (const char* name : {"amount", "color", "u_int", "u_vec2", "u_vec4", "u_matrix", "u_floats", "u_texture",
                             "u_cube"}) {
        UniformValue* value = state->getUniformValue(name);
        ASSERT_NE(value, nullptr) << name;
        // Samplers and arrays also begin as plain values, before anything has been set on them.
        EXPECT_EQ(value->getType(), UniformValue::Type::VALUE) << name;
        // Compares pointers: the state's value refers to the program's own uniform record rather
        // than to a copy of it.
        EXPECT_EQ(value->getUniform(), _program->getUniform(name)) << name;
    }
    EXPECT_EQ(state->getUniformValue("EN_MVPMatrix"), nullptr);
    EXPECT_EQ(state->getUniformValue("missing"), nullptr);
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);
    state->release();
    EXPECT_EQ(_program->getReferenceCount(), programRefs);
}

TEST_F(GLProgramStateTest, SetUniformFloatTakesEffectAtTheNextApplyAndDraws)
{
    GLProgramState* state = ownState(_program);
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 2, GL_FLOAT, GL_FALSE, 0, kFullScreen);
    state->setUniformFloat("amount", 0.5f);
    state->setUniformVec3("color", engine::Vec3(1.0f, 0.4f, 0.0f));
    // Two sampler types may not share a texture unit when drawing.
    const GLuint noTexture = 0;
    // Both samplers start at unit 0, so moving the cube sampler to unit 1 is enough to keep the
    // draw call valid.
    state->setUniformTexture("u_cube", noTexture, 1);
    // Setting only stores the value in the state; GL still reports the zero it gave the uniform at
    // link time.
    EXPECT_EQ(floats("amount", 1), std::vector<GLfloat>{0.0f});

    // With a buffer bound, GL would take the kFullScreen pointer as an offset into that buffer
    // instead of as client memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    state->apply(engine::Mat4::IDENTITY);
    EXPECT_EQ(floats("amount", 1), std::vector<GLfloat>{0.5f});
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const uint32_t drawn = pixel(32, 32);
    // The shader outputs color * amount = (0.5, 0.2, 0). Red is 0.5 * 255 = 127.5, which may round
    // either way, hence the tolerance of 1; green is 0.2 * 255 = 51. Red sits in the top byte of
    // the pixel, followed by green and blue.
    EXPECT_NEAR(static_cast<int>(drawn >> 24), 128, 1);
    EXPECT_NEAR(static_cast<int>((drawn >> 16) & 0xFF), 51, 1);
    EXPECT_EQ((drawn >> 8) & 0xFF, 0u);
    state->release();
}

TEST_F(GLProgramStateTest, UnknownUniformNamesAreIgnoredSilently)
{
    GLProgram* plain = GLProgram::createWithByteArrays(kPlainVertex, kPlainFragment);
    ASSERT_NE(plain, nullptr);
    // ownState empties the pool that held plain, so from here the state's reference keeps the
    // program alive. The reads of plain below must therefore come before state->release().
    GLProgramState* state = ownState(plain);
    state->setUniformVec4("u_tint", engine::Vec4(0.25f, 0.5f, 0.75f, 1.0f));
    bqtest::CaptureStdout capture;
    state->setUniformFloat("amount", 0.5f);
    state->setUniformVec3("color", engine::Vec3(1, 1, 1));
    // An unknown name must not store the callback: if apply ran it, abort would end the whole test
    // process.
    state->setUniformCallback("nothing", [](GLProgram*, engine::Uniform*) { std::abort(); });
    state->apply(engine::Mat4::IDENTITY);
    // The capture spans the setters and apply, so a warning printed by either would fail here.
    EXPECT_EQ(capture.finish(), "");
    EXPECT_EQ(state->getUniformValue("amount"), nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLfloat tint[4] = {0, 0, 0, 0};
    glGetUniformfv(plain->getProgram(), glGetUniformLocation(plain->getProgram(), "u_tint"), tint);
    EXPECT_EQ(std::vector<GLfloat>(tint, tint + 4), (std::vector<GLfloat>{0.25f, 0.5f, 0.75f, 1.0f}));
    state->release();
}

TEST_F(GLProgramStateTest, EveryValueKindReachesGLOnApply)
{
    // Static storage lets the lambdas below use these arrays without capturing them.
    static const GLfloat threeFloats[] = {0.5f, 1.5f, 2.5f};
    static const engine::Vec2 twoVec2[] = {{1, 2}, {3, 4}};
    static const engine::Vec3 twoVec3[] = {{1, 2, 3}, {4, 5, 6}};
    static const engine::Vec4 twoVec4[] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    engine::Mat4 matrix;
    // Sixteen different values, so a misplaced or transposed element cannot go unnoticed.
    for (int i = 0; i < 16; ++i) matrix.m[i] = static_cast<float>(i);

    // One row per setter: the setter to call and the floats GL must then report. Reading the last
    // element of an array shows that the whole count was sent, not just the first element.
    struct Case {
        const char* name; // uniform read back (the second element for the arrays of vectors)
        std::function<void(GLProgramState*)> set;
        std::vector<GLfloat> expected;
    };
    const std::vector<Case> cases = {
        {"amount", [](GLProgramState* s) { s->setUniformFloat("amount", 0.25f); }, {0.25f}},
        {"u_vec2", [](GLProgramState* s) { s->setUniformVec2("u_vec2", {7, 8}); }, {7, 8}},
        {"color", [](GLProgramState* s) { s->setUniformVec3("color", {1, 2, 3}); }, {1, 2, 3}},
        {"u_vec4", [](GLProgramState* s) { s->setUniformVec4("u_vec4", {4, 3, 2, 1}); }, {4, 3, 2, 1}},
        {"u_matrix", [&](GLProgramState* s) { s->setUniformMat4("u_matrix", matrix); },
         std::vector<GLfloat>(matrix.m, matrix.m + 16)},
        {"u_floats[2]", [](GLProgramState* s) { s->setUniformFloatv("u_floats", threeFloats, 3); }, {2.5f}},
        {"u_vec2s[1]", [](GLProgramState* s) { s->setUniformVec2v("u_vec2s", twoVec2, 2); }, {3, 4}},
        {"u_vec3s[1]", [](GLProgramState* s) { s->setUniformVec3v("u_vec3s", twoVec3, 2); }, {4, 5, 6}},
        {"u_vec4s[1]", [](GLProgramState* s) { s->setUniformVec4v("u_vec4s", twoVec4, 2); }, {5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each row means that apply has only that row's value set by the test.
        GLProgramState* state = ownState(_program);
        c.set(state);
        state->apply(engine::Mat4::IDENTITY);
        EXPECT_EQ(floats(c.name, c.expected.size()), c.expected);
        state->release();
    }

    // Kept out of the table because its readback and expected values are floats, while this one is
    // read as an integer.
    GLProgramState* state = ownState(_program);
    state->setUniformInt("u_int", 42);
    state->apply(engine::Mat4::IDENTITY);
    GLint intValue = 0;
    glGetUniformiv(_program->getProgram(), location("u_int"), &intValue);
    EXPECT_EQ(intValue, 42);
    state->release();
}

TEST_F(GLProgramStateTest, TextureValuesSetTheUnitAndBindTheTexture)
{
    engine::Texture2D* texture = makeTexture();
    GLuint cube = 0;
    // Only reserves a name. It becomes a cube map when first bound to that target, which apply
    // does here.
    glGenTextures(1, &cube);
    GLProgramState* state = ownState(_program);
    state->setUniformTexture("u_texture", texture, 2);
    state->setUniformTexture("u_cube", cube, 3);
    state->apply(engine::Mat4::IDENTITY);

    // A sampler uniform holds a texture unit number, not a texture name; -1 is no valid unit, so a
    // failed query would show.
    GLint unit = -1;
    glGetUniformiv(_program->getProgram(), location("u_texture"), &unit);
    EXPECT_EQ(unit, 2);
    glGetUniformiv(_program->getProgram(), location("u_cube"), &unit);
    EXPECT_EQ(unit, 3);
    GLint bound = 0;
    // Texture bindings are kept per unit, so the unit must be made active before its binding can
    // be queried.
    glActiveTexture(GL_TEXTURE2);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture->getName());
    glActiveTexture(GL_TEXTURE3);
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), cube);
    state->release();
    glDeleteTextures(1, &cube);
    texture->release();
}

TEST_F(GLProgramStateTest, TextureValuesHoldOneReferenceEachUntilReplacedOrDestroyed)
{
    engine::Texture2D* texture = makeTexture();
    GLProgramState* state = ownState(_program);
    state->setUniformTexture("u_texture", texture, 1);
    // One reference is the test's own, from makeTexture, and one is the state's.
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    {
        // Copying a texture value takes another reference, and the end of the block gives it back.
        UniformValue copy = *state->getUniformValue("u_texture");
        EXPECT_EQ(texture->getReferenceCount(), 3u);
    }
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    // Replacing a texture with itself must balance: one reference gained, one lost, still 2 in
    // total.
    state->setUniformTexture("u_texture", texture, 1);
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    // Storing another kind of value under the same name must drop the texture held by the old one.
    state->setUniformInt("u_texture", 0);
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    state->setUniformTexture("u_texture", texture, 1);
    state->release();
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    texture->release();
}

TEST_F(GLProgramStateTest, CallbackValuesRunOnApplyAndAreFreedExactlyOnce)
{
    // Each live copy of the callback holds one copy of token, so use_count() is the number of such
    // copies plus the test's own.
    auto token = std::make_shared<int>(0);
    int calls = 0;
    GLProgram* seenProgram = nullptr;
    std::string seenName;
    GLProgramState* state = ownState(_program);
    state->setUniformCallback("amount", [token, &calls, &seenProgram, &seenName](GLProgram* p, engine::Uniform* u) {
        ++calls;
        seenProgram = p;
        seenName = u->name;
    });
    EXPECT_EQ(token.use_count(), 2);
    EXPECT_EQ(state->getUniformValue("amount")->getType(), UniformValue::Type::CALLBACK_FN);

    state->apply(engine::Mat4::IDENTITY);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenProgram, _program);
    EXPECT_EQ(seenName, "amount");

    {
        // A copy owns its own callback: both can be destroyed.
        UniformValue copy = *state->getUniformValue("amount");
        UniformValue assigned;
        assigned = copy;
        // Four owners: the test, the state's value, copy and assigned.
        EXPECT_EQ(token.use_count(), 4);
        assigned.apply();
        EXPECT_EQ(calls, 2);
    }
    EXPECT_EQ(token.use_count(), 2);

    // Replaced by a plain value, the callback goes at once.
    state->setUniformFloat("amount", 1.0f);
    EXPECT_EQ(token.use_count(), 1);
    state->setUniformCallback("color", [token](GLProgram*, engine::Uniform*) {});
    EXPECT_EQ(token.use_count(), 2);
    state->release();
    EXPECT_EQ(token.use_count(), 1);
}

TEST_F(GLProgramStateTest, AttributeValuesEnableTheirArraysAndSetTheirPointers)
{
    auto token = std::make_shared<int>(0);
    GLProgramState* state = ownState(_program);
    // The program has no such attribute, so the call leaves no trace in the flags.
    state->setVertexAttribPointer("a_missing", 2, GL_FLOAT, GL_FALSE, 0, kFullScreen);
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);
    // Switched off first, so that finding the array enabled later can only be the work of apply.
    glDisableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);

    // Two floats take 8 bytes, so this stride describes the same packed data as 0 would, but can
    // be told apart when read back.
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 2, GL_FLOAT, GL_FALSE, 8, kFullScreen);
    // The flags hold one bit per attribute, at the position of its index.
    EXPECT_EQ(state->getVertexAttribsFlags(), 1u << GLProgram::VERTEX_ATTRIB_POSITION);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    state->apply(engine::Mat4::IDENTITY);
    GLint enabled = 0, size = 0, stride = 0;
    glGetVertexAttribiv(GLProgram::VERTEX_ATTRIB_POSITION, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    glGetVertexAttribiv(GLProgram::VERTEX_ATTRIB_POSITION, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    glGetVertexAttribiv(GLProgram::VERTEX_ATTRIB_POSITION, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(stride, 8);

    int calls = 0;
    // Replaces the pointer stored for the same attribute; the next applyAttributes then calls this
    // instead.
    state->setVertexAttribCallback(GLProgram::ATTRIBUTE_NAME_POSITION, [token, &calls](engine::VertexAttrib* a) {
        EXPECT_EQ(a->name, "a_position");
        ++calls;
    });
    state->applyAttributes(false);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(token.use_count(), 2);
    state->release();
    EXPECT_EQ(token.use_count(), 1);
}

TEST_F(GLProgramStateTest, SharedStatesComeFromTheCacheOnePerProgram)
{
    GLProgramState* shared = GLProgramState::getOrCreateWithGLProgram(_program);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgram(_program), shared);
    // The single reference is the cache's. Callers get a borrowed pointer and must retain it to
    // keep it beyond the cache.
    EXPECT_EQ(shared->getReferenceCount(), 1u);

    // A node keeps its own reference; the cache lets go of its one.
    shared->retain();
    GLProgramStateCache::getInstance()->removeAllGLProgramState();
    EXPECT_EQ(shared->getReferenceCount(), 1u);
    GLProgramState* second = GLProgramState::getOrCreateWithGLProgram(_program);
    // The old state is still retained here, so its address cannot be reused and comparing the
    // pointers is meaningful.
    EXPECT_NE(second, shared);
    shared->release();

    second->retain();
    GLProgramStateCache::destroyInstance();
    EXPECT_EQ(second->getReferenceCount(), 1u);
    // Asking after destroyInstance builds a new cache, which knows nothing of second.
    GLProgramState* third = GLProgramState::getOrCreateWithGLProgram(_program);
    EXPECT_NE(third, second);
    second->release();
}

TEST_F(GLProgramStateTest, ProgramNamesSwapToTheSeparateAlphaVariantsOnlyForTexturesWithAlpha)
{
    engine::Texture2D* plain = makeTexture();
    engine::Texture2D* withAlpha = makeTexture();
    engine::Texture2D* alpha = makeTexture();
    withAlpha->setAlphaTexture(alpha);
    GLProgramCache* programs = GLProgramCache::getInstance();

    // An unknown name gives null both with and without a texture.
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("noSuchProgram"), nullptr);
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("noSuchProgram", withAlpha), nullptr);

    struct Case {
        const char* requested;
        engine::Texture2D* texture;
        const char* expected;
    };
    // A swap needs both a texture with an alpha texture and a name that has a variant.
    // ShaderPositionColor has none and stays as it is, as do names asked for with a plain or null
    // texture.
    const Case cases[] = {
        {"ShaderPositionTextureColor", withAlpha, "#ShaderETC1ASPositionTextureColor"},
        {"ShaderPositionTextureColor_noMVP", withAlpha, "#ShaderETC1ASPositionTextureColor_noMVP"},
        {"ShaderUIGrayScale", withAlpha, "#ShaderETC1ASPositionTextureGray_noMVP"},
        {"ShaderPositionTextureColor_noMVP", plain, "ShaderPositionTextureColor_noMVP"},
        {"ShaderPositionTextureColor_noMVP", nullptr, "ShaderPositionTextureColor_noMVP"},
        {"ShaderPositionColor", withAlpha, "ShaderPositionColor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.requested << " -> " << c.expected);
        GLProgram* expectedProgram = programs->getGLProgram(c.expected);
        ASSERT_NE(expectedProgram, nullptr);
        GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(c.requested, c.texture);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->getGLProgram(), expectedProgram);
        EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName(c.requested, c.texture), state);
        // Lookup by name and lookup by program share one cache entry, so both lead to the same
        // state.
        EXPECT_EQ(state, GLProgramState::getOrCreateWithGLProgram(expectedProgram));
    }
    withAlpha->release();
    alpha->release();
    plain->release();
}

} // namespace
