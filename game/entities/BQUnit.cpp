#include "game/entities/BQUnit.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameDifficulty.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQGameUpgrades.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQMovementFactory.h"
#include "game/gameplay/BQSceneServices.h"
#include "game/skills/BQSkill.h"

#include <cmath>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

constexpr int kIronWillUpgrade = 31;

} // namespace

BQUnit::BQUnit()
{
    _joinsFixedUpdate = true;
}

bool BQUnit::init(ValueMap settings, Vec2 position, int level)
{
    if (!BQGameObject::init(std::move(settings), position)) return false;
    if (BQSceneServices* scene = BQSceneServices::getRunning()) scene->addTargetListener(this);
    // The rally point starts where the unit is made.
    setMoveTarget(position);

    const bool playerArmy = _armyType != 0;
    _walkType = BQUtils::getInt(_settings, "walk_type", BQGameSettings::getInstance()->getArmyWalkType(playerArmy));
    _inPathMargin = _walkType == kPathWalker;
    _walkDirection = BQUtils::getValue(_settings, "walk_direction").asInt();
    if (getMovement() == nullptr) {
        setMovement(BQMovementFactory::getInstance()->create(this, ValueMap{{"key", Value("in_line")}}));
    }

    const Value& hit = BQUtils::getValue(_settings, "hit_position");
    if (hit.getType() != Value::Type::NONE) _hitPosition = BQUtils::getVec2(hit.asValueMap());
    setSpeed(BQUtils::getValue(_settings, "speed").asFloat());
    _flying = BQUtils::getValue(_settings, "flying").asBool();
    _level = level;
    updateHealthAndArmor();
    _gold = BQUtils::getValue(_settings, "gold").asInt();
    _canBeTargeted = BQUtils::getBool(_settings, "can_be_targeted", true);
    _boss = BQUtils::getValue(_settings, "is_boss").asBool();
    _modifierImmune = BQUtils::getValue(_settings, "is_modifier_immune").asBool();
    _fixedPath = BQUtils::getValue(_settings, "has_fixed_path").asBool();

    createUnits();
    createDecos();
    notifySkillsPlaced();
    return true;
}

bool BQUnit::init(ValueMap settings, Vec2 position, BQTower* tower, int level)
{
    if (!init(std::move(settings), position, level)) return false;
    _tower = tower;
    return true;
}

void BQUnit::onSettingsAssigned()
{
    _hero = BQUtils::getValue(_settings, "is_hero").asBool();
}

void BQUnit::updateHealthAndArmor()
{
    const Value& health = BQUtils::getValue(_settings, "health");
    if (health.getType() == Value::Type::NONE) {
        _maxHealth = 0;
        _health = 0;
        _immortal = true;
        return;
    }
    if (_armyType != 0) {
        float factor = 1.0f;
        BQGameUpgrades* upgrades = BQGameUpgrades::getInstance();
        if (_hero && upgrades->isUpgradeActive(kIronWillUpgrade)) factor = upgrades->getIronWillMultiplier();
        _maxHealth = static_cast<int>(std::lround(factor * static_cast<float>(BQUtils::getIntForLevel(_level, health))));
    } else {
        _maxHealth = getEnemyHealth();
    }
    _health = _maxHealth;
    if (_selected) postInfoChanged();
}

int BQUnit::getEnemyHealth() const
{
    BQGameDifficulty* difficulty = BQGameDifficulty::getInstance();
    const Value& byDifficulty = BQUtils::getValue(_settings, "difficulty");
    if (byDifficulty.getType() == Value::Type::MAP) {
        for (const auto& entry : byDifficulty.asValueMap()) {
            if (BQGameDifficulty::difficultyFromName(entry.first) == difficulty->getDifficulty()) {
                return entry.second.asInt();
            }
        }
    }
    const float health = static_cast<float>(BQUtils::getIntForLevel(_level, BQUtils::getValue(_settings, "health")));
    return static_cast<int>(difficulty->getHealthModifier() * health);
}

Vec2 BQUnit::getHitPosition()
{
    return getPosition() + _hitPosition;
}

int BQUnit::getNodesAhead(float /*nodeSpacing*/, float /*seconds*/) const
{
    return 0;
}

Vec2 BQUnit::getFuturePosition(float /*nodeSpacing*/, float seconds)
{
    if (!isMoving()) return getFloorPosition();
    Vec2 direction = _velocity;
    direction.normalize();
    return getPosition() + direction * (getSpeed() * seconds);
}

Vec2 BQUnit::getPathPositionAhead(bool /*ahead*/, float /*seconds*/)
{
    return getPosition();
}

bqDataPath BQUnit::getDataPath(bool /*firstSubPath*/, int /*nodesAhead*/) const
{
    return bqDataPath();
}

bqDataPath BQUnit::getDataPathAfter(bool firstSubPath, float seconds) const
{
    return getDataPath(firstSubPath, getNodesAhead(7.0f, seconds));
}

void BQUnit::removeUnit(bool deferred)
{
    // The level's lists may hold the last references while the unit leaves them.
    retain();
    cleanUpBeforeRemoval();
    setRemoved(true);
    cancelAllSkills(false);
    _skills.clear();
    _mainSkill = nullptr;
    removeAllModifiers();
    if (!deferred) {
        removeFromScene();
    } else {
        setVisible(false);
        runAction(engine::Sequence::create(engine::DelayTime::create(1.0f),
                                           engine::CallFunc::create([this] { removeFromScene(); }), nullptr));
    }
    release();
}

void BQUnit::removeFromScene()
{
    if (BQSceneServices* scene = BQSceneServices::getRunning()) {
        scene->notifyTargetRemoved(this);
        scene->removeEntity(this);
    } else {
        BQGameObject::removeFromScene();
    }
}

void BQUnit::cleanup()
{
    BQGameObject::cleanup();
    if (BQSceneServices* scene = BQSceneServices::getRunning()) scene->removeTargetListener(this);
}
