// Navigation-mesh files with their off-mesh geometry, then an agent and an obstacle as the game adds them.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include "engine/platform/NavMesh.h"
#include "engine/platform/NavMeshAgent.h"
#include "engine/platform/NavMeshObstacle.h"
#include "engine/scene/Node.h"

#include <cstring>
#include <string>

namespace bqfuzz {

// The navigation file, then optionally this line and the geometry file.
const char* const kGeometrySeparator = "\nGSET\n";

// Writes the input out as one or two files, loads a mesh from them, and puts one agent and one
// obstacle through three updates before taking both off again.
int fuzzNavMesh(const uint8_t* data, size_t size)
{
    setUpEngine(false);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t split = bytes.find(kGeometrySeparator);
    // Without a separator split is npos, so substr keeps the whole input as the navigation file
    // and geomPath stays empty. In "AB\nGSET\nCD" split is 2 and the separator is 6 long, so the
    // geometry starts at byte 8.
    const std::string nav = bytes.substr(0, split);
    std::string geomPath;
    if (split != std::string::npos) {
        const std::string geom = bytes.substr(split + std::strlen(kGeometrySeparator));
        geomPath = writeScratch("floor.gset", reinterpret_cast<const uint8_t*>(geom.data()), geom.size());
    }
    const std::string navPath = writeScratch("floor.nav", reinterpret_cast<const uint8_t*>(nav.data()), nav.size());
    engine::NavMesh* mesh = engine::NavMesh::create(navPath, geomPath);
    if (mesh != nullptr) {
        engine::Node* parent = engine::Node::create();
        engine::Node* walker = engine::Node::create();
        walker->setPosition3D(engine::Vec3(1.0f, 0.0f, 1.0f));
        parent->addChild(walker);
        engine::NavMeshAgent* agent = engine::NavMeshAgent::create(engine::NavMeshAgentParam());
        walker->addComponent(agent);
        // The move is asked for only when the mesh accepted the agent. The obstacle's result is
        // ignored, and both are removed below either way.
        if (mesh->addNavMeshAgent(agent)) agent->move(engine::Vec3(8.0f, 0.0f, 8.0f));
        engine::Node* rock = engine::Node::create();
        rock->setPosition3D(engine::Vec3(4.0f, 0.0f, 4.0f));
        parent->addChild(rock);
        engine::NavMeshObstacle* obstacle = engine::NavMeshObstacle::create(0.5f, 1.0f);
        rock->addComponent(obstacle);
        (void)mesh->addNavMeshObstacle(obstacle);
        for (int step = 0; step < 3; ++step) mesh->update(0.1f);
        mesh->removeNavMeshAgent(agent);
        mesh->removeNavMeshObstacle(obstacle);
    }
    // Cleared last, after the mesh has let go of the agent and the obstacle, so that objects held
    // only by the pool do not pile up between inputs.
    drainPool();
    return 0;
}

} // namespace bqfuzz
