/*
 * Checks Texture2D from pixel conversion to drawing. The conversion tests call the static
 * convertDataToFormat without GL. The fixture's tests upload data or an image, then judge the
 * result by GL queries or by drawing it with drawTexture and reading pixels back. The GPU limits
 * must be gathered before an image is uploaded, since the size check depends on them. Textures are
 * reference counted: each one made with new belongs to its test and ends with release().
 */
#include "engine/renderer/Texture2D.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Image.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/GLTest.h"
#include "tests/engine/renderer/Texture2DTestAccess.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace engine {

// An image whose protected fields a test can set.
class TestImage : public Image {
public:
    void setFilePath(const std::string& path) { _filePath = path; }
    // Changes only the format label; the pixel bytes stay as they are, which lets a test present
    // an image in a format its data does not have.
    void setRenderFormat(Texture2D::PixelFormat format) { _renderFormat = format; }
};

} // namespace engine

namespace {

using engine::Texture2D;
using engine::Texture2DTestAccess;
using PF = Texture2D::PixelFormat;
using Bytes = std::vector<uint8_t>;

// 16-bit words in memory order, from their fields as the format table lays them out.
Bytes words(std::initializer_list<uint16_t> values)
{
    Bytes out(values.size() * 2);
    // The copy keeps the host's byte order, the order in which GL reads 16-bit texels. On a
    // little-endian machine w565(1, 5, 3) = 0x08A3 is stored as A3 08.
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}
// The fields are not masked, so each must already fit its width: at most 31 for red and blue and
// 63 for green. A larger value would spill into its neighbour.
uint16_t w565(unsigned r, unsigned g, unsigned b) { return uint16_t(r << 11 | g << 5 | b); }
// Fields are at most 15 each; w4444(12, 12, 12, 8) gives 0xCCC8.
uint16_t w4444(unsigned r, unsigned g, unsigned b, unsigned a) { return uint16_t(r << 12 | g << 8 | b << 4 | a); }
// Alpha is the lowest bit and must be 0 or 1; w5551(1, 2, 3, 1) gives 0x0887.
uint16_t w5551(unsigned r, unsigned g, unsigned b, unsigned a) { return uint16_t(r << 11 | g << 6 | b << 1 | a); }

// Narrowing drops low bits and does not round: 200 becomes 200 >> 3 = 25 in five bits, where
// rounding 200 x 31 / 255 would give 24. In six bits it is 50, in four bits 12.
const Bytes kI8 = {200, 17};
// Grey and alpha alternate. The alphas lie on both sides of 128, so the one-bit alpha of RGB5A1
// comes out as 1 for 130 and 0 for 60.
const Bytes kAI88 = {200, 130, 17, 60};
const Bytes kRGB888 = {10, 20, 30, 255, 128, 0};
// Same colours as kRGB888 plus alpha, which shows where A8 comes from: the alpha channel when the
// source has one (40, 200), otherwise the luminance (18, 151).
const Bytes kRGBA8888 = {10, 20, 30, 40, 255, 128, 0, 200};

// One row of the table: input and expected hold two whole pixels each, in the byte layout of their
// own format.
struct ConversionCase {
    PF from;
    PF to;
    Bytes input;
    Bytes expected;
};

// Every row of the conversion table, two pixels each; L(10,20,30) = 18, L(255,128,0) = 151.
const ConversionCase kConversions[] = {
    {PF::I8, PF::RGBA8888, kI8, {200, 200, 200, 255, 17, 17, 17, 255}},
    {PF::I8, PF::RGB888, kI8, {200, 200, 200, 17, 17, 17}},
    {PF::I8, PF::RGB565, kI8, words({w565(25, 50, 25), w565(2, 4, 2)})},
    {PF::I8, PF::AI88, kI8, {200, 255, 17, 255}},
    {PF::I8, PF::RGBA4444, kI8, words({w4444(12, 12, 12, 15), w4444(1, 1, 1, 15)})},
    {PF::I8, PF::RGB5A1, kI8, words({w5551(25, 25, 25, 1), w5551(2, 2, 2, 1)})},
    {PF::AI88, PF::RGBA8888, kAI88, {200, 200, 200, 130, 17, 17, 17, 60}},
    {PF::AI88, PF::RGB888, kAI88, {200, 200, 200, 17, 17, 17}},
    {PF::AI88, PF::RGB565, kAI88, words({w565(25, 50, 25), w565(2, 4, 2)})},
    {PF::AI88, PF::A8, kAI88, {130, 60}},
    {PF::AI88, PF::I8, kAI88, {200, 17}},
    {PF::AI88, PF::RGBA4444, kAI88, words({w4444(12, 12, 12, 8), w4444(1, 1, 1, 3)})},
    {PF::AI88, PF::RGB5A1, kAI88, words({w5551(25, 25, 25, 1), w5551(2, 2, 2, 0)})},
    {PF::RGB888, PF::RGBA8888, kRGB888, {10, 20, 30, 255, 255, 128, 0, 255}},
    {PF::RGB888, PF::RGB565, kRGB888, words({w565(1, 5, 3), w565(31, 32, 0)})},
    {PF::RGB888, PF::A8, kRGB888, {18, 151}},
    {PF::RGB888, PF::I8, kRGB888, {18, 151}},
    {PF::RGB888, PF::AI88, kRGB888, {18, 255, 151, 255}},
    {PF::RGB888, PF::RGBA4444, kRGB888, words({w4444(0, 1, 1, 15), w4444(15, 8, 0, 15)})},
    {PF::RGB888, PF::RGB5A1, kRGB888, words({w5551(1, 2, 3, 1), w5551(31, 16, 0, 1)})},
    {PF::RGBA8888, PF::RGB888, kRGBA8888, {10, 20, 30, 255, 128, 0}},
    {PF::RGBA8888, PF::RGB565, kRGBA8888, words({w565(1, 5, 3), w565(31, 32, 0)})},
    {PF::RGBA8888, PF::A8, kRGBA8888, {40, 200}},
    {PF::RGBA8888, PF::I8, kRGBA8888, {18, 151}},
    {PF::RGBA8888, PF::AI88, kRGBA8888, {18, 40, 151, 200}},
    {PF::RGBA8888, PF::RGBA4444, kRGBA8888, words({w4444(0, 1, 1, 2), w4444(15, 8, 0, 12)})},
    {PF::RGBA8888, PF::RGB5A1, kRGBA8888, words({w5551(1, 2, 3, 0), w5551(31, 16, 0, 1)})},
};

TEST(Texture2DConvert, EveryRowOfTheTableConvertsEachPixel)
{
    for (const ConversionCase& c : kConversions) {
        SCOPED_TRACE(::testing::Message() << int(c.from) << " -> " << int(c.to));
        // A trailing partial pixel must neither be converted nor make the output longer.
        Bytes input = c.input;
        // One extra byte is a partial pixel for the 2, 3 and 4 byte formats: 6 bytes of RGB888
        // become 7 and still give two pixels. The I8 input has 2 bytes and is left alone, because
        // one more byte there would be a whole pixel.
        if (input.size() > 2) input.push_back(99);
        unsigned char* out = nullptr;
        // Starts at a value that is no valid length, so a conversion that forgets to set it is
        // noticed.
        int64_t outLen = -1;
        EXPECT_EQ(Texture2D::convertDataToFormat(input.data(), int64_t(input.size()), c.from, c.to, &out, &outLen),
                  c.to);
        ASSERT_NE(out, nullptr);
        // A real conversion writes into a new buffer that the caller must free. When the input
        // pointer comes back instead, as in the next test, there is nothing to free.
        EXPECT_NE(out, input.data());
        ASSERT_EQ(outLen, int64_t(c.expected.size()));
        EXPECT_EQ(Bytes(out, out + outLen), c.expected);
        std::free(out);
    }
}

TEST(Texture2DConvert, WithoutARuleTheInputComesBackUnchanged)
{
    // The list mixes missing targets, equal formats, sources that have no rows, compressed formats
    // and AUTO. They share one outcome.
    const struct { PF from, to; } cases[] = {
        {PF::I8, PF::A8},           {PF::RGBA8888, PF::BGRA8888}, {PF::RGBA8888, PF::RGBA8888},
        {PF::RGB888, PF::AUTO},     {PF::A8, PF::RGBA8888},       {PF::RGB565, PF::RGBA8888},
        {PF::BGRA8888, PF::RGB888}, {PF::PVRTC4, PF::RGBA8888},   {PF::RGBA8888, PF::PVRTC4},
        {PF::AI88, PF::AI88},       {PF::RGB888, PF::ETC},
    };
    // The same bytes serve every source format, as the outcome depends on the pair of formats and
    // not on the content.
    Bytes input = kRGBA8888;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.from) << " -> " << int(c.to));
        unsigned char* out = nullptr;
        int64_t outLen = -1;
        // The return value names the format the data is really in, so a caller has to go on with
        // that and not with the format it asked for.
        EXPECT_EQ(Texture2D::convertDataToFormat(input.data(), int64_t(input.size()), c.from, c.to, &out, &outLen),
                  c.from);
        EXPECT_EQ(out, input.data());
        EXPECT_EQ(outLen, int64_t(input.size()));
    }
}

TEST(Texture2DConvert, SourceShorterThanOnePixelGivesAnEmptyResult)
{
    const uint8_t twoBytes[] = {1, 2};
    unsigned char* out = nullptr;
    int64_t outLen = -1;
    // 2 / 3 = 0 whole pixels. This still counts as a conversion: the target format is returned,
    // with length 0 and a pointer that is not the input.
    EXPECT_EQ(Texture2D::convertDataToFormat(twoBytes, 2, PF::RGB888, PF::RGBA8888, &out, &outLen), PF::RGBA8888);
    EXPECT_EQ(outLen, 0);
    EXPECT_NE(out, twoBytes);
    // Valid even if the empty result is a null pointer, since free ignores null.
    std::free(out);
}

const char* const kVertexShader = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main() { gl_Position = a_position; v_texCoord = a_texCoord; }
)";
// GLSL ES has no default float precision in fragment shaders, so the precision line is required.
// The sampled colour goes out unchanged, which lets tests compare exact values.
const char* const kFragmentShader = R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec2 v_texCoord;
void main() { gl_FragColor = texture2D(u_texture, v_texCoord); }
)";

class Texture2DGLTest : public bqtest::GLTest {
protected:
    void SetUp() override
    {
        bqtest::GLTest::SetUp();
        // Until this has run, the maximum texture size reads 0 and initWithImage refuses any image
        // with pixels.
        engine::Configuration::getInstance()->gatherGPUInfo();
    }

    // Fills the framebuffer with the texture, texel row 0 at the bottom, without blending.
    void drawTexture(const Texture2D& texture)
    {
        std::string error;
        const GLuint program = bqtest::buildProgram(kVertexShader, kFragmentShader, &error);
        // An ASSERT in a helper leaves only the helper; the calling test goes on and then fails on
        // its pixel checks as well.
        ASSERT_NE(program, 0u) << error;
        const GLfloat positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        // Listed in the same corner order as the positions, so v = 0 falls on the bottom edge and
        // the first row of the data is drawn lowest.
        const GLfloat texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
        glUseProgram(program);
        const GLint texCoord = glGetAttribLocation(program, "a_texCoord");
        glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture.getName());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        // Positions go to attribute 0 without a lookup, so this relies on a_position being bound
        // there; only a_texCoord is queried. Both arrays are client memory, hence the unbound
        // buffer above.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
        glEnableVertexAttribArray(GLuint(texCoord));
        glVertexAttribPointer(GLuint(texCoord), 2, GL_FLOAT, GL_FALSE, 0, texCoords);
        glDisable(GL_BLEND);
        // Half grey with half alpha differs from the colours the tests expect, so a draw that
        // covers nothing cannot pass.
        glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // GL only marks a program that is still in use and deletes it once another one takes its
        // place.
        glDeleteProgram(program);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    // The four quadrants of a drawn 2 x 2 texture: texels 0, 1 (bottom row), 2, 3.
    std::vector<uint32_t> quadrants()
    {
        // Exact values need nearest filtering. On a 64 pixel side the centre of pixel 16 lies at
        // 16.5 / 64 = 0.258, just beside the texel centre 0.25, so linear filtering would mix in a
        // little of the neighbour.
        return {pixel(16, 16), pixel(48, 16), pixel(16, 48), pixel(48, 48)};
    }

    // Leaves the texture bound to GL_TEXTURE_2D, which callers may build on when they set a
    // parameter directly afterwards.
    static GLint texParameter(const Texture2D& texture, GLenum name)
    {
        glBindTexture(GL_TEXTURE_2D, texture.getName());
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    }
};

using bqtest::rgba;

TEST_F(Texture2DGLTest, RawDataIsUploadedAndDrawn)
{
    // Each texel has its own colour, so a swapped row or column would show; the last has alpha 128
    // to prove that alpha arrives unscaled.
    const uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(pixels, sizeof pixels, PF::RGBA8888, 2, 2, engine::Size(2, 2)));
    EXPECT_NE(texture->getName(), 0u);
    EXPECT_EQ(texture->getPixelFormat(), PF::RGBA8888);
    EXPECT_EQ(texture->getPixelsWide(), 2);
    EXPECT_EQ(texture->getPixelsHigh(), 2);
    EXPECT_EQ(texture->getContentSizeInPixels().width, 2.0f);
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    EXPECT_FALSE(Texture2DTestAccess::hasMipmaps(*texture));
    EXPECT_EQ(texture->getDescription(),
              "<Texture2D | Name = " + std::to_string(texture->getName()) +
                  " | Dimensions = 2 x 2 | Coordinates = (1.00, 1.00)>");
    texture->setAliasTexParameters();
    drawTexture(*texture);
    EXPECT_EQ(quadrants(), (std::vector<uint32_t>{rgba(255, 0, 0), rgba(0, 255, 0), rgba(0, 0, 255),
                                                  rgba(255, 255, 255, 128)}));
    texture->release();
}

TEST_F(Texture2DGLTest, UploadTakesTheDefaultPositionTextureProgram)
{
    const uint8_t pixels[4] = {};
    auto* texture = new Texture2D();
    EXPECT_EQ(Texture2DTestAccess::program(*texture), nullptr);
    ASSERT_TRUE(texture->initWithData(pixels, 4, PF::RGBA8888, 1, 1, engine::Size()));
    engine::GLProgram* expected =
        engine::GLProgramCache::getInstance()->getGLProgram(engine::GLProgram::SHADER_NAME_POSITION_TEXTURE);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(Texture2DTestAccess::program(*texture), expected);
    // Counted while the texture still holds its reference, so releasing the texture must lower it
    // by exactly one.
    const unsigned int count = expected->getReferenceCount();
    texture->release();
    EXPECT_EQ(expected->getReferenceCount(), count - 1);
}

// requested and expectedFormat differ where no conversion takes place: AUTO, NONE and a target
// without a rule keep the image's format.
struct ImageDrawCase {
    PF requested;
    PF expectedFormat;
    std::vector<uint32_t> expected;
};

// Red, green, transparent blue and white through every format an RGBA8888 image converts to.
TEST_F(Texture2DGLTest, ImageConvertedToEachFormatDrawsItsPixels)
{
    const uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 0, 255, 255, 255, 255};
    // Channels are only 0 or 255, which survive narrowing: 255 >> 4 = 15, and GL expands 15 / 15
    // back to 255. The 4, 5 and 6 bit formats can therefore be compared exactly.
    const std::vector<uint32_t> same = {rgba(255, 0, 0), rgba(0, 255, 0), rgba(0, 0, 255, 0), rgba(255, 255, 255)};
    // GL samples alpha as 1 from formats that store none, so the transparent blue turns opaque.
    const std::vector<uint32_t> opaque = {rgba(255, 0, 0), rgba(0, 255, 0), rgba(0, 0, 255), rgba(255, 255, 255)};
    // An alpha texture samples as black with its alpha, a luminance one as grey with alpha 1. The
    // greys follow the weights 0.299, 0.587 and 0.114, rounded: green gives 0.587 x 255 = 149.7,
    // hence 150, and blue 29.07, hence 29.
    const ImageDrawCase cases[] = {
        {PF::AUTO, PF::RGBA8888, same},
        {PF::NONE, PF::RGBA8888, same},
        {PF::RGBA4444, PF::RGBA4444, same},
        {PF::RGB5A1, PF::RGB5A1, same},
        {PF::RGB888, PF::RGB888, opaque},
        {PF::RGB565, PF::RGB565, opaque},
        {PF::A8, PF::A8, {rgba(0, 0, 0, 255), rgba(0, 0, 0, 255), rgba(0, 0, 0, 0), rgba(0, 0, 0, 255)}},
        {PF::I8, PF::I8, {rgba(76, 76, 76), rgba(150, 150, 150), rgba(29, 29, 29), rgba(255, 255, 255)}},
        {PF::AI88, PF::AI88, {rgba(76, 76, 76), rgba(150, 150, 150), rgba(29, 29, 29, 0), rgba(255, 255, 255)}},
        // No conversion into BGRA8888 exists: the image's own format stays.
        {PF::BGRA8888, PF::RGBA8888, same},
    };
    // One image feeds all the cases, so a conversion must not alter the image's own data.
    engine::Image image;
    ASSERT_TRUE(image.initWithRawData(pixels, sizeof pixels, 2, 2, 8, true));
    for (const ImageDrawCase& c : cases) {
        SCOPED_TRACE(int(c.requested));
        auto* texture = new Texture2D();
        // There is no GL texture yet, so this only records the choice and the upload applies it.
        texture->setAliasTexParameters();
        ASSERT_TRUE(texture->initWithImage(&image, c.requested));
        EXPECT_EQ(texture->getPixelFormat(), c.expectedFormat);
        EXPECT_TRUE(texture->hasPremultipliedAlpha());
        drawTexture(*texture);
        EXPECT_EQ(quadrants(), c.expected);
        texture->release();
    }
}

TEST_F(Texture2DGLTest, ImageWithoutFormatUsesTheDefaultAlphaPixelFormat)
{
    const uint8_t pixels[4] = {255, 128, 0, 255};
    engine::Image image;
    ASSERT_TRUE(image.initWithRawData(pixels, 4, 1, 1, 8, false));
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA4444);
    auto* texture = new Texture2D();
    // Without a format argument the static default decides. The RGBA8888 image is converted to 16
    // bits per pixel instead of keeping its own format.
    ASSERT_TRUE(texture->initWithImage(&image));
    EXPECT_EQ(texture->getPixelFormat(), PF::RGBA4444);
    EXPECT_EQ(texture->getBitsPerPixelForFormat(), 16);
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    drawTexture(*texture);
    // G 128 keeps 8 of 15 steps: 8 x 17 = 136.
    EXPECT_EQ(pixel(32, 32), rgba(255, 136, 0, 255));
    texture->release();
}

// This driver's limit equals the largest image the decoder makes, so the test lowers the limit instead:
// a configuration that has not read the GPU facts yet allows 0 pixels.
TEST_F(Texture2DGLTest, ImageLargerThanTheMaxTextureSizeFailsButKeepsItsPath)
{
    const uint8_t pixels[8] = {};
    engine::TestImage image;
    ASSERT_TRUE(image.initWithRawData(pixels, 8, 2, 1, 8, false));
    image.setFilePath("/assets/wide.png");
    // getInstance below creates a new Configuration that has not gathered anything, so even a 2 x
    // 1 image is over the limit.
    engine::Configuration::destroyInstance();
    ASSERT_EQ(engine::Configuration::getInstance()->getMaxTextureSize(), 0);
    auto* texture = new Texture2D();
    EXPECT_FALSE(texture->initWithImage(&image, PF::AUTO));
    // The path is stored although the upload is refused, so it must be taken over before the size
    // check can return.
    EXPECT_EQ(Texture2DTestAccess::filePath(*texture), "/assets/wide.png");
    EXPECT_EQ(texture->getName(), 0u);

    // Gathering again lifts the limit, and the same texture object can be initialised after its
    // earlier failure.
    engine::Configuration::getInstance()->gatherGPUInfo();
    EXPECT_TRUE(texture->initWithImage(&image, PF::AUTO));
    EXPECT_EQ(texture->getPixelsWide(), 2);
    texture->release();
}

TEST_F(Texture2DGLTest, ImageWhoseUploadFailsReportsFailure)
{
    const uint8_t pixels[4] = {};
    engine::TestImage image;
    ASSERT_TRUE(image.initWithRawData(pixels, 4, 1, 1, 8, false));
    // ETC has no row in the format table, so the upload step refuses it. With AUTO the image's
    // format is passed on as it is, and initWithImage has to hand that failure to its caller.
    image.setRenderFormat(PF::ETC);
    auto* texture = new Texture2D();
    EXPECT_FALSE(texture->initWithImage(&image, PF::AUTO));
    EXPECT_FALSE(texture->initWithImage(nullptr, PF::AUTO));
    EXPECT_EQ(texture->getName(), 0u);
    texture->release();
}

TEST_F(Texture2DGLTest, UnpackAlignmentFollowsTheRowSize)
{
    const uint8_t pixels[16] = {};
    // The alignment is the largest of 8, 4, 2 and 1 that divides the row's bytes: 3 RGB888 pixels
    // are 9 bytes and give 1, 2 RGBA8888 pixels are 8 bytes and give 8, one RGB565 pixel is 2
    // bytes and gives 2.
    const struct { PF format; int width; GLint alignment; } cases[] = {
        {PF::RGB888, 3, 1}, {PF::RGBA8888, 2, 8}, {PF::RGB565, 1, 2}, {PF::RGBA8888, 1, 4}, {PF::A8, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.format) << " x " << c.width);
        // GL starts from a value other than the expected one, so an upload that never sets the
        // alignment fails.
        glPixelStorei(GL_UNPACK_ALIGNMENT, c.alignment == 8 ? 1 : 8);
        auto* texture = new Texture2D();
        ASSERT_TRUE(texture->initWithData(pixels, sizeof pixels, c.format, c.width, 1, engine::Size()));
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, c.alignment);
        texture->release();
    }
}

// Rows of 9 bytes are packed with alignment 1; a wrong alignment would shift the second and third rows.
TEST_F(Texture2DGLTest, NonPowerOfTwoTextureDrawsEveryTexel)
{
    const uint8_t pixels[27] = {255, 0, 0, 0, 255, 0, 0, 0, 255,
                                255, 255, 0, 0, 255, 255, 255, 0, 255,
                                10, 20, 30, 40, 50, 60, 70, 80, 90};
    auto* texture = new Texture2D();
    texture->setAliasTexParameters();
    ASSERT_TRUE(texture->initWithData(pixels, sizeof pixels, PF::RGB888, 3, 3, engine::Size()));
    // OpenGL ES 2 samples a texture whose sides are not powers of two as black unless both
    // directions clamp to the edge, so this setting is needed for the draw below.
    EXPECT_EQ(texParameter(*texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(texParameter(*texture, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    drawTexture(*texture);
    // A texel covers 64 / 3 = 21.3 pixels, which puts the middles near 10, 32 and 53.
    const int centres[] = {10, 32, 53};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Three bytes per texel and three texels per row: row 2, column 1 starts at (2 x 3 +
            // 1) x 3 = 21, the colour 40, 50, 60.
            const uint8_t* p = pixels + (row * 3 + column) * 3;
            EXPECT_EQ(pixel(centres[column], centres[row]), rgba(p[0], p[1], p[2])) << row << "," << column;
        }
    }
    texture->release();
}

TEST_F(Texture2DGLTest, MipmapLevelsHalveAndSwitchTheMinFilter)
{
    // Sides halve per level but never drop below 1: 8 x 2, 4 x 1, 2 x 1, which is 64, 16 and 8
    // bytes of RGBA8888.
    std::vector<uint8_t> level0(8 * 2 * 4, 1), level1(4 * 1 * 4, 2), level2(2 * 1 * 4, 3);
    engine::MipmapInfo levels[3] = {{level0.data(), int(level0.size())},
                                    {level1.data(), int(level1.size())},
                                    {level2.data(), int(level2.size())}};
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithMipmaps(levels, 3, PF::RGBA8888, 8, 2));
    EXPECT_TRUE(Texture2DTestAccess::hasMipmaps(*texture));
    EXPECT_EQ(texParameter(*texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(texParameter(*texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // A mipmapped upload uses alignment 1 for the whole chain instead of deriving it from a row
    // size.
    EXPECT_EQ(alignment, 1);
    texture->setAliasTexParameters();
    // Aliasing changes the filter within a level and keeps the mipmap part; a plain GL_NEAREST
    // would stop the smaller levels from being used.
    EXPECT_EQ(texParameter(*texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);

    // Level 1 is 4 x 1: one byte short of it is refused before anything reaches GL.
    levels[1].len -= 1;
    const GLuint name = texture->getName();
    // The refused call must leave the earlier GL texture in place, so the name is compared with
    // the one read before it.
    EXPECT_FALSE(texture->initWithMipmaps(levels, 3, PF::RGBA8888, 8, 2));
    EXPECT_EQ(texture->getName(), name);
    texture->release();
}

// One refused upload. length is the size claimed for the data, which may be less than the
// dimensions need, and what labels the case in a failure message.
struct FailureCase {
    const char* what;
    bool nullData;
    int64_t length;
    PF format;
    int width;
    int height;
};

TEST_F(Texture2DGLTest, InvalidUploadsFailAndLeaveTheTextureAsItWas)
{
    // 2 x 2 RGBA8888 pixels need exactly 16 bytes, so the short case with 15 misses by one.
    const uint8_t pixels[16] = {1, 2, 3, 4};
    const FailureCase cases[] = {
        {"zero width", false, 16, PF::RGBA8888, 0, 2},
        {"zero height", false, 16, PF::RGBA8888, 2, 0},
        {"negative width", false, 16, PF::RGBA8888, -2, 2},
        {"null data", true, 16, PF::RGBA8888, 2, 2},
        {"short data", false, 15, PF::RGBA8888, 2, 2},
        {"format without a row", false, 16, PF::ETC, 2, 2},
        {"NONE", false, 16, PF::NONE, 2, 2},
        {"AUTO", false, 16, PF::AUTO, 2, 2},
        {"compressed without support", false, 16, PF::PVRTC4, 4, 4},
    };
    // The PVRTC4 case is refused only because the driver lacks the format, so the test makes no
    // sense where it is supported.
    ASSERT_FALSE(engine::Configuration::getInstance()->supportsPVRTC());
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto* texture = new Texture2D();
        EXPECT_FALSE(texture->initWithData(c.nullData ? nullptr : pixels, c.length, c.format, c.width, c.height,
                                           engine::Size()));
        EXPECT_EQ(texture->getName(), 0u);
        // AUTO is the format of a texture without data; the rejected one must not be recorded.
        EXPECT_EQ(texture->getPixelFormat(), PF::AUTO);
        // A texture that already holds pixels keeps them.
        ASSERT_TRUE(texture->initWithData(pixels, 4, PF::RGBA8888, 1, 1, engine::Size()));
        const GLuint name = texture->getName();
        EXPECT_FALSE(texture->initWithData(c.nullData ? nullptr : pixels, c.length, c.format, c.width, c.height,
                                           engine::Size()));
        EXPECT_EQ(texture->getName(), name);
        EXPECT_EQ(texture->getPixelsWide(), 1);
        // An unchanged name alone would not show that the GL object behind it still exists.
        EXPECT_TRUE(glIsTexture(name));
        texture->release();
    }
    uint8_t pixel[4] = {};
    engine::MipmapInfo level{pixel, 4};
    auto* texture = new Texture2D();
    // A chain without levels and a missing level array are both refused.
    EXPECT_FALSE(texture->initWithMipmaps(&level, 0, PF::RGBA8888, 1, 1));
    EXPECT_FALSE(texture->initWithMipmaps(nullptr, 1, PF::RGBA8888, 1, 1));
    texture->release();
}

TEST_F(Texture2DGLTest, GLErrorWhileUploadingFails)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // One byte per A8 texel makes the length right for the width, so only GL's own size limit is
    // broken and the failure has to come from its error state.
    std::vector<uint8_t> pixels(size_t(maxSize + 1), 7);
    auto* texture = new Texture2D();
    EXPECT_FALSE(texture->initWithData(pixels.data(), int64_t(pixels.size()), PF::A8, maxSize + 1, 1, engine::Size()));
    // The size and format stay at their initial values, so they may be recorded only after GL has
    // accepted the data.
    EXPECT_EQ(texture->getPixelsWide(), 0);
    EXPECT_EQ(texture->getPixelFormat(), PF::AUTO);
    texture->release();
}

TEST_F(Texture2DGLTest, EarlierGLErrorIsLoggedAndTheUploadGoesOn)
{
    const uint8_t pixels[4] = {};
    glEnable(0xFFFF); // leaves GL_INVALID_ENUM behind
    bqtest::CaptureStdout capture;
    auto* texture = new Texture2D();
    EXPECT_TRUE(texture->initWithData(pixels, 4, PF::RGBA8888, 1, 1, engine::Size()));
    // The old error has to be read before uploading, otherwise the successful upload would be
    // blamed for it. 0x0500 is GL_INVALID_ENUM. The text is compared in full, including the
    // function name and number in it.
    EXPECT_EQ(capture.finish(), "OpenGL error 0x0500 in engine/renderer/Texture2D initWithMipmaps 669\n\n");
    texture->release();
}

TEST_F(Texture2DGLTest, ReinitialisingDeletesTheOldGLTexture)
{
    const uint8_t pixels[4] = {};
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(pixels, 4, PF::RGBA8888, 1, 1, engine::Size()));
    const GLuint first = texture->getName();
    ASSERT_TRUE(texture->initWithData(pixels, 4, PF::A8, 2, 2, engine::Size()));
    // GL may hand out a freed name again, and then this check would fail. It relies on the new
    // texture getting its name while the old one still exists.
    EXPECT_FALSE(glIsTexture(first));
    EXPECT_TRUE(glIsTexture(texture->getName()));
    EXPECT_EQ(texture->getPixelFormat(), PF::A8);
    const GLuint second = texture->getName();
    texture->release();
    EXPECT_FALSE(glIsTexture(second));
}

TEST_F(Texture2DGLTest, UpdateReplacesARectangleOfLevelZero)
{
    const uint8_t pixels[16] = {};
    const uint8_t patch[4] = {0, 0, 255, 255};
    auto* texture = new Texture2D();
    // There is no GL texture to update before the first upload.
    EXPECT_FALSE(texture->updateWithData(patch, 0, 0, 1, 1));
    texture->setAliasTexParameters();
    ASSERT_TRUE(texture->initWithData(pixels, sizeof pixels, PF::RGBA8888, 2, 2, engine::Size()));
    // The offset (1, 1) is the last texel, so only the top-right quadrant turns blue and the other
    // three keep their zeros.
    EXPECT_TRUE(texture->updateWithData(patch, 1, 1, 1, 1));
    EXPECT_FALSE(texture->updateWithData(patch, 2, 2, 1, 1)); // outside the texture
    drawTexture(*texture);
    EXPECT_EQ(quadrants(), (std::vector<uint32_t>{0, 0, 0, rgba(0, 0, 255)}));
    texture->release();
}

TEST_F(Texture2DGLTest, FilterModesSwitchOnlyOnChange)
{
    const uint8_t pixels[4] = {};
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(pixels, 4, PF::RGBA8888, 1, 1, engine::Size()));
    EXPECT_EQ(texParameter(*texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    texture->setAliasTexParameters();
    EXPECT_EQ(texParameter(*texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(texParameter(*texture, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    // Already aliased: a second call issues no GL call, so a filter set behind its back survives.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The check after this call expects GL_LINEAR: the texture goes by its own flag and does not
    // ask GL for the current filter.
    texture->setAliasTexParameters();
    EXPECT_EQ(texParameter(*texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    // The flag changes here, so both filters are set again.
    texture->setAntiAliasTexParameters();
    EXPECT_EQ(texParameter(*texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(texParameter(*texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    texture->release();

    // Without a GL name only the flag changes, and the next upload follows it.
    texture = new Texture2D();
    texture->setAliasTexParameters();
    // The flag is read directly because there is no GL texture to query yet.
    EXPECT_FALSE(Texture2DTestAccess::antialias(*texture));
    ASSERT_TRUE(texture->initWithData(pixels, 4, PF::RGBA8888, 1, 1, engine::Size()));
    EXPECT_EQ(texParameter(*texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    texture->release();
}

TEST_F(Texture2DGLTest, SizesAndBitsPerPixel)
{
    // RGB5A1 takes two bytes per pixel, so 200 x 100 pixels need 40000 bytes.
    std::vector<uint8_t> pixels(200 * 100 * 2, 0);
    auto* texture = new Texture2D();
    EXPECT_EQ(texture->getBitsPerPixelForFormat(), 0);
    EXPECT_EQ(texture->getDescription(), "<Texture2D | Name = 0 | Dimensions = 0 x 0 | Coordinates = (0.00, 0.00)>");
    ASSERT_TRUE(texture->initWithData(pixels.data(), int64_t(pixels.size()), PF::RGB5A1, 200, 100, engine::Size()));
    EXPECT_EQ(texture->getBitsPerPixelForFormat(), 16);
    engine::Director::getInstance()->setContentScaleFactor(2.0f);
    // The content size is the pixel size divided by the scale factor, 200 / 2 = 100 and 100 / 2 =
    // 50, and follows the factor even when it changes after the upload.
    EXPECT_EQ(texture->getContentSize().width, 100.0f);
    EXPECT_EQ(texture->getContentSize().height, 50.0f);
    EXPECT_EQ(texture->getContentSizeInPixels().width, 200.0f);
    // Sets only the field, without an upload, so a compressed format can be looked up without
    // driver support.
    Texture2DTestAccess::setFormat(*texture, PF::PVRTC2);
    EXPECT_EQ(texture->getBitsPerPixelForFormat(), 2);
    Texture2DTestAccess::setFormat(*texture, PF::NONE);
    EXPECT_EQ(texture->getBitsPerPixelForFormat(), 0);
    texture->release();
}

TEST(Texture2DNinePatch, CapInsetsPerFrameFallBackToTheWholeTexture)
{
    auto* texture = new Texture2D();
    // Made-up addresses are enough because frames serve only as keys here; following such a
    // pointer would crash.
    auto* frameA = reinterpret_cast<engine::SpriteFrame*>(0x1000);
    auto* frameB = reinterpret_cast<engine::SpriteFrame*>(0x2000);
    EXPECT_FALSE(texture->isContain9PatchInfo());
    EXPECT_TRUE(texture->getSpriteFrameCapInset(frameA).equals(engine::Rect::ZERO));
    texture->addSpriteFrameCapInset(frameA, engine::Rect(1, 2, 3, 4));
    EXPECT_TRUE(texture->isContain9PatchInfo());
    // An entry for one frame does not stand in for the whole texture, so this is still the zero
    // rectangle.
    EXPECT_TRUE(texture->getSpriteFrameCapInset(nullptr).equals(engine::Rect::ZERO));
    // A null frame stores the inset of the whole texture, which then answers for frames that have
    // none of their own, such as frameB.
    texture->addSpriteFrameCapInset(nullptr, engine::Rect(5, 6, 7, 8));
    // Adding for a known frame replaces its earlier inset.
    texture->addSpriteFrameCapInset(frameA, engine::Rect(9, 9, 9, 9));
    EXPECT_TRUE(texture->getSpriteFrameCapInset(frameA).equals(engine::Rect(9, 9, 9, 9)));
    EXPECT_TRUE(texture->getSpriteFrameCapInset(frameB).equals(engine::Rect(5, 6, 7, 8)));
    EXPECT_TRUE(texture->getSpriteFrameCapInset(nullptr).equals(engine::Rect(5, 6, 7, 8)));
    texture->release();
}

TEST_F(Texture2DGLTest, AlphaTextureIsRetainedAndMarksPremultiplied)
{
    const uint8_t pixels[4] = {};
    auto* texture = new Texture2D();
    auto* alpha = new Texture2D();
    ASSERT_TRUE(alpha->initWithData(pixels, 4, PF::A8, 2, 2, engine::Size()));
    // Passing null changes nothing: the premultiplied flag stays off and the alpha name reads 0.
    texture->setAlphaTexture(nullptr);
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    EXPECT_EQ(texture->getAlphaTextureName(), 0u);
    texture->setAlphaTexture(alpha);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    EXPECT_EQ(texture->getAlphaTextureName(), alpha->getName());
    // One reference belongs to the test and one to the texture. Releasing the texture gives back
    // its own, and the alpha texture lives on until the test lets go.
    EXPECT_EQ(alpha->getReferenceCount(), 2u);
    texture->release();
    EXPECT_EQ(alpha->getReferenceCount(), 1u);
    alpha->release();
}

TEST_F(Texture2DGLTest, SetGLProgramRetainsTheNewOneBeforeReleasingTheOld)
{
    auto* texture = new Texture2D();
    auto* program = new engine::GLProgram();
    texture->setGLProgram(program);
    EXPECT_EQ(program->getReferenceCount(), 2u);
    // Retaining first takes the count from 2 to 3 and back to 2. Releasing first could destroy a
    // program whose only reference was the texture's.
    texture->setGLProgram(program); // the same program again must survive
    EXPECT_EQ(program->getReferenceCount(), 2u);
    texture->setGLProgram(nullptr);
    EXPECT_EQ(program->getReferenceCount(), 1u);
    texture->setGLProgram(program);
    // Destroying the texture must give back the program reference it still holds.
    texture->release();
    EXPECT_EQ(program->getReferenceCount(), 1u);
    program->release();
}

} // namespace
