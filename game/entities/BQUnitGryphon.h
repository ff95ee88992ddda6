// BQUnitGryphon: a mount drawn as three pieces moving as one: its body, a front object drawn over it and its
// rider (its first owned unit).
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/entities/BQUnit.h"

class BQUnitGryphon : public BQUnit {
public:
    // The body from "animations", the front from "animations_front" over it, then the idle.
    void createAnimations() override;
    void flipX(bool flipped) override;
    void setAnimationProgramState(engine::GLProgramState* state) override;
    void setAnimationUniformFloat(const std::string& name, float value) override;
    void stopMovement() override;
    // The facing's walk on body and front; the rider takes the facing and walks too.
    void playWalkAnimation() override;
    // The body's and the rider's idle, and the front's "idle" from its first frame.
    void playIdleAnimation() override;
    // Front and rider vanish at once, then the body plays its death.
    void playDeathAnimation() override;

    BQGameObject* getFrontObject() const { return _frontObject; }
    // The first owned unit, or null when the settings gave none.
    BQUnit* getRider() const;

protected:
    // Where the front sits over the body.
    virtual engine::Vec2 frontAnchor() const { return engine::Vec2(0.5f, 0.56f); }
    virtual engine::Vec2 frontPosition() const { return engine::Vec2(0.0f, 19.0f); }
    // The rider takes the mount's facing.
    void passFacingToRider();
    // Stops the front and shows its "idle" from the first frame, looped.
    void playFrontIdle();
    // Runs the animation forever on the body and the front.
    void loopOnBodyAndFront(const std::string& name);

    // Owned by the animation node; null when it could not be made.
    BQGameObject* _frontObject = nullptr;
};
