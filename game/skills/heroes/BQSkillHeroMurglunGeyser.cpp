/*
 * Picks one qualifying unit, stuns it, sets the geyser object at its floor position and kills it
 * after a short delay if it still lives. The search runs twice: canExecute asks whether a unit
 * qualifies, and execAction looks again and keeps the unit it finds as the fixed target. That
 * fixed target is the link to finishTarget, which runs later from a scheduled action.
 */
#include "game/skills/heroes/BQSkillHeroMurglunGeyser.h"

#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;

bool BQSkillHeroMurglunGeyser::canExecute()
{
    if (!BQSkill::canExecute() || _owner == nullptr) return false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr) return false;
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    return scene->hasUnits(army, 1, _isValidTargetFunction);
}

bool BQSkillHeroMurglunGeyser::isValidTarget(BQUnit* unit)
{
    // The distance reads _owner, so code that starts a search must first make sure it is set, as
    // canExecute and execAction do. A unit exactly at the range still qualifies.
    if (!BQSkillUnitAnimation::isValidTarget(unit)) return false;
    return unit->getEffectivePosition().distance(_owner->getEffectivePosition()) <= static_cast<float>(getRange());
}

void BQSkillHeroMurglunGeyser::execAction()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene == nullptr || _owner == nullptr) return;
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    const engine::Vector<BQTarget*> found = scene->findUnits(army, 1, _searchType, _isValidTargetFunction);
    if (!found.empty() && found.front()->getUnit() != nullptr) {
        BQUnit* unit = found.front()->getUnit();
        // finishTarget reads this member when the delay ends instead of a captured unit, so it has
        // to be set before the callback is scheduled.
        setFixedTarget(BQTarget::create(unit));
        BQSkillTrace::recordOn(this, "geyser", unit);
        // The stun is of level 1 whatever the skill's level.
        BQModifierFactory::getInstance()->applyModifiers(unit, BQUtils::getValue(_settings, "modifier_stun"), 1, false,
                                                         BQArmy::kNoSource);
        const Value& object = BQUtils::getValue(_settings, "object");
        if (object.getType() == Value::Type::MAP) scene->addCommonObject(object.asValueMap(), unit->getFloorPosition());
        // On the schedule node: the cast ends before the kill, and the owner's actions stop with it.
        engine::Node* node = _owner->getScheduleNode() != nullptr ? _owner->getScheduleNode() : _owner;
        node->runAction(BQUtils::delayedCallback(bindCallback([this] { finishTarget(); }), kKillDelay));
    }
    // Reached even when the second search finds nobody, so such a cast still earns experience; the
    // early return above earns none.
    grantExperience();
}

void BQSkillHeroMurglunGeyser::finishTarget()
{
    // The scene's removal notice clears the target's unit, so a removed unit is never reached here.
    if (_fixedTarget == nullptr || !_fixedTarget->isAlive()) return;
    BQUnit* unit = _fixedTarget->getUnit();
    BQSkillTrace::recordOn(this, "instakill", unit);
    unit->explode(BQUtils::getValue(_settings, "fx_instakill").asString(), nullptr);
}
