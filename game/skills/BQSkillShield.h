// BQSkillShield: a pool of shield points in front of its unit's health. The first matching hit after the
// cooldown raises it (a purple bar and a visual over the unit); hits and a steady drain empty it, and then it
// drops and the cooldown runs again.
#pragma once

#include "game/skills/BQSkill.h"

class BQCommonObject;
class BQHealthBar;

class BQSkillShield : public BQSkill {
public:
    // States: lowered and ready, raised, lowered by a cancel, the walker's guard (until first raised).
    enum State : int { kReady = 0, kRaised = 1, kCanceled = 2, kWalkingGuard = 3 };

    // The base init, then the damage type, the raise sound, the full pool, the hidden bar (not for an empty
    // pool), the drain timer and the invisible visual; the unit's shield skill, manual only.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base step, then the drain timer; a raised shield loses "tick_time_damage" each time it runs out.
    void update(float dt) override;
    // The cooldown restarts, the pool refills and the shield is lowered.
    void finish() override;
    // The base level data, then "shield_points" and "tick_time_damage" of the level.
    void loadLevelData() override;
    // Bar hidden, visual faded, lowered by the cancel (its points kept); true.
    bool cancelUntyped(bool force) override;
    // The shield's own cancel runs on every cancel, then the typed one: a shield raised at its unit's death
    // must not stay raised after a respawn.
    bool cancel(bool force) override;

    // The damage that gets through: a hit of another type passes; a lowered shield passes it until the
    // cooldown has run, else the hit raises it; a raised one absorbs up to its points.
    virtual int absorbDamage(int damage, int damageType);
    // The cooldown restarts, the pool refills, lowered.
    virtual void recharge();
    virtual int getShieldPoints() const { return _shieldPoints; }
    virtual void setShieldPoints(int points) { _shieldPoints = points; }

    int getFullPoints() const { return _fullPoints; }
    int getShieldState() const { return _shieldState; }
    int getDamageType() const { return _damageType; }
    BQHealthBar* getShieldBar() const { return _shieldBar; }
    BQCommonObject* getShieldEffect() const { return _shieldEffect; }

protected:
    // Takes the points off; an empty pool drops the shield.
    void consume(int points);
    void raise();
    void fadeEffect(bool in);

    int _fullPoints = 0;
    int _shieldPoints = 0;
    int _damageType = 3;
    float _tickTime = 0.0f;
    float _tickTimer = 0.0f;
    int _tickDamage = 0;
    int _shieldState = kReady;
    // Children of the owner, not retained.
    BQHealthBar* _shieldBar = nullptr;
    BQCommonObject* _shieldEffect = nullptr;
    engine::ValueMap _shieldSound;
};
