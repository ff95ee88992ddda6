#include "game/modifiers/BQModifierIntimidation.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/modifiers/BQUnitHolds.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;

BQModifierIntimidation::~BQModifierIntimidation()
{
    BQUnitHolds::forget(this);
}

bool BQModifierIntimidation::init(BQGameObject* target, ValueMap settings)
{
    if (!acceptsUnitTarget(target, settings, "BQModifierIntimidation")) return false;
    if (!BQModifier::init(target, std::move(settings))) return false;
    _savedDirection = _unit->getWalkDirection();
    _unit->setWalkDirection(_unit->getArmyType() != 1 ? 1 : 0);
    // Counted like the other holds and silences, so that removal gives back only this modifier's share.
    BQUnitHolds::hold(_unit, BQUnitHolds::kBlockable, this);
    // Counted with the stuns rather than a saved flag: a stun that began before it and ends during it must not
    // enable the unit, nor its own end disable one that a stun's end would have freed.
    _unit->holdDisabled();
    _unit->setEnabled(false);
    _unit->cancelAllSkills(false);
    const int silences = _unit->getSilenceCount();
    _unit->setSilenceCount(silences + 1);
    if (silences == 0) _unit->silenceSkills();
    if (_speedFactor != 0.0f) _unit->setSpeedFactor(_unit->getSpeedFactor() * _speedFactor);
    _unit->stopFighting();
    _applied = true;
    return true;
}

void BQModifierIntimidation::loadLevelData(int level)
{
    BQModifier::loadLevelData(level);
    const Value& factor = BQUtils::getValue(_pristineSettings, "speed_factor");
    if (factor.getType() == Value::Type::NONE) return;
    const float next = BQUtils::getFloatForLevel(level, factor);
    _settings["speed_factor"] = Value(next);
    // A new level's factor replaces the old one on the unit.
    if (_applied && _speedFactor != 0.0f) _unit->setSpeedFactor(_unit->getSpeedFactor() / _speedFactor);
    _speedFactor = next;
    if (_applied && _speedFactor != 0.0f) _unit->setSpeedFactor(_unit->getSpeedFactor() * _speedFactor);
}

void BQModifierIntimidation::update()
{
    if (_unit->getWalkDirection() == 1 && _unit->getNodeIndex() == 0) remove();
}

void BQModifierIntimidation::remove()
{
    if (isRemoved()) return;
    if (_applied) {
        _applied = false;
        // A unit on a path walks on its army's way; one that an army swap took off its path meanwhile keeps the
        // way it had, which the swap's end sets it walking again.
        _unit->setWalkDirection(_unit->getWalkType() == BQUnit::kPathWalker ? (_unit->getArmyType() == 1 ? 1 : 0)
                                                                             : _savedDirection);
        BQUnitHolds::release(_unit, BQUnitHolds::kBlockable, this);
        _unit->setFacing(BQUnit::kFacingNone);
        const int silences = _unit->getSilenceCount();
        _unit->setSilenceCount(std::max(0, silences - 1));
        if (silences == 1) _unit->unsilenceSkills();
        _unit->releaseDisabled();
        _unit->enableWhenFree();
        if (_speedFactor != 0.0f) _unit->setSpeedFactor(_unit->getSpeedFactor() / _speedFactor);
    }
    BQModifier::remove();
}
