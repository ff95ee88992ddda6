/*
 * Builds small scenes by hand against a real GL context and checks how a scene keeps its default
 * camera, renders one pass per visible camera and follows projection changes. The fixture gives
 * the director a fake 480 x 320 view and makes a renderer of its own, which the rendering tests
 * hand to Scene::render. Recording nodes write to a log once when visited and once when their
 * command runs, so the order of the log lines shows how visiting and drawing interleave. Scenes
 * are autoreleased, so the fixture empties the pool before it drops the renderer and the context.
 * The rendering tests call onEnter before render and onExit after it.
 */
#include "engine/scene/Scene.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Camera.h"
#include "tests/support/GLTest.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

namespace {

// Not the fixture's framebuffer size: a window of its own.
constexpr float kWinWidth = 480.0f;
constexpr float kWinHeight = 320.0f;

// A surface of a given design size; the director takes its window size from it.
class FakeView : public GLView {
public:
    explicit FakeView(const Size& size) { _designResolutionSize = size; }
    // As a real view: ending drops the reference the director handed over.
    void end() override { release(); }
    void swapBuffers() override {}
};

class SceneTest : public bqtest::GLTest {
protected:
    // The context comes first because the renderer needs it for its GL objects, and the view comes
    // before the scenes because they take their size and camera from the director's window.
    void SetUp() override
    {
        GLTest::SetUp();
        FakeView* view = new FakeView(Size(kWinWidth, kWinHeight));
        Director::getInstance()->setOpenGLView(view);
        // Drops the reference that new gave, so that the director's is the one left and end() can
        // free the view with a single release.
        view->release();
        renderer.reset(new Renderer());
        renderer->initGLView();
    }
    // Everything holding GL objects goes before the context.
    void TearDown() override
    {
        // Scenes and nodes made in a test are held by the pool. Emptying it here lets them go
        // while the renderer and the context still exist.
        PoolManager::getInstance()->getCurrentPool()->clear();
        renderer.reset();
        Director::getInstance()->setOpenGLView(nullptr);
        GLTest::TearDown();
    }

    std::unique_ptr<Renderer> renderer;
};

// Notes the visiting camera when it draws, and again when its command runs inside the renderer's render.
class PassRecorder : public Node {
public:
    // The node keeps only the pointer to the log, so the vector must outlive every render of the
    // scene. The mask decides which cameras see the node: it is drawn when mask and camera flag
    // share a bit.
    static PassRecorder* create(std::uint16_t mask, std::vector<std::string>* log)
    {
        PassRecorder* node = new PassRecorder(log);
        node->setCameraMask(mask);
        node->autorelease();
        return node;
    }
    void draw(Renderer* renderer, const Mat4&, std::uint32_t) override
    {
        // Read now and copied into the command below, because the visiting camera is known only
        // during the visit. When the command runs, its line must still name the camera that queued
        // it.
        const std::string pass = cameraName(Camera::getVisitingCamera());
        _log->push_back("draw " + getName() + " " + pass);
        // One command object serves every pass. That works because the renderer runs it before the
        // next camera visits the node and initialises it again.
        _command.init(_globalZOrder);
        _command.func = [this, pass] { _log->push_back("render " + getName() + " " + pass); };
        renderer->addCommand(&_command);
    }

private:
    explicit PassRecorder(std::vector<std::string>* log) : _log(log) {}
    static std::string cameraName(const Camera* camera) { return camera != nullptr ? camera->getName() : "none"; }

    std::vector<std::string>* _log;
    CustomCommand _command;
};

// The camera becomes a child of the scene, which then holds it. The tests call this before
// onEnter, so these cameras enter together with the scene, after the default camera in child
// order.
Camera* addCamera(Scene* scene, const std::string& name, unsigned short flag)
{
    Camera* camera = Camera::create();
    camera->setName(name);
    camera->setCameraFlag(flag);
    scene->addChild(camera);
    return camera;
}

// The anchor is the middle of the window but is ignored for positioning. With a 480 x 320 size and
// position (10, 20) the transform therefore moves by exactly (10, 20), not by (10 - 240, 20 -
// 160).
TEST_F(SceneTest, NewSceneIsCentredAndHoldsItsDefaultCamera)
{
    Scene* scene = Scene::create();
    ASSERT_NE(nullptr, scene);
    ASSERT_EQ(1, scene->getChildrenCount());
    EXPECT_EQ(scene->getDefaultCamera(), scene->getChildren().at(0));
    EXPECT_TRUE(scene->getAnchorPoint().equals(Vec2(0.5f, 0.5f)));
    EXPECT_TRUE(scene->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(scene->getContentSize().equals(Size(kWinWidth, kWinHeight)));
    EXPECT_EQ("<Scene | tag = -1>", scene->getDescription());

    scene->setPosition(10, 20);
    const AffineTransform t = scene->getNodeToParentAffineTransform();
    EXPECT_FLOAT_EQ(10.0f, t.tx) << "the origin sits at the position whatever the size";
    EXPECT_FLOAT_EQ(20.0f, t.ty);
}

// The lookup goes up through the parents, so the grandchild finds the scene two levels above. The
// scene asked about itself has nothing above it and answers null.
TEST_F(SceneTest, GetSceneIsNullOnTheSceneAndTheSceneBelowIt)
{
    Scene* scene = Scene::create();
    Node* child = Node::create();
    Node* grand = Node::create();
    scene->addChild(child);
    child->addChild(grand);
    EXPECT_EQ(nullptr, scene->getScene());
    EXPECT_EQ(scene, child->getScene());
    EXPECT_EQ(scene, grand->getScene());
}

// The scene is running when it is emptied, so keeping the camera is more than keeping a child. It
// must still have its parent, still be running, and stand in the camera list once, neither missing
// nor doubled.
TEST_F(SceneTest, RemoveAllChildrenKeepsTheDefaultCamera)
{
    Scene* scene = Scene::create();
    scene->addChild(Node::create());
    scene->addChild(Node::create(), -3);
    scene->onEnter();
    ASSERT_EQ(1u, scene->getCameras().size());

    scene->removeAllChildren();
    ASSERT_EQ(1, scene->getChildrenCount());
    EXPECT_EQ(scene->getDefaultCamera(), scene->getChildren().at(0));
    EXPECT_EQ(scene, scene->getDefaultCamera()->getParent());
    EXPECT_TRUE(scene->getDefaultCamera()->isRunning());
    ASSERT_EQ(1u, scene->getCameras().size()) << "the camera left and joined again";
    EXPECT_EQ(scene->getDefaultCamera(), scene->getCameras()[0]);
    scene->onExit();
}

// Flags are bits. "both" has mask 6 and meets A (2) and B (4); "onlyA" has mask 2, and 2 & 4 is 0,
// so B's pass leaves it out. The default camera is hidden, so it adds no pass to the log.
TEST_F(SceneTest, TwoCamerasRenderOnePassEachInTheirOrder)
{
    std::vector<std::string> log;
    Scene* scene = Scene::create();
    scene->getDefaultCamera()->setName("default");
    scene->getDefaultCamera()->setVisible(false);
    addCamera(scene, "A", 2);
    addCamera(scene, "B", 4);
    PassRecorder* both = PassRecorder::create(2 | 4, &log);
    both->setName("both");
    PassRecorder* onlyA = PassRecorder::create(2, &log);
    onlyA->setName("onlyA");
    scene->addChild(both);
    scene->addChild(onlyA);
    scene->onEnter();

    scene->render(renderer.get(), Mat4::IDENTITY);
    EXPECT_EQ((std::vector<std::string>{"draw both A", "draw onlyA A", "render both A", "render onlyA A",
                                        "draw both B", "render both B"}),
              log)
        << "each pass visits, then the renderer draws, before the next camera";
    EXPECT_EQ(nullptr, Camera::getVisitingCamera()) << "cleared after the last pass";
    scene->onExit();
}

// The cameras join as default, late, early, and their depths change only after onEnter. The scene
// must therefore sort again before rendering to get early (-1), default (0), late (1). All three
// share flag 1, so the node appears in each visible camera's pass.
TEST_F(SceneTest, CamerasRenderByRenderOrderAndInvisibleOnesAreSkipped)
{
    std::vector<std::string> log;
    Scene* scene = Scene::create();
    scene->getDefaultCamera()->setName("default");
    scene->getDefaultCamera()->setCameraFlag(1);
    Camera* late = addCamera(scene, "late", 1);
    Camera* early = addCamera(scene, "early", 1);
    PassRecorder* node = PassRecorder::create(1, &log);
    node->setName("n");
    scene->addChild(node);
    scene->onEnter();
    early->setDepth(-1);
    late->setDepth(1);

    scene->render(renderer.get(), Mat4::IDENTITY);
    EXPECT_EQ((std::vector<std::string>{"draw n early", "render n early", "draw n default", "render n default",
                                        "draw n late", "render n late"}),
              log);

    log.clear();
    early->setVisible(false);
    late->setVisible(false);
    scene->render(renderer.get(), Mat4::IDENTITY);
    EXPECT_EQ((std::vector<std::string>{"draw n default", "render n default"}), log);

    log.clear();
    scene->getDefaultCamera()->setVisible(false);
    scene->render(renderer.get(), Mat4::IDENTITY);
    EXPECT_TRUE(log.empty()) << "no visible camera, nothing drawn";
    scene->onExit();
}

// The parent's mask 2 and the camera's flag 4 share no bit, so the parent is not drawn. The visit
// must still go down to the child, whose mask 4 matches.
TEST_F(SceneTest, ANodeHiddenFromACameraStillLetsItsChildrenThrough)
{
    std::vector<std::string> log;
    Scene* scene = Scene::create();
    scene->getDefaultCamera()->setName("default");
    scene->getDefaultCamera()->setCameraFlag(4);
    PassRecorder* parent = PassRecorder::create(2, &log);
    parent->setName("parent");
    PassRecorder* child = PassRecorder::create(4, &log);
    child->setName("child");
    parent->addChild(child);
    scene->addChild(parent);
    scene->onEnter();
    scene->render(renderer.get(), Mat4::IDENTITY);
    EXPECT_EQ((std::vector<std::string>{"draw child default", "render child default"}), log);
    scene->onExit();
}

// The default camera maps the window one to one onto the plane z = 0, so the window's centre (240,
// 160) hits the same point in the world, within rounding. A rectangle from x = 300 misses it. The
// hit pointer may be null, and a null camera gives no hit.
TEST_F(SceneTest, ScreenPointPicksTheRectangleUnderIt)
{
    Scene* scene = Scene::create();
    Camera* camera = scene->getDefaultCamera();
    const Mat4 identity;
    Vec3 hit;
    EXPECT_TRUE(isScreenPointInRect(Vec2(240, 160), camera, identity, Rect(0, 0, kWinWidth, kWinHeight), &hit));
    EXPECT_NEAR(240.0f, hit.x, 0.05f);
    EXPECT_NEAR(160.0f, hit.y, 0.05f);
    EXPECT_NEAR(0.0f, hit.z, 0.05f);
    EXPECT_FALSE(isScreenPointInRect(Vec2(240, 160), camera, identity, Rect(300, 0, 100, 100), nullptr));
    EXPECT_FALSE(isScreenPointInRect(Vec2(240, 160), camera, identity, Rect(240, 160, 0, 10), nullptr))
        << "a zero-width rectangle is never hit";
    EXPECT_FALSE(isScreenPointInRect(Vec2(240, 160), nullptr, identity, Rect(0, 0, kWinWidth, kWinHeight), nullptr));
}

TEST_F(SceneTest, ProjectionListenerResetsTheDefaultCameraAndLeavesWithTheScene)
{
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // The scene registers on the director's dispatcher; until the director creates one there is nothing to post to.
    if (dispatcher == nullptr) GTEST_SKIP() << "the director has no event dispatcher yet";
    dispatcher->setEnabled(true);
    Scene* scene = Scene::create();
    // Keeps the scene alive when the pool is cleared below, so that the release after it is the
    // one that destroys the scene.
    scene->retain();
    Camera* camera = scene->getDefaultCamera();
    const Vec3 home = camera->getPosition3D();
    // Moves the camera away from its default place, so that finding it at home after the event
    // proves it was reset.
    camera->setPosition3D(Vec3(1, 2, 3));
    dispatcher->dispatchCustomEvent("director_projection_changed");
    EXPECT_FLOAT_EQ(home.x, camera->getPosition3D().x) << "initDefault ran again";
    EXPECT_FLOAT_EQ(home.z, camera->getPosition3D().z);

    // Even with its node dispatcher swapped, the scene takes the listener off the one that holds it.
    EventDispatcher* other = new EventDispatcher();
    scene->setEventDispatcher(other);
    PoolManager::getInstance()->getCurrentPool()->clear();
    scene->release();
    int heard = 0;
    dispatcher->addCustomEventListener("director_projection_changed", [&heard](EventCustom*) { ++heard; });
    dispatcher->dispatchCustomEvent("director_projection_changed"); // a stale listener would reach the dead scene
    EXPECT_EQ(1, heard);
    other->release();
}

} // namespace

} // namespace engine
