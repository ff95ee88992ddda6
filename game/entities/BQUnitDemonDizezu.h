// BQUnitDemonDizezu: the demon boss; it walks its path under a progress bar at the top of the screen, and
// engages only mega knights, taking each out of everyone else's reach.
#pragma once

#include "game/entities/BQUnit.h"

class BQProgressBarDemon;

class BQUnitDemonDizezu : public BQUnit {
public:
    // The unit's step, but the bar follows it even while it is stunned, and it returns to its path only when
    // it has no live opponent.
    void fixedUpdate(float dt) override;
    using BQUnit::init;
    // Always level 1.
    bool init(engine::ValueMap settings, engine::Vec2 position, int level) override;
    // A live mega knight within the block range; it leaves its fight and no one else may block it.
    bool canBlockUnit(BQUnit* enemy) override;

    // Set while the demon's own stun lies on it; any other stun counts too.
    void setStunned(bool stunned) { _stunned = stunned; }
    bool isStunned() const { return _stunned || BQUnit::isStunned(); }

    virtual bool isRetreating() const { return _retreating; }
    virtual void setRetreating(bool retreating) { _retreating = retreating; }

    // The bar over the path from the node to its current one, handed to the level as its boss bar.
    void createProgressBar(int firstNodeIndex);
    BQProgressBarDemon* getProgressBar() const { return _progressBar; }

private:
    // Owned by the interface layer.
    BQProgressBarDemon* _progressBar = nullptr;
    bool _retreating = false;
    bool _stunned = false;
};
