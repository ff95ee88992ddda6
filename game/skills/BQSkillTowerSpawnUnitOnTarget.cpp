/*
 * Keeps a tower supplied with summoned soldiers up to a cap. canExecute checks the soldier count
 * and fills the targets, start runs the action in the same call, and the action weakens or marks
 * each enemy with the modifier before a soldier appears beside it. The tower's soldier list is the
 * shared count: spawning adds to it, and the death event takes soldiers off, which lets the skill
 * run again.
 */
#include "game/skills/BQSkillTowerSpawnUnitOnTarget.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/progress/BQGameAchievements.h"

using engine::Value;
using engine::Vec2;

bool BQSkillTowerSpawnUnitOnTarget::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _unitType = BQUtils::getValue(_levelSettings, "unit_type").asString();
    if (_owner == nullptr) return true;
    // The event arrives for every unit that dies, so the name is compared before the tower is
    // asked to remove it. Without this step dead soldiers would go on filling the cap.
    auto* listener = engine::EventListenerCustom::create("bq_event_unit_death", [this](engine::EventCustom* event) {
        auto* unit = static_cast<BQUnit*>(event->getUserData());
        BQTower* tower = getOwnerTower();
        if (unit != nullptr && tower != nullptr && unit->getName() == _unitType) tower->removeSoldier(unit);
    });
    // Scene graph priority ties the listener to the owner's node.
    _owner->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, _owner);
    setEventListener(listener);
    return true;
}

bool BQSkillTowerSpawnUnitOnTarget::canExecute()
{
    if (!BQSkill::canExecute()) return false;
    BQTower* tower = getOwnerTower();
    // _maxTargets serves twice: as the number of enemies to search for and as the cap on living
    // soldiers.
    if (tower == nullptr || tower->getSoldiersCount() >= _maxTargets) return false;
    // Runs last because it fills the targets that execAction reads; a full tower does no search.
    return findTargets();
}

bool BQSkillTowerSpawnUnitOnTarget::isValidTarget(BQUnit* unit)
{
    if (!BQSkill::isValidTarget(unit)) return false;
    BQTower* tower = getOwnerTower();
    const Vec2 centre = tower != nullptr ? tower->getBasePosition() : _owner->getPosition();
    return BQUtils::isInRangeBand(unit->getFloorPosition(), centre, 0.0f, static_cast<float>(getRange()));
}

void BQSkillTowerSpawnUnitOnTarget::start()
{
    if (_owner == nullptr) return;
    playSounds(_soundStart);
    _hitTargets.clear();
    resetCooldown();
    const Value& achievements = BQUtils::getValue(_settings, "achievements_on_start");
    if (achievements.getType() != Value::Type::NONE) BQGameAchievements::getInstance()->addProgress(achievements, 1);
    // There is no animation to wait for, so the targets canExecute has just found are still the
    // current ones.
    execAction();
}

void BQSkillTowerSpawnUnitOnTarget::execAction()
{
    BQTower* tower = getOwnerTower();
    if (tower == nullptr) return;
    // A search for one keeps its result as the fixed target, not in the list.
    engine::Vector<BQTarget*> targets = _targets;
    if (_maxTargets == 1) {
        targets.clear();
        if (_fixedTarget != nullptr) targets.pushBack(_fixedTarget);
    }
    for (BQTarget* target : targets) {
        BQUnit* enemy = target->getUnit();
        if (enemy == nullptr) continue;
        BQModifierFactory::getInstance()->applyModifiers(enemy, BQUtils::getValue(_levelSettings, "modifier"), 1,
                                                         false, BQArmy::kNoSource);
        spawnUnitBeside(target);
        // Tested after each spawn. With a cap of 3, two soldiers alive and three enemies found,
        // the first enemy gets a soldier and the other two get neither soldier nor modifier.
        if (tower->getSoldiersCount() >= _maxTargets) return;
    }
}

void BQSkillTowerSpawnUnitOnTarget::spawnUnitBeside(BQTarget* target)
{
    BQUnit* enemy = target != nullptr ? target->getUnit() : nullptr;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQTower* tower = getOwnerTower();
    if (enemy == nullptr || scene == nullptr || _owner == nullptr) return;
    const Vec2 p = enemy->getPosition();
    const float offset = static_cast<float>(BQUtils::getValue(_levelSettings, "offset").asInt() +
                                            enemy->getBlockXPosition());
    const bool mirrored = enemy->isFlippedX();
    // An enemy at x 100 with an offset of 10 and a block position of 12 gets its soldier at 122,
    // or at 78 when flipped.
    const Vec2 point(mirrored ? p.x - offset : p.x + offset, p.y);
    BQUnit* unit = scene->spawnUnit(_unitType, _owner->getArmyType(), point, true,
                                    BQUtils::getValue(_levelSettings, "walk_direction").asInt(), "spawn", 1);
    if (unit == nullptr) return;
    if (tower != nullptr) tower->addSoldier(unit);
    // The soldier stands on the right of an unflipped enemy and must be flipped to look back at
    // it; on the left the default facing already does.
    if (!mirrored) unit->flipX(true);
}
