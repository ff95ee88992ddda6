/*
 * Runs FrameBuffer and its render targets against live GL state and reads the results back through
 * bindings, object queries and pixels. Two kinds of frame buffer meet here: the shared default,
 * which wraps whatever framebuffer is bound when it is first made, and those from create(), which
 * own their GL object. A test that draws binds the fixture's surface first, then creates, applies,
 * draws and restores. Frame buffers and targets sit in the autorelease pool, so draining it
 * destroys them, and that has to happen before the base fixture tears down.
 */
#include "engine/renderer/FrameBuffer.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/RenderTarget.h"
#include "engine/renderer/Texture2D.h"
#include "tests/support/GLTest.h"

#include <GLES2/gl2.h>

#include <string>
#include <vector>

using bqtest::rgba;
using engine::experimental::FrameBuffer;
using engine::experimental::RenderTarget;
using engine::experimental::RenderTargetBase;
using engine::experimental::RenderTargetDepthStencil;
using engine::experimental::RenderTargetRenderBuffer;

namespace {

// A view that stands for the surface; the frame buffer only asks whether there is one.
class FakeView : public engine::GLView {
public:
    void end() override {}
    void swapBuffers() override {}
};

// Clip-space quad at depth z, drawn in one colour.
class FlatQuad {
public:
    FlatQuad()
    {
        std::string error;
        _program = bqtest::buildProgram(
            "attribute vec4 a_position;\nuniform float u_z;\n"
            "void main() { gl_Position = vec4(a_position.xy, u_z, 1.0); }\n",
            "precision mediump float;\nuniform vec4 u_color;\nvoid main() { gl_FragColor = u_color; }\n", &error);
        EXPECT_NE(_program, 0u) << error;
    }
    ~FlatQuad() { glDeleteProgram(_program); }

    // Replaces the current program and array buffer binding and leaves them changed; depth,
    // stencil and viewport state are the caller's to set.
    void draw(float z, float r, float g, float b) const
    {
        static const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glUseProgram(_program);
        glUniform1f(glGetUniformLocation(_program, "u_z"), z);
        glUniform4f(glGetUniformLocation(_program, "u_color"), r, g, b, 1.0f);
        // With buffer 0 bound, the pointer given below is read as an address in client memory
        // rather than an offset into a buffer.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
    }

private:
    GLuint _program = 0;
};

GLuint boundFramebuffer()
{
    GLint binding = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    return static_cast<GLuint>(binding);
}

class FrameBufferTest : public bqtest::GLTest {
protected:
    void TearDown() override
    {
        // Destructors of pooled objects call GL, so the pool is emptied while the fixture's GL
        // state is still up.
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        bqtest::GLTest::TearDown();
    }

    FakeView* view()
    {
        if (_view == nullptr) _view = new FakeView();
        return _view;
    }

    void drainPool() { engine::PoolManager::getInstance()->getCurrentPool()->clear(); }

    ~FrameBufferTest() override
    {
        // Drops the reference from new; this runs after TearDown, so the pooled frame buffers are
        // gone before the view.
        if (_view != nullptr) _view->release();
    }

private:
    FakeView* _view = nullptr;
};

TEST_F(FrameBufferTest, DefaultWrapsTheFramebufferBoundAtItsCreation)
{
    // The binding has to be in place first: the default takes its name from GL's current state,
    // not from the view.
    gl().bindFramebuffer();
    FrameBuffer* fbo = FrameBuffer::getOrCreateDefaultFBO(view());
    ASSERT_NE(fbo, nullptr);
    EXPECT_TRUE(fbo->isDefaultFBO());
    EXPECT_EQ(fbo->getFBO(), gl().getFramebuffer());
    EXPECT_EQ(fbo->getWidth(), 0u);
    EXPECT_EQ(FrameBuffer::getOrCreateDefaultFBO(view()), fbo);
    EXPECT_EQ(FrameBuffer::getOrCreateDefaultFBO(nullptr), fbo) << "once made, the view no longer matters";
}

TEST_F(FrameBufferTest, DefaultNeedsAView)
{
    // The null call must come first, since an existing default would be returned whatever the
    // view.
    EXPECT_EQ(FrameBuffer::getOrCreateDefaultFBO(nullptr), nullptr);
    EXPECT_NE(FrameBuffer::getOrCreateDefaultFBO(view()), nullptr) << "a failed call leaves no default behind";
}

// The default frame buffer wraps a framebuffer it did not make: destroying it must leave that one alive,
// while a frame buffer of our own deletes its object.
TEST_F(FrameBufferTest, DestructorDeletesOnlyFramebuffersItOwns)
{
    gl().bindFramebuffer();
    FrameBuffer* defaultFBO = FrameBuffer::getOrCreateDefaultFBO(view());
    FrameBuffer* own = FrameBuffer::create(1, 8, 8);
    ASSERT_NE(defaultFBO, nullptr);
    ASSERT_NE(own, nullptr);
    const GLuint ownName = own->getFBO();
    // glGenFramebuffers only reserves a name; glIsFramebuffer answers true once it has been bound,
    // which this apply and restore brings about.
    own->applyFBO();
    own->restoreFBO();
    ASSERT_TRUE(glIsFramebuffer(ownName));
    drainPool();

    EXPECT_FALSE(glIsFramebuffer(ownName));
    EXPECT_TRUE(glIsFramebuffer(gl().getFramebuffer()));
    gl().bindFramebuffer();
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(pixel(10, 10), rgba(255, 0, 0));

    FrameBuffer* again = FrameBuffer::getOrCreateDefaultFBO(view());
    ASSERT_NE(again, nullptr) << "the default pointer is cleared with its object";
    EXPECT_TRUE(again->isDefaultFBO());
}

TEST_F(FrameBufferTest, ClearAllResetsColourDepthAndStencilAndKeepsTheBinding)
{
    gl().bindFramebuffer();
    ASSERT_NE(FrameBuffer::getOrCreateDefaultFBO(view()), nullptr);
    glClearColor(1, 0, 0, 1);
    glClearDepthf(0.0f);
    glClearStencil(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    // A framebuffer that FrameBuffer knows nothing about shows that the previous binding is saved
    // and put back, not replaced by the default.
    GLuint other = 0;
    glGenFramebuffers(1, &other);
    glBindFramebuffer(GL_FRAMEBUFFER, other);
    FrameBuffer::clearAllFBOs();
    EXPECT_EQ(boundFramebuffer(), other);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &other);

    EXPECT_EQ(pixel(0, 0), rgba(0, 0, 0, 255));
    EXPECT_EQ(pixel(63, 63), rgba(0, 0, 0, 255));

    // Passes only where depth went back to 1.0 and stencil to 0.
    gl().bindFramebuffer();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 0, 0xFF);
    // z 0.5 becomes window depth 0.75, which is less than 1.0 but not less than the old 0.0, and a
    // leftover stencil of 1 fails the test against 0.
    FlatQuad().draw(0.5f, 0, 1, 0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    EXPECT_EQ(pixel(32, 32), rgba(0, 255, 0));
}

enum class ColourKind { RENDER_BUFFER, TEXTURE };

class FrameBufferTargetTest : public FrameBufferTest, public ::testing::WithParamInterface<ColourKind> {};

RenderTargetBase* makeColourTarget(ColourKind kind)
{
    if (kind == ColourKind::RENDER_BUFFER) return RenderTargetRenderBuffer::create(16, 8);
    // Grey bytes, 16 * 8 * 4 = 512 of them, so a target that was never cleared would not read as
    // black.
    const std::vector<unsigned char> pixels(16 * 8 * 4, 0x80);
    auto* texture = new engine::Texture2D();
    const bool ok = texture->initWithData(pixels.data(), static_cast<int64_t>(pixels.size()),
                                          engine::Texture2D::PixelFormat::RGBA8888, 16, 8, engine::Size(16, 8));
    EXPECT_TRUE(ok);
    RenderTargetBase* target = RenderTarget::create(texture);
    // Gives up the creation reference; the target has to keep the texture alive from here on.
    texture->release();
    return target;
}

// An own frame buffer attaches its targets at its first apply, then clears and draws into them alone.
TEST_P(FrameBufferTargetTest, AttachesTargetsAndDrawsIntoThem)
{
    // Blue on the surface reveals at the end whether any clear or draw leaked out of the target.
    gl().bindFramebuffer();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    FrameBuffer* fbo = FrameBuffer::create(3, 16, 8);
    ASSERT_NE(fbo, nullptr);
    RenderTargetBase* colour = makeColourTarget(GetParam());
    ASSERT_NE(colour, nullptr);
    fbo->attachRenderTarget(colour);
    fbo->attachDepthStencilTarget(RenderTargetDepthStencil::create(16, 8));
    // One reference belongs to the pool, the other to the frame buffer.
    EXPECT_EQ(colour->getReferenceCount(), 2u) << "the frame buffer holds its target";

    fbo->clearFBO();
    EXPECT_EQ(boundFramebuffer(), gl().getFramebuffer());
    fbo->applyFBO();
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // Starts at 9 so that a read that writes nothing is not taken for a cleared pixel.
    GLubyte cleared[4] = {9, 9, 9, 9};
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, cleared);
    glViewport(0, 0, 16, 8);
    glEnable(GL_DEPTH_TEST);
    // z 0 becomes window depth 0.5, which passes the default GL_LESS only if the attached depth
    // buffer was cleared to a larger value.
    FlatQuad().draw(0.0f, 1, 1, 0);
    glDisable(GL_DEPTH_TEST);
    GLubyte drawn[4] = {0, 0, 0, 0};
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, drawn);
    fbo->restoreFBO();
    EXPECT_EQ(boundFramebuffer(), gl().getFramebuffer());

    EXPECT_EQ(cleared[0] + cleared[1] + cleared[2], 0);
    EXPECT_EQ(cleared[3], 255);
    EXPECT_EQ(drawn[0], 255);
    EXPECT_EQ(drawn[1], 255);
    EXPECT_EQ(drawn[2], 0);
    EXPECT_EQ(pixel(3, 3), rgba(0, 0, 255)) << "the surface is untouched";
}

INSTANTIATE_TEST_SUITE_P(FrameBuffer, FrameBufferTargetTest,
                         ::testing::Values(ColourKind::RENDER_BUFFER, ColourKind::TEXTURE),
                         [](const ::testing::TestParamInfo<ColourKind>& info) {
                             return std::string(info.param == ColourKind::TEXTURE ? "Texture" : "RenderBuffer");
                         });

TEST_F(FrameBufferTest, DefaultTakesNoTargets)
{
    gl().bindFramebuffer();
    FrameBuffer* fbo = FrameBuffer::getOrCreateDefaultFBO(view());
    ASSERT_NE(fbo, nullptr);
    RenderTargetRenderBuffer* colour = RenderTargetRenderBuffer::create(4, 4);
    fbo->attachRenderTarget(colour);
    EXPECT_EQ(fbo->getRenderTarget(), nullptr);
    fbo->applyFBO();
    GLint attached = -1;
    // The query addresses the bound framebuffer, hence its place before restoreFBO().
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
    fbo->restoreFBO();
    EXPECT_NE(static_cast<GLuint>(attached), colour->getBuffer());
}

// Uses no fixture, so no GL context is set up here and bad input has to be refused before GL is
// needed.
TEST(FrameBufferRenderTargetTest, EmptySizesAndNullTexturesMakeNoTarget)
{
    EXPECT_EQ(RenderTargetRenderBuffer::create(0, 4), nullptr);
    EXPECT_EQ(RenderTargetDepthStencil::create(4, 0), nullptr);
    EXPECT_EQ(RenderTarget::create(nullptr), nullptr);
}

} // namespace
