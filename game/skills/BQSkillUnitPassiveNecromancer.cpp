/*
 * Listens for unit deaths and answers a qualifying one by spawning a unit for the owner's army.
 * raiseUnit filters by army and range, copies the dead unit's place on its path to the new unit,
 * and then marks the dead one.
 */
#include "game/skills/BQSkillUnitPassiveNecromancer.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

bool BQSkillUnitPassiveNecromancer::init(BQGameObject* owner, engine::ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    setManualOnly();
    // Without an owner there is no node to bind the listener to, so the skill stays idle though
    // init succeeds.
    if (_owner == nullptr) return true;
    auto* listener = engine::EventListenerCustom::create("bq_event_unit_death", [this](engine::EventCustom* event) {
        raiseUnit(static_cast<BQUnit*>(event->getUserData()));
    });
    _owner->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, _owner);
    setEventListener(listener);
    return true;
}

bool BQSkillUnitPassiveNecromancer::isValidTarget(BQUnit* unit)
{
    if (_owner == nullptr || !BQSkill::isValidTarget(unit)) return false;
    return BQUtils::isInRangeBand(unit->getPosition(), _owner->getFloorPosition(), 0.0f, static_cast<float>(getRange()));
}

void BQSkillUnitPassiveNecromancer::raiseUnit(BQUnit* dead)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr || dead == nullptr) return;
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    if (army != BQArmy::kBoth && dead->getArmyType() != army) return;
    if (!isValidTarget(dead)) return;
    // The path, sub-path and node carry over, so the raised unit belongs to the same stretch of
    // path, while the death position sets where it stands.
    const bqDataPath path = dead->getDataPath(false, 0);
    BQUnit* raised = scene->spawnUnitOnPath(BQPathSpawn(BQUtils::getValue(_settings, "unit").asString(), path.pathIndex,
            path.subPathIndex, path.nodeIndex).inArmy(_owner->getArmyType()).standingAt(dead->getDeathPosition())
            .withoutGold(BQUtils::getValue(_settings, "without_gold").asBool()));
    if (raised != nullptr) BQSkillTrace::recordOn(this, "raised", raised);
    // Set even when the spawn gave nothing: from here on the dead unit carries "canSpawnOnDeath"
    // as 0.
    dead->setCustomFill("canSpawnOnDeath", 0);
}
