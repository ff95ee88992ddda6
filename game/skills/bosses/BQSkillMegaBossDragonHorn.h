// BQSkillMegaBossDragonHorn ("mega_boss_dragon_horn"): the ice dragon shoots a fan of ice shots up out of the
// picture from fixed points along its back, a smoke puff at each, and calls down a rain of as many shots.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/skills/BQSkill.h"

#include <vector>

class BQSkillMegaBossDragonHorn : public BQSkill {
public:
    static constexpr int kShotPointCount = 7;
    static constexpr float kVolleyDelay = 0.6f;
    static constexpr float kShotTime = 0.3f;
    static constexpr float kShotRise = 400.0f;
    static constexpr float kSmokeRise = 25.0f;
    // Behind the dragon, which stands at -3 in the decals.
    static constexpr int kShotZOrder = -4;

    struct ShotPoint {
        engine::Vec2 position;
        float angle;
        bool flipped;
    };

    // The base init, then the shot points and the patterns.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // The base start, the dragon's breaths fade, "shoot" then finish; the volley 0.6 s in.
    void start() override;
    // A cast cut short (the dragon stunned) fires no volley.
    void onCanceled() override { ++_cast; }

    // The shots of the volley at the skill's level: "rain_controller"."max_effects" of the level (the last entry
    // above the list), kept within 1..7.
    int shotCount() const;
    // The shot points used for n shots, n in 1..7.
    const std::vector<int>& pattern(int shots) const;
    const ShotPoint& shotPoint(int index) const { return _shotPoints[static_cast<std::size_t>(index)]; }
    // The shots, their smoke and the rain.
    void fireVolley();

private:
    void fireShot(const ShotPoint& point);

    // Counts the casts and cancels: a pending volley of an earlier one is dropped.
    int _cast = 0;
    std::vector<ShotPoint> _shotPoints;
    std::vector<std::vector<int>> _patterns;
};
