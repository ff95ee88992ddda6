/*
 * Drives StencilStateManager on a live GL context and checks both the stencil state it sets and
 * the pixels that get through. A level runs in a fixed order: onBeforeVisit opens it, drawStencil
 * draws its shape, onAfterDrawStencil turns that shape into a clip, draw paints the content and
 * onAfterVisit closes it. Levels nest like a stack, and their depth is one static counter shared
 * by the managers, -1 when no level is open. A test therefore has to close what it opened,
 * innermost first.
 */
#include "engine/renderer/StencilStateManager.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/Mat4.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/RenderState.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/GLTest.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using engine::StencilStateManager;

namespace {

constexpr uint32_t kBlack = bqtest::rgba(0, 0, 0);
constexpr uint32_t kGreen = bqtest::rgba(0, 255, 0);

// A rectangle in clip space.
struct Box {
    float x0, y0, x1, y1;
};
constexpr Box kFull{-1, -1, 1, 1};
constexpr Box kLeft{-1, -1, 0, 1};
constexpr Box kBottom{-1, -1, 1, 0};

GLint getInt(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

class StencilStateManagerTest : public bqtest::GLTest {
protected:
    void SetUp() override
    {
        bqtest::GLTest::SetUp();
        engine::RenderState::initialize();
        _program = engine::GLProgramCache::getInstance()->getGLProgram(engine::GLProgram::SHADER_NAME_POSITION_U_COLOR);
        ASSERT_NE(_program, nullptr);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 1);
        glClearStencil(0);
        // glClear obeys the stencil write mask, so with some bits masked off the old values in
        // those planes would stay.
        glStencilMask(0xFF);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    void TearDown() override
    {
        engine::GLProgramCache::destroyInstance();
        engine::RenderState::finalize();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        bqtest::GLTest::TearDown();
    }

    // Draws the box in one colour through the current stencil state, as a node's command would.
    void draw(const Box& box, float r, float g, float b)
    {
        const GLfloat color[4] = {r, g, b, 1};
        const GLfloat vertices[] = {box.x0, box.y0, box.x1, box.y0, box.x1, box.y1, box.x0, box.y1};
        _program->use();
        _program->setUniformsForBuiltins(engine::Mat4::IDENTITY);
        _program->setUniformLocationWith4fv(_program->getUniformLocation("u_color"), color, 1);
        // With buffer 0 bound, the pointer passed below is an address in client memory that GL
        // reads during glDrawArrays. With another buffer bound it would be taken as an offset into
        // that buffer.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, vertices);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    }
    // The stencil shape is drawn in red: it must never reach the colour buffer.
    void drawStencil(const Box& box) { draw(box, 1, 0, 0); }

    // Colours at the centres of the quadrants: bottom-left, bottom-right, top-left, top-right.
    std::vector<uint32_t> quadrants()
    {
        return {pixel(16, 16), pixel(48, 16), pixel(16, 48), pixel(48, 48)};
    }

    engine::GLProgram* _program = nullptr;
};

// In both cases bit 0 ends up 1 where content may appear: inside the shape when plain, outside it
// when inverted. That is why the function, reference and mask checked below are the same for both.
TEST_F(StencilStateManagerTest, OneLevelClipsInsideTheShapeOrOutsideWhenInverted)
{
    struct Case {
        bool inverted;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {false, {kGreen, kBlack, kGreen, kBlack}},
        {true, {kBlack, kGreen, kBlack, kGreen}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inverted ? "inverted" : "plain");
        // Only the colour is cleared. The inverted case starts with bit 0 still set in the left
        // half by the plain one, and onBeforeVisit has to replace it.
        glClear(GL_COLOR_BUFFER_BIT);
        StencilStateManager manager;
        manager.setInverted(c.inverted);
        manager.onBeforeVisit();
        EXPECT_EQ(StencilStateManager::getCurrentStencilLayer(), 0);
        EXPECT_EQ(getInt(GL_STENCIL_WRITEMASK), 1);
        drawStencil(kLeft);
        manager.onAfterDrawStencil();
        EXPECT_EQ(getInt(GL_STENCIL_FUNC), GL_EQUAL);
        EXPECT_EQ(getInt(GL_STENCIL_REF), 1);
        EXPECT_EQ(getInt(GL_STENCIL_VALUE_MASK), 1);
        draw(kFull, 0, 1, 0);
        manager.onAfterVisit();
        EXPECT_EQ(StencilStateManager::getCurrentStencilLayer(), -1);
        // Red leaking from the shape would show in the inverted case, whose left half must stay
        // black; in the plain case the green covers it.
        EXPECT_EQ(quadrants(), c.expected);
    }
}

TEST_F(StencilStateManagerTest, NestedLevelsClipToTheIntersection)
{
    struct Case {
        bool outerInverted;
        bool innerInverted;
        std::vector<uint32_t> expected; // bottom-left, bottom-right, top-left, top-right
    };
    // The shapes are the left half and the bottom half. Bottom-left lies in both, bottom-right
    // only in the bottom half, top-left only in the left half and top-right in neither, so each
    // combination leaves exactly one quadrant green.
    const Case cases[] = {
        {false, false, {kGreen, kBlack, kBlack, kBlack}},
        {false, true, {kBlack, kBlack, kGreen, kBlack}},
        {true, false, {kBlack, kGreen, kBlack, kBlack}},
        {true, true, {kBlack, kBlack, kBlack, kGreen}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "outer " << c.outerInverted << " inner " << c.innerInverted);
        glClear(GL_COLOR_BUFFER_BIT);
        StencilStateManager outer;
        StencilStateManager inner;
        outer.setInverted(c.outerInverted);
        inner.setInverted(c.innerInverted);

        outer.onBeforeVisit();
        drawStencil(kLeft);
        outer.onAfterDrawStencil();
        inner.onBeforeVisit();
        EXPECT_EQ(StencilStateManager::getCurrentStencilLayer(), 1);
        // Layer n writes the bit 1 << n, here 2, so drawing the inner shape cannot disturb the
        // outer level's bit 0.
        EXPECT_EQ(getInt(GL_STENCIL_WRITEMASK), 2);
        drawStencil(kBottom);
        inner.onAfterDrawStencil();
        // Content must pass both levels: 1 | 2 = 3. A pixel inside the inner shape alone holds 2
        // and is rejected.
        EXPECT_EQ(getInt(GL_STENCIL_REF), 3);
        EXPECT_EQ(getInt(GL_STENCIL_VALUE_MASK), 3);
        draw(kFull, 0, 1, 0);
        inner.onAfterVisit();
        // Back in the outer level: its own clipping holds again.
        EXPECT_EQ(getInt(GL_STENCIL_VALUE_MASK), 1);
        outer.onAfterVisit();
        EXPECT_EQ(StencilStateManager::getCurrentStencilLayer(), -1);
        EXPECT_EQ(quadrants(), c.expected);
    }
}

TEST_F(StencilStateManagerTest, ClosingTheLevelsPutsBackTheSavedStencilAndDepthState)
{
    for (bool stencilWasOn : {false, true}) {
        SCOPED_TRACE(stencilWasOn ? "stencil on" : "stencil off");
        if (stencilWasOn) {
            glEnable(GL_STENCIL_TEST);
        } else {
            glDisable(GL_STENCIL_TEST);
        }
        // These stencil values differ from the GL defaults, and the three operations differ from
        // each other, so neither a plain reset nor two swapped operations would pass the checks at
        // the end.
        glStencilMask(0xF0);
        glStencilFunc(GL_LEQUAL, 5, 0x0F);
        glStencilOp(GL_INCR, GL_DECR, GL_INVERT);
        glDepthMask(GL_TRUE);
        // The engine keeps its own record of depth writing beside GL's. Both start as on, because
        // the manager must switch both off and later both back on.
        engine::RenderState::StateBlock::getDefaultState()->setDepthWrite(true);

        StencilStateManager outer;
        StencilStateManager inner;
        outer.onBeforeVisit();
        GLboolean depthWrite = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
        EXPECT_EQ(depthWrite, GL_FALSE);
        EXPECT_FALSE(engine::RenderState::StateBlock::getDefaultState()->isDepthWrite());
        outer.onAfterDrawStencil();
        inner.onBeforeVisit();
        inner.onAfterDrawStencil();
        inner.onAfterVisit();
        outer.onAfterVisit();

        EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST) == GL_TRUE, stencilWasOn);
        EXPECT_EQ(getInt(GL_STENCIL_WRITEMASK), 0xF0);
        EXPECT_EQ(getInt(GL_STENCIL_FUNC), GL_LEQUAL);
        EXPECT_EQ(getInt(GL_STENCIL_REF), 5);
        EXPECT_EQ(getInt(GL_STENCIL_VALUE_MASK), 0x0F);
        EXPECT_EQ(getInt(GL_STENCIL_FAIL), GL_INCR);
        EXPECT_EQ(getInt(GL_STENCIL_PASS_DEPTH_FAIL), GL_DECR);
        EXPECT_EQ(getInt(GL_STENCIL_PASS_DEPTH_PASS), GL_INVERT);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
        EXPECT_EQ(depthWrite, GL_TRUE);
        EXPECT_TRUE(engine::RenderState::StateBlock::getDefaultState()->isDepthWrite());
        EXPECT_EQ(StencilStateManager::getCurrentStencilLayer(), -1);
    }
}

TEST_F(StencilStateManagerTest, LevelsBeyondTheStencilBitsAreRefusedWithALogLine)
{
    const int bits = getInt(GL_STENCIL_BITS);
    // The 0xFF masks and the log text below hold only for eight bits.
    ASSERT_EQ(bits, 8);
    // Levels 0..7 use every bit; only the deepest usable one clips (to the left half).
    std::vector<std::unique_ptr<StencilStateManager>> levels;
    for (int i = 0; i < bits; ++i) {
        levels.push_back(std::make_unique<StencilStateManager>());
        levels.back()->onBeforeVisit();
        drawStencil(i == bits - 1 ? kLeft : kFull);
        levels.back()->onAfterDrawStencil();
    }
    ASSERT_EQ(getInt(GL_STENCIL_VALUE_MASK), 0xFF);

    StencilStateManager tooDeep;
    bqtest::CaptureStdout capture;
    // The log counts levels from 1, so layer 8 appears as level 9. Two rounds with the same
    // manager must give just one line.
    for (int frame = 0; frame < 2; ++frame) {
        tooDeep.onBeforeVisit();
        // A refused level still counts, so its onAfterVisit has something to take back and the
        // counter returns to the enclosing layer.
        EXPECT_EQ(StencilStateManager::getCurrentStencilLayer(), bits);
        drawStencil(kBottom);
        tooDeep.onAfterDrawStencil();
        draw(kFull, 0, 1, 0);
        tooDeep.onAfterVisit();
    }
    EXPECT_EQ(capture.finish(),
              "StencilStateManager: clipping level 9 needs more than the 8 stencil bits; it does not clip\n");

    // The refused level neither drew its shape nor clipped; the enclosing ones still do.
    EXPECT_EQ(quadrants(), (std::vector<uint32_t>{kGreen, kBlack, kGreen, kBlack}));
    EXPECT_EQ(getInt(GL_STENCIL_VALUE_MASK), 0xFF);
    // The vector is walked backwards so that the innermost level closes first.
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) (*it)->onAfterVisit();
    EXPECT_EQ(StencilStateManager::getCurrentStencilLayer(), -1);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

} // namespace
