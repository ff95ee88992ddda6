/*
 * Builds a fighting unit from its settings map and keeps the rules for its health, its holds and
 * its links to other objects. init reads walking and combat settings, fixes the level, works out
 * health and armour from it, then reads the presentation settings and adds listeners and child
 * nodes. That order matters, as later steps use fields filled by earlier ones. Afterwards,
 * counters decide whether the unit may be enabled or selected, and onTargetRemoved clears the
 * opponent and tower pointers when those objects go.
 */
#include "game/entities/BQUnit.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/MathUtil.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQGameDifficulty.h"
#include "game/app/BQGameHeroes.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQMovementFactory.h"
#include "game/entities/BQSquad.h"
#include "game/entities/BQTower.h"
#include "game/gameplay/BQSceneServices.h"
#include "game/gui/BQNotificationController.h"
#include "game/progress/BQGameAchievements.h"
#include "game/skills/BQSkill.h"
#include "game/skills/BQSkillFactory.h"
#include "game/skills/BQSkillUnitMainData.h"

#include <algorithm>
#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

constexpr int kWarRationsUpgrade = 2;
constexpr int kIronWillUpgrade = 31;
// Corpses stay at least this long, unless the settings take them away at once with 0.
constexpr float kMinimumFadeTime = 5.0f;
// Same order as kFacingWindowKeys: up is 55 to 135, left 135 to 240, down 240 to 315. The rest,
// from 315 through 0 to 55, belongs to no window. A change to the order of one table must be made
// in the other too.
constexpr double kDefaultFacingWindows[BQUnit::kFacingWindowCount] = {55, 135, 240, 315, 135, 240};
const char* const kFacingWindowKeys[BQUnit::kFacingWindowCount] = {"up_min",   "up_max",   "down_min",
                                                                   "down_max", "left_min", "left_max"};

// The units' shared "default_config"; read in place, never added to the store.
const ValueMap& unitsDefaultConfig()
{
    return BQUtils::getValue(BQGameSettings::getInstance()->unitsSettings, "default_config").asValueMap();
}

// A list of terrain bits: one entry gives itself, more give their bitwise OR; anything else the ground (1).
int terrainMask(const Value& terrains)
{
    const ValueVector& list = terrains.asValueVector();
    if (list.empty()) return 1;
    int mask = 0;
    // Entries 1 and 4 give 5, and a repeated bit changes nothing. A list holding just 0 gives 0,
    // not the ground, because the default applies to an empty list.
    for (const Value& terrain : list) mask |= terrain.asInt();
    return mask;
}

// An offset {"x", "y"}, (0, 0) when absent.
Vec2 offsetOf(const ValueMap& settings, const char* key)
{
    const Value& offset = BQUtils::getValue(settings, key);
    return offset.getType() == Value::Type::NONE ? Vec2() : BQUtils::getVec2(offset.asValueMap());
}

} // namespace

BQUnit::BQUnit()
{
    _joinsFixedUpdate = true;
}

BQUnit::~BQUnit()
{
    // These four are released once here if set. _opponent and _tower are not, as they are plain
    // pointers that onTargetRemoved clears.
    if (_offscreenIndicator != nullptr) _offscreenIndicator->release();
    if (_selector != nullptr) _selector->release();
    if (_lastEngagedTarget != nullptr) _lastEngagedTarget->release();
    if (_squad != nullptr) _squad->release();
}

bool BQUnit::init(ValueMap settings, Vec2 position, int level)
{
    if (!BQGameObject::init(std::move(settings), position)) return false;
    // Without a running scene the unit is still made, but it is not registered here to hear of
    // removed targets.
    if (BQSceneServices* scene = BQSceneServices::getRunning()) scene->addTargetListener(this);
    _blockingEnabled = true;
    // The rally point starts where the unit is made.
    setMoveTarget(getPosition());

    readWalkSettings();
    // A movement that is already set is kept; "in_line" is the fallback, so the unit leaves init
    // with a movement requested in either case.
    if (getMovement() == nullptr) {
        setMovement(BQMovementFactory::getInstance()->create(this, ValueMap{{"key", Value("in_line")}}));
    }
    readCombatSettings();
    // The passed level goes in first, so that loadHeroProgress can replace it for a known hero.
    // Both must come before updateHealthAndArmor, which looks up health and armour by _level.
    _level = level;
    _experience = 0;
    loadHeroProgress();
    updateHealthAndArmor();
    _stunCount = 0;
    _wobbleCount = 0;
    _pauseCount = 0;
    _silenceCount = 0;
    _outOfPlayHolds = 0;
    _disabledHolds = 0;
    // Cleared before readPresentationSettings, which writes _canBeSelected directly and does not
    // look at the holds.
    _unselectableHolds = 0;
    readPresentationSettings();

    createTouchListener();
    createUnits();
    createDecos();
    startLevitate();
    placeAnimationAtHeight();
    initFacingAngles();
    notifySkillsPlaced();

    const engine::Size& window = engine::Director::getInstance()->getWinSize();
    // A hero made in the right half is mirrored: in a window 1000 wide, x = 600 flips and x = 500
    // does not.
    if (_hero && getPositionX() > window.width / 2) flipX(true);
    const Value& achievement = BQUtils::getValue(_settings, "achievement_on_create");
    if (achievement.getType() != Value::Type::NONE) BQGameAchievements::getInstance()->addProgress(achievement, 1);
    // _canBeTargeted was read by readPresentationSettings, so this test has to stay after it.
    if (!BQArmy::isPlayerSide(_armyType) && _canBeTargeted) createOffscreenIndicator();
    return true;
}

bool BQUnit::init(ValueMap settings, Vec2 position, BQTower* tower, int level)
{
    // The three-argument init has already set full health by the time the tower is known. The
    // tower's health bonus is therefore added on top of it afterwards.
    if (!init(std::move(settings), position, level)) return false;
    _tower = tower;
    applyWarRations();
    return true;
}

// "walk_type" to "terrains_allowed_rally".
void BQUnit::readWalkSettings()
{
    BQGameSettings* store = BQGameSettings::getInstance();
    // The unit's own "walk_type" wins; its army's type is the default. "block_type" below works
    // the same way.
    _walkType = BQUtils::getInt(_settings, "walk_type", store->getArmyWalkType(_armyType));
    if (_walkType == kPathWalker) _inPathMargin = true;
    _walkDirection = BQUtils::getValue(_settings, "walk_direction").asInt();
    _walkTrailCooldown = 0.0f;
    _walkTrailTimer = 0.0f;
    // Read once here: looked up by name on every step, it was a fifth of a crowded level's time.
    const Value& trail = BQUtils::getValue(_settings, "walk_trail");
    _hasWalkTrail = trail.getType() != Value::Type::NONE;
    _walkTrailFx = _hasWalkTrail ? BQUtils::getValue(trail.asValueMap(), "fx").asValueMap() : ValueMap();
    const Value& cooldown = BQUtils::getValue(trail.asValueMap(), "cooldow");
    // Without this value both cooldown and timer stay 0. With 0.5, both become 0.5, so the timer
    // starts full.
    if (cooldown.getType() != Value::Type::NONE) {
        _walkTrailCooldown = cooldown.asFloat();
        _walkTrailTimer = _walkTrailCooldown;
    }
    _pathTerrainMask = terrainMask(BQUtils::getValue(_settings, "terrains_allowed_path"));
    _rallyTerrainMask = terrainMask(BQUtils::getValue(_settings, "terrains_allowed_rally"));
}

// "swap_type" to "rts_melee_range".
void BQUnit::readCombatSettings()
{
    setUnitKey(BQUtils::getValue(_settings, "swap_type").asString());
    _gems = BQUtils::getValue(_settings, "gems").asInt();
    _deathOnFloor = BQUtils::getValue(_settings, "death_on_floor").asBool();
    _armorType = BQUtils::getValue(_settings, "armor_type").asInt();
    _damageReceivedMultiplier = 1.0f;
    _damageReceivedSteps = 0.0f;
    _fadeTime = BQUtils::getFloat(_settings, "fade_time", kMinimumFadeTime);
    // Examples: 2 becomes 5, 8 stays 8, a missing value is 5 and 0 stays 0. A negative value also
    // becomes 5, since 0 is the one exception.
    if (_fadeTime != 0.0f && _fadeTime < kMinimumFadeTime) _fadeTime = kMinimumFadeTime;
    _hitPosition = offsetOf(_settings, "hit_position");
    _headPosition = offsetOf(_settings, "head_position");
    _deathPosition = offsetOf(_settings, "death_position");
    _footPosition = offsetOf(_settings, "foot_position");
    _inMelee = false;
    _engaged = false;
    _blockType = BQUtils::getInt(_settings, "block_type", BQGameSettings::getInstance()->getArmyBlockType(_armyType));
    _blockingRange = BQUtils::getValue(_settings, "block_range").asInt();
    _blockXPosition = BQUtils::getValue(_settings, "block_x_position").asInt();
    _opponent = nullptr;
    std::fill(std::begin(_meleeSideCounts), std::end(_meleeSideCounts), 0);
    _meleeSide = 0;
    _canBeBlocked = BQUtils::getBool(_settings, "can_be_blocked", true);
    _facing = kFacingNone;
    setSpeed(BQUtils::getValue(_settings, "speed").asFloat());
    _flying = BQUtils::getValue(_settings, "flying").asBool();
    _rtsMeleeRange = BQUtils::getValue(unitsDefaultConfig(), "rts_melee_range").asFloat();
}

// "skulls" to "has_fixed_path".
void BQUnit::readPresentationSettings()
{
    _skulls = BQUtils::getValue(_settings, "skulls").asInt();
    _gold = BQUtils::getValue(_settings, "gold").asInt();
    _canBeTargeted = BQUtils::getBool(_settings, "can_be_targeted", true);
    _canBeSelected = BQUtils::getBool(_settings, "can_be_selected", true);
    _selectFromTower = BQUtils::getBool(_settings, "select_from_tower", true);
    _flipOnFacing = BQUtils::getBool(_settings, "flip_on_facing", true);
    const Value& blood = BQUtils::getValue(_settings, "blood_type");
    _bloodType = blood.getType() != Value::Type::NONE ? blood.asString() : "red";
    _tauntSound = BQUtils::getValue(_settings, "taunt_sound").asString();
    _deathSound = BQUtils::getValue(_settings, "death_sound").asString();
    _delayDeathSound = BQUtils::getValue(_settings, "delay_death_sound").asFloat();
    _hasIdleBlock = hasAnimation("idleBlock");
    _boss = BQUtils::getValue(_settings, "is_boss").asBool();
    _modifierImmune = BQUtils::getValue(_settings, "is_modifier_immune").asBool();
    _idlePositionOutPathAllowed = BQUtils::getValue(_settings, "can_change_idle_position_out_path").asBool();
    _forwardDamageToParent = BQUtils::getValue(_settings, "forward_damage_to_parent").asBool();
    _triggerDeathAchievements = BQUtils::getBool(_settings, "trigger_death_achievements", true);
    _canBeSetFirstFrameWalking = BQUtils::getBool(_settings, "can_be_seted_first_frame_walking", true);
    _armorModifiable = BQUtils::getBool(_settings, "can_be_modified_armor", true);
    if (BQUtils::hasValue(_settings, "portrait")) createHeroPortrait();
    // The presence of "notification" is what counts, not its content; the controller receives the
    // unit's "type".
    if (_armyType == 0 && BQUtils::hasValue(_settings, "notification")) {
        BQNotificationController::getInstance()->onNewEnemy(BQUtils::getValue(_settings, "type").asString());
    }
    createSelector();
    _shadowFollowsHeight = BQUtils::getValue(_settings, "update_shadow_position").asBool();
    createShadow();
    if (BQUtils::getBool(_settings, "create_life_bar_on_init", true)) createLifeBar();
    _fixedPath = BQUtils::getValue(_settings, "has_fixed_path").asBool();
}

void BQUnit::createTouchListener()
{
    _touchListener = engine::EventListenerTouchAllAtOnce::create();
    // Both lambdas hold a bare pointer to this unit, so the listener must not outlive it. It is
    // registered against this node for that reason as well as for its touch order.
    _touchListener->onTouchesEnded = [this](const std::vector<engine::Touch*>& touches, engine::Event* event) {
        handleTouch(touches, event);
    };
    _touchListener->onTouchesCancelled = [this](const std::vector<engine::Touch*>& touches, engine::Event* event) {
        onTouchesCancelled(touches, event);
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(_touchListener, this);
}

// A touch that is cancelled goes through the same handling as one that ended.
void BQUnit::onTouchesCancelled(const std::vector<engine::Touch*>& touches, engine::Event* event)
{
    handleTouch(touches, event);
}

// Layered figures stand on their own height: the drawing is lifted and the unit counts as that high.
void BQUnit::placeAnimationAtHeight()
{
    const Value& height = BQUtils::getValue(_settings, "height");
    if (_animationKind != kLayered || height.getType() == Value::Type::NONE) return;
    // The same number moves the drawing and sets the logical height: 30 puts the node at (0, 30)
    // and calls setHeight(30). Changing one without the other would part the picture from the
    // height the unit counts as.
    getAnimationNode()->setPosition(Vec2(0.0f, height.asFloat()));
    setHeight(height.asFloat());
}

void BQUnit::initFacingAngles()
{
    const Value& angles = BQUtils::getValue(_settings, "facing_angles");
    for (int window = 0; window < kFacingWindowCount; ++window) {
        // A "facing_angles" map replaces the whole default table. A key left out of it is not
        // filled in from the defaults, so such a map should list all six.
        _facingWindows[window] = angles.getType() == Value::Type::MAP
                                     ? BQUtils::getValue(angles.asValueMap(), kFacingWindowKeys[window]).asFloat()
                                     : kDefaultFacingWindows[window];
    }
}

// Shown later, at the screen's edge, while the enemy is out of view.
void BQUnit::createOffscreenIndicator()
{
    BQGameObject* indicator = BQGameObject::create();
    BQGameObject* arrow = BQGameObject::create();
    // If either part cannot be made, the enemy goes without an indicator and init carries on.
    if (indicator == nullptr || arrow == nullptr) return;
    indicator->setSpriteFrame("creepAlert.png");
    arrow->setSpriteFrame("creepAlertArrow.png");
    const engine::Size& size = indicator->getContentSize();
    // Centred on the indicator, in the parent's coordinates: a 40 by 40 image puts the arrow at
    // (20, 20).
    arrow->setPosition(Vec2(size.width / 2, size.height / 2));
    indicator->addChild(arrow);
    setOffscreenIndicator(indicator);
    setOffscreenIndicatorArrow(arrow);
}

void BQUnit::setOffscreenIndicator(BQGameObject* indicator)
{
    // Setting the same object again leaves its count alone. Otherwise the new one is retained
    // before the old one is released, and null just drops the old one.
    if (indicator == _offscreenIndicator) return;
    if (indicator != nullptr) indicator->retain();
    if (_offscreenIndicator != nullptr) _offscreenIndicator->release();
    _offscreenIndicator = indicator;
}

void BQUnit::onSettingsAssigned()
{
    _hero = BQUtils::getValue(_settings, "is_hero").asBool();
    // The hero id must be known before createSkills and loadHeroProgress run, since both use it to
    // look up hero data.
    if (_hero) setHeroId(BQGameHeroes::getInstance()->getHeroIndexByUnit(BQUtils::getValue(_settings, "type").asString()));
}

void BQUnit::readCustomFills()
{
    // Defaults go in first so the settings can override them: "canBleed" set to false ends as 0.
    // Names outside these five are stored too.
    setCustomFill("canBleed", 1);
    setCustomFill("canSummonZombies", 1);
    setCustomFill("hasDeepDevilCloud", 0);
    setCustomFill("canSpawnOnDeath", 1);
    setCustomFill("canNianHeal", 0);
    for (const auto& fill : BQUtils::getValue(_settings, "custom_fills").asValueMap()) {
        setCustomFill(fill.first, fill.second.asBool() ? 1 : 0);
    }
}

void BQUnit::createAnimations()
{
    initAnimations(BQUtils::getValue(_settings, "animations").asValueMap());
    const Value& idle = BQUtils::getValue(_settings, "idle_animation");
    // Must be set before playIdleAnimation below, so that the first loop can use the unit's own
    // idle name.
    if (idle.getType() != Value::Type::NONE) _idleAnimation = idle.asString();
    playIdleAnimation();
}

void BQUnit::createSkills()
{
    const Value& skills = BQUtils::getValue(_settings, "skills");
    // Without a "skills" entry the unit gets no default skills either. An empty list is different:
    // it passes this test and the defaults are added.
    if (skills.getType() == Value::Type::NONE) return;
    BQSkillFactory* factory = BQSkillFactory::getInstance();
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    for (const Value& entry : skills.asValueVector()) {
        // A copy, because applySkillLevels may change it for this hero; the unit's settings stay
        // as they were.
        ValueMap settings = entry.asValueMap();
        heroes->applySkillLevels(_heroId, settings);
        if (BQSkill* skill = factory->create(this, settings)) _skills.pushBack(skill);
    }
    for (const Value& entry : BQUtils::getValue(unitsDefaultConfig(), "skills").asValueVector()) {
        ValueMap settings = entry.asValueMap();
        // The unit's own skill wins over a default with the same key. Defaults are created without
        // the hero's skill levels.
        if (hasSkill(BQUtils::getValue(settings, "key").asString())) continue;
        if (BQSkill* skill = factory->create(this, settings)) _skills.pushBack(skill);
    }
}

bool BQUnit::enableWhenFree()
{
    // Each cause has its own counter and all must be clear. With two stuns running, the end of the
    // first leaves _stunCount at 1 and the unit stays disabled. Pause and silence counts are not
    // considered here.
    if (_stunCount > 0 || _outOfPlayHolds > 0 || _disabledHolds > 0 || isDead()) return false;
    setEnabled(true);
    return true;
}

void BQUnit::setCanBeSelected(bool selectable)
{
    if (_unselectableHolds > 0) {
        // During a hold the wish is only remembered; the last release puts it into effect.
        _ownSelectable = selectable;
        return;
    }
    _canBeSelected = selectable;
}

void BQUnit::holdUnselectable()
{
    // Only the first hold saves the unit's own value. If a second one saved it too, it would store
    // the false set by the first, and the unit would stay unselectable after both were released.
    if (_unselectableHolds++ == 0) _ownSelectable = _canBeSelected;
    _canBeSelected = false;
}

void BQUnit::releaseUnselectable()
{
    // A release without a hold is ignored, so the count cannot drop below 0. With two holds, the
    // first release changes nothing visible and the second restores _ownSelectable.
    if (_unselectableHolds == 0) return;
    if (--_unselectableHolds == 0) _canBeSelected = _ownSelectable;
}

bool BQUnit::canAct()
{
    return _blockingEnabled && !_inactive && _stunCount <= 0;
}

void BQUnit::onTargetRemoved(BQGameObject* object)
{
    BQGameObject::onTargetRemoved(object);
    // isFighting reads through _opponent, so the pointer must be dropped as soon as that object is
    // removed.
    if (object == _opponent) _opponent = nullptr;
    // A unit a tower made without listing it as a soldier (a nest's spider) outlives the tower it names.
    if (_tower != nullptr && object == _tower) _tower = nullptr;
}

void BQUnit::loadHeroProgress()
{
    // A unit flagged as a hero that the heroes data does not know keeps the level it was made with.
    if (!_hero || _heroId == -1) return;
    BQGameHeroes* heroes = BQGameHeroes::getInstance();
    _level = heroes->getLevel(_heroId);
    _experience = heroes->getXp(_heroId);
}

void BQUnit::updateHealthAndArmor()
{
    const Value& health = BQUtils::getValue(_settings, "health");
    // A unit without "health" has 0 health but is immortal, and its armour is not read. Its skills
    // are still activated for the level below.
    if (health.getType() == Value::Type::NONE) {
        _maxHealth = 0;
        _health = 0;
        _immortal = true;
    } else {
        if (BQArmy::isPlayerSide(_armyType)) {
            float factor = 1.0f;
            BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
            if (_hero && upgrades->isUpgradeActive(kIronWillUpgrade)) factor = upgrades->getIronWillMultiplier();
            // Rounded to the nearest whole number: 150 with a multiplier of 1.25 is 187.5, which
            // gives 188. The multiplier applies to heroes alone; other player units keep factor 1.
            _maxHealth = static_cast<int>(std::lround(factor * static_cast<float>(BQUtils::getIntForLevel(_level, health))));
        } else {
            _maxHealth = getEnemyHealth();
        }
        // Each call fills the unit up to its new maximum, so any damage taken before is gone.
        _health = _maxHealth;
        const int armor = BQUtils::getIntForLevel(_level, BQUtils::getValue(_settings, "armor"));
        // One "armor" figure serves both kinds: type 0 fills _armor, any other type fills
        // _magicArmor. The field not chosen is left as it was.
        if (_armorType != 0) {
            _magicArmor = armor;
        } else {
            _armor = armor;
        }
        if (_selected) postInfoChanged();
    }

    // Loops over a copy, so a call that adds or removes skills does not disturb the iteration.
    const engine::Vector<BQSkill*> skills = _skills;
    // The main data's gains stand on top of the level's health and armour: its first load came before them.
    for (BQSkill* skill : skills) {
        if (auto* mainData = dynamic_cast<BQSkillUnitMainData*>(skill)) mainData->reapplyGains();
    }
    for (BQSkill* skill : skills) skill->activateForOwnerLevel(_level);
    if (!_hero) return;
    for (const Value& id : BQGameHeroes::getInstance()->getUpgradableOnLevelUp(_heroId)) {
        // Ids for which this unit has no skill are passed over.
        if (BQSkill* skill = getSkill(id.asString())) skill->upgradeToLevel(_level);
    }
}

int BQUnit::getEnemyHealth() const
{
    BQGameDifficulty* difficulty = BQGameDifficulty::getInstance();
    const Value& byDifficulty = BQUtils::getValue(_settings, "difficulty");
    if (byDifficulty.getType() == Value::Type::MAP) {
        // The map is unordered: the current difficulty's own name first, then the other keys in sorted order,
        // so the same data always gives the same health.
        const ValueMap& entries = byDifficulty.asValueMap();
        const Value& exact = BQUtils::getValue(entries, difficulty->getDifficultyName());
        // A figure given per difficulty is final: neither the level nor the health modifier is
        // applied to it.
        if (exact.getType() != Value::Type::NONE) return exact.asInt();
        std::vector<std::string> keys;
        for (const auto& entry : entries) keys.push_back(entry.first);
        std::sort(keys.begin(), keys.end());
        for (const std::string& key : keys) {
            // Should two keys name the same difficulty, the first in sorted order wins.
            if (BQGameDifficulty::difficultyFromName(key) == difficulty->getDifficulty()) return entries.at(key).asInt();
        }
    }
    const float health = static_cast<float>(BQUtils::getIntForLevel(_level, BQUtils::getValue(_settings, "health")));
    // Saturated: the factors come from data and the remote configuration. The product stays a float's, as the
    // sample's health figures (40 x 0.7 = 28) are counted.
    return engine::truncateSaturated<int>(static_cast<double>(difficulty->getHealthModifier() * health));
}

void BQUnit::applyWarRations()
{
    // Reserved for player units that belong to a tower, so _tower must be set before the call.
    if (_tower == nullptr || !BQArmy::isPlayerSide(_armyType)) return;
    if (BQUtils::getValue(_settings, "not_apply_war_rations").asBool()) return;
    BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
    if (!upgrades->isUpgradeActive(kWarRationsUpgrade)) return;
    const float maxHealth = static_cast<float>(_maxHealth);
    // A percentage of the current maximum, cut to a whole number: 55 with 10 percent is 60.5,
    // which gives 60. A second call would build on the first, 100 to 110 to 121, so it should
    // follow a fresh updateHealthAndArmor, which in turn drops the bonus.
    _maxHealth = static_cast<int>(maxHealth + upgrades->getWarRationsIncreaseHealth() * maxHealth / 100.0f);
    _health = _maxHealth;
    if (_selected) postInfoChanged();
    onMaxHealthChanged();
}

bool BQUnit::isFighting(bool mutualOnly) const
{
    // This type goes by the melee flag alone; neither the opponent nor mutualOnly plays a part.
    if (_blockType == 3) return _inMelee;
    if (_opponent == nullptr) return false;
    // Example: two engaged soldiers share one enemy whose own opponent is the first. Both count as
    // fighting, but with mutualOnly just the first does.
    if (_blockType == 0) return _engaged && (!mutualOnly || _opponent->_opponent == this);
    // Here the opponent's engaged flag decides, not the unit's own, and mutualOnly is ignored.
    if (_blockType == 1) return _opponent->_engaged;
    return false;
}
