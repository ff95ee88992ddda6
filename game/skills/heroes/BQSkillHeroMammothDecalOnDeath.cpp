/*
 * Lays the base class's death effect with a duration worked out for each death and at a place
 * moved onto a path. spawnFx first settles whether there is a decal and how long it lasts, writes
 * that into the "fx" settings, then picks the place. layDecal comes last, at once or after the
 * fade animation, and hands over to the base, so the duration must be in the settings before it
 * runs.
 */
#include "game/skills/heroes/BQSkillHeroMammothDecalOnDeath.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitRespawn.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr float kSnapDistance = 25.0f;
constexpr int kSnapFallback = 25;

// Handles one effect map or a list of them; list entries that are not maps stay as they are, and
// any earlier duration is overwritten.
void setDuration(Value& fx, float duration)
{
    if (fx.getType() == Value::Type::MAP) {
        fx.asValueMap()["duration"] = Value(duration);
        return;
    }
    if (fx.getType() != Value::Type::VECTOR) return;
    for (Value& entry : fx.asValueVector()) {
        if (entry.getType() == Value::Type::MAP) entry.asValueMap()["duration"] = Value(duration);
    }
}

} // namespace

const BQSkillUnitRespawn* BQSkillHeroMammothDecalOnDeath::respawnSkill() const
{
    // The owner pointer is cleared when the body is gone; the unit pointer is not.
    const auto* unit = dynamic_cast<const BQUnit*>(_owner);
    return unit != nullptr ? dynamic_cast<const BQSkillUnitRespawn*>(unit->getRespawnSkill()) : nullptr;
}

bool BQSkillHeroMammothDecalOnDeath::decalDuration(float& duration) const
{
    // Tested first, so a skill with an override needs no respawn skill for its duration.
    if (BQUtils::hasValue(_settings, "override_duration")) {
        duration = BQUtils::getFloatForLevel(_level, BQUtils::getValue(_settings, "override_duration"));
        return true;
    }
    const BQSkillUnitRespawn* respawn = respawnSkill();
    if (respawn == nullptr) {
        engine::log("ERROR: %s: no respawn skill and no \"override_duration\", no decal", getId().c_str());
        return false;
    }
    // A respawn time of 20 s gives a decal of 17.6 s.
    duration = respawn->getRespawnTime() - kLeadSeconds;
    return true;
}

void BQSkillHeroMammothDecalOnDeath::spawnFx(const Vec2& position, bool /*flipped*/)
{
    const BQSkillUnitRespawn* respawn = respawnSkill();
    if (respawn != nullptr && respawn->isInstantRespawn()) return;
    float duration = 0.0f;
    if (!decalDuration(duration)) return;
    // The settings change in place: every death sets them afresh.
    const auto fx = _settings.find("fx");
    if (fx != _settings.end()) setDuration(fx->second, duration);
    Vec2 place = position;
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        const bqDataPath node = scene->findNearestPathNode(position, kSnapDistance, false, kSnapFallback, false, false);
        // Negative indexes mean that no node was found; the decal then stays at the position
        // passed in.
        if (node.pathIndex >= 0 && node.nodeIndex >= 0) {
            place = scene->getPathNodePosition(node.pathIndex, node.subPathIndex, node.nodeIndex);
        }
    }
    const std::string fade = BQUtils::getValue(_settings, "fade_animation").asString();
    // A body already gone from the level plays nothing.
    engine::ActionInterval* animate =
        _owner == nullptr || fade.empty() || !_owner->hasAnimation(fade) ? nullptr : _owner->createAnimate(fade);
    if (animate == nullptr) {
        layDecal(place);
        return;
    }
    // The place is captured by value because the callback runs after this method has returned.
    _owner->runAction(engine::Sequence::create(
        animate, engine::CallFunc::create(bindCallback([this, place] { layDecal(place); })), nullptr));
}

void BQSkillHeroMammothDecalOnDeath::layDecal(const Vec2& position)
{
    BQSkillTrace::record(this, "decal");
    // The call must name the base: a plain spawnFx would come back to the override above and start
    // the fade again.
    BQSkillUnitModifierOnDeath::spawnFx(position, false);
}
