/*
 * Checks Director's state directly, without running frames: what construction and init leave
 * behind, the matrix stacks, coordinate conversion, projections, the attached GL view and the
 * statistics texts. Most tests load known matrices or attach a FakeGLView, call one operation, and
 * compare the result with matrices built independently by the helpers here. Attaching a view is
 * what gives the director a window size, so tests of sizes and projections do that first, while
 * others rely on the empty window of a director without a view. Static functions on the fixture
 * expose stack depths, flags and text formatting that the tests need.
 */
#include "engine/foundation/Director.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/Scheduler.h"
#include "engine/foundation/Vec3.h"
#include "engine/foundation/Vec4.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/FrameBuffer.h"
#include "tests/support/GLTest.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace engine {

namespace {

// A GL view whose visible and safe areas are set by the test, so forwarding can be told from computing.
class FakeGLView : public GLView {
public:
    explicit FakeGLView(const Size& designSize) : visibleSize(designSize), safeArea(Vec2(), designSize)
    {
        // The director takes its window size from the design size, which is kept apart from the
        // visible and safe areas so that a mix-up between them shows.
        _designResolutionSize = designSize;
    }

    // As a real view: ending drops the reference the director handed over.
    void end() override { release(); }
    // The tests draw nothing to a screen, so there is nothing to present.
    void swapBuffers() override {}
    Size getVisibleSize() const override { return visibleSize; }
    Vec2 getVisibleOrigin() const override { return visibleOrigin; }
    Rect getSafeAreaRect() const override { return safeArea; }

    Size visibleSize;
    Vec2 visibleOrigin;
    Rect safeArea;
};

Mat4 translation(float x, float y, float z)
{
    Mat4 result;
    Mat4::createTranslation(x, y, z, &result);
    return result;
}

void expectMatrixEq(const Mat4& expected, const Mat4& actual)
{
    // EXPECT rather than ASSERT lets a failure list each differing element, not just the first.
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(expected.m[i], actual.m[i]) << "element " << i;
}

// The 2D projection the director sets for a window: design points straight onto the viewport.
Mat4 orthographicProjection(const Size& win)
{
    Mat4 result;
    // For a 1024 x 768 window, x = 0 goes to -1 and x = 1024 to 1; likewise y = 768 goes to 1.
    Mat4::createOrthographicOffCenter(0, win.width, 0, win.height, -1024, 1024, &result);
    return result;
}

// The 3D projection: 60 degree perspective from the distance at which the window height fills the view.
Mat4 perspectiveProjection(const Size& win)
{
    // The divisor is 2 * tan(30 degrees), since half of the 60 degree angle spans half the height.
    // For 768 this gives about 665.11, and the far plane below lies at 665.11 + 384 = 1049.11.
    const float zEye = win.height / 1.1547005f;
    Mat4 perspective;
    Mat4::createPerspective(60, win.width / win.height, 10, zEye + win.height / 2, &perspective);
    Mat4 lookAt;
    Mat4::createLookAt(Vec3(win.width / 2, win.height / 2, zEye), Vec3(win.width / 2, win.height / 2, 0),
                       Vec3(0, 1, 0), &lookAt);
    Mat4 result;
    Mat4::multiply(perspective, lookAt, &result);
    return result;
}

// Pairs a label for failure messages with the function that builds the matrix, so one loop can
// cover both projections.
struct ProjectionCase {
    const char* name;
    Mat4 (*build)(const Size&);
};

const ProjectionCase kProjections[] = {{"2D", orthographicProjection}, {"3D", perspectiveProjection}};
const Size kWindows[] = {Size(1024, 768), Size(1136, 640), Size(768, 1024)};

// Several tests walk this array by index beside a list of expected matrices, so its order of
// model-view, projection, texture must match theirs.
constexpr MatrixStackType kAllTypes[] = {MatrixStackType::MODELVIEW, MatrixStackType::PROJECTION,
                                         MatrixStackType::TEXTURE};

// Lets tests pass values that no enumerator names, such as -1 or 42.
MatrixStackType stackType(int value)
{
    return static_cast<MatrixStackType>(value);
}

} // namespace

// Attaching a GL view sets GL state, so every test runs with a current context.
class DirectorTest : public bqtest::GLTest {
protected:
    void SetUp() override
    {
        // The base class sets up the GL context before a test attaches any view.
        bqtest::GLTest::SetUp();
        director = Director::getInstance();
    }

    // Number of entries in the stack of that type. Projection is a list of stacks, of which the
    // first is measured; the list is empty until init has run, and that counts as 0. Other values
    // give the model-view stack.
    static size_t depth(const Director* d, MatrixStackType type)
    {
        switch (type) {
        case MatrixStackType::PROJECTION:
            return d->_projectionMatrixStackList.empty() ? 0 : d->_projectionMatrixStackList[0].size();
        case MatrixStackType::TEXTURE:
            return d->_textureMatrixStack.size();
        default:
            return d->_modelViewMatrixStack.size();
        }
    }
    static bool statsLabelsNeedCreating(const Director* d) { return d->_statsLabelsNeedCreating; }
    static void markStatsLabelsCreated(Director* d) { d->_statsLabelsNeedCreating = false; }
    // Runs the constructor alone, so the caller gets a director in its state before init and must
    // release it.
    static Director* constructWithoutInit() { return new Director(); }
    static experimental::FrameBuffer* defaultFBO(const Director* d) { return d->_defaultFBO; }
    static std::string fpsText(unsigned int frames, float accumDt, float spf)
    {
        return Director::statsFPSText(frames, accumDt, spf);
    }
    static std::string drawCallsText(uint64_t calls) { return Director::statsDrawCallsText(calls); }
    static std::string verticesText(uint64_t vertices) { return Director::statsVerticesText(vertices); }

    // Counts the director's "director_projection_changed" posts.
    int* countProjectionEvents()
    {
        // The listener keeps a copy of this pointer, so the integer must not move. Holding it by
        // unique_ptr lets the vector grow without changing its address, and the caller's pointer
        // stays good as long as the fixture.
        auto* count = new int(0);
        counters.emplace_back(count);
        director->getEventDispatcher()->addCustomEventListener("director_projection_changed",
                                                               [count](EventCustom*) { ++*count; });
        return count;
    }
    std::vector<std::unique_ptr<int>> counters;

    // Attaches a fresh view of that design size; the director holds the only reference afterwards.
    FakeGLView* attachView(const Size& designSize)
    {
        auto* view = new FakeGLView(designSize);
        director->setOpenGLView(view);
        // The returned pointer remains usable only until another view is attached or this one is
        // detached, because nothing else keeps it alive.
        view->release();
        return view;
    }

    // Replaces the top of each stack without pushing. The three matrices differ, so an operation
    // that touches the wrong stack is noticed.
    void loadDistinctTops()
    {
        director->loadMatrix(MatrixStackType::MODELVIEW, modelView);
        director->loadMatrix(MatrixStackType::PROJECTION, projection);
        director->loadMatrix(MatrixStackType::TEXTURE, texture);
    }

    Director* director = nullptr;
    // Translations by different amounts are easy to tell apart and are never the identity, which a
    // reset would leave.
    const Mat4 modelView = translation(1, 2, 3);
    const Mat4 projection = translation(4, 5, 6);
    const Mat4 texture = translation(7, 8, 9);
};

TEST_F(DirectorTest, GetInstanceReturnsOneDirectorThatInitRan)
{
    EXPECT_EQ(director, Director::getInstance());
    EXPECT_TRUE(director->isValid());
    EXPECT_NE(director->getScheduler(), nullptr);
    EXPECT_NE(director->getActionManager(), nullptr);
    EXPECT_NE(director->getEventDispatcher(), nullptr);
    EXPECT_NE(director->getRenderer(), nullptr);
    EXPECT_NE(director->getTextureCache(), nullptr);
    EXPECT_NE(director->getConsole(), nullptr);
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 60);
    EXPECT_EQ(director->getProjection(), Director::Projection::THREE_D);
    EXPECT_FALSE(director->isPaused());
    EXPECT_EQ(director->getTotalFrames(), 0u);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    // With no view there is no window size yet, which is why the projection matrix is still the
    // identity below although the kind is already THREE_D.
    EXPECT_EQ(director->getOpenGLView(), nullptr);
    EXPECT_FLOAT_EQ(director->getContentScaleFactor(), 1.0f);
    EXPECT_TRUE(statsLabelsNeedCreating(director));
    ASSERT_EQ(director->getProjectionMatrixStackSize(), 1u);
    for (MatrixStackType type : kAllTypes) {
        EXPECT_EQ(depth(director, type), 1u);
        expectMatrixEq(Mat4::IDENTITY, director->getMatrix(type));
    }
}

TEST_F(DirectorTest, ConstructorLeavesDirectorStoppedWithEmptyStacks)
{
    // Only the constructor has run, so getMatrix is not called here: there is no top entry to
    // read.
    Director* bare = constructWithoutInit();
    EXPECT_FALSE(bare->isValid());
    EXPECT_EQ(bare->getProjectionMatrixStackSize(), 0u);
    EXPECT_EQ(depth(bare, MatrixStackType::MODELVIEW), 0u);
    EXPECT_EQ(depth(bare, MatrixStackType::TEXTURE), 0u);
    EXPECT_EQ(bare->getScheduler(), nullptr);
    EXPECT_FLOAT_EQ(bare->getWinSize().width, 0.0f);
    EXPECT_FLOAT_EQ(bare->getWinSize().height, 0.0f);
    EXPECT_TRUE(statsLabelsNeedCreating(bare));
    bare->release();

    // Destroying another director must not forget the singleton.
    EXPECT_EQ(Director::getInstance(), director);
}

TEST_F(DirectorTest, InitMatrixStackLeavesOnlyTheIdentityInEachStack)
{
    for (MatrixStackType type : kAllTypes) {
        director->pushMatrix(type);
        director->pushMatrix(type);
    }
    // Projection gets one push more than the others, so it is four deep and the rest three when
    // the stacks are reset.
    director->pushProjectionMatrix(0);
    loadDistinctTops();

    director->initMatrixStack();

    // This counts the projection stacks, not the entries in one; the entries are what depth
    // reports.
    ASSERT_EQ(director->getProjectionMatrixStackSize(), 1u);
    for (MatrixStackType type : kAllTypes) {
        SCOPED_TRACE(static_cast<int>(type));
        EXPECT_EQ(depth(director, type), 1u);
        expectMatrixEq(Mat4::IDENTITY, director->getMatrix(type));
    }
}

TEST_F(DirectorTest, GetMatrixAnswersModelViewForEveryTypeButProjectionAndTexture)
{
    loadDistinctTops();
    // Types are plain integers here so that values outside the enumeration can stand beside 0, 1
    // and 2; those others must fall back to model-view.
    const struct {
        int type;
        const Mat4* expected;
    } cases[] = {{0, &modelView}, {1, &projection}, {2, &texture}, {3, &modelView}, {-1, &modelView}, {100, &modelView}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        expectMatrixEq(*c.expected, director->getMatrix(stackType(c.type)));
    }
    expectMatrixEq(projection, director->getProjectionMatrix(0));
}

// Reading with an unknown type falls back to model-view, but changing with one must not, or a
// stray value would overwrite or pop the model-view stack.
TEST_F(DirectorTest, StackOperationsWithUnknownTypeChangeNoStack)
{
    loadDistinctTops();
    for (int type : {-1, 3, 42}) {
        director->pushMatrix(stackType(type));
        director->loadMatrix(stackType(type), translation(9, 9, 9));
        director->loadIdentityMatrix(stackType(type));
        director->popMatrix(stackType(type));
    }
    const Mat4* expected[] = {&modelView, &projection, &texture};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(depth(director, kAllTypes[i]), 1u);
        expectMatrixEq(*expected[i], director->getMatrix(kAllTypes[i]));
    }
}

// Follows one push and pop per type. The depth goes 1, 2, 1, and the loads in between replace only
// the upper entry, so the base matrix comes back unchanged.
TEST_F(DirectorTest, PushCopiesTheTopAndPopRestoresIt)
{
    for (MatrixStackType type : kAllTypes) {
        SCOPED_TRACE(static_cast<int>(type));
        const Mat4 base = translation(1, 1, 1);
        const Mat4 pushed = translation(2, 2, 2);
        director->loadMatrix(type, base);

        director->pushMatrix(type);
        EXPECT_EQ(depth(director, type), 2u);
        // Right after the push both entries are equal, so a caller can go on from the current
        // transform without loading it again.
        expectMatrixEq(base, director->getMatrix(type));

        director->loadMatrix(type, pushed);
        expectMatrixEq(pushed, director->getMatrix(type));
        director->loadIdentityMatrix(type);
        expectMatrixEq(Mat4::IDENTITY, director->getMatrix(type));

        director->popMatrix(type);
        EXPECT_EQ(depth(director, type), 1u);
        expectMatrixEq(base, director->getMatrix(type));
    }
}

// A pop at depth 1 must leave the entry in place, because the later reads and loads all need a
// top. Projection is popped twice, once by type and once by index.
TEST_F(DirectorTest, UnmatchedPopKeepsTheBottomEntry)
{
    loadDistinctTops();
    for (MatrixStackType type : kAllTypes) director->popMatrix(type);
    director->popProjectionMatrix(0);

    const Mat4* expected[] = {&modelView, &projection, &texture};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(depth(director, kAllTypes[i]), 1u);
        expectMatrixEq(*expected[i], director->getMatrix(kAllTypes[i]));
    }
}

// Index 0 and the PROJECTION type name the same stack, so changes made one way have to be seen the
// other way.
TEST_F(DirectorTest, ProjectionStackByIndexIsTheProjectionType)
{
    const Mat4 pushed = translation(3, 2, 1);
    director->loadProjectionMatrix(projection, 0);
    director->pushProjectionMatrix(0);
    EXPECT_EQ(depth(director, MatrixStackType::PROJECTION), 2u);
    director->loadProjectionMatrix(pushed, 0);
    expectMatrixEq(pushed, director->getProjectionMatrix(0));
    expectMatrixEq(pushed, director->getMatrix(MatrixStackType::PROJECTION));

    director->popProjectionMatrix(0);
    expectMatrixEq(projection, director->getMatrix(MatrixStackType::PROJECTION));
}

TEST_F(DirectorTest, ProjectionIndexBeyondTheOneStackIsIgnored)
{
    director->loadProjectionMatrix(projection, 0);
    director->pushProjectionMatrix(1);
    director->loadProjectionMatrix(translation(9, 9, 9), 1);
    director->popProjectionMatrix(1);

    EXPECT_EQ(director->getProjectionMatrixStackSize(), 1u);
    EXPECT_EQ(depth(director, MatrixStackType::PROJECTION), 1u);
    expectMatrixEq(projection, director->getProjectionMatrix(0));
    // Reading an index out of range gives the identity, not the top of stack 0.
    expectMatrixEq(Mat4::IDENTITY, director->getProjectionMatrix(1));
}

// The order of the product matters. The origin goes to (10, 20) first and then to x = 20 / 1024 -
// 1, about -0.98; multiplied the other way round, the translation would be added after the
// projection and x would be 9.
TEST_F(DirectorTest, GLToClipTransformIsProjectionTimesModelView)
{
    const Size win(1024, 768);
    director->loadMatrix(MatrixStackType::PROJECTION, orthographicProjection(win));
    director->loadMatrix(MatrixStackType::MODELVIEW, translation(10, 20, 0));

    Mat4 transform;
    director->getGLToClipTransform(&transform);
    Vec4 clip;
    transform.transformVector(Vec4(0, 0, 0, 1), &clip);
    // The node's own translation first, then the projection.
    EXPECT_FLOAT_EQ(clip.x, 2.0f * 10 / win.width - 1);
    EXPECT_FLOAT_EQ(clip.y, 2.0f * 20 / win.height - 1);
    EXPECT_FLOAT_EQ(clip.w, 1.0f);

    // A null result pointer has to be accepted without a crash.
    director->getGLToClipTransform(nullptr);
}

// View points run downwards from the top left and scene points upwards from the bottom left, so y
// is flipped: in a 1024 x 768 window, (256, 192) becomes (256, 576).
TEST_F(DirectorTest, ConvertToGLMapsViewCornersToSceneCorners)
{
    for (const Size& win : kWindows) {
        attachView(win);
        for (const ProjectionCase& projectionCase : kProjections) {
            SCOPED_TRACE(testing::Message() << projectionCase.name << " " << win.width << "x" << win.height);
            // Loaded after the view is attached, since attaching sets matrices of its own that
            // would replace these.
            director->loadMatrix(MatrixStackType::PROJECTION, projectionCase.build(win));
            director->loadIdentityMatrix(MatrixStackType::MODELVIEW);

            const struct {
                Vec2 view;
                Vec2 scene;
            } points[] = {
                {Vec2(0, 0), Vec2(0, win.height)},
                {Vec2(win.width, win.height), Vec2(win.width, 0)},
                {Vec2(win.width / 4, win.height / 4), Vec2(win.width / 4, win.height * 3 / 4)},
            };
            for (const auto& p : points) {
                const Vec2 scene = director->convertToGL(p.view);
                // The tolerance allows for rounding when the view point is taken back through the
                // matrices in single precision.
                EXPECT_NEAR(scene.x, p.scene.x, 0.05f) << "view " << p.view.x << "," << p.view.y;
                EXPECT_NEAR(scene.y, p.scene.y, 0.05f) << "view " << p.view.x << "," << p.view.y;
            }
        }
    }
}

TEST_F(DirectorTest, ConvertToGLUndoesTheModelView)
{
    const Size win(1024, 768);
    attachView(win);
    for (const ProjectionCase& projectionCase : kProjections) {
        SCOPED_TRACE(projectionCase.name);
        director->loadMatrix(MatrixStackType::PROJECTION, projectionCase.build(win));
        director->loadMatrix(MatrixStackType::MODELVIEW, translation(100, 50, 0));

        // The view's top-left corner is (0, 768) in the window; taking off the translation by
        // (100, 50) leaves (-100, 718).
        const Vec2 scene = director->convertToGL(Vec2(0, 0));
        EXPECT_NEAR(scene.x, -100.0f, 0.05f);
        EXPECT_NEAR(scene.y, win.height - 50, 0.05f);
    }
}

// A projection is loaded and the input is not zero, so the zero result can only come from the
// absent view.
TEST_F(DirectorTest, ConvertToGLWithoutGLViewGivesTheZeroPoint)
{
    director->loadMatrix(MatrixStackType::PROJECTION, orthographicProjection(Size(1024, 768)));
    const Vec2 scene = director->convertToGL(Vec2(10, 20));
    EXPECT_EQ(scene, Vec2(0, 0));
}

TEST_F(DirectorTest, ZEyeIsWhereSixtyDegreesSpanTheWindowHeight)
{
    // Without a view the window height is 0, and so is the distance.
    EXPECT_FLOAT_EQ(director->getZEye(), 0.0f);
    for (float height : {768.0f, 640.0f, 1536.0f}) {
        attachView(Size(1024, height));
        // Half the height over tan(30 degrees), for example 384 / 0.57735 = 665.11 for a height of
        // 768.
        const float expected = height / 2 / std::tan(3.14159265f / 6);
        EXPECT_NEAR(director->getZEye(), expected, 0.01f) << height;
    }
}

TEST_F(DirectorTest, WinSizeInPixelsScalesTheWindowByTheContentScaleFactor)
{
    attachView(Size(1024, 768));
    // At 1.5 the result is 1536 x 1152, while the window size in points must stay at 1024 whatever
    // the factor.
    for (float scale : {1.0f, 2.0f, 0.5f, 1.5f}) {
        director->setContentScaleFactor(scale);
        const Size pixels = director->getWinSizeInPixels();
        EXPECT_FLOAT_EQ(pixels.width, 1024 * scale) << scale;
        EXPECT_FLOAT_EQ(pixels.height, 768 * scale) << scale;
        EXPECT_FLOAT_EQ(director->getWinSize().width, 1024.0f);
    }
}

TEST_F(DirectorTest, ContentScaleFactorChangeMarksStatsLabelsOnlyWhenNew)
{
    markStatsLabelsCreated(director);
    // The factor is already 1, so setting it again must not cause the labels to be rebuilt.
    director->setContentScaleFactor(1.0f);
    EXPECT_FALSE(statsLabelsNeedCreating(director));
    EXPECT_FLOAT_EQ(director->getContentScaleFactor(), 1.0f);

    director->setContentScaleFactor(2.0f);
    EXPECT_TRUE(statsLabelsNeedCreating(director));
    EXPECT_FLOAT_EQ(director->getContentScaleFactor(), 2.0f);

    // Clearing the mark again makes the next check depend on the repeated call alone.
    markStatsLabelsCreated(director);
    director->setContentScaleFactor(2.0f);
    EXPECT_FALSE(statsLabelsNeedCreating(director));
}

TEST_F(DirectorTest, SetOpenGLViewRetainsItAndTakesItsDesignSize)
{
    auto* first = new FakeGLView(Size(1024, 768));
    auto* second = new FakeGLView(Size(2048, 1536));
    markStatsLabelsCreated(director);

    director->setOpenGLView(first);
    EXPECT_EQ(director->getOpenGLView(), first);
    // One reference belongs to the test and one to the director.
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_FLOAT_EQ(director->getWinSize().width, 1024.0f);
    EXPECT_FLOAT_EQ(director->getWinSize().height, 768.0f);
    EXPECT_TRUE(statsLabelsNeedCreating(director));

    markStatsLabelsCreated(director);
    // Attaching the same view again must change nothing: a second retain would leak it, and the
    // labels need no rebuild.
    director->setOpenGLView(first);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_FALSE(statsLabelsNeedCreating(director));

    director->setOpenGLView(second);
    // Replacing a view gives back the director's reference to the old one, leaving the test's own.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(second->getReferenceCount(), 2u);
    EXPECT_FLOAT_EQ(director->getWinSize().width, 2048.0f);
    EXPECT_FLOAT_EQ(director->getWinSize().height, 1536.0f);

    director->setOpenGLView(nullptr);
    EXPECT_EQ(director->getOpenGLView(), nullptr);
    // Detaching with null also drops the reference, so the two releases below free both views.
    EXPECT_EQ(second->getReferenceCount(), 1u);
    first->release();
    second->release();
}

TEST_F(DirectorTest, VisibleAndSafeAreasComeFromTheGLView)
{
    EXPECT_TRUE(director->getVisibleSize().equals(Size::ZERO));
    EXPECT_EQ(director->getVisibleOrigin(), Vec2(0, 0));
    EXPECT_TRUE(director->getSafeAreaRect().equals(Rect::ZERO));

    FakeGLView* view = attachView(Size(1024, 768));
    // The areas are changed after attaching, so the director has to ask the view at each call and
    // not keep a copy. The visible height of 473 is centred in 768: (768 - 473) / 2 = 147.5.
    view->visibleSize = Size(1024, 473);
    view->visibleOrigin = Vec2(0, 147.5f);
    view->safeArea = Rect(44, 147.5f, 936, 452);

    EXPECT_TRUE(director->getVisibleSize().equals(Size(1024, 473)));
    EXPECT_EQ(director->getVisibleOrigin(), Vec2(0, 147.5f));
    EXPECT_TRUE(director->getSafeAreaRect().equals(Rect(44, 147.5f, 936, 452)));
}

// ---- projection

namespace {

// Where a scene point lands in normalised device coordinates through the current matrices.
Vec3 toDeviceCoordinates(const Director* director, const Vec3& scenePoint)
{
    Mat4 transform;
    director->getGLToClipTransform(&transform);
    Vec4 clip;
    transform.transformVector(Vec4(scenePoint.x, scenePoint.y, scenePoint.z, 1.0f), &clip);
    // The division by w makes this work for both projections: w is 1 in 2D, but in 3D it is the
    // distance from the eye, about 665.11 for z = 0 in a 768-high window.
    return Vec3(clip.x / clip.w, clip.y / clip.w, clip.z / clip.w);
}

} // namespace

TEST_F(DirectorTest, ThreeDProjectionPutsTheWindowCornersOnTheViewportCorners)
{
    attachView(Size(1024, 768));
    // Attaching the view has loaded this projection already; the test does not call setProjection
    // itself.
    ASSERT_EQ(director->getProjection(), Director::Projection::THREE_D);
    EXPECT_NEAR(director->getZEye(), 665.11f, 0.01f);

    const struct {
        Vec3 scene;
        Vec3 device;
    } points[] = {
        {Vec3(0, 0, 0), Vec3(-1, -1, 0)},
        {Vec3(512, 384, 0), Vec3(0, 0, 0)},
        {Vec3(1024, 768, 0), Vec3(1, 1, 0)},
    };
    for (const auto& p : points) {
        const Vec3 device = toDeviceCoordinates(director, p.scene);
        EXPECT_NEAR(device.x, p.device.x, 1e-4f) << p.scene.x << "," << p.scene.y;
        EXPECT_NEAR(device.y, p.device.y, 1e-4f) << p.scene.x << "," << p.scene.y;
    }
    // Near plane 10 in front of the eye, far plane zEye + 384 (about 1049.11) behind it.
    const float zEye = director->getZEye();
    EXPECT_NEAR(toDeviceCoordinates(director, Vec3(512, 384, zEye - 10)).z, -1.0f, 1e-4f);
    // This point lies at z = -384, half a window height behind the scene plane. The wider
    // tolerance allows for 1049.11 being rounded.
    EXPECT_NEAR(toDeviceCoordinates(director, Vec3(512, 384, zEye - 1049.11f)).z, 1.0f, 1e-3f);
}

TEST_F(DirectorTest, SetProjectionLoadsTheMatricesAndPostsTheChange)
{
    const Size win(1136, 640);
    attachView(win);
    int* posted = countProjectionEvents();
    const struct {
        Director::Projection kind;
        Mat4 (*build)(const Size&);
    } cases[] = {{Director::Projection::TWO_D, orthographicProjection},
                 {Director::Projection::THREE_D, perspectiveProjection}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // A model-view other than the identity makes the reset by setProjection visible.
        director->loadMatrix(MatrixStackType::MODELVIEW, modelView);
        // The counter keeps running over both cases, so each one checks only its own increase.
        const int before = *posted;

        director->setProjection(c.kind);

        EXPECT_EQ(director->getProjection(), c.kind);
        expectMatrixEq(c.build(win), director->getMatrix(MatrixStackType::PROJECTION));
        expectMatrixEq(Mat4::IDENTITY, director->getMatrix(MatrixStackType::MODELVIEW));
        EXPECT_EQ(*posted, before + 1);
        const Vec3 topRight = toDeviceCoordinates(director, Vec3(win.width, win.height, 0));
        EXPECT_NEAR(topRight.x, 1.0f, 1e-4f);
        EXPECT_NEAR(topRight.y, 1.0f, 1e-4f);
    }
}

TEST_F(DirectorTest, CustomProjectionLeavesTheMatricesAlone)
{
    attachView(Size(1024, 768));
    // Registered after the view is attached, so nothing posted while attaching is counted.
    int* posted = countProjectionEvents();
    loadDistinctTops();

    director->setProjection(Director::Projection::CUSTOM);

    EXPECT_EQ(director->getProjection(), Director::Projection::CUSTOM);
    expectMatrixEq(projection, director->getMatrix(MatrixStackType::PROJECTION));
    expectMatrixEq(modelView, director->getMatrix(MatrixStackType::MODELVIEW));
    // The change is announced even though no matrix was loaded, so listeners can react to a custom
    // projection as well.
    EXPECT_EQ(*posted, 1);
}

TEST_F(DirectorTest, SetProjectionWithAnEmptyWindowChangesNothing)
{
    // No view has been attached to enable the dispatcher, so it is enabled here; otherwise a count
    // of zero would prove nothing.
    director->getEventDispatcher()->setEnabled(true);
    int* posted = countProjectionEvents();
    loadDistinctTops();

    director->setProjection(Director::Projection::TWO_D);

    // Still the kind set by init: with a 0 x 0 window the request is dropped before the kind is
    // stored.
    EXPECT_EQ(director->getProjection(), Director::Projection::THREE_D);
    expectMatrixEq(projection, director->getMatrix(MatrixStackType::PROJECTION));
    expectMatrixEq(modelView, director->getMatrix(MatrixStackType::MODELVIEW));
    EXPECT_EQ(*posted, 0);
}

TEST_F(DirectorTest, AttachingAViewSetsBlendingEnablesEventsAndMakesTheDefaultFrameBuffer)
{
    // Blending is switched off first, so finding it on afterwards is due to the attaching.
    glDisable(GL_BLEND);
    EXPECT_EQ(defaultFBO(director), nullptr);

    attachView(Size(1024, 768));

    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint source = 0;
    GLint destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    // This pair suits colours already multiplied by their alpha: the source is added as it is, and
    // the destination is scaled by what the source leaves uncovered.
    EXPECT_EQ(source, GL_ONE);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
    ASSERT_NE(defaultFBO(director), nullptr);
    // The default frame buffer has to refer to the framebuffer of the test's context, not to a new
    // one.
    EXPECT_EQ(defaultFBO(director)->getFBO(), gl().getFramebuffer());

    // Events now reach listeners: the dispatcher was enabled.
    int* posted = countProjectionEvents();
    director->setProjection(Director::Projection::TWO_D);
    EXPECT_EQ(*posted, 1);
}

// ---- statistics texts

TEST_F(DirectorTest, StatisticsTextsFollowTheirFormats)
{
    const struct {
        unsigned int frames;
        float accumDt;
        float secondsPerFrame;
        const char* expected;
    } fps[] = {
        {31, 0.51f, 0.0166667f, "60.8 / 0.017"},
        {3, 0.6f, 0.25f, "5.0 / 0.250"},
        {1, 0.501f, 1.0f, "2.0 / 1.000"},
    };
    // The rate is frames over accumulated time: 31 / 0.51 = 60.78 gives 60.8, and 1 / 0.501 =
    // 1.996 gives 2.0. The second figure is the one passed in, not derived from the first: the
    // middle case shows 5.0 beside 0.250.
    for (const auto& c : fps) EXPECT_EQ(fpsText(c.frames, c.accumDt, c.secondsPerFrame), c.expected);

    EXPECT_EQ(drawCallsText(0), "GL calls:     0");
    EXPECT_EQ(drawCallsText(12), "GL calls:    12");
    // Six is a minimum width, so seven digits are printed in full and only the padding disappears.
    EXPECT_EQ(drawCallsText(1234567), "GL calls:1234567");
    EXPECT_EQ(verticesText(65536), "GL verts: 65536");
}

} // namespace engine
