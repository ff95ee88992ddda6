// BQSkillUltimateHeroBeresad ("ultimate_hero_beresad"): hellfire over the whole screen, wherever the touch:
// 64 falling projectiles on a jittered 4 x 4 grid in two rounds, a green flash with a burst of particles, and
// three pulses that put the skill's modifier on every unit its search finds.
#pragma once

#include "engine/foundation/Value.h"
#include "engine/foundation/Vec2.h"
#include "game/skills/heroes/BQSkillUltimate.h"

namespace engine {
class FiniteTimeAction;
class LayerColor;
}
class BQGameObject;

class BQSkillUltimateHeroBeresad : public BQSkillUltimate {
public:
    static constexpr int kColumns = 4;
    static constexpr int kRows = 4;
    static constexpr int kRounds = 2;
    static constexpr int kPerCell = 2;
    // The grid's first cell centre, its cells, and how far a target may stray inside a cell.
    static constexpr float kGridX = 128.0f;
    static constexpr float kGridY = 96.0f;
    static constexpr float kCellWidth = 256.0f;
    static constexpr float kCellHeight = 192.0f;
    static constexpr int kJitterX = 64;
    static constexpr int kJitterY = 48;
    // Targets this near the bottom or the top are pulled in.
    static constexpr float kBottomMargin = 50.0f;
    static constexpr float kTopMargin = 150.0f;
    // The pulses, from the start and then apart.
    static constexpr float kFirstPulse = 1.1f;
    static constexpr float kPulseSpacing = 1.0f;

    ~BQSkillUltimateHeroBeresad() override;
    // The base init; then every unit the search finds, the kept modifier, the flash layer and its particles.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The level's values, still with every unit found.
    void loadLevelData() override;
    // The pulses, the flash and the fire rain; the point is not used.
    void startUltimate() override;
    void flashScreen();
    // A jittered point of the grid cell, pulled in from the screen's bottom and top.
    engine::Vec2 getGridTarget(int column, int row);
    // A wait of a random time in [minDelay, maxDelay), then a projectile from start to the target.
    engine::FiniteTimeAction* getBulletAction(float minDelay, float maxDelay, const engine::Vec2& start,
                                              const engine::Vec2& target);
    // The modifier on every unit the search finds.
    void applyModifierPulse();
    // A target height moved off the bottom margin, else off the top margin of the design height.
    static float marginCorrected(float y, float designHeight);

    engine::LayerColor* getFlashLayer() const { return _flashLayer; }
    BQGameObject* getParticles() const { return _particles; }

private:
    engine::Value _modifier;
    engine::LayerColor* _flashLayer = nullptr;
    BQGameObject* _particles = nullptr;
};
