// BQCODizezuWrath: the wrath item: the screen darkens, a great figure rises at the bottom, and its burst kills
// every unit of one army (bosses only lose health) while the screen flashes green and flames fall on the
// paths; a second strike 0.9 s later catches those that came in between.
#pragma once

#include "game/objects/BQCommonObject.h"

namespace engine {
class LayerColor;
}

class BQUnit;

class BQCODizezuWrath : public BQCommonObject {
public:
    static constexpr int kFlames = 31;
    static constexpr float kFlameWindow = 1.5f;
    static constexpr float kBurstDelay = 1.1f;
    static constexpr float kSecondStrike = 0.9f;
    static constexpr float kFlashTime = 0.066f;
    static constexpr int kLastFlashCount = 13;

    ~BQCODizezuWrath() override;

    // The common init, then the dimmer darkening and the figure's appearance.
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    void appear();
    void burst();
    void flashOn();
    void flashOff();
    // Dead units and units away from the field (inactive or not targetable) are spared; a boss loses half the
    // "boss_damage"; any other unit bursts.
    void strikeUnit(BQUnit* unit);
    // Whether a wrath of these settings cast now would strike a unit anywhere on the level.
    static bool reachesAnyUnit(const engine::ValueMap& settings);
    void strikeAgain();
    void dropFlame();

    int getFlashCount() const { return _flashCount; }
    engine::LayerColor* getDimmer() const { return _dimmer; }

private:
    void strikeAll();

    int _flashCount = 0;
    int _army = 0;
    // Retained; it lives in the GUI layer.
    engine::LayerColor* _dimmer = nullptr;
};
