// BQSkillBossVikingStairsAnim ("boss_viking_stairs_anim"): its unit walks to the top of the map, a staircase is
// set there and the unit climbs it out of the level; the scene ends as the unit leaves.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/skills/bosses/BQSkillCutscene.h"

class BQSkillBossVikingStairsAnim : public BQSkillCutscene {
public:
    static const engine::Vec2 kCamera;
    static const engine::Vec2 kWalkTarget;
    static const engine::Vec2 kStairs;
    static const engine::Vec2 kClimb;
    static constexpr float kWalkSeconds = 4.0f;
    static constexpr float kClimbSeconds = 4.0f;
    // From the end of the walk: the staircase, then the climb.
    static constexpr float kStairsDelay = 0.75f;
    static constexpr float kClimbDelay = 1.75f;

    // The base start; the camera, then the walk, the staircase and the climb.
    void start() override;

private:
    void walk();
    void arrive();
    void placeStairs();
    void climb();
};
