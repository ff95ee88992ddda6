/*
 * Narrows the search to units that take the modifier and whose aim point is in range, then applies
 * the modifier straight to the fixed target's unit at the action moment.
 */
#include "game/skills/BQSkillTowerSimpleAnimationRangeModifier.h"

#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQTarget.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"

using engine::Vec2;

BQSkillTowerSimpleAnimationRangeModifier::~BQSkillTowerSimpleAnimationRangeModifier() = default;

bool BQSkillTowerSimpleAnimationRangeModifier::isValidTarget(BQUnit* unit)
{
    // The qualified call goes past any filter of the direct parent, so the range rule is the one
    // below.
    if (!BQSkillTowerSimpleAnimation::isValidTarget(unit)) return false;
    if (!unit->acceptsModifiers(BQUtils::getValue(_settings, "modifier"))) return false;
    const Vec2 centre = _ownerTower != nullptr ? _ownerTower->getBasePosition() : _owner->getPosition();
    return BQTarget::isAimInRangeBand(unit, centre, 0.0f, static_cast<float>(getRange()));
}

void BQSkillTowerSimpleAnimationRangeModifier::execAction()
{
    if (_owner == nullptr || _fixedTarget == nullptr) return;
    BQUnit* unit = _fixedTarget->getUnit();
    // The unit can leave play between the search and the action; the attack then lays nothing.
    if (unit == nullptr || unit->isRemoved()) return;
    BQModifierFactory::getInstance()->applyModifiers(unit, BQUtils::getValue(_levelSettings, "modifier"), _level, false,
                                                     BQArmy::kNoSource);
    BQSkillTrace::recordOn(this, "modifier", unit);
}
