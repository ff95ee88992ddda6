// BQCOWickedSistersCauldron: the witch tower's cauldron over a looping fire, with a smoke that is green or
// violet and a transition between the two when the tower switches its power.
#pragma once

#include "game/objects/BQCommonObject.h"

class BQCOWickedSistersCauldron : public BQCommonObject {
public:
    // The common init, then the cauldron's animations, the fire looping "run" at (8, 2), the smoke at
    // (8, 15) over it, and the green colour shown. Never refuses after the common init.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    virtual bool isGreen() const { return _green; }
    // Only stores the colour: applyColour shows it.
    virtual void setGreen(bool green) { _green = green; }

    // The current colour at once: frame 22 of its transition and its smoke looping. A transition still
    // under way is dropped, so one smoke loop runs afterwards.
    void applyColour();
    // Hides the smoke, plays the transition to the other colour and fades its smoke in; flips the colour.
    void changeColour();

    BQGameObject* getFire() const { return _fire; }
    BQGameObject* getSmoke() const { return _smoke; }

private:
    // The smoke fading in over 0.3 s while it loops the colour's animation.
    void showSmoke(const std::string& colour);
    // A bare object with the animation set of the settings' entry, anchored at its corner, at the point.
    BQGameObject* addPart(const std::string& animationsKey, const engine::Vec2& position);

    bool _green = true;
    // Children of the cauldron.
    BQGameObject* _fire = nullptr;
    BQGameObject* _smoke = nullptr;
};
