/*
 * Surrounds a tower with fog clouds once and from then on deals area damage at each execution.
 * onOwnerReady works out the cloud places and the damage, so it has to come before the first
 * execAction, which only spawns the clouds through spawnFog and placeCloud. The _firstRun flag
 * separates that run from the damaging ones. _fogClouds and _fogExtras list what was placed, for
 * level changes and for clearing up when the owner goes, unless takeClouds has passed the clouds
 * on.
 */
#include "game/skills/BQSkillTowerRottenForestFog.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObject.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Inner clouds appear 0 to 0.15 s after the spawn and outer ones 0.15 to 0.3 s after it, so the
// fog grows outwards.
constexpr float kInnerDelay = 0.15f;
constexpr float kOuterDelayEnd = 0.3f;
constexpr float kExtraDelay = 0.5f;
constexpr float kExtraDrop = 15.0f;

engine::Sequence* after(float delay, const std::function<void()>& call)
{
    return engine::Sequence::create(engine::DelayTime::create(delay), engine::CallFunc::create(call), nullptr);
}

// Stops what it does and fades away; one the level already took is left alone.
void fadeAway(BQCommonObject* object)
{
    // No parent means the object has already left the scene, so there is nothing to fade.
    if (object->getParent() == nullptr) return;
    // This also cancels a placeExtra still waiting on a cloud, so no companion appears under fog
    // that is fading out.
    object->stopAllActions();
    object->runAction(engine::Sequence::create(engine::FadeOut::create(BQSkillTowerRottenForestFog::kFadeOut),
                                               engine::RemoveSelf::create(), nullptr));
}

} // namespace

bool BQSkillTowerRottenForestFog::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _handedOver = false;
    _firstRun = true;
    return true;
}

void BQSkillTowerRottenForestFog::onOwnerReady()
{
    const int range = getRange();
    // Without a tower both point lists stay empty and the first run places no clouds.
    if (BQTower* tower = _ownerTower) {
        _innerFogPoints = tower->pointsTowardsHolderPoints(kInnerClouds, kInnerRadius, range, kHolderTolerance, 0.0f);
        _outerFogPoints = tower->pointsTowardsHolderPoints(kOuterClouds, kOuterRadius, range, kHolderTolerance,
                                                           kOuterJitter);
    }
    readDamage();
}

void BQSkillTowerRottenForestFog::readDamage()
{
    // A single "damage" takes precedence and gives equal bounds; "damage_min" and "damage_max" are
    // read only when it is absent.
    if (BQUtils::hasValue(_settings, "damage")) {
        _damageMin = BQUtils::getIntForLevel(_level, _settings.at("damage"));
        _damageMax = _damageMin;
    } else {
        _damageMin = BQUtils::getIntForLevel(_level, BQUtils::getValue(_settings, "damage_min"));
        _damageMax = BQUtils::getIntForLevel(_level, BQUtils::getValue(_settings, "damage_max"));
    }
    _damageType = BQUtils::getValue(_settings, "damage_type").asInt();
}

bool BQSkillTowerRottenForestFog::canExecute()
{
    if (!BQSkill::canExecute()) return false;
    // The first run needs no enemy, so the fog can stand before the first wave comes near. While
    // _firstRun is set, findTargets is not even called.
    return _firstRun || findTargets();
}

void BQSkillTowerRottenForestFog::start()
{
    BQSkill::start();
    // The skill has no animation to wait for, so it acts and finishes within the same call and
    // does not hold the owner between executions.
    act();
    finish();
}

void BQSkillTowerRottenForestFog::execAction()
{
    if (_owner == nullptr) return;
    if (_firstRun) {
        ValueMap config = BQUtils::getValue(_settings, "object").asValueMap();
        ValueMap resolved = BQGameSettings::getInstance()->resolveCommonSettings(config, _level);
        resolved["level"] = Value(_level);
        spawnFog(resolved);
        // Cleared even if spawnFog placed nothing, for instance because clouds were already set by
        // setClouds; the next execution deals damage either way.
        _firstRun = false;
        return;
    }
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    const float factor = damageFactor();
    // The cast drops the fraction: a minimum of 10 with a factor of 1.25 gives 12.5 and deals 12.
    const int minimum = static_cast<int>(static_cast<float>(_damageMin) * factor);
    const int maximum = static_cast<int>(static_cast<float>(_damageMax) * factor);
    BQSkillTrace::record(this, ("fog " + std::to_string(minimum)).c_str());
    // The area is centred on the same effective position and uses the same range as isValidTarget,
    // so the enemy that let the skill run is measured from the same point as the damage.
    scene->doAreaDamage(_owner->getEffectivePosition(), getRange(), minimum, maximum, _damageType,
                        BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy), false,
                        BQUtils::getValue(_settings, "modifier"), -1, 0, nullptr,
                        BQUtils::getValue(_settings, "damage_flying_units").asBool(),
                        [this](BQUnit* unit, int damage) { onOwnerDamaged(unit, damage); }, _level);
}

float BQSkillTowerRottenForestFog::damageFactor() const
{
    return _isMain && _owner != nullptr ? _owner->getDamageMultiplier() : 1.0f;
}

bool BQSkillTowerRottenForestFog::isValidTarget(BQUnit* unit)
{
    if (!BQSkill::isValidTarget(unit) || _owner == nullptr) return false;
    return BQUtils::isInRange(unit->getFloorPosition(), getRange(), _owner->getEffectivePosition());
}

void BQSkillTowerRottenForestFog::spawnFog(ValueMap config)
{
    // Clouds already held, such as those given by setClouds, stop a second ring from being laid
    // over them.
    if (!_fogClouds.empty() || _owner == nullptr) return;
    engine::Node* timer = _owner->getScheduleNode();
    if (timer == nullptr) return;
    auto schedule = [this, timer, &config](const std::vector<Vec2>& points, float from, float to) {
        for (const Vec2& point : points) {
            const float delay = BQUtils::randomUniform(from, to);
            // The callback copies config and point, because config is a parameter of spawnFog and
            // is gone when the delay ends.
            timer->runAction(after(delay, bindCallback([this, config, point] { placeCloud(config, point); })));
        }
    };
    schedule(_innerFogPoints, 0.0f, kInnerDelay);
    schedule(_outerFogPoints, kInnerDelay, kOuterDelayEnd);
}

void BQSkillTowerRottenForestFog::placeCloud(const ValueMap& config, const Vec2& point)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return;
    BQCommonObject* cloud = scene->addCommonObject(config, point, nullptr, nullptr);
    if (cloud == nullptr) return;
    // A cloud is listed only once it exists, so the loops over _fogClouds need no null test.
    _fogClouds.pushBack(cloud);
    BQSkillTrace::recordOn(this, "cloud", cloud);
}

void BQSkillTowerRottenForestFog::upgradeToLevel(int level)
{
    BQSkill::upgradeToLevel(level);
    // Read again after the base upgrade, because the damage depends on _level.
    readDamage();
    for (BQCommonObject* cloud : _fogClouds) cloud->setLevel(level);
    // Companions are added only on reaching level 2; other levels change just the damage and the
    // clouds' own level.
    if (level != 2) return;
    // A copy: an extra placed meanwhile must not change the list walked.
    const engine::Vector<BQCommonObject*> clouds = _fogClouds;
    for (BQCommonObject* cloud : clouds) {
        if (cloud->getParent() == nullptr) continue;
        const float delay = BQUtils::randomUniform(0.0f, kExtraDelay);
        // The delay runs on the cloud itself, so it ends with the cloud's actions. The random 0 to
        // 0.5 s keeps the companions from appearing all at once.
        cloud->runAction(after(delay, bindCallback([this, cloud] { placeExtra(cloud); })));
    }
}

void BQSkillTowerRottenForestFog::placeExtra(BQCommonObject* cloud)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    const Value& description = BQUtils::getValue(_settings, "fog");
    // Without a "fog" map in the settings the clouds simply get no companions.
    if (scene == nullptr || description.getType() != Value::Type::MAP) return;
    ValueMap config = description.asValueMap();
    const ValueMap resolved = BQGameSettings::getInstance()->resolveCommonSettings(config, _level);
    // The companion sits 15 points lower: a cloud at (200, 100) gets one at (200, 85).
    BQCommonObject* extra = scene->addCommonObject(resolved, cloud->getPosition() + Vec2(0.0f, -kExtraDrop), nullptr,
                                                   nullptr);
    if (extra == nullptr) return;
    if (BQUtils::randomInt(0, 1) == 1) extra->flipX(true);
    _fogExtras.pushBack(extra);
    BQSkillTrace::recordOn(this, "fog", extra);
}

void BQSkillTowerRottenForestFog::onOwnerRemoved()
{
    if (_handedOver) return;
    for (BQCommonObject* cloud : _fogClouds) fadeAway(cloud);
    for (BQCommonObject* extra : _fogExtras) fadeAway(extra);
}

engine::Vector<BQCommonObject*> BQSkillTowerRottenForestFog::takeClouds()
{
    // Must be set before this skill's owner is removed, or onOwnerRemoved would fade out the
    // clouds the new tower holds. The companions are not returned, but the flag spares them too.
    _handedOver = true;
    return _fogClouds;
}

ValueMap BQSkillTowerRottenForestFog::getInfo()
{
    const float factor = damageFactor();
    // The product stays a float here, so 10 at a factor of 1.25 is reported as 12.5 although
    // execAction deals 12.
    const ValueMap damage{{"min", Value(static_cast<float>(_damageMin) * factor)},
                          {"max", Value(static_cast<float>(_damageMax) * factor)}};
    return ValueMap{{"damage", Value(damage)}, {"cooldown", Value(getEffectiveCooldown())}, {"range", Value(getRange())}};
}
