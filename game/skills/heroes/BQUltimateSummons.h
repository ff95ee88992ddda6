// What the placing and summoning ultimates share: the snap of the touched point onto a path node, and the
// placed object or summoned unit at a point.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"

#include <string>

class BQCommonObject;
class BQSkillUltimate;
class BQUnit;

namespace BQUltimateSummons {

// The position of the path node nearest to the point within the accept distance (mode 1 also takes the
// secondary paths); false, with an ERROR, when there is none.
bool snapToPath(const BQSkillUltimate* skill, const engine::Vec2& point, float acceptDistance, bool secondary,
                engine::Vec2& snapped);
// The skill's settings map of the key resolved against the commons at the level; empty, with an ERROR, when
// the skill has no such map.
engine::ValueMap resolveObject(const BQSkillUltimate* skill, const char* key, int level);
// The "layer" of the skill's own settings map of the key.
std::string ownLayer(const BQSkillUltimate* skill, const char* key);
// The object made from already resolved settings at the point, with a target there and the unit when asked,
// added to the gameplay layer of the name; null, with an ERROR, when none is made or the layer is unknown.
BQCommonObject* placeObject(const BQSkillUltimate* skill, const engine::ValueMap& resolved,
                            const engine::Vec2& point, bool targeted, BQUnit* unit, const std::string& layerName);
// The skill's "unit" with its owner's army at the point, its "spawn" skill started, walking away from the
// exit, at the level; null, with an ERROR, when the spawn fails.
BQUnit* spawnAtPoint(const BQSkillUltimate* skill, const engine::Vec2& point, int level);

} // namespace BQUltimateSummons
