// BQModifierUnitChange: a modifier that makes one change on its unit from init to removal, and takes the old
// level's change back before a new level's goes on.
#pragma once

#include "game/modifiers/BQModifier.h"

class BQModifierUnitChange : public BQModifier {
public:
    // The base init, which reaches setLevel and so makes the change once.
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // The change taken back when made, the base (level data, time), then the change made anew.
    void setLevel(int level) override;
    // The change taken back, then the base removal.
    void remove() override;

    virtual void applyChange() = 0;
    virtual void revertChange() = 0;

    bool isApplied() const { return _applied; }

protected:
    bool _applied = false;
};
