/*
 * Finds the fog skill of both towers under the same key and passes the clouds on through a local
 * list, whose size goes into the trace. A missing skill ends the hand-over before the old fog
 * gives anything up.
 */
#include "game/skills/BQSkillTowerSwapRottenForest.h"

#include "game/entities/BQTower.h"
#include "game/skills/BQSkillTowerRottenForestFog.h"
#include "game/skills/BQSkillTrace.h"

#include <string>

void BQSkillTowerSwapRottenForest::onTowerReplaced(BQTower* newTower)
{
    if (newTower == nullptr || _owner == nullptr) return;
    auto* next = dynamic_cast<BQSkillTowerRottenForestFog*>(newTower->getSkillByKey("rotten_forest_fog"));
    auto* old = dynamic_cast<BQSkillTowerRottenForestFog*>(_owner->getSkillByKey("rotten_forest_fog"));
    if (next == nullptr || old == nullptr) return;
    const engine::Vector<BQCommonObject*> clouds = old->takeClouds();
    next->setClouds(clouds);
    BQSkillTrace::record(this, ("hand_over " + std::to_string(clouds.size())).c_str());
}
