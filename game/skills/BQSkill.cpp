/*
 * Gives an object timed turns: update() counts the cooldown down and calls start() once
 * canExecute() agrees, start() makes the skill the owner's current one, and finish() or cancel()
 * gives the turn up. The owner's current skill acts as a lock that the other skills respect unless
 * they are set to override it. Common settings are read once in init(), while loadLevelData() runs
 * again on each upgrade for the values that depend on the level. Delayed work goes through
 * bindCallback(), which keeps the skill alive and drops the call once the owner is removed.
 */
#include "game/skills/BQSkill.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListener.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQLayerEntities.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/progress/BQGameAchievements.h"
#include "game/skills/BQSkillTrace.h"

#include <cstdlib>
#include <memory>
#include <set>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

constexpr int kTargetingSystemUpgrade = 1;
constexpr int kMerchantUpgrade = 7;
constexpr int kPathWalker = 1;

struct SearchTypeName {
    const char* name;
    int type;
};

const SearchTypeName kSearchTypes[] = {
    {"NORMAL", BQSkill::kSearchNormal},
    {"CLOSE_TO_EXIT", BQSkill::kSearchCloseToExit},
    {"RANDOM", BQSkill::kSearchRandom},
    {"FAR_FROM_EXIT", BQSkill::kSearchFarFromExit},
    {"MAX_HEALTH", BQSkill::kSearchMaxHealth},
    {"MAX_INITIAL_HEALTH", BQSkill::kSearchMaxInitialHealth},
};

// A name outside the table falls back to CLOSE_TO_EXIT, not to NORMAL.
int searchTypeOf(const Value& value)
{
    const std::string name = value.asString();
    for (const SearchTypeName& entry : kSearchTypes) {
        if (name == entry.name) return entry.type;
    }
    return BQSkill::kSearchCloseToExit;
}

// Tests presence and not the value, so a key set to 0 still counts as given.
bool has(const ValueMap& map, const char* key)
{
    return map.count(key) != 0;
}

// Skills whose upgrade is under way: a chain of "skills_to_upgrade" or "forward_key" that leads back to one
// of them would never end.
std::set<const BQSkill*>& upgradesUnderWay()
{
    // One set for all skills, so a chain that passes through several of them is noticed as well.
    static std::set<const BQSkill*> s_skills;
    return s_skills;
}

} // namespace

BQSkill::~BQSkill()
{
    // Takes the listener out of the dispatcher before the skill is gone, since its callback could
    // otherwise still be called.
    setEventListener(nullptr);
    if (_fixedTarget != nullptr) _fixedTarget->release();
    if (_target != nullptr) _target->release();
}

// --- Creation ---

bool BQSkill::init(BQGameObject* owner, ValueMap settings)
{
    _owner = owner;
    // Each cast gives null for an owner of another class, and the code below tests these pointers
    // before it relies on a unit or a tower.
    _ownerUnit = dynamic_cast<BQUnit*>(owner);
    _ownerTower = dynamic_cast<BQTower*>(owner);
    // The copy has to come before the move on the next line, which empties the parameter.
    _levelSettings = settings;
    _settings = std::move(settings);

    _isDummy = BQUtils::getValue(_settings, "dummy").asBool();
    _isMain = BQUtils::getValue(_settings, "main").asBool();
    if (_isMain) _owner->setMainSkill(this);

    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    if (BQUtils::getValue(_settings, "targeting_system").asBool() && upgrades->isUpgradeActive(kTargetingSystemUpgrade)) {
        multiplyRangeFactor(upgrades->getGoblinTargetingSystemIncreaseRange());
    }

    _level = BQUtils::getInt(_settings, "level", 1);
    _initialLevel = _level;

    _layers = BQUtils::getValue(_settings, "turn_on_layer").asValueVector();
    _turnOnLayerOnStart = BQUtils::getValue(_settings, "turn_on_layer_on_start").asBool();
    // Hidden before loadLevelData(), which shows them again for a level above 0, unless
    // "turn_on_layer_on_start" leaves that to start() and finish().
    if (!_layers.empty()) setLayersVisible(false);

    // A skill at level 0 is not learned yet: it loads nothing here, and update() passes over it
    // until an upgrade raises the level.
    if (_level != 0) loadLevelData();
    _isValidTargetFunction = [this](BQUnit* unit) { return isValidTarget(unit); };
    _isInRangeFunction = [this](BQUnit* unit, const engine::Vec2& center) { return isInRange(unit, center); };
    readCommonKeys();
    return true;
}

void BQSkill::readCommonKeys()
{
    const ValueMap& s = _settings;
    if (has(s, "cooldown_wait")) _cooldownWait = BQUtils::getValue(s, "cooldown_wait").asFloat();
    // A complete pair of bounds wins over the fixed wait, and the wait is drawn once for the life
    // of the skill.
    if (has(s, "cooldown_wait_min") && has(s, "cooldown_wait_max")) {
        _cooldownWait = BQUtils::randomUniform(BQUtils::getValue(s, "cooldown_wait_min").asFloat(),
                                               BQUtils::getValue(s, "cooldown_wait_max").asFloat());
    }
    _cooldownOverride = BQUtils::getValue(s, "cooldown_override").asBool();
    _type = BQUtils::getInt(s, "type", kAutomatic);
    _targetArmy = BQUtils::getValue(s, "target_army").asInt();
    _targetsDeadUnits = BQUtils::getValue(s, "targets_dead_units").asBool();
    _targetsFlyingUnits = BQUtils::getBool(s, "targets_flying_units", true);
    _targetsOnlyArmoredUnits = BQUtils::getValue(s, "targets_only_armored_units").asBool();
    _targetsOnlyMagicArmoredUnits = BQUtils::getValue(s, "targets_only_magic_armored_units").asBool();
    _targetsSilenceableUnits = BQUtils::getValue(s, "targets_silenceable_units").asBool();
    _overrideOtherSkill = BQUtils::getValue(s, "override_other_skill").asBool();
    _canBeCanceled = BQUtils::getBool(s, "can_be_canceled", true);
    _minTargets = BQUtils::getInt(s, "min_targets", 1);
    _flipTowardTarget = BQUtils::getValue(s, "flip_toward_target").asBool();
    _runOnInactive = BQUtils::getBool(s, "run_on_inactive", true);
    _preventMoving = BQUtils::getValue(s, "prevent_moving").asBool();
    _castOnMoving = BQUtils::getBool(s, "cast_on_moving", true);
    _castOnlyMoving = BQUtils::getValue(s, "cast_only_moving").asBool();
    _excludeMe = BQUtils::getValue(s, "exclude_me").asBool();
    _excludeHero = BQUtils::getValue(s, "exclude_hero").asBool();
    _excludeBoss = BQUtils::getValue(s, "exclude_boss").asBool();
    _continueBlocking = BQUtils::getValue(s, "continue_blocking").asBool();
    _canBeSilenced = BQUtils::getValue(s, "can_be_silenced").asBool();
    _waveStart = BQUtils::getValue(s, "wave_start").asInt();
    _handOver = BQUtils::getValue(s, "hand_over").asBool();
    _excludesTargets = BQUtils::getValue(s, "excludes_targets");
    _includesTargets = BQUtils::getValue(s, "includes_targets");
    // Kept as one flag, so that code which filters targets need not look at both lists when
    // neither is given.
    _hasTargetNameLists = _excludesTargets.getType() != Value::Type::NONE ||
                          _includesTargets.getType() != Value::Type::NONE;
    _targetPositionType = BQUtils::getValue(s, "target_position_type").asString();
    _updateTargetOnExec = BQUtils::getValue(s, "update_target_on_exec").asBool();
    _safeNodesStart = BQUtils::getValue(s, "safe_nodes_start").asInt();
    _safeNodesToExit = BQUtils::getValue(s, "safe_nodes_to_exit").asInt();
    _searchType = searchTypeOf(BQUtils::getValue(s, "search_type"));
    // The number alone cannot tell a missing key from a given one, so presence is kept in a flag
    // of its own.
    _hasTargetMaxHealthPercentage = BQUtils::hasValue(s, "target_max_health_percentage");
    _targetMaxHealthPercentage = BQUtils::getValue(s, "target_max_health_percentage").asFloat();
    _hasRetarget = BQUtils::getValue(s, "has_retarget").asBool();
    _hasRetargetOnLoop = BQUtils::getValue(s, "has_retarget_on_loop").asBool();
    _retargetSameLeftOrRight = BQUtils::getBool(s, "retarget_same_left_or_right", true);
    _retargetSameUpOrDown = BQUtils::getBool(s, "retarget_same_up_or_down", true);
    _retargetExtraRange = BQUtils::getValue(s, "retarget_extra_range").asInt();
    _hasExcludeModifierId = BQUtils::hasValue(s, "exclude_modifier_id");
    _excludeModifierId = BQUtils::getValue(s, "exclude_modifier_id").asString();
    _xpMultiplier = BQUtils::getValue(s, "xp_multiplier").asFloat();
    _soundStart = BQUtils::getValue(s, "sound_start").asValueMap();
    _hasRunOnlyIfWalkType = BQUtils::hasValue(s, "run_only_if_walk_type");
    _runOnlyIfWalkType = BQUtils::getValue(s, "run_only_if_walk_type").asInt();
    _castWhileFighting = BQUtils::getValue(s, "cast_while_fighting").asBool();
    _dontCastWhileFighting = BQUtils::getValue(s, "dont_cast_while_fighting").asBool();
    _blockingModifierIds = BQUtils::getValue(s, "dont_cast_while_have_modifiers_id").asValueVector();
    _hasFilterOnlyIfWalkType = BQUtils::hasValue(s, "filter_only_if_walk_type");
    _filterOnlyIfWalkType = BQUtils::getValue(s, "filter_only_if_walk_type").asInt();
    // The owner is told of each event name here, so it must be set before these keys are read.
    for (const Value& name : BQUtils::getValue(s, "run_on_events").asValueVector()) {
        _owner->addLevelEventSkill(this, name.asString());
    }
    const Value& crowds = BQUtils::getValue(s, "crowds_target");
    if (crowds.getType() == Value::Type::MAP) {
        const ValueMap& crowd = crowds.asValueMap();
        _isCrowdsTarget = true;
        _crowdMinTargets = BQUtils::getValue(crowd, "min_targets").asInt();
        _crowdRange = BQUtils::getValue(crowd, "range").asInt();
        _findMaxCrowd = BQUtils::getValue(crowd, "find_max_crowd").asBool();
        _findRandom = BQUtils::getValue(crowd, "find_random").asBool();
        _findBest = BQUtils::getBool(crowd, "find_best", true);
    }
}

void BQSkill::loadLevelData()
{
    // A fixed cooldown wins over a pair of bounds. A random one is drawn once for each load of the
    // level and not for each cast.
    if (has(_settings, "cooldown")) {
        _cooldown = BQUtils::getFloatForLevel(_level, BQUtils::getValue(_levelSettings, "cooldown"));
    } else if (has(_settings, "cooldown_min") && has(_settings, "cooldown_max")) {
        _cooldown = BQUtils::randomFloat(BQUtils::getFloatForLevel(_level, BQUtils::getValue(_levelSettings, "cooldown_min")),
                                         BQUtils::getFloatForLevel(_level, BQUtils::getValue(_levelSettings, "cooldown_max")));
    }
    // A main skill may act almost at once, while the others first wait a full cooldown. As this
    // runs on upgrades too, an upgrade restarts the wait.
    _remainingCooldown = _isMain ? 0.0f : getEffectiveCooldown();
    _chance = has(_levelSettings, "chance") ? BQUtils::getFloatForLevel(_level, BQUtils::getValue(_levelSettings, "chance"))
                                            : 0.0f;
    _maxTargets = has(_levelSettings, "max_targets")
                      ? BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "max_targets"))
                      : 1;
    if (has(_settings, "range")) _range = BQUtils::getIntForLevel(_level, BQUtils::getValue(_levelSettings, "range"));
    // The flag lets this happen once, so later upgrades leave alone layers that were hidden in the
    // meantime.
    if (!_turnOnLayerOnStart && !_layersTurnedOn && _level > 0 && !_layers.empty()) {
        setLayersVisible(true);
        _layersTurnedOn = true;
    }
    // Each load with a level above 0 applies these again, now with the values of the new level.
    if (_level > 0 && has(_settings, "modifiers_on_self")) {
        BQModifierFactory::getInstance()->applyModifiers(_owner, BQUtils::getValue(_levelSettings, "modifiers_on_self"),
                                                         _level, true, BQArmy::kNoSource);
    }
}

// --- The cycle ---

int BQSkill::currentWaveNumber()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQLayerEntities* entities = scene != nullptr ? scene->getEntitiesLayer() : nullptr;
    // No scene or no entities layer counts as wave 0.
    return entities != nullptr ? entities->getCurrentWaveNumber() : 0;
}

void BQSkill::update(float dt)
{
    _deltaTime = dt;
    if (_owner == nullptr) return;
    // A dummy, an unlearned skill and one whose wave has not come stop here, before the cooldown,
    // so they collect no waiting time.
    if (_isDummy || _level == 0 || isBeforeItsWave()) return;
    // The first live update holds back the victory until finish() has handed over. The two flags
    // make sure that the hold is taken once and is not taken again afterwards.
    if (_handOver && !_handOverHeld && !_handOverDone) {
        if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
            _handOverHeld = true;
            scene->holdVictory(this);
        }
    }
    // An inactive unit in the path margin may complete the skill it is in, but its cooldown stands
    // still and nothing new starts.
    if (_ownerUnit != nullptr && _ownerUnit->isInactive() && _ownerUnit->isInPathMargin() && !_runOnInactive) {
        if (_owner->getCurrentSkill() == this) updateCustom();
        return;
    }
    if (!_runsWhileOwnerDisabled && !_owner->isEnabled()) return;
    // Comes before the check for a running skill, so the cooldown also goes on during another
    // skill's turn.
    tickCooldown();
    if (BQSkill* current = _owner->getCurrentSkill()) {
        if (current == this) updateCustom();
        // A skill that ended within updateCustom() waits for the next update before it can start
        // again. One that overrides others goes on to the checks below even while another skill
        // has the turn.
        if (!_overrideOtherSkill) return;
    }
    if (_type == kManualOnly || _isSilenced) return;
    if (canExecute()) start();
}

void BQSkill::tickCooldown()
{
    // A cooldown of 0 means that there is no timer. The remaining time then stays as it is, and
    // canExecute() lets the skill through by "cooldown_override" or by a remaining time already
    // below 0.
    if (_cooldown == 0.0f || _isSilenced) return;
    _remainingCooldown -= _deltaTime;
}

bool BQSkill::ownerUnitAllowsStart() const
{
    BQUnit* unit = _ownerUnit;
    // The conditions below concern units, so a tower or another object passes.
    if (unit == nullptr) return true;
    if (_hasRunOnlyIfWalkType && unit->getWalkType() != _runOnlyIfWalkType) return false;
    if (_castOnlyMoving && !unit->isMoving()) return false;
    if (!_castOnMoving && unit->isMoving()) return false;
    if (_castWhileFighting && !unit->isFighting(false)) return false;
    if (_dontCastWhileFighting && unit->isFighting(false)) return false;
    if (!_blockingModifierIds.empty() && unit->hasAnyModifier(_blockingModifierIds)) return false;
    // Keeps a path walker from casting near either end of its road: with "safe_nodes_start" at 5,
    // node 4 is refused and node 5 allowed; with "safe_nodes_to_exit" at 10, 9 remaining nodes are
    // refused.
    if (unit->getWalkType() == kPathWalker &&
        (unit->getNodeIndex() < _safeNodesStart || unit->getRemainingNodes() < _safeNodesToExit)) {
        return false;
    }
    return true;
}

bool BQSkill::canExecute()
{
    if (!ownerUnitAllowsStart()) return false;
    // The time has to fall below 0, and 0 itself is not enough: 1.0 counted down in steps of 0.25
    // reaches 0 on the fourth step and passes on the fifth.
    if (!(_remainingCooldown < 0.0f) && !_cooldownOverride) return false;
    // Rolled last, because a lost roll costs a cooldown and a random draw; neither should be spent
    // while something else forbids the start.
    return rollChance();
}

bool BQSkill::rollChance()
{
    // A chance of 0, which is also what a missing key gives, means no roll at all and not a skill
    // that fails each time.
    if (!(_chance > 0.0f)) return true;
    if (BQUtils::random01() >= _chance) {
        // With a chance of 0.3, a draw of 0.2 passes and one of 0.3 fails. The failure starts a
        // new cooldown; otherwise the roll would be repeated on the next update and soon succeed.
        _remainingCooldown = getEffectiveCooldown();
        return false;
    }
    return true;
}

bool BQSkill::tryExecute()
{
    // Asks for the unit's state, the cooldown and the chance, but not for the type, level, silence
    // or running skill that update() checks, so a manual skill can start this way.
    if (_owner == nullptr || !canExecute()) return false;
    start();
    return true;
}

void BQSkill::start()
{
    if (_owner == nullptr) return;
    _owner->onSkillStarted();
    // Drops what the previous turn left running, callbacks included. A subclass therefore has to
    // queue its own animation after this method and not before it.
    _owner->stopAllActions();
    _owner->setCurrentSkill(this);
    BQSkillTrace::record(this, "start");
    if (_playsStartSound) playSounds(_soundStart);
    _hitTargets.clear();
    // The cooldown counts from the start and not from the end: with 10 seconds of it and a skill
    // of 3 seconds, 7 are left at the finish.
    _remainingCooldown = getEffectiveCooldown();
    // Comes after the skill's own cooldown is set, so for a skill that lists itself the reset has
    // the last word.
    resetSkillsOnStart();
    if (_turnOnLayerOnStart && !_layers.empty()) setLayersVisible(true);
    const Value& achievements = BQUtils::getValue(_settings, "achievements_on_start");
    if (achievements.getType() != Value::Type::NONE) BQGameAchievements::getInstance()->addProgress(achievements, 1);
}

void BQSkill::releaseHandOver()
{
    if (!_handOverHeld) return;
    // Cleared before the scene is called, so a second call finds nothing to release.
    _handOverHeld = false;
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->releaseVictory(this);
}

void BQSkill::resetSkillsOnStart()
{
    auto resetOn = [](BQGameObject* object, const Value& ids) {
        for (const Value& id : ids.asValueVector()) {
            // An id that the object does not have is passed over, so one list can serve units with
            // different skills.
            if (BQSkill* skill = object->getSkill(id.asString())) skill->resetCooldown();
        }
    };
    resetOn(_owner, BQUtils::getValue(_settings, "reset_skills_on_start"));

    const Value& parentIds = BQUtils::getValue(_settings, "reset_parent_skills_on_start");
    // Reaches the other units of the same host; the owner has its own list above.
    if (!parentIds.asValueVector().empty() && _owner->getHost() != nullptr) {
        for (BQUnit* unit : _owner->getHost()->getUnits()) {
            if (unit != _owner) resetOn(unit, parentIds);
        }
    }

    const Value& soldierIds = BQUtils::getValue(_settings, "reset_tower_soldiers_skills_on_start");
    // Only a unit can lead to a tower here, and its fellow soldiers are reset without the owner
    // itself.
    BQTower* tower = _ownerUnit != nullptr ? _ownerUnit->getTower() : nullptr;
    if (!soldierIds.asValueVector().empty() && tower != nullptr) {
        for (BQUnit* soldier : tower->getSoldiers()) {
            if (soldier != _owner) resetOn(soldier, soldierIds);
        }
    }
}

void BQSkill::finish()
{
    if (_owner == nullptr) return;
    // The owner may let go of this skill while it hands on the turn.
    retain();
    // A local copy, so the rest of the method does not depend on the member while other code runs.
    BQGameObject* owner = _owner;
    BQSkillTrace::record(this, "finish");
    // The last action happens while the skill still has the turn, since code that checks the
    // current skill would refuse it later.
    if (BQUtils::getValue(_settings, "exec_action_on_finish").asBool()) act();
    // The turn has to be free before the queue is started below; cleared afterwards, it would take
    // the turn from the next skill.
    owner->setCurrentSkill(nullptr);
    if (_turnOnLayerOnStart && !_layers.empty()) setLayersVisible(false);
    const Value& layersOnFinish = BQUtils::getValue(_settings, "turn_on_layer_on_finish");
    // These layers stay on after the skill, unlike the ones of "turn_on_layer" just hidden.
    if (layersOnFinish.getType() == Value::Type::VECTOR) owner->setLayersVisible(layersOnFinish.asValueVector(), true);
    const Value& achievements = BQUtils::getValue(_settings, "achievements_on_finish");
    if (achievements.getType() != Value::Type::NONE) BQGameAchievements::getInstance()->addProgress(achievements, 1);
    for (const Value& entry : BQUtils::getValue(_settings, "enqueue_skills").asValueVector()) {
        BQSkill* next = owner->getSkill(BQUtils::getValue(entry.asValueMap(), "skillId").asString());
        // Skills are queued in the order of the list, and unlearned ones are left out.
        if (next != nullptr && next->getLevel() > 0) owner->queueSkill(next);
    }
    // Levels up before the next skill starts, so a queued skill already meets the new level.
    if (BQUtils::getValue(_settings, "upgrade_on_finish").asBool()) levelUp();
    if (BQUtils::getValue(_settings, "disable_skills_on_end").asBool()) owner->setEnabled(false);
    const Value& musicFinish = BQUtils::getValue(_settings, "music_finish");
    if (musicFinish.getType() == Value::Type::MAP) {
        BQGameSoundEngine::getInstance()->stopMusic();
        playSoundEntry(musicFinish.asValueMap());
    }
    // The owner hears of the end only when no queued skill takes over, so a chain of skills counts
    // as one stretch of work.
    if (!owner->startNextQueuedSkill()) owner->onSkillFinished();
    // What it handed over (a queued scene among it) has started: the level may be won once that allows it.
    if (_handOver) {
        _handOverDone = true;
        releaseHandOver();
    }
    BQGameObject* host = owner->getHost();
    if (host != nullptr && _ownerUnit != nullptr) host->swapSkills(getKey());
    release();
}

BQCommonObject* BQSkill::spawnObjectInScene(const Value& description, const engine::Vec2& point)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Without a scene or a settings map there is nothing to create, and the caller gets null.
    if (scene == nullptr || description.getType() != Value::Type::MAP) return nullptr;
    ValueMap config = description.asValueMap();
    // Level-dependent settings are worked out for this skill's current level before the factory
    // sees them.
    const ValueMap resolved = BQGameSettings::getInstance()->resolveCommonSettings(config, _level);
    BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(resolved, point, nullptr, nullptr);
    if (object != nullptr) scene->addChild(object);
    return object;
}

// Carries out the effect without touching the turn or the cooldown, which lets finish() and
// triggered skills use it outside a normal start.
void BQSkill::act()
{
    BQSkillTrace::record(this, "action");
    execAction();
}

bool BQSkill::cancel(bool force)
{
    return _type != kUntyped ? cancelTyped(force) : cancelUntyped(force);
}

bool BQSkill::cancelTyped(bool force)
{
    // True means that this skill does not stand in the way, so it is also the answer when another
    // skill has the turn; false is left for a skill that refuses.
    if (_owner == nullptr || _owner->getCurrentSkill() != this) return true;
    if (!_canBeCanceled && !force) return false;
    _owner->stopAllActions();
    _owner->setCurrentSkill(nullptr);
    // A cancelled skill waits a full cooldown, however far it had come.
    _remainingCooldown = getEffectiveCooldown();
    stopLoopingSound();
    BQSkillTrace::record(this, "cancel");
    // Called after the turn is given up, so a subclass cleans up as a skill that is no longer the
    // current one.
    onCanceled();
    if (_turnOnLayerOnStart && !_layers.empty()) setLayersVisible(false);
    return true;
}

void BQSkill::runTriggeredSkills()
{
    const ValueVector& entries = BQUtils::getValue(_settings, "triggered_skills").asValueVector();
    if (_owner == nullptr || entries.empty()) return;
    engine::Vector<engine::FiniteTimeAction*> triggers;
    for (const Value& value : entries) {
        const ValueMap& entry = value.asValueMap();
        const std::string id = BQUtils::getValue(entry, "skillId").asString();
        // The skill is looked up when its time comes, so one removed or still unlearned by then is
        // skipped. It performs its action without a turn of its own.
        triggers.pushBack(BQUtils::delayedCallback(bindCallback([this, id] {
            BQSkill* skill = _owner->getSkill(id);
            if (skill != nullptr && skill->getLevel() > 0) skill->act();
        }), BQUtils::getValue(entry, "action_time").asFloat()));
    }
    // Spawn runs the delays side by side, so times of 0.5 and 1.2 both count from now. They run on
    // the owner, and stopping its actions drops those still waiting.
    _owner->runAction(engine::Spawn::create(triggers));
}

// --- Hooks ---

void BQSkill::onOwnerDamaged(BQUnit* /*damagedUnit*/, int damage)
{
    const Value& achievement = BQUtils::getValue(_settings, "achievement_on_damage_received");
    // Progress grows by the points of damage and not by one for each hit.
    if (achievement.getType() != Value::Type::NONE) BQGameAchievements::getInstance()->addProgress(achievement, damage);
}

void BQSkill::setFixedTarget(BQTarget* target)
{
    if (target == _fixedTarget) return;
    // The new target is retained before the old one is released, so an object kept alive through
    // the old one cannot vanish in between.
    if (target != nullptr) target->retain();
    if (_fixedTarget != nullptr) _fixedTarget->release();
    _fixedTarget = target;
}

void BQSkill::setTarget(BQTarget* target)
{
    if (target == _target) return;
    if (target != nullptr) target->retain();
    if (_target != nullptr) _target->release();
    _target = target;
}

// --- Levels, ranges and factors ---

void BQSkill::levelUp()
{
    // This bars single level-ups only; a direct call of upgradeToLevel(), as
    // activateForOwnerLevel() makes, still goes through.
    if (!BQUtils::getBool(_settings, "can_level_up", true)) return;
    upgradeToLevel(_level + 1);
    postOwnerInfoChanged();
}

void BQSkill::upgradeToLevel(int level)
{
    if (!upgradesUnderWay().insert(this).second) {
        engine::log("ERROR: skill %s: its upgrade leads back to itself, the repeated upgrade is skipped",
                    getId().c_str());
        return;
    }
    _level = level;
    if (BQUtils::getValue(_settings, "forward_units").asBool()) {
        const std::string forwardKey = BQUtils::getValue(_settings, "forward_key").asString();
        if (forwardKey.empty()) {
            engine::log("ERROR: skill %s: \"forward_units\" without \"forward_key\", nothing forwarded", getId().c_str());
        } else if (BQTower* tower = getOwnerTower()) {
            tower->levelUpSkill(forwardKey);
        }
    }
    if (_owner != nullptr) {
        for (const Value& id : BQUtils::getValue(_settings, "skills_to_upgrade").asValueVector()) {
            // Each listed skill rises by one level, even when this one jumps by several.
            if (BQSkill* skill = _owner->getSkill(id.asString())) skill->levelUp();
        }
    }
    // Needs the new level set above. It also restarts the cooldown, which is why the clearing on
    // the next line has to follow it.
    loadLevelData();
    if (BQUtils::getValue(_settings, "clean_cooldown_on_upgrade").asBool()) _remainingCooldown = 0.0f;
    // Matches the insert at the top. A return added between the two would leave the skill in the
    // set and block its later upgrades.
    upgradesUnderWay().erase(this);
}

void BQSkill::activateForOwnerLevel(int ownerLevel)
{
    int reached = 0;
    for (const Value& entry : BQUtils::getValue(_settings, "activate_on_level").asValueVector()) {
        // Counts the thresholds up to the first one too high, so the list has to rise: with 1, 4,
        // 7 and an owner at level 5, the skill goes to level 2. If none is reached, the level
        // stays as it was.
        if (entry.asInt() > ownerLevel) break;
        ++reached;
    }
    if (reached > 0) upgradeToLevel(reached);
}

int BQSkill::getCost() const
{
    const Value& cost = BQUtils::getValue(_levelSettings, "cost");
    if (cost.getType() == Value::Type::NONE) return 0;
    // The price is that of the next level, so an unlearned skill asks for the cost of level 1.
    int price = static_cast<int>(BQUtils::getFloatForLevel(_level + 1, cost));
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    if (BQUtils::getBool(_settings, "merchant_sale", true) && upgrades->isUpgradeActive(kMerchantUpgrade)) {
        const float sale = upgrades->getMerchantSalePercent();
        // The sale is a fraction and the result is cut to a whole number: 90 with a sale of 0.25
        // gives 67.5 and so costs 67.
        price = static_cast<int>(static_cast<float>(price) - sale * static_cast<float>(price));
    }
    return price;
}

int BQSkill::getMaxLevel() const
{
    return BQUtils::getValue(_settings, "max_level").asInt();
}

std::string BQSkill::getUpgradeSound() const
{
    return BQUtils::getValue(_settings, "upgrade_sound").asString();
}

int BQSkill::getRange()
{
    // The extra range is added before the factor, so upgrades widen it too: (101 + 20) times 1.25
    // is 151.25, cut to 151.
    const int range = _range + (_isRetargeting ? _retargetExtraRange : 0);
    return static_cast<int>(_rangeFactor * static_cast<float>(range));
}

void BQSkill::multiplyRangeFactor(float factor)
{
    _rangeFactor *= factor;
    postOwnerInfoChanged();
}

void BQSkill::divideRangeFactor(float factor)
{
    // Takes back an earlier multiplication, so it needs the same factor, which must not be 0.
    // Effects that overlap can end in any order.
    _rangeFactor /= factor;
    postOwnerInfoChanged();
}

void BQSkill::multiplyCooldownFactor(float factor)
{
    // The time already counting down is left as it is; the factor is not applied to it here.
    _cooldownFactor *= factor;
    postOwnerInfoChanged();
}

void BQSkill::divideCooldownFactor(float factor)
{
    _cooldownFactor /= factor;
    postOwnerInfoChanged();
}

// --- Settings and state ---

std::string BQSkill::getKey() const
{
    return BQUtils::getValue(_settings, "key").asString();
}

std::string BQSkill::getId() const
{
    return BQUtils::getValue(_settings, "id").asString();
}

void BQSkill::setMain(bool main)
{
    _isMain = main;
    if (main && _owner != nullptr) _owner->setMainSkill(this);
}

void BQSkill::silence()
{
    // A skill not marked as silenceable ignores the call, and its cooldown goes on.
    if (_canBeSilenced) _isSilenced = true;
}

BQTower* BQSkill::getOwnerTower() const
{
    if (_ownerTower != nullptr) return _ownerTower;
    if (_ownerUnit == nullptr) return nullptr;
    // A unit hosted by another unit counts for the tower of its host first, and for its own tower
    // when the host has none.
    if (auto* host = dynamic_cast<BQUnit*>(_ownerUnit->getHost())) {
        if (host->getTower() != nullptr) return host->getTower();
    }
    return _ownerUnit->getTower();
}

float BQSkill::getOwnerDamageMultiplier() const
{
    // The override makes the skill's damage independent of the owner's bonuses; without an owner
    // the multiplier is neutral as well.
    if (BQUtils::getValue(_settings, "override_damage_multiplier").asBool() || _owner == nullptr) return 1.0f;
    return _owner->getDamageMultiplier();
}

void BQSkill::postOwnerInfoChanged()
{
    // Only the main skill reports changes, and not before the owner is in the scene, so factors
    // set during init() send nothing.
    if (_isMain && _owner != nullptr && _owner->isInScene()) _owner->postInfoChanged();
}

bool BQSkill::isInPlay() const
{
    return _owner != nullptr && !_owner->isRemoved();
}

void BQSkill::setLayersVisible(bool visible)
{
    if (_owner != nullptr) _owner->setLayersVisible(_layers, visible);
}

// --- Sounds ---

void BQSkill::playSounds(const ValueMap& config)
{
    if (config.empty()) return;
    // Sound choices come from the presentation stream, so they never shift the game's own draws.
    const Value& chance = BQUtils::getValue(config, "chance");
    // Without a "chance" the sound plays each time; with 0.25, a draw of 0.25 or more stays
    // silent.
    if (chance.getType() != Value::Type::NONE &&
        BQUtils::random01(BQRandom::Stream::Presentation) >= chance.asFloat()) {
        return;
    }
    const Value& sounds = BQUtils::getValue(config, "sounds");
    // Without a list, the config is itself the one sound to play.
    if (sounds.getType() == Value::Type::NONE) {
        playSoundEntry(config);
        return;
    }
    const ValueVector& entries = sounds.asValueVector();
    if (entries.empty()) return;
    if (BQUtils::getValue(config, "random").asBool()) {
        // Both bounds are included, hence the size minus 1; the empty list has to be ruled out
        // before, as it would give an upper bound of -1.
        const int index = BQUtils::randomInt(0, static_cast<int>(entries.size()) - 1, BQRandom::Stream::Presentation);
        playSoundEntry(entries[static_cast<std::size_t>(index)].asValueMap());
        return;
    }
    for (const Value& entry : entries) playSoundEntry(entry.asValueMap());
}

void BQSkill::playSoundEntry(const ValueMap& entry)
{
    const std::string id = BQUtils::getValue(entry, "id").asString();
    const Value& delay = BQUtils::getValue(entry, "delay");
    // A delay needs a node to run on, so without an owner the sound plays at once.
    if (delay.getType() == Value::Type::NONE || _owner == nullptr) {
        BQGameSoundEngine::getInstance()->playSound(id);
        return;
    }
    // A schedule node of its own is preferred, because start() and cancel() stop all actions of
    // the owner and would take a waiting sound with them.
    engine::Node* node = _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : _owner;
    node->runAction(BQUtils::delayedCallback(bindCallback([id] { BQGameSoundEngine::getInstance()->playSound(id); }),
                                             delay.asFloat()));
}

void BQSkill::playSound(const ValueMap& entry)
{
    // Plays only during this skill's own turn. A delayed sound comes through here again, so it
    // stays silent if the turn has ended by then.
    if (_owner == nullptr || _owner->getCurrentSkill() != this) return;
    const std::string id = BQUtils::getValue(entry, "id").asString();
    const Value& delay = BQUtils::getValue(entry, "delay");
    if (delay.getType() == Value::Type::NONE) {
        // The id is kept so that stopLoopingSound() can end this sound; a later one takes its
        // place.
        _soundId = BQGameSoundEngine::getInstance()->playSound(id);
        return;
    }
    engine::Node* node = _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : _owner;
    // Leaves out the delay, so the second call plays at once instead of waiting again.
    const ValueMap again{{"id", Value(id)}};
    node->runAction(BQUtils::delayedCallback(bindCallback([this, again] { playSound(again); }), delay.asFloat()));
}

void BQSkill::stopLoopingSound()
{
    // An id below 0 means that no sound is remembered, and resetting it keeps a second call from
    // stopping a sound twice.
    if (_soundId >= 0) BQGameSoundEngine::getInstance()->stopSound(_soundId);
    _soundId = -1;
}

// --- Helpers for subclasses ---

std::function<void()> BQSkill::bindCallback(std::function<void()> call)
{
    retain();
    // The shared pointer gives back the one reference taken above. Copies of the callback share
    // it, and it is returned when the last copy is destroyed, even if the call never ran.
    std::shared_ptr<BQSkill> keep(this, [](BQSkill* skill) { skill->release(); });
    return [keep, call = std::move(call)] {
        // Checked when the call is due, because the owner may have been removed while it waited.
        if (keep->isInPlay()) call();
    };
}

engine::FiniteTimeAction* BQSkill::createOwnerAnimate(const std::string& name)
{
    if (_owner != nullptr) {
        if (engine::FiniteTimeAction* animate = _owner->createAnimate(name)) return animate;
    }
    static std::set<std::string> s_logged;
    // Each missing name is logged once for all skills together, so a skill that repeats does not
    // flood the log.
    if (s_logged.insert(name).second) {
        engine::log("ERROR: skill %s: its owner \"%s\" has no animation %s, played as no time", getId().c_str(),
                    _owner != nullptr ? _owner->getName().c_str() : "", name.c_str());
    }
    // An action of no length in place of null keeps a sequence whole, so the callbacks behind it
    // still run.
    return engine::DelayTime::create(0.0f);
}

void BQSkill::setEventListener(engine::EventListener* listener)
{
    if (listener == _eventListener) return;
    if (listener != nullptr) listener->retain();
    if (_eventListener != nullptr) {
        // The old listener is taken out of the dispatcher and then released; releasing alone would
        // leave it registered.
        engine::Director::getInstance()->getEventDispatcher()->removeEventListener(_eventListener);
        _eventListener->release();
    }
    _eventListener = listener;
}

void BQSkill::listenToNextWave(const std::function<void(int)>& onWave)
{
    if (_owner == nullptr) return;
    auto* listener = engine::EventListenerCustom::create("bq_event_next_wave", [onWave](engine::EventCustom* event) {
        // The wave number arrives as text in the event's user data, and an event without any
        // counts as wave 0.
        const char* text = static_cast<const char*>(event->getUserData());
        onWave(text != nullptr ? std::atoi(text) : 0);
    });
    // Bound to the owner's node, so the listener follows that node's place and life in the scene
    // graph.
    _owner->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, _owner);
    // Replaces an earlier listener, so a skill listens through one at a time, and the destructor
    // can remove it.
    setEventListener(listener);
}
