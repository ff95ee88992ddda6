/*
 * Arms itself after a short delay, then looks at intervals for a ground unit close to the owner
 * and blows up on the first one found. update does the waiting and searching and hands the army to
 * explode, which deals area damage, plays the effect and sound, and removes the owner. _armed and
 * _exploded gate every check. The trigger distance "range" and the blast distance "range_damage"
 * are separate settings.
 */
#include "game/skills/BQSkillUnitExplodeOnProximity.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;

namespace {

// The area damage's count of no limit.
constexpr int kNoTargetLimit = -1;

} // namespace

bool BQSkillUnitExplodeOnProximity::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _armed = false;
    _exploded = false;
    _checkTimer = 0.0f;
    _checkInterval = kCheckInterval;
    // Without an owner there is nothing to run the delay on, so the mine stays unarmed.
    if (_owner == nullptr) return true;
    // Prefers the owner's schedule node and falls back to the owner itself when it has none.
    engine::Node* node = _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : _owner;
    node->runAction(BQUtils::delayedCallback(bindCallback([this] {
                                                 _armed = true;
                                                 BQSkillTrace::record(this, "armed");
                                             }),
                                             kArmDelay));
    return true;
}

void BQSkillUnitExplodeOnProximity::loadLevelData()
{
    if (BQUtils::hasValue(_levelSettings, "damage")) {
        // One "damage" value sets both bounds, so the blast has no spread, and it wins over
        // "damage_min" and "damage_max" when all are given.
        _damageMin = _damageMax = BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "damage"));
    } else {
        _damageMin = BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "damage_min"));
        _damageMax = BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "damage_max"));
    }
}

void BQSkillUnitExplodeOnProximity::update(float dt)
{
    // The base update is not called, so the frame time has to be stored here.
    _deltaTime = dt;
    if (!_armed || _exploded || _owner == nullptr) return;
    _checkTimer += dt;
    if (_checkTimer < _checkInterval) return;
    // Restarts from zero and drops the remainder: with frames of 0.1 s the timer reads 0.1, 0.2,
    // 0.3, 0.4, so a check comes every 0.4 s rather than every 0.33 s.
    _checkTimer = 0.0f;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    const float range = BQUtils::getValue(_settings, "range").asFloat();
    const engine::Vec2 center = _owner->getPosition();
    // One unit is enough to trigger. Flyers are skipped here only; the blast has no such filter.
    const engine::Vector<BQTarget*> found = scene->findUnits(army, 1, kSearchNormal, [center, range](BQUnit* unit) {
        return !unit->isDead() && !unit->isFlying() && BQUtils::isInRangeBand(unit->getPosition(), center, 0.0f, range);
    });
    if (found.empty()) return;
    BQSkillTrace::recordOn(this, "triggered", found.front()->getUnit());
    explode(army);
}

void BQSkillUnitExplodeOnProximity::explode(int army)
{
    // update has already checked that there is a scene, and any new caller must do the same.
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // The owner's removal lets go of its skills: this one, and the owner, stay until the blast is done, and the
    // blast takes the place the mine had, read before it goes.
    retain();
    // A local copy, since the removal may clear _owner while the owner is still needed for the
    // release at the end.
    BQGameObject* owner = _owner;
    owner->retain();
    // Set before any damage is dealt, so an update reached during the blast cannot set it off
    // again.
    _exploded = true;
    const engine::Vec2 position = owner->getPosition();
    scene->doAreaDamage(position, BQUtils::getValue(_settings, "range_damage").asInt(), _damageMin, _damageMax,
                        BQUtils::getValue(_settings, "damage_type").asInt(), army, false, Value(), kNoTargetLimit, 0, nullptr, true,
                        [this](BQUnit* unit, int damage) {
                            BQSkillTrace::recordOn(this, "blast " + std::to_string(damage), unit);
                        },
                        _level);
    const Value& fx = BQUtils::getValue(_settings, "fx");
    if (fx.getType() == Value::Type::MAP) BQUtils::spawnCommonObject(fx.asValueMap(), _level, position, false);
    const Value& sound = BQUtils::getValue(_settings, "sound_explode");
    if (sound.getType() == Value::Type::MAP) playSounds(sound.asValueMap());
    BQSkillTrace::record(this, "exploded");
    if (auto* unit = dynamic_cast<BQUnit*>(owner)) {
        // A unit leaves through its own removal, any other object straight from the scene. This
        // comes after the effects because it lets go of the skill.
        unit->removeUnit(false);
    } else {
        owner->removeFromScene();
    }
    // Undoes the two retains; the skill's own comes last, as no member may be touched after it.
    owner->release();
    release();
}
