// The bullet's damage and impact: area strikes, blows on the target unit, misses, instant kills, the
// upgrades that change a blow, and what a kill brings.
#include "game/entities/BQBullet.h"

#include "engine/foundation/Log.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQBulletTrace.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/progress/BQGameAchievements.h"
#include "game/skills/BQSkill.h"
#include "game/skills/BQSkillUnitExtraGold.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// The upgrade that must be active before hit() rolls for doubled damage.
constexpr int kBrutalMagicUpgrade = 4;
// A blow lands only this close to the unit's hit position.
constexpr float kHitDistance = 30.0f;
constexpr float kHitLookAhead = 0.7f;
// Used for a kill's "pop" when its resolved settings give no "chance".
constexpr float kPopChance = 0.2f;
constexpr float kPopHitChance = 0.1f;

} // namespace

// Copies the damage settings into fields that hit() uses later. It needs _settings, _target and
// _source to be set already, since the armor share comes from the target's unit and the multiplier
// from the source.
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
    // A factor replaces the fixed "ignore_armor_points" with a share of the armor the unit has
    // now: 0.5 against 35 armor ignores 17, as the fraction is cut off. Type 1 is weighed against
    // magic armor, type 3 keeps the fixed points, and other types use normal armor.
    if (BQUtils::hasValue(_settings, "ignore_armor_factor") && unit != nullptr && _damageType != 3) {
        const float factor = BQUtils::getValue(_settings, "ignore_armor_factor").asFloat();
        const int armor = _damageType == 1 ? unit->getMagicArmor() : unit->getArmor();
        _armorPenetration = static_cast<int>(factor * static_cast<float>(armor));
    }
    _missChance = BQUtils::getValue(_settings, "miss_chance").asFloat();
    if (_source != nullptr) {
        // Scaling cuts fractions off too: a multiplier of 1.5 turns 5 into 7. It starts from the
        // values just read from the settings, so another call does not multiply twice.
        const float multiplier = _source->getDamageMultiplier();
        _damageMin = static_cast<int>(multiplier * static_cast<float>(_damageMin));
        _damageMax = static_cast<int>(multiplier * static_cast<float>(_damageMax));
    }
}

// Draws a random number only when a miss is possible. With a chance of 0.25, a draw of 0.1 misses
// and 0.6 does not.
bool BQBullet::rollMiss()
{
    if (_missChance == 0.0f) return false;
    return BQUtils::random01() < _missChance;
}

// Bosses and targets without a unit are ruled out before the roll. The chance itself depends on
// the bullet's level.
bool BQBullet::checkInstakill()
{
    BQUnit* unit = _target != nullptr ? _target->getUnit() : nullptr;
    if (unit == nullptr || unit->isBoss()) return false;
    return BQUtils::random01() < BQUtils::getFloatForLevel(_level, BQUtils::getValue(_settings, "instakill_chance"));
}

// Delivers the impact along one of two paths: an area strike around the aim point, or a blow on
// the target's unit when _towardsUnit is set. Damage is reported back through callbacks that lead
// to applyKillEffects, so kill rewards are handled in one place for both paths.
void BQBullet::hit()
{
    // The blows' reports may outlive the bullet's own removal by the unit's death listeners.
    retain();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    auto onDamaged = [this](BQUnit* unit, int damage) { applyKillEffects(unit, damage); };
    if (!_towardsUnit) {
        // The units the strike reached, named in the trace.
        std::vector<std::string> struck;
        // The callback writes to a local list by reference, so it may run only while this branch
        // is still active.
        auto onStruck = [this, &struck](BQUnit* unit, int damage) {
            if (unit != nullptr && BQBulletTrace::isOn()) struck.push_back(unit->getName());
            applyKillEffects(unit, damage);
        };
        if (scene != nullptr) {
            // Without a target the strike is aimed at the enemy army.
            const int army = _target != nullptr ? _target->getArmyType() : BQArmy::kEnemy;
            // The radius is scaled and then cut to a whole number: an area of 60 with a factor of
            // 1.5 reaches 90.
            scene->doAreaDamage(_aimPoint, static_cast<int>(static_cast<float>(_damageArea) * _areaFactor), _damageMin,
                                _damageMax, _damageType, army, BQUtils::getBool(_settings, "explode_units", true),
                                BQUtils::getValue(_settings, "modifier"), -1, _armorPenetration, nullptr, true, onStruck,
                                _level);
        }
        BQBulletTrace::recordArea(this, struck, _aimPoint);
        // Area strikes pass 0 as the damage dealt, so "blood_hit" effects do not appear for them.
        playHitEffects(0);
        // A flying target leaves no mark on the ground.
        if (_target == nullptr || !_target->isFlying()) createDecal();
    } else {
        // A target that is no longer alive counts as having no unit and so becomes a miss. The
        // tests below stop at the first that applies: the miss chance is rolled only for a unit
        // within reach, and a distance of exactly 30 is already too far.
        BQUnit* unit = _target != nullptr && _target->isAlive() ? _target->getUnit() : nullptr;
        // Measured where the kind says the blow lands (a flame stream: where its flames arrive).
        const bool missed =
            unit == nullptr || getCurrentPosition().distance(unit->getHitPosition()) >= kHitDistance || rollMiss();
        if (missed) {
            BQBulletTrace::record(this, "miss", _target != nullptr ? _target->getUnit() : nullptr);
            createDecal();
            if (BQUtils::getValue(_settings, "hit_on_miss").asBool()) playHitEffects(0);
        } else {
            _target->refresh(kHitLookAhead);
            BQBulletTrace::record(this, "hit", unit);
            // The bounce is tried before the instant kill and the damage, so it works with the
            // target as it was before this blow.
            tryBounce();
            if (checkInstakill()) {
                // An instant kill replaces the rest of the blow: no damage roll, armor loss, hit
                // effects or modifiers follow, and the kill is reported through onDamaged.
                unit->explode("fx_unit_explode", onDamaged);
            } else {
                BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
                // The random draw comes last, so it is made only when the bullet has the setting
                // and the upgrade is active.
                if (BQUtils::getValue(_settings, "runes_of_power_upgrade").asBool() &&
                    upgrades->isUpgradeActive(kBrutalMagicUpgrade) &&
                    upgrades->getRunesOfPowersChance() > BQUtils::random01()) {
                    // A range of 10 to 20 becomes 20 to 40. This comes before the shield roll,
                    // which can still bring the damage down to 0.
                    _damageMin *= 2;
                    _damageMax *= 2;
                    if (BQUtils::hasValue(_settings, "pop_critical")) {
                        ValueMap pop = BQUtils::getValue(_settings, "pop_critical").asValueMap();
                        // The resolved map is stored in _settings because the reference on the
                        // next line points into it. The entry must stay in place until the object
                        // has been spawned.
                        _settings["pop_critical"] = Value(BQGameSettings::getInstance()->resolveCommonSettings(pop, 1));
                        const ValueMap& resolved = _settings["pop_critical"].asValueMap();
                        BQUtils::spawnCommonObjectWithChance(resolved, unit->getEffectivePosition(),
                                                             BQUtils::getFloat(resolved, "chance", 1.0f));
                    }
                }
                // A shield cancels the damage alone. Armor loss, hit effects and modifiers below
                // still apply.
                if (BQSkill::rollShieldProtection(unit)) {
                    _damageMin = 0;
                    _damageMax = 0;
                }
                int dealt = 0;
                // With both limits at 0 the unit is not struck at all, so no damage report arrives
                // and applyKillEffects does not run.
                if (_damageMin != 0 || _damageMax != 0) {
                    // The report fills dealt by reference, so it has to arrive before this call
                    // returns. The hit effects below depend on it to decide about blood.
                    unit->receiveDamage(BQUtils::randomInt(_damageMin, _damageMax), _damageType, _armorPenetration,
                                        [this, &dealt](BQUnit* damaged, int damage) {
                                            dealt = damage;
                                            applyKillEffects(damaged, damage);
                                        });
                }
                // The sign is turned because addArmor adds: a "damage_armor" of 5 is passed as -5.
                if (_damageArmor != 0) unit->addArmor(-_damageArmor, _damageArmorType, false);
                playHitEffects(dealt);
                if (BQUtils::hasValue(_settings, "modifier")) {
                    BQModifierFactory::getInstance()->applyModifiers(unit, BQUtils::getValue(_settings, "modifier"), _level,
                                                                     false, _sourceArmy);
                }
            }
        }
    }
    // Placed after both paths, so the skill plays its closing animation after a miss as well as
    // after a hit.
    if (BQUtils::hasValue(_settings, "warn_skill") && _source != nullptr) {
        if (BQSkill* skill = _source->getSkill(BQUtils::getValue(_settings, "warn_skill").asString())) {
            skill->playOutAnimation();
        }
    }
    // Balances the retain at the top. It has to stay the last statement, since the bullet may no
    // longer exist after it.
    release();
}

// Runs for each damage report, fatal or not. Kill achievements, extra gold and the "pop" object
// require a dead unit, while the damage achievement counts in both cases.
void BQBullet::applyKillEffects(BQUnit* unit, int damage)
{
    if (unit->isDead()) {
        const Value& achievements = BQUtils::getValue(_settings, "achievements_on_kill");
        if (achievements.getType() != Value::Type::NONE) BQGameAchievements::getInstance()->addProgress(achievements, 1);
        // The gold comes from the source's skill, so a bullet without a source, or whose source
        // lacks that skill, gives none.
        if (_source != nullptr && _source->getExtraGoldSkill() != nullptr) _source->getExtraGoldSkill()->giveGoldReward();
        if (BQUtils::hasValue(_settings, "pop")) {
            ValueMap pop = BQUtils::getValue(_settings, "pop").asValueMap();
            _settings["pop"] = Value(BQGameSettings::getInstance()->resolveCommonSettings(pop, 1));
            const ValueMap& resolved = _settings["pop"].asValueMap();
            BQUtils::spawnCommonObjectWithChance(resolved, unit->getEffectivePosition(),
                                                 BQUtils::getFloat(resolved, "chance", kPopChance));
        }
    }
    // Progress grows by the amount of damage: a blow of 12 adds 12.
    if (BQUtils::hasValue(_settings, "achievement_on_damage")) {
        BQGameAchievements::getInstance()->addProgress(BQUtils::getValue(_settings, "achievement_on_damage").asString(),
                                                       damage);
    }
}

// --- Hit effects and decals ---

void BQBullet::playEffectAtPosition(ValueMap effect)
{
    // Appears where the bullet is now, which can differ from the aim point.
    BQUtils::spawnCommonObjectWithChance(effect, getPosition(), kPopHitChance);
}

// Shows the impact in one of two ways. With a "hit" setting it spawns separate objects, plays the
// sound and leaves the bullet's removal to others. Without one the bullet plays its own hit
// animation and removes itself when that ends.
void BQBullet::playHitEffects(int damageDealt)
{
    if (BQUtils::hasValue(_settings, "pop_hit")) playEffectAtPosition(BQUtils::getValue(_settings, "pop_hit").asValueMap());
    const bool flying = _target != nullptr && _target->isFlying();
    if (BQUtils::hasValue(_settings, "hit")) {
        // The air variant is looked up only when a plain "hit" exists, so "hit_air" alone does not
        // bring the code here.
        const char* key = flying && BQUtils::hasValue(_settings, "hit_air") ? "hit_air" : "hit";
        // A copy: an effect may reach back into the bullet's settings.
        const Value hit = BQUtils::getValue(_settings, key);
        if (hit.getType() == Value::Type::MAP) {
            spawnHitFx(hit.asValueMap(), damageDealt);
        } else if (hit.getType() == Value::Type::VECTOR) {
            for (const Value& entry : hit.asValueVector()) {
                if (entry.getType() == Value::Type::MAP) spawnHitFx(entry.asValueMap(), damageDealt);
            }
        }
        playSound(BQUtils::getValue(_settings, "hit_sound").asString(), false);
        return;
    }
    if (_animationKind == kNoAnimation) return;
    // The bullet may have been hidden during its flight, as the flame stream is, and its own
    // animation has to be seen.
    setVisible(true);
    std::string name;
    if (flying && hasAnimation("hit_air")) {
        name = "hit_air";
    } else if (hasAnimation("hit")) {
        name = "hit";
    } else {
        return;
    }
    // Movement and idle actions must not run alongside the hit animation. _idleAction is cleared
    // with them so that it does not point to a stopped action.
    stopAllActions();
    _idleAction = nullptr;
    runAction(BQUtils::sequenceWithCallback(createAnimate(name), [this] { removeBullet(); }));
    // Bullet kinds that test this flag in fixedUpdate stand still while the animation plays.
    _hitAnimationPlaying = true;
}

// Builds one effect object from its description. The settings are resolved for the bullet's level,
// a position is chosen, and the object goes to the layer the description names.
void BQBullet::spawnHitFx(const ValueMap& description, int damageDealt)
{
    ValueMap copy = description;
    ValueMap config = BQGameSettings::getInstance()->resolveCommonSettings(copy, _level);
    if (BQUtils::getValue(config, "blood_hit").asBool()) {
        // Blood needs real damage and a unit, so a blow stopped by a shield draws none. The
        // function returns in either case, as blood is not a common object.
        BQUnit* unit = _target != nullptr ? _target->getUnit() : nullptr;
        if (damageDealt != 0 && unit != nullptr) unit->spawnBloodFx(config);
        return;
    }
    config["army_type"] = Value(getArmyType());
    // The first rule that fits wins: the bullet's own position, then the aim point, then the
    // target's hit position. With no target and neither flag set, the position keeps its default
    // value.
    Vec2 position;
    if (BQUtils::getValue(config, "use_position_current").asBool()) {
        position = getPosition();
    } else if (BQUtils::getValue(config, "use_position_floor").asBool()) {
        position = _aimPoint;
    } else if (_target != nullptr) {
        position = _target->getHitPosition();
    }
    const Value& offset = BQUtils::getValue(config, "offset");
    if (offset.getType() == Value::Type::MAP) {
        position.x += static_cast<float>(BQUtils::getValue(offset.asValueMap(), "x").asInt());
        position.y += static_cast<float>(BQUtils::getValue(offset.asValueMap(), "y").asInt());
    }
    config["level"] = Value(_level);
    // Read now because config is moved into the factory below and cannot be relied on afterwards.
    // For the same reason the rotation and layer are taken from description.
    const bool inheritsDamageMultiplier = BQUtils::getValue(config, "inherit_damage_multiplier").asBool();
    // The object takes the settings over: one copy less per hit.
    BQCommonObject* object =
        BQCommonObjectFactory::getInstance()->create(std::move(config), position, _target, nullptr);
    if (object == nullptr) return;
    if (inheritsDamageMultiplier && _source != nullptr) {
        object->setDamageMultiplier(_source->getDamageMultiplier());
    }
    if (BQUtils::getValue(description, "use_proyectile_rotation").asBool()) object->setRotation(getRotation());
    BQCommonObject::placeOrDiscard(object, BQUtils::getGameplayLayer(BQUtils::getValue(description, "layer").asString()),
                                   0, "BQBullet::spawnHitFx");
}

// Leaves a mark in one of four forms: a random pick from a list, several decals at once, a spawned
// unit, or a single decal. Nothing happens when decals are turned off or the setting is missing.
void BQBullet::createDecal()
{
    if (!_decalsEnabled || !BQUtils::hasValue(_settings, "decal")) return;
    // A copy, because the random branch writes a new "decal" into _settings while still working
    // from this one.
    const Value decal = BQUtils::getValue(_settings, "decal");
    if (decal.getType() == Value::Type::MAP && BQUtils::getValue(decal.asValueMap(), "empty_decal").asBool()) return;
    BQGameSettings* settings = BQGameSettings::getInstance();
    if (BQUtils::getValue(_settings, "random_decal").asBool()) {
        if (decal.getType() != Value::Type::MAP) {
            engine::log("ERROR: BQBullet: the random \"decal\" of \"%s\" is not a map", getName().c_str());
            return;
        }
        ValueMap chosen = decal.asValueMap();
        // The candidates are either single frames or animation files, and the same index picks
        // from whichever list is present.
        const bool byFrame = BQUtils::hasValue(chosen, "single_frame");
        ValueMap animations = BQUtils::getValue(chosen, "animations").asValueMap();
        const Value& list = byFrame ? BQUtils::getValue(chosen, "single_frame")
                                    : BQUtils::getValue(animations, "animations_file");
        const int length = list.getType() == Value::Type::VECTOR ? static_cast<int>(list.asValueVector().size()) : 0;
        // An index already chosen for the bullet is kept so that the mark matches it; -1 means
        // draw one. With an empty list the length is 0, and the check below turns down whatever
        // index comes out.
        const int index = _animationIndex != -1 ? _animationIndex : BQUtils::randomInt(0, length - 1);
        const Value& anchor = BQUtils::getValue(chosen, "anchor");
        const bool anchorList = anchor.getType() == Value::Type::VECTOR;
        // The chosen index must name an entry of each list it reads.
        if (index < 0 || index >= length ||
            (anchorList && index >= static_cast<int>(anchor.asValueVector().size()))) {
            engine::log("ERROR: BQBullet: random decal %d of \"%s\" is outside its %d frames or its anchors", index,
                        getName().c_str(), length);
            return;
        }
        // Copied out first, because the assignment below overwrites the list it comes from.
        const Value entry = list.asValueVector()[index];
        if (byFrame) {
            chosen["single_frame"] = entry;
        } else {
            animations["animations_file"] = entry;
            chosen["animations"] = Value(animations);
        }
        // Anchors run parallel to the frames: index 2 takes the third frame and the third anchor.
        // A single anchor that is not a list stays as it is.
        if (anchorList) chosen["anchor"] = Value(anchor.asValueVector()[index]);
        _settings["decal"] = Value(chosen);
        spawnDecalObject(settings->resolveCommonSettings(chosen, _level));
        return;
    }
    if (decal.getType() == Value::Type::VECTOR) {
        for (const Value& entry : decal.asValueVector()) {
            ValueMap copy = entry.asValueMap();
            spawnDecalObject(settings->resolveCommonSettings(copy, _level));
        }
        return;
    }
    ValueMap copy = decal.asValueMap();
    // A decal that names a unit type puts a unit at the aim point instead of a picture. Without a
    // "spawn_id" it uses "spawn".
    if (BQUtils::hasValue(copy, "unit_type")) {
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
            scene->spawnUnit(BQUtils::getValue(copy, "unit_type").asString(), BQUtils::getValue(copy, "army_type").asInt(),
                             _aimPoint, true, 0, BQUtils::hasValue(copy, "spawn_id") ? BQUtils::getValue(copy, "spawn_id").asString() : std::string("spawn"), 1);
        }
        return;
    }
    spawnDecalObject(settings->resolveCommonSettings(copy, _level));
}

void BQBullet::spawnDecalObject(const ValueMap& config)
{
    const Value& offsetValue = BQUtils::getValue(config, "offset");
    const Vec2 offset = offsetValue.getType() == Value::Type::MAP ? BQUtils::getVec2(offsetValue.asValueMap()) : Vec2();
    // Same order of choice as in spawnHitFx, with one more option, the target's floor position. If
    // that is asked for without a target, the default position plus the offset is used.
    Vec2 position;
    if (BQUtils::getValue(config, "use_position_current").asBool()) {
        position = getPosition();
    } else if (BQUtils::getValue(config, "use_position_target_floor").asBool()) {
        if (_target != nullptr) position = _target->getFloorPosition();
    } else if (BQUtils::getValue(config, "use_position_floor").asBool()) {
        position = _aimPoint;
    } else if (_target != nullptr) {
        position = _target->getHitPosition();
    }
    // Here config is passed without being moved, so the multiplier, flip and layer can still be
    // read from it afterwards.
    BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(config, position + offset, _target, nullptr);
    if (object == nullptr) return;
    if (BQUtils::getValue(config, "inherit_damage_multiplier").asBool() && _source != nullptr) {
        object->setDamageMultiplier(_source->getDamageMultiplier());
    }
    if (BQUtils::getValue(config, "use_projectile_flip").asBool()) object->flipX(isFlippedX());
    BQCommonObject::placeOrDiscard(object, BQUtils::getGameplayLayer(BQUtils::getValue(config, "layer").asString()), 0,
                                   "BQBullet::spawnDecalObject");
}
