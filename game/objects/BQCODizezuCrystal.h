// BQCODizezuCrystal: a crystal the player taps once it has cooled down: it shoots a beam at each enemy in its
// range, sparkling while the beam lasts, and cools down again when the beam ends or its last target dies.
#pragma once

#include "game/objects/BQCOTouch.h"

class BQUnit;

class BQCODizezuCrystal : public BQCOTouch {
public:
    BQCODizezuCrystal() { _joinsFixedUpdate = true; }

    // The touchable init, then the sparkles (transparent, top layer, 36 points above), no beam and the first
    // cooldown.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;
    // Skills; a beam whose target is gone or dead ends at once.
    void fixedUpdate(float dt) override;
    // The range always shows; with an enemy in range the crystal shoots each one in range, up to
    // "max_targets" (0: all), and cools down after the beam's "duration".
    void onTouch() override;

    virtual BQGameObject* getSparkles() const { return _sparkles; }
    virtual void setSparkles(BQGameObject* sparkles) { _sparkles = sparkles; }

    // The beam ends (target dropped, sparkles fade); "cooldown" for ever, ready after "cooldown" whole seconds.
    void startCooldown();
    // Taps on, "ready" for ever.
    void onReady();
    void showRange();
    // Living and inside the range.
    bool isInRange(BQUnit* unit) const;
    // A unit in range gets a "proyectile" and becomes the target; the beam and the sparkles go on.
    bool shootAt(BQUnit* unit);

    bool isBeamOn() const { return _beamOn; }

private:
    bool _beamOn = false;
    BQGameObject* _sparkles = nullptr;
};
