/*
 * Checks GLProgramCache from key lookup to drawn pixels. A lookup builds a built-in or registered
 * program on first use and hands back the same object afterwards. The light limits held by
 * Configuration become #define lines in front of the lit sources, and a reload after a change
 * swaps the GL program inside the existing GLProgram. Ownership is followed through reference
 * counts, with the autorelease pool holding programs a test creates itself. Drawing tests load the
 * Director's matrices, make the program current, set its uniforms and then draw. The cache is a
 * singleton, so teardown destroys it and each test starts empty.
 */
#include "engine/renderer/GLProgramCache.h"
#include "tests/support/ConfigurationTestAccess.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/Mat4.h"
#include "engine/renderer/BuiltinShaders.h"
#include "engine/renderer/GLProgram.h"
#include "tests/support/GLTest.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace engine {

// How many programs the cache has built or been given.
class GLProgramCacheTestAccess {
public:
    // Counts map entries rather than live programs, so a key stored with null is included.
    static size_t storedCount(const GLProgramCache& cache) { return cache._programs.size(); }
};

} // namespace engine

using engine::Director;
using engine::GLProgram;
using engine::GLProgramCache;
using engine::Mat4;
using engine::MatrixStackType;

namespace {

// Both line breaks belong to the marker, so the text behind it starts at the first byte of the
// defines or of the program's own source.
const char* const kPrologueEnd = "//EN INCLUDES END\n\n";
// Compared byte for byte with the cache's output, so the spaces before each line break and the
// blank lines matter. The three counts are 1 because that is the limit in force when a test has
// not changed it.
const char* const kLightDefines =
    "\n#define MAX_DIRECTIONAL_LIGHT_NUM 1 \n\n#define MAX_POINT_LIGHT_NUM 1 \n\n#define MAX_SPOT_LIGHT_NUM 1 \n";

class GLProgramCacheTest : public bqtest::GLTest {
protected:
    void TearDown() override
    {
        // Programs must go while their GL context still exists.
        GLProgramCache::destroyInstance();
        // Programs made with createWithByteArrays() are still held by the pool after the cache
        // lets go. Clearing it now drops those last references before the base class tears GL
        // down.
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        bqtest::GLTest::TearDown();
    }

    // The part of a source after the header and the built-in declarations.
    static std::string afterPrologue(const std::string& source)
    {
        const size_t at = source.find(kPrologueEnd);
        // Without the marker, npos plus its 19 characters would wrap to offset 18 and yield a
        // piece of the source; the fixed text makes the comparison fail legibly instead.
        return at == std::string::npos ? "<no prologue>" : source.substr(at + std::string(kPrologueEnd).size());
    }

    // Projection mapping pixels to clip space, identity model-view.
    static void loadPixelProjection()
    {
        Mat4 projection;
        // Maps x from 0..kWidth and y from 0..kHeight onto -1..1, so x = kWidth / 2 lands at clip
        // 0.
        Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1, 1, &projection);
        // The Director holds the matrices and setUniformsForBuiltins() passes them on to the
        // program, so they have to be loaded before that call.
        Director::getInstance()->loadMatrix(MatrixStackType::PROJECTION, projection);
        Director::getInstance()->loadMatrix(MatrixStackType::MODELVIEW, Mat4::IDENTITY);
    }

    // Draws the rectangle (in pixels) with texture coordinates 0..1 and one vertex colour.
    static void drawRect(float x0, float y0, float x1, float y1, const uint8_t (&color)[4])
    {
        // Strip order: bottom-left, bottom-right, top-left, top-right. The texture coordinates
        // follow the same order, which puts texel row 0 at the bottom.
        const GLfloat positions[] = {x0, y0, x1, y0, x0, y1, x1, y1};
        const GLfloat texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
        std::vector<uint8_t> colors;
        for (int i = 0; i < 4; ++i) colors.insert(colors.end(), color, color + 4);
        // All three arrays are client memory, hence buffer 0. Being locals is enough for them,
        // because glDrawArrays reads them before the function returns.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors.data());
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    static void clear()
    {
        // With blending off a pixel holds exactly what the shader wrote, alpha included; an
        // untouched one stays at four zeros.
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

// Each channel within a rounding step or two of the expectation.
::testing::AssertionResult closeTo(uint32_t actual, uint32_t expected)
{
    // Channels are compared one at a time because a difference in the packed value would weigh
    // them unequally. The conversion to int lets a - e go negative: 126 against 128 passes, 125
    // fails.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > 2) {
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " instead of 0x" << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(GLProgramCacheTest, EveryBuiltinProgramLinksWithItsAttributes)
{
    // Each row pairs a key with attribute names the linked program must report. Names are
    // case-sensitive: the a_texcoord of ShaderPositionLengthTextureColor differs from the
    // a_texCoord in the table of locations, so it only has to exist.
    const struct {
        const char* key;
        std::vector<const char*> attributes;
    } programs[] = {
        {"ShaderPositionTextureColor", {"a_position", "a_texCoord", "a_color"}},
        {"ShaderPositionTextureColor_noMVP", {"a_position", "a_texCoord", "a_color"}},
        {"ShaderPositionTextureColorAlphaTest", {"a_position", "a_texCoord", "a_color"}},
        {"ShaderPositionTextureColorAlphaTest_NoMV", {"a_position", "a_texCoord", "a_color"}},
        {"ShaderPositionColor", {"a_position", "a_color"}},
        {"ShaderPositionColorTexAsPointsize", {"a_position", "a_color", "a_texCoord"}},
        {"ShaderPositionColor_noMVP", {"a_position", "a_color"}},
        {"ShaderPositionTexture", {"a_position", "a_texCoord"}},
        {"ShaderPositionTexture_uColor", {"a_position", "a_texCoord"}},
        {"ShaderPositionTextureA8Color", {"a_position", "a_texCoord", "a_color"}},
        {"ShaderPosition_uColor", {"a_position"}},
        {"ShaderPositionLengthTextureColor", {"a_position", "a_texcoord", "a_color"}},
        {"ShaderLabelDFNormal", {"a_position", "a_texCoord", "a_color"}},
        {"ShaderLabelDFGlow", {"a_position", "a_texCoord", "a_color"}},
        {"ShaderUIGrayScale", {"a_position", "a_texCoord", "a_color"}},
        {"ShaderLabelNormal", {"a_position", "a_texCoord", "a_color"}},
        {"ShaderLabelOutline", {"a_position", "a_texCoord", "a_color"}},
        {"Shader3DPosition", {"a_position"}},
        {"Shader3DPositionTexture", {"a_position", "a_texCoord"}},
        {"Shader3DSkinPositionTexture", {"a_position", "a_blendWeight", "a_blendIndex", "a_texCoord"}},
        {"Shader3DPositionNormal", {"a_position", "a_normal"}},
        {"Shader3DPositionNormalTexture", {"a_position", "a_texCoord", "a_normal"}},
        {"Shader3DSkinPositionNormalTexture",
         {"a_position", "a_blendWeight", "a_blendIndex", "a_texCoord", "a_normal"}},
        {"Shader3DPositionBumpedNormalTexture", {"a_position", "a_texCoord", "a_normal", "a_tangent", "a_binormal"}},
        {"Shader3DSkinPositionBumpedNormalTexture",
         {"a_position", "a_blendWeight", "a_blendIndex", "a_texCoord", "a_normal", "a_tangent", "a_binormal"}},
        {"Shader3DParticleTexture", {"a_position", "a_color", "a_texCoord"}},
        {"Shader3DParticleColor", {"a_position", "a_color"}},
        {"Shader3DSkybox", {"a_position"}},
        {"Shader3DTerrain", {"a_position", "a_texCoord", "a_normal"}},
        {"ShaderCameraClear", {"a_position", "a_color"}},
        {"#ShaderETC1ASPositionTextureColor", {"a_position", "a_texCoord", "a_color"}},
        {"#ShaderETC1ASPositionTextureColor_noMVP", {"a_position", "a_texCoord", "a_color"}},
        {"#ShaderETC1ASPositionTextureGray", {"a_position", "a_texCoord", "a_color"}},
        {"#ShaderETC1ASPositionTextureGray_noMVP", {"a_position", "a_texCoord", "a_color"}},
        {"ShaderLayerRadialGradient", {"a_position"}},
    };
    // These names must have the same location in each program that uses them, because drawRect()
    // feeds its arrays by fixed index whatever program is current. Attributes without a row here
    // only have to exist.
    const struct {
        const char* name;
        GLint location;
    } fixed[] = {{"a_position", 0}, {"a_color", 1}, {"a_texCoord", 2}, {"a_normal", 6}};

    ASSERT_EQ(sizeof(programs) / sizeof(programs[0]), 35u);
    GLProgramCache* cache = GLProgramCache::getInstance();
    ASSERT_NE(cache, nullptr);
    for (const auto& entry : programs) {
        SCOPED_TRACE(entry.key);
        GLProgram* program = cache->getGLProgram(entry.key);
        ASSERT_NE(program, nullptr);
        EXPECT_NE(program->getProgram(), 0u);
        GLint linked = GL_FALSE;
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        for (const char* name : entry.attributes) {
            engine::VertexAttrib* attribute = program->getVertexAttrib(name);
            ASSERT_NE(attribute, nullptr) << name;
            for (const auto& f : fixed) {
                // Wrapping one side in std::string compares the characters; two bare pointers
                // would compare addresses.
                if (std::string(f.name) == name) {
                    EXPECT_EQ(static_cast<GLint>(attribute->index), f.location) << name;
                }
            }
        }
        EXPECT_EQ(cache->getGLProgram(std::string(entry.key) + " "), nullptr);
    }
    EXPECT_EQ(cache->getGLProgram(""), nullptr);
}

TEST_F(GLProgramCacheTest, BuiltinsUseTheBuiltinUniformsTheirSourcesName)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    const struct {
        const char* key;
        int slot;
    } uses[] = {
        {"ShaderPositionTextureColor", GLProgram::UNIFORM_MVP_MATRIX},
        {"ShaderPositionTextureColor_noMVP", GLProgram::UNIFORM_P_MATRIX},
        {"Shader3DPositionNormal", GLProgram::UNIFORM_MV_MATRIX},
        {"Shader3DPositionNormal", GLProgram::UNIFORM_NORMAL_MATRIX},
        {"#ShaderETC1ASPositionTextureColor", GLProgram::UNIFORM_SAMPLER1},
    };
    for (const auto& use : uses) {
        GLProgram* program = cache->getGLProgram(use.key);
        ASSERT_NE(program, nullptr) << use.key;
        // GL reports -1 for a uniform the linked program does not use, so anything else shows that
        // the program recorded the slot.
        EXPECT_NE(program->getBuiltinUniformLocation(use.slot), -1) << use.key << " slot " << use.slot;
    }
    // This variant transforms by the projection alone, so the combined matrix must be absent.
    EXPECT_EQ(cache->getGLProgram("ShaderPositionTextureColor_noMVP")
                  ->getBuiltinUniformLocation(GLProgram::UNIFORM_MVP_MATRIX),
              -1);
}

TEST_F(GLProgramCacheTest, PositionUColorHasItsPositionAtZero)
{
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram("ShaderPosition_uColor");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(glGetAttribLocation(program->getProgram(), "a_position"), 0);
    EXPECT_NE(program->getUniform("u_color"), nullptr);
    EXPECT_NE(program->getUniform("u_pointSize"), nullptr);
}

TEST_F(GLProgramCacheTest, LightDefinesLeadTheLitSources)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    EXPECT_EQ(cache->getShaderMacrosForLight(), kLightDefines);

    const struct {
        const char* key;
        std::string prefix;
    } cases[] = {
        {"Shader3DPositionNormal", kLightDefines},
        {"Shader3DSkinPositionNormalTexture", kLightDefines},
        {"Shader3DPositionBumpedNormalTexture", std::string(kLightDefines) + "\n#define USE_NORMAL_MAPPING 1 \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const GLuint name = cache->getGLProgram(c.key)->getProgram();
        // The prefix has to stand in front of both stages, as each is compiled on its own and
        // cannot see the other's defines.
        for (GLenum stage : {GLenum(GL_VERTEX_SHADER), GLenum(GL_FRAGMENT_SHADER)}) {
            const std::string body = afterPrologue(bqtest::attachedSource(name, stage));
            EXPECT_EQ(body.compare(0, c.prefix.size(), c.prefix), 0) << body.substr(0, 200);
        }
    }
    // Unlit programs get nothing in front of their source.
    const std::string plain =
        afterPrologue(bqtest::attachedSource(cache->getGLProgram("ShaderPositionColor")->getProgram(), GL_VERTEX_SHADER));
    EXPECT_EQ(plain, engine::shaders::POSITION_COLOR_VERT);
}

TEST_F(GLProgramCacheTest, ReloadRebuildsTheLitProgramsInPlace)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* lit = cache->getGLProgram("Shader3DPositionNormalTexture");
    ASSERT_NE(lit, nullptr);
    ASSERT_EQ(lit->getUniform("u_PointLightSourceColor")->size, 1);
    const GLuint oldName = lit->getProgram();
    const GLuint unlitName = cache->getGLProgram("ShaderPositionTextureColor")->getProgram();

    // Directional, point and spot in that order: one grows to 2, one to 3 and one disappears.
    engine::ConfigurationTestAccess::setLightLimits(engine::Configuration::getInstance(), 2, 3, 0);
    cache->reloadDefaultGLProgramsRelativeToLights();

    // The object stays and only its GL program changes, so a pointer taken before the reload
    // remains usable.
    EXPECT_EQ(cache->getGLProgram("Shader3DPositionNormalTexture"), lit);
    EXPECT_NE(lit->getProgram(), 0u);
    EXPECT_NE(lit->getProgram(), oldName);
    ASSERT_NE(lit->getUniform("u_DirLightSourceColor"), nullptr);
    // size is the array length GL reports, which follows the define: 2 directional and 3 point
    // lights.
    EXPECT_EQ(lit->getUniform("u_DirLightSourceColor")->size, 2);
    EXPECT_EQ(lit->getUniform("u_PointLightSourceColor")->size, 3);
    // Records of uniforms that went away stay (holders may point at them), but GL no longer has them.
    EXPECT_EQ(lit->getUniformLocation("u_SpotLightSourceColor"), -1);
    // An unlit program does not depend on the limits and must not be rebuilt.
    EXPECT_EQ(cache->getGLProgram("ShaderPositionTextureColor")->getProgram(), unlitName);
    for (const char* key : {"Shader3DPositionNormal", "Shader3DSkinPositionNormalTexture",
                            "Shader3DPositionBumpedNormalTexture", "Shader3DSkinPositionBumpedNormalTexture"}) {
        // None of these four was looked up before, so they are first built here, with the limits
        // 2, 3 and 0.
        ASSERT_NE(cache->getGLProgram(key), nullptr) << key;
        EXPECT_NE(cache->getGLProgram(key)->getProgram(), 0u) << key;
    }
    // Deleted last, because a freed name could be given out again and spoil the comparison with
    // the new one.
    glDeleteProgram(oldName);
}

TEST_F(GLProgramCacheTest, LitProgramsLinkWithoutAnyLight)
{
    engine::ConfigurationTestAccess::setLightLimits(engine::Configuration::getInstance(), 0, 0, 0);
    GLProgramCache* cache = GLProgramCache::getInstance();
    for (const char* key : {"Shader3DPositionNormal", "Shader3DPositionNormalTexture",
                            "Shader3DSkinPositionNormalTexture", "Shader3DPositionBumpedNormalTexture",
                            "Shader3DSkinPositionBumpedNormalTexture"}) {
        GLProgram* program = cache->getGLProgram(key);
        ASSERT_NE(program, nullptr) << key;
        EXPECT_NE(program->getProgram(), 0u) << key;
        // The record itself is null here, unlike after a reload, because no earlier build had this
        // uniform. GLSL has no zero-length arrays, so the declaration has to vanish along with the
        // count.
        EXPECT_EQ(program->getUniform("u_DirLightSourceColor"), nullptr) << key;
    }
}

TEST_F(GLProgramCacheTest, ConfigFileLoadedEventReloadsTheLitPrograms)
{
    engine::EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    ASSERT_NE(dispatcher, nullptr);
    // Enabled as if a GL view were attached.
    dispatcher->setEnabled(true);
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* lit = cache->getGLProgram("Shader3DPositionNormal");
    ASSERT_NE(lit, nullptr);
    const GLuint oldName = lit->getProgram();

    engine::ConfigurationTestAccess::setLightLimits(engine::Configuration::getInstance(), 3, 1, 1);
    // Takes the place of a direct reload call; the same object with a new GL name and 3
    // directional lights is the proof that it arrived.
    dispatcher->dispatchCustomEvent("config_file_loaded");

    EXPECT_EQ(cache->getGLProgram("Shader3DPositionNormal"), lit);
    EXPECT_NE(lit->getProgram(), oldName);
    ASSERT_NE(lit->getUniform("u_DirLightSourceColor"), nullptr);
    EXPECT_EQ(lit->getUniform("u_DirLightSourceColor")->size, 3);
    const std::string body = afterPrologue(bqtest::attachedSource(lit->getProgram(), GL_VERTEX_SHADER));
    // rfind() with position 0 can only match at the very start, which makes this a prefix test.
    EXPECT_EQ(body.rfind("\n#define MAX_DIRECTIONAL_LIGHT_NUM 3 \n", 0), 0u) << body.substr(0, 120);

    // A destroyed cache leaves a listener behind that must do nothing.
    GLProgramCache::destroyInstance();
    dispatcher->dispatchCustomEvent("config_file_loaded");
    glDeleteProgram(oldName);
}

TEST_F(GLProgramCacheTest, AddingReplacesAndReleasesTheStoredProgram)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* builtin = cache->getGLProgram("ShaderPositionTexture");
    ASSERT_NE(builtin, nullptr);
    // The extra reference keeps the built-in alive once it is replaced, so its count can still be
    // read. The 2 is one for the cache and one for the test.
    builtin->retain();
    ASSERT_EQ(builtin->getReferenceCount(), 2u);

    // Starts with one reference, held by the pool; storing it adds the cache's, which gives the 2
    // below.
    GLProgram* replacement = GLProgram::createWithByteArrays(engine::shaders::POSITION_TEXTURE_VERT,
                                                             engine::shaders::POSITION_TEXTURE_FRAG);
    ASSERT_NE(replacement, nullptr);
    cache->addGLProgram(replacement, "ShaderPositionTexture");
    EXPECT_EQ(cache->getGLProgram("ShaderPositionTexture"), replacement);
    EXPECT_EQ(builtin->getReferenceCount(), 1u);
    EXPECT_EQ(replacement->getReferenceCount(), 2u);

    // Storing the same program under its own key must change nothing: a release without a matching
    // retain would leave 1.
    cache->addGLProgram(replacement, "ShaderPositionTexture");
    EXPECT_EQ(replacement->getReferenceCount(), 2u);

    // Under a new key the program gains one owner; null under an absent key stores nothing.
    cache->addGLProgram(replacement, "gameEffect");
    EXPECT_EQ(cache->getGLProgram("gameEffect"), replacement);
    EXPECT_EQ(replacement->getReferenceCount(), 3u);
    cache->addGLProgram(nullptr, "absent");
    EXPECT_EQ(cache->getGLProgram("absent"), nullptr);

    // Null over a stored program releases it and leaves the key answering null.
    cache->addGLProgram(nullptr, "gameEffect");
    EXPECT_EQ(cache->getGLProgram("gameEffect"), nullptr);
    EXPECT_EQ(replacement->getReferenceCount(), 2u);
    builtin->release();
}

TEST_F(GLProgramCacheTest, BuiltinsAreBuiltOnTheirFirstLookupOnly)
{
    using engine::GLProgramCacheTestAccess;
    GLProgramCache* cache = GLProgramCache::getInstance();
    EXPECT_EQ(GLProgramCacheTestAccess::storedCount(*cache), 0u);

    GLProgram* program = cache->getGLProgram("ShaderPositionColor");
    ASSERT_NE(program, nullptr);
    EXPECT_NE(program->getProgram(), 0u);
    EXPECT_EQ(cache->getGLProgram("ShaderPositionColor"), program);
    EXPECT_EQ(cache->getGLProgram("ShaderPositionColor "), nullptr);
    EXPECT_EQ(GLProgramCacheTestAccess::storedCount(*cache), 1u);

    // Light limits that change before a lit program's first lookup are the ones it is built with; a reload
    // builds nothing that was not looked up.
    engine::ConfigurationTestAccess::setLightLimits(engine::Configuration::getInstance(), 2, 0, 0);
    cache->reloadDefaultGLProgramsRelativeToLights();
    // Still 1: the reload built no lit program, as none had been looked up yet.
    EXPECT_EQ(GLProgramCacheTestAccess::storedCount(*cache), 1u);
    GLProgram* lit = cache->getGLProgram("Shader3DPositionNormal");
    ASSERT_NE(lit, nullptr);
    ASSERT_NE(lit->getUniform("u_DirLightSourceColor"), nullptr);
    EXPECT_EQ(lit->getUniform("u_DirLightSourceColor")->size, 2);

    // Replacing a built-in that was never looked up stores the replacement, or null, and builds nothing.
    GLProgram* replacement = GLProgram::createWithByteArrays(engine::shaders::POSITION_TEXTURE_VERT,
                                                             engine::shaders::POSITION_TEXTURE_FRAG);
    ASSERT_NE(replacement, nullptr);
    cache->addGLProgram(replacement, "ShaderPositionTexture");
    EXPECT_EQ(cache->getGLProgram("ShaderPositionTexture"), replacement);
    EXPECT_EQ(replacement->getReferenceCount(), 2u);
    // A stored null counts as an entry and blocks the built-in: the lookup answers null and does
    // not fall back to building it.
    cache->addGLProgram(nullptr, "ShaderUIGrayScale");
    EXPECT_EQ(cache->getGLProgram("ShaderUIGrayScale"), nullptr);
    // ShaderPositionColor, Shader3DPositionNormal, the replacement and the null entry make 4.
    EXPECT_EQ(GLProgramCacheTestAccess::storedCount(*cache), 4u);
}

TEST_F(GLProgramCacheTest, ProgramsFromSourcesAreBuiltOnTheirFirstLookup)
{
    using engine::GLProgramCacheTestAccess;
    GLProgramCache* cache = GLProgramCache::getInstance();
    // Registration alone compiles nothing, so errors in the sources surface at the first lookup.
    cache->addGLProgramFromSources("gameEffect", engine::shaders::POSITION_TEXTURE_VERT,
                                   engine::shaders::POSITION_TEXTURE_U_COLOR_FRAG);
    EXPECT_EQ(GLProgramCacheTestAccess::storedCount(*cache), 0u) << "nothing is compiled at registration";
    GLProgram* program = cache->getGLProgram("gameEffect");
    ASSERT_NE(program, nullptr);
    EXPECT_NE(program->getProgram(), 0u);
    EXPECT_NE(program->getUniform("u_color"), nullptr) << "its uniforms are known";
    EXPECT_EQ(cache->getGLProgram("gameEffect"), program);
    // Removes whatever the pool still holds, so that the remaining count is the cache's alone.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(program->getReferenceCount(), 1u) << "the cache owns it";

    // Registering again releases the built one; the next lookup builds anew.
    program->retain();
    // The test's own reference, taken just above, keeps the old object alive. That makes the count
    // readable after the cache releases its share, 2 down to 1, and stops the rebuilt program from
    // landing at the same address.
    cache->addGLProgramFromSources("gameEffect", engine::shaders::POSITION_TEXTURE_VERT,
                                   engine::shaders::POSITION_TEXTURE_U_COLOR_FRAG);
    EXPECT_EQ(program->getReferenceCount(), 1u);
    GLProgram* rebuilt = cache->getGLProgram("gameEffect");
    EXPECT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt, program);
    program->release();

    // A stored program replaces one not built yet; sources that do not build leave the key answering null.
    cache->addGLProgramFromSources("gameEffect", "not a shader", "not a shader");
    GLProgram* replacement = GLProgram::createWithByteArrays(engine::shaders::POSITION_TEXTURE_VERT,
                                                             engine::shaders::POSITION_TEXTURE_FRAG);
    ASSERT_NE(replacement, nullptr);
    // The pending sources would fail to build, so getting the replacement back shows that they are
    // dropped, not compiled.
    cache->addGLProgram(replacement, "gameEffect");
    EXPECT_EQ(cache->getGLProgram("gameEffect"), replacement);
    cache->addGLProgramFromSources("brokenEffect", "not a shader", "not a shader");
    EXPECT_EQ(cache->getGLProgram("brokenEffect"), nullptr);
    EXPECT_EQ(cache->getGLProgram("brokenEffect"), nullptr) << "and is not tried again";
}

TEST_F(GLProgramCacheTest, DestroyInstanceReleasesEveryProgram)
{
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram("ShaderPositionColor");
    ASSERT_NE(program, nullptr);
    program->retain();
    ASSERT_EQ(program->getReferenceCount(), 2u);
    GLProgramCache::destroyInstance();
    EXPECT_EQ(program->getReferenceCount(), 1u);
    program->release();
    // A new cache is built afresh.
    EXPECT_NE(GLProgramCache::getInstance()->getGLProgram("ShaderPositionColor"), nullptr);
}

TEST_F(GLProgramCacheTest, PositionColorDrawsThroughTheDirectorsMatrices)
{
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram("ShaderPositionColor");
    ASSERT_NE(program, nullptr);
    loadPixelProjection();
    // Shifted right by half the width: the rectangle drawn at the left lands on the right half.
    Mat4 shift;
    Mat4::createTranslation(kWidth / 2.0f, 0, 0, &shift);
    Director::getInstance()->loadMatrix(MatrixStackType::MODELVIEW, shift);

    clear();
    // glUniform calls act on the current program, so use() comes before any uniform is set,
    // built-in ones included.
    program->use();
    program->setUniformsForBuiltins();
    drawRect(0, 0, kWidth / 2.0f, kHeight, {255, 128, 0, 255});

    EXPECT_TRUE(closeTo(pixel(48, 32), bqtest::rgba(255, 128, 0, 255)));
    EXPECT_EQ(pixel(16, 32), bqtest::rgba(0, 0, 0, 0));
}

TEST_F(GLProgramCacheTest, TexturedProgramsDrawTheirTexels)
{
    // 2x2, bottom row first: red, green / blue, translucent white; nearest filtering.
    const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 64};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // The default minifying filter needs mipmaps, and without them the texture would be
    // incomplete. Nearest also gives each quadrant one pure texel instead of a blend.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    const uint32_t none = bqtest::rgba(0, 0, 0, 0);
    const struct {
        const char* key;
        // Multiplies the texel where the shader reads it. With {255, 128, 0, 255} green keeps 128
        // of 255 and blue drops to 0; with alpha 128 the white texel's alpha 64 becomes 64 * 128 /
        // 255, about 32. The zeros given to ShaderPositionTexture and its u_color variant would
        // turn everything black if the colour were used.
        uint8_t vertexColor[4];
        // Sets what setUniformsForBuiltins() does not cover; null where there is nothing more. The
        // lambdas capture nothing, so they convert to plain function pointers.
        void (*setUniforms)(GLProgram*);
        // The greys come from weighing the channels differently: pure red gives 54, green 182 and
        // blue 18. In the alpha test the white texel's 64 / 255 is about 0.25, below the threshold
        // 0.5, so the pixel is discarded and keeps the clear colour.
        uint32_t expected[4]; // bottom-left, bottom-right, top-left, top-right
    } cases[] = {
        {"ShaderPositionTextureColor", {255, 255, 255, 255}, nullptr,
         {bqtest::rgba(255, 0, 0), bqtest::rgba(0, 255, 0), bqtest::rgba(0, 0, 255), bqtest::rgba(255, 255, 255, 64)}},
        {"ShaderPositionTextureColor", {255, 128, 0, 255}, nullptr,
         {bqtest::rgba(255, 0, 0), bqtest::rgba(0, 128, 0), bqtest::rgba(0, 0, 0), bqtest::rgba(255, 128, 0, 64)}},
        {"ShaderPositionTextureColor_noMVP", {255, 255, 255, 128}, nullptr,
         {bqtest::rgba(255, 0, 0, 128), bqtest::rgba(0, 255, 0, 128), bqtest::rgba(0, 0, 255, 128),
          bqtest::rgba(255, 255, 255, 32)}},
        {"ShaderPositionTexture", {0, 0, 0, 0}, nullptr,
         {bqtest::rgba(255, 0, 0), bqtest::rgba(0, 255, 0), bqtest::rgba(0, 0, 255), bqtest::rgba(255, 255, 255, 64)}},
        {"ShaderPositionTexture_uColor", {0, 0, 0, 0},
         [](GLProgram* p) { p->setUniformLocationWith4f(p->getUniform("u_color")->location, 0.5f, 1, 1, 1); },
         {bqtest::rgba(128, 0, 0), bqtest::rgba(0, 255, 0), bqtest::rgba(0, 0, 255), bqtest::rgba(128, 255, 255, 64)}},
        {"ShaderUIGrayScale", {255, 255, 255, 255}, nullptr,
         {bqtest::rgba(54, 54, 54), bqtest::rgba(182, 182, 182), bqtest::rgba(18, 18, 18),
          bqtest::rgba(255, 255, 255, 64)}},
        {"ShaderPositionTextureColorAlphaTest", {255, 255, 255, 255},
         [](GLProgram* p) { p->setUniformLocationWith1f(p->getUniformLocation("EN_alpha_value"), 0.5f); },
         {bqtest::rgba(255, 0, 0), bqtest::rgba(0, 255, 0), bqtest::rgba(0, 0, 255), none}},
    };
    GLProgramCache* cache = GLProgramCache::getInstance();
    // One load serves all cases: with an identity model-view, programs using the projection alone
    // and those using the combined matrix put the rectangle in the same place.
    loadPixelProjection();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        GLProgram* program = cache->getGLProgram(c.key);
        ASSERT_NE(program, nullptr);
        clear();
        program->use();
        program->setUniformsForBuiltins();
        if (c.setUniforms != nullptr) c.setUniforms(program);
        drawRect(0, 0, kWidth, kHeight, c.vertexColor);
        EXPECT_TRUE(closeTo(pixel(16, 16), c.expected[0]));
        EXPECT_TRUE(closeTo(pixel(48, 16), c.expected[1]));
        EXPECT_TRUE(closeTo(pixel(16, 48), c.expected[2]));
        EXPECT_TRUE(closeTo(pixel(48, 48), c.expected[3]));
    }
    glDeleteTextures(1, &texture);
}

TEST_F(GLProgramCacheTest, LitProgramAddsLambertTermsToTheAmbientColour)
{
    struct Light {
        float dirColor[3];
        float dirDirection[3];
        float pointColor[3];
    };
    // A face at z = 0 facing +z, seen at (32, 32); the point light sits 10 above it with range 100.
    const struct {
        const char* what;
        // The direction is the way the light travels: (0, 0, -1) goes down onto a face whose
        // normal is +z and gives the full 1, while (0, 0, 1) gives a negative product that has to
        // be cut to 0.
        Light light;
        // Blue is the ambient part in each case, 0.25 * 255 = 63.75, rounded to 64. The point
        // light is 10 away, which times the inverse range 0.01 is 0.1; 1 - 0.1 * 0.1 = 0.99 of 255
        // gives 252.
        uint32_t expected;
    } cases[] = {
        {"directional light facing the surface", {{1, 0, 0}, {0, 0, -1}, {0, 0, 0}}, bqtest::rgba(255, 0, 64)},
        {"directional light from behind", {{1, 0, 0}, {0, 0, 1}, {0, 0, 0}}, bqtest::rgba(0, 0, 64)},
        {"point light above", {{0, 0, 0}, {0, 0, -1}, {0, 1, 0}}, bqtest::rgba(0, 252, 64)},
    };
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram("Shader3DPositionNormal");
    ASSERT_NE(program, nullptr);
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -100, 100, &projection);
    Director::getInstance()->loadMatrix(MatrixStackType::PROJECTION, projection);
    // An identity model-view keeps eye space and pixel space the same, so light positions can be
    // given in pixels.
    Director::getInstance()->loadMatrix(MatrixStackType::MODELVIEW, Mat4::IDENTITY);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        program->use();
        program->setUniformsForBuiltins();
        auto at = [program](const char* name) { return program->getUniformLocation(name); };
        program->setUniformLocationWith4f(at("u_color"), 1, 1, 1, 1);
        program->setUniformLocationWith3f(at("u_AmbientLightSourceColor"), 0, 0, 0.25f);
        program->setUniformLocationWith3fv(at("u_DirLightSourceColor"), c.light.dirColor, 1);
        program->setUniformLocationWith3fv(at("u_DirLightSourceDirection"), c.light.dirDirection, 1);
        program->setUniformLocationWith3fv(at("u_PointLightSourceColor"), c.light.pointColor, 1);
        // 32.5 is the centre of the sampled pixel (32, 32), so the light stands straight above it
        // and the angle term is 1.
        program->setUniformLocationWith3f(at("u_PointLightSourcePosition"), 32.5f, 32.5f, 10);
        program->setUniformLocationWith1f(at("u_PointLightSourceRangeInverse"), 0.01f);
        // The spot light is dark, but its vectors must still be well defined.
        program->setUniformLocationWith3f(at("u_SpotLightSourceColor"), 0, 0, 0);
        program->setUniformLocationWith3f(at("u_SpotLightSourcePosition"), 32, 32, 50);
        program->setUniformLocationWith3f(at("u_SpotLightSourceDirection"), 0, 0, -1);
        program->setUniformLocationWith1f(at("u_SpotLightSourceRangeInverse"), 0.01f);
        program->setUniformLocationWith1f(at("u_SpotLightSourceInnerAngleCos"), 0.9f);
        program->setUniformLocationWith1f(at("u_SpotLightSourceOuterAngleCos"), 0.5f);
        // drawRect() feeds no normals. With the array off, every vertex takes the constant +z set
        // on the next line.
        glDisableVertexAttribArray(GLProgram::VERTEX_ATTRIB_NORMAL);
        glVertexAttrib3f(GLProgram::VERTEX_ATTRIB_NORMAL, 0, 0, 1);
        drawRect(0, 0, kWidth, kHeight, {0, 0, 0, 0});
        EXPECT_TRUE(closeTo(pixel(32, 32), c.expected));
    }
}

TEST_F(GLProgramCacheTest, RadialGradientFillsTheDiscAndClearsOutside)
{
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram("ShaderLayerRadialGradient");
    ASSERT_NE(program, nullptr);
    loadPixelProjection();
    clear();
    program->use();
    program->setUniformsForBuiltins();
    program->setUniformLocationWith4f(program->getUniform("u_startColor")->location, 1, 0, 0, 1);
    program->setUniformLocationWith4f(program->getUniform("u_endColor")->location, 0, 0, 1, 1);
    program->setUniformLocationWith2f(program->getUniform("u_center")->location, 32, 32);
    program->setUniformLocationWith1f(program->getUniform("u_radius")->location, 20);
    // The core reaches to 0.5 of the radius, 10 pixels; from there to 20 the colour runs from
    // start to end.
    program->setUniformLocationWith1f(program->getUniform("u_expand")->location, 0.5f);
    drawRect(0, 0, kWidth, kHeight, {0, 0, 0, 0});

    // Pixel centres: (32.5, 32.5) is inside the core, (47.5, 32.5) at d = 0.775 is half way out, corners are beyond.
    EXPECT_TRUE(closeTo(pixel(32, 32), bqtest::rgba(255, 0, 0, 255)));
    // The pixel centre is 15.5 to the right: 15.5 / 20 = 0.775, and (0.775 - 0.5) / (1 - 0.5) =
    // 0.55 of the way to the end colour. Red is 0.45 * 255, about 115, and blue 0.55 * 255, about
    // 140.
    EXPECT_TRUE(closeTo(pixel(47, 32), bqtest::rgba(115, 0, 140, 255)));
    // About 41.7 from the centre against a radius of 20, so this pixel has to be transparent black
    // rather than the end colour.
    EXPECT_EQ(pixel(2, 2), bqtest::rgba(0, 0, 0, 0));
}

} // namespace
