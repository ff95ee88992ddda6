/*
 * Applies a modifier to towers as the action of an animated skill. canExecute asks the scene for
 * one valid tower before the skill may run; execAction later searches again and applies the
 * modifier from inside the search callback. Both go through towerArmy and isValidTower, so the
 * condition and the action agree on which towers count.
 */
#include "game/skills/BQSkillTargetTowerAnimationModifier.h"

#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

bool BQSkillTargetTowerAnimationModifier::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUnitAnimation::init(owner, std::move(settings))) return false;
    // Asked with hasValue so that a given 0 stays 0 and only an absent setting becomes 1.
    _maxTowers = BQUtils::hasValue(_settings, "max_towers") ? BQUtils::getValue(_settings, "max_towers").asInt() : 1;
    _decalOffset = Vec2();
    const Value& decal = BQUtils::getValue(_settings, "decal");
    if (decal.getType() == Value::Type::MAP && BQUtils::hasValue(decal.asValueMap(), "offset")) {
        const ValueMap& offset = BQUtils::getValue(decal.asValueMap(), "offset").asValueMap();
        _decalOffset = Vec2(BQUtils::getValue(offset, "x").asFloat(), BQUtils::getValue(offset, "y").asFloat());
    }
    return true;
}

int BQSkillTargetTowerAnimationModifier::towerArmy() const
{
    return BQGameplayScene::getTargetArmy(_owner != nullptr ? _owner->getArmyType() : 0, _targetArmy);
}

bool BQSkillTargetTowerAnimationModifier::isValidTower(BQTower* tower)
{
    if (!isValidTargetObject(tower)) return false;
    if (!BQUtils::hasValue(_settings, "range")) return true;
    // The raw setting: the targeting upgrade widens unit searches, not this one.
    return BQUtils::isInRangeBand(_owner->getEffectivePosition(), tower->getPosition(), 0.0f,
                                  BQUtils::getValue(_settings, "range").asFloat());
}

bool BQSkillTargetTowerAnimationModifier::canExecute()
{
    if (!BQSkillUnitAnimation::canExecute()) return false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    return scene != nullptr && scene->hasTowers(towerArmy(), 1, [this](BQTower* tower) { return isValidTower(tower); });
}

void BQSkillTargetTowerAnimationModifier::execAction()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (_owner == nullptr || scene == nullptr) return;
    // The offset is written for an unflipped owner and mirrored in x only: (30, -10) becomes (-30,
    // -10) when the owner is flipped.
    const Vec2 offset(_owner->isFlippedX() ? -_decalOffset.x : _decalOffset.x, _decalOffset.y);
    spawnObjectInScene(BQUtils::getValue(_settings, "decal"), _owner->getPosition() + offset);
    // Granted before the search, once per action, whatever number of towers then takes the
    // modifier.
    grantExperience();
    int modified = 0;
    // The callback both tests and modifies a tower. Its result tells the scene whether the tower
    // was taken, so it must stay false for a refused one if "max_towers" is to count valid towers.
    scene->findTowersAndRunMethod(towerArmy(), _maxTowers, _owner->getPosition(), [this, &modified](BQTower* tower) {
        const bool applied = applyModifierToTower(tower);
        if (applied) ++modified;
        return applied;
    }, BQUtils::getValue(_settings, "random_search").asBool());
    if (BQSkillTrace::isOn()) BQSkillTrace::record(this, ("towers " + std::to_string(modified)).c_str());
}

bool BQSkillTargetTowerAnimationModifier::applyModifierToTower(BQTower* tower)
{
    // Checked again here because the search passes towers without a filter, and a tower valid in
    // canExecute may have changed by the time the action runs.
    if (!isValidTower(tower)) return false;
    BQModifierFactory::getInstance()->applyModifiers(tower, BQUtils::getValue(_settings, "modifier"), _level, false,
                                                     BQArmy::kNoSource);
    if (BQSkillTrace::isOn()) BQSkillTrace::recordOn(this, "tower", tower);
    return true;
}
