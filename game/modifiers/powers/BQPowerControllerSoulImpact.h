// BQPowerControllerSoulImpact: the short-lived level object the soul-impact power leaves where it is cast: it
// rewrites the rain of strikes for the player's soul-impact upgrades, makes the rain, plays the release sound
// and leaves; with the soul storm bought it first rains single strikes on random enemies, one after another.
#pragma once

#include "engine/foundation/Value.h"
#include "game/objects/BQCommonObject.h"

class BQPowerControllerSoulImpact : public BQCommonObject {
public:
    // The upgrades by index, in the order they are applied.
    static constexpr int kExtraImpacts = 22;
    static constexpr int kSoulShockwave = 24;
    static constexpr int kCallOfTheDamned = 23;
    static constexpr int kExtraSpectres = 25;
    static constexpr int kFearOfTheDamned = 27;
    static constexpr int kSoulEchoes = 28;
    static constexpr int kFeastOfTheDamned = 26;
    static constexpr int kSoulStorm = 29;
    static constexpr float kRemovalDelay = 0.1f;
    static constexpr int kStormCandidates = 10;

    // The common init, the rain rewritten for the active upgrades and made at the position, the release
    // sound, the storm when bought, and the removal 0.1 s later when no storm runs.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    bool isSoulStormActive() const { return _soulStormActive; }
    void setSoulStormActive(bool active) { _soulStormActive = active; }

    // The rain description "object" with every active upgrade's change, the settings left as they were.
    static engine::ValueMap applyUpgrades(const engine::ValueMap& settings);
    // The description made at the point, in the entities layer.
    void createEffect(const engine::ValueMap& description, const engine::Vec2& position);
    // One storm strike on one of at most ten living enemies, else on a random path point.
    void stormTick();

    const engine::ValueMap& getStormEffect() const { return _stormEffect; }
    int getStormEffectsLeft() const { return _stormEffectsLeft; }

private:
    bool _soulStormActive = false;
    engine::ValueMap _stormEffect;
    int _stormEffectsLeft = 0;
    float _stormDelay = 0.0f;
};
