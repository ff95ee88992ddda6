// BQUnitBossViking: the viking dragon boss, a mount built like the gryphon (body, front, rider) that can also
// take off to its flying height and land again.
#pragma once

#include "game/entities/BQUnitGryphon.h"

#include <functional>
#include <string>

class BQUnitBossViking : public BQUnitGryphon {
public:
    // "sound_flying", then the gryphon's walk.
    void playWalkAnimation() override;
    // The body's idle with the shadow hidden, the rider's idle and the front's "idle".
    void playIdleAnimation() override;
    // Front and rider hidden, then the body's death.
    void playDeathAnimation() override;

    // "toFly" on all three pieces, the walk, then the rise to "height" with the shadow shown; posts
    // "bq_event_boss_viking_flying" once it is up.
    void takeOff();
    // Back down with a bounce, ending 25 points further along its facing; "outFly", then the idle.
    void land();
    // The animation once on rider, front and body; the callback when the body's has played.
    void playPartsAnimation(const std::string& name, std::function<void()> callback);

    // Seconds of the rise after "toFly" and of the last stretch of a landing.
    static constexpr float kRiseSeconds = 0.678f;

protected:
    engine::Vec2 frontAnchor() const override { return engine::Vec2(0.5f, 0.26f); }
    engine::Vec2 frontPosition() const override { return engine::Vec2(0.0f, 0.0f); }

private:
    void onTakeOffAnimationEnd();
    void onFlyingHeightReached();
    // Plays the "id" of the settings' sound map, when there is one.
    void playSettingsSound(const char* key);
    // Stops the rider, the front, the body and its animation node.
    void stopParts();
    // The animation once on the rider and the front.
    void playOnRiderAndFront(const std::string& name);
    // The drawn dragon lives in a node of its own only for layered and skeleton animations.
    engine::Node* ownAnimationNode();
    // The landing's step along the facing, by the time since the landing began.
    void stepLandingShift(float dt);

    float _landingElapsed = 0.0f;
    float _landingShiftApplied = 0.0f;
    float _landingDirection = 1.0f;
};
