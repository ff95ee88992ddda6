/*
 * Reacts to unit deaths through an event listener instead of the skill loop. Each death event is
 * unpacked, filtered by army and then by isValidTarget, and a death that passes applies the
 * modifiers to the owner, not to the dead unit.
 */
#include "game/skills/BQSkillUnitPassiveModifierOnSelf.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::ValueMap;

bool BQSkillUnitPassiveModifierOnSelf::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    setManualOnly();
    // The callback captures this, so the listener must not outlive the skill.
    auto* listener = engine::EventListenerCustom::create(
        "bq_event_unit_death", [this](engine::EventCustom* event) { onUnitDeathEvent(event); });
    _owner->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, _owner);
    setEventListener(listener);
    return true;
}

void BQSkillUnitPassiveModifierOnSelf::onUnitDeathEvent(engine::EventCustom* event)
{
    // The cast is unchecked: whoever sends this event must pass a BQUnit pointer as its user data.
    onUnitDeath(static_cast<BQUnit*>(event->getUserData()));
}

void BQSkillUnitPassiveModifierOnSelf::onUnitDeath(BQUnit* dead)
{
    if (_owner == nullptr || dead == nullptr) return;
    // Worked out anew at each death, so it follows the army the owner belongs to at that moment.
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    if (army != BQArmy::kBoth && army != dead->getArmyType()) return;
    if (!isValidTarget(dead)) return;
    BQSkillTrace::recordOn(this, "modifier", _owner);
    BQModifierFactory::getInstance()->applyModifiers(_owner, BQUtils::getValue(_levelSettings, "modifiers"), 1, false,
                                                     BQArmy::kNoSource);
}

bool BQSkillUnitPassiveModifierOnSelf::isValidTarget(BQUnit* unit)
{
    if (_owner == nullptr || !BQSkill::isValidTarget(unit)) return false;
    // The band starts at 0, so a unit dying right at the owner's feet counts too.
    return BQUtils::isInRangeBand(unit->getPosition(), _owner->getFloorPosition(), 0.0f, static_cast<float>(getRange()));
}
