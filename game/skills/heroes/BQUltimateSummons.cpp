/*
 * Helpers that turn an ultimate's settings and a point into something in the gameplay scene. For
 * an object, resolveObject's result goes into placeObject, with ownLayer able to supply the layer
 * name; snapToPath can first move the point onto a path. Units take the separate route of
 * spawnAtPoint. Nothing is kept between calls, and failure comes back as false, null or an empty
 * map, which the caller has to check.
 */
#include "game/skills/heroes/BQUltimateSummons.h"

#include "engine/foundation/Log.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/heroes/BQSkillUltimate.h"

using engine::ValueMap;
using engine::Vec2;

namespace BQUltimateSummons {

namespace {

// Nodes searched round the point before the nearest is taken.
constexpr int kTrackNearest = 25;

} // namespace

bool snapToPath(const BQSkillUltimate* skill, const Vec2& point, float acceptDistance, bool secondary, Vec2& snapped)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return false;
    const bqDataPath node = scene->findNearestPathNode(point, acceptDistance, false, kTrackNearest, false, secondary);
    // A negative path or node index means no node was found; snapped then keeps the caller's
    // value, so use it only after true.
    if (node.pathIndex < 0 || node.nodeIndex < 0) {
        engine::log("ERROR: ultimate %s: no path node near (%.1f, %.1f)", skill->getId().c_str(), point.x, point.y);
        return false;
    }
    snapped = scene->getPathNodePosition(node.pathIndex, node.subPathIndex, node.nodeIndex);
    return true;
}

ValueMap resolveObject(const BQSkillUltimate* skill, const char* key, int level)
{
    const engine::Value& config = BQUtils::getValue(skill->getSettings(), key);
    if (config.getType() != engine::Value::Type::MAP) {
        engine::log("ERROR: ultimate %s: no \"%s\" settings", skill->getId().c_str(), key);
        return {};
    }
    // Resolving works on a copy, which leaves the skill's own settings as they were for the next
    // cast at another level.
    ValueMap copy = config.asValueMap();
    return BQGameSettings::getInstance()->resolveCommonSettings(copy, level);
}

// Reads the unresolved map, so a layer that only the common settings supply is not seen here;
// without a map the name is empty.
std::string ownLayer(const BQSkillUltimate* skill, const char* key)
{
    const engine::Value& config = BQUtils::getValue(skill->getSettings(), key);
    return config.getType() == engine::Value::Type::MAP ? BQUtils::getValue(config.asValueMap(), "layer").asString()
                                                        : std::string();
}

BQCommonObject* placeObject(const BQSkillUltimate* skill, const ValueMap& resolved, const Vec2& point, bool targeted,
                            BQUnit* unit, const std::string& layerName)
{
    // Silent, since resolveObject has already logged the missing map that leads to an empty
    // result.
    if (resolved.empty()) return nullptr;
    // The layer is looked up before anything is created, so an unknown name never leaves an object
    // without a parent.
    engine::Node* layer = BQUtils::getGameplayLayer(layerName);
    if (layer == nullptr) {
        engine::log("ERROR: ultimate %s: no gameplay layer \"%s\"", skill->getId().c_str(), layerName.c_str());
        return nullptr;
    }
    BQTarget* target = targeted ? BQTarget::create(point, false) : nullptr;
    BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(resolved, point, target, unit);
    if (object == nullptr) {
        engine::log("ERROR: ultimate %s: no object \"%s\"", skill->getId().c_str(),
                    BQUtils::getValue(resolved, "type").asString().c_str());
        return nullptr;
    }
    layer->addChild(object);
    return object;
}

BQUnit* spawnAtPoint(const BQSkillUltimate* skill, const Vec2& point, int level)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQGameObject* owner = skill->getOwner();
    // A missing scene or owner returns null without a log line; only a failed spawn is reported.
    if (scene == nullptr || owner == nullptr) return nullptr;
    const std::string key = BQUtils::getValue(skill->getSettings(), "unit").asString();
    BQUnit* unit = scene->spawnUnit(key, owner->getArmyType(), point, true, 0, "spawn", level);
    if (unit == nullptr) engine::log("ERROR: ultimate %s: no unit \"%s\"", skill->getId().c_str(), key.c_str());
    return unit;
}

} // namespace BQUltimateSummons
