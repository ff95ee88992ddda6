/*
 * Places one main object on the path, then schedules a delayed callback for each map in
 * "tentacle_list". Each callback resolves a fresh "tentacle" object and places it relative to the
 * same node, with a duration derived from the main object's.
 */
#include "game/skills/heroes/BQSkillUltimateHeroNaga.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/objects/BQCommonObject.h"
#include "game/skills/heroes/BQUltimateSummons.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

void BQSkillUltimateHeroNaga::startUltimate()
{
    // A local point, so _targetPoint stays as touched.
    Vec2 point;
    if (_owner == nullptr || !BQUltimateSummons::snapToPath(this, _targetPoint, 10.0f, true, point)) return;
    BQCommonObject* object = BQUltimateSummons::placeObject(
        this, BQUltimateSummons::resolveObject(this, "object", listLevel()), point, false, nullptr,
        BQUltimateSummons::ownLayer(this, "object"));
    if (object == nullptr) return;
    // Read from the placed object's settings; without that object there are no tentacles.
    const float duration = BQUtils::getValue(object->getSettings(), "duration").asFloat();
    const Value& list = BQUtils::getValue(_settings, "tentacle_list");
    if (list.getType() != Value::Type::VECTOR) return;
    engine::Node* node = _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : _owner;
    for (const Value& entry : list.asValueVector()) {
        if (entry.getType() != Value::Type::MAP) continue;
        const ValueMap tentacle = entry.asValueMap();
        const float delay = BQUtils::randomUniform(0.0f, kMaxTentacleDelay);
        // The entry, point and duration are captured by value, since the callback runs after this
        // method and its locals are gone.
        node->runAction(BQUtils::delayedCallback(
            bindCallback([this, tentacle, point, duration] { placeTentacle(tentacle, point, duration); }), delay));
    }
}

void BQSkillUltimateHeroNaga::placeTentacle(const ValueMap& entry, const Vec2& point, float duration)
{
    const Value& at = BQUtils::getValue(entry, "position");
    // Checked before anything is placed, so a bad entry leaves no half-set tentacle behind.
    if (at.getType() != Value::Type::MAP || !BQUtils::hasValue(entry, "flip_x") || !BQUtils::hasValue(entry, "scale")) {
        engine::log("ERROR: ultimate %s: a tentacle without its position, flip or scale", getId().c_str());
        return;
    }
    ValueMap tentacle = BQUltimateSummons::resolveObject(this, "tentacle", listLevel());
    if (tentacle.empty()) return;
    // With an object of 6 seconds a tentacle gets 5.5. Placed at the latest moment, 0.35, it ends
    // at 5.85, still before the object.
    tentacle["duration"] = Value(duration - kTentacleEarlier);
    // The entry's position is an offset from the path node, not a place on the map.
    BQCommonObject* object = BQUltimateSummons::placeObject(this, tentacle, point + BQUtils::getVec2(at.asValueMap()),
                                                            false, nullptr, BQUltimateSummons::ownLayer(this, "tentacle"));
    if (object == nullptr) return;
    object->flipX(BQUtils::getValue(entry, "flip_x").asBool());
    object->setScale(BQUtils::getValue(entry, "scale").asFloat());
}
