// BQCOSoulImpactRayController: one strike of the soul impact: a beam comes down on a point, an explosion plays
// there, and at its action time the enemies around take area damage, spectres fly at enemies in a ring around
// it, and each kill may count for achievements and shorten the power's cooldown.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vector.h"
#include "game/objects/BQCommonObject.h"

#include <functional>

class BQGameObject;
class BQTarget;
class BQUnit;

class BQCOSoulImpactRayController : public BQCommonObject {
public:
    // The delay from the strike's creation to its impact when "action_time" does not lie strictly in (0, 1).
    static constexpr float kDefaultImpactDelay = 0.566f;
    static constexpr float kRemovalAfterImpact = 0.8f;

    // The common init, then the beam, the explosion (scaled 0.8 on its own layer) and the impact after its delay.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    // The explosion's "action_time" when strictly between 0 and 1, else the default delay.
    static float impactDelay(const engine::ValueMap& explosion);

    void createRay();
    // Sound, damage, spectres, shake, the beam fading, removal 0.8 s later.
    void onImpact();
    void doDamage();
    void launchSpectres();
    engine::Vector<BQTarget*> findSpectreTargets();
    void fireProjectile(BQTarget* target);
    // Alive, its floor inside the ring between "range_min" and "range".
    bool isValidTarget(BQUnit* unit);
    // A kill: achievement progress and whole seconds off the power's cooldown.
    void onUnitDamaged(BQUnit* unit, int damage);

    float getCooldownReduce() const { return _cooldownReduce; }
    BQGameObject* getRay() const { return _ray; }
    BQGameObject* getBeam() const { return _beam; }
    BQCommonObject* getExplosion() const { return _explosion; }

private:
    std::function<bool(BQUnit*)> _spectreFilter;
    engine::ValueMap _explosionSettings;
    float _cooldownReduce = 0.0f;
    BQGameObject* _ray = nullptr;
    BQGameObject* _beam = nullptr;
    // Not retained: the explosion lives on its own layer and may be gone by the impact.
    BQCommonObject* _explosion = nullptr;
};
