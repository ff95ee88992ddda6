// BQCOWickedSistersWitch: the witch beside the tower's cauldron: she stirs every 5 to 10 s and changes her
// look when the tower switches its power.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOWickedSistersWitch : public BQCommonObject {
public:
    // The common init, then "idle"'s first frame and the first stir after a pause. Never refuses after the
    // common init.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    // One "stir", then the next after a fresh pause.
    virtual void stir();
    virtual bool isPoison() const { return _poison; }
    // Only stores the state.
    virtual void setPoison(bool poison) { _poison = poison; }

    // Cuts what plays, plays the transition to the other state and stirs again after a fresh pause; flips
    // the state.
    void changePower();

private:
    // A pause of 5 to 10 s, then a stir.
    engine::FiniteTimeAction* pauseThenStir();

    bool _poison = true;
};
