/*
 * Adds a disappearance to the base stun: applyStun holds the unit out of play and unselectable and
 * schedules its hiding, and releaseStun undoes these after the base release. Both test
 * _stunApplied before they call the base, so a repeated call adds no second hold and gives none
 * back twice.
 */
#include "game/modifiers/BQModifierRedSpinNet.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/ActionManager.h"
#include "game/entities/BQUnit.h"

namespace {

constexpr float kHideDelay = 0.0033f;

} // namespace

void BQModifierRedSpinNet::customRemove()
{
    BQModifierStun::customRemove();
    if (_unit != nullptr) _unit->setVisible(true);
}

void BQModifierRedSpinNet::applyStun()
{
    if (_stunApplied) return;
    BQModifierStun::applyStun();
    _unit->holdOutOfPlay();
    _unit->holdUnselectable();
    leaveInfoPanel();
    auto* hide = engine::Sequence::createWithTwoActions(engine::DelayTime::create(kHideDelay), engine::Hide::create());
    hide->setTag(kHideTag);
    _unit->runAction(hide);
    removeOtherModifiers();
}

void BQModifierRedSpinNet::releaseStun()
{
    if (!_stunApplied) return;
    BQModifierStun::releaseStun();
    // Cancelled before the unit is shown below; a hide still waiting out its delay would otherwise
    // make the freed unit vanish.
    if (engine::ActionManager* actions = _unit->getActionManager()) actions->removeAllActionsByTag(kHideTag, _unit);
    _unit->releaseOutOfPlay();
    _unit->releaseUnselectable();
    _unit->enableWhenFree();
    _unit->setVisible(true);
}
