/*
 * Turns corpses, or nothing at all, into soldiers of the tower. canExecute() fills _targets or
 * accepts an elapsed spawner timer, and start() picks between raise() and callFreshSkeleton() by
 * whether that list is empty. Both build the unit in createSkeleton(), which adds it to the
 * tower's soldiers; onUnitDeath() takes it out again, and that opens room under the cap.
 * _maxTargets is both the most corpses listed in one search and the cap on soldiers. Forwarded
 * skills have cooldowns of their own, kept by key across starts.
 */
#include "game/skills/BQSkillTowerNecromancer.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQLocalization.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

constexpr int kWarRationsUpgrade = 2;
const char* const kForwardKey = "forward_necromancer";

bool listHolds(const Value& list, const std::string& name)
{
    const ValueVector& names = list.asValueVector();
    return std::any_of(names.begin(), names.end(), [&name](const Value& entry) { return entry.asString() == name; });
}

} // namespace

bool BQSkillTowerNecromancer::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    auto* listener = engine::EventListenerCustom::create(
        "bq_event_unit_death", [this](engine::EventCustom* event) { onUnitDeath(event); });
    _owner->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, _owner);
    setEventListener(listener);
    return true;
}

void BQSkillTowerNecromancer::loadLevelData()
{
    BQSkill::loadLevelData();
    _cooldownSpawner = BQUtils::getFloatForLevel(_level, BQUtils::getValue(_settings, "cooldown_spawner"));
    // Loading a level starts the spawner's wait afresh, even if a skeleton was nearly due.
    _spawnerTimer = _cooldownSpawner;
    _spawnType = BQUtils::getStringForLevel(_level, BQUtils::getValue(_settings, "spawn_type"));
    // An empty big type makes isBigCorpse() answer false for every corpse, so all are raised as
    // _spawnType.
    _spawnTypeBig = BQUtils::hasValue(_settings, "spawn_type_big")
                        ? BQUtils::getStringForLevel(_level, BQUtils::getValue(_settings, "spawn_type_big"))
                        : std::string();
    if (BQUtils::getValue(_settings, "swap_soldiers").asBool() && _ownerTower != nullptr) {
        // The current soldier count is passed along, so the swap is asked for as many soldiers as
        // the tower has now.
        _ownerTower->swapSoldiers(_spawnType, _ownerTower->getSoldiersCount(),
                                  BQUtils::getValue(_settings, "skills_to_swap").asValueVector(), false, nullptr);
    }
}

void BQSkillTowerNecromancer::tickCooldown()
{
    BQSkill::tickCooldown();
    // The timers are not stopped at zero and may go negative; the checks therefore compare with
    // zero instead of testing for equality.
    for (auto& entry : _forwardCooldowns) entry.second -= getDeltaTime();
    _spawnerTimer -= getDeltaTime();
}

// --- Corpses ---

bool BQSkillTowerNecromancer::isValidTarget(BQUnit* unit)
{
    // raise() clears the raisable mark, so a corpse already used fails here on later searches.
    if (!BQSkill::isValidTarget(unit) || !unit->canBeRaised()) return false;
    const Vec2 centre = _ownerTower != nullptr ? _ownerTower->getBasePosition() : _owner->getPosition();
    return BQUtils::isInRangeBand(unit->getPosition(), centre, 0.0f, static_cast<float>(getRange()));
}

bool BQSkillTowerNecromancer::findTargets()
{
    // The base search serves living targets. Corpses need the loop below, which walks the army's
    // whole unit list and demands isDead().
    if (!_targetsDeadUnits) return BQSkill::findTargets();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    setFixedTarget(nullptr);
    _targets.clear();
    if (scene == nullptr || _owner == nullptr) {
        clearFoundTargets();
        return false;
    }
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    for (BQUnit* unit : scene->getUnits(army)) {
        if (!unit->isDead() || unit->isInPathMargin() || !unit->canBeTargeted()) continue;
        if (!isValidTarget(unit)) continue;
        if (BQTarget* target = BQTarget::create(unit)) _targets.pushBack(target);
        // A _maxTargets of zero or less sets no limit on this list. Otherwise the first matches in
        // list order are taken, not the nearest ones.
        if (_maxTargets > 0 && static_cast<int>(_targets.size()) >= _maxTargets) break;
    }
    // At least one corpse is needed even if _minTargets is 0. With _minTargets 3 and two corpses
    // in range, the search fails and both are dropped.
    if (static_cast<int>(_targets.size()) < std::max(1, _minTargets)) {
        clearFoundTargets();
        return false;
    }
    return true;
}

// The first rule that applies decides: "units_big", then "units_normal", then a modifier size of
// 1, then the health limit. With "unit_big_health" 500, a corpse of 500 maximum health is big,
// since the limit is included, but the same corpse named in "units_normal" is not.
bool BQSkillTowerNecromancer::isBigCorpse(BQUnit* corpse) const
{
    if (_spawnTypeBig.empty()) return false;
    const std::string& name = corpse->getName();
    if (BQUtils::hasValue(_settings, "units_big") && listHolds(BQUtils::getValue(_settings, "units_big"), name)) {
        return true;
    }
    if (BQUtils::hasValue(_settings, "units_normal") && listHolds(BQUtils::getValue(_settings, "units_normal"), name)) {
        return false;
    }
    if (corpse->getModifierSize() == 1) return true;
    if (!BQUtils::hasValue(_settings, "unit_big_health")) return false;
    return corpse->getMaxHealth() >= BQUtils::getValue(_settings, "unit_big_health").asInt();
}

// --- Acting ---

bool BQSkillTowerNecromancer::canExecute()
{
    if (!BQSkill::canExecute() || _ownerTower == nullptr) return false;
    // Checked before the search, so a full tower neither looks for corpses nor calls a fresh
    // skeleton.
    if (_ownerTower->getSoldiersCount() >= _maxTargets) return false;
    if (findTargets()) return true;
    // Reached only when no corpse was found. A "cooldown_spawner" of 0 turns fresh skeletons off,
    // although the timer would then count as elapsed.
    return _cooldownSpawner > 0.0f && _spawnerTimer <= 0.0f;
}

// Collects, by "forward_key", the level and cooldown of each "forward_necromancer" skill of the
// tower that takes part. Level 0 skills are entered too; raise() passes over them.
BQSkillTowerNecromancer::ForwardTable BQSkillTowerNecromancer::forwardTable() const
{
    ForwardTable table;
    for (BQSkill* skill : _owner->getSkillsByKey(kForwardKey)) {
        const ValueMap& settings = skill->getSettings();
        if (!BQUtils::getValue(settings, "forward_necromancer_units").asBool()) continue;
        const std::string key = BQUtils::getValue(settings, "forward_key").asString();
        if (key.empty()) {
            engine::log("ERROR: skill %s: takes part without a \"forward_key\", nothing forwarded", skill->getId().c_str());
            continue;
        }
        // The first skill with a given key wins; later ones with the same key are ignored, even at
        // a higher level.
        if (table.count(key) != 0) continue;
        table.emplace(key, std::make_pair(skill->getLevel(),
                                          BQUtils::getValue(settings, "forward_necromancer_cooldown").asFloat()));
    }
    return table;
}

void BQSkillTowerNecromancer::start()
{
    if (_ownerTower == nullptr) return;
    const ForwardTable forward = forwardTable();
    if (_targets.empty()) {
        callFreshSkeleton();
    } else {
        // Walks a copy, so a change to _targets during the raising cannot upset the loop.
        const engine::Vector<BQTarget*> corpses = _targets;
        for (BQTarget* target : corpses) {
            // Asked again before each corpse, because every skeleton raised takes a place. With a
            // cap of 4, three soldiers and three corpses, one is raised and the other two keep
            // their raisable mark.
            if (_ownerTower->getSoldiersCount() >= _maxTargets) break;
            if (BQUnit* corpse = target->getUnit()) raise(corpse, forward);
        }
    }
    _targets.clear();
    resetCooldown();
    // Raising a corpse also puts off the next fresh skeleton by a full "cooldown_spawner".
    _spawnerTimer = _cooldownSpawner;
}

void BQSkillTowerNecromancer::raise(BQUnit* corpse, const ForwardTable& forward)
{
    BQUnit* skeleton = createSkeleton(isBigCorpse(corpse) ? _spawnTypeBig : _spawnType, corpse->getDeathPosition());
    // If no skeleton could be made, the corpse is left as it was and can be found again.
    if (skeleton == nullptr) return;
    BQSkillTrace::recordOn(this, "raise", corpse);
    for (const auto& entry : forward) {
        // Level 0 is tested first, because mayForward() starts the cooldown when it agrees and a
        // skill without a level must not use it up.
        if (entry.second.first == 0 || !mayForward(entry.first, entry.second.second)) continue;
        if (BQSkill* skill = skeleton->getSkill(entry.first)) skill->upgradeToLevel(entry.second.first);
    }
    // A corpse on its deferred way out stays listed a while: it must not be raised twice.
    corpse->setCanBeRaised(false);
    corpse->removeUnit(false);
}

void BQSkillTowerNecromancer::callFreshSkeleton()
{
    BQTarget* point = _ownerTower->createTargetAtRandomHolderPoint();
    if (point == nullptr) return;
    if (createSkeleton(_spawnType, point->getFloorPosition()) != nullptr) BQSkillTrace::record(this, "summon");
}

BQUnit* BQSkillTowerNecromancer::createSkeleton(const std::string& type, const Vec2& position)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return nullptr;
    BQUnit* skeleton = scene->spawnUnit(type, _owner->getArmyType(), position, true,
                                        BQUtils::getValue(_settings, "walk_direction").asInt(), "spawn", 1);
    if (skeleton == nullptr) return nullptr;
    if (warRationsApply()) {
        const int maxHealth = skeleton->getMaxHealth();
        // The bonus is cut to a whole number: 105 health at 10 percent gives 10.5, so 10 is added
        // and the skeleton has 115.
        const int raised = maxHealth + static_cast<int>(static_cast<float>(maxHealth) *
                                                        BQGameUpgrades::getInstance()->getWarRationsIncreaseHealth() /
                                                        100.0f);
        skeleton->setMaxHealth(raised);
        // Health follows the new maximum, so the skeleton starts at full health instead of short
        // by the bonus.
        skeleton->setHealth(raised);
        skeleton->onMaxHealthChanged();
    }
    // Counts the skeleton toward the cap at once, which the loop in start() relies on.
    _ownerTower->addSoldier(skeleton);
    return skeleton;
}

bool BQSkillTowerNecromancer::mayForward(const std::string& key, float cooldown)
{
    if (cooldown == 0.0f) return true;
    // A key seen for the first time gets an entry of 0 here, so its first forward is allowed. With
    // a cooldown of 10, skeletons raised in the next 10 seconds go without the skill, also those
    // of the same start().
    float& left = _forwardCooldowns[key];
    if (left > 0.0f) return false;
    left = cooldown;
    return true;
}

bool BQSkillTowerNecromancer::warRationsApply() const
{
    return BQUtils::getValue(_settings, "apply_tactician_war_rations").asBool() &&
           BQGameUpgrades::getInstance()->isUpgradeActive(kWarRationsUpgrade);
}

void BQSkillTowerNecromancer::onUnitDeath(engine::EventCustom* event)
{
    auto* dead = static_cast<BQUnit*>(event->getUserData());
    // Any soldier of the tower, of whatever type: after a level change the old types die too.
    if (dead == nullptr || _ownerTower == nullptr || !_ownerTower->getSoldiers().contains(dead)) return;
    _ownerTower->removeSoldier(dead);
}

// --- Info ---

ValueMap BQSkillTowerNecromancer::getInfo()
{
    const ValueMap& units = BQGameSettings::getInstance()->unitsSettings;
    // The figures come from the unit settings of _spawnType, so they are available before any
    // skeleton stands; the big type is not shown.
    const Value& entry = BQUtils::getValue(units, _spawnType);
    if (entry.getType() != Value::Type::MAP) {
        engine::log("ERROR: skill %s: no unit settings for \"%s\", no info", getId().c_str(), _spawnType.c_str());
        return ValueMap();
    }
    const ValueMap& unit = entry.asValueMap();
    ValueMap info;
    const Value& basic = BQUtils::getValue(unit, "info");
    if (basic.getType() == Value::Type::MAP) {
        // Works on a copy, so the translated name does not end up in the shared unit settings.
        ValueMap shown = basic.asValueMap();
        shown["display_name"] = Value(BQLocalization::translate(BQUtils::getValue(shown, "display_name").asString(), ""));
        info["basic_info"] = Value(shown);
    }
    const int health = BQUtils::getValue(unit, "health").asInt();
    if (warRationsApply()) {
        const float base = static_cast<float>(health);
        info["healthString"] = Value(base * BQGameUpgrades::getInstance()->getWarRationsIncreaseHealth() / 100.0f + base);
    } else {
        info["healthString"] = Value(health);
    }
    const int armor = BQUtils::getValue(unit, "armor").asInt();
    const bool magic = BQUtils::getValue(unit, "armor_type").asInt() != 0;
    // The armor value goes into one slot only and the other is 0: armor 30 with a nonzero
    // "armor_type" gives "armor_0" 0 and "armor_1" 30.
    info["armor_0"] = Value(magic ? 0 : armor);
    info["armor_1"] = Value(magic ? armor : 0);
    for (const Value& skill : BQUtils::getValue(unit, "skills").asValueVector()) {
        if (skill.getType() != Value::Type::MAP) continue;
        const ValueMap& melee = skill.asValueMap();
        if (BQUtils::getValue(melee, "key").asString() != "melee") continue;
        // A single "damage" serves as both ends of the range: 8 shows as 8 to 8. Only the first
        // "melee" skill is read.
        const bool single = BQUtils::hasValue(melee, "damage");
        const int low = BQUtils::getValue(melee, single ? "damage" : "damage_min").asInt();
        const int high = BQUtils::getValue(melee, single ? "damage" : "damage_max").asInt();
        info["damage"] = Value(ValueMap{{"min", Value(low)}, {"max", Value(high)}});
        break;
    }
    return info;
}
