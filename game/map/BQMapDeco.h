// BQMapDeco: an animated decoration of the campaign map (a windmill, smoke, a creature that acts now and then):
// it loops an animation chosen once from its settings, by a level's status, a random pause, or plainly.
#pragma once

#include "game/gameplay/BQGameObject.h"

class BQMapDeco : public BQGameObject {
public:
    // Null when the game object cannot be made.
    static BQMapDeco* create(const engine::ValueMap& settings, const engine::Vec2& position);
    ~BQMapDeco() override;

    // The game object with its "animations", started at once, turned by "rotation" and mirrored by "flip_x".
    bool init(engine::ValueMap settings, engine::Vec2 position) override;

    // "cooldown" present, or both "cooldown_min" and "cooldown_max".
    bool hasCooldown() const;
    // A pause drawn from ["cooldown_min", "cooldown_max"), "animation_name" once, and again with a new pause.
    void playCooldownAnimation();
    // The animation forever, from a random frame when shifted, else from frame 0.
    void loopAnimation(const std::string& name, bool shifted);

protected:
    BQMapDeco() = default;

private:
    void startAnimation();
    // The level-status animation's entry when its level's status is listed; false to fall through.
    bool startLevelStatusAnimation();
    // "animation_name", or "idle" for the plain loop.
    std::string loopName() const;
};
