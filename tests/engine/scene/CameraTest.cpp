/*
 * Checks a camera's matrices, its place in the drawing order and the GL state it changes during a
 * pass. A fake view gives the director a 1024 x 768 window, from which a new camera takes its
 * default position and projection, so the view must be set before a camera is created. Matrix
 * tests compare projected points with hand-computed ones; scene tests record which camera was
 * visiting at each draw. The last tests bracket a pass with apply and restore and read the
 * viewport, binding and pixels straight from GL.
 */
#include "engine/scene/Camera.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Director.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/CameraBackgroundBrush.h"
#include "engine/renderer/FrameBuffer.h"
#include "engine/renderer/RenderTarget.h"
#include "engine/scene/Scene.h"
#include "tests/support/GLTest.h"

#include <GLES2/gl2.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

using bqtest::rgba;
using engine::Camera;
using engine::Director;
using engine::Mat4;
using engine::Size;
using engine::Vec2;
using engine::Vec3;
using engine::experimental::FrameBuffer;
using engine::experimental::Viewport;

namespace {

// A surface of a given design size; the director takes its window size from it.
class FakeView : public engine::GLView {
public:
    // Writes the size field directly, so no window or surface is opened.
    explicit FakeView(const Size& size) { _designResolutionSize = size; }
    // As a real view: ending drops the reference the director handed over.
    void end() override { release(); }
    void swapBuffers() override {}
};

// Exposes the constructor, which leaves the depth as it was before create.
class BareCamera : public Camera {
public:
    BareCamera() = default;
};

// Records which camera was visiting each time it was asked to draw.
class RecordingNode : public engine::Node {
public:
    RecordingNode() = default;
    void draw(engine::Renderer* /*renderer*/, const Mat4& /*transform*/, std::uint32_t /*flags*/) override
    {
        // The visiting camera is set only during a camera's pass, so it has to be read here and
        // not after rendering.
        drawnBy.push_back(Camera::getVisitingCamera());
    }
    std::vector<Camera*> drawnBy;
};

std::array<GLint, 4> currentViewport()
{
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    return viewport;
}

GLuint boundFramebuffer()
{
    // glGetIntegerv writes signed integers, so the name is read as one and converted afterwards.
    GLint binding = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    return static_cast<GLuint>(binding);
}

Vec3 transformPoint(const Mat4& matrix, const Vec3& point)
{
    // Transforms with w = 1, so translation counts, and does not divide by the resulting w. That
    // suits view matrices but not projections.
    Vec3 result;
    matrix.transformVector(point.x, point.y, point.z, 1.0f, &result);
    return result;
}

class CameraTest : public bqtest::GLTest {
protected:
    void SetUp() override
    {
        bqtest::GLTest::SetUp();
        setWindowSize(Size(1024, 768));
    }

    void TearDown() override
    {
        // Frees the autoreleased cameras, scenes and frame buffers before the view and the base
        // fixture's GL set-up are taken down.
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        Director::getInstance()->setOpenGLView(nullptr);
        bqtest::GLTest::TearDown();
    }

    void setWindowSize(const Size& size)
    {
        auto* view = new FakeView(size);
        Director::getInstance()->setOpenGLView(view);
        // Gives up the creator's reference, leaving the view to the director until another view or
        // null replaces it.
        view->release();
    }
};

TEST_F(CameraTest, DefaultPerspectiveCameraLooksAtTheWindowCentre)
{
    Camera* camera = Camera::create();
    ASSERT_NE(camera, nullptr);
    // The eye distance at which a 60 degree field of view spans the 768 window height: 768 / (2 *
    // tan 30°), about 665.1.
    const float zEye = 768 / 1.1547005f;
    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);
    EXPECT_FLOAT_EQ(camera->getFOV(), 60.0f);
    EXPECT_FLOAT_EQ(camera->getAspectRatio(), 1.3333334f);
    EXPECT_FLOAT_EQ(camera->getNearPlane(), 10.0f);
    // The far plane lies half a window height behind the z = 0 plane: 665.1 + 384 is about 1049.1.
    EXPECT_NEAR(camera->getFarPlane(), zEye + 384, 1e-3);
    EXPECT_FLOAT_EQ(camera->getPosition3D().x, 512.0f);
    EXPECT_FLOAT_EQ(camera->getPosition3D().y, 384.0f);
    EXPECT_NEAR(camera->getPosition3D().z, zEye, 1e-3);

    // The view puts the window centre straight ahead at the eye distance.
    const Vec3 centre = transformPoint(camera->getViewMatrix(), Vec3(512, 384, 0));
    EXPECT_NEAR(centre.x, 0.0f, 1e-3);
    EXPECT_NEAR(centre.y, 0.0f, 1e-3);
    // The camera looks along negative z in its own space, so a point in front has a negative z.
    EXPECT_NEAR(centre.z, -zEye, 1e-2);
}

TEST_F(CameraTest, ProjectGLMapsTheWindowOntoItself)
{
    Camera* camera = Camera::create();
    ASSERT_NE(camera, nullptr);
    // On the z = 0 plane one world unit is one window unit, so x and y come back unchanged, at the
    // corners and off centre too.
    const struct {
        Vec3 world;
        Vec2 window;
    } cases[] = {
        {Vec3(512, 384, 0), Vec2(512, 384)},
        {Vec3(0, 0, 0), Vec2(0, 0)},
        {Vec3(1024, 768, 0), Vec2(1024, 768)},
        {Vec3(256, 600, 0), Vec2(256, 600)},
    };
    for (const auto& c : cases) {
        const Vec2 projected = camera->projectGL(c.world);
        EXPECT_NEAR(projected.x, c.window.x, 0.05) << c.world.x << "," << c.world.y;
        EXPECT_NEAR(projected.y, c.window.y, 0.05) << c.world.x << "," << c.world.y;
    }
}

TEST_F(CameraTest, UnprojectGLCastsThroughTheNearAndFarPlanes)
{
    Camera* camera = Camera::create();
    ASSERT_NE(camera, nullptr);
    const float zEye = 768 / 1.1547005f;
    // Window z 0 lies on the near plane, 10 in front of the eye at zEye - 10. Window z 1 lies on
    // the far plane, where zEye - (zEye + 384) is -384.
    const struct {
        Vec3 window;
        Vec3 world;
    } cases[] = {
        {Vec3(512, 384, 0), Vec3(512, 384, zEye - 10)},
        {Vec3(512, 384, 1), Vec3(512, 384, -384)},
    };
    for (const auto& c : cases) {
        const Vec3 world = camera->unprojectGL(c.window);
        EXPECT_NEAR(world.x, c.world.x, 0.05) << c.window.z;
        EXPECT_NEAR(world.y, c.world.y, 0.05) << c.window.z;
        EXPECT_NEAR(world.z, c.world.z, 0.05) << c.window.z;
    }
    // The far corner lies on the ray from the eye through the window corner at depth 0.
    const Vec3 corner = camera->unprojectGL(Vec3(1024, 768, 1));
    // The offset from the centre grows with the distance from the eye. The far plane is 1049.1 /
    // 665.1, about 1.577 times as far as z = 0, so the corner's x is near 512 + 807.
    const float scale = (zEye + 384) / zEye;
    EXPECT_NEAR(corner.x, 512 + 512 * scale, 0.1);
    EXPECT_NEAR(corner.y, 384 + 384 * scale, 0.1);
    EXPECT_NEAR(corner.z, -384, 0.05);
}

TEST_F(CameraTest, ViewFollowsThePlacementLazily)
{
    Camera* camera = Camera::create();
    ASSERT_NE(camera, nullptr);
    // Taken as a copy, not a reference, so that it keeps the old values once the camera moves.
    const Mat4 before = camera->getViewProjectionMatrix();
    camera->setPosition3D(Vec3(100, 0, 500));
    camera->lookAt(Vec3(100, 0, 0));

    const Mat4& view = camera->getViewMatrix();
    // The view is the inverse of the camera's own placement, so it must reflect the move without
    // an explicit update call.
    const Mat4 expected = camera->getNodeToWorldTransform().getInversed();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(view.m[i], expected.m[i], 1e-4) << i;

    Mat4 viewProjection;
    Mat4::multiply(camera->getProjectionMatrix(), view, &viewProjection);
    const Mat4& actual = camera->getViewProjectionMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], viewProjection.m[i], 1e-4) << i;
    // Element 12 is the x translation, which changes as the camera goes from x 512 to 100.
    EXPECT_NE(actual.m[12], before.m[12]) << "moving the camera changes the view-projection";

    // The point looked at lands in the window centre, wherever the camera stands.
    const Vec2 projected = camera->projectGL(Vec3(100, 0, 0));
    EXPECT_NEAR(projected.x, 512, 0.05);
    EXPECT_NEAR(projected.y, 384, 0.05);
}

TEST_F(CameraTest, LookAtFacesTheTarget)
{
    Camera* camera = Camera::create();
    ASSERT_NE(camera, nullptr);
    // The third case looks along y, so its up vector must be z, as one parallel to the view
    // direction would leave the roll undefined. The fourth has an up vector of length 3, which
    // must act like one of length 1.
    const struct {
        Vec3 eye;
        Vec3 target;
        Vec3 up;
        Vec3 aboveTarget; // a point that must appear straight above the target
    } cases[] = {
        {Vec3(0, 0, 10), Vec3(0, 0, 0), Vec3(0, 1, 0), Vec3(0, 1, 0)},
        {Vec3(10, 0, 0), Vec3(0, 0, 0), Vec3(0, 1, 0), Vec3(0, 1, 0)},
        {Vec3(0, -20, 0), Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, 1)},
        {Vec3(5, 5, 5), Vec3(1, 2, 3), Vec3(0, 3, 0), Vec3(1, 3, 3)},
    };
    for (const auto& c : cases) {
        camera->setPosition3D(c.eye);
        camera->lookAt(c.target, c.up);
        const Mat4& view = camera->getViewMatrix();
        // In the fourth case the offset is (4, 3, 2), a distance of about 5.39. The target must
        // lie that far along negative z.
        const float distance = std::sqrt(Vec3::dot(c.eye - c.target, c.eye - c.target));
        const Vec3 target = transformPoint(view, c.target);
        EXPECT_NEAR(target.x, 0, 1e-3);
        EXPECT_NEAR(target.y, 0, 1e-3);
        EXPECT_NEAR(target.z, -distance, 1e-3);
        const Vec3 above = transformPoint(view, c.aboveTarget);
        // Zero x together with a positive y means that the camera has no roll around its line of
        // sight.
        EXPECT_NEAR(above.x, 0, 1e-3);
        EXPECT_GT(above.y, 0);
    }
}

TEST_F(CameraTest, DepthInViewIsTheDistanceInFront)
{
    Camera* camera = Camera::create();
    ASSERT_NE(camera, nullptr);
    const float zEye = 768 / 1.1547005f;
    for (float z : {0.0f, 100.0f, -50.0f}) {
        Mat4 transform;
        Mat4::createTranslation(300, 200, z, &transform);
        // Depth is measured along the view direction only, so the sideways offset to 300, 200 does
        // not count. A z of 100 is nearer, about 565.1, and -50 is farther, about 715.1.
        EXPECT_NEAR(camera->getDepthInView(transform), zEye - z, 1e-2) << z;
    }
}

TEST_F(CameraTest, CreateSetsDepthZeroAndFlagOne)
{
    // Made with new and not put in the pool, so the test releases it itself.
    auto* bare = new BareCamera();
    EXPECT_EQ(bare->getDepth(), -1);
    // The order is a base plus the depth, so the constructor's depth of -1 puts this camera just
    // before one at depth 0.
    EXPECT_EQ(bare->getRenderOrder(), 0x7F00 - 1);
    bare->release();

    Camera* camera = Camera::create();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getDepth(), 0);
    EXPECT_EQ(camera->getCameraFlag(), 1);
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
    ASSERT_NE(camera->getBackgroundBrush(), nullptr);
    EXPECT_EQ(camera->getBackgroundBrush()->getBrushType(), engine::CameraBackgroundBrush::BrushType::DEPTH);
}

TEST_F(CameraTest, RenderOrderRanksFrameBufferThenDepth)
{
    // The frame buffer id counts 256 per step and the depth is added: id 2 with depth 5 gives 2 *
    // 256 + 5 = 517. Without a frame buffer the base is 32512, so such cameras rank after those
    // drawing into low-numbered buffers. Id 0 with depth -1 falls to -1.
    const struct {
        int fid; // -1: no frame buffer
        int depth;
        int order;
    } cases[] = {
        {-1, 0, 32512}, {-1, 1, 32513}, {-1, -3, 32509}, {2, 0, 512}, {2, 5, 517}, {0, -1, -1},
    };
    for (const auto& c : cases) {
        Camera* camera = Camera::create();
        ASSERT_NE(camera, nullptr);
        // The 4 x 4 size plays no part in the order; only the id does.
        if (c.fid >= 0) camera->setFrameBuffer(FrameBuffer::create(static_cast<std::uint8_t>(c.fid), 4, 4));
        camera->setDepth(static_cast<std::int8_t>(c.depth));
        EXPECT_EQ(camera->getRenderOrder(), c.order) << c.fid << " " << c.depth;
    }
}

// A scene draws once per camera, ascending render order (entry order among equals), each camera showing
// only the nodes whose mask shares a bit with its flag.
TEST_F(CameraTest, SceneDrawsThroughItsCamerasInRenderOrder)
{
    const struct {
        int secondDepth;
        unsigned short secondFlag;
        std::uint16_t nodeMask;
        // A depth of -1 moves the second camera ahead of the default one. With flag 2 it skips a
        // node of mask 1, while mask 3 shares a bit with both flags and is drawn twice.
        std::vector<int> expected; // 0 the default camera, 1 the second
    } cases[] = {
        {0, 1, 1, {0, 1}},
        {1, 1, 1, {0, 1}},
        {-1, 1, 1, {1, 0}},
        {-1, 2, 1, {0}},
        {-1, 2, 2, {1}},
        {1, 2, 3, {0, 1}},
    };
    for (const auto& c : cases) {
        engine::Scene* scene = engine::Scene::create();
        ASSERT_NE(scene, nullptr);
        Camera* cameras[2] = {scene->getDefaultCamera(), Camera::create()};
        ASSERT_NE(cameras[0], nullptr);
        ASSERT_NE(cameras[1], nullptr);
        cameras[1]->setCameraFlag(c.secondFlag);
        scene->addChild(cameras[1]);
        auto* recorder = new RecordingNode();
        recorder->setCameraMask(c.nodeMask);
        scene->addChild(recorder);
        // The scene holds the node from here on, which keeps the pointer valid for the checks
        // below.
        recorder->release();
        // Cameras register with the scene on entering, so rendering has to wait until after this
        // call.
        scene->onEnter();
        ASSERT_EQ(scene->getCameras().size(), 2u) << "both cameras joined on entering";
        // Sorted once already: only the depth change can make the scene sort again.
        cameras[1]->setDepth(static_cast<std::int8_t>(c.secondDepth));

        // The recorder ignores its renderer argument, so null is enough here.
        scene->render(nullptr, Mat4::IDENTITY);
        std::vector<int> drawn;
        // A camera that is neither of the two becomes -1, which matches no expected list.
        for (Camera* camera : recorder->drawnBy) drawn.push_back(camera == cameras[0] ? 0 : camera == cameras[1] ? 1 : -1);
        EXPECT_EQ(drawn, c.expected) << c.secondDepth << " " << c.secondFlag << " " << c.nodeMask;
        EXPECT_EQ(Camera::getVisitingCamera(), nullptr);

        scene->onExit();
        EXPECT_TRUE(scene->getCameras().empty()) << "cameras leave the scene on exit";
    }
}

// A camera pass sets the camera's viewport (and frame buffer) and restore puts back exactly what it found.
TEST_F(CameraTest, RestorePutsBackTheViewportAndBindingFoundByApply)
{
    const struct {
        bool withFrameBuffer;
        Viewport viewport;
        std::array<GLint, 4> applied;
    } cases[] = {
        {false, Viewport(), {2, 4, 60, 56}},
        {true, Viewport(0.5f, 0.25f, 0.5f, 0.75f), {8, 2, 8, 6}},
        {true, Viewport(), {0, 0, 16, 8}},
    };
    // Fractions are cut off when the viewport is applied: 2.9 becomes 2, 4.2 becomes 4 and 60.7
    // becomes 60. The setting is static and so outlasts this test.
    Camera::setDefaultViewport(Viewport(2.9f, 4.2f, 60.7f, 56.0f));
    for (const auto& c : cases) {
        Camera* camera = Camera::create();
        ASSERT_NE(camera, nullptr);
        FrameBuffer* fbo = nullptr;
        if (c.withFrameBuffer) {
            fbo = FrameBuffer::create(1, 16, 8);
            fbo->attachRenderTarget(engine::experimental::RenderTargetRenderBuffer::create(16, 8));
            camera->setFrameBuffer(fbo);
            // With a frame buffer the viewport is a fraction of its size. On 16 x 8, the values
            // 0.5, 0.25, 0.5 and 0.75 give 8, 2, 8 and 6; the default covers all of it.
            camera->setViewport(c.viewport);
        }
        gl().bindFramebuffer();
        // Differs from every applied viewport, so restoring to a fixed or leftover value would be
        // noticed.
        glViewport(1, 3, 33, 17);

        camera->apply();
        EXPECT_EQ(currentViewport(), c.applied);
        // A camera without a frame buffer leaves the test's own framebuffer bound.
        EXPECT_EQ(boundFramebuffer(), fbo != nullptr ? fbo->getFBO() : gl().getFramebuffer());
        camera->restore();
        EXPECT_EQ(currentViewport(), (std::array<GLint, 4>{1, 3, 33, 17}));
        EXPECT_EQ(boundFramebuffer(), gl().getFramebuffer());
    }
}

TEST_F(CameraTest, ClearBackgroundResetsDepthAndKeepsColour)
{
    Camera* camera = Camera::create();
    ASSERT_NE(camera, nullptr);
    // Covers the whole target, so the clear reaches the corners sampled at the end.
    Camera::setDefaultViewport(Viewport(0, 0, kWidth, kHeight));
    gl().bindFramebuffer();
    glClearColor(1, 0, 0, 1);
    // Fills depth with 0, the nearest value, so nothing could pass GL_LESS if the camera failed to
    // reset it.
    glClearDepthf(0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    camera->apply();
    camera->clearBackground();
    camera->restore();
    EXPECT_EQ(pixel(32, 32), rgba(255, 0, 0)) << "the depth brush writes no colour";
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << "depth test state is put back";

    // Depth is back at 1.0: a quad at depth 0.9 passes GL_LESS everywhere.
    std::string error;
    // A clip z of 0.9 becomes a window depth of 0.95 under the default depth range, just below the
    // cleared 1.0.
    const GLuint program = bqtest::buildProgram(
        "attribute vec4 a_position;\nvoid main() { gl_Position = vec4(a_position.xy, 0.9, 1.0); }\n",
        "precision mediump float;\nvoid main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n", &error);
    ASSERT_NE(program, 0u) << error;
    static const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glUseProgram(program);
    // With no buffer bound, the attribute pointer below is read as an address in client memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisable(GL_DEPTH_TEST);
    glDeleteProgram(program);
    EXPECT_EQ(pixel(0, 0), rgba(0, 0, 255));
    // Opposite corners of the target are sampled, so a clear that covered only part of it would
    // show red in one of them.
    EXPECT_EQ(pixel(63, 63), rgba(0, 0, 255));
}

} // namespace
