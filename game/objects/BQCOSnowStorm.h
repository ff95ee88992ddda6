// BQCOSnowStorm: a stage storm: after a transition it covers the map with snow and a pulsing pale-blue tint,
// and at random moments puts its modifiers on random units and towers of one army; then it fades away. The
// level's own snow stops falling while it blows.
#pragma once

#include "game/objects/BQCommonObject.h"

namespace engine {
class LayerColor;
class ParticleSystemQuad;
}

class BQCOSnowStorm : public BQCommonObject {
public:
    // The storm's particles are shown in full from their first frame: this long, in fixed steps.
    static constexpr float kParticlePreRun = 5.0f;
    static constexpr float kFinishFade = 0.4f;

    ~BQCOSnowStorm() override;

    // Refused, with "ERROR: ", without a "snow" map; else the common init, the level's snow paused and the
    // storm after "delay_tranistion".
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    void startStorm();
    void endStorm();
    void finishStorm();
    void freezeUnit();
    void freezeTower();

    engine::ParticleSystemQuad* getStormParticles() const { return _particles; }
    engine::LayerColor* getTint() const { return _tint; }
    bool hasPausedLevelSnow() const { return _levelSnowPaused; }

private:
    // Retained while the storm holds them; they live on the top layer.
    engine::ParticleSystemQuad* _particles = nullptr;
    engine::LayerColor* _tint = nullptr;
    int _army = 0;
    bool _levelSnowPaused = false;
};
