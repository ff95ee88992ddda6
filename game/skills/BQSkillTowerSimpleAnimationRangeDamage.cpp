/*
 * Strikes an area round the owner in one blow instead of sending projectiles. The inherited
 * canExecute still needs a target accepted by isValidTarget, but execAction does not walk the
 * found targets: it hands centre, range and damage to the scene, then scatters the effects. The
 * damage settings are read once in init, and the effect points are worked out in onOwnerReady,
 * which has to run before a strike can show its effects there.
 */
#include "game/skills/BQSkillTowerSimpleAnimationRangeDamage.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObject.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr int kEffectDirections = 10;
constexpr int kEffectRadiusNear = 190;
constexpr int kEffectRadiusFar = 220;
// A point is kept within 30 points of one of the holder's path points.
constexpr float kEffectSquaredDistance = 900.0f;
constexpr int kEffectSpread = 5;

} // namespace

BQSkillTowerSimpleAnimationRangeDamage::~BQSkillTowerSimpleAnimationRangeDamage() = default;

bool BQSkillTowerSimpleAnimationRangeDamage::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillTowerSimpleAnimationRange::init(owner, std::move(settings))) return false;
    // A single "damage" entry takes precedence: with "damage" 40 both bounds become 40, and
    // "damage_min" and "damage_max" are not read.
    if (BQUtils::hasValue(_settings, "damage")) {
        _damageMin = BQUtils::getValue(_settings, "damage").asInt();
        _damageMax = _damageMin;
    } else {
        _damageMin = BQUtils::getValue(_settings, "damage_min").asInt();
        _damageMax = BQUtils::getValue(_settings, "damage_max").asInt();
    }
    _damageType = BQUtils::getValue(_settings, "damage_type").asInt();
    _ignoreArmorPoints = BQUtils::getValue(_settings, "ignore_armor_points").asInt();
    _shouldExplodeUnits = BQUtils::getBool(_settings, "should_explode_units", true);
    return true;
}

void BQSkillTowerSimpleAnimationRangeDamage::onOwnerReady()
{
    // Cleared first, so a repeated call replaces the points instead of adding to them; an owner
    // that is no tower keeps an empty list.
    _effectPoints.clear();
    if (_ownerTower != nullptr) {
        _effectPoints = _ownerTower->pointsAroundNearHolder(kEffectDirections, kEffectRadiusNear, kEffectRadiusFar,
                                                            kEffectSquaredDistance);
    }
}

bool BQSkillTowerSimpleAnimationRangeDamage::isValidTarget(BQUnit* unit)
{
    // Leaves out the ranged class's own check, which may judge a unit by where it will be after a
    // flight time. This strike lands at once, so the present floor position counts.
    if (!BQSkillTowerSimpleAnimation::isValidTarget(unit)) return false;
    const Vec2 centre = _ownerTower != nullptr ? _ownerTower->getBasePosition() : _owner->getPosition();
    return BQUtils::isInRangeBand(unit->getFloorPosition(), centre, 0.0f, static_cast<float>(getRange()));
}

void BQSkillTowerSimpleAnimationRangeDamage::execAction()
{
    if (_owner == nullptr) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    const Vec2 centre = _ownerTower != nullptr ? _ownerTower->getBasePosition() : _owner->getPosition();
    const float multiplier = isMain() ? _owner->getDamageMultiplier() : 1.0f;
    // The cast drops the fraction: 15 with a multiplier of 1.25 is 18.75 and strikes as 18.
    const int lowest = static_cast<int>(static_cast<float>(_damageMin) * multiplier);
    const int highest = static_cast<int>(static_cast<float>(_damageMax) * multiplier);
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), getTargetArmy());
    // Uses the same centre and range as isValidTarget. The target that started the skill is not
    // looked at again, so the strike goes ahead even if it has left or died meanwhile.
    scene->doAreaDamage(centre, getRange(), lowest, highest, _damageType, army, _shouldExplodeUnits,
                        BQUtils::getValue(_settings, "modifier"), -1, _ignoreArmorPoints, nullptr,
                        BQUtils::getValue(_settings, "damage_flying_units").asBool(), nullptr, 1);
    playActionEffects();
}

void BQSkillTowerSimpleAnimationRangeDamage::playActionEffects()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    for (const char* key : {"decal", "fx"}) {
        // Each effect is optional, and a value that is not a map is skipped. The sound below does
        // not depend on the scene.
        const Value& effect = BQUtils::getValue(_settings, key);
        if (scene != nullptr && effect.getType() == Value::Type::MAP) {
            scene->addCommonObjectsScattered(effect.asValueMap(), _effectPoints, kEffectSpread);
        }
    }
    const Value& sound = BQUtils::getValue(_settings, "sound_action");
    if (sound.getType() == Value::Type::MAP) playSounds(sound.asValueMap());
}

ValueMap BQSkillTowerSimpleAnimationRangeDamage::getInfo()
{
    // Built from this skill's own damage fields, not from a projectile, and left as fractions
    // where the strike cuts them to whole numbers.
    const float multiplier = _owner != nullptr ? _owner->getDamageMultiplier() : 1.0f;
    return ValueMap{{"damage", Value(ValueMap{{"min", Value(multiplier * static_cast<float>(_damageMin))},
                                              {"max", Value(multiplier * static_cast<float>(_damageMax))}})},
                    {"cooldown", Value(getEffectiveCooldown())},
                    {"range", Value(getRange())}};
}
