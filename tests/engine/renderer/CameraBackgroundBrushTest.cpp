/*
 * Checks through pixels and GL state what the camera brushes do to the colour and depth buffers.
 * The depth brush fills the depth with its constant, or leaves its draw out when DepthClearRecord
 * shows that the buffer already holds the far plane. Most tests paint the frame red at depth 0,
 * let a brush draw, and then draw a blue probe that shows only where the stored depth is larger.
 * Raw GL calls do not reach the record by themselves, so the tests report them with noteClear and
 * noteDrawing where that matters.
 */
#include "engine/renderer/CameraBackgroundBrush.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Configuration.h"
#include "engine/renderer/DepthClearRecord.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "tests/support/GLTest.h"

#include <GLES2/gl2.h>

#include <functional>
#include <string>

using bqtest::rgba;
using engine::CameraBackgroundBrush;
using engine::CameraBackgroundDepthBrush;
using engine::DepthClearRecord;

namespace {

// The plain brush: nothing but the base behaviour.
class PlainBrush : public CameraBackgroundBrush {
public:
    PlainBrush() = default;
};

// Draws a blue full-window quad at clip depth z with GL_LESS; blue shows where the stored depth is larger.
void drawProbe(float z)
{
    std::string error;
    const GLuint program = bqtest::buildProgram(
        "attribute vec4 a_position;\nuniform float u_z;\n"
        "void main() { gl_Position = vec4(a_position.xy, u_z, 1.0); }\n",
        "precision mediump float;\nvoid main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n", &error);
    // A failed ASSERT returns from this helper only; the calling test goes on and then fails at
    // its pixel checks where it expects blue.
    ASSERT_NE(program, 0u) << error;
    static const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glUseProgram(program);
    glUniform1f(glGetUniformLocation(program, "u_z"), z);
    // With no buffer bound, the pointer passed below is read as client memory; with one bound it
    // would be taken as an offset into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    // With the default depth range, clip z is stored as (z + 1) / 2: a probe at 0.9 has depth
    // 0.95, which passes against a stored 1 and fails against 0.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisable(GL_DEPTH_TEST);
    glDisableVertexAttribArray(0);
    // The program is still current, so GL deletes it only once another one is used. Tests that
    // look at the current program therefore call glUseProgram(0) first.
    glDeleteProgram(program);
}

class CameraBackgroundBrushTest : public bqtest::GLTest {
protected:
    void SetUp() override
    {
        bqtest::GLTest::SetUp();
        // Draws and pixel reads then go to the test's own framebuffer.
        gl().bindFramebuffer();
    }

    void TearDown() override
    {
        // The brushes from createDepthBrush are not released by the tests; emptying the pool drops
        // them before GLTest's own teardown.
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        bqtest::GLTest::TearDown();
    }

    // Red everywhere, depth 0 everywhere: any probe fails until a brush resets the depth.
    void fillRedAtNearDepth()
    {
        // This clear is not reported to DepthClearRecord, and it leaves the GL clear depth at 0
        // for any later clear that does not set its own.
        glClearColor(1, 0, 0, 1);
        glClearDepthf(0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Clears depth only, as the engine's clears do, and tells the record.
    static void engineClearDepth(float depth)
    {
        // glClear skips the depth buffer while depth writes are off.
        glDepthMask(GL_TRUE);
        glClearDepthf(depth);
        glClear(GL_DEPTH_BUFFER_BIT);
        // noteClear takes no arguments, so the clear depth, write mask, scissor and framebuffer
        // have to stay as they were for the clear until it has run.
        DepthClearRecord::noteClear();
    }
};

TEST_F(CameraBackgroundBrushTest, PlainBrushIsNoneAndDrawsNothing)
{
    auto* brush = new PlainBrush();
    EXPECT_EQ(brush->getBrushType(), CameraBackgroundBrush::BrushType::NONE);
    EXPECT_TRUE(brush->isValid());
    EXPECT_TRUE(brush->init());
    EXPECT_EQ(brush->getGLProgramState(), nullptr);
    fillRedAtNearDepth();
    brush->drawBackground(nullptr);
    // The probe's 0.95 loses against the stored 0, so red remains; blue would mean that the plain
    // brush had touched the depth.
    drawProbe(0.9f);
    EXPECT_EQ(pixel(32, 32), rgba(255, 0, 0));
    brush->release();
}

// The program is taken at the first draw that is not left out, so a brush that never draws never compiles it.
TEST_F(CameraBackgroundBrushTest, DepthBrushTakesTheCameraClearProgramAtItsFirstDraw)
{
    CameraBackgroundDepthBrush* brush = CameraBackgroundBrush::createDepthBrush(1.0f);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->getBrushType(), CameraBackgroundBrush::BrushType::DEPTH);
    EXPECT_FLOAT_EQ(brush->getDepth(), 1.0f);
    EXPECT_EQ(brush->getGLProgramState(), nullptr) << "nothing taken at creation";

    // The buffer now holds just what a brush at 1.0 would write, so the next draw is left out.
    engineClearDepth(1.0f);
    brush->drawBackground(nullptr);
    EXPECT_EQ(brush->getGLProgramState(), nullptr) << "a draw left out takes nothing";

    // Marks the cleared depth as drawn over, so the same brush now has to draw and needs its
    // program.
    DepthClearRecord::noteDrawing();
    brush->drawBackground(nullptr);
    engine::GLProgramState* state = brush->getGLProgramState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state, engine::GLProgramState::getOrCreateWithGLProgramName(engine::GLProgram::SHADER_NAME_CAMERA_CLEAR));
    EXPECT_EQ(state->getReferenceCount(), 2u) << "the cache's reference and the brush's";
    // A further draw must neither look up another state nor retain this one again, or the count
    // would rise to 3.
    brush->drawBackground(nullptr);
    EXPECT_EQ(brush->getGLProgramState(), state);
    EXPECT_EQ(state->getReferenceCount(), 2u) << "taken once";
}

// Run with and without vertex array objects: the configuration reports them only once it has read the GPU.
class CameraBackgroundBrushDepthTest : public CameraBackgroundBrushTest,
                                       public ::testing::WithParamInterface<bool> {};

TEST_P(CameraBackgroundBrushDepthTest, FillsDepthOnlyWithItsConstant)
{
    if (GetParam()) {
        engine::Configuration::getInstance()->gatherGPUInfo();
        ASSERT_TRUE(engine::Configuration::getInstance()->supportsVertexArrayObject());
    }
    // Brush depths are clip values like the probe's. A brush at 0 stores 0.5: a probe at 0.1 has
    // depth 0.55 and stays hidden, one at -0.1 has 0.45 and shows. A brush at -1 stores 0, which
    // hides even the probe at -0.9 with its 0.05.
    const struct {
        float brushDepth;
        float probeZ;
        bool probeShows;
    } cases[] = {
        {1.0f, 0.9f, true},
        {0.0f, 0.1f, false},
        {0.0f, -0.1f, true},
        {-1.0f, -0.9f, false},
    };
    for (const auto& c : cases) {
        CameraBackgroundDepthBrush* brush = CameraBackgroundBrush::createDepthBrush(c.brushDepth);
        ASSERT_NE(brush, nullptr);
        // Depth 0 is the nearest there is, so an ordinary GL_LESS draw could not replace it; the
        // brush has to write whatever is stored.
        fillRedAtNearDepth();
        brush->drawBackground(nullptr);
        EXPECT_EQ(pixel(5, 5), rgba(255, 0, 0)) << "no colour is written, depth " << c.brushDepth;
        drawProbe(c.probeZ);
        const uint32_t expected = c.probeShows ? rgba(0, 0, 255) : rgba(255, 0, 0);
        // Two pixels far apart on the diagonal, since the fill has to reach across the window.
        EXPECT_EQ(pixel(0, 0), expected) << c.brushDepth << " vs " << c.probeZ;
        EXPECT_EQ(pixel(63, 63), expected) << c.brushDepth << " vs " << c.probeZ;
    }
}

INSTANTIATE_TEST_SUITE_P(CameraBackgroundBrush, CameraBackgroundBrushDepthTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "VertexArrayObject" : "PlainBuffers");
                         });

// The brush leaves its draw out only where the depth buffer already holds what the draw would write.
TEST_F(CameraBackgroundBrushTest, DepthBrushDrawsUnlessTheDepthIsClearedToTheFarPlane)
{
    // Each row prepares the buffer and the record in before(), then states whether the brush draws
    // and whether the probe shows. For the brush short of the far plane the buffer holds 1, but
    // the brush must write 0.5, which hides the probe at 0.1 with its depth of 0.55.
    const struct {
        const char* label;
        std::function<void()> before;
        float brushDepth;
        bool draws;
        float probeZ;
        bool probeShows;
    } cases[] = {
        {"cleared to the far plane", [] { engineClearDepth(1.0f); }, 1.0f, false, 0.9f, true},
        {"drawn over since the clear",
         [this] {
             // The red fill puts the depth back to 0 after the noted clear; if the brush trusted
             // that clear, the probe would stay hidden.
             engineClearDepth(1.0f);
             DepthClearRecord::noteDrawing();
             fillRedAtNearDepth();
         },
         1.0f, true, 0.9f, true},
        {"cleared inside a scissor box only",
         [] {
             // The clear reaches only pixels 20 to 27 on each axis. The corners checked below keep
             // depth 0, so they turn blue only if the brush draws. The scissor test stays on until
             // engineClearDepth has noted the clear.
             glEnable(GL_SCISSOR_TEST);
             glScissor(20, 20, 8, 8);
             engineClearDepth(1.0f);
             glDisable(GL_SCISSOR_TEST);
         },
         1.0f, true, 0.9f, true},
        {"a clear with depth writes off",
         [] {
             // The buffer really holds 0. The second clear asks for 1 but changes nothing because
             // the mask is off, so the record must not take it for a far-plane clear. The mask
             // comes back only after noteClear.
             engineClearDepth(0.0f);
             glDepthMask(GL_FALSE);
             glClearDepthf(1.0f);
             glClear(GL_DEPTH_BUFFER_BIT);
             DepthClearRecord::noteClear();
             glDepthMask(GL_TRUE);
         },
         1.0f, true, 0.9f, true},
        {"cleared to another depth", [] { engineClearDepth(0.5f); }, 1.0f, true, 0.9f, true},
        {"a brush short of the far plane", [] { engineClearDepth(1.0f); }, 0.0f, true, 0.1f, false},
        {"another framebuffer cleared",
         [this] {
             // A depth-only framebuffer is cleared to the far plane while the test's own one still
             // holds 0, so a clear counts only for the framebuffer it was made in.
             GLuint framebuffer = 0;
             GLuint depth = 0;
             glGenFramebuffers(1, &framebuffer);
             glGenRenderbuffers(1, &depth);
             glBindRenderbuffer(GL_RENDERBUFFER, depth);
             glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kWidth, kHeight);
             glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
             glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
             engineClearDepth(1.0f);
             // Rebound before the deletion, because deleting the bound framebuffer would switch
             // the binding to 0.
             gl().bindFramebuffer();
             glDeleteFramebuffers(1, &framebuffer);
             glDeleteRenderbuffers(1, &depth);
         },
         1.0f, true, 0.9f, true},
    };
    for (const auto& c : cases) {
        CameraBackgroundDepthBrush* brush = CameraBackgroundBrush::createDepthBrush(c.brushDepth);
        ASSERT_NE(brush, nullptr);
        // Cancels a clear noted in the previous round, so each row starts from a record that gives
        // no reason to leave the draw out.
        DepthClearRecord::noteDrawing();
        fillRedAtNearDepth();
        c.before();
        // With no program current, a nonzero one after drawBackground shows that the brush drew,
        // as it leaves its program in use.
        glUseProgram(0);
        brush->drawBackground(nullptr);
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(current != 0, c.draws) << c.label;
        EXPECT_EQ(pixel(5, 5), rgba(255, 0, 0)) << c.label << ": no colour is written";
        drawProbe(c.probeZ);
        const uint32_t expected = c.probeShows ? rgba(0, 0, 255) : rgba(255, 0, 0);
        EXPECT_EQ(pixel(0, 0), expected) << c.label;
        EXPECT_EQ(pixel(63, 63), expected) << c.label;
    }
}

// As in a frame: the renderer's clear, the first camera's brush, a pass of the renderer, the next camera's brush.
TEST_F(CameraBackgroundBrushTest, OnlyTheBrushRightAfterTheRenderersClearIsLeftOut)
{
    CameraBackgroundDepthBrush* brush = CameraBackgroundBrush::createDepthBrush(1.0f);
    ASSERT_NE(brush, nullptr);
    engine::Renderer renderer;
    fillRedAtNearDepth();
    // The renderer clears to the clear depth in force, which the frame buffers' clears leave at 1.
    glClearDepthf(1.0f);
    // This test makes no noteClear or noteDrawing calls of its own: the renderer has to report its
    // clear and its pass to the record itself.
    renderer.clear();
    glUseProgram(0);
    brush->drawBackground(nullptr);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0) << "the first camera's brush is left out";

    // Nothing was queued, yet the pass has to end the validity of the clear. The raw clear to 0
    // below is not noted, so only render() can make the next brush draw.
    renderer.render();
    // What the pass drew: depth nearer than the far plane.
    glDepthMask(GL_TRUE);
    glClearDepthf(0.0f);
    glClear(GL_DEPTH_BUFFER_BIT);
    brush->drawBackground(nullptr);
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    // Compares with the brush's own program, which is stricter than checking for a nonzero one.
    EXPECT_EQ(static_cast<GLuint>(current), brush->getGLProgramState()->getGLProgram()->getProgram());
    drawProbe(0.9f);
    EXPECT_EQ(pixel(0, 0), rgba(0, 0, 255)) << "the second brush reset the depth";
}

TEST_F(CameraBackgroundBrushTest, DepthBrushPutsBackTheDepthState)
{
    CameraBackgroundDepthBrush* brush = CameraBackgroundBrush::createDepthBrush(1.0f);
    ASSERT_NE(brush, nullptr);
    // Two rows have depth writes off, which the brush has to turn on for its fill and then off
    // again.
    const struct {
        bool depthTest;
        GLenum depthFunc;
        GLboolean depthMask;
    } cases[] = {
        {false, GL_LEQUAL, GL_FALSE},
        {true, GL_GREATER, GL_TRUE},
        {true, GL_LESS, GL_FALSE},
    };
    for (const auto& c : cases) {
        if (c.depthTest) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
        glDepthFunc(c.depthFunc);
        glDepthMask(c.depthMask);
        // The colour mask is the exception to putting back: the brush leaves all four channels on.
        // It is set anew in each round because the previous draw has changed it.
        glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
        brush->drawBackground(nullptr);

        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, c.depthTest);
        GLint func = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &func);
        EXPECT_EQ(static_cast<GLenum>(func), c.depthFunc);
        GLboolean mask = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_EQ(mask, c.depthMask);
        // Starts as all false, so a query that wrote nothing would fail the check.
        GLboolean colorMask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
        glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
        EXPECT_TRUE(colorMask[0] && colorMask[1] && colorMask[2] && colorMask[3]) << "colour writes are left on";
    }
}

} // namespace
