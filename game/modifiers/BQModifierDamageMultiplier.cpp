/*
 * Scales the damage multiplier of the target and of the units tied to it, noting each object as it
 * goes, and on removal divides the noted ones instead of walking the unit lists again. A
 * multiplier of 2 times 1.5 becomes 3 and divided by 1.5 is 2 again, so removal needs the factor
 * that was applied.
 */
#include "game/modifiers/BQModifierDamageMultiplier.h"

#include "game/entities/BQTower.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameObject.h"

namespace {

void multiply(BQGameObject* object, float factor)
{
    object->setDamageMultiplier(object->getDamageMultiplier() * factor);
}

void divide(BQGameObject* object, float factor)
{
    object->setDamageMultiplier(object->getDamageMultiplier() / factor);
}

} // namespace

void BQModifierDamageMultiplier::applyMultiplier(float factor)
{
    if (_target == nullptr) return;
    multiply(_target, factor);
    // Without this flag, a removal with nothing applied would still divide the target.
    _targetChanged = true;
    for (BQUnit* unit : _target->getUnits()) {
        multiply(unit, factor);
        _changed.pushBack(unit);
    }
    if (_tower == nullptr || !_tower->modifiersAffectSoldiers()) return;
    for (BQUnit* soldier : _tower->getSoldiers()) {
        multiply(soldier, factor);
        _changed.pushBack(soldier);
        for (BQUnit* unit : soldier->getUnits()) {
            multiply(unit, factor);
            _changed.pushBack(unit);
        }
    }
}

void BQModifierDamageMultiplier::removeMultiplier(float factor)
{
    // Units that joined the lists later were never multiplied; those that left them were.
    const engine::Vector<BQGameObject*> changed = _changed;
    _changed.clear();
    for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
        if (!(*it)->isRemoved()) divide(*it, factor);
    }
    if (_targetChanged && _target != nullptr) divide(_target, factor);
    _targetChanged = false;
}
