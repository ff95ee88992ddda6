// BQModifierTowerHalloweenRoots ("tower_block_halloween_roots"): roots slow a tower's main skills (and its owned
// units') by a cooldown factor, and its own quick menu stands in for the tower's until the roots are released.
#pragma once

#include "game/modifiers/BQModifier.h"
#include "game/modifiers/BQModifierChangedSkills.h"

class BQModifierTowerHalloweenRoots : public BQModifier {
public:
    // The factor on the main skills the tower and its owned units have now (a tower with none is rooted all the
    // same: its menu still stands in), from setLevel on.
    virtual void applyChange();
    // The factor taken off the skills it was put on, whatever joined or left since; each may fire at once.
    virtual void revertChange();

    // Refused (logged with "ERROR: ") on a target that is not a tower; then the base init (which applies the
    // change) and the tower's open quick menu closed.
    bool init(BQGameObject* target, engine::ValueMap settings) override;
    // The old level's change off, the base, the new level's on.
    void setLevel(int level) override;
    // The base, then "cooldown_multiplier" for the level (a factor of 0 is taken as 1, logged).
    void loadLevelData(int level) override;
    // Released, the "halloween_roots" skill's cooldown starts again, menu and info panel emptied, the base.
    void customRemove() override;
    void remove() override;
    // While rooted a tap opens the roots' menu and the tower's range, selects the tower and goes no further.
    bool canBeApplied() override;

    bool isReleased() const { return _released; }
    bool isApplied() const { return _applied; }
    float getCooldownMultiplier() const { return _multiplier; }

private:
    bool _released = false;
    bool _applied = false;
    float _multiplier = 1.0f;
    BQModifierChangedSkills _slowed;
};
