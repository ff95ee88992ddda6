/*
 * Stands between a hit and its unit: absorbDamage returns the part that gets through and ends the
 * shield itself once its hits or its pool are used up. A type other than the two known ones lets
 * damage through whole.
 */
#include "game/modifiers/BQModifierShield.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"

#include <cstdlib>

bool BQModifierShield::init(BQGameObject* target, engine::ValueMap settings)
{
    if (!BQModifier::init(target, std::move(settings))) return false;
    if (_unit != nullptr) _unit->setShieldModifier(this);
    _shieldType = BQUtils::getValue(_settings, "shield_type").asInt();
    _hitsToBlock = BQUtils::getValue(_settings, "block_hits_amount").asInt();
    _damagePool = BQUtils::getValue(_settings, "block_damage_total").asInt();
    _hitsTaken = 0;
    _active = true;
    return true;
}

void BQModifierShield::remove()
{
    // One slot: a shield that was taken over leaves the newer one in it.
    if (_unit != nullptr && _unit->getShieldModifier() == this) _unit->setShieldModifier(nullptr);
    BQModifier::remove();
}

int BQModifierShield::absorbDamage(int damage)
{
    if (!_active) return damage;
    if (_shieldType == kDamagePool) {
        _damagePool -= damage;
        // A pool of 50 hit for 30 keeps 20 and lets nothing through; a second 30 brings it to -10,
        // so 10 gets through. A pool at exactly 0 also ends the shield, with no overflow.
        if (_damagePool > 0) return 0;
        _active = false;
        // Kept in a local before customRemove, so no member is read after the shield has ended.
        const int overflow = std::abs(_damagePool);
        customRemove();
        return overflow;
    }
    if (_shieldType != kBlockHits) return damage;
    if (_hitsToBlock == 0) return 0;
    ++_hitsTaken;
    // The last hit is still blocked whole: with 3 hits to block, the third ends the shield and
    // returns 0.
    if (_hitsTaken == _hitsToBlock) {
        _active = false;
        customRemove();
    }
    return 0;
}
