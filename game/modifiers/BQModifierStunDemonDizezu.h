// BQModifierStunDemonDizezu ("stun_demon_dizezu"): the demon boss's stun: the demon stops and retreats, dust
// rising behind it every step, and comes out of its retreat when the stun runs out.
#pragma once

#include "game/modifiers/BQModifierStun.h"

class BQModifierStunDemonDizezu : public BQModifierStun {
public:
    static constexpr const char* kDustFile = "demon_dust_animations.plist";
    static constexpr const char* kRetreatOutId = "demon_dizezu_retreat_out";

    // The stun, then the demon's stunned flag.
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // A dust puff at the demon's feet.
    void update() override;
    // The base end, then the flag cleared and the demon's retreat-out skill started or queued.
    void customRemove() override;
    // The flag goes with the stun however it ends.
    void remove() override;
    // Stun count + 1; only the first stun in stops the demon and plays "retreatIn", then "retreat" for ever.
    // No wobble and no pause: the release gives back the count and the enabling alone.
    void applyStun() override;

private:
    void setDemonStunned(bool stunned);
    void puffDust();
};
