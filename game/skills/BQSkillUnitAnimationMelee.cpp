/*
 * Carries out close combat as a strike of one or more blows. init reads the settings that stay the
 * same, loadLevelData the damage per blow, and canExecute decides whether a strike may begin, by
 * canStrike or, for free fighters, by a target search. start resets the strike's state, then each
 * execAction deals one area or single blow and schedules the next extra one. _extraHitIndex and
 * _damageFactor link the blows: the first tells which blow is running, the second how much of the
 * damage a dodge leaves. finish waits for the closing animation when no live opponent remains.
 */
#include "game/skills/BQSkillUnitAnimationMelee.h"

#include "engine/foundation/MathUtil.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"
#include "game/skills/BQSkillUnitAnimationDodge.h"
#include "game/skills/BQSkillUnitSpikedArmor.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// One blow in five shows its pop.
constexpr float kPopChance = 0.2f;

Vec2 offsetOf(const ValueMap& map, const std::string& key)
{
    const ValueMap& offset = BQUtils::getValue(map, key).asValueMap();
    return Vec2(BQUtils::getValue(offset, "x").asFloat(), BQUtils::getValue(offset, "y").asFloat());
}

} // namespace

bool BQSkillUnitAnimationMelee::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUnitAnimation::init(owner, std::move(settings))) return false;
    // Only the presence of extra blows is noted here; their delays come from the level settings in
    // loadLevelData.
    if (BQUtils::hasValue(_settings, "extra_hits")) {
        _hasExtraHits = true;
        _extraHitIndex = 0;
    }
    _damageType = BQUtils::getValue(_settings, "damage_type").asInt();
    _meleeSound = BQUtils::hasValue(_settings, "melee_sound")
                      ? BQUtils::getValue(_settings, "melee_sound").asValueMap()
                      : ValueMap{{"id", Value("group_generic_combat")}};
    // Kept as a raw value: doSingleBlow checks it for NONE before applying it, and the area blow
    // hands it to the scene.
    _modifier = BQUtils::getValue(_settings, "modifier");
    const Value& area = BQUtils::getValue(_settings, "area");
    if (area.getType() == Value::Type::MAP) {
        const ValueMap& areaMap = area.asValueMap();
        _isArea = true;
        _areaMaxUnits = BQUtils::getValue(areaMap, "max_units").asInt();
        _areaRange = BQUtils::getValue(areaMap, "range").asFloat();
        _areaCenterOffset = offsetOf(areaMap, "centerOffset");
        _areaDecal = BQUtils::getValue(areaMap, "decal");
        _areaHitFx = BQUtils::getValue(areaMap, "hit_fx");
    }
    // Both are set after the base init, so they hold whatever that stored.
    _castOnMoving = false;
    _flipTowardTarget = true;
    _rtsMeleeRange = BQUtils::getValue(_owner->getSettings(), "rts_melee_range").asFloat();
    _onIdleBlock = BQUtils::getValue(_settings, "on_idle_block").asBool();

    // A missing "has_pop" counts as true; only an explicit false turns the pop off.
    if (BQUtils::hasValue(_settings, "has_pop") && !BQUtils::getValue(_settings, "has_pop").asBool()) {
        _hasPop = false;
    } else {
        _hasPop = true;
        BQGameSettings* store = BQGameSettings::getInstance();
        if (BQUtils::hasValue(_settings, "pop")) {
            ValueMap pop = BQUtils::getValue(_settings, "pop").asValueMap();
            // The pop is resolved once and written back into _settings, so doSingleBlow can spawn
            // it without resolving it at each blow.
            _settings["pop"] = Value(store->resolveCommonSettings(pop, 1));
        } else {
            // Without a "pop" of its own the skill takes a common one, the large one for an owner
            // of modifier size 1.
            const char* key = _owner->getModifierSize() == 1 ? "pop_melee_large" : "pop_melee";
            _settings["pop"] = Value(store->getCommonSettings(key, 1));
        }
    }
    return true;
}

void BQSkillUnitAnimationMelee::loadLevelData()
{
    BQSkillUnitAnimation::loadLevelData();
    float share = 1.0f;
    if (BQUtils::hasValue(_levelSettings, "extra_hits")) {
        _extraHits = BQUtils::getValue(_levelSettings, "extra_hits").asValueVector();
        // The entries are delays of additional blows, hence the plus one: three entries make four
        // blows of a quarter each. Damage 50 then gives 12.5, cut to 12 per blow and 48 for the
        // strike.
        share = 1.0f / static_cast<float>(_extraHits.size() + 1);
    }
    if (BQUtils::hasValue(_levelSettings, "damage")) {
        const float damage = BQUtils::getFloatForLevel(_level, BQUtils::getValue(_levelSettings, "damage"));
        // A plain "damage" makes both bounds equal, so the roll in doSingleBlow has a single
        // outcome.
        _damageMin = _damageMax = engine::truncateSaturated<int>(share * damage);
    } else {
        _damageMin = engine::truncateSaturated<int>(
            share * BQUtils::getFloatForLevel(_level, BQUtils::getValue(_levelSettings, "damage_min")));
        _damageMax = engine::truncateSaturated<int>(
            share * BQUtils::getFloatForLevel(_level, BQUtils::getValue(_levelSettings, "damage_max")));
    }
    // Not multiplied by the share: each blow ignores the full number of armour points.
    _ignoreArmorPoints = BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "ignore_armor_points"));
}

bool BQSkillUnitAnimationMelee::isFreeFighter() const
{
    return _ownerUnit != nullptr && _ownerUnit->getBlockType() == 3;
}

bool BQSkillUnitAnimationMelee::canExecute()
{
    if (!BQSkillUnitAnimation::canExecute()) return false;
    // Free fighters take their target from findTargets and skip canStrike, so the exclusions
    // tested there do not apply to them on this way.
    if (!isFreeFighter()) return canStrike();
    if (findTargets()) return true;
    _ownerUnit->stopFighting();
    return false;
}

bool BQSkillUnitAnimationMelee::canStrike()
{
    if (_ownerUnit == nullptr || !_ownerUnit->isFighting(false)) return false;
    if (_onIdleBlock && !_ownerUnit->canPlayIdleBlock()) return false;
    BQUnit* opponent = getOpponent();
    // The exclusions need an opponent to look at; a fighting owner without one passes the check.
    if (opponent != nullptr) {
        if (_hasExcludeModifierId && opponent->hasModifier(_excludeModifierId)) return false;
        if (_excludeBoss && opponent->isBoss()) return false;
        if (_targetsOnlyMagicArmoredUnits && opponent->getMagicArmor() < 1) return false;
    }
    _damageFactor = 1.0f;
    _extraHitIndex = 0;
    return true;
}

void BQSkillUnitAnimationMelee::start()
{
    // Free fighters never pass the blow check, so the strike itself starts afresh: a dodge or the extra
    // blows of the last strike must not carry over.
    _damageFactor = 1.0f;
    _extraHitIndex = 0;
    BQSkillUnitAnimation::start();
}

bool BQSkillUnitAnimationMelee::isValidTarget(BQUnit* unit)
{
    if (!BQSkillUnitAnimation::isValidTarget(unit) || _owner == nullptr) return false;
    // The distance is taken from the unit's floor position to the owner's effective position, and
    // the band starts at 0, so a unit standing on the owner counts as in range.
    return BQUtils::isInRangeBand(unit->getFloorPosition(), _owner->getEffectivePosition(), 0.0f, _rtsMeleeRange);
}

BQUnit* BQSkillUnitAnimationMelee::getOpponent() const
{
    if (isFreeFighter()) return _fixedTarget != nullptr ? _fixedTarget->getUnit() : nullptr;
    return _ownerUnit != nullptr ? _ownerUnit->getOpponent() : nullptr;
}

void BQSkillUnitAnimationMelee::execAction()
{
    if (_owner == nullptr) return;
    // The index is still 0 during the first blow only, so a strike grants experience once however
    // many blows it has.
    if (_extraHitIndex == 0) grantExperience();
    if (_isArea) {
        doAreaBlow();
    } else {
        BQUnit* opponent = getOpponent();
        if (opponent != nullptr && opponent->isActive() && !opponent->isDead()) doSingleBlow(opponent);
    }
    // Each blow schedules just its successor, so a delay counts from the blow before it: with
    // delays 0.2 and 0.3 the blows fall at 0, 0.2 and 0.5 seconds.
    if (_hasExtraHits && _extraHitIndex < static_cast<int>(_extraHits.size())) {
        const float delay = _extraHits[static_cast<std::size_t>(_extraHitIndex)].asFloat();
        _owner->runAction(BQUtils::delayedCallback(bindCallback([this] { act(); }), delay));
        // Raised after its delay was read, so the following blow finds the next entry and no
        // longer counts as the first.
        ++_extraHitIndex;
    }
    // A blow that a dodge brought down to factor 0 stays silent; an area blow is heard even if it
    // struck nobody.
    if (_isArea || _damageFactor > 0.0f) playSounds(_meleeSound);
}

void BQSkillUnitAnimationMelee::doAreaBlow()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    Vec2 offset = _areaCenterOffset;
    // The offset is given for an unflipped owner, so its x changes sign to keep the blow on the
    // side the owner faces.
    if (_owner->isFlippedX()) offset.x = -offset.x;
    const Vec2 centre = _owner->getPosition() + offset;
    int struck = 0;
    // The range is cut to a whole number, so 45.9 reaches 45. The callback holds struck by
    // reference and must not outlive this method.
    scene->doAreaDamage(centre, static_cast<int>(_areaRange), _damageMin, _damageMax, _damageType,
                        BQGameplayScene::getOppositeArmy(_owner->getArmyType()), false, _modifier, _areaMaxUnits, 0,
                        nullptr, true, [this, &struck](BQUnit* unit, int damage) {
                            ++struck;
                            onOwnerDamaged(unit, damage);
                        }, 1);
    if (BQSkillTrace::isOn()) BQSkillTrace::record(this, ("area " + std::to_string(struck)).c_str());
    // Decals lie on the ground layer (their common template names it), where the camera moves them with the level.
    BQUtils::spawnCommonObjects(_areaDecal, _level, centre, false);
    if (_areaHitFx.getType() == Value::Type::MAP) {
        ValueMap fx = _areaHitFx.asValueMap();
        const ValueMap resolved = BQGameSettings::getInstance()->resolveCommonSettings(fx, _level);
        const Vec2 position = BQUtils::hasValue(resolved, "offset") ? _owner->getPosition() + offsetOf(resolved, "offset") : centre;
        std::string layerName = BQUtils::getValue(resolved, "layer").asString();
        // An effect that names no layer goes among the fighters.
        if (layerName.empty()) layerName = "entities";
        engine::Node* layer = BQUtils::getGameplayLayer(layerName);
        BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(resolved, position, nullptr, nullptr);
        if (layer != nullptr && object != nullptr) layer->addChild(object);
    }
}

void BQSkillUnitAnimationMelee::doSingleBlow(BQUnit* opponent)
{
    auto* dodge = dynamic_cast<BQSkillUnitAnimationDodge*>(opponent->getDodgeSkill());
    // tryDodge decides and performDodge gives the share of damage left. That factor lasts for the
    // strike's remaining blows unless another dodge replaces it, and start() sets it back to 1.
    if (dodge != nullptr && dodge->tryDodge()) _damageFactor = dodge->performDodge();
    if (_hasPop) {
        BQUtils::spawnCommonObjectWithChance(BQUtils::getValue(_settings, "pop").asValueMap(), opponent->getPopPosition(),
                                             kPopChance);
    }
    // The rolls run in this order: a miss skips the shield roll. The hit effect and the returned
    // damage further down do not depend on the outcome.
    if (!rollMiss() && !rollShieldProtection(opponent) && _damageFactor != 0.0f) {
        const int value = BQUtils::randomInt(_damageMin, _damageMax);
        // A roll of 12 with multiplier 1.5 and factor 0.5 gives 9; the fraction is dropped only
        // after all factors are applied.
        const int damage = static_cast<int>(getOwnerDamageMultiplier() * static_cast<float>(value) * _damageFactor);
        opponent->receiveDamage(damage, _damageType, _ignoreArmorPoints,
                                [this](BQUnit* unit, int dealt) { onOwnerDamaged(unit, dealt); });
        // Tied to the first blow, so extra blows do not apply the modifier again. If that first
        // blow misses, is shielded or is fully dodged, the strike applies none.
        if (_modifier.getType() != Value::Type::NONE && _extraHitIndex == 0) {
            BQModifierFactory::getInstance()->applyModifiers(opponent, _modifier, _level, false, BQArmy::kNoSource);
        }
    }
    spawnHitFx(opponent, opponent->getModifierSize());
    auto* spikes = dynamic_cast<BQSkillUnitSpikedArmor*>(opponent->getSpikedArmorSkill());
    if (spikes != nullptr && _ownerUnit != nullptr) spikes->reflectDamage(_ownerUnit);
    // Tested last, because receiveDamage above may just have killed the opponent.
    if (BQUtils::hasValue(_settings, "spawn_on_death") && opponent->isDead()) spawnOnDeath(opponent);
}

void BQSkillUnitAnimationMelee::spawnHitFx(BQUnit* opponent, int modifierSize)
{
    // The big variant needs both a size of 1 and its own entry; otherwise "hit_fx" serves big
    // targets too.
    const char* name = modifierSize == 1 && BQUtils::hasValue(_settings, "hit_fx_big_target") ? "hit_fx_big_target" : "hit_fx";
    if (!BQUtils::hasValue(_settings, name)) return;
    ValueMap fx = BQUtils::getValue(_settings, name).asValueMap();
    const ValueMap resolved = BQGameSettings::getInstance()->resolveCommonSettings(fx, _level);
    Vec2 offset = offsetOf(resolved, "offset");
    if (_owner->isFlippedX()) offset.x = -offset.x;
    const Vec2 position = _owner->getPosition() + offset;
    std::string layerName = BQUtils::getValue(resolved, "layer").asString();
    if (layerName.empty()) layerName = "entities";
    BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(resolved, position, nullptr, nullptr);
    if (object == nullptr) return;
    if (layerName == "entities" && BQUtils::hasValue(resolved, "y_position_adjust")) {
        // Drawn at its offset, sorted with the fighters.
        const float groundY = opponent != nullptr ? opponent->getPositionY() : _owner->getPositionY();
        // The height is what separates the effect from the ground under the opponent: at y 130
        // over ground 100 with an adjustment of 5 it is 35. Without an opponent the owner's own y
        // is the ground.
        object->setHeight(position.y - groundY + BQUtils::getValue(resolved, "y_position_adjust").asFloat());
    }
    if (engine::Node* layer = BQUtils::getGameplayLayer(layerName)) layer->addChild(object);
}

BQCommonObject* BQSkillUnitAnimationMelee::spawnDecal(const Value& decal, const Vec2& point)
{
    return spawnObjectInScene(decal, point);
}

void BQSkillUnitAnimationMelee::spawnOnDeath(BQUnit* killed)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || killed == nullptr) return;
    const ValueMap d = BQUtils::getValue(_settings, "spawn_on_death").asValueMap();
    // The limit itself still allows the spawn: with "safe_nodes_to_exit" 10 an owner with 9 nodes
    // left raises nobody, one with 10 does.
    if (BQUtils::hasValue(d, "safe_nodes_to_exit") && _ownerUnit != nullptr &&
        _ownerUnit->getRemainingNodes() < BQUtils::getValue(d, "safe_nodes_to_exit").asInt()) {
        return;
    }
    if (BQUtils::getValue(d, "exclude_hero").asBool() && killed->isHero()) return;
    const Value& fills = BQUtils::getValue(d, "custom_fills");
    if (fills.getType() == Value::Type::MAP) {
        for (const auto& fill : fills.asValueMap()) {
            // Each listed fill has to match, true being compared as 1 and false as 0; a single
            // mismatch cancels the spawn.
            if (!killed->matchesCustomFill(fill.first, fill.second.asBool() ? 1 : 0)) return;
        }
    }
    // Without "chance" the spawn goes ahead. With 0.3 a roll of 0.3 still passes and 0.31 does
    // not.
    if (BQUtils::hasValue(d, "chance") && BQUtils::random01() > BQUtils::getValue(d, "chance").asFloat()) return;
    const std::string unit = BQUtils::getValue(d, "unit").asString();
    const int army = _owner->getArmyType();
    // On the path the new unit takes over the killed one's path, sub-path and node and stands at
    // its death position; otherwise it is spawned at the killed unit's effective position without
    // path data.
    if (BQUtils::getValue(d, "walk_type_on_path").asBool()) {
        const bqDataPath path = killed->getDataPath(false, 0);
        scene->spawnUnitOnPath(BQPathSpawn(unit, path.pathIndex, path.subPathIndex, path.nodeIndex).inArmy(army)
                .standingAt(killed->getDeathPosition()).withoutGold());
    } else {
        scene->spawnUnit(unit, army, killed->getEffectivePosition(), true, 0, "spawn", 1);
    }
    // Set after either kind of spawn, on the killed unit and not on the new one, where a
    // "custom_fills" entry of this name can ask for it.
    killed->setCustomFill("canSpawnOnDeath", 0);
}

void BQSkillUnitAnimationMelee::finish()
{
    if (_owner == nullptr) return;
    // With a live opponent the next strike may follow, so the closing animation is left out; the
    // same happens when the skill has none.
    if ((_ownerUnit != nullptr && _ownerUnit->hasLiveOpponent()) || _endAnimation.empty()) {
        BQSkillUnitAnimation::finish();
        return;
    }
    // The fight is over: the closing animation, and the first-time animation opens the next one.
    _firstTimeAnimation = _firstTimeAnimationSaved;
    // The base finish runs in the callback, so the skill is not finished until the closing
    // animation has played.
    _owner->runAction(BQUtils::sequenceWithCallback(createOwnerAnimate(_endAnimation),
                                                    bindCallback([this] { BQSkillUnitAnimation::finish(); })));
}

void BQSkillUnitAnimationMelee::onOwnerDamaged(BQUnit* damagedUnit, int damage)
{
    BQSkillUnitAnimation::onOwnerDamaged(damagedUnit, damage);
    if (!BQUtils::hasValue(_settings, "modifier_healing_self")) return;
    ValueMap healing = BQUtils::getValue(_settings, "modifier_healing_self").asValueMap();
    // The damage dealt becomes the healing points: a blow that dealt 40 heals with 40. An area
    // blow comes through here once per unit reported to its callback, so each of them heals the
    // owner separately.
    healing["healing_custom_points"] = Value(damage);
    // Writing the map back leaves the latest damage in _settings; the next hit overwrites it and
    // nothing adds up.
    _settings["modifier_healing_self"] = Value(healing);
    if (BQSkillTrace::isOn()) BQSkillTrace::record(this, ("drain " + std::to_string(damage)).c_str());
    BQModifierFactory::getInstance()->applyModifiers(_owner, Value(healing), _level, false, BQArmy::kNoSource);
}

ValueMap BQSkillUnitAnimationMelee::getInfo()
{
    // The bounds are those of one blow, not of the whole strike: 10 to 14 with a multiplier of 1.5
    // is reported as 15 to 21. Without an owner they are reported unchanged.
    const float multiplier = _owner != nullptr ? _owner->getDamageMultiplier() : 1.0f;
    return ValueMap{{"damage", Value(ValueMap{{"min", Value(static_cast<float>(_damageMin) * multiplier)},
                                              {"max", Value(static_cast<float>(_damageMax) * multiplier)}})}};
}
