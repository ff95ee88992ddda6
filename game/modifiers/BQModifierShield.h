// BQModifierShield: a modifier in its unit's shield slot that blocks whole hits or soaks a pool of damage
// before the unit's armour sees it, then ends itself.
#pragma once

#include "game/modifiers/BQModifier.h"

class BQModifierShield : public BQModifier {
public:
    // Shield types: whole hits blocked, a damage pool soaked.
    enum ShieldType : int { kBlockHits = 0, kDamagePool = 1 };

    // The base init, then the unit's shield slot (taken over from any other shield) and "shield_type",
    // "block_hits_amount", "block_damage_total".
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // Empties the unit's shield slot when it still holds this shield, then the base removal.
    void remove() override;
    // The part of the hit that still reaches the unit (before its received-damage factor and armour).
    virtual int absorbDamage(int damage);

    bool isActive() const { return _active; }
    int getDamagePool() const { return _damagePool; }
    int getHitsTaken() const { return _hitsTaken; }

protected:
    int _shieldType = kBlockHits;
    int _hitsTaken = 0;
    // 0 blocks every hit without end.
    int _hitsToBlock = 0;
    int _damagePool = 0;
    bool _active = false;
};
