/*
 * Checks the colour programs that BQGameResources::loadShaders puts into the GL program cache, by
 * rendering with them and reading pixels back. Both tests load the programs and fetch them by
 * name. The first looks at their uniforms, their attributes and what a second load does to the
 * cache; the second sends each case through drawTexel and hands the result to near. The fixture
 * keeps one texture, which drawTexel refills for each draw.
 */
#include "game/app/BQGameResources.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "tests/game/support/GameGLTest.h"
#include "tests/support/GLTest.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using engine::GLProgram;

// One uniform to set before a draw. A size of 1 sends value[0] alone, and any other size sends all
// three floats. A short initialiser such as {0.5f} leaves the remaining floats at 0.
struct Uniform {
    const char* name;
    std::array<float, 3> value;
    int size;
};

class BQGameResourcesGLTest : public bqtest::GameGLTest {
protected:
    void TearDown() override
    {
        // Comes before the base TearDown, since deleting a texture needs the GL context it was
        // made in. A name of 0 means that the test drew nothing.
        if (_texture != 0) glDeleteTextures(1, &_texture);
        bqtest::GameGLTest::TearDown();
    }

    // Draws the whole 64 x 64 target with one texel of that colour through the program, and reads the
    // pixel in the middle as 0xRRGGBBAA.
    std::uint32_t drawTexel(GLProgram* program, const std::array<std::uint8_t, 4>& texel,
                            const std::vector<Uniform>& uniforms)
    {
        if (_texture == 0) glGenTextures(1, &_texture);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, _texture);
        // The default minifying filter of GL reads mipmaps, and this texture has level 0 only.
        // Without a plain filter it would count as incomplete and sample as black.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());

        // glUniform calls act on the program in use, so this has to come before the matrix, the
        // sampler and the case's own uniforms.
        program->use();
        // With an identity matrix the positions below are clip coordinates already: x and y run
        // from -1 to 1 with w = 1, so the strip of four corners covers the target.
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        glUniformMatrix4fv(program->getUniformLocation("EN_PMatrix"), 1, GL_FALSE, identity);
        glUniform1i(program->getUniformLocation("EN_Texture0"), 0);
        for (const Uniform& uniform : uniforms) {
            const GLint location = program->getUniformLocation(uniform.name);
            if (uniform.size == 1) glUniform1f(location, uniform.value[0]);
            else glUniform3f(location, uniform.value[0], uniform.value[1], uniform.value[2]);
        }
        const float positions[] = {-1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1};
        const std::uint8_t colors[] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        const float texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 4, GL_FLOAT, GL_FALSE, 0, positions);
        // GL_TRUE scales the bytes to the range 0 to 1, so each vertex colour reaches the shader
        // as opaque white.
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // With blending on, a half transparent result would be mixed with the cleared target, and
        // the pixel read back would no longer be the program's own output.
        glDisable(GL_BLEND);
        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        std::uint8_t pixel[4] = {};
        glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return bqtest::rgba(pixel[0], pixel[1], pixel[2], pixel[3]);
    }

    GLuint _texture = 0;
};

::testing::AssertionResult near(std::uint32_t actual, std::uint32_t expected)
{
    // Compares byte by byte with a slack of 2 for rounding in the GPU. The whole numbers can't be
    // subtracted instead: 0x0100 and 0x00ff differ by 1, yet their channels differ by 1 and 255.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xff);
        const int e = static_cast<int>((expected >> shift) & 0xff);
        if (a - e > 2 || e - a > 2) {
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not near 0x" << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(BQGameResourcesGLTest, TheFourProgramsLinkAndExposeTheirUniforms)
{
    BQGameResources::getInstance()->loadShaders();
    engine::GLProgramCache* cache = engine::GLProgramCache::getInstance();
    const std::vector<std::pair<const char*, std::vector<const char*>>> programs = {
        {"bqShaderFreeze", {"freezeMixAmount"}},
        {"bqShaderColorMix", {"amount", "color"}},
        {"bqShaderColorMask", {"colorLight", "colorDark"}},
        {"bqShaderDesaturateTint", {"mixAmount", "color"}},
    };
    for (const auto& [name, uniforms] : programs) {
        GLProgram* program = cache->getGLProgram(name);
        ASSERT_NE(program, nullptr) << name;
        EXPECT_NE(program->getProgram(), 0u) << name;
        for (const char* uniform : uniforms) EXPECT_NE(program->getUniform(uniform), nullptr) << name << " " << uniform;
        for (const char* attribute : {"a_position", "a_texCoord", "a_color"}) {
            EXPECT_NE(program->getVertexAttrib(attribute), nullptr) << name << " " << attribute;
        }
    }
    // Loading again replaces them.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    GLProgram* first = cache->getGLProgram("bqShaderFreeze");
    // Holding the old program keeps its address from being reused, so the pointer comparison after
    // the second load is meaningful. The pool was cleared first to drop pending autoreleased
    // references; a count of 1 then means that the cache has let go and only this retain is left.
    first->retain();
    BQGameResources::getInstance()->loadShaders();
    EXPECT_NE(cache->getGLProgram("bqShaderFreeze"), first);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    first->release();
}

TEST_F(BQGameResourcesGLTest, EachProgramComputesItsColour)
{
    BQGameResources::getInstance()->loadShaders();
    engine::GLProgramCache* cache = engine::GLProgramCache::getInstance();
    const std::array<std::uint8_t, 4> opaque = {200, 100, 50, 255};
    const std::array<std::uint8_t, 4> half = {200, 100, 50, 128};
    struct Case {
        const char* label;
        const char* program;
        std::array<std::uint8_t, 4> texel;
        std::vector<Uniform> uniforms;
        std::uint32_t expected;
    };
    // The numbers follow from the texel (200, 100, 50). Freezing goes towards (112, 199, 227), so
    // red halfway is (200 + 112) / 2 = 156. With alpha 128 the colour is multiplied by 128/255:
    // 112 becomes 56. As a mask, red 200 weighs colorLight and the remaining 55 weighs colorDark.
    // The grey is 124, and an amount of -0.5 towards white gives 124 * 1.5 - 255 * 0.5, about 59.
    const std::vector<Case> cases = {
        {"freeze halfway", "bqShaderFreeze", opaque, {{"freezeMixAmount", {0.5f}, 1}}, bqtest::rgba(156, 149, 138)},
        {"freeze clamped to the icy tint", "bqShaderFreeze", opaque, {{"freezeMixAmount", {3.0f}, 1}},
         bqtest::rgba(112, 199, 227)},
        {"freeze keeps the texel's alpha", "bqShaderFreeze", half, {{"freezeMixAmount", {1.0f}, 1}},
         bqtest::rgba(56, 100, 114, 128)},
        {"colour mix to white", "bqShaderColorMix", opaque, {{"amount", {1.0f}, 1}, {"color", {1, 1, 1}, 3}},
         bqtest::rgba(255, 255, 255)},
        {"colour mix a quarter to blue", "bqShaderColorMix", opaque, {{"amount", {0.25f}, 1}, {"color", {0, 0, 1}, 3}},
         bqtest::rgba(150, 75, 101)},
        {"colour mix below 0 clamps", "bqShaderColorMix", opaque, {{"amount", {-1.0f}, 1}, {"color", {0, 0, 1}, 3}},
         bqtest::rgba(200, 100, 50)},
        {"red as the mask", "bqShaderColorMask", opaque, {{"colorLight", {1, 0, 0}, 3}, {"colorDark", {0, 0, 1}, 3}},
         bqtest::rgba(200, 0, 55)},
        {"mask times alpha", "bqShaderColorMask", half, {{"colorLight", {1, 0, 0}, 3}, {"colorDark", {0, 0, 1}, 3}},
         bqtest::rgba(100, 0, 28, 128)},
        {"grey", "bqShaderDesaturateTint", opaque, {{"mixAmount", {0.0f}, 1}, {"color", {1, 0, 0}, 3}},
         bqtest::rgba(124, 124, 124)},
        {"tinted halfway", "bqShaderDesaturateTint", opaque, {{"mixAmount", {0.5f}, 1}, {"color", {1, 0, 0}, 3}},
         bqtest::rgba(190, 62, 62)},
        {"tint amount not clamped", "bqShaderDesaturateTint", opaque, {{"mixAmount", {-0.5f}, 1}, {"color", {1, 1, 1}, 3}},
         bqtest::rgba(59, 59, 59)},
    };
    for (const Case& c : cases) {
        GLProgram* program = cache->getGLProgram(c.program);
        // An ASSERT, because drawTexel dereferences the program; a wrong colour below only fails
        // its own case and lets the others run.
        ASSERT_NE(program, nullptr) << c.label;
        EXPECT_TRUE(near(drawTexel(program, c.texel, c.uniforms), c.expected)) << c.label;
    }
}

} // namespace
