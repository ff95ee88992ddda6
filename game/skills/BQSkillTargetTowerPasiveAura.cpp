/*
 * Spreads a modifier over nearby towers without an animation. canExecute and start use the range
 * of the current level through isTowerInAura, while refreshAura uses the next level's range to
 * show what an upgrade would reach. Both walks share the army, the tower limit and the checks in
 * isTowerInRange, and differ in the range and in the modifier they apply.
 */
#include "game/skills/BQSkillTargetTowerPasiveAura.h"

#include "engine/foundation/Log.h"
#include "game/app/BQArmy.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"

#include <limits>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

bool BQSkillTargetTowerPasiveAura::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    // The largest int stands for no limit, so the searches need no special case for an absent
    // setting.
    _maxTowers = BQUtils::hasValue(_settings, "max_towers") ? BQUtils::getValue(_settings, "max_towers").asInt()
                                                            : std::numeric_limits<int>::max();
    return true;
}

int BQSkillTargetTowerPasiveAura::towerArmy() const
{
    return BQGameplayScene::getTargetArmy(_owner != nullptr ? _owner->getArmyType() : 0, _targetArmy);
}

bool BQSkillTargetTowerPasiveAura::isTowerInRange(BQTower* tower, int range)
{
    if (_owner == nullptr || !isValidTargetObject(tower)) return false;
    // isValidTargetObject compares only with _owner. This line also rules out the tower behind the
    // skill when the owner is a different object.
    if (_excludeMe && tower == getOwnerTower()) return false;
    return BQUtils::isInRangeBand(_owner->getEffectivePosition(), tower->getEffectivePosition(), 0.0f,
                                  static_cast<float>(range));
}

bool BQSkillTargetTowerPasiveAura::isTowerInAura(BQTower* tower)
{
    return isTowerInRange(tower, getRange());
}

bool BQSkillTargetTowerPasiveAura::isTowerInNextLevelAura(BQTower* tower)
{
    // Reads the setting directly for _level + 1 instead of calling getRange, which answers for the
    // skill as it is now: at level 2 this is the value for level 3.
    return isTowerInRange(tower, BQUtils::getIntForLevel(_level + 1, BQUtils::getValue(_settings, "range")));
}

bool BQSkillTargetTowerPasiveAura::canExecute()
{
    if (!BQSkill::canExecute()) return false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    return scene != nullptr && scene->hasTowers(towerArmy(), 1, [this](BQTower* tower) { return isTowerInAura(tower); });
}

void BQSkillTargetTowerPasiveAura::start()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (_owner == nullptr || scene == nullptr) return;
    // BQSkill::start is not called, so the cooldown is reset by hand. It happens before the search
    // and therefore also when no tower takes the aura.
    resetCooldown();
    scene->findTowersAndRunMethod(towerArmy(), _maxTowers, _owner->getPosition(),
                                  [this](BQTower* tower) { return applyAura(tower); }, false);
}

bool BQSkillTargetTowerPasiveAura::applyAura(BQTower* tower)
{
    // The search offers towers without a filter; false reports that this one was not taken.
    if (!isTowerInAura(tower)) return false;
    BQModifierFactory::getInstance()->applyModifiers(tower, BQUtils::getValue(_settings, "modifier"), _level, false,
                                                     BQArmy::kNoSource);
    if (BQSkillTrace::isOn()) BQSkillTrace::recordOn(this, "aura", tower);
    return true;
}

void BQSkillTargetTowerPasiveAura::refreshAura()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (_owner == nullptr || scene == nullptr) return;
    scene->findTowersAndRunMethod(towerArmy(), _maxTowers, _owner->getPosition(),
                                  [this](BQTower* tower) { return showAffectedTower(tower); }, false);
}

bool BQSkillTargetTowerPasiveAura::showAffectedTower(BQTower* tower)
{
    if (!isTowerInNextLevelAura(tower)) return false;
    ValueMap marker = BQGameSettings::getInstance()->getCommonSettings("modifier_show_affected", 1);
    ValueVector effects = BQUtils::getValue(marker, "effects").asValueVector();
    if (effects.empty()) {
        engine::log("ERROR: modifier_show_affected has no effects");
        return true;
    }
    // The maps and the vector are copies, so the new frame has to be written back from the inside
    // out: animations into first, first into effects, effects into marker. Leaving out one of
    // these steps would apply the marker without this skill's frame.
    ValueMap first = effects[0].asValueMap();
    ValueMap animations = BQUtils::getValue(first, "animations").asValueMap();
    // Replaces only this entry; the other animations of the marker stay as they were.
    animations["single_frame"] = BQUtils::getValue(_settings, "single_frame_affected");
    first["animations"] = Value(animations);
    effects[0] = Value(first);
    marker["effects"] = Value(effects);
    BQModifierFactory::getInstance()->applyModifiers(tower, Value(marker), 0, false, BQArmy::kNoSource);
    return true;
}
