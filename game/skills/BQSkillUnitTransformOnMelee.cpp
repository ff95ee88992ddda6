/*
 * Runs as a small state machine driven by two methods. canExecute transforms a fighting unit and,
 * once the fight is over, starts the skill and sets the phase to 1; updateCustom then counts the
 * wait down and either turns the unit back or, if a new fight begins, ends the wait and leaves it
 * transformed. turnBack undoes the change from the stored factor and armour gain.
 */
#include "game/skills/BQSkillUnitTransformOnMelee.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/skills/BQSkillTrace.h"

#include <cmath>

using engine::ValueMap;

bool BQSkillUnitTransformOnMelee::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    _transformed = false;
    _phase = 0;
    _lifeFactor = BQUtils::getValue(_settings, "life_factor").asFloat();
    // The negated test also catches a value that is not a number, which a plain "<= 0" would let
    // through.
    if (!(_lifeFactor > 0.0f)) _lifeFactor = 1.0f;
    return true;
}

// This test changes state as well as answering, and it answers true only while the wait runs.
bool BQSkillUnitTransformOnMelee::canExecute()
{
    if (_ownerUnit == nullptr) return false;
    if (_phase == 1) return true;
    if (_ownerUnit->isFighting(false)) {
        if (!_transformed) transformIn();
        return false;
    }
    if (_transformed) {
        BQSkill::start();
        _phase = 1;
        _revertTimer = kRevertSeconds;
    }
    return false;
}

void BQSkillUnitTransformOnMelee::transformIn()
{
    startOwnerSkill("transform_in");
    _transformed = true;
    // The amount addArmor returns is kept, not the configured one, so turnBack takes off that same
    // amount.
    _armorGained = _ownerUnit->addArmor(BQUtils::getValue(_settings, "gain_armor").asInt(),
                                        BQUtils::getValue(_settings, "armor_type").asInt(), false);
    _ownerUnit->setHealth(static_cast<int>(static_cast<float>(_ownerUnit->getHealth()) * _lifeFactor));
    _ownerUnit->setMaxHealth(static_cast<int>(static_cast<float>(_ownerUnit->getMaxHealth()) * _lifeFactor));
    _ownerUnit->onMaxHealthChanged();
    BQSkillTrace::record(this, "transform in");
}

void BQSkillUnitTransformOnMelee::updateCustom()
{
    if (_phase != 1 || _ownerUnit == nullptr) return;
    _revertTimer -= _deltaTime;
    if (_revertTimer <= 0.0f) {
        _phase = 0;
        finish();
        startOwnerSkill("transform_out");
        if (_transformed) turnBack();
        return;
    }
    // _transformed stays set, so canExecute does not multiply the health a second time for the new
    // fight.
    if (_ownerUnit->isFighting(false)) {
        _phase = 0;
        finish();
    }
}

void BQSkillUnitTransformOnMelee::turnBack()
{
    // Rounding up makes good the truncation on the way in: at a factor of 1.5, 75 health became
    // 112, and 112 / 1.5 = 74.67 returns to 75.
    _ownerUnit->setHealth(static_cast<int>(std::ceil(static_cast<float>(_ownerUnit->getHealth()) / _lifeFactor)));
    _ownerUnit->setMaxHealth(static_cast<int>(static_cast<float>(_ownerUnit->getMaxHealth()) / _lifeFactor));
    _ownerUnit->onMaxHealthChanged();
    _transformed = false;
    _ownerUnit->addArmor(-_armorGained, BQUtils::getValue(_settings, "armor_type").asInt(), false);
    _armorGained = 0;
    BQSkillTrace::record(this, "transform out");
}

void BQSkillUnitTransformOnMelee::startOwnerSkill(const char* id)
{
    BQSkill* skill = _owner->getSkill(id);
    if (skill != nullptr) skill->start();
}

bool BQSkillUnitTransformOnMelee::cancel(bool force)
{
    if (_phase == 1) return cancelTyped(force);
    return cancelUntyped(force);
}

bool BQSkillUnitTransformOnMelee::cancelUntyped(bool /*force*/)
{
    _phase = 0;
    // Never the end of another skill's turn.
    if (_owner != nullptr && _owner->getCurrentSkill() == this) finish();
    // turnBack clears _transformed, so a repeated cancel cannot divide the health again.
    if (_transformed && _ownerUnit != nullptr) turnBack();
    return true;
}
