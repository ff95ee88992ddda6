// The bullet's damage and impact: area strikes, blows on the target unit, misses, instant kills, the
// upgrades that change a blow, and what a kill brings.
#include "game/entities/BQBullet.h"

#include "game/app/BQArmy.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/progress/BQGameAchievements.h"
#include "game/skills/BQSkill.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr int kBrutalMagicUpgrade = 4;
// A blow lands only this close to the unit's hit position.
constexpr float kHitDistance = 30.0f;
constexpr float kHitLookAhead = 0.7f;
constexpr float kPopChance = 0.2f;

} // namespace

void BQBullet::readDamageSettings()
{
    _damageType = BQUtils::getInt(_settings, "damage_type", 3);
    _damageArea = BQUtils::getValue(_settings, "damage_area").asInt();
    _damageMin = BQUtils::getValue(_settings, "damage_min").asInt();
    _damageMax = BQUtils::getValue(_settings, "damage_max").asInt();
    _damageArmor = BQUtils::getValue(_settings, "damage_armor").asInt();
    _damageArmorType = BQUtils::getValue(_settings, "damage_armor_type").asInt();
    _areaFactor = BQUtils::getValue(_settings, "bigger_bombs").asBool()
                      ? BQGameUpgrades::getInstance()->getBiggerBombsIncreaseRange()
                      : 1.0f;
    _armorPenetration = BQUtils::getValue(_settings, "ignore_armor_points").asInt();
    BQUnit* unit = _target != nullptr ? _target->getUnit() : nullptr;
    if (BQUtils::hasValue(_settings, "ignore_armor_factor") && unit != nullptr && _damageType != 3) {
        const float factor = BQUtils::getValue(_settings, "ignore_armor_factor").asFloat();
        const int armor = _damageType == 1 ? unit->getMagicArmor() : unit->getArmor();
        _armorPenetration = static_cast<int>(factor * static_cast<float>(armor));
    }
    _missChance = BQUtils::getValue(_settings, "miss_chance").asFloat();
    if (_source != nullptr) {
        const float multiplier = _source->getDamageMultiplier();
        _damageMin = static_cast<int>(multiplier * static_cast<float>(_damageMin));
        _damageMax = static_cast<int>(multiplier * static_cast<float>(_damageMax));
    }
}

bool BQBullet::rollMiss()
{
    if (_missChance == 0.0f) return false;
    return BQUtils::random01() < _missChance;
}

bool BQBullet::checkInstakill()
{
    BQUnit* unit = _target != nullptr ? _target->getUnit() : nullptr;
    if (unit == nullptr || unit->isBoss()) return false;
    return BQUtils::random01() < BQUtils::getFloatForLevel(_level, BQUtils::getValue(_settings, "instakill_chance"));
}

void BQBullet::hit()
{
    // The blows' reports may outlive the bullet's own removal by the unit's death listeners.
    retain();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    auto onDamaged = [this](BQUnit* unit, int damage) { applyKillEffects(unit, damage); };
    if (!_towardsUnit) {
        if (scene != nullptr) {
            const int army = _target != nullptr ? _target->getArmyType() : BQArmy::kEnemy;
            scene->doAreaDamage(_aimPoint, static_cast<int>(static_cast<float>(_damageArea) * _areaFactor), _damageMin,
                                _damageMax, _damageType, army, BQUtils::getBool(_settings, "explode_units", true),
                                BQUtils::getValue(_settings, "modifier"), -1, _armorPenetration, nullptr, true, onDamaged,
                                _level);
        }
        playHitEffects(0);
        if (_target == nullptr || !_target->isFlying()) createDecal();
    } else {
        BQUnit* unit = _target != nullptr && _target->isAlive() ? _target->getUnit() : nullptr;
        const bool missed = unit == nullptr || getPosition().distance(unit->getHitPosition()) >= kHitDistance || rollMiss();
        if (missed) {
            createDecal();
            if (BQUtils::getValue(_settings, "hit_on_miss").asBool()) playHitEffects(0);
        } else {
            _target->refresh(kHitLookAhead);
            tryBounce();
            if (checkInstakill()) {
                unit->explode("fx_unit_explode", onDamaged);
            } else {
                BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
                if (BQUtils::getValue(_settings, "runes_of_power_upgrade").asBool() &&
                    upgrades->isUpgradeActive(kBrutalMagicUpgrade) &&
                    upgrades->getRunesOfPowersChance() > BQUtils::random01()) {
                    _damageMin *= 2;
                    _damageMax *= 2;
                    if (BQUtils::hasValue(_settings, "pop_critical")) {
                        ValueMap pop = BQUtils::getValue(_settings, "pop_critical").asValueMap();
                        _settings["pop_critical"] = Value(BQGameSettings::getInstance()->resolveCommonSettings(pop, 1));
                        const ValueMap& resolved = _settings["pop_critical"].asValueMap();
                        BQUtils::spawnCommonObjectWithChance(resolved, unit->getEffectivePosition(),
                                                             BQUtils::getFloat(resolved, "chance", 1.0f));
                    }
                }
                if (BQSkill::rollShieldProtection(unit)) {
                    _damageMin = 0;
                    _damageMax = 0;
                }
                int dealt = 0;
                if (_damageMin != 0 || _damageMax != 0) {
                    unit->receiveDamage(BQUtils::randomInt(_damageMin, _damageMax), _damageType, _armorPenetration,
                                        [this, &dealt](BQUnit* damaged, int damage) {
                                            dealt = damage;
                                            applyKillEffects(damaged, damage);
                                        });
                }
                if (_damageArmor != 0) unit->addArmor(-_damageArmor, _damageArmorType, false);
                playHitEffects(dealt);
                if (BQUtils::hasValue(_settings, "modifier")) {
                    BQModifierFactory::getInstance()->applyModifiers(unit, BQUtils::getValue(_settings, "modifier"), _level,
                                                                     false, _sourceArmy);
                }
            }
        }
    }
    if (BQUtils::hasValue(_settings, "warn_skill") && _source != nullptr) {
        if (BQSkill* skill = _source->getSkill(BQUtils::getValue(_settings, "warn_skill").asString())) {
            skill->playOutAnimation();
        }
    }
    release();
}

void BQBullet::applyKillEffects(BQUnit* unit, int damage)
{
    if (unit->isDead()) {
        const Value& achievements = BQUtils::getValue(_settings, "achievements_on_kill");
        if (achievements.getType() != Value::Type::NONE) BQGameAchievements::getInstance()->addProgress(achievements, 1);
        if (BQUtils::hasValue(_settings, "pop")) {
            ValueMap pop = BQUtils::getValue(_settings, "pop").asValueMap();
            _settings["pop"] = Value(BQGameSettings::getInstance()->resolveCommonSettings(pop, 1));
            const ValueMap& resolved = _settings["pop"].asValueMap();
            BQUtils::spawnCommonObjectWithChance(resolved, unit->getEffectivePosition(),
                                                 BQUtils::getFloat(resolved, "chance", kPopChance));
        }
    }
    if (BQUtils::hasValue(_settings, "achievement_on_damage")) {
        BQGameAchievements::getInstance()->addProgress(BQUtils::getValue(_settings, "achievement_on_damage").asString(),
                                                       damage);
    }
}
