/*
 * Waits unseen for the wave event and, on the configured wave, spawns a demon a little to the side
 * of a path node. init only registers the listener; onNextWave checks the wave, finds the node and
 * spawns, logging and giving up when either the node or the unit is lacking.
 */
#include "game/objects/BQCOSpawnDemonDizezu.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQPath.h"
#include "game/objects/BQCommonObjectTrace.h"

#include <cstdlib>

using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr const char* kDemon = "demon_dizezu";
const Vec2 kBesideNode(15.0f, 0.0f);

} // namespace

bool BQCOSpawnDemonDizezu::init(ValueMap settings, Vec2 position, BQTarget* target, BQUnit* owner)
{
    if (!BQCommonObject::init(std::move(settings), position, target, owner)) return false;
    setVisible(false);
    auto* listener = engine::EventListenerCustom::create("bq_event_next_wave",
                                                         [this](engine::EventCustom* event) { onNextWave(event); });
    // Tying the listener to this node removes it when the node is destroyed, so the captured
    // pointer is not called afterwards.
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void BQCOSpawnDemonDizezu::onNextWave(engine::EventCustom* event)
{
    const char* text = event != nullptr ? static_cast<const char*>(event->getUserData()) : nullptr;
    // The event carries the wave as text, compared as a number.
    if (text == nullptr || std::atoi(text) != BQUtils::getValue(_settings, "enable_on_wave").asInt()) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const int pathIndex = BQUtils::getValue(_settings, "path").asInt();
    const std::shared_ptr<BQPath> path = scene != nullptr ? scene->getPath(pathIndex) : nullptr;
    const int count = path != nullptr && path->getSubpathCount() > 0 ? static_cast<int>(path->getSubpath(0)->size()) : 0;
    // Counts back from the end of the path: with 40 nodes, 0 gives node 39 and 5 gives 34. A
    // missing scene or path leaves count at 0, which no node can satisfy, so past the check below
    // scene is not null.
    const int node = count - 1 - BQUtils::getValue(_settings, "spawn_on_node").asInt();
    if (node < 0 || node >= count) {
        engine::log("BQCOSpawnDemonDizezu: no node %d on path %d: no demon", node, pathIndex);
        return;
    }
    const Vec2 position = scene->getPathNodePosition(pathIndex, 0, node) + kBesideNode;
    if (scene->spawnUnitOnPath(BQPathSpawn(kDemon, pathIndex, 0, node).inArmy(1).walking(1).standingAt(position)
            ) == nullptr) {
        engine::log("BQCOSpawnDemonDizezu: no %s came", kDemon);
        return;
    }
    // The demon fights for the player, so the run's enemy lines do not show it.
    BQCommonObjectTrace::record(this, "spawn");
}
