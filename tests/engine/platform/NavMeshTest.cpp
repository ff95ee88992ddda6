#include "engine/platform/NavMesh.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Director.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/Renderer.h"
#include "engine/platform/NavMeshAgent.h"
#include "engine/platform/NavMeshDebugDraw.h"
#include "engine/platform/NavMeshObstacle.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "tests/engine/platform/NavMeshFixtures.h"
#include "tests/support/CaptureStdout.h"
#include "tests/support/GLTest.h"
#include "tests/support/TempDir.h"

#include <DetourCrowd.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace engine {

namespace {

float distance(const Vec3& a, const Vec3& b)
{
    const Vec3 d = a - b;
    return std::sqrt(d.dot(d));
}

// A node at a world position under the parent, with a 1 x 2 obstacle attached and added to the mesh; null when
// the mesh refuses it.
NavMeshObstacle* addObstacle(NavMesh* mesh, Node* parent, const Vec3& at)
{
    Node* node = Node::create();
    node->setPosition3D(at);
    parent->addChild(node);
    NavMeshObstacle* obstacle = NavMeshObstacle::create(1.0f, 2.0f);
    node->addComponent(obstacle);
    return mesh->addNavMeshObstacle(obstacle) ? obstacle : nullptr;
}

class NavMeshTest : public ::testing::Test {
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    NavMesh* loadFloor(const std::string& geom = "")
    {
        const std::string nav = dir.write("floor.nav", bqtest::buildFloorNavFile());
        return NavMesh::create(nav, geom.empty() ? "" : dir.write("floor.gset", geom));
    }

    // A node at a world position with an agent attached and put into the crowd.
    NavMeshAgent* addAgent(NavMesh* mesh, Node* parent, const Vec3& at)
    {
        Node* node = Node::create();
        node->setPosition3D(at);
        parent->addChild(node);
        NavMeshAgent* agent = NavMeshAgent::create(NavMeshAgentParam());
        node->addComponent(agent);
        return mesh->addNavMeshAgent(agent) ? agent : nullptr;
    }

    bqtest::TempDir dir;
};

} // namespace

TEST_F(NavMeshTest, LoadsATileCacheFileBuiltByRecast)
{
    NavMesh* mesh = loadFloor("c 1 0 1 8 0 8 0.5 1 0 1\n");
    ASSERT_NE(nullptr, mesh);
    ASSERT_NE(nullptr, mesh->getDetourNavMesh());
    const dtNavMesh* nav = mesh->getDetourNavMesh();
    const dtMeshTile* tile = nav->getTileAt(0, 0, 0);
    ASSERT_NE(nullptr, tile);
    ASSERT_NE(nullptr, tile->header);
    EXPECT_GT(tile->header->polyCount, 0);
    EXPECT_EQ(1, tile->header->offMeshConCount);
    EXPECT_EQ(1, mesh->getOffMeshConnections().count());
    EXPECT_FLOAT_EQ(8.0f, mesh->getOffMeshConnections().verts[5]);
}

TEST_F(NavMeshTest, AgentMovesTowardsItsDestinationAndTheNodeFollows)
{
    NavMesh* mesh = loadFloor();
    ASSERT_NE(nullptr, mesh);
    Node* root = Node::create();
    NavMeshAgent* agent = addAgent(mesh, root, Vec3(1.5f, 0.0f, 1.5f));
    ASSERT_NE(nullptr, agent);
    const Vec3 target(8.5f, 0.0f, 8.5f);
    float callbackTime = 0.0f;
    agent->move(target, [&](NavMeshAgent*, float t) { callbackTime = t; });
    const float start = distance(agent->getOwner()->getPosition3D(), target);
    mesh->update(0.1f);
    EXPECT_FALSE(agent->isMoveRequested());
    EXPECT_EQ(1, agent->getState());
    for (int i = 0; i < 10; ++i) mesh->update(0.1f);
    const float now = distance(agent->getOwner()->getPosition3D(), target);
    EXPECT_LT(now, start - 1.0f);
    for (int i = 0; i < 100; ++i) mesh->update(0.1f);
    EXPECT_LT(distance(agent->getOwner()->getPosition3D(), target), 0.5f);
    EXPECT_LT(distance(agent->getCurrentPosition(), target), 0.5f);
    EXPECT_NEAR(11.0f, callbackTime, 0.05f);
}

TEST_F(NavMeshTest, OffMeshStateKeepsAMoveRequestPending)
{
    NavMesh* mesh = loadFloor();
    ASSERT_NE(nullptr, mesh);
    Node* root = Node::create();
    NavMeshAgent* agent = addAgent(mesh, root, Vec3(1.5f, 0.0f, 1.5f));
    ASSERT_NE(nullptr, agent);
    mesh->getCrowd()->getEditableAgent(agent->getAgentId())->state = DT_CROWDAGENT_STATE_OFFMESH;
    agent->setSyncFlag(NavMeshAgent::AGENT_TO_NODE);
    mesh->update(0.1f);
    ASSERT_EQ(2, agent->getState());
    agent->move(Vec3(8.0f, 0.0f, 8.0f));
    mesh->update(0.1f);
    EXPECT_TRUE(agent->isMoveRequested());
    mesh->getCrowd()->getEditableAgent(agent->getAgentId())->state = DT_CROWDAGENT_STATE_WALKING;
    mesh->update(0.1f);
    mesh->update(0.1f);
    EXPECT_FALSE(agent->isMoveRequested());
}

TEST_F(NavMeshTest, AgentsPastTheCrowdCapacityAreRefusedWithALogLine)
{
    NavMesh* mesh = loadFloor();
    ASSERT_NE(nullptr, mesh);
    Node* root = Node::create();
    for (int i = 0; i < NavMesh::kMaxAgents; ++i) {
        ASSERT_NE(nullptr, addAgent(mesh, root, Vec3(5.0f, 0.0f, 5.0f))) << i;
    }
    bqtest::CaptureStdout capture;
    EXPECT_EQ(nullptr, addAgent(mesh, root, Vec3(5.0f, 0.0f, 5.0f)));
    EXPECT_NE(std::string::npos, capture.finish().find("crowd is full"));
    EXPECT_EQ(static_cast<size_t>(NavMesh::kMaxAgents), mesh->getAgents().size());
}

// Obstacles the tile cache holds that are not empty slots.
static int liveObstacles(const dtTileCache* tileCache)
{
    int count = 0;
    for (int i = 0; i < tileCache->getObstacleCount(); ++i) {
        if (tileCache->getObstacle(i)->state != DT_OBSTACLE_EMPTY) ++count;
    }
    return count;
}

TEST_F(NavMeshTest, ObstacleIsAddedFollowsItsNodeAndIsRemoved)
{
    NavMesh* mesh = loadFloor();
    ASSERT_NE(nullptr, mesh);
    Node* root = Node::create();
    NavMeshObstacle* obstacle = addObstacle(mesh, root, Vec3(5.0f, 0.0f, 5.0f));
    ASSERT_NE(nullptr, obstacle);
    const unsigned int first = obstacle->getObstacleRef();
    ASSERT_NE(0u, first);
    mesh->update(0.1f);
    const dtTileCacheObstacle* ob = mesh->getTileCache()->getObstacleByRef(first);
    ASSERT_NE(nullptr, ob);
    EXPECT_EQ(DT_OBSTACLE_PROCESSED, ob->state);

    // Standing still keeps the obstacle; a move along any one axis adds it again where the node now is.
    mesh->update(0.1f);
    EXPECT_EQ(first, obstacle->getObstacleRef());
    unsigned int previous = first;
    const Vec3 moves[] = {Vec3(6.0f, 0.0f, 5.0f), Vec3(6.0f, 0.1f, 5.0f), Vec3(6.0f, 0.1f, 4.0f)};
    for (const Vec3& to : moves) {
        obstacle->getOwner()->setPosition3D(to);
        // The tile cache finishes a removal over the next few steps, once its tiles are rebuilt.
        for (int step = 0; step < 4; ++step) mesh->update(0.1f);
        const unsigned int ref = obstacle->getObstacleRef();
        EXPECT_NE(previous, ref);
        EXPECT_EQ(1, liveObstacles(mesh->getTileCache())) << "the old one is removed";
        const dtTileCacheObstacle* moved = mesh->getTileCache()->getObstacleByRef(ref);
        ASSERT_NE(nullptr, moved);
        EXPECT_FLOAT_EQ(to.x, moved->cylinder.pos[0]);
        EXPECT_FLOAT_EQ(to.y, moved->cylinder.pos[1]);
        EXPECT_FLOAT_EQ(to.z, moved->cylinder.pos[2]);
        previous = ref;
    }

    mesh->removeNavMeshObstacle(obstacle);
    EXPECT_TRUE(mesh->getObstacles().empty());
    EXPECT_EQ(0u, obstacle->getObstacleRef());
    for (int step = 0; step < 4; ++step) mesh->update(0.1f);
    EXPECT_EQ(0, liveObstacles(mesh->getTileCache()));
}

TEST_F(NavMeshTest, MissingFilesFailWithALogLine)
{
    bqtest::CaptureStdout capture;
    EXPECT_EQ(nullptr, NavMesh::create(dir.file("missing.nav"), ""));
    const std::string nav = dir.write("floor.nav", bqtest::buildFloorNavFile());
    EXPECT_EQ(nullptr, NavMesh::create(nav, dir.file("missing.gset")));
    const std::string out = capture.finish();
    EXPECT_NE(std::string::npos, out.find("cannot read navigation file"));
    EXPECT_NE(std::string::npos, out.find("cannot read geometry file"));
}

TEST_F(NavMeshTest, CorruptOrTruncatedFilesFailWithALogLine)
{
    const std::string good = bqtest::buildFloorNavFile();
    NavMeshFileHeader header;
    std::memcpy(&header, good.data(), sizeof(header));
    const size_t tileOffset = sizeof(header);

    std::vector<std::string> bad;
    bad.push_back(good.substr(0, sizeof(header) - 4));            // header cut short
    bad.push_back(good.substr(0, good.size() - 7));               // tile cut short
    bad.push_back(good.substr(0, tileOffset + 2));                // tile size cut short
    std::string manyTiles = good;
    header.tileCount = 5;
    std::memcpy(&manyTiles[0], &header, sizeof(header));
    bad.push_back(manyTiles);                                     // more tiles than bytes
    std::string hugeTile = good;
    const int huge = 0x7fffff00;
    std::memcpy(&hugeTile[tileOffset], &huge, sizeof(huge));
    bad.push_back(hugeTile);                                      // tile size past the end
    std::string negativeCount = good;
    header.tileCount = -3;
    std::memcpy(&negativeCount[0], &header, sizeof(header));
    bad.push_back(negativeCount);
    std::string hugeCache = good;
    header.tileCount = 1;
    header.cacheParams.maxObstacles = 0x7fffffff;
    std::memcpy(&hugeCache[0], &header, sizeof(header));
    bad.push_back(hugeCache);                                     // absurd allocation
    std::string badLayer = good;
    const unsigned char wide = 200;
    std::memcpy(&badLayer[tileOffset + 4 + offsetof(dtTileCacheLayerHeader, width)], &wide, 1);
    bad.push_back(badLayer);                                      // layer grid larger than its bytes
    std::string badMagic = good;
    badMagic[0] ^= 0x55;
    bad.push_back(badMagic);
    // Detour's 32-bit references: tile plus polygon bits past 22 leave fewer than 10 salt bits, and past 32 wrap.
    for (int polys : {1 << 20, 1 << 30, 0x7fffffff}) {
        std::string bits = good;
        NavMeshFileHeader edited;
        std::memcpy(&edited, good.data(), sizeof(edited));
        edited.meshParams.maxPolys = polys;
        std::memcpy(&bits[0], &edited, sizeof(edited));
        bad.push_back(bits);
    }
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Not finite, or scaled so that Detour would walk billions of tiles or overflow tile coordinates.
    for (int field = 0; field < 8; ++field) {
        std::string unbounded = good;
        NavMeshFileHeader edited;
        std::memcpy(&edited, good.data(), sizeof(edited));
        if (field == 0) edited.meshParams.orig[0] = nan;
        if (field == 1) edited.cacheParams.orig[2] = inf;
        if (field == 2) edited.cacheParams.walkableRadius = inf;
        if (field == 3) edited.cacheParams.cs = 3e-9f;
        if (field == 4) edited.meshParams.tileWidth = 1e-6f;
        if (field == 5) edited.cacheParams.orig[0] = 1e20f;
        if (field == 6) edited.cacheParams.walkableRadius = 313547.0f;
        if (field == 7) edited.cacheParams.walkableHeight = -2.0f;
        std::memcpy(&unbounded[0], &edited, sizeof(edited));
        bad.push_back(unbounded);
    }
    // Layer bounds: not finite, or minimum above maximum.
    const size_t boundsAt = tileOffset + 4 + offsetof(dtTileCacheLayerHeader, bmin);
    const size_t upperAt = tileOffset + 4 + offsetof(dtTileCacheLayerHeader, bmax);
    for (const auto& edit : {std::make_pair(boundsAt, nan), std::make_pair(upperAt + 4, inf),
                             std::make_pair(boundsAt + 8, 1e9f)}) {
        std::string layer = good;
        std::memcpy(&layer[edit.first], &edit.second, sizeof(float));
        bad.push_back(layer);
    }

    // Layer connections Detour trusts: one out of the grid, one the neighbour does not return.
    const size_t gridAt = tileOffset + 4 + ((sizeof(dtTileCacheLayerHeader) + 3) & ~size_t(3));
    dtTileCacheLayerHeader layerHeader;
    std::memcpy(&layerHeader, &good[tileOffset + 4], sizeof(layerHeader));
    const size_t cells = size_t(layerHeader.width) * layerHeader.height;
    std::string outOfGrid = good;
    outOfGrid[gridAt + 2 * cells] = char(outOfGrid[gridAt + 2 * cells] | 0x01);
    bad.push_back(outOfGrid);
    std::string oneWay = good;
    oneWay[gridAt + 2 * cells] = char(oneWay[gridAt + 2 * cells] | 0x04);
    oneWay[gridAt + 2 * cells + 1] = char(oneWay[gridAt + 2 * cells + 1] & ~0x01);
    bad.push_back(oneWay);

    for (size_t i = 0; i < bad.size(); ++i) {
        const std::string path = dir.write("bad" + std::to_string(i) + ".nav", bad[i]);
        bqtest::CaptureStdout capture;
        EXPECT_EQ(nullptr, NavMesh::create(path, "")) << i;
        EXPECT_NE(std::string::npos, capture.finish().find("NavMesh: ")) << i;
    }
    bqtest::CaptureStdout capture;
    EXPECT_EQ(nullptr, loadFloor("c 1 0 1 8 0\n"));
    EXPECT_NE(std::string::npos, capture.finish().find("malformed off-mesh connection"));
}

TEST_F(NavMeshTest, DebugDrawerKeepsVerticesOnlyInsideAPrimitive)
{
    NavMeshDebugDraw drawer;
    drawer.vertex(1.0f, 2.0f, 3.0f, duRGBA(255, 0, 0, 255));
    EXPECT_TRUE(drawer.getVertices().empty());
    drawer.depthMask(false);
    drawer.begin(DU_DRAW_LINES, 3.0f);
    drawer.begin(DU_DRAW_TRIS, 1.0f); // ignored while a primitive is open
    drawer.vertex(1.0f, 2.0f, 3.0f, duRGBA(255, 0, 51, 102));
    const float pos[3] = {4.0f, 5.0f, 6.0f};
    drawer.vertex(pos, duRGBA(0, 255, 0, 255));
    drawer.end();
    drawer.end();
    drawer.begin(DU_DRAW_QUADS);
    drawer.end();
    ASSERT_EQ(2u, drawer.getVertices().size());
    const NavMeshDebugDraw::Vertex& first = drawer.getVertices()[0];
    EXPECT_FLOAT_EQ(2.0f, first.position.y);
    EXPECT_FLOAT_EQ(1.0f, first.color[0]);
    EXPECT_FLOAT_EQ(0.0f, first.color[1]);
    EXPECT_FLOAT_EQ(0.2f, first.color[2]);
    EXPECT_FLOAT_EQ(0.4f, first.color[3]);
    ASSERT_EQ(2u, drawer.getPrimitives().size());
    const NavMeshDebugDraw::Primitive& lines = drawer.getPrimitives()[0];
    EXPECT_EQ(static_cast<GLenum>(GL_LINES), lines.mode);
    EXPECT_FALSE(lines.depthMask);
    EXPECT_EQ(0u, lines.start);
    EXPECT_EQ(2u, lines.end);
    EXPECT_FLOAT_EQ(3.0f, lines.size);
    EXPECT_EQ(static_cast<GLenum>(GL_POINTS), drawer.getPrimitives()[1].mode);
    drawer.vertex(0.0f, 0.0f, 0.0f, 0u); // after end: dropped
    EXPECT_EQ(2u, drawer.getVertices().size());
    drawer.clear();
    EXPECT_TRUE(drawer.getVertices().empty());
    EXPECT_TRUE(drawer.getPrimitives().empty());
}

class NavMeshSceneTest : public bqtest::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        renderer.reset(new Renderer());
        renderer->initGLView();
    }
    void TearDown() override
    {
        PoolManager::getInstance()->getCurrentPool()->clear();
        renderer.reset();
        GLTest::TearDown();
    }
    bqtest::TempDir dir;
    std::unique_ptr<Renderer> renderer;
};

TEST_F(NavMeshSceneTest, DebugDrawDrawsLinesAndTrianglesOnlyWhenEnabled)
{
    NavMesh* mesh = NavMesh::create(dir.write("floor.nav", bqtest::buildFloorNavFile()), dir.write("floor.gset",
                                    "c 1 0 1 8 0 8 0.5 1 0 1\n"));
    ASSERT_NE(nullptr, mesh);
    Node* root = Node::create();
    ASSERT_NE(nullptr, addObstacle(mesh, root, Vec3(5.0f, 0.0f, 5.0f)));
    mesh->update(0.1f);

    NavMeshDebugDraw* drawer = mesh->getDebugDrawer();
    mesh->debugDraw(renderer.get());
    EXPECT_TRUE(drawer->getVertices().empty());

    mesh->setDebugDrawEnable(true);
    mesh->debugDraw(renderer.get());
    size_t drawable = 0;
    int64_t vertices = 0;
    bool hasTriangles = false;
    for (const NavMeshDebugDraw::Primitive& primitive : drawer->getPrimitives()) {
        if (primitive.mode == GL_POINTS) continue;
        ++drawable;
        vertices += primitive.end - primitive.start;
        hasTriangles = hasTriangles || primitive.mode == GL_TRIANGLES;
    }
    EXPECT_TRUE(hasTriangles);
    ASSERT_GT(drawable, 2u);
    const int64_t batchesBefore = renderer->getDrawnBatches();
    const int64_t verticesBefore = renderer->getDrawnVertices();
    renderer->render();
    EXPECT_EQ(static_cast<int64_t>(drawable), renderer->getDrawnBatches() - batchesBefore);
    EXPECT_EQ(vertices, renderer->getDrawnVertices() - verticesBefore);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());

    // Disabled again: the drawer keeps what it had and nothing is queued.
    const size_t kept = drawer->getVertices().size();
    mesh->setDebugDrawEnable(false);
    mesh->debugDraw(renderer.get());
    EXPECT_EQ(kept, drawer->getVertices().size());
    const int64_t batches = renderer->getDrawnBatches();
    renderer->render();
    EXPECT_EQ(batches, renderer->getDrawnBatches());
}

TEST_F(NavMeshSceneTest, StepPhysicsAndNavigationAdvancesTheCrowd)
{
    Scene* scene = Scene::create();
    ASSERT_NE(nullptr, scene);
    scene->stepPhysicsAndNavigation(0.1f); // nothing attached: nothing happens
    NavMesh* mesh = NavMesh::create(dir.write("floor.nav", bqtest::buildFloorNavFile()), "");
    ASSERT_NE(nullptr, mesh);
    scene->setNavMesh(mesh);
    EXPECT_EQ(mesh, scene->getNavMesh());
    EXPECT_EQ(2u, mesh->getReferenceCount());

    Node* node = Node::create();
    node->setPosition3D(Vec3(1.5f, 0.0f, 1.5f));
    scene->addChild(node);
    NavMeshAgent* agent = NavMeshAgent::create(NavMeshAgentParam());
    node->addComponent(agent);
    ASSERT_TRUE(mesh->addNavMeshAgent(agent));
    agent->move(Vec3(1.5f, 0.0f, 8.5f));
    for (int i = 0; i < 10; ++i) scene->stepPhysicsAndNavigation(0.1f);
    EXPECT_GT(agent->getCurrentPosition().z, 2.5f);
    EXPECT_NEAR(agent->getCurrentPosition().z, node->getNodeToWorldTransform().m[14], 1e-3f);

    scene->setNavMesh(nullptr);
    EXPECT_EQ(1u, mesh->getReferenceCount());
}

} // namespace engine
